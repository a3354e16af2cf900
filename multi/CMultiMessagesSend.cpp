// The senders other folders call: each builds its message field by field and
// hands it to the send primitive of this side's role. Bytes the layouts leave
// unused go out as zeros.
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/TextUtils.h"
#include "engine/ObjectSlot.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"
#include "platform/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using wire::Built;
using wire::WriteTerminated;

// The characters' messages begin alike: the network id, three unused bytes
// and a position.
void WriteCharacterAt(plat::ByteWriter& out, uint8_t netId, const Vec3& position) {
    out.WriteU8(netId);
    // HandleQueued skips exactly three bytes after the id in each of these messages, so the count
    // here and the Skip(3) there must change together.
    out.WriteZeros(3);
    plat::WriteVector(out, position);
}

}  // namespace

// Maps [-pi, pi] onto 0 to 255, since 2 * pi * 40.58451 is about 255. The fraction is cut off, not
// rounded: 3*pi/2 wraps to -pi/2, gives 63.75 and is sent as 63.
uint8_t CMulti::AngleToByte(float angle) {
    // A NaN or an infinity has no defined conversion to an integer, so it is sent as 0, which
    // ByteToAngle reads as -pi.
    if (!std::isfinite(angle)) return 0;
    angle = std::remainder(angle, 2.0f * kPi);   // into [-pi, pi]
    return uint8_t(int32_t((angle + kPi) * 40.58451f));
}

// The inverse of AngleToByte up to the cut fraction: one step is about 0.025 radians, so an angle
// of 0 goes out as 127 and comes back as about -0.012.
float CMulti::ByteToAngle(uint8_t value) { return float(value) / 40.58451f - kPi; }

// Records the message in the ring that LastSent reads, then sends it. The length counts the code
// byte and must be at least 1, because the payload length is one less and would wrap around at
// zero. UpdateKolejkeOgolna calls this with m_Lock already held, so the lock has to be re-entrant.
void CMulti::Post(Route route, const uint8_t* message, size_t length, bool guaranteed, bool highPriority,
                  uint32_t slot, uint32_t exceptB) {
    std::lock_guard lock(m_Lock);
    // Once the ring is full, the oldest record is overwritten.
    strSentMessage& kept = m_Sent[m_nSent % kSentKept];
    ++m_nSent;
    kept.route = route;
    kept.slot = slot;
    kept.guaranteed = guaranteed;
    kept.highPriority = highPriority;
    // Only the kept copy is cut to the record's size; the send below uses the caller's bytes and
    // full length.
    kept.length = uint16_t(std::min(length, sizeof kept.bytes));
    std::memcpy(kept.bytes, message, kept.length);
    const uint32_t payload = uint32_t(length - 1);
    switch (route) {
    // This is the only route that hands the priority on; for the other three it is merely
    // recorded.
    case Route::All: SendToAll(message, payload, guaranteed, highPriority); break;
    case Route::Player: SendToPlayer(slot, message, payload, guaranteed); break;
    case Route::Server: SendToServer(message, payload, guaranteed); break;
    case Route::Others: SendToOthers(message, payload, slot, exceptB, guaranteed); break;
    }
}

// Counts back from the newest record: 0 is the last message posted, so after three posts
// LastSent(2) is the first. Gives null for a negative count, or one past what was sent or kept.
// The pointer leads into the ring, so later posts overwrite what it shows.
const CMulti::strSentMessage* CMulti::LastSent(int back) const {
    if (back < 0 || back >= kSentKept || back >= m_nSent) return nullptr;
    return &m_Sent[(m_nSent - 1 - back) % kSentKept];
}

// A message both sides send: a client to its server, the server to every client.
void CMulti::PostBoth(const uint8_t* message, size_t length, bool highPriority) {
    // With neither role active, nothing is sent or recorded.
    if (IsServer())
        Post(Route::All, message, length, true, highPriority);
    else if (IsClient())
        Post(Route::Server, message, length, true, highPriority);
}

