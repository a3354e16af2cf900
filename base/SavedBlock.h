// Saved blocks: every value kind of saved games and "save\keys.cfg", written to
// and read from bytes in memory (plat::ByteWriter / plat::ByteReader).
// Little-endian, no padding:
//   int 4 bytes, float 4 (IEEE single), vector 3 floats, bool 1 byte (0 or 1),
//   string int32 length + characters (no terminator),
//   rotation 116 bytes: quaternion x y z w, matrix 16 floats row by row, then the
//   forward, right and up axes (ERotation::ToBytes).
// Nothing in a save marks where a block begins, so every reader must read
// exactly what its writer wrote.
//
// A block lists its fields once, in stored order, in a template
//   template <class Walk, class Record> void Fields(Walk& walk, Record& record)
// that SavedBlockWriter and SavedBlockReader both walk, so the two cannot drift
// apart. ReadSavedBlock walks the bytes twice: once to check every value, once
// to store them, so a refused block leaves the record as it was and prints one
// console line naming what failed. Every float must be finite and, when the
// reader is given a reach, within it either way.
#pragma once
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"
#include "platform/math/Math.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class ERotation;   // 116 bytes of floats, through its own codec

constexpr int kSavedRotationBytes = 116;
constexpr int kSavedRotationFloats = kSavedRotationBytes / 4;
// Strings longer than this are taken as damaged data.
constexpr int32_t kMaxSavedStringLength = 1 << 20;

// The value kinds one by one, for the readers that store as they go
// ("save\keys.cfg") and for the walkers below. Each writer returns whether the
// writer is still good; each reader returns false on a null destination, on a
// short read (the reader is then failed) or on a refusal, and a failed read
// leaves the destination unchanged.
bool WriteBytes(plat::ByteWriter& out, const void* data, int n);
bool WriteInt(plat::ByteWriter& out, int32_t value);
bool WriteFloat(plat::ByteWriter& out, float value);
bool WriteFloats(plat::ByteWriter& out, const float* values, int count);
bool WriteBool(plat::ByteWriter& out, bool value);
// A null text is written as the empty string (four zero bytes), so the reader
// stays in step.
bool WriteString(plat::ByteWriter& out, const char* text);
// ERotation::ToBytes; a null rotation is written as the identity.
bool WriteRotation(plat::ByteWriter& out, const ERotation* rotation);
// A null vector is written as zeros. Vectors are any record with float
// members x, y, z (plat::WriteVector and plat::ReadVector are the same three
// floats without the checks).
template <class V>
bool WriteSavedVector(plat::ByteWriter& out, const V* v) {
    const float values[3] = {v ? v->x : 0.0f, v ? v->y : 0.0f, v ? v->z : 0.0f};
    return WriteFloats(out, values, 3);
}

bool ReadBytes(plat::ByteReader& in, void* out, int n);
bool ReadInt(plat::ByteReader& in, int32_t* out);
bool ReadFloat(plat::ByteReader& in, float* out);
bool ReadFloats(plat::ByteReader& in, float* out, int count);
// At the end of the data the read fails and the value becomes true.
bool ReadBool(plat::ByteReader& in, bool* out);
// Stores at most capacity - 1 characters and a terminator; the rest of the
// string is read and dropped so the reader stays in step. A negative or absurd
// length, or a capacity below 1, prints a console line and fails.
bool ReadString(plat::ByteReader& in, char* buffer, int capacity);
// Takes the 116 bytes as stored (the matrix and axes are not rebuilt), through
// ERotation::FromBytes: a value that is not a finite number is refused with a
// console line, the reader past it.
bool ReadRotation(plat::ByteReader& in, ERotation* rotation);
template <class V>
bool ReadSavedVector(plat::ByteReader& in, V* out) {
    float values[3];
    if (!out || !ReadFloats(in, values, 3)) return false;
    out->x = values[0];
    out->y = values[1];
    out->z = values[2];
    return true;
}

// The writing walk of a block's Fields.
struct SavedBlockWriter {
    plat::ByteWriter& out;
    void F32(float x) { out.WriteF32(x); }
    void F64(double x) { out.WriteF64(x); }
    void U32(uint32_t x) { out.WriteU32(x); }
    void I32(int32_t x) { out.WriteI32(x); }
    void U8(uint8_t x) { out.WriteU8(x); }
    void Int(int32_t x, const char* = nullptr) { out.WriteI32(x); }
    void Float(float x, const char* = nullptr) { out.WriteF32(x); }
    void Floats(const float* x, int n, const char* = nullptr) {
        for (int i = 0; i < n; ++i) out.WriteF32(x[i]);
    }
    void Bool(bool x, const char* = nullptr) { out.WriteBool(x); }
    void String(const char* text, int = 0, const char* = nullptr) { WriteString(out, text); }
    template <size_t N>
    void String(const char (&text)[N], const char* = nullptr) {
        WriteString(out, text);
    }
    void Rotation(const ERotation& r, const char* = nullptr) { WriteRotation(out, &r); }
    void Bytes(const void* data, size_t n) { out.WriteBytes(data, n); }
    void Zeros(size_t n) { out.WriteZeros(n); }
    template <class V>
    void Vector(const V& v, const char* = nullptr) {
        plat::WriteVector(out, v);
    }
    void Size(float x) { F32(x); }
};

// The reading walk of a block's Fields: with store false it only checks,
// with store true it stores what it reads.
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
    void Int(int32_t& x, const char* = nullptr) { Put(x, in.ReadI32()); }
    void Float(float& x, const char* what = "a number") { F32(x, what); }
    void Floats(float* x, int n, const char* what = "a number") {
        for (int i = 0; i < n; ++i) F32(x[i], what);
    }
    // At the end of the data the block fails (and the flag would read true).
    void Bool(bool& x, const char* = nullptr) {
        bool value = false;
        ReadBool(in, &value);
        Put(x, value);
    }
    void String(char* text, int capacity, const char* what = "a text");
    template <size_t N>
    void String(char (&text)[N], const char* what = "a text") {
        String(text, int(N), what);
    }
    void Rotation(ERotation& r, const char* what = "an orientation");
    void Bytes(void* data, size_t n) {
        const std::span<const uint8_t> bytes = in.Take(n);
        if (store && n > 0 && bytes.size() == n) std::memcpy(data, bytes.data(), n);
    }
    void Zeros(size_t n) { in.Skip(n); }
    template <class V>
    void Vector(V& v, const char* what = "a number") {
        F32(v.x, what);
        F32(v.y, what);
        F32(v.z, what);
    }
};

// The console line of a refused block: "<who>: <fault>".
void RefuseSavedBlock(const char* who, const std::string& fault);

// Reads the block a Fields walk lists at the reader's position: checks every
// field, then stores them. A refused block leaves the record as it was and
// prints one console line naming who refused and what failed; the reader is
// left where it was. reach, when above 0, bounds every float either way.
template <class Record, class Walk>
bool ReadSavedBlock(plat::ByteReader& in, Record& record, Walk&& fields, const char* who, double reach = 0) {
    SavedBlockReader check{in};
    check.reach = reach;
    fields(check, record);
    if (!check.Ok()) {
        RefuseSavedBlock(who, check.Fault());
        return false;
    }
    SavedBlockReader store{in, true};
    fields(store, record);
    in = store.in;
    return true;
}

// Writes the block a Fields walk lists.
template <class Record, class Walk>
void WriteSavedBlock(plat::ByteWriter& out, const Record& record, Walk&& fields) {
    SavedBlockWriter writer{out};
    fields(writer, record);
}
