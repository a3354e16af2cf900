// The multiplayer manager's messages read back by code: what it handed to the
// network (its last sent messages) and what waits in its queue, with readers
// of the fields at their offsets.
#pragma once
#include "engine/ObjectSlot.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/support/MultiTestAccess.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace test {

inline int CountSent(uint8_t code) {
    int n = 0;
    for (int back = 0; const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent(back); ++back)
        n += m->bytes[0] == code;
    return n;
}

inline const MultiTestAccess::strSentMessage* LastSentOf(uint8_t code) {
    for (int back = 0; const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent(back); ++back)
        if (m->bytes[0] == code) return m;
    return nullptr;
}

inline const MultiTestAccess::strQueuedMessage* QueuedOf(uint8_t code) {
    for (const MultiTestAccess::strQueuedMessage& slot : MultiTestAccess::Queue())
        if (slot.used && slot.bytes[0] == code) return &slot;
    return nullptr;
}

inline Vec3 VecAt(const uint8_t* bytes, size_t at) {
    plat::ByteReader in(bytes + at, 12);
    return plat::ReadVector<Vec3>(in);
}
inline uint32_t U32At(const uint8_t* bytes, size_t at) { return plat::LoadU32(bytes + at); }
inline PESEL PeselAt(const uint8_t* bytes, size_t at) {
    return PESEL{U32At(bytes, at), U32At(bytes, at + 4), U32At(bytes, at + 8)};
}
// A zero-terminated text starting at the offset, within the message.
inline std::string TextAt(const uint8_t* bytes, size_t length, size_t at) {
    if (at >= length) return {};
    return std::string(reinterpret_cast<const char*>(bytes + at), strnlen(reinterpret_cast<const char*>(bytes + at), length - at));
}

}  // namespace test
