// Shots, deaths, respawns and corpses: the replicated shot and the hits the
// shooter judges, rockets, effects and grenades replayed on every peer, the
// kill accounting, the respawn requests the server serves at start points,
// and the rag-doll corpses the dead leave for 30 s.
#include "base/CallNotes.h"
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFilters.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "platform/Bytes.h"
#include "platform/Random.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using wire::Built;

namespace {

// Before this many frames in the world a client may still be loading: shots
// then count only once it plays.
constexpr uint32_t kPlayFrame = 300;
// Applied to the weapon's Hit in BulletHit, where the product is capped at 255: a Hit of 20 gives
// 200 to the head, a Hit of 30 gives 255 rather than 300.
constexpr float kHeadFactor = 10.0f;
constexpr uint8_t kHitOnCharacter = 2;   // the hit record's kind for an AI character
constexpr float kBodySoundRange = 1024.0f;
constexpr float kImpactSoundRange = 1024.0f;
constexpr float kShotSoundRange = 6144.0f;
constexpr float kStartPointClearance = 128.0f;
constexpr int kMaxStartPoints = 64;
constexpr float kRespawnLift = 48.0f;        // hero modes: back where one fell, this much higher
constexpr float kGroundProbe = 1024.0f;
constexpr float kAboveGround = 55.0f;
constexpr float kThrowAnimation = 0.6f;
constexpr const char* kStartPoint = "game_start_point";
constexpr const char* kMuzzleSocket = "blik";
constexpr const char* kSelfFragIcon = "ico_multi_selffrag.tga";
constexpr const char* kHeadshotIcon = "ico_multi_headshot.tga";
// Far below the world. A dead player's character is parked here instead of being deleted, and
// Zrespawnuj also uses it as the own last-sent position after a respawn.
constexpr const Vec3 kHidden{0.0f, -999999.0f, 0.0f};

// The item a dead player's weapon leaves, by weapon number; the pistol and
// the shotgun everybody starts with leave nothing.
const char* DroppedWeapon(int32_t weapon) {
    static const char* const kDrops[] = {"HKP2000", "HKMP7", "Scorpion", "AK47",     "Famas",
                                         "ColtM4",  "z300",  "GLauncher", "RLauncher"};
    // Weapon 4 is entry 0 and weapon 12 is entry 8, so a new drop needs both the table and this
    // range changed. The 255 that ReceiveRespawned stores falls outside and yields null.
    return weapon >= 4 && weapon <= 12 ? kDrops[weapon - 4] : nullptr;
}

// The damage factor of a body zone the bullet met; zone 1 is the head.
float ZoneFactor(int32_t zone) {
    switch (zone) {
    case 1: return kHeadFactor;
    case 2:
    case 3: return 0.75f;
    case 4:
    case 5: return 0.55f;
    // Every other zone number, unknown ones included, ends here, so a hit is never left without a
    // factor.
    default: return 0.8f;
    }
}

// Blood where a body was hit and the body-hit sound with it.
void ShowBodyHit(const ItemDescription* desc, const Vec3& at) {
    // A null description is allowed, because ReceiveShot shows body hits even when the weapon's
    // number is not known here; the stock blood effect then stands in.
    const strFXDesc* blood = desc && !desc->BodyHits().Empty() ? desc->BodyHits().Pick() : nullptr;
    if (blood)
        FX.AddFXAt(blood, &at, nullptr);
    else
        FX.AddFXByName("krew0", &at, nullptr);
    char sound[64];
    std::snprintf(sound, sizeof sound, "sounds\\hero\\wcialo%i.wav", 1 + RandomInt() % 3);
    SoundMgr.PlaySound3D(sound, &at, kBodySoundRange);
}

const ItemDescription* FirstRocketLauncher() {
    // The list is newest first: the first one read is the last rocket launcher met.
    const ItemDescription* found = nullptr;
    // There is no early exit: each launcher overwrites the one before, so the oldest description
    // wins. Null comes back when no launcher is in the list.
    for (const ItemDescription* d = ItemMgr.m_pDescriptions; d; d = d->m_pOlder)
        if (d->Rocket_Launcher) found = d;
    return found;
}

// Any non-zero team counts as 1, so two results can be compared directly.
int TeamOf(const strMultiPlayer& p) { return p.m_Team ? 1 : 0; }

// A rocket's or a grenade's message: who launched what, from where, along
// which direction (rocket) or with which velocity (grenade).
struct Launch {
    uint32_t id = 0;
    uint8_t slot = 0;
    Vec3 start{};
    Vec3 along{};
};
// Layout in bytes: code at 0, id at 1 to 4, slot at 5, three unused, start at 9 to 20, along at 21
// to 32. Rockets and grenades share it, so a change here changes both messages.
Launch ReadLaunch(const uint8_t* message, size_t size) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    Launch l;
    l.id = in.ReadU32();
    l.slot = in.ReadU8();
    in.Skip(3);
    l.start = plat::ReadVector<Vec3>(in);
    l.along = plat::ReadVector<Vec3>(in);
    return l;
}

}  // namespace

