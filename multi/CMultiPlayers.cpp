// Remote players: the introduction of a joining player, the avatars that show
// the other players, their states and the smoothing between them, the
// lower-body animations and weapon models, the players' sound events,
// departures and the stuck check.
#include "base/CallNotes.h"
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "platform/Bytes.h"
#include "skin/ESkinMesh.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

using wire::Built;

// Indexed by m_iModel. CreatePlayerCharacter takes entry 0 for a number outside the table and
// gives goggles to entry 1, so the order matters.
const char* const CMulti::kPlayerModels[strMultiPlayer::kModels] = {
    "models\\multi_tobiah\\multi_tobiah.x",
    "models\\multi_rusko\\multi_rusko.x",
    "models\\multi_marine\\multi_marine.x",
    "models\\multi_mercenary\\multi_mercenary.x",
};

// Gives the model, the holding animation and the hand socket for a weapon number, or null when the
// number has no look, such as 0 for empty hands. The table is static, so the pointer stays good.
const CMulti::strWeaponLook* CMulti::WeaponLook(int32_t weapon) {
    static const strWeaponLook kLooks[] = {
        {"prefabs\\pickup\\desert_eagle_multi_low.x", "desert_eagle", "gora_desert_eagle"},
        {"prefabs\\pickup\\remington_multi_low.x", "remington", "gora_remington"},
        {"prefabs\\pickup\\p2000_multi_low.x", "p2000", "gora_p2000"},
        {"prefabs\\pickup\\mp7_multi_low.x", "mp7", "gora_mp7"},
        {"prefabs\\pickup\\scorpion_multi_low.x", "scorpion", "gora_scorpion"},
        {"prefabs\\pickup\\ak47_multi_low.x", "ak47", "gora_ak47"},
        {"prefabs\\pickup\\famas_multi_low.x", "famas", "gora_famas"},
        {"prefabs\\pickup\\coltm4_multi_low.x", "m4", "gora_m4"},
        {"prefabs\\pickup\\z300_multi_low.x", "z300", "gora_z300"},
        {"prefabs\\pickup\\hk69_low.x", "m72", "gora_m72"},
        {"prefabs\\pickup\\m72_multi_low.x", "m72", "gora_m72"},
    };
    // Number 2 is the first entry and 12 the last, so 11 gives the hk69, which shares its
    // animation and socket with the m72. A new entry needs this range widened, and the limits of
    // 12 and 13 in UpdateGrenadeThrows and UpdateAvatarAnimations.
    return weapon >= 2 && weapon <= 12 ? &kLooks[weapon - 2] : nullptr;
}

void CMulti::SendIntroducing() {
    NoteCall("CMulti::SendIntroducing");
    if (!IsClient()) return;
    // The profile as stored, its connection id the one the server gave with
    // the slot.
    uint8_t record[strMultiPlayer::kBytes];
    // Writes the stored profile, not the record in the player table.
    m_Profile.Write(record);
    Built m(M_INTRODUCING);
    m.out.WriteBytes(record, sizeof record);
    Post(Route::Server, m.bytes, m.Size(), true, true);
    // The own scores start over with the introduction.
    strMultiPlayer& own = m_Players[OwnSlot()];
    own.m_iFrags = own.m_iDeaths = own.m_iUnused336 = 0;
}

namespace {

constexpr float kStateInterval = 0.15f;     // own state and the server's broadcast, at most this often
constexpr float kStuckInterval = 0.5f;
constexpr float kJumpDistance = 512.0f;     // an avatar further away than this jumps to its place
constexpr float kSnapDistance = 8.0f;       // a standing avatar this close snaps
constexpr float kMinSpeed = 4.0f;
constexpr float kMaxSpeed = 2024.0f;
constexpr float kBroadcastMove = 4.0f;      // the server sends a slot again after it moved this far
// Beyond this distance from the camera a sound event is dropped; kSoundRange is what the sound
// manager is given for those that are played.
constexpr float kSoundHearing = 1200.0f;
constexpr float kSoundRange = 600.0f;
constexpr float kAimTurnRate = 10.0f;
// In radians, about 40 degrees up or down. UpdatePlacingAvatars applies it to the other players'
// avatars.
constexpr float kPitchLimit = 0.7f;
constexpr int kJumpAnimation = 15;
constexpr uint32_t kEveryBit = 0xFFFFFFFFu;

// The spine of a skinned avatar turns towards the given pitch.
void AimSpine(HOBJECT character, float pitch) {
    // A character without a skin mesh is left alone.
    if (ESkinMesh* skin = SkinMeshOf(character)) {
        skin->SetAimYawSpeed(kAimTurnRate);
        // Pitch is positive when looking down, as UpdateOwnState computes it; the skin takes the
        // opposite sign.
        skin->SetAimYaw(-pitch);
    }
}

// Where a shown avatar goes this frame on its way to the received position:
// far away it jumps there, standing close by it snaps, otherwise it moves at
// a speed that grows with the distance, never past the goal.
Vec3 SmoothedPosition(const Vec3& shown, const Vec3& received, bool standing, float frameTime) {
    const Vec3 gap = received - shown;
    const float d = Length(gap);
    // A standing avatar snaps over the last few units, while a moving one keeps gliding so its
    // steps don't jerk.
    if (d > kJumpDistance || (d < kSnapDistance && standing)) return received;
    // Reached by a moving avatar already at its goal; without it the last line would divide by
    // zero.
    if (d <= 0.0f) return shown;
    // The speed is in units per second. A gap of 512 gives 665.6 * (1 + 0.1), about 732; a gap of
    // 128 gives 665.6 * (0.5 + 0.1), about 399. The root lets the avatar slow down gently as it
    // closes in.
    const float speed = std::clamp(1.3f * 512.0f * (std::sqrt(d / 512.0f) + 0.1f), kMinSpeed, kMaxSpeed);
    // Capped at the remaining distance, so a long frame ends on the goal. A negative frame time
    // counts as none.
    const float step = std::min(speed * std::max(frameTime, 0.0f), d);
    return shown + gap * (step / d);
}

// The message that tells a player about another one: its record as the
// server holds it, then its slot.
void PutPlayerInfo(Built& m, const strMultiPlayer& p, uint32_t slot) {
    // The slot must come after the record: ReceivePlayerInfo reads it at the byte just past it.
    uint8_t record[strMultiPlayer::kBytes];
    p.Write(record);
    m.out.WriteBytes(record, sizeof record);
    m.out.WriteU8(uint8_t(slot));
}

}  // namespace

