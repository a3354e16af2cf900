// Received messages: the dispatch by code and role, the queue the network
// thread fills and the main thread drains, and the handlers of the chat, the
// objects' actions and deaths, the characters' messages, the teleport and the
// impulse. Every handler reads through a bounded reader over the bytes that
// arrived, after CheckMessage has matched them to their code's layout.
#include "base/Console.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

wire::Role RoleOf(NetRole role) { return role == NetRole::Server ? wire::Role::Server : wire::Role::Client; }

using wire::ReadText;

// A message ending in its text (code, one byte, text) as long as it is up to
// the terminator: what a peer added behind it is not passed on.
size_t TextMessageLength(const uint8_t* message, size_t size) {
    return std::min(size, 2 + strnlen(reinterpret_cast<const char*>(message + 2), size - 2) + 1);
}

PESEL ReadPesel(plat::ByteReader& in) {
    PESEL p;
    p.time = in.ReadU32();
    p.random = in.ReadU32();
    p.index = in.ReadU32();
    return p;
}

}  // namespace

void CMulti::ResetMessages() {
    std::lock_guard lock(m_Lock);
    for (strChatLine& line : m_Chat) line = strChatLine();
    for (strQueuedMessage& slot : m_Queue) slot.used = false;
    m_Shot = strShot();
    m_nSent = 0;
    ResetGuard();
}

void CMulti::RefuseMessage(const uint8_t* message, size_t size, net::DPNID sender, const char* why) {
    char line[Console.kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "Message %u (%zu bytes) from player %u refused: %s", unsigned(message[0]), size,
                  unsigned(sender), why);
    LogRefusal(sender, message[0], line);
}

// A line per sender and kind at most every kRefusalFoldMs: what came between
// is counted and told with the next line of its kind, so a flood of bad
// messages adds a line a second, not one a message.
void CMulti::LogRefusal(net::DPNID sender, uint32_t kind, const char* line) {
    std::lock_guard lock(m_Lock);
    const uint32_t now = plat::Milliseconds();
    strRefusalNote* note = nullptr;
    strRefusalNote* oldest = &m_RefusalNotes[0];
    for (strRefusalNote& n : m_RefusalNotes) {
        if (n.used && n.sender == sender && n.kind == kind) {
            note = &n;
            break;
        }
        if (!n.used || (oldest->used && uint32_t(now - n.printedAt) > uint32_t(now - oldest->printedAt))) oldest = &n;
    }
    if (note && uint32_t(now - note->printedAt) < kRefusalFoldMs) {
        ++note->folded;
        return;
    }
    if (!note) {
        note = oldest;
        *note = strRefusalNote();
        note->used = true;
        note->sender = sender;
        note->kind = kind;
    }
    note->printedAt = now;
    if (note->folded == 0) {
        Console.Print(line);
        return;
    }
    char folded[Console.kMaxPrinted + 1];
    std::snprintf(folded, sizeof folded, "%s (and %u more like it)", line, unsigned(note->folded));
    note->folded = 0;
    Console.Print(folded);
}

void CMulti::DispatchMessage(const uint8_t* message, size_t size, net::DPNID sender) {
    if (!message || size == 0) return;
    std::lock_guard lock(m_Lock);
    if (!IsServer() && !IsClient()) return;
    size = std::min(size, wire::kReceiveBytes);
    const wire::Role role = RoleOf(m_Role);
    const wire::Rule& rule = wire::RuleOf(message[0]);
    const wire::Handling handling = role == wire::Role::Server ? rule.onServer : rule.onClient;
    // Codes this side never handles (the unused ones among them) pass unnoticed.
    if (handling == wire::Handling::Ignored) return;
    const bool fromSelf = role == wire::Role::Server && sender == 0;
    const uint32_t senderSlot = role == wire::Role::Server ? FindSlotByDpnid(sender) : kNoSlot;
    // A client sending faster than any game does: what is over its budget
    // is neither handled nor passed on to the others.
    if (role == wire::Role::Server && !fromSelf && !TakeMessageBudget(senderSlot)) {
        char line[Console.kMaxPrinted + 1];
        std::snprintf(line, sizeof line, "Player %u sends more than %u messages a second: the rest dropped",
                      unsigned(senderSlot), unsigned(kMessagesPerSecond));
        LogRefusal(sender, kRefusalFlood, line);
        return;
    }
    if (const char* why = wire::CheckMessage(message, size, role, fromSelf, senderSlot)) {
        RefuseMessage(message, size, sender, why);
        return;
    }
    // No position, direction, speed or time that is not a number or lies
    // beyond the world reaches a handler, nor goes on to the other players.
    if (const std::string fault = wire::CheckNumbers(message, size); !fault.empty()) {
        RefuseMessage(message, size, sender, fault.c_str());
        return;
    }
    if (role == wire::Role::Server && !fromSelf) {
        if (const char* why = SessionRefusal(message, size, senderSlot)) {
            RefuseMessage(message, size, sender, why);
            return;
        }
        m_LastHeardMs[senderSlot] = plat::Milliseconds();
    }
    if (handling == wire::Handling::AtOnce)
        HandleAtOnce(message, size, sender);
    else
        QueueMessage(message, size, sender);
}