// --- the local shot and its hits ---

bool CMulti::BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT /*shooter*/, int /*hitCode*/) {
    NoteCall("CMulti::BulletHit");
    // False tells the caller that no player was hit here. The same answer is given in single
    // player and for a hit without an object.
    if (IsSinglePlayer() || !weapon || !hit || !hit->m_hObject) return false;
    int slot = -1;
    for (int i = 0; i < kMaxPlayers; ++i)
        if (m_Players[i].m_hCharacter == hit->m_hObject) slot = i;
    if (slot < 0) return false;
    // Taken from the zone itself and not from the factor, so the flag survives the hero modes,
    // which replace the factor below.
    const bool headShot = hit->m_iZone == 1;
    float factor = ZoneFactor(hit->m_iZone);
    // The hero modes play against each other at the difficulty's pace.
    if (m_iGameMode == 0 || m_iGameMode == 1) {
        // The zone no longer matters here: difficulty 1 gives 0.75 * 1.2 = 0.9, difficulty 2 gives
        // 1.125, anything else stays at 0.75.
        factor = 0.75f;
        if (GameSettings.Difficulty == 1) factor *= 1.2f;
        if (GameSettings.Difficulty == 2) factor *= 1.5f;
    }
    // The damage travels as one byte, so it is held to 0..255 before the cast, which then drops
    // the fraction: a Hit of 25 at 0.55 is 13.75 and is sent as 13.
    const float damage = std::clamp(weapon->Hit * factor, 0.0f, 255.0f);
    ShowBodyHit(weapon, hit->m_vPoint);
    // No health is taken here. The hit joins the shot's record as kind 1, and the victim's own
    // machine applies it when ReceiveShot reads it there.
    AddShotHit(1, uint8_t(slot), hit->m_vPoint, hit->m_vNormal, 0, uint8_t(damage), headShot ? 1 : 0);
    return true;
}