// A client does not store its own line here: ReceiveChat puts it in the table when the server's
// relay comes back. On the server, sender 0 marks the message as its own, which spares it the
// message budget and the session checks.
void CMulti::SendChat(const char* text) {
    if (IsSinglePlayer()) return;
    Built m(M_CHAT);
    m.out.WriteU8(uint8_t(m_iMySlot));
    WriteTerminated(m.out, text, wire::kChatTextChars);
    // The server's own line goes the way a client's does: relayed, then stored.
    if (IsServer())
        DispatchMessage(m.bytes, m.Size(), 0);
    else
        Post(Route::Server, m.bytes, m.Size(), true, false);
}

void CMulti::SendPlayerSound(int kind) {
    if (IsSinglePlayer()) return;
    Built m(M_PLAYER_SOUND);
    m.out.WriteU8(uint8_t(m_iMySlot));
    m.out.WriteU8(uint8_t(kind));
    plat::WriteVector(m.out, Player.Position());
    PostBoth(m.bytes, m.Size(), false);
}

// Only the count goes back to zero; old entries stay in the array but are not sent. SendShot does
// not clear the list, so without this call before the next shot the previous hits would go out
// again.
void CMulti::ClearShotHits() { m_Shot.hitCount = 0; }

// Fills the part of m_Shot that comes before the hits. Of the orientation only the forward vector
// is kept, and the network id is cut to its low byte, so -1 becomes 255.
void CMulti::SetShotOrigin(const Vec3& muzzle, const ERotation& orientation, uint8_t weaponId, uint8_t shooterSlot,
                           int32_t shooterNetId) {
    m_Shot.origin = muzzle;
    m_Shot.direction = orientation.forward;
    m_Shot.weapon = weaponId;
    m_Shot.shooterSlot = shooterSlot;
    m_Shot.shooterNetId = uint8_t(shooterNetId);
}

// A hit with no target: kind and damage are 0, so SendShot never passes it to NoteAcceptedHit.
void CMulti::AddShotHit(const Vec3& point, const Vec3& normal, uint32_t texture) {
    AddShotHit(0, 0, point, normal, texture, 0, 0);
}

void CMulti::AddShotHit(uint8_t kind, uint8_t target, const Vec3& point, const Vec3& normal, uint32_t texture,
                        uint8_t damage, uint8_t headShot) {
    // The replicated shot carries eight hits; a pellet spread past that is not shown remotely.
    if (m_Shot.hitCount >= wire::kMaxShotHits) return;
    strShotHit& hit = m_Shot.hits[m_Shot.hitCount++];
    hit.kind = kind;
    hit.target = target;
    hit.damage = damage;
    hit.headShot = headShot;
    hit.point = point;
    hit.normal = normal;
    hit.texture = texture;
}

// Sends what ClearShotHits, SetShotOrigin and AddShotHit have gathered in m_Shot, and leaves it
// unchanged.
void CMulti::SendShot() {
    if (IsSinglePlayer()) return;
    Built m(M_SHOT);
    plat::WriteVector(m.out, m_Shot.origin);
    plat::WriteVector(m.out, m_Shot.direction);
    m.out.WriteU8(m_Shot.weapon);
    m.out.WriteU8(m_Shot.shooterSlot);
    m.out.WriteU8(m_Shot.shooterNetId);
    // The count goes before the hits because their number varies; AddShotHit keeps it within
    // wire::kMaxShotHits, so it fits the byte.
    m.out.WriteU8(uint8_t(m_Shot.hitCount));
    for (int i = 0; i < m_Shot.hitCount; ++i) {
        const strShotHit& hit = m_Shot.hits[i];
        m.out.WriteU8(hit.kind);
        m.out.WriteU8(hit.target);
        m.out.WriteU8(hit.damage);
        m.out.WriteU8(hit.headShot);
        plat::WriteVector(m.out, hit.point);
        plat::WriteVector(m.out, hit.normal);
        m.out.WriteU32(hit.texture);
        // The server's own hits are judged where they are made.
        if (IsServer() && hit.kind == 1 && hit.damage > 0) NoteAcceptedHit(m_Shot.shooterSlot, hit.target);
    }
    PostBoth(m.bytes, m.Size(), true);
}

// A rocket's direction or a grenade's velocity: the same layout.
static void WriteLaunch(plat::ByteWriter& out, uint32_t id, uint8_t slot, const Vec3& start, const Vec3& along) {
    out.WriteU32(id);
    out.WriteU8(slot);
    // The id, the slot and these zeros make eight bytes, so the start vector begins eight bytes
    // after the code.
    out.WriteZeros(3);
    plat::WriteVector(out, start);
    plat::WriteVector(out, along);
}

