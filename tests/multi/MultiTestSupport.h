// A session without a network for the wire-message tests: the program's
// globals fresh, the console up, this side in a role, and players in slots
// 0 (this side or the server), 1 and 2 with their connections' ids.
#pragma once
#include "base/Console.h"
#include "base/TextUtils.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/SentMessages.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace multitest {

// The connections of the players in slots 1 and 2 as the server knows them.
inline constexpr net::DPNID kAla = 101;
inline constexpr net::DPNID kBob = 102;

class Session {
public:
    explicit Session(NetRole role) {
        test::ResetAllGlobals();
        Console.Create();
        MultiTestAccess::SetRole(role);
        MultiTestAccess::MySlot() = role == NetRole::Server ? 0 : 1;
        Seat(0, 0, "Host");
        Seat(1, kAla, "Ala");
        Seat(2, kBob, "Bob");
    }
    ~Session() {
        test::ResetAllGlobals();
        Console.Destroy();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static void Seat(int slot, net::DPNID id, const char* name) {
        strMultiPlayer& p = MultiTestAccess::Players()[slot];
        p.m_bActive = true;
        p.m_bIntroduced = true;
        p.m_Dpnid = id;
        CopyText(p.m_szName, sizeof p.m_szName, name);
        // A record's reset keeps its places: each test starts at the origin.
        p.m_vReceivedPos = p.m_vShownPos = Vec3{};
    }
};

// Message bytes put together by hand, field by field.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x) {
        v.push_back(x);
        return *this;
    }
    Bytes& u8s(std::initializer_list<uint8_t> xs) {
        v.insert(v.end(), xs);
        return *this;
    }
    Bytes& zeros(size_t n) {
        v.insert(v.end(), n, 0);
        return *this;
    }
    Bytes& u32(uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
        return *this;
    }
    Bytes& f32(float f) {
        uint32_t x;
        std::memcpy(&x, &f, 4);
        return u32(x);
    }
    Bytes& vec(float x, float y, float z) { return f32(x).f32(y).f32(z); }
    Bytes& text(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        v.push_back(0);
        return *this;
    }
    const uint8_t* data() const { return v.data(); }
    size_t size() const { return v.size(); }
};

inline std::vector<uint8_t> SentBytes(const MultiTestAccess::strSentMessage& m) {
    return std::vector<uint8_t>(m.bytes, m.bytes + m.length);
}

inline int QueuedCount() {
    int n = 0;
    for (const MultiTestAccess::strQueuedMessage& slot : MultiTestAccess::Queue()) n += slot.used;
    return n;
}

inline int ChatCount() {
    int n = 0;
    for (const MultiTestAccess::strChatLine& line : MultiTestAccess::Chat()) n += line.used;
    return n;
}

// What a refused or ignored message must leave alone: the queue, the chat
// lines, the players, what was sent and the session's flags.
struct Snapshot {
    std::vector<uint8_t> bytes;
    Snapshot() {
        auto add = [&](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        for (const MultiTestAccess::strQueuedMessage& slot : MultiTestAccess::Queue()) {
            add(&slot.used, 1);
            if (slot.used) add(slot.bytes, slot.length);
        }
        for (const MultiTestAccess::strChatLine& line : MultiTestAccess::Chat()) {
            add(&line.used, 1);
            add(line.name, sizeof line.name);
            add(line.text, sizeof line.text);
        }
        for (const strMultiPlayer& p : MultiTestAccess::Players()) {
            add(&p.m_bActive, 1);
            add(&p.m_bIntroduced, 1);
            add(p.m_szName, sizeof p.m_szName);
            add(&p.m_Dpnid, sizeof p.m_Dpnid);
        }
        add(&MultiTestAccess::SentCount(), sizeof MultiTestAccess::SentCount());
        const uint8_t flags[] = {MultiTestAccess::GameStarted(), MultiTestAccess::GameOver(),
                                 MultiTestAccess::SessionLost()};
        add(flags, sizeof flags);
        add(&MultiTestAccess::GameMode(), sizeof MultiTestAccess::GameMode());
    }
    bool operator==(const Snapshot&) const = default;
};

}  // namespace multitest
