// The field visitors of the skinned mesh's and the rag doll's saved blocks.
// Each block lists its fields once, in stored order, in a function that a
// writer and a reader both walk, so the two cannot drift apart. The reader
// walks the bytes twice: once to check every value, once to store them, so a
// refused block leaves the object as it was.
#pragma once
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cmath>
#include <cstdint>

struct SavedBlockWriter {
    plat::ByteWriter& out;
    void F32(float x) { out.WriteF32(x); }
    void F64(double x) { out.WriteF64(x); }
    void U32(uint32_t x) { out.WriteU32(x); }
    void I32(int32_t x) { out.WriteI32(x); }
    void U8(uint8_t x) { out.WriteU8(x); }
    void Zeros(size_t n) { out.WriteZeros(n); }
    void Vector(const Vec3& v) { plat::WriteVector(out, v); }
};

struct SavedBlockReader {
    plat::ByteReader in;
    bool store = false;
    bool finite = true;   // no float read is an infinity or not a number

    template <class T>
    void Put(T& field, T value) {
        if (store) field = value;
    }
    void F32(float& x) {
        const float value = in.ReadF32();
        finite = finite && std::isfinite(value);
        Put(x, value);
    }
    void F64(double& x) {
        const double value = in.ReadF64();
        finite = finite && std::isfinite(value);
        Put(x, value);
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