void CMulti::SendRocket(uint32_t id, const Vec3& start, const Vec3& direction) {
    if (IsSinglePlayer()) return;
    Built m(M_ROCKET);
    WriteLaunch(m.out, id, uint8_t(m_iMySlot), start, direction);
    // PostBoth does not bring the server's own message back through DispatchMessage, so the server
    // notes its own rocket here, ahead of the send.
    if (IsServer()) NoteExplosive(OwnSlot());
    PostBoth(m.bytes, m.Size(), true);
}

void CMulti::SendGrenade(uint32_t id, const Vec3& start, const Vec3& velocity) {
    NoteCall("CMulti::SendGrenade");
    if (IsSinglePlayer()) return;
    Built m(M_GRENADE);
    WriteLaunch(m.out, id, uint8_t(m_iMySlot), start, velocity);
    if (IsServer()) NoteExplosive(OwnSlot());
    PostBoth(m.bytes, m.Size(), true);
}

// An effect and a grenade's explosion: the same layout.
static void WriteEffect(plat::ByteWriter& out, uint8_t owner, int32_t effectId, const char* name, const Vec3& at) {
    out.WriteU8(owner);
    out.WriteZeros(3);
    out.WriteI32(effectId);
    // The name field has a fixed size, so a null name is written as empty text and the position
    // after it stays at the same offset.
    out.WriteFixedText(name ? name : "", wire::kNameField);
    plat::WriteVector(out, at);
}

void CMulti::SendEffect(uint8_t owner, int32_t effectId, const char* name, const Vec3& position) {
    if (IsSinglePlayer()) return;
    Built m(M_EFFECT);
    WriteEffect(m.out, owner, effectId, name, position);
    // Only an effect with a name counts as an explosive, and it is noted for the owner passed in,
    // not for this side's own slot.
    if (IsServer() && name && name[0]) NoteExplosive(owner);
    PostBoth(m.bytes, m.Size(), true);
}

// Unlike SendEffect it notes no explosive, and a receiver's HandleQueued drops the message, as the
// grenade shows its own explosion.
void CMulti::SendGrenadeExplosion(uint8_t owner, int32_t effectId, const char* name, const Vec3& position) {
    NoteCall("CMulti::SendGrenadeExplosion");
    if (IsSinglePlayer()) return;
    Built m(M_GRENADE_EXPLOSION);
    WriteEffect(m.out, owner, effectId, name, position);
    PostBoth(m.bytes, m.Size(), true);
}

// Asks for the action without running it: it runs when M_OBJECT_ACTION is drained from the queue.
// Receivers look the object up by name, so the name must lead to the same object on each peer.
void CMulti::SendObjectAction(HOBJECT object, bool flag) {
    NoteCall("CMulti::SendObjectAction");
    if (IsSinglePlayer() || !object) return;
    Built m(M_OBJECT_ACTION_REQUEST);
    m.out.WriteU8(flag ? 1 : 0);
    WriteTerminated(m.out, object->m_szName, wire::kNameField - 1);
    // The server's own request takes the path of a client's: its queue turns
    // it into the action every peer runs.
    if (IsServer())
        QueueMessage(m.bytes, m.Size(), 0);
    else
        Post(Route::Server, m.bytes, m.Size(), true, false);
}

// ReadPesel takes the three numbers in this same order. The object is read without a check, so
// callers rule out null first.
static void WritePesel(plat::ByteWriter& out, HOBJECT object) {
    out.WriteU32(object->m_Pesel.time);
    out.WriteU32(object->m_Pesel.random);
    out.WriteU32(object->m_Pesel.index);
}

// From a client this reaches only the server, whose HandleQueued posts it on to all before
// handling the death itself.
void CMulti::SendObjectDeath(HOBJECT object) {
    NoteCall("CMulti::SendObjectDeath");
    if (IsSinglePlayer() || !object) return;
    Built m(M_OBJECT_DEATH);
    WritePesel(m.out, object);
    PostBoth(m.bytes, m.Size(), true);
}