// Call it for a slot without a character, as UpdateJoiningAndLeaving does: the handles of the
// character and weapon are overwritten here, not deleted.
void CMulti::CreatePlayerCharacter(uint32_t slot) {
    if (slot >= kNoSlot) return;
    TraceTechs("CreatePlayerCharacter");
    strMultiPlayer& p = m_Players[slot];
    // The model number comes from the player's profile, so it is checked before it indexes the
    // table.
    const int32_t model = p.m_iModel >= 0 && p.m_iModel < strMultiPlayer::kModels ? p.m_iModel : 0;
    ObjectDesc d;
    d.type = OT_SKINMESH;
    d.flags = 21;
    d.flags2 = 0x20001000;
    CopyText(d.fileName, sizeof d.fileName, kPlayerModels[model]);
    d.position = p.m_vReceivedPos;
    TraceTechs(d.fileName);
    HOBJECT h = Engine.AddObject(&d);
    // The handle in the record stays null, which is how UpdateJoiningAndLeaving knows to try
    // again.
    if (!h) {
        TraceTechs("exiting CreatePlayerCharacter");
        return;
    }
    p.m_hCharacter = h;
    p.m_hWeaponModel = nullptr;
    Engine.SetObjectFlags(h, 128, kEveryBit);
    Engine.SetObjectKind(h, KIND_MULTI_PLAYER, kEveryBit);
    Engine.SetAnimation(h, "czujna_nuda", true, 0.0f);
    // Goggles still held from before are kept, so a second pair isn't made.
    if (model == 1 && !p.m_hGoggles) {
        ObjectDesc g;
        g.type = OT_MESH;
        g.flags = 128;
        g.flags2 = 0x10000;
        CopyText(g.fileName, sizeof g.fileName, kGogglesModel);
        g.position = p.m_vReceivedPos;
        p.m_hGoggles = Engine.AddObject(&g);
    }
    char name[32];
    std::snprintf(name, sizeof name, "multi%u", slot);
    Engine.SetObjectName(h, name);
    Engine.SetObjectPosition(h, &p.m_vReceivedPos);
    // Starting at the received position keeps SmoothedPosition from sliding the new avatar in from
    // an old place.
    p.m_vShownPos = p.m_vReceivedPos;
    p.m_PitchByte = 0;
    TraceTechs("exiting CreatePlayerCharacter");
}

// Null both for a slot out of range and for a player without an avatar.
HOBJECT CMulti::GetRemotePlayerObject(int slot) const {
    NoteCall("CMulti::GetRemotePlayerObject");
    return slot >= 0 && slot < kMaxPlayers ? m_Players[slot].m_hCharacter : nullptr;
}

// Gives 0 for slot 0 and also for null or an object that is no avatar, so a caller who must tell
// these apart has to check the object itself.
int CMulti::PlayerIndexOfObject(HOBJECT object) const {
    if (!object) return 0;
    for (int i = 0; i < kMaxPlayers; ++i)
        if (m_Players[i].m_hCharacter == object) return i;
    return 0;
}

void CMulti::GetPlayerNameByObject(HOBJECT object, char* name, size_t capacity, int32_t* colorIndex) const {
    // Emptied first, so the caller has a valid string even when no player matches. The colour is
    // left untouched in that case; both outputs may be null.
    if (name && capacity) name[0] = 0;
    if (!object || IsSinglePlayer()) return;
    for (const strMultiPlayer& p : std::span(m_Players, kMaxPlayers)) {
        if (p.m_hCharacter != object) continue;
        if (name && capacity) CopyText(name, capacity, p.m_szName);
        if (colorIndex) *colorIndex = p.m_iColor;
        return;
    }
}

