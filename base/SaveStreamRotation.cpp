// The orientation's 116 saved bytes. ERotation is a plain record of 29 floats
// (quaternion, matrix, forward, right, up) in that order with no padding, as its
// own header asserts; its floats are taken in memory order and each written
// little-endian. Copying through bytes needs no more than a pointer to it.
#include "base/SaveStream.h"

#include <cstring>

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
    if (rotation) std::memcpy(values, static_cast<const void*>(rotation), sizeof values);
    else std::memcpy(values, kIdentity, sizeof values);
    return WriteFloats(stream, values, kSavedRotationFloats);
}

bool ReadRotation(FILE* stream, ERotation* rotation) {
    float values[kSavedRotationFloats];
    if (!rotation || !ReadFloats(stream, values, kSavedRotationFloats)) return false;
    std::memcpy(static_cast<void*>(rotation), values, sizeof values);
    return true;
}
