// A character's engine objects and its senses: target choice, line of sight,
// the timed sight test, the angle helpers, script moves and its 3D sound.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgrInternal.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFilters.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "skin/ESkinMesh.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The body: drawn with shadows; a solid one also collides.
constexpr uint32_t kBodyFlags = OF_VISIBLE | OF_SHADOW | OF_SKY_STENCIL;
constexpr uint32_t kSolidBodyFlags = kBodyFlags | OF_COLLIDE;
constexpr uint32_t kBodyFlags2 = OF2_GROUND_LIT | OF2_NO_PROJECTOR_SHADOW;
// Goggles and the held weapon are never hit by segments and carry no physics;
// the weapon stays hidden until a phase shows it.
constexpr uint32_t kGogglesFlags = OF_VISIBLE | OF_SHADOW | NOINTERSECT | OF_SKY_STENCIL | OF_SKIN_SHADOWS_ONLY;
constexpr uint32_t kGogglesFlags2 = OF2_GROUND_LIT | DISCARD_ALL_PHYSICS;
constexpr uint32_t kWeaponFlags = kGogglesFlags & ~OF_VISIBLE;
constexpr uint32_t kWeaponFlags2 = OF2_GROUND_LIT | OF2_NO_PROJECTOR_SHADOW | DISCARD_ALL_PHYSICS;
// A body's occlusion state starts as if it had never been tested, far away.
constexpr float kNeverRefreshedX = 9999999.0f;
constexpr int kPrecacheMesh = 4;

// Nobody sees anything in the first frames of a world.
constexpr uint32_t kFirstSightFrame = 150;
constexpr float kSightRangeSinglePlayer = 12000.0f;
// The sight test repeats after the target's distance over this many units a second.
constexpr float kPartnerSightSpacing = 2000.0f;
constexpr float kEnemySightSpacing = 640.0f;
constexpr float kAimHeight = 64.0f;
constexpr float kPlayerAimStanding = 46.0f, kPlayerAimCrouching = 20.0f;
constexpr float kFarthestTarget = 1e10f;
// A shotgun is no use far away: the partner then keeps to the player.
constexpr float kShotgunPartnerRange = 3000.0f;
constexpr float kPlayerAimDrop = 32.0f;
constexpr float kPlayerPitchRange = 256.0f;
constexpr float kTinyDivisor = 0.00001f;

Vec3 Horizontal(const Vec3& v) { return {v.x, 0, v.z}; }

// Frames 0 to 149 of a world count as closed and frame 150 is the first open one. CanSee and
// SeesTarget ask this; UpdateVisibility tests the same three conditions itself, because it adds
// the letterbox and the dead player.
bool GatesClosed() { return GameSettings.Invisible || MainGame.WorldFrame() < kFirstSightFrame || Engine.CameraForced(); }

// The first living character with the name wins, whatever the case of its letters, so of two
// living namesakes the later one cannot be reached by TeleportCharacter or SetFazaByName.
strpostac* FindLivingByName(CPostacMgr& mgr, const char* name) {
    for (strpostac& c : mgr.Characters())
        if (c.IsLiving() && CompareNoCase(c.name, name) == 0) return &c;
    return nullptr;
}

}  // namespace

// Only looks up the default phase to learn whether it is static; the character does not enter it
// here. Without a description or a default phase the body is created as not static.
void CPostacMgr::InitCharacter(strpostac* character) {
    NoteCall("CPostacMgr::InitCharacter");
    if (!character) return;
    character->bInitialized = true;
    strFaza* start = character->pDsc && character->pDsc->default_faza[0]
                         ? FindPhase(character->pDsc, character->pDsc->default_faza)
                         : nullptr;
    CreateObjects(character, start && start->bStatic);
    if (!character->hObject) Console.Print("Nie ma obiektu!");
}