// Compares the team in the player's record with the own one. The own avatar counts as a teammate
// too, and a slot no longer active does not.
bool CMulti::IsTeammate(HOBJECT object) const {
    if (!object || IsSinglePlayer()) return false;
    const uint8_t ownTeam = m_Players[OwnSlot()].m_Team;
    for (const strMultiPlayer& p : std::span(m_Players, kMaxPlayers))
        if (p.m_hCharacter == object) return p.m_bActive && p.m_Team == ownTeam;
    return false;
}

void CMulti::CheckPlayerStuck() {
    // Counts down and looks twice a second at most. When no ground is found below the body, the
    // player's collision is refreshed.
    m_fStuckTimer -= m_fFrameTime;
    if (m_fStuckTimer > 0.0f) return;
    m_fStuckTimer = kStuckInterval;
    if (Player.Body() && !MovePlayerSlide.HasGroundBelow(Player.Body())) Player.ForceCollisionRefresh();
}

// --- introduction ---

void CMulti::ReceiveIntroducing(uint8_t* message, size_t size, net::DPNID sender) {
    if (!IsServer()) return;
    // The introducing player is the connection the message came by, whatever
    // its profile says.
    const uint32_t slot = FindSlotByDpnid(sender);
    // FindSlotByDpnid gives kNoSlot for a connection without an active slot; this must be tested
    // before the table is indexed.
    if (slot >= kNoSlot) {
        Console.Print("*** Player introducing with too big index!");
        return;
    }
    // Going on would count the player twice in the session and reset the record and scores.
    if (m_Players[slot].m_bIntroduced) {
        // Two introductions queued before either was handled.
        RefuseMessage(message, size, sender, "the player has introduced itself already");
        return;
    }
    // Read into a local record first, so a refused profile leaves the slot as it was.
    strMultiPlayer profile;
    const char* why = "";
    if (!profile.Read(message + 1, &why)) {
        Console.PrintConcat2("*** Introduction refused: ", why);
        return;
    }
    const bool room = m_Session.m_iCurrentPlayers < m_Session.m_iMaxPlayers;
    const bool started = m_bGameStarted || m_Session.m_bGameStarted;
    // Modes 0 and 1 take players until the game starts; higher modes also let them join a running
    // game. With 3 of 8 places taken and the game started, mode 2 accepts and mode 1 rejects.
    if (room && (m_iGameMode > 1 || !started)) {
        ++m_Session.m_iCurrentPlayers;
        strMultiPlayer& p = m_Players[slot];
        // Must come before the record is overwritten, which would lose the handles.
        DeleteLater(p.m_hCharacter);
        DeleteLater(p.m_hWeaponModel);
        DeleteLater(p.m_hGoggles);
        p = profile;
        // What the server decides is set after the copy, so the connection, the flags and the
        // scores don't depend on what the profile says.
        p.m_Dpnid = sender;
        p.m_bActive = 1;
        p.m_bIntroduced = 1;
        p.m_bSpawned = 0;
        p.m_Rotation = kIdentityRotation;
        p.m_iFrags = p.m_iDeaths = 0;
        // The rest of the welcome comes from the queue, after this drain.
        plat::StoreU32(message + 1 + 4, sender);
        // The same buffer is queued under a new type with its size unchanged. ReceiveIntroducing2
        // works from the sender and the slot's record, not from these bytes.
        message[0] = M_INTRODUCING2;
        QueueMessage(message, size, sender);
        return;
    }
    if (room) {
        Console.Print("Game already in progress, new player rejected!");
    } else {
        Console.Print("*** Too many players, new player rejected!");
        Console.PrintInt("Current players: ", m_Session.m_iCurrentPlayers);
        Console.PrintInt("Max players: ", m_Session.m_iMaxPlayers);
    }
    // Both rejections end here, with the connection closed.
    DisconnectPlayer(slot);
}

void CMulti::ReceiveIntroducing2(const uint8_t* /*message*/, size_t /*size*/, net::DPNID sender) {
    if (!IsServer()) return;
    TraceTechs("HandleIntroducing2Message");
    TraceTechs("server");
    // Looked up again, since the player may have left between the introduction and this message.
    const uint32_t slot = FindSlotByDpnid(sender);
    if (slot >= kNoSlot) {
        Console.Print("*** Player introducing with too big index!");
        TraceTechs("exiting HandleIntroducing2Message");
        return;
    }
    const strMultiPlayer& newcomer = m_Players[slot];
    char line[96];
    std::snprintf(line, sizeof line, "server welcomes player %s (idx == %i)", newcomer.m_szName, int(slot));
    Console.Print(line);
    TraceTechs("Sending to others");
    Built about(M_PLAYER_INFO);
    PutPlayerInfo(about, newcomer, slot);
    // Slot 0 is skipped because the server already holds the record. Players still waiting to be
    // introduced are told as well, so they know of this one when they come in.
    for (uint32_t i = 1; i < kNoSlot; ++i)
        if (i != slot && m_Players[i].m_bActive) Post(Route::Player, about.bytes, about.Size(), true, false, i);
    TraceTechs("2");
    // Starts at 0, so the newcomer also hears of the server's own player. Someone not yet
    // introduced has no record worth sending; the newcomer learns of them when their own welcome
    // is sent.
    for (uint32_t i = 0; i < kNoSlot; ++i) {
        const strMultiPlayer& other = m_Players[i];
        if (i == slot || !other.m_bActive || !other.m_bIntroduced) continue;
        Built info(M_PLAYER_INFO);
        PutPlayerInfo(info, other, i);
        Post(Route::Player, info.bytes, info.Size(), true, false, slot);
    }
    TraceTechs("3");
    SendPickupList(slot);
    TraceTechs("4");
    // The newcomer may have joined a running game and missed the message sent at its start.
    if (m_bGameStarted) {
        const Built started(M_GAME_STARTED);
        Post(Route::Player, started.bytes, started.Size(), true, false, slot);
    }
    TraceTechs("5");
    // In map control the newcomer also needs how far each flag is captured; the values go in the
    // order of m_fCapture.
    if (m_iGameMode == 2) {
        Built flags(M_FLAG_STATES);
        for (float capture : m_fCapture) flags.out.WriteF32(capture);
        Post(Route::Player, flags.bytes, flags.Size(), true, false, slot);
    }
    TraceTechs("6");
    TraceTechs("7");
    TraceTechs("exiting HandleIntroducing2Message");
}

