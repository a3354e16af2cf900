// The walks of base/SavedBlock.h with ranges: for blocks whose fields mean
// something narrower than "a finite number". A Fields list names each field's
// range once; the writer passes the range over, the reader checks the value
// against it (the first failure is the one Fault() gives, worded as
// plat::NumberCheck words it).
#pragma once
#include "base/SavedBlock.h"

#include <cmath>
#include <cstdint>

struct RangedBlockWriter : SavedBlockWriter {
    void Whole(int32_t x, int64_t, int64_t, const char*) { out.WriteI32(x); }
    void Flag(bool x, const char*) { out.WriteBool(x); }
    void Real(float x, double, double, const char*) { out.WriteF32(x); }
    template <class V>
    void Within(const V& v, double, const char*) {
        plat::WriteVector(out, v);
    }
};

struct RangedBlockReader : SavedBlockReader {
    // A whole number within lo .. hi.
    void Whole(int32_t& x, int64_t lo, int64_t hi, const char* what) {
        const int32_t value = in.ReadI32();
        if (in.Ok()) check.Whole(value, lo, hi, what);
        Put(x, value);
    }
    // A byte 0 or 1.
    void Flag(bool& x, const char* what) {
        const uint8_t value = in.ReadU8();
        if (in.Ok()) check.Whole(value, 0, 1, what);
        Put(x, value != 0);
    }
    // A finite float within lo .. hi.
    void Real(float& x, double lo, double hi, const char* what) {
        const float value = in.ReadF32();
        if (in.Ok()) {
            finite = finite && std::isfinite(value);
            check.Real(value, lo, hi, what);
        }
        Put(x, value);
    }
    // Three finite floats, each within -reach .. reach.
    template <class V>
    void Within(V& v, double reach, const char* what) {
        Real(v.x, -reach, reach, what);
        Real(v.y, -reach, reach, what);
        Real(v.z, -reach, reach, what);
    }
};