// Works once per character: bObjectsCreated is set before anything loads, so a model that fails to
// load is not tried again by a second call.
void CPostacMgr::CreateObjects(strpostac* character, bool isStatic) {
    NoteCall("CPostacMgr::CreateObjects");
    if (!character || !character->pDsc || character->bObjectsCreated) return;
    strpostac& c = *character;
    const strPostacDsc& d = *c.pDsc;
    c.bObjectsCreated = true;

    if (!c.hObject && d.model[0]) {
        // A dead body from a saved game does not block the living, unless its
        // phase stands still for good.
        const bool solid = (isStatic || c.fHealth >= 1) && !d.nonsolid && !d.destroy_on_death;
        // Health 0.5 already counts as dead here: a body collides from health 1 up, or with a
        // static phase at any health. The description's nonsolid and destroy_on_death override
        // both.
        HOBJECT body = Engine.AddObjectFromFile(OT_SKINMESH, d.model, solid ? kSolidBodyFlags : kBodyFlags,
                                                kBodyFlags2, &c.vPos, nullptr);
        if (body) {
            // The partner flag doubles as the side number, 1 for a partner and 0 for the others;
            // ChooseTarget compares it to tell friend from foe.
            Engine.SetObjectSide(body, c.bPartner);
            Engine.SetObjectName(body, c.name);
            Engine.SetObjectPositionAndRotation(body, &c.vPos, &c.rotTarget);
            Engine.SetObjectKind(body, KIND_CHARACTER, 0xFFFFFFFFu);
            Engine.SetOcclusionTimer(body, 0);
            Engine.SetLastPositionX(body, kNeverRefreshedX);
            c.fVisTimer = 0;
            c.hObject = body;
        }
    }
    if (d.gogle[0])
        c.hGoggles = Engine.AddObjectFromFile(OT_MESH, d.gogle, kGogglesFlags, kGogglesFlags2, &c.vPos, nullptr);
    if (d.weapon[0]) {
        c.pWeapon = ItemMgr.AddItem(d.weapon, &c.vPos, &c.rotTarget);
        if (c.pWeapon) {
            c.pWeapon->state = ItemInstance::kStateHeld;
            // The full mask replaces the whole flag word, not single bits. The hide_weapon entry
            // action of a phase writes the whole word again, and that is what brings the weapon
            // into sight.
            Engine.SetObjectFlags(c.pWeapon->object, kWeaponFlags, 0xFFFFFFFFu);
            Engine.SetObjectFlags2(c.pWeapon->object, kWeaponFlags2, 0xFFFFFFFFu);
        }
    }
    for (strFaza* f = d.phases; f; f = f->next)
        if (f->attach_mesh[0]) Engine.Precache(f->attach_mesh, kPrecacheMesh);
}

// Picks the nearest body of the other side and falls back to the player's body when there is none.
// For a partner that fallback means someone to follow, not to shoot at: UpdateVisibility answers
// false for it and StartPhase keeps the partner near it.
void CPostacMgr::ChooseTarget(strpostac* character) {
    NoteCall("CPostacMgr::ChooseTarget");
    if (!character) return;
    strpostac& c = *character;
    if (Multi.IsClient()) {
        // A client does not search by distance: it takes remote player 0 once and keeps whatever
        // target it already has.
        if (!c.hTarget) c.hTarget = Multi.GetRemotePlayerObject(0);
        // The player's standing and crouching bodies both give way to the one handle the rest of
        // the code compares with.
        if (c.hTarget && (c.hTarget == Player.StandingBody() || c.hTarget == Player.CrouchingBody()))
            c.hTarget = Player.Body();
        return;
    }
    if (Multi.IsSinglePlayer() && c.pActFaza && c.pActFaza->ignore_partner) {
        c.hTarget = Player.Body();
        return;
    }

    HOBJECT best = nullptr;
    float bestDist = kFarthestTarget;
    int first = 0, end = 0;
    SlotRangeOfType(OT_SKINMESH, &first, &end);
    const uint8_t side = c.bPartner ? 1 : 0;
    for (int i = first; i < end; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || h->m_bIgnoredByEnemies || h->m_bKilled) continue;
        if (h->m_nKind != KIND_CHARACTER && h->m_nKind != KIND_MULTI_PLAYER && h != Player.Body()) continue;
        // Bodies of the character's own side are passed over, which also keeps it from choosing
        // itself.
        if (h->m_bSide == side) continue;
        const float dist = Length(h->m_vPosition - c.vPos);
        if (dist <= bestDist) {   // a later one at the same distance wins
            best = h;
            bestDist = dist;
        }
    }
    if (!best) {
        c.hTarget = Player.Body();
        return;
    }
    c.hTarget = best;
    if (!c.bPartner) {
        // The player is measured apart from the loop and must be strictly nearer: with the partner
        // 500 units away and the player 400, an enemy turns to the player; at 500 each the loop's
        // choice stays.
        if (Length(Player.Position() - c.vPos) < bestDist) c.hTarget = Player.Body();
    } else if (c.pWeapon && c.pWeapon->desc && c.pWeapon->desc->Shotgun && bestDist > kShotgunPartnerRange) {
        // With a shotgun and the nearest enemy 3500 units away the target becomes the player, so
        // the partner goes back to following instead of aiming.
        c.hTarget = Player.Body();
    }
}

