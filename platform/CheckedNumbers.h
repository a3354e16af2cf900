// Numbers from outside the program checked against what their format can mean.
// Every reader of a file, a saved game or a message takes its numbers through
// these: a value that is not finite, or lies outside the range its field can
// mean (a count within its table, a time within a day, a position within the
// world's reach), fails the record it belongs to, and the reader refuses that
// record whole. A check keeps the first failure's description so that the
// reader can say in one line what was wrong.
#pragma once
#include "platform/Bytes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace plat {

// Whether every value is finite (neither a NaN nor an infinity).
inline bool AllFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}
// Whether each coordinate of a vector (anything with x, y and z) is finite.
template <class Vector>
    requires requires(const Vector& v) { v.x + v.y + v.z; }
bool Finite(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Whether each element of a matrix (anything with a float m[rows][columns]) is finite.
template <class Matrix>
    requires requires(const Matrix& m) { m.m[0][0]; }
bool Finite(const Matrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// The ranges the stored and sent formats share.
namespace meaning {
// Any coordinate of a position or an offset in a world: far beyond what a world
// holds, far within what a float still places to a hundredth.
constexpr double kWorldReach = 1.0e6;
// A time or a duration in seconds.
constexpr double kDaySeconds = 86400.0;
// A length, a radius or a speed in units (per second): the world's reach.
constexpr double kLongest = kWorldReach;
// An angle in radians, or a rotation's component: many turns either way.
constexpr double kAngleReach = 1.0e4;
} // namespace meaning

// A run of checks over one record. Each check gives the value back unchanged,
// so a reader can check where it reads; after the first failure the record is
// refused, and Fault() says which value failed and why.
class NumberCheck {
public:
    // The value, which must be finite and within [lo, hi].
    double Real(double value, double lo, double hi, const char* what) {
        if (!std::isfinite(value))
            Fail(what, "is not a finite number");
        else if (value < lo || value > hi)
            FailRange(what, value, lo, hi);
        return value;
    }
    float Real(float value, double lo, double hi, const char* what) {
        Real(static_cast<double>(value), lo, hi, what);
        return value;
    }
    // A whole number within [lo, hi].
    int64_t Whole(int64_t value, int64_t lo, int64_t hi, const char* what) {
        if (value < lo || value > hi) FailRange(what, double(value), double(lo), double(hi));
        return value;
    }
    // A count or an index, 0..max.
    int64_t Count(int64_t value, int64_t max, const char* what) { return Whole(value, 0, max, what); }
    // Each coordinate finite and within the world's reach.
    template <class Vector>
    const Vector& Position(const Vector& v, const char* what) {
        Real(v.x, -meaning::kWorldReach, meaning::kWorldReach, what);
        Real(v.y, -meaning::kWorldReach, meaning::kWorldReach, what);
        Real(v.z, -meaning::kWorldReach, meaning::kWorldReach, what);
        return v;
    }
    // Each component finite and within [-reach, reach] (a direction, a scale).
    template <class Vector>
    const Vector& Within(const Vector& v, double reach, const char* what) {
        Real(v.x, -reach, reach, what);
        Real(v.y, -reach, reach, what);
        Real(v.z, -reach, reach, what);
        return v;
    }
    // A length, a radius, a duration: finite, 0 or more, at most max.
    float NonNegative(float value, double max, const char* what) { return Real(value, 0.0, max, what); }

    // A failure the reader found itself (a name not in its table, a count
    // that does not match); only the first one is kept.
    void Fail(const char* what, const char* why) {
        if (!m_Fault.empty()) return;
        m_Fault = what ? what : "value";
        m_Fault += ' ';
        m_Fault += why;
    }

    bool Ok() const { return m_Fault.empty(); }
    const std::string& Fault() const { return m_Fault; }

private:
    void FailRange(const char* what, double value, double lo, double hi) {
        if (!m_Fault.empty()) return;
        char why[128];
        std::snprintf(why, sizeof why, "%g is not within %g .. %g", value, lo, hi);
        Fail(what, why);
    }

    std::string m_Fault;
};

// A byte reader whose numbers are checked as they are read. A short read fails
// the record too ("the record ends early"); the first failure of either kind is
// the one Fault() gives.
class CheckedByteReader {
public:
    explicit CheckedByteReader(ByteReader& in) : m_In(in) {}

    float F32(double lo, double hi, const char* what) { return m_Check.Real(Read(m_In.ReadF32()), lo, hi, what); }
    double F64(double lo, double hi, const char* what) { return m_Check.Real(Read(m_In.ReadF64()), lo, hi, what); }
    uint8_t U8(uint8_t lo, uint8_t hi, const char* what) { return uint8_t(m_Check.Whole(Read(m_In.ReadU8()), lo, hi, what)); }
    uint16_t U16(uint16_t lo, uint16_t hi, const char* what) {
        return uint16_t(m_Check.Whole(Read(m_In.ReadU16()), lo, hi, what));
    }
    uint32_t U32(uint32_t lo, uint32_t hi, const char* what) {
        return uint32_t(m_Check.Whole(Read(m_In.ReadU32()), lo, hi, what));
    }
    int32_t I32(int32_t lo, int32_t hi, const char* what) { return int32_t(m_Check.Whole(Read(m_In.ReadI32()), lo, hi, what)); }
    // A count of entries that follow, each at least entryBytes long: within max,
    // and no more than the bytes left could hold.
    uint32_t Count(uint32_t max, size_t entryBytes, const char* what) {
        const uint32_t n = U32(0, max, what);
        if (m_Check.Ok() && entryBytes && n > m_In.Remaining() / entryBytes) m_Check.Fail(what, "counts more entries than the bytes left hold");
        return m_Check.Ok() ? n : 0;
    }
    bool Bool(const char* what) {
        const uint8_t b = U8(0, 1, what);
        return b != 0;
    }
    // Three floats, each finite and within the world's reach.
    template <class Vector>
    Vector Position(const char* what) {
        Vector v = ReadVector<Vector>(m_In);
        Read(0);
        return m_Check.Position(v, what);
    }
    // Three floats, each finite and within [-reach, reach].
    template <class Vector>
    Vector Within(double reach, const char* what) {
        Vector v = ReadVector<Vector>(m_In);
        Read(0);
        return m_Check.Within(v, reach, what);
    }

    bool Ok() const { return m_In.Ok() && m_Check.Ok(); }
    // What failed first; empty when nothing did.
    const std::string& Fault() const { return m_Check.Fault(); }
    ByteReader& Bytes() { return m_In; }
    NumberCheck& Check() { return m_Check; }

private:
    // Notes a short read as the record's failure (once), passing the value on.
    template <class T>
    T Read(T value) {
        if (!m_In.Ok()) m_Check.Fail("the record", "ends early");
        return value;
    }

    ByteReader& m_In;
    NumberCheck m_Check;
};

} // namespace plat