void CMulti::ReceivePlayerInfo(const uint8_t* message, size_t size) {
    // One byte for the type, the record, and one for the slot.
    if (!IsClient() || size < 2 + strMultiPlayer::kBytes) return;
    const uint32_t slot = message[1 + strMultiPlayer::kBytes];
    // The own record is kept as it is here; just the introduction is confirmed, which
    // UpdateOwnState waits for before it sends signs of life.
    if (int(slot) == m_iMySlot) {
        m_Players[slot].m_bIntroduced = 1;
        return;
    }
    if (slot >= kNoSlot) {
        Console.PrintInt("*** Player introducing with too big index! ", int32_t(slot));
        return;
    }
    // As on the server, a record that fails to read leaves the slot unchanged.
    strMultiPlayer record;
    const char* why = "";
    if (!record.Read(message + 1, &why)) {
        Console.PrintConcat2("*** Player record refused: ", why);
        return;
    }
    strMultiPlayer& p = m_Players[slot];
    // This runs on the network thread: the objects of the old record go to
    // the next update, which deletes them.
    HOBJECT* retired = m_hRetired[slot];
    for (HOBJECT* h : {&p.m_hCharacter, &p.m_hWeaponModel, &p.m_hGoggles}) {
        if (!*h) continue;
        // Takes the first free place, since objects of an earlier record may still wait there when
        // two records arrive between updates.
        for (int k = 0; k < 3; ++k) {
            if (!retired[k]) {
                retired[k] = *h;
                break;
            }
        }
    }
    p = record;   // its handles came back null
    // UpdatePlacingAvatars turns the avatar from this rotation towards the received one, so it
    // needs a valid start.
    p.m_Rotation = kIdentityRotation;
    p.m_bActive = 1;
    p.m_bIntroduced = 1;
    p.m_bThrowing = 0;
    p.m_fThrowTime = 0.0f;
    // One who has not spawned yet needs no place in the world.
    if (!p.m_bSpawned) return;
    // A player already in the world is shown at once where it stands.
    for (strRespawnTask& task : m_RespawnTasks) {
        // The first free task is taken; when all are in use, none is added.
        if (task.used) continue;
        task.used = true;
        task.slot = slot;
        task.position = p.m_vReceivedPos;
        break;
    }
}

// --- avatars ---

void CMulti::UpdateJoiningAndLeaving() {
    for (uint32_t i = 0; i < kNoSlot; ++i) {
        strMultiPlayer& p = m_Players[i];
        // Done for each slot, the own one included, before anything can skip it.
        for (HOBJECT& h : m_hRetired[i]) DeleteLater(h);
        if (int(i) == m_iMySlot) continue;
        if (p.m_bActive && p.m_bIntroduced) {
            // Avatars wait until the world has run for more than 100 frames. An existing avatar
            // means there is nothing to do.
            if (p.m_hCharacter || MainGame.WorldFrame() <= 100) continue;
            CreatePlayerCharacter(i);
            // A model that fails to load is tried again next frame; the join
            // is told once.
            if (!m_bJoinShown[i]) Panel.AddMessage("ico_multi_join.tga", p.m_szName, "");
            m_bJoinShown[i] = true;
            continue;
        }
        // Reset so that the next player in this slot is announced again.
        m_bJoinShown[i] = false;
        // The avatar marks a departure not yet handled; a player who left before getting one goes
        // without a message.
        if (!p.m_hCharacter) continue;
        // The name is still there, because ReceivePlayerLeft clears the flags and not the record.
        Panel.AddMessage("ico_multi_disconnect.tga", p.m_szName, "");
        DeleteLater(p.m_hCharacter);
        DeleteLater(p.m_hWeaponModel);
        DeleteLater(p.m_hGoggles);
    }
}