// Runs on the server and on clients alike. The server judges and relays first, then every receiver
// but the shooter plays the muzzle effects and walks the hit records. Bytes: code at 0, muzzle
// from 1, direction from 13, weapon at 25, shooter's slot at 26, character id at 27, hit count at
// 28.
void CMulti::ReceiveShot(const uint8_t* message, size_t size, net::DPNID sender) {
    constexpr size_t kHeader = wire::kShotHeaderBytes;   // the code byte included
    if (size < kHeader) return;
    uint8_t shot[wire::kQueuedBytes];
    // Cut to the buffer before copying. Whatever is cut off also lowers the record count computed
    // below, so the loop never reads past the copy.
    size = std::min(size, sizeof shot);
    std::memcpy(shot, message, size);
    const uint8_t weapon = shot[25];
    const uint8_t shooterSlot = shot[26];
    const uint8_t netId = shot[27];
    const ItemDescription* desc = ItemMgr.FindDescriptionById(weapon);

    if (IsServer()) {
        // A client judges the hits of its own shots, within what the weapon
        // it is known to carry can do from where it is known to stand.
        if (sender != 0 && !JudgeShot(shot, size, FindSlotByDpnid(sender))) return;
        // The relay has to come before the own-slot test below, or the shots of the server's own
        // player would never reach the clients.
        Post(Route::All, shot, size, true, true);
    } else if (MainGame.WorldFrame() < kPlayFrame &&
               (!m_bGameStarted || !m_Profile.m_bIntroduced || !m_bOwnAlive)) {
        return;
    }
    // The shooter has already seen its hits in BulletHit; playing them again would double the
    // blood and the sounds.
    if (shooterSlot == OwnSlot()) return;
    // The count byte is only an upper bound. If it says 10 but only three whole records fit in the
    // received bytes, three are read.
    const int count = std::min<int>(shot[28], int((size - kHeader) / wire::kShotHitBytes));

    // The shooter's muzzle: its weapon model's socket when it has one.
    plat::ByteReader in(shot, size);
    in.Skip(1);
    Vec3 muzzle = plat::ReadVector<Vec3>(in);
    const Vec3 direction = plat::ReadVector<Vec3>(in);
    // A slot outside the player table means that an AI character fired; it is then looked up by
    // its net id and may not be found.
    const bool player = shooterSlot < kMaxPlayers;
    const strMultiPlayer* shooterRecord = player ? &m_Players[shooterSlot] : nullptr;
    HOBJECT shooter = player ? shooterRecord->m_hCharacter : nullptr;
    strpostac* character = player ? nullptr : PostacMgr.FindCharacterByNetId(netId);
    if (character) shooter = character->hObject;
    // An unknown weapon costs only the sound, the flash and the light. The hit records below are
    // still processed, so damage is not lost.
    if (desc) {
        if (player && shooterRecord->m_hWeaponModel) {
            Vec3 socket;
            ERotation turned;
            if (Engine.GetSocketPosition(shooterRecord->m_hWeaponModel, kMuzzleSocket, &socket, &turned)) muzzle = socket;
        }
        (void)direction;
        if (const char* sound = desc->EnemyShotSound(); sound && sound[0])
            SoundMgr.PlaySound3D(sound, &muzzle, kShotSoundRange);
        // The flash is attached to the weapon model or the character when there is one, so that it
        // follows the socket; otherwise it is placed at the muzzle point.
        if (!desc->Enemy_Shoot_FX.Empty()) {
            const strFXDesc* flash = desc->Enemy_Shoot_FX.Pick();
            if (player && shooterRecord->m_hWeaponModel)
                FX.AddFX(flash, shooterRecord->m_hWeaponModel, kMuzzleSocket, true);
            else if (!player && character && character->hObject)
                FX.AddFX(flash, character->hObject, kMuzzleSocket, true);
            else
                FX.AddFXAt(flash, &muzzle, nullptr);
        }
        Renderer.AddStrobo(&muzzle);
    }
    // Handed to the own player as the place the hit came from. The muzzle serves when the shooter
    // has no object on this machine.
    Vec3 shooterPos = muzzle;
    if (shooter) Engine.GetObjectPosition(shooter, &shooterPos);

    for (int i = 0; i < count; ++i) {
        // Each record has a fixed size and its own reader, so a skipped record cannot shift the
        // next. Kind 0 is a surface, 1 a player, 2 an AI character; kind 3 only shows blood, and
        // higher kinds are ignored.
        plat::ByteReader rec(shot + kHeader + size_t(i) * wire::kShotHitBytes, wire::kShotHitBytes);
        const uint8_t kind = rec.ReadU8();
        const uint8_t target = rec.ReadU8();
        const uint8_t damage = rec.ReadU8();
        const uint8_t headShot = rec.ReadU8();
        const Vec3 point = plat::ReadVector<Vec3>(rec);
        const Vec3 normal = plat::ReadVector<Vec3>(rec);
        const uint32_t texture = rec.ReadU32();
        (void)normal;
        // Set before the damage is applied further down, because SendPlayerKilled takes the
        // killer's name from this field if the hit proves fatal.
        if (target == OwnSlot()) m_iLastAttacker = kind == 1 ? int(shooterSlot) : int(kNoSlot);
        if (kind == 0) {
            if (!desc) {
                Console.Print("nie ma dsc broni shootera!");
                continue;
            }
            // The visible impact is limited by the camera's far plane and the sound by its own
            // shorter range, so a distant impact can be seen without being heard.
            const float distance = Length(point - Camera.m_vPosition);
            if (distance < Camera.m_fFarZ) {
                if (const strFXDesc* impact = FX.ProjectileImpact(desc, texture)) FX.AddFXAt(impact, &point, nullptr);
            }
            if (distance < kImpactSoundRange) {
                char sound[64];
                std::snprintf(sound, sizeof sound, "sounds\\weapons\\ryko%i.wav", RandomInt() % 4);
                SoundMgr.PlaySound3D(sound, &point, kImpactSoundRange);
            }
            continue;
        }
        if (kind > 3) continue;
        ShowBodyHit(desc, point);
        if (kind == kHitOnCharacter) {
            if (strpostac* victim = PostacMgr.FindCharacterByNetId(target))
                PostacMgr.ApplyNetworkHit(victim, desc, shooter, damage);
        } else if (kind == 1 && target == OwnSlot()) {
            // Only the machine that owns the victim applies the damage; the others have just shown
            // the blood. This keeps one owner for each player's health.
            Player.NetworkBulletHit(point, damage, shooterPos, headShot != 0);
        }
    }
}

void CMulti::ReceiveRocket(const uint8_t* message, size_t size) {
    const auto [id, slot, start, direction] = ReadLaunch(message, size);
    if (slot == OwnSlot()) return;
    if (IsServer()) {
        // The server notes the explosive under its owner before relaying, and does so for the
        // named effect and the grenade as well.
        NoteExplosive(slot);
        Post(Route::All, message, size, true, true);
    }
    // A direction of near zero length cannot be normalized, so the rocket then faces along +z.
    const ERotation orientation(Length(direction) > 1e-6f ? Normalize(direction) : Vec3{0.0f, 0.0f, 1.0f});
    strFX* fx = FX.AddFXByName("rakieta", &start, &orientation);
    // Effect slot 0 counts as a failure, which is why the search in ReceiveEffect starts at 1.
    if (!fx || fx->slot == 0) return;
    fx->rocket = true;
    // Owner and id together are the key by which ReceiveEffect finds this rocket and removes it;
    // the id alone would not do, since the search compares both.
    fx->ownerByte = slot;
    fx->effectId = int32_t(id);
    fx->position = start;
    fx->orientation = orientation;
    fx->owner = slot < kMaxPlayers ? m_Players[slot].m_hCharacter : nullptr;
    Engine.SetObjectRotation(fx->meshObject, &orientation);
    // The message carries no weapon number, so every replayed rocket gets the same description.
    fx->weapon = FirstRocketLauncher();
}

