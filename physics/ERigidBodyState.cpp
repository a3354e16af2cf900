// The body state's stored form: its 63 doubles in field order, little-endian.
#include "physics/ERigidBodyState.h"

#include "platform/Bytes.h"

#include <cstring>
#include <type_traits>

// The record is its 63 doubles in declaration order, with nothing between them.
static_assert(std::is_trivially_copyable_v<ERigidBodyState>);
constexpr size_t kDoubles = ERigidBodyState::kBytes / sizeof(double);

void ERigidBodyState::Write(plat::ByteWriter& out) const {
    double values[kDoubles];
    std::memcpy(values, this, sizeof values);
    out.WriteF64s(values, kDoubles);
}

void ERigidBodyState::Read(plat::ByteReader& in) {
    // A short read leaves the state as it was.
    double values[kDoubles];
    in.ReadF64s(values, kDoubles);
    if (in.Ok()) std::memcpy(this, values, sizeof values);
}