void CMulti::UpdateOwnState() {
    // A client standing still, or dead, still tells the server it is there:
    // the last state again, so the server does not take it for a silent
    // connection.
    m_fKeepAliveTimer += m_fFrameTime;
    // Stands before the test for death below, so a dead client also reports. SendOwnState sets the
    // timer back to zero.
    if (IsClient() && m_fKeepAliveTimer >= kKeepAliveSeconds &&
        m_Players[OwnSlot()].m_bIntroduced) {
        SendOwnState(m_vLastSentPos, m_LastSentYawByte, m_LastSentPitchByte);
    }
    if (PlayerStatus.m_bDead) return;
    m_fOwnStateTimer += m_fFrameTime;
    if (m_fOwnStateTimer < kStateInterval) return;
    m_fOwnStateTimer = 0.0f;
    Vec3 feet = Player.Position();
    // Avatars are placed by their feet, so the height of the player's position above them is taken
    // off: 59 standing, 24 crouching. A position at height 100 is sent as 41 or 76.
    feet.y -= Player.IsCrouching() ? 24.0f : 59.0f;
    Vec3 look;
    Camera.GetDirection(&look);
    float fromUp = 0.0f;
    // The angle between the view and straight up: 0 looking up, half of pi level, pi looking down.
    RotationBetweenVectors(look, Vec3{0.0f, 1.0f, 0.0f}, nullptr, nullptr, &fromUp);
    ERotation view;
    Camera.GetRotation(&view);
    float pitch = 0.0f, yaw = 0.0f, roll = 0.0f;
    view.GetAngles(&pitch, &yaw, &roll);
    const uint8_t yawByte = AngleToByte(yaw);
    // Taking off half of pi makes a level view 0 and a downward one positive.
    const uint8_t pitchByte = AngleToByte(fromUp - kPi / 2.0f);
    // Measured from the last state sent, not from the last frame, so slow movement adds up until
    // it is sent. Angles are compared as bytes, so a turn too small to change the byte sends
    // nothing.
    if (Length(feet - m_vLastSentPos) < 1.0f && yawByte == m_LastSentYawByte && pitchByte == m_LastSentPitchByte)
        return;
    m_vLastSentPos = feet;
    m_LastSentYawByte = yawByte;
    m_LastSentPitchByte = pitchByte;
    // The own record is kept current on either side; on the server UpdateStateBroadcast reads it
    // to tell the clients.
    strMultiPlayer& own = m_Players[OwnSlot()];
    own.m_vReceivedPos = feet;
    own.m_YawByte = yawByte;
    own.m_PitchByte = pitchByte;
    if (IsClient()) {
        SendOwnState(feet, yawByte, pitchByte);
    } else if (own.m_hCharacter) {
        // The server's own avatar stays hidden, but others' shots and
        // characters find it where the server's player is.
        const ERotation facing(ByteToAngle(yawByte), 0.0f, 0.0f);
        Engine.SetObjectPositionAndRotation(own.m_hCharacter, &feet, &facing);
    }
}

void CMulti::SendOwnState(const Vec3& feet, uint8_t yaw, uint8_t pitch) {
    // Any state sent is a sign of life, so the wait starts over.
    m_fKeepAliveTimer = 0.0f;
    // 21 bytes: type, slot, three unused, twelve for the position, yaw, pitch and two unused.
    // ReceivePlayerState reads by these offsets, so change both together.
    Built m(M_PLAYER_STATE);
    m.out.WriteU8(uint8_t(m_iMySlot));
    m.out.WriteZeros(3);
    plat::WriteVector(m.out, feet);
    m.out.WriteU8(yaw);
    m.out.WriteU8(pitch);
    m.out.WriteZeros(2);
    Post(Route::Server, m.bytes, m.Size(), false, false);
}

void CMulti::ReceivePlayerState(const uint8_t* message, size_t size) {
    if (!IsServer() || size < 21) return;
    const uint32_t slot = message[1];
    if (slot >= kNoSlot) return;
    strMultiPlayer& p = m_Players[slot];
    // A late state from someone who has left, or is not introduced yet, must not write into the
    // slot. Slot 0 passes without the flags.
    if (slot != 0 && !(p.m_bActive && p.m_bIntroduced)) return;
    // The position starts after the type, the slot and three unused bytes; 14 bytes cover it and
    // both angles.
    plat::ByteReader in(message + 5, 14);
    p.m_vReceivedPos = plat::ReadVector<Vec3>(in);
    p.m_YawByte = in.ReadU8();
    p.m_PitchByte = in.ReadU8();
}

void CMulti::ReceivePlayerStates(const uint8_t* message, size_t size) {
    if (!IsClient() || size < 2) return;
    const size_t count = message[1];
    // Stops at the last whole record in the message, even if the count promises more.
    for (size_t k = 0; k < count && 2 + (k + 1) * wire::kStateRecordBytes <= size; ++k) {
        const uint8_t* record = message + 2 + k * wire::kStateRecordBytes;
        const uint32_t slot = record[0];
        // The own state comes from this machine; an echo from the server would set it back.
        if (slot >= kNoSlot || int(slot) == m_iMySlot) continue;
        strMultiPlayer& p = m_Players[slot];
        plat::ByteReader in(record + 4, 16);
        p.m_vReceivedPos = plat::ReadVector<Vec3>(in);
        p.m_YawByte = in.ReadU8();
        p.m_PitchByte = in.ReadU8();
        const int32_t anim = in.ReadU8();
        const int32_t weapon = in.ReadU8();
        // Compared before the new values are stored. The flags stay set until
        // UpdateAvatarAnimations handles them, so a change survives several messages between two
        // frames.
        if (weapon != p.m_iWeapon) p.m_bWeaponChanged = 1;
        if (anim != p.m_iAnim) p.m_bAnimChanged = 1;
        p.m_iAnim = anim;
        p.m_iWeapon = weapon;
    }
}