// Ends the owner's rocket and starts the named effect in its place. An empty name only removes the
// rocket. Bytes: code at 0, owner at 1, three unused, id at 5 to 8, name from 9, then the
// position.
void CMulti::ReceiveEffect(const uint8_t* message, size_t size) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    const uint8_t owner = in.ReadU8();
    in.Skip(3);
    const int32_t id = in.ReadI32();
    char name[wire::kNameField];
    // This reads from the message by offset and does not move the reader, so the name field has to
    // be skipped separately before the position.
    wire::ReadText(message, size, 9, name, sizeof name);
    in.Skip(wire::kNameField);
    const Vec3 position = plat::ReadVector<Vec3>(in);
    if (owner == OwnSlot()) return;
    if (IsServer()) {
        if (name[0]) NoteExplosive(owner);
        Post(Route::All, message, size, true, true);
    }
    // The rocket this effect ends, flying here from its owner's message.
    for (int i = 1; i < CFX::MAX_FX; ++i) {
        strFX& fx = FX.m_FX[i];
        if (fx.active && fx.rocket && fx.effectId == id && fx.ownerByte == owner) FX.RemoveFX(i);
    }
    if (!name[0]) return;
    // While the effect is being created the attacker is its owner, so a death reported during that
    // call is credited to the owner. The earlier value is put back afterwards, so later deaths are
    // not.
    const int attacker = m_iLastAttacker;
    m_iLastAttacker = owner;
    FX.AddFXByName(name, &position, nullptr);
    m_iLastAttacker = attacker;
}

void CMulti::ReceiveGrenade(const uint8_t* message, size_t size) {
    const auto [id, slot, start, velocity] = ReadLaunch(message, size);
    // The slot indexes the player table right below, so unlike a rocket, a grenade from outside
    // the table is dropped.
    if (slot == OwnSlot() || slot >= kMaxPlayers) return;
    strMultiPlayer& thrower = m_Players[slot];
    Engine.SetAnimationLayer1(thrower.m_hCharacter, "gora_rzut_granatem", false, 0.0f);
    thrower.m_bThrowing = 1;
    thrower.m_fThrowTime = kThrowAnimation;
    // Relayed before the grenade is made here, so a failure on the server does not keep the others
    // from seeing the throw.
    if (IsServer()) {
        NoteExplosive(slot);
        Post(Route::All, message, size, true, true);
    }
    HOBJECT grenade = Bronie.MakeGrenade(start, velocity);
    if (!grenade) {
        Console.Print("Nie dodalem granatu!");
        return;
    }
    // Only the low eight bits of the id are kept: 300 becomes 44.
    Engine.SetThrower(grenade, slot, int32_t(id & 0xFFu));
}

// --- deaths ---

void CMulti::SendPlayerKilled(bool headShot) {
    if (IsSinglePlayer()) return;
    // Held to the end of the method, so on the server ReceivePlayerKilled also runs under this
    // lock.
    std::lock_guard lock(m_Lock);
    m_bOwnAlive = false;
    // Starts the wait that UpdateRespawnInput measures against kRespawnDelay.
    m_fTimeSinceDeath = 0.0f;
    m_vDeathCamPos = Camera.m_vPosition;
    m_vDeathCamDir = Normalize(Vec3{-0.1f, -1.0f, 0.1f});
    Built m(M_PLAYER_KILLED);
    // ReceiveShot stores kNoSlot when the last hit was not a player's, so such a death goes out
    // without a killer.
    const bool byPlayer = m_iLastAttacker >= 0 && m_iLastAttacker < kMaxPlayers;
    m.out.WriteU8(byPlayer ? uint8_t(m_iLastAttacker) : uint8_t(kNoSlot));
    m.out.WriteU8(uint8_t(m_iMySlot));
    m.out.WriteZeros(2);
    plat::WriteVector(m.out, m_vLastHitPosition);
    m.out.WriteU8(headShot ? 1 : 0);
    m.out.WriteZeros(3);
    // The server counts the death at once. A client changes no score here: it counts only when the
    // server's relay comes back, so all tables follow the server's verdict.
    if (IsServer())
        ReceivePlayerKilled(m.bytes, m.Size());
    else
        Post(Route::Server, m.bytes, m.Size(), true, false);
}