// Runs the cheap refusals first and the segment query last. The aim point is stored in
// vTargetPoint before the range and segment tests, so it is fresh even when those say no, but
// keeps its old value when an earlier check returns.
bool CPostacMgr::CanSee(const Vec3* eye, strpostac* character, HOBJECT target) {
    NoteCall("CPostacMgr::CanSee");
    if (GatesClosed() || !eye || !character || !character->hObject) return false;
    if (Multi.IsSinglePlayer() && character->hObject->m_bOccluded) return false;
    if (!target) return false;
    const uint32_t kind = target->m_nKind;
    if (kind != KIND_CHARACTER && kind != KIND_MULTI_PLAYER && kind != KIND_PLAYER_BODY) return false;

    Vec3 aim = target->m_vPosition;
    if (kind == KIND_PLAYER_BODY) {
        aim.y += Player.IsCrouching() ? kPlayerAimCrouching : kPlayerAimStanding;
    } else {
        aim.y += kAimHeight;
        if (target->m_nType == OT_SKINMESH && target->pObject) {
            Vec3 spine;
            // The spine node replaces the fixed 64 units above the origin; when the skeleton has
            // no such node the fixed height stands.
            if (static_cast<ESkinMesh*>(target->pObject)->GetNodePosition("Bip01_Spine1", &spine)) aim = spine;
        }
    }
    character->vTargetPoint = aim;

    const float dist = Length(aim - *eye);
    if (Multi.IsSinglePlayer() && dist > kSightRangeSinglePlayer) return false;
    float farZ = 0;
    // The far plane limits sight in every game mode, and in single player the smaller limit
    // counts: with a far plane of 8000 the 12000 units are never reached.
    Camera.GetFarZ(&farZ);
    if (dist > farZ) return false;

    const SegmentHit r = IntersectSegment.FirstHit(*eye, aim,
                                                   {.m_pFilter = FilterNoActorsNoItems,
                                                    .m_hUser = character->hObject,
                                                    .m_bCanSeeThru = 1,
                                                    .m_bCoarseFar = 1,
                                                    .m_fCoarseDistance = 1.0f});
    // The target's own body may be the first thing hit, and that is sight too; anything else in
    // between blocks it.
    return !r.m_bHit || r.m_hObject == target;
}

// Returns the answer without storing it: the caller writes it to bSeesTarget, which is what comes
// back while the timer runs. Callers that need a fresh test set fVisTimer to 0 first, as SetFaza
// and the partner's run do. The early false returns leave fTargetDist as it was.
bool CPostacMgr::UpdateVisibility(strpostac* character) {
    NoteCall("CPostacMgr::UpdateVisibility");
    if (GameSettings.Invisible || Engine.CameraForced() || !character || !character->hObject) return false;
    strpostac& c = *character;
    if (c.pDsc && c.pDsc->nie_patrz_na_gracza) return false;
    if (Multi.IsSinglePlayer() && PlayerStatus.m_bDead) return false;
    if (Panel.IsLetterbox() || MainGame.WorldFrame() < kFirstSightFrame || c.bPartnerRunning) return false;

    c.fVisTimer -= Engine.GetFrameTime();
    if (c.fVisTimer > 0 && !(c.pActFaza && c.pActFaza->instant_vis_check)) return c.bSeesTarget;

    ChooseTarget(&c);
    // The timer is set again only further down, so a character without a target searches anew on
    // the next call.
    if (!c.hTarget) return false;
    if (c.bPartner) {
        if (IsPlayerBody(c.hTarget)) return false;
        strpostac* other = FindCharacterByObject(c.hTarget);
        if (!other || other->bDead || other->bGhost) return false;
    }
    const Vec3 targetPos = c.hTarget->m_vPosition;
    c.fTargetDist = Length(targetPos - c.vPos);
    // The farther the target, the rarer the test: at 1280 units an enemy waits 2 seconds and a
    // partner 0.64.
    c.fVisTimer = c.fTargetDist / (c.bPartner ? kPartnerSightSpacing : kEnemySightSpacing);
    // Compares the distance after one vMoveDir step with the present one; a zero vMoveDir gives
    // equal distances and so false.
    c.bApproaching = Length(c.vPos + c.vMoveDir - targetPos) < c.fTargetDist;

    Vec3 eye;
    if (!(c.pDsc && c.pDsc->socket_eyes[0] && Engine.GetSocketPosition(c.hObject, c.pDsc->socket_eyes, &eye, nullptr))) {
        eye = c.vPos;
        eye.y += kEyeHeight + (c.pActFaza ? c.pActFaza->mod_y : 0);
    }
    return CanSee(&eye, &c, c.hTarget);
}

