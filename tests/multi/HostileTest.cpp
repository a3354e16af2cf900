// A client that sends whatever it likes to the server: for every code the
// message cut short, grown long, with counts beyond what came, texts without
// their end, another player's slot and the codes only the server sends; then
// random bytes and replays of what came before, with the queue drained as
// the main thread would. The server keeps running and nothing changes beyond
// the sender's own doings: the other players, the game's end and start, the
// session's mode and the time limit stay as they were. The run's length is
// ZORV_HOSTILE_MESSAGES (the short run by default; the "long" label asks a
// million).
#include "tests/multi/MultiTestSupport.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

using namespace multitest;

namespace {

// What the sender must not reach.
struct Guarded {
    std::vector<uint8_t> bytes;
    Guarded() {
        auto add = [&](const void* p, size_t n) {
            const uint8_t* b = static_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), b, b + n);
        };
        for (int slot = 0; slot <= CMulti::kMaxPlayers; ++slot) {
            if (slot == 1) continue;   // the sender's own
            const strMultiPlayer& p = MultiTestAccess::Players()[slot];
            add(&p.m_bActive, 1);
            add(&p.m_bIntroduced, 1);
            add(p.m_szName, sizeof p.m_szName);
            add(&p.m_Dpnid, sizeof p.m_Dpnid);
            add(&p.m_iColor, sizeof p.m_iColor);
        }
        const uint8_t flags[] = {MultiTestAccess::GameStarted(), MultiTestAccess::GameOver(),
                                 MultiTestAccess::SessionLost(), MultiTestAccess::Session().m_bHost};
        add(flags, sizeof flags);
        add(&MultiTestAccess::GameMode(), sizeof MultiTestAccess::GameMode());
        add(&MultiTestAccess::Session().m_iGameMode, sizeof MultiTestAccess::Session().m_iGameMode);
        const NetRole role = Multi.Role();
        add(&role, sizeof role);
        add(&MultiTestAccess::MySlot(), sizeof MultiTestAccess::MySlot());
    }
    bool operator==(const Guarded&) const = default;
};

uint8_t RandomByte() { return uint8_t(plat::Random() & 0xFF); }

// The hostile forms of one code's message.
std::vector<Bytes> HostileForms(uint8_t code) {
    const wire::Rule& rule = wire::RuleOf(code);
    const size_t fixed = rule.minBytes ? rule.minBytes : 1;
    std::vector<Bytes> forms;
    auto base = [&](uint8_t slot, uint8_t fill) {
        Bytes m;
        m.u8(code);
        m.v.resize(fixed, fill);
        if (rule.slotAt >= 0) m.v[size_t(rule.slotAt)] = slot;
        if (rule.countAt >= 0) m.v[size_t(rule.countAt)] = 0;
        if (rule.textAt >= 0) m.v.back() = 0;
        return m;
    };
    const Bytes whole = base(1, 'a');
    for (size_t cut = 1; cut < fixed; cut += 1 + fixed / 8) {
        Bytes truncated;
        truncated.v.assign(whole.v.begin(), whole.v.begin() + long(cut));
        forms.push_back(truncated);
    }
    Bytes overlong = base(1, 'b');
    overlong.v.resize(fixed + 5000, 'o');   // past what a receiver takes
    forms.push_back(overlong);
    if (rule.countAt >= 0) {
        for (uint8_t count : {uint8_t(1), uint8_t(9), uint8_t(127), uint8_t(255)}) {
            Bytes m = base(1, 0);
            m.v[size_t(rule.countAt)] = count;
            forms.push_back(m);
        }
    }
    if (rule.textAt >= 0) {
        Bytes m = base(1, 'c');
        m.v.resize(fixed + 300, 'c');
        forms.push_back(m);
        Bytes atEnd = base(1, 'c');
        atEnd.v.back() = 'c';
        forms.push_back(atEnd);
    }
    for (uint8_t slot : {uint8_t(0), uint8_t(2), uint8_t(16), uint8_t(255)}) forms.push_back(base(slot, 0));
    forms.push_back(base(1, 0xFF));
    return forms;
}

long MessagesToSend() {
    const char* wanted = std::getenv("ZORV_HOSTILE_MESSAGES");
    const long n = wanted ? std::atol(wanted) : 0;
    return n > 0 ? n : 20000;
}

}  // namespace

TEST(HostileClient, NothingItSendsReachesBeyondItsOwnSlot) {
    Session session(NetRole::Server);
    MultiTestAccess::GameStarted() = true;
    MultiTestAccess::GameMode() = 2;
    // Time passes as fast as the sender's budget fills: every message is
    // judged on what it holds, none dropped as a flood.
    uint32_t now = 0;
    plat::SetMillisecondsSource([&now] { return now += 10; });
    const Guarded before;
    long sent = 0;
    std::deque<Bytes> seen;
    auto send = [&](const Bytes& m) {
        MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
        if (++sent % 7 == 0) MultiTestAccess::UpdateKolejkeOgolna();
        if (seen.size() == 64) seen.pop_front();
        seen.push_back(m);
    };

    for (int code = 0; code < 256; ++code)
        for (const Bytes& m : HostileForms(uint8_t(code))) send(m);

    plat::SeedRandom(40);
    const long total = MessagesToSend();
    while (sent < total) {
        if (plat::Random() % 4 == 0 && !seen.empty()) {
            const Bytes replay = seen[size_t(plat::Random()) % seen.size()];
            send(replay);
            continue;
        }
        Bytes m;
        m.u8(uint8_t(plat::Random() % 48));
        const size_t length = size_t(plat::Random() % 400);
        for (size_t i = 0; i < length; ++i) m.u8(RandomByte());
        // Often the sender's own slot where a slot goes, so the checks past it are reached.
        const wire::Rule& rule = wire::RuleOf(m.v[0]);
        if (rule.slotAt >= 0 && size_t(rule.slotAt) < m.size() && plat::Random() % 2) m.v[size_t(rule.slotAt)] = 1;
        send(m);
    }
    for (int i = 0; i < 3; ++i) MultiTestAccess::UpdateKolejkeOgolna();
    plat::SetMillisecondsSource({});
    EXPECT_TRUE(Guarded() == before);
    // Every chat line it got stored is under its own name.
    for (const MultiTestAccess::strChatLine& line : MultiTestAccess::Chat())
        if (line.used) EXPECT_STREQ(line.name, "Ala");
}
