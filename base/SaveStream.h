// Save-stream helpers: every value kind of saved games, "save\keys.cfg" and the
// multiplayer settings files, written and read field by field over a sequential
// binary stream ("wb" / "rb"). Little-endian, no padding:
//   int 4 bytes, float 4 (IEEE single), vector 3 floats, bool 1 byte (0 or 1),
//   string int32 length + characters (no terminator),
//   rotation 116 bytes: quaternion x y z w, matrix 16 floats row by row, then the
//   forward, right and up axes.
// Nothing in a stream marks where a block begins, so every reader must read
// exactly what its writer wrote. Each function returns false on a null argument
// or a short read or write; a failed read leaves the destination unchanged.
#pragma once
#include "base/SavedBlock.h"   // the sizes of a rotation and of the longest string

#include <cstdint>
#include <cstdio>

class ERotation;   // 116 bytes of floats; the helpers copy it through bytes

bool WriteBytes(FILE* stream, const void* data, int n);
bool WriteInt(FILE* stream, int32_t value);
bool WriteFloat(FILE* stream, float value);
bool WriteFloats(FILE* stream, const float* values, int count);
bool WriteBool(FILE* stream, bool value);
// A null text is written as the empty string (four zero bytes), so the reader
// stays in step.
bool WriteString(FILE* stream, const char* text);
// ERotation::ToBytes; a null rotation is written as the identity, so the
// reader stays in step.
bool WriteRotation(FILE* stream, const ERotation* rotation);

bool ReadBytes(FILE* stream, void* out, int n);
bool ReadInt(FILE* stream, int32_t* out);
bool ReadFloat(FILE* stream, float* out);
bool ReadFloats(FILE* stream, float* out, int count);
// At the end of the stream the read fails and the value becomes true.
bool ReadBool(FILE* stream, bool* out);
// Stores at most capacity - 1 characters and a terminator; the rest of the
// string is read and dropped so the stream stays in step. A negative or absurd
// length, or a capacity below 1, prints a console line and fails.
bool ReadString(FILE* stream, char* buffer, int capacity);
// Takes the 116 bytes as stored (the matrix and axes are not rebuilt), through
// ERotation::FromBytes: a value that is not a finite number is refused with a
// console line and the destination left as it was.
bool ReadRotation(FILE* stream, ERotation* rotation);

// Vectors are any record with float members x, y, z.
// A null vector is written as zeros, so the reader stays in step.
template <class Vector>
bool WriteVector(FILE* stream, const Vector* v) {
    const float values[3] = {v ? v->x : 0.0f, v ? v->y : 0.0f, v ? v->z : 0.0f};
    return WriteFloats(stream, values, 3);
}

template <class Vector>
bool ReadVector(FILE* stream, Vector* out) {
    float values[3];
    if (!out || !ReadFloats(stream, values, 3)) return false;
    out->x = values[0];
    out->y = values[1];
    out->z = values[2];
    return true;
}