// Makes no test of its own but reports the last stored answer, hidden while the gates are closed.
bool CPostacMgr::SeesTarget(strpostac* character) {
    NoteCall("CPostacMgr::SeesTarget");
    if (!character || GatesClosed() || !character->hTarget) return false;
    return character->bSeesTarget;
}

// Measured afresh and in three dimensions, unlike fTargetDist, which is as old as the last sight
// test. Null gives 0, while a missing target gives kNoTargetDistance.
float CPostacMgr::GetTargetDistance(strpostac* character) {
    NoteCall("CPostacMgr::GetTargetDistance");
    if (!character) return 0;
    if (!character->hTarget) return kNoTargetDistance;
    return Length(character->hTarget->m_vPosition - character->vPos);
}

bool CPostacMgr::IsTargetBehind(strpostac* character) {
    NoteCall("CPostacMgr::IsTargetBehind");
    if (!character || !character->hTarget) return false;
    const Vec3 fromTarget = Horizontal(character->vPos - character->hTarget->m_vPosition);
    // Facing +z at the origin with the target at z = -10, the vector from the target is (0, 0, 10)
    // and the product is positive: behind. A target exactly to the side gives 0 and is not behind.
    return Dot(fromTarget, Horizontal(character->rotCurrent.forward)) > 0;
}

// Signed angle from the cross term: a along +x and b along +z give -pi/2. The arcsine stays within
// a quarter turn either way, so opposite vectors give 0 just as equal ones do; IsTargetBehind
// tells the two apart.
float CPostacMgr::HorizontalAngle(const Vec3& a, const Vec3& b) {
    NoteCall("CPostacMgr::HorizontalAngle");
    float divisor = std::sqrt(a.x * a.x + a.z * a.z) * std::sqrt(b.x * b.x + b.z * b.z);
    if (std::fabs(divisor) < kTinyDivisor) divisor = kTinyDivisor;
    // Rounding can push the quotient just past 1, where the arcsine is not a number, hence the
    // clamp.
    return std::asin(std::clamp((a.z * b.x - a.x * b.z) / divisor, -1.0f, 1.0f));
}

// Compares slopes only and ignores heading; the result has no sign. For (1, 1, 0) and (1, 0, 0)
// the sine is 1 / 1.414, which is pi/4.
float CPostacMgr::VerticalAngle(const Vec3& a, const Vec3& b) {
    NoteCall("CPostacMgr::VerticalAngle");
    // Each vector as (horizontal length, height): the cross term gives the
    // sine of the angle between their slopes.
    const float ha = std::sqrt(a.x * a.x + a.z * a.z), hb = std::sqrt(b.x * b.x + b.z * b.z);
    float divisor = Length(a) * Length(b);
    if (std::fabs(divisor) < kTinyDivisor) divisor = kTinyDivisor;
    return std::fabs(std::asin(std::clamp((a.y * hb - ha * b.y) / divisor, -1.0f, 1.0f)));
}

// The result lies from 0 up to but not including 2 pi: (-1, 0, -1) gives pi + pi/4 and (-1, 0, 1)
// gives 2 pi - pi/4.
float CPostacMgr::HeadingOfDirection(const Vec3& direction) {
    NoteCall("CPostacMgr::HeadingOfDirection");
    // 0 along +z, a quarter turn along +x.
    const float x = direction.x, z = direction.z;
    if (x == 0 && z == 0) return 0;
    constexpr float pi = std::numbers::pi_v<float>;
    if (x >= 0 && z > 0) return std::atan(x / z);
    // Must come before the divisions by z below.
    if (z == 0) return x > 0 ? pi / 2 : pi * 3 / 2;
    if (z < 0) return pi + std::atan(x / z);
    const float heading = 2 * pi + std::atan(x / z);   // x < 0, z > 0
    // For a tiny negative x the sum can round to a full turn, which is the same heading as 0.
    return heading < 2 * pi ? heading : 0;
}

float CPostacMgr::GetTargetYaw(strpostac* character) {
    NoteCall("CPostacMgr::GetTargetYaw");
    // Half a turn lies outside what HorizontalAngle can return, so a missing target cannot be
    // taken for one straight ahead.
    if (!character || !character->hTarget) return std::numbers::pi_v<float>;
    const Vec3 toTarget = Normalize(Horizontal(character->hTarget->m_vPosition - character->vPos));
    return HorizontalAngle(toTarget, Normalize(Horizontal(character->rotCurrent.forward)));
}

