// The protocol's table of codes and the checks every received message passes
// before a handler reads a byte of it.
#include "multi/CMultiMessages.h"

#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"

#include <array>
#include <cstring>

namespace wire {
namespace {

using H = Handling;

constexpr Rule Fixed(uint16_t payload, H server, H client, bool serverOnly, int8_t slotAt = -1) {
    Rule r;
    r.minBytes = uint16_t(payload + 1);
    r.onServer = server;
    r.onClient = client;
    r.serverOnly = serverOnly;
    r.slotAt = slotAt;
    return r;
}
constexpr Rule WithText(Rule r, int8_t at, uint8_t field) {
    r.textAt = at;
    r.textField = field;
    return r;
}
constexpr Rule WithCount(Rule r, int8_t at, uint8_t recordBytes, uint8_t maxCount) {
    r.countAt = at;
    r.recordBytes = recordBytes;
    r.maxCount = maxCount;
    return r;
}

// Direction decides the roles: a code only clients send is handled by the
// server alone, a code only the server sends by the clients alone; codes of
// both directions by both. The server's own forms of a client's message (the
// second introduction, the object action it rewrote) reach its queue from the
// server itself. A variable text counts one byte, its terminator, in the fixed
// part; a chat line is cut where it is stored, so only the message bounds it.
constexpr std::array<Rule, kMessageCodes> MakeRules() {
    std::array<Rule, kMessageCodes> t{};
    t[M_CHAT] = WithText(Fixed(2, H::AtOnce, H::AtOnce, false, 1), 2, 0);
    t[M_PLAYER_SLOT] = Fixed(8, H::Ignored, H::AtOnce, true);
    t[M_INTRODUCING] = Fixed(kPlayerRecordBytes, H::Queued, H::Ignored, false);
    t[M_PLAYER_INFO] = Fixed(kPlayerRecordBytes + 1, H::Ignored, H::AtOnce, true);
    t[M_PLAYER_STATE] = Fixed(20, H::AtOnce, H::Ignored, false, 1);
    t[M_PLAYER_ANIM] = Fixed(3, H::AtOnce, H::Ignored, false, 1);
    t[M_PLAYER_LEFT] = Fixed(1, H::Ignored, H::AtOnce, true);
    t[M_RESPAWN_REQUEST] = Fixed(1, H::AtOnce, H::Ignored, false, 1);
    t[M_RESPAWNED] = Fixed(13, H::Ignored, H::AtOnce, true);
    t[M_PLAYER_KILLED] = Fixed(20, H::Queued, H::Queued, false, 2);   // the victim reports its own death
    t[M_PLAYER_SOUND] = Fixed(14, H::Queued, H::Queued, false, 1);
    t[M_PICKUP_ADDED] = Fixed(32, H::Ignored, H::AtOnce, true);
    t[M_PICKUP_MOVED] = Fixed(32, H::Ignored, H::AtOnce, true);
    t[M_PICKUP_REMOVED] = Fixed(1, H::Ignored, H::AtOnce, true);
    t[M_PICKUP_TAKEN] = Fixed(2, H::Queued, H::Ignored, false, 1);
    t[M_TIME_LIMIT] = Fixed(4, H::Ignored, H::AtOnce, true);
    t[M_GAME_OVER] = Fixed(0, H::Ignored, H::AtOnce, true);
    t[M_PICKUP_LIST] = WithCount(Fixed(1, H::Ignored, H::AtOnce, true), 1, kPickupRecordBytes, 255);
    t[M_PLAYER_STATES] = WithCount(Fixed(1, H::Ignored, H::AtOnce, true), 1, kStateRecordBytes, 255);
    t[M_GAME_STARTED] = Fixed(0, H::AtOnce, H::AtOnce, false);
    t[M_OBJECT_ACTION_REQUEST] = WithText(Fixed(2, H::Queued, H::Ignored, false), 2, kNameField);
    t[M_OBJECT_ACTION] = WithText(Fixed(2, H::Ignored, H::Queued, true), 2, kNameField);
    t[M_CHARACTER_KILLED] = Fixed(28, H::Ignored, H::Queued, true);
    t[M_CHARACTER_ID] = WithText(Fixed(2, H::Ignored, H::Queued, true), 2, kNameField);
    t[M_CHARACTER_PHASE] = Fixed(20, H::Ignored, H::Queued, true);
    t[M_BOT_MOVE_ANIM] = Fixed(32, H::Ignored, H::Queued, true);
    t[M_BOT_MOVE] = Fixed(32, H::Ignored, H::Queued, true);
    t[M_PLAYER_TELEPORT] = Fixed(12, H::Ignored, H::Queued, true);
    t[M_IMPULSE] = Fixed(36, H::Ignored, H::Queued, true);
    t[M_OBJECT_DEATH] = Fixed(12, H::Queued, H::Queued, false);
    t[M_INTRODUCING2] = Fixed(kPlayerRecordBytes, H::Queued, H::Ignored, true);
    t[M_FLAG_STATES] = Fixed(12, H::Ignored, H::AtOnce, true);
    t[M_TEAM_SCORES] = Fixed(8, H::Ignored, H::AtOnce, true);
    t[M_TEAM_POINTS] = Fixed(8, H::Ignored, H::Queued, true);
    t[M_SHOT] = WithCount(Fixed(28, H::Queued, H::Queued, false, 26), 28, kShotHitBytes, kMaxShotHits);
    t[M_ROCKET] = Fixed(32, H::Queued, H::Queued, false, 5);
    t[M_EFFECT] = WithText(Fixed(84, H::Queued, H::Queued, false, 1), 9, kNameField);
    t[M_GRENADE] = Fixed(32, H::Queued, H::Queued, false, 5);
    t[M_GRENADE_EXPLOSION] = WithText(Fixed(84, H::Queued, H::Queued, false, 1), 9, kNameField);
    return t;
}
constexpr std::array<Rule, kMessageCodes> kRules = MakeRules();
constexpr Rule kUnused{};

// A text ends inside the message and, where it has a field, inside the field
// (an effect name sits in a fixed field the layout already counts).
bool TextTerminated(const uint8_t* message, size_t size, const Rule& rule) {
    const size_t start = size_t(rule.textAt);
    size_t limit = size;
    if (rule.textField && start + rule.textField < limit) limit = start + rule.textField;
    return start < limit && std::memchr(message + start, 0, limit - start) != nullptr;
}

}  // namespace

const Rule& RuleOf(uint8_t code) { return code < kMessageCodes ? kRules[code] : kUnused; }

const char* CheckMessage(const uint8_t* message, size_t size, Role role, bool fromSelf, uint32_t senderSlot) {
    if (!message || size == 0) return "empty message";
    const Rule& rule = RuleOf(message[0]);
    const Handling handling = role == Role::Server ? rule.onServer : rule.onClient;
    if (handling == Handling::Ignored) return "code not handled here";
    if (size < rule.minBytes) return "message shorter than its layout";
    if (role == Role::Server && !fromSelf) {
        if (rule.serverOnly) return "code only the server sends";
        if (senderSlot >= 16) return "sender has no slot";
        if (rule.slotAt >= 0 && message[rule.slotAt] != senderSlot) return "slot is not the sender's";
    }
    if (rule.countAt >= 0) {
        const size_t count = message[rule.countAt];
        if (count > rule.maxCount) return "record count too large";
        if (size < rule.minBytes + count * rule.recordBytes) return "fewer records than counted";
    }
    if (rule.textAt >= 0 && !TextTerminated(message, size, rule)) return "text not terminated";
    return nullptr;
}

namespace {

struct Triple {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The numbers of one message, read at their offsets and checked as read.
class Numbers {
public:
    Numbers(const uint8_t* message, size_t size) : m_Bytes(message, size), m_In(m_Bytes) {}

