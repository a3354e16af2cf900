// The orientation's 116 saved bytes on a save stream, through ERotation's own
// codec, so that every saved orientation is written one way and read with
// one check: a NaN or an infinity is refused, the destination left as it was.
#include "base/SaveStream.h"

#include "base/Console.h"
#include "base/ERotation.h"

#include <cstdint>

static_assert(ERotation::kBytes == size_t(kSavedRotationBytes));

bool WriteRotation(FILE* stream, const ERotation* rotation) {
    uint8_t bytes[ERotation::kBytes];
    (rotation ? *rotation : kIdentityRotation).ToBytes(bytes);
    return WriteBytes(stream, bytes, int(sizeof bytes));
}

bool ReadRotation(FILE* stream, ERotation* rotation) {
    uint8_t bytes[ERotation::kBytes];
    if (!rotation || !ReadBytes(stream, bytes, int(sizeof bytes))) return false;
    if (rotation->FromBytes(bytes)) return true;
    Console.Print("ReadRotation: an orientation in the stream is not a number");
    return false;
}
