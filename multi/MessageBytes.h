// Within the multiplayer folder: building a message in a buffer of zeros and
// reading the texts of one that arrived. Every file that builds or reads
// messages uses these, so a layout is written one way.
#pragma once
#include "multi/CMulti.h"
#include "platform/Bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wire {

// The longest message built in one piece: a shot with all its hits, an
// introduction with the whole profile, or a full pickup list.
inline constexpr size_t kMaxBuilt = std::max({kShotHeaderBytes + kMaxShotHits * kShotHitBytes,
                                              2 + strMultiPlayer::kBytes, 2 + 127 * kPickupRecordBytes,
                                              2 + 16 * kStateRecordBytes});

// A message under construction in a buffer of zeros.
struct Built {
    uint8_t bytes[kMaxBuilt] = {};
    plat::ByteWriter out{bytes, sizeof bytes};
    explicit Built(uint8_t code) { out.WriteU8(code); }
    size_t Size() const { return out.Size(); }
};

// A zero-terminated text of at most `chars` characters.
inline void WriteTerminated(plat::ByteWriter& out, const char* text, size_t chars) {
    const size_t length = text ? strnlen(text, chars) : 0;
    out.WriteBytes(text ? text : "", length);
    out.WriteU8(0);
}

// A text of the message that CheckMessage found terminated, cut to the field.
inline void ReadText(const uint8_t* message, size_t size, size_t at, char* out, size_t capacity) {
    const size_t room = size > at ? size - at : 0;
    const size_t length = strnlen(reinterpret_cast<const char*>(message + at), room);
    const size_t kept = std::min(length, capacity - 1);
    std::memcpy(out, message + at, kept);
    out[kept] = 0;
}

}  // namespace wire