void CMulti::QueueMessage(const uint8_t* message, size_t size, net::DPNID sender) {
    if (!message || size == 0) return;
    std::lock_guard lock(m_Lock);
    for (strQueuedMessage& slot : m_Queue) {
        if (slot.used) continue;
        slot.length = uint16_t(std::min(size, sizeof slot.bytes));
        std::memcpy(slot.bytes, message, slot.length);
        slot.sender = sender;
        slot.used = true;   // last, once the slot is whole
        return;
    }
    // A full queue drops the message: the main thread is far behind anyway.
}

void CMulti::UpdateKolejkeOgolna() {
    std::lock_guard lock(m_Lock);
    for (strQueuedMessage& slot : m_Queue) {
        if (!slot.used) continue;
        // A client's request for an object action: every peer gets it as the
        // action itself, and the server runs it from the same slot on the next
        // drain, so the drain stops here.
        if (IsServer() && slot.bytes[0] == M_OBJECT_ACTION_REQUEST) {
            slot.bytes[0] = M_OBJECT_ACTION;
            Post(Route::All, slot.bytes, TextMessageLength(slot.bytes, slot.length), true, false);
            return;
        }
        if (HandleQueued(slot.bytes, slot.length, slot.sender)) slot.used = false;
    }
}

void CMulti::HandleAtOnce(const uint8_t* message, size_t size, net::DPNID /*sender*/) {
    switch (message[0]) {
    case M_CHAT: ReceiveChat(message, size); break;
    case M_PLAYER_SLOT: HandlePlayerSlotMessage(message, size); break;   // only a client takes it
    case M_PLAYER_INFO: ReceivePlayerInfo(message, size); break;
    case M_PLAYER_STATE: ReceivePlayerState(message, size); break;
    case M_PLAYER_ANIM: ReceivePlayerAnim(message, size); break;
    case M_PLAYER_LEFT: ReceivePlayerLeft(message, size); break;
    case M_RESPAWN_REQUEST: ReceiveRespawnRequest(message, size); break;
    case M_RESPAWNED: ReceiveRespawned(message, size); break;
    case M_PICKUP_ADDED: ReceivePickupAdded(message, size); break;
    case M_PICKUP_MOVED: ReceivePickupMoved(message, size); break;
    case M_PICKUP_REMOVED: ReceivePickupRemoved(message, size); break;
    case M_PICKUP_LIST: ReceivePickupList(message, size); break;
    case M_TIME_LIMIT: ReceiveTimeLimit(message, size); break;
    case M_GAME_OVER: ReceiveGameOver(message, size); break;
    case M_PLAYER_STATES: ReceivePlayerStates(message, size); break;
    case M_GAME_STARTED: ReceiveGameStarted(message, size); break;
    case M_FLAG_STATES: ReceiveFlagStates(message, size); break;
    case M_TEAM_SCORES: ReceiveTeamScores(message, size); break;
    default: break;   // the rule table queues or ignores every other code
    }
}