void CMulti::UpdateStateBroadcast() {
    m_fBroadcastTimer -= m_fFrameTime;
    if (m_fBroadcastTimer > 0.0f) return;
    Built m(M_PLAYER_STATES);
    // Holds the place of the count, which is known after the loop and written into byte 1 there.
    m.out.WriteU8(0);
    int count = 0;
    for (uint32_t i = 0; i < kNoSlot; ++i) {
        const strMultiPlayer& p = m_Players[i];
        if (!p.m_bActive || !p.m_bIntroduced) continue;
        strBroadcastState& last = m_LastBroadcast[i];
        // Compared with what was last sent for the slot, so small moves add up: three steps of 1.5
        // units make 4.5 and are sent.
        const bool changed = Length(p.m_vReceivedPos - last.position) > kBroadcastMove || p.m_YawByte != last.yaw ||
                             p.m_PitchByte != last.pitch || p.m_iAnim != last.anim || p.m_iWeapon != last.weapon;
        if (!changed) continue;
        // Remembered just for the slots that go into this message; the others keep their old state
        // to be compared with.
        last.position = p.m_vReceivedPos;
        last.yaw = p.m_YawByte;
        last.pitch = p.m_PitchByte;
        last.anim = p.m_iAnim;
        last.weapon = p.m_iWeapon;
        m.out.WriteU8(uint8_t(i));
        m.out.WriteZeros(3);
        plat::WriteVector(m.out, p.m_vReceivedPos);
        m.out.WriteU8(p.m_YawByte);
        m.out.WriteU8(p.m_PitchByte);
        m.out.WriteU8(uint8_t(p.m_iAnim));
        m.out.WriteU8(uint8_t(p.m_iWeapon));
        ++count;
    }
    // The timer stays run down, so the first change after a quiet time goes out without waiting.
    if (count == 0) return;   // nothing moved: asked again next frame
    m.bytes[1] = uint8_t(count);
    Post(Route::All, m.bytes, m.Size(), true, false);
    m_fBroadcastTimer = kStateInterval;
}

void CMulti::UpdatePlacingAvatars() {
    for (uint32_t i = 0; i < kNoSlot; ++i) {
        strMultiPlayer& p = m_Players[i];
        if (!p.m_bActive || !p.m_bIntroduced || !p.m_hCharacter) continue;
        // The own avatar just aims. On the server UpdateOwnState puts it in place.
        if (int(i) == m_iMySlot) {
            AimSpine(p.m_hCharacter, ByteToAngle(p.m_PitchByte));
            continue;
        }
        const ERotation facing(ByteToAngle(p.m_YawByte), 0.0f, 0.0f);
        // Goes half of the remaining turn each frame: 90 degrees off becomes 45, then 22.5. This
        // hides the coarse steps of the received byte.
        p.m_Rotation.SlerpTo(&facing, 0.5f);
        Engine.SetObjectRotation(p.m_hCharacter, &p.m_Rotation);
        AimSpine(p.m_hCharacter, std::clamp(ByteToAngle(p.m_PitchByte), -kPitchLimit, kPitchLimit));
        p.m_vShownPos = SmoothedPosition(p.m_vShownPos, p.m_vReceivedPos, IsStandingAnimation(p.m_iAnim), m_fFrameTime);
        Engine.SetObjectPosition(p.m_hCharacter, &p.m_vShownPos);
        // After the new rotation, aim and position are set, so the nodes are worked out from them.
        if (ESkinMesh* skin = SkinMeshOf(p.m_hCharacter)) skin->UpdateNodeMatrices();
    }
}

void CMulti::UpdateGrenadeThrows() {
    for (strMultiPlayer& p : std::span(m_Players, kMaxPlayers)) {
        // A throw of someone who died or left is dropped, so it can't go on in the next life.
        if (!p.m_bActive || !p.m_bSpawned || !p.m_bIntroduced) {
            p.m_bThrowing = 0;
            continue;
        }
        if (!p.m_bThrowing || !p.m_hCharacter) continue;
        p.m_fThrowTime -= m_fFrameTime;
        if (p.m_fThrowTime > 0.0f) continue;
        // Cleared so that UpdateAvatarAnimations may set the holding animation again when the
        // weapon changes.
        p.m_bThrowing = 0;
        // Back to holding the weapon.
        if (const strWeaponLook* look = WeaponLook(p.m_iWeapon > 12 ? 0 : p.m_iWeapon))
            Engine.SetAnimationLayer1(p.m_hCharacter, look->animation, false, 0.0f);
    }
}