// Works on a copy because the server rewrites the killer's byte before relaying. Bytes: code at 0,
// killer at 1, victim at 2, two unused, position of the fatal hit at 5 to 16, head-shot flag at
// 17.
void CMulti::ReceivePlayerKilled(const uint8_t* received, size_t size) {
    uint8_t message[wire::kQueuedBytes];
    size = std::min(size, sizeof message);
    std::memcpy(message, received, size);
    plat::ByteReader in(message, size);
    in.Skip(1);
    uint8_t killer = in.ReadU8();
    const uint8_t victim = in.ReadU8();
    in.Skip(2);
    const Vec3 position = plat::ReadVector<Vec3>(in);
    const bool headShot = in.ReadU8() != 0;
    if (victim >= kMaxPlayers) {
        char line[96];
        std::snprintf(line, sizeof line, "Death of player %u refused: no such player", unsigned(victim));
        Console.Print(line);
        return;
    }
    if (IsServer() && victim != OwnSlot() && !m_Players[victim].m_bSpawned) {
        // A client dead already, or never in the world: no second death to count.
        RefuseMessage(message, size, m_Players[victim].m_Dpnid, "the player is not in the world to die");
        return;
    }
    if (IsServer()) {
        // A client names its killer; the server takes the name only when it
        // passed a hit of that player on the victim, and tells everyone the
        // killer it took. Its own player's killer it knows itself.
        if (victim != OwnSlot()) killer = uint8_t(JudgeKiller(killer, victim));
        // Must precede the relay, so that the clients score the same killer as the server.
        message[1] = killer;
        Post(Route::All, message, size, true, false);
    }
    strMultiPlayer& dead = m_Players[victim];
    // The hero modes count deaths only: no frags, no panel message and no team points.
    if (m_iGameMode == 0 || m_iGameMode == 1) {
        dead.m_iDeaths += 1;
    } else if (killer == victim || killer >= kMaxPlayers) {
        dead.m_iFrags -= 1;
        dead.m_iDeaths += 1;
        Panel.AddMessage(kSelfFragIcon, dead.m_szName, "");
        // Team points are changed on the server alone, while frags and deaths are counted on every
        // peer.
        if (IsServer()) AddTeamPoints(TeamOf(dead), -1);
    } else {
        strMultiPlayer& winner = m_Players[killer];
        winner.m_iFrags += 1;
        dead.m_iDeaths += 1;
        // The icon comes from the weapon the winner is recorded with now, not from the one in the
        // message, which carries none. A head shot overrides it.
        const ItemDescription* desc = ItemMgr.FindDescriptionById(winner.m_iWeapon);
        const char* icon = desc && desc->Top_Icon[0] ? desc->Top_Icon : kSelfFragIcon;
        if (headShot) icon = kHeadshotIcon;
        Panel.AddMessage(icon, winner.m_szName, dead.m_szName);
        // Killing a team-mate costs the team a point, yet the killer's own frag above still
        // counts: frags +1, team -1.
        if (IsServer()) AddTeamPoints(TeamOf(winner), TeamOf(winner) == TeamOf(dead) ? -1 : 1);
    }
    AddCorpse(victim, position);
}

// --- corpses ---

void CMulti::AddCorpse(uint32_t slot, const Vec3& position) {
    if (slot >= uint32_t(kMaxPlayers)) return;
    strMultiPlayer& p = m_Players[slot];
    // Clearing this flag makes a death count once: the server refuses a client's second report,
    // and no second corpse is taken, until Zrespawnuj sets it again.
    if (!p.m_bSpawned) return;
    p.m_bSpawned = 0;
    for (strCorpse& c : m_Corpses) {
        if (c.used) continue;
        // Only a record is reserved here; its object stays null until UpdateCorpses builds the
        // body. The position is that of the fatal hit, not of the body.
        c = strCorpse();
        c.used = true;
        c.slot = int32_t(slot);
        c.position = position;
        return;
    }
}

// A negative slot clears the corpses of everybody. A record whose body was not built yet has no
// object to delete.
void CMulti::DeleteCorpses(int slot) {
    for (strCorpse& c : m_Corpses) {
        if (!c.used || (slot >= 0 && c.slot != slot)) continue;
        if (c.object) Engine.DeleteObject(c.object);
        c = strCorpse();
    }
}