bool CMulti::HandleQueued(uint8_t* message, size_t size, net::DPNID sender) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    switch (message[0]) {
    case M_GRENADE: ReceiveGrenade(message, size); return true;
    case M_GRENADE_EXPLOSION: return true;   // the grenade shows its own explosion
    case M_ROCKET: ReceiveRocket(message, size); return true;
    case M_EFFECT: ReceiveEffect(message, size); return true;
    case M_TEAM_POINTS: ReceiveTeamPoints(message, size); return true;
    case M_PLAYER_SOUND: ReceivePlayerSound(message, size); return true;
    case M_PLAYER_KILLED: ReceivePlayerKilled(message, size); return true;
    case M_PICKUP_TAKEN: ReceivePickupTaken(message, size); return true;
    case M_SHOT: ReceiveShot(message, size, sender); return true;
    case M_INTRODUCING: ReceiveIntroducing(message, size, sender); return true;
    case M_INTRODUCING2: ReceiveIntroducing2(message, size, sender); return true;
    case M_OBJECT_ACTION: {
        const bool flag = in.ReadU8() != 0;
        char name[wire::kNameField];
        ReadText(message, size, 2, name, sizeof name);
        if (HOBJECT object = Engine.FindObject(name)) EngineObject.RunAction(object, flag);
        return true;
    }
    case M_CHARACTER_KILLED: {
        const uint8_t netId = in.ReadU8();
        in.Skip(3);
        Vec3 killer = plat::ReadVector<Vec3>(in);
        Vec3 hit = plat::ReadVector<Vec3>(in);
        if (strpostac* c = PostacMgr.FindCharacterByNetId(netId)) PostacMgr.Zabij(c, &killer, &hit, nullptr, nullptr, 0);
        return true;
    }
    case M_CHARACTER_ID: return ReceiveCharacterId(message, size);
    case M_CHARACTER_PHASE: {
        const uint8_t netId = in.ReadU8();
        in.Skip(3);
        const Vec3 position = plat::ReadVector<Vec3>(in);
        const int32_t phase = in.ReadI32();
        if (strpostac* c = PostacMgr.FindCharacterByNetId(netId)) PostacMgr.SetFazaFromNetwork(c, phase, &position);
        return true;
    }
    case M_BOT_MOVE_ANIM: {
        BotMoveAnimRecord r;
        r.netId = in.ReadU8();
        in.Skip(3);
        r.position = plat::ReadVector<Vec3>(in);
        r.move = plat::ReadVector<Vec3>(in);
        r.direction = in.ReadU8();
        r.pose = in.ReadU8();
        r.targetSlot = in.ReadU8();
        PostacMgr.MultiRuchBota(&r);
        return true;
    }
    case M_BOT_MOVE: {
        BotMoveRecord r;
        r.netId = in.ReadU8();
        in.Skip(3);
        r.position = plat::ReadVector<Vec3>(in);
        r.move = plat::ReadVector<Vec3>(in);
        r.targetSlot = in.ReadU8();
        PostacMgr.ApplyBotMove(&r);
        return true;
    }
    case M_PLAYER_TELEPORT: Player.TeleportTo(plat::ReadVector<Vec3>(in)); return true;
    case M_IMPULSE: {
        const PESEL pesel = ReadPesel(in);
        const Vec3 point = plat::ReadVector<Vec3>(in);
        const Vec3 impulse = plat::ReadVector<Vec3>(in);
        if (HOBJECT object = Engine.FindObjectByPesel(pesel.time, pesel.random, pesel.index))
            RigidBodySimulation.ApplyImpulseFloat(object, &point, &impulse);
        return true;
    }
    case M_OBJECT_DEATH: {
        // Every peer must see the death: the server passes it on first.
        if (IsServer()) Post(Route::All, message, wire::RuleOf(M_OBJECT_DEATH).minBytes, true, true);
        const PESEL pesel = ReadPesel(in);
        if (HOBJECT object = Engine.FindObjectByPesel(pesel.time, pesel.random, pesel.index))
            EngineObject.HandleDeath(object, nullptr, nullptr);
        return true;
    }
    default: return true;
    }
}

void CMulti::ReceiveChat(const uint8_t* message, size_t size) {
    const uint8_t slot = message[1];
    if (slot >= kMaxPlayers) {
        RefuseMessage(message, size, 0, "no such player");
        return;
    }
    if (IsServer()) Post(Route::All, message, TextMessageLength(message, size), true, false);
    for (strChatLine& line : m_Chat) {
        if (line.used) continue;
        CopyText(line.name, sizeof line.name, m_Players[slot].m_szName);
        ReadText(message, size, 2, line.text, sizeof line.text);
        line.used = true;
        return;
    }
    // A full table drops the line.
}

bool CMulti::ReceiveCharacterId(const uint8_t* message, size_t size) {
    const uint8_t netId = message[1];
    char name[wire::kNameField];
    ReadText(message, size, 2, name, sizeof name);
    for (strpostac& c : PostacMgr.Characters()) {
        if (!c.used || c.bDead || c.bDelete || std::strcmp(c.name, name) != 0) continue;
        c.netId = netId;
        return true;
    }
    // The character comes later on this side: the message waits in the queue.
    TraceTechs("exiting (ii>=MAX_POSTACI)");
    return false;
}