void CMulti::UpdateOwnAnimation() {
    if (PlayerStatus.m_bDead) return;
    // The tests below override each other in order: back wins over right, and right over left.
    int direction = 0;   // forward, left, right, back
    if (Player.IsStrafingLeft()) direction = 1;
    if (Player.IsStrafingRight()) direction = 2;
    if (Player.IsMovingBack()) direction = 3;
    bool moving = false;
    // Judged by the four movement keys, not by speed, so a player pushing against a wall still
    // walks.
    for (int action = 3; action <= 6; ++action) moving = moving || CmdMgr.IsActionDown(action, 0);
    int32_t anim = 0;
    // Running starts at 1, walking at 5 and crouched walking at 9, with the direction added:
    // walking right is 5 + 2 = 7, crouching back 9 + 3 = 12. Standing is 0 and crouching still 13.
    if (moving)
        anim = (Player.IsCrouching() ? 9 : Player.IsRunning() ? 1 : 5) + direction;
    else if (Player.IsCrouching())
        anim = 13;
    const ItemInstance* weapon = Bronie.m_pCurrentWeapon;
    const int32_t weaponNumber = weapon && weapon->desc ? weapon->desc->Unique_Id : 0;
    // Nothing is set or sent while animation and weapon stay the same.
    if (anim == m_iOwnAnim && weaponNumber == m_iOwnWeapon) return;
    m_iOwnAnim = anim;
    m_iOwnWeapon = weaponNumber;
    strMultiPlayer& own = m_Players[OwnSlot()];
    const char* name = m_AnimNames[anim] ? m_AnimNames[anim] : "";
    // Done here because UpdateAvatarAnimations leaves the own slot out.
    if (own.m_hCharacter) Engine.SetAnimationLayer2(own.m_hCharacter, name, true, 0.2f);
    CopyText(own.m_szAnimName, sizeof own.m_szAnimName, name);
    own.m_iAnim = anim;
    own.m_iWeapon = weaponNumber;
    // The server needs no message: its clients get these numbers from the own record with the next
    // state broadcast.
    if (!IsClient()) return;
    Built m(M_PLAYER_ANIM);
    m.out.WriteU8(uint8_t(m_iMySlot));
    m.out.WriteU8(uint8_t(anim));
    m.out.WriteU8(uint8_t(weaponNumber));
    Post(Route::Server, m.bytes, m.Size(), true, false);
}

void CMulti::ReceivePlayerAnim(const uint8_t* message, size_t size) {
    if (!IsServer() || size < 4) return;
    const uint32_t slot = message[1];
    if (slot >= kNoSlot) return;
    strMultiPlayer& p = m_Players[slot];
    if (slot != 0 && !(p.m_bActive && p.m_bIntroduced)) return;
    p.m_iAnim = message[2];
    // Compared before the number is overwritten on the next line.
    if (p.m_iWeapon != message[3]) p.m_bWeaponChanged = 1;
    p.m_iWeapon = message[3];
    // Set without comparing; UpdateAvatarAnimations checks the name, so the same animation isn't
    // started over.
    p.m_bAnimChanged = 1;
}

void CMulti::UpdateAvatarAnimations() {
    for (uint32_t i = 0; i < kNoSlot; ++i) {
        strMultiPlayer& p = m_Players[i];
        if (int(i) == m_iMySlot || !p.m_bActive || !p.m_bIntroduced || !p.m_bSpawned) continue;
        // A peer's index beyond the table is never used to look a name up.
        const bool known = p.m_iAnim >= 0 && p.m_iAnim < kAnimations && p.m_iWeapon < 13;
        // With numbers out of range nothing is touched and the flags stay set, so the change is
        // made once usable numbers arrive.
        if ((p.m_bAnimChanged || p.m_bWeaponChanged) && known) {
            const char* name = m_AnimNames[p.m_iAnim] ? m_AnimNames[p.m_iAnim] : "";
            // Starting the running animation again would make the avatar jerk back to its first
            // frame.
            if (std::strcmp(name, p.m_szAnimName) != 0) {
                if (p.m_iAnim == kJumpAnimation)
                    Engine.SetAnimationLayer2(p.m_hCharacter, name, false, 0.0f);
                else
                    Engine.SetAnimationLayer2(p.m_hCharacter, name, true, 0.2f);
                CopyText(p.m_szAnimName, sizeof p.m_szAnimName, name);
            }
            if (p.m_bWeaponChanged || !p.m_bSpawned) {
                // The old model goes even when the new number has no look, which leaves the hands
                // empty.
                DeleteLater(p.m_hWeaponModel);
                if (const strWeaponLook* look = WeaponLook(p.m_iWeapon)) {
                    ObjectDesc d;
                    d.type = OT_MESH;
                    d.flags = 0x6091;
                    d.flags2 = 0x20011000;
                    CopyText(d.fileName, sizeof d.fileName, look->model);
                    // Just a start; the socket below moves the weapon into the hand in the same
                    // call.
                    d.position = p.m_vShownPos;
                    p.m_hWeaponModel = Engine.AddObject(&d);
                    if (p.m_hWeaponModel) {
                        Engine.SetObjectKind(p.m_hWeaponModel, KIND_AVATAR_WEAPON, kEveryBit);
                        char name2[32];
                        std::snprintf(name2, sizeof name2, "bron%u", i);
                        Engine.SetObjectName(p.m_hWeaponModel, name2);
                    }
                    CopyText(p.m_szWeaponSocket, sizeof p.m_szWeaponSocket, look->socket);
                    CopyText(p.m_szMuzzleSocket, sizeof p.m_szMuzzleSocket, "blik");
                    // During a throw this layer belongs to the throw, and UpdateGrenadeThrows puts
                    // the holding animation back when it ends.
                    if (!p.m_bThrowing) Engine.SetAnimationLayer1(p.m_hCharacter, look->animation, false, 0.0f);
                }
                // Cleared even if the model failed to load, so it is not tried again until the
                // weapon changes.
                p.m_bWeaponChanged = 0;
            }
            p.m_bAnimChanged = 0;
        }
        // Each frame, since the hand moves with the animation. Without the socket the weapon stays
        // where it was and m_vWeaponPos keeps its last value.
        if (p.m_hWeaponModel) {
            Vec3 at;
            ERotation turn;
            if (Engine.GetSocketPosition(p.m_hCharacter, p.m_szWeaponSocket, &at, &turn)) {
                Engine.SetObjectPositionAndRotation(p.m_hWeaponModel, &at, &turn);
                Engine.SetObjectFlags(p.m_hWeaponModel, 1, 1);
                p.m_vWeaponPos = at;
            }
        }
        // The goggles follow the head's socket in the same way.
        if (p.m_hGoggles) {
            Vec3 at;
            ERotation turn;
            if (Engine.GetSocketPosition(p.m_hCharacter, "gogle", &at, &turn))
                Engine.SetObjectPositionAndRotation(p.m_hGoggles, &at, &turn);
            Engine.SetObjectFlags(p.m_hGoggles, 0x4091, kEveryBit);
        }
    }
}