// Builds the body from the player's record as it stands now: model, animation, yaw and last
// received position. It therefore has to run before a respawn overwrites these.
void CMulti::StworzWlasciwegoTrupa(int corpse) {
    TraceTechs("StworzWlasciwegoTrupa");
    if (corpse < 0 || corpse >= kCorpses) return;
    strCorpse& c = m_Corpses[corpse];
    // The table's overflow record is nobody's.
    if (c.slot < 0 || c.slot >= kMaxPlayers) {
        TraceTechs("exiting StworzWlasciwegoTrupa - i>MAX_PLAYERS");
        return;
    }
    strMultiPlayer& p = m_Players[c.slot];
    if (p.m_hWeaponModel) {
        Engine.DeleteObject(p.m_hWeaponModel);
        p.m_hWeaponModel = nullptr;
    }
    // The model number indexes the file table, so an out-of-range one is brought to the nearest
    // valid entry.
    const int model = std::clamp<int32_t>(p.m_iModel, 0, strMultiPlayer::kModels - 1);
    HOBJECT body =
        Engine.AddObjectFromFile(OT_SKINMESH, kPlayerModels[model], 21, 0x20001020u, &p.m_vReceivedPos, nullptr);
    if (body) {
        Engine.SetObjectFlags(body, 128, 0xFFFFFFFFu);
        Engine.SetAnimation(body, "czujna_nuda", true, 0.0f);
        if (p.m_iAnim >= 0 && p.m_iAnim < kAnimations) Engine.SetAnimationLayer2(body, m_AnimNames[p.m_iAnim], true, 0.0f);
        Engine.SetAnimationLayer1(body, "gora_strzela_m4", true, 0.0f);
        const ERotation turned(ByteToAngle(p.m_YawByte), 0.0f, 0.0f);
        Engine.SetObjectPositionAndRotation(body, &p.m_vReceivedPos, &turned);
        // Brings the mesh up to date after its place and animations are set and before the physics
        // start further down.
        if (ESkinMesh* skin = SkinMeshOf(body)) skin->Update();
    }
    Engine.SetObjectFlags(p.m_hCharacter, 128, 0xFFFFFFFFu);
    Engine.SetObjectFlags(p.m_hGoggles, 128, 0xFFFFFFFFu);
    // The character is kept for the next life; only the corpse object stays where the player fell.
    Engine.SetObjectPosition(p.m_hCharacter, &kHidden);
    if (body) {
        c.object = body;
        c.age = 0.0f;
        Engine.SetObjectFlags(body, 129, 0xFFFFFFFFu);
        Engine.SetObjectKind(body, 0, 0xFFFFFFFFu);
        // Only the server creates pickups. The painkiller is left by everyone who gets a body, the
        // weapon only when DroppedWeapon names one.
        if (IsServer()) {
            // Each lies where it comes to rest on the ground below, on every peer.
            const Vec3& feet = p.m_vReceivedPos;
            AddPickup("painkiller", RestingPlace(feet, feet + Vec3{0.0f, 16.0f, 0.0f}), nullptr, 60.0f);
            if (const char* drop = DroppedWeapon(p.m_iWeapon))
                AddPickup(drop, RestingPlace(feet, feet + Vec3{0.0f, 48.0f, 0.0f}), nullptr, 60.0f);
        }
        if (ESkinMesh* skin = SkinMeshOf(body)) {
            skin->StartPhysicsOLD(0.0f, 0.0f, false, false);
            if (GameSettings.Debug > 3) Console.Print("Fizyka smierci po StartPhysicsOLD");
            // The body falls away from where the fatal hit came from.
            Vec3 away{p.m_vReceivedPos.x - c.position.x, 0.0f, p.m_vReceivedPos.z - c.position.z};
            const float length = Length(away);
            away = length > 1e-6f ? away * (1.0f / length) : Vec3{};
            const Vec3 push{0.9f * away.x, 0.135f, 0.9f * away.z};
            skin->AddRagDollVelocity(&push);
        }
    }
    TraceTechs("exit StworzWlasciwegoTrupa");
}

void CMulti::UpdateCorpses() {
    for (int i = 0; i < kCorpses; ++i) {
        strCorpse& c = m_Corpses[i];
        if (!c.used) continue;
        // Bodies are made here rather than on arrival of the message. If the mesh cannot be added,
        // the object stays null and it is tried again on each update until the record expires.
        if (!c.object) StworzWlasciwegoTrupa(i);
        c.age += m_fFrameTime;
        if (c.age >= kCorpseSeconds) {
            if (c.object) Engine.DeleteObject(c.object);
            c = strCorpse();
        }
    }
    // A limit of 0 means none. Only the server decides that the frag limit ends the game.
    if (!IsServer() || m_Session.m_iFragLimit == 0) return;
    for (int i = 0; i < kMaxPlayers; ++i) {
        const strMultiPlayer& p = m_Players[i];
        if (p.m_bActive && p.m_bIntroduced && p.m_iFrags >= m_Session.m_iFragLimit) m_bGameOver = true;
    }
}

// --- respawns ---

void CMulti::ReadMultiCamera() { m_hMultiCamera = Engine.FindObject("multi_camera"); }

