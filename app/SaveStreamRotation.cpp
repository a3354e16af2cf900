// The orientation's 116 saved bytes. ERotation is a plain record of 29 floats
// (quaternion, matrix, forward, right, up) with no padding, so its floats are
// taken in memory order and each written little-endian.
#include "app/SaveStream.h"

#if __has_include("app/ERotation.h")

#include <cstring>
#include <type_traits>

static_assert(sizeof(ERotation) == kSavedRotationBytes, "ERotation must stay 116 bytes of floats");
static_assert(std::is_trivially_copyable_v<ERotation>, "ERotation is saved float by float");

namespace {

// What a null rotation is written as: quaternion (0,0,0,1), identity matrix,
// forward (0,0,1), right (1,0,0), up (0,1,0).
constexpr float kIdentity[kSavedRotationFloats] = {
    0, 0, 0, 1,
    1, 0, 0, 0,  0, 1, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1,
    0, 0, 1,
    1, 0, 0,
    0, 1, 0,
};

} // namespace

bool WriteRotation(FILE* stream, const ERotation* rotation) {
    float values[kSavedRotationFloats];
    if (rotation) std::memcpy(values, rotation, sizeof values);
    else std::memcpy(values, kIdentity, sizeof values);
    return WriteFloats(stream, values, kSavedRotationFloats);
}

bool ReadRotation(FILE* stream, ERotation* rotation) {
    float values[kSavedRotationFloats];
    if (!rotation || !ReadFloats(stream, values, kSavedRotationFloats)) return false;
    std::memcpy(static_cast<void*>(rotation), values, sizeof values);
    return true;
}

#endif