void CMulti::SendImpulse(HOBJECT object, const Vec3& point, const Vec3& impulse) {
    if (!IsServer() || !object) return;
    Built m(M_IMPULSE);
    WritePesel(m.out, object);
    plat::WriteVector(m.out, point);
    plat::WriteVector(m.out, impulse);
    Post(Route::All, m.bytes, m.Size(), true, false);
}

// The message names no player: each client that handles it moves its own Player to this position.
// The server's player is not moved here.
void CMulti::SendPlayerTeleport(const Vec3& position) {
    NoteCall("CMulti::SendPlayerTeleport");
    if (!IsServer()) return;
    Built m(M_PLAYER_TELEPORT);
    plat::WriteVector(m.out, position);
    Post(Route::All, m.bytes, m.Size(), true, false);
}

void CMulti::SendCharacterKilled(uint8_t netId, const Vec3& killer, const Vec3& hit) {
    if (!IsServer()) return;
    Built m(M_CHARACTER_KILLED);
    // The position in the common opening is the killer's here, not the character's.
    WriteCharacterAt(m.out, netId, killer);
    plat::WriteVector(m.out, hit);
    Post(Route::All, m.bytes, m.Size(), true, false);
}

// Ties a network id to a character's name; the other character messages carry only the id. A
// receiver without a living character of that name keeps the message queued until one appears.
void CMulti::SendCharacterId(const char* name, uint8_t netId) {
    NoteCall("CMulti::SendCharacterId");
    if (!IsServer()) return;
    Built m(M_CHARACTER_ID);
    m.out.WriteU8(netId);
    WriteTerminated(m.out, name, wire::kNameField - 1);
    Post(Route::All, m.bytes, m.Size(), true, true);
}

void CMulti::SendCharacterPhase(uint8_t netId, int32_t phaseId, const Vec3& position) {
    NoteCall("CMulti::SendCharacterPhase");
    if (!IsServer()) return;
    Built m(M_CHARACTER_PHASE);
    WriteCharacterAt(m.out, netId, position);
    m.out.WriteI32(phaseId);
    Post(Route::All, m.bytes, m.Size(), true, true);
}

void CMulti::SendBotMoveAnim(uint8_t netId, int pose, int direction, const Vec3& position, const Vec3& move,
                             int targetSlot) {
    NoteCall("CMulti::SendBotMoveAnim");
    if (!IsServer()) return;
    Built m(M_BOT_MOVE_ANIM);
    WriteCharacterAt(m.out, netId, position);
    plat::WriteVector(m.out, move);
    // Direction goes before pose, the reverse of the parameters, because HandleQueued reads them
    // in that order.
    m.out.WriteU8(uint8_t(direction));
    m.out.WriteU8(uint8_t(pose));
    // A negative slot wraps in the byte, so -1 arrives as 255.
    m.out.WriteU8(uint8_t(targetSlot));
    m.out.WriteZeros(1);
    Post(Route::All, m.bytes, m.Size(), true, true);
}

void CMulti::SendBotMove(uint8_t netId, const Vec3& position, const Vec3& move, int targetSlot) {
    NoteCall("CMulti::SendBotMove");
    if (!IsServer()) return;
    Built m(M_BOT_MOVE);
    WriteCharacterAt(m.out, netId, position);
    plat::WriteVector(m.out, move);
    m.out.WriteU8(uint8_t(targetSlot));
    // One slot byte and three zeros fill four bytes, as the three values and single zero do in
    // SendBotMoveAnim.
    m.out.WriteZeros(3);
    Post(Route::All, m.bytes, m.Size(), true, true);
}

void CMulti::SendGameStarted() {
    NoteCall("CMulti::SendGameStarted");
    if (IsSinglePlayer()) return;
    // The code is the whole message, so Post sends it with a payload length of 0.
    const Built m(M_GAME_STARTED);
    PostBoth(m.bytes, m.Size(), true);
    std::lock_guard lock(m_Lock);
    // The sender does not get its own message back, so it sets the flag itself. UpdateTimeLimit
    // counts down only once this is set.
    m_bGameStarted = true;
    if (!IsServer()) return;
    // Hosts that search from now on see a match in progress, and so does the
    // next session hosted from these settings until the lobby clears it.
    m_Session.m_bGameStarted = 1;
    UpdateSessionDescription();
    SaveSessionSettings();
}