void CMulti::UpdateRespawnInput() {
    if (m_bFirstSpawnPending) {
        if (HOBJECT start = Engine.FindObject(kStartPoint)) {
            Vec3 at;
            Engine.GetObjectPosition(start, &at);
            Player.TeleportTo(at);
        }
        // Cleared even when the level has no start point, so the search is made once.
        m_bFirstSpawnPending = false;
    }
    if (m_fTimeSinceDeath <= kRespawnDelay || MainGame.WorldFrame() <= kPlayFrame || m_bGameOver || !m_bGameStarted)
        return;
    if (!CmdMgr.IsActionDown(CPlayer::kActionUse, 0) && !CmdMgr.IsActionDown(CPlayer::kActionFire, 0) &&
        !CmdMgr.IsActionDown(CPlayer::kActionJump, 0))
        return;
    if (m_bRespawnRequested) return;
    m_iOwnWeapon = 0;
    // Stays set until Zrespawnuj revives the own player, so holding the key sends one request and
    // not one per frame.
    m_bRespawnRequested = true;
    Built m(M_RESPAWN_REQUEST);
    m.out.WriteU8(uint8_t(m_iMySlot));
    if (IsServer())
        ReceiveRespawnRequest(m.bytes, m.Size());
    else if (IsClient())
        Post(Route::Server, m.bytes, m.Size(), true, false);
}

void CMulti::ReceiveRespawnRequest(const uint8_t* message, size_t size) {
    if (size < 2) return;
    QueueRespawnRequest(message[1]);
}

// An entry below kMaxPlayers is a waiting slot and anything else is free. A slot already waiting
// is not added again; when nothing is free, the request is dropped.
void CMulti::QueueRespawnRequest(uint32_t slot) {
    if (slot >= uint32_t(kMaxPlayers)) return;
    for (uint32_t entry : m_RespawnRequests)
        if (entry == slot) return;
    for (uint32_t& entry : m_RespawnRequests) {
        if (entry < uint32_t(kMaxPlayers)) continue;
        entry = slot;
        return;
    }
}

// Serves every waiting request in one pass: picks a place, drops it to the ground, tells the
// clients and queues the same respawn here.
void CMulti::UpdateZadaniaRespawnu() {
    for (uint32_t& entry : m_RespawnRequests) {
        if (entry >= uint32_t(kMaxPlayers)) continue;
        const uint32_t slot = entry;
        m_LastBroadcast[slot] = strBroadcastState();

        // Where players stand now: the own one as it moves, the others as last heard.
        auto standing = [this](int i) {
            return uint32_t(i) == OwnSlot() ? Player.Position() : m_Players[i].m_vReceivedPos;
        };
        HOBJECT candidates[kMaxStartPoints];
        int found = 0;
        HOBJECT firstPoint = nullptr;
        int first = 0, end = 0;
        SlotRangeOfType(OT_MESH, &first, &end);
        for (int i = first; i < end && i < kMaxObjects; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (!h || !h->m_bUsed || h->m_nType != OT_MESH || CompareNoCase(h->m_szName, kStartPoint) != 0) continue;
            // Remembered whether it is taken or not, as the fallback when players stand at every
            // start point.
            if (!firstPoint) firstPoint = h;
            Vec3 at;
            Engine.GetObjectPosition(h, &at);
            bool taken = false;
            for (int s = 0; s < kMaxPlayers && !taken; ++s) {
                const strMultiPlayer& p = m_Players[s];
                // The dead are not left out, and neither is the one asking: its last known place
                // also blocks a start point within 128 units.
                taken = p.m_bActive && p.m_bIntroduced && Length(standing(s) - at) < kStartPointClearance;
            }
            if (!taken && found < kMaxStartPoints) candidates[found++] = h;
        }
        Vec3 point{};
        if (found > 0)
            Engine.GetObjectPosition(candidates[RandomInt() % found], &point);
        else if (firstPoint)
            Engine.GetObjectPosition(firstPoint, &point);
        // The hero modes put a fallen player back where it fell.
        if ((m_iGameMode == 0 || m_iGameMode == 1) && m_Players[slot].m_iDeaths > 0)
            point = standing(int(slot)) + Vec3{0.0f, kRespawnLift, 0.0f};

        const SegmentHit ground =
            IntersectSegment.GroundBelow(point, 0.0f, kGroundProbe, {.m_pFilter = FilterStaticMeshes});
        // Fallen at height 100, a hero is lifted to 148; with ground at 60 it ends at 115. Without
        // ground within the probe the point stays as it was.
        if (ground.m_bHit) point = ground.m_vPoint + Vec3{0.0f, kAboveGround, 0.0f};

        TraceTechs("Sending M_RESPAWNED");
        Built m(M_RESPAWNED);
        m.out.WriteU8(uint8_t(slot));
        plat::WriteVector(m.out, point);
        Post(Route::All, m.bytes, m.Size(), true, false);
        // Sent to the respawning player alone, so that its clock agrees with the server's.
        if (m_bTimeLimitActive) {
            Built t(M_TIME_LIMIT);
            t.out.WriteF32(m_fSecondsLeft);
            Post(Route::Player, t.bytes, t.Size(), true, false, slot);
        }
        m_vLastSentPos = Vec3{999999.0f, 999999.0f, 999999.0f};
        m_LastSentPitchByte = 255;
        m_iOwnWeapon = 255;
        // The server goes through the same path as a client, so both revive players by the same
        // code.
        ReceiveRespawned(m.bytes, m.Size());
        // Any value from kMaxPlayers up frees the entry; this one cannot be mistaken for a slot,
        // which travels as a byte.
        entry = 256;
        TraceTechs("end sending");
    }
}