// --- sound events ---

void CMulti::ReceivePlayerSound(const uint8_t* message, size_t size) {
    // Type, slot, kind and twelve bytes of position.
    if (size < 15) return;
    // Passed on before the test below, so clients get it even when the server itself no longer
    // plays it. Bytes past the fifteenth are not forwarded.
    if (IsServer()) Post(Route::All, message, 15, true, false);
    if (m_bGameOver) return;
    // The event is kept for UpdateSoundEvents in the first free place; when none is free the sound
    // is dropped.
    for (strSoundEvent& e : m_SoundEvents) {
        if (e.used) continue;
        plat::ByteReader in(message + 3, 12);
        e.used = true;
        e.slot = message[1];
        e.kind = message[2];
        e.position = plat::ReadVector<Vec3>(in);
        return;
    }
}

void CMulti::UpdateSoundEvents() {
    Vec3 camera;
    Camera.GetPosition(&camera);
    for (strSoundEvent& e : m_SoundEvents) {
        if (!e.used) continue;
        // Freed at once, whether or not it is heard, so the places don't fill up with distant
        // sounds.
        e.used = false;
        // The server sends events back to everyone, the one who caused them too.
        if (int(e.slot) == m_iMySlot) continue;
        char file[64] = "";
        const int variant = RandomInt() % 10;
        switch (e.kind) {
        // The jump has no animation message of its own: this event also sets the animation, which
        // UpdateAvatarAnimations then starts.
        case 0:
            if (e.slot < kNoSlot) {
                m_Players[e.slot].m_iAnim = kJumpAnimation;
                m_Players[e.slot].m_bAnimChanged = 1;
            }
            CopyText(file, sizeof file, "sounds\\hero\\skok.wav");
            break;
        case 1: CopyText(file, sizeof file, "sounds\\hero\\spad.wav"); break;
        case 2: std::snprintf(file, sizeof file, "sounds\\hero\\krokl%i.wav", variant); break;
        case 4: std::snprintf(file, sizeof file, "sounds\\hero\\krokm%i.wav", variant); break;
        case 5: std::snprintf(file, sizeof file, "sounds\\hero\\krokd%i.wav", variant); break;
        case 7: std::snprintf(file, sizeof file, "sounds\\hero\\kroks%i.wav", variant); break;
        case 3:
        case 6:
        case 8: std::snprintf(file, sizeof file, "sounds\\hero\\ekwip%i.wav", variant); break;
        default: break;   // 9 and unknown kinds are silent
        }
        // An unknown kind has left the file name empty.
        if (file[0] && Length(e.position - camera) < kSoundHearing) SoundMgr.PlaySound3D(file, &e.position, kSoundRange);
    }
}

// --- departure ---

void CMulti::ReceivePlayerLeft(const uint8_t* message, size_t size) {
    if (!IsClient() || size < 2) return;
    const uint32_t slot = message[1];
    if (slot >= kNoSlot) return;
    strMultiPlayer& p = m_Players[slot];
    Console.PrintConcat3("Player ", p.m_szName, " has left the game");
    // Just the flags are cleared. The handles and the name stay for UpdateJoiningAndLeaving, which
    // shows the name and deletes the objects.
    p.m_bSpawned = 0;
    p.m_bIntroduced = 0;
    p.m_bActive = 0;
    // The server has let this player go itself, so the session counts as lost and Render shows the
    // connection picture.
    if (int(slot) == m_iMySlot) {
        m_bSessionLost = true;
        m_nHosts = 0;
    }
    // The avatar, its weapon and goggles go with the next update's leaving
    // step, on the main thread.
}