    void Position(size_t at, const char* what) {
        if (Seek(at)) m_In.Position<Triple>(what);
    }
    // A direction, a velocity, a move or an impulse: finite and within the
    // longest length either way.
    void Vector(size_t at, const char* what) {
        if (Seek(at)) m_In.Within<Triple>(plat::meaning::kLongest, what);
    }
    // A unit vector or a rotation's component, a little slack allowed.
    void Unit(size_t at, int count, const char* what) {
        if (!Seek(at)) return;
        for (int i = 0; i < count; ++i) m_In.F32(-kUnitSlack, kUnitSlack, what);
    }
    void Real(size_t at, double lo, double hi, const char* what) {
        if (Seek(at)) m_In.F32(lo, hi, what);
    }
    // A pickup record: its place and its orientation.
    void Pickup(size_t at) {
        Position(at + 4, "pickup position");
        Unit(at + 16, 4, "pickup orientation");
    }
    std::string Fault() const { return m_In.Fault(); }

private:
    static constexpr double kUnitSlack = 2.0;
    bool Seek(size_t at) { return m_In.Ok() && m_Bytes.Seek(at); }

    plat::ByteReader m_Bytes;
    plat::CheckedByteReader m_In;
};

}  // namespace

std::string CheckNumbers(const uint8_t* message, size_t size) {
    if (!message || size == 0) return "empty message";
    using plat::meaning::kDaySeconds;
    using plat::meaning::kLongest;
    Numbers n(message, size);
    switch (message[0]) {
    case M_PLAYER_STATE: n.Position(5, "player position"); break;
    case M_RESPAWNED: n.Position(2, "respawn position"); break;
    case M_PLAYER_KILLED: n.Position(5, "death position"); break;
    case M_PLAYER_SOUND: n.Position(3, "sound position"); break;
    case M_PICKUP_ADDED:
    case M_PICKUP_MOVED: n.Pickup(1); break;
    case M_PICKUP_LIST:
        for (size_t i = 0; i < message[1]; ++i) n.Pickup(2 + i * kPickupRecordBytes);
        break;
    case M_PLAYER_STATES:
        for (size_t i = 0; i < message[1]; ++i) n.Position(2 + i * kStateRecordBytes + 4, "player position");
        break;
    case M_TIME_LIMIT: n.Real(1, -kDaySeconds, kDaySeconds, "time left"); break;
    case M_CHARACTER_KILLED:
        n.Position(5, "killer position");
        n.Position(17, "hit position");
        break;
    case M_CHARACTER_PHASE: n.Position(5, "character position"); break;
    case M_BOT_MOVE_ANIM:
    case M_BOT_MOVE:
        n.Position(5, "bot position");
        n.Vector(17, "bot move");
        break;
    case M_PLAYER_TELEPORT: n.Position(1, "teleport position"); break;
    case M_IMPULSE:
        n.Position(13, "impulse point");
        n.Vector(25, "impulse");
        break;
    case M_FLAG_STATES:
        // The receiver keeps a capture within [-1, 1] itself.
        for (size_t i = 0; i < 3; ++i) n.Real(1 + 4 * i, -kLongest, kLongest, "capture");
        break;
    case M_TEAM_SCORES:
        n.Real(1, -kLongest, kLongest, "team score");
        n.Real(5, -kLongest, kLongest, "team score");
        break;
    case M_SHOT:
        n.Position(1, "shot origin");
        n.Unit(13, 3, "shot direction");
        for (size_t i = 0; i < message[28]; ++i) {
            const size_t at = kShotHeaderBytes + i * kShotHitBytes;
            n.Position(at + 4, "hit point");
            n.Unit(at + 16, 3, "hit normal");
        }
        break;
    case M_ROCKET:
        n.Position(9, "rocket start");
        n.Vector(21, "rocket direction");
        break;
    case M_GRENADE:
        n.Position(9, "grenade start");
        n.Vector(21, "grenade velocity");
        break;
    case M_EFFECT:
    case M_GRENADE_EXPLOSION: n.Position(73, "effect position"); break;
    default: break;
    }
    return n.Fault();
}

}  // namespace wire