void CMulti::ReceiveRespawned(const uint8_t* message, size_t size) {
    // One byte of code, one of slot and twelve of position.
    if (size < 14) return;
    const uint8_t slot = message[1];
    if (slot >= kMaxPlayers) return;
    plat::ByteReader in(message + 2, size - 2);
    const Vec3 position = plat::ReadVector<Vec3>(in);
    m_Players[slot].m_iWeapon = 255;
    // Only queued: the avatar may not exist yet, and UpdateRespawnTasks waits for it.
    for (strRespawnTask& t : m_RespawnTasks) {
        if (t.used) continue;
        t.used = true;
        t.slot = slot;
        t.position = position;
        return;
    }
}

void CMulti::UpdateRespawnTasks() {
    for (int i = 0; i < kRespawnEntries; ++i) {
        strRespawnTask& t = m_RespawnTasks[i];
        if (!t.used) continue;
        // Another player's avatar may not be made yet: its task waits for it.
        if (t.slot != OwnSlot() && (t.slot >= uint32_t(kMaxPlayers) || !m_Players[t.slot].m_hCharacter)) continue;
        Zrespawnuj(i);
        // Cleared after the call, because Zrespawnuj reads the task from the table by its index.
        t = strRespawnTask();
    }
}

void CMulti::Zrespawnuj(int task) {
    if (task < 0 || task >= kRespawnEntries) return;
    const strRespawnTask& t = m_RespawnTasks[task];
    if (t.slot >= uint32_t(kMaxPlayers)) return;
    char line[96];
    std::snprintf(line, sizeof line, "Zrespawnuj %d", task);
    TraceTechs(line);
    const bool heroMode = m_iGameMode == 0 || m_iGameMode == 1;
    strMultiPlayer& p = m_Players[t.slot];
    if (t.slot == OwnSlot()) {
        if (heroMode) Player.SetTimeSinceSpawn(0.0f);
        PlayerStatus.m_fHealth = PlayerStatus.m_fMaxHealth;
        PlayerStatus.m_bDead = false;
        // A player still alive only has its health refilled; its place, its weapons and the flags
        // at the end are left alone.
        if (m_bOwnAlive) return;
        TraceTechs("moj respawn");
        m_fTimeAlive = 0.0f;
        // Lets UpdateRespawnInput send a request again after the next death.
        m_bRespawnRequested = false;
        Player.TeleportTo(t.position);
        Player.SetVelocity(Vec3{0.0f, 12.0f, 0.0f});
        m_bOwnAlive = true;
        if (IsServer()) Engine.SetObjectFlags(p.m_hCharacter, 128, 0xFFFFFFFFu);
        Bronie.RemoveAllWeapons();
        Bronie.ResetWeapons();
        Bronie.RestoreWeapons();
        m_iOwnAnim = -1;
        m_iOwnWeapon = -1;
        m_LastSentYawByte = m_LastSentPitchByte = 255;
        m_vLastSentPos = kHidden;
        Engine.RestartObjectTimers();
        TraceTechs("moj respawn ok");
    } else {
        std::snprintf(line, sizeof line, "Respawn innego gracza %s", p.m_szName);
        TraceTechs(line);
        Engine.SetObjectFlags(p.m_hCharacter, 21, 0xFFFFFFFFu);
        Engine.SetObjectFlags2(p.m_hCharacter, 0x20000000u, 0xFFFFFFFFu);
        Engine.SetObjectFlags(p.m_hWeaponModel, 0x6011u, 0xFFFFFFFFu);
        Engine.SetObjectFlags2(p.m_hWeaponModel, 0x20011000u, 0xFFFFFFFFu);
        Engine.SetObjectPosition(p.m_hCharacter, &t.position);
        // The received and the shown place are set together so that they agree. The server also
        // reads the received one when it looks for free start points.
        p.m_vReceivedPos = t.position;
        p.m_vShownPos = t.position;
        p.m_PitchByte = 0;
        if (ESkinMesh* skin = SkinMeshOf(p.m_hCharacter)) skin->SetAimPitch(0.0f);
        TraceTechs("exiting respawn gracza");
    }
    // Opens the next life to counting: ReceivePlayerKilled and AddCorpse accept a death only while
    // this is set.
    p.m_bSpawned = 1;
    p.m_bIntroduced = 1;
    // A hero returns to where it fell, so its corpse goes at once; in the other modes it lies
    // until its time runs out.
    if (heroMode) DeleteCorpses(int(t.slot));
    TraceTechs("exit Zrespawnuj");
}