float CPostacMgr::GetTargetPitch(strpostac* character) {
    NoteCall("CPostacMgr::GetTargetPitch");
    if (!character || !character->hTarget) return 0;
    const strpostac& c = *character;
    HOBJECT t = c.hTarget;
    Vec3 aim = t->m_vPosition;
    if (t->m_nType == OT_SKINMESH && t->pObject) {
        Vec3 foot;
        if (static_cast<ESkinMesh*>(t->pObject)->GetNodePosition("Bip01_L_Foot", &foot)) aim = foot;
    } else if (IsPlayerBody(t)) {
        // Close to the player the character holds level, since a small height difference would
        // make a steep angle there.
        if (Length(Player.Position() - c.vPos) < kPlayerPitchRange) return 0;
        aim.y -= kPlayerAimDrop;
    }
    const Vec3 toAim = Normalize(aim - c.vPos);
    const float angle = VerticalAngle(toAim, Normalize(Horizontal(c.rotTarget.forward)));
    // VerticalAngle dropped the sign, so it is put back here: up is positive. Against a level
    // forward direction the angle is the arcsine of toAim.y, so 0.5 gives 30 degrees and -0.5
    // gives -30.
    return toAim.y >= 0 ? angle : -angle;
}

void CPostacMgr::TeleportCharacter(const char* name, const Vec3* position) {
    NoteCall("CPostacMgr::TeleportCharacter");
    if (!name || !name[0] || !position) return;
    strpostac* found = FindLivingByName(*this, name);
    if (!found) {
        Console.PrintConcat3("Nie znalazlem zywej postaci ", name, " do teleportowania!");
        return;
    }
    strpostac& c = *found;
    c.vPos = *position;
    c.pActPath = nullptr;
    c.pActPlace = nullptr;
    c.points[0] = *position;
    SetPosition(&c, position, &c.rotTarget);
    c.bMoving = false;
    // Must be cleared before the SetFaza below, which turns away any phase while a partner is
    // running to an object.
    c.bPartnerRunning = false;
    c.runToMode = -1;
    c.placeCount = 0;
    c.pointCount = 0;
    PathMgr.FindPathAndPlaceFor(&c);
    SetFaza(&c, "estimate", 0);
}

// Returns 1 for an empty name or no living character, else 0. Zero does not promise the phase was
// taken: SetFaza can still refuse it, for a sleeping character for instance.
int CPostacMgr::SetFazaByName(const char* character, const char* phase, int flags) {
    NoteCall("CPostacMgr::SetFazaByName");
    if (!character || !character[0] || !phase || !phase[0]) return 1;
    strpostac* found = FindLivingByName(*this, character);
    if (!found) return 1;
    SetFaza(found, phase, flags);
    return 0;
}

strpostac* CPostacMgr::FindCharacterByNetId(uint8_t netId) {
    NoteCall("CPostacMgr::FindCharacterByNetId");
    for (strpostac& c : m_Characters)
        if (c.used && c.netId == netId) return &c;
    return nullptr;
}

// The client's end of the phase message a server sends in SetFaza. An id the description does not
// have drops the whole message, position included.
void CPostacMgr::SetFazaFromNetwork(strpostac* character, int32_t phaseId, const Vec3* position) {
    NoteCall("CPostacMgr::SetFazaFromNetwork");
    if (!Multi.IsClient() || !character || !character->pDsc || !position) return;
    strFaza* phase = character->pDsc->phases;
    while (phase && phase->id != phaseId) phase = phase->next;
    if (!phase) return;
    character->vPos = *position;
    Engine.SetObjectPosition(character->hObject, position);
    // The 1 marks the change as coming from the network; without it SetFaza ignores changes on a
    // client that already has a phase.
    SetFaza(character, phase->name, 1);
}

// A character has one sound at a time: a new one cuts off the old, and a null or empty file just
// silences it.
void CPostacMgr::PlayCharacterSound(strpostac* character, const char* file) {
    NoteCall("CPostacMgr::PlayCharacterSound");
    if (!character) return;
    if (character->pSound) {
        SoundMgr.StopSound(character->pSound);
        SoundMgr.ReleaseSound(character->pSound);
        // Cleared at once, because the returns below would otherwise leave a released sound to be
        // stopped again on the next call.
        character->pSound = nullptr;
    }
    if (!file || !file[0]) return;
    strSound* sound = SoundMgr.CreateSound3D(file, false, false);
    if (!sound) return;
    SoundMgr.SetSoundPosition(sound, &character->vPos);
    SoundMgr.SetRange(sound, 4096);
    SoundMgr.SetMinRange(sound, 1024);
    SoundMgr.PlaySound(sound, false);
    character->pSound = sound;
}
