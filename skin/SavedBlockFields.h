// The field visitors of the skinned mesh's and the rag doll's saved blocks.
// Each block lists its fields once, in stored order, in a function that a
// writer and a reader both walk, so the two cannot drift apart. The reader
// walks the bytes twice: once to check every value, once to store them, so a
// refused block leaves the object as it was. Every float must be finite and,
// when the reader is given a reach, within it either way; the first value
// that fails is what the refusal names.
#pragma once
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"
#include "platform/math/Math.h"

#include <cmath>
#include <cstdint>
#include <string>

struct SavedBlockWriter {
    plat::ByteWriter& out;
    void F32(float x) { out.WriteF32(x); }
    void F64(double x) { out.WriteF64(x); }
    void U32(uint32_t x) { out.WriteU32(x); }
    void I32(int32_t x) { out.WriteI32(x); }
    void U8(uint8_t x) { out.WriteU8(x); }
    void Zeros(size_t n) { out.WriteZeros(n); }
    void Vector(const Vec3& v) { plat::WriteVector(out, v); }
    void Size(float x) { F32(x); }
};

struct SavedBlockReader {
    plat::ByteReader in;
    bool store = false;
    bool finite = true;   // no float read is an infinity or not a number
    double reach = 0;     // when above 0, no float read lies beyond it either way
    plat::NumberCheck check{};

    template <class T>
    void Put(T& field, T value) {
        if (store) field = value;
    }
    void Number(double value, const char* what) {
        finite = finite && std::isfinite(value);
        if (reach > 0) check.Real(value, -reach, reach, what);
        else check.Real(value, -HUGE_VAL, HUGE_VAL, what);
    }
    void F32(float& x, const char* what = "a number") {
        const float value = in.ReadF32();
        Number(value, what);
        Put(x, value);
    }
    void F64(double& x, const char* what = "a number") {
        const double value = in.ReadF64();
        Number(value, what);
        Put(x, value);
    }
    // A length or a radius: 0 or more, within the reach.
    void Size(float& x) {
        const float value = in.ReadF32();
        Number(value, "a size");
        check.Real(value, 0.0, HUGE_VAL, "a size");
        Put(x, value);
    }
    // Whether every value read so far was there and passed its checks.
    bool Ok() const { return in.Ok() && finite && check.Ok(); }
    // What failed first: a value, or the block ending early.
    std::string Fault() const {
        if (!check.Ok()) return check.Fault();
        return in.Ok() ? std::string() : std::string("the block ends early");
    }
    void U32(uint32_t& x) { Put(x, in.ReadU32()); }
    void I32(int32_t& x) { Put(x, in.ReadI32()); }
    void U8(uint8_t& x) { Put(x, in.ReadU8()); }
    void Zeros(size_t n) { in.Skip(n); }
    void Vector(Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
};
