// Walking the route at the pace of the feet, doors on the way, contact,
// turning and aiming, placing the body and the weapon, riding, the ground
// probe and fleeing from hazards.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgrInternal.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/ObjectParams.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kLeftFoot = "Bip01_L_Foot";
constexpr const char* kRightFoot = "Bip01_R_Foot";

// Footstep dust and sound only near the camera.
constexpr float kStepEffectRange = 2048.0f;
constexpr float kStepSoundRange = 640.0f;
constexpr float kStepSoundAudible = 1536.0f;
constexpr int kStepSounds = 10;
// A partner running along a Bezier path moves at most this much a frame.
constexpr float kBezierRunStep = 64.0f;
// force_speed is a speed only above this; and a frame this long moves nothing.
constexpr float kForceSpeedMin = 1.0f;
constexpr float kLongFrame = 0.5f;

// The walk's interruptions.
constexpr float kSightInterruptRange = 2560.0f;
constexpr int kFiringRunWaypoints = 5;
constexpr int kCoverRunWaypoints = 6;
constexpr float kMeshRunNear = 128.0f;
constexpr int kMeshRunWaypoints = 3;
constexpr float kNearMin = 64.0f;
constexpr float kNearMax = 128.0f;

// Contact with a target behind or beside the character.
constexpr float kTouchRange = 32.0f;
constexpr int kContactFrame = 239;

// Turning: facing changes below this are not smoothed; the smoothing factor's bounds.
constexpr float kFaceChange = 0.05f;
constexpr float kSlerpMin = 0.15f;
constexpr float kSlerpMax = 0.85f;
constexpr float kClientSlerp = 0.15f;
constexpr float kAimRate = 8.0f;

// The body object follows only moves and turns beyond these.
constexpr float kMoveThreshold = 1.0f;
constexpr float kTurnThreshold = 0.03f;

// The ground probe's segment.
constexpr float kProbeAbove = 64.0f;
constexpr float kProbeBelow = 1024.0f;

// Fleeing from a hazard.
constexpr float kHazardNear = 1024.0f;
constexpr float kHazardRadii = 3.0f;
constexpr float kFleeDistance = 1536.0f;

// The segment from points[pointIndex] to points[pointIndex + 1] is the route's last.
bool OnLastSegment(const strpostac* c) { return c->pointIndex + 2 >= c->pointCount; }

const char* RandomName(const FazaList& list) {
    if (list.count <= 0) return "";
    return list.entries[RandomInt() % std::min(list.count, int32_t(FazaList::kMax))];
}

// Prints the interruption's line when the debug level asks for it.
bool Interrupts(bool condition, const char* line) {
    if (condition && GameSettings.Debug > kTraceAboveDebug) Console.Print(line);
    return condition;
}

}  // namespace

// At a waypoint: whatever makes the walk stop here. Every reason is looked at
// (a door ahead is opened even when the target already stopped the walk).
bool CPostacMgr::WalkInterrupted(strpostac& c) {
    const strFaza* phase = c.pActFaza;
    const bool seen = c.bSeesTarget;
    bool interrupted = false;

    // Seeing the target on the way stops some runs, but not under the scripted camera.
    if (!Engine.CameraForced()) {
        if (c.fTargetDist < kSightInterruptRange) {
            interrupted |= Interrupts(
                phase->estimate_do_strzalu && !phase->bot && c.pointIndex > kFiringRunWaypoints && seen,
                "Do strzalu, widze gracza - przerywam!");
            interrupted |= Interrupts(phase->estimate_kryjowka && !phase->bot && c.pointIndex > kCoverRunWaypoints &&
                                          seen && c.bApproaching,
                                      "EstimateKryjowka, widze gracza - przerywam!");
        }
        interrupted |= Interrupts(c.fTargetDist < kMeshRunNear && phase->estimate_do_mesha[0] &&
                                      c.pointIndex > kMeshRunWaypoints && seen && c.bApproaching,
                                  "EstimateDoMesha, blisko gracza - przerywam!");
    }

    const float near = std::clamp(phase->do_gracza, kNearMin, kNearMax);
    interrupted |= Interrupts(!phase->bot && c.fTargetDist < near &&
                                  (c.bChasing || phase->estimate_do_strzalu || phase->estimate_bok),
                              "Blisko gracza - przerywam!");

    if (c.pointIndex + 1 < c.pointCount) {
        const int ahead = std::min(c.pointIndex + kDoorLookAhead, c.pointCount - 1);
        const Vec3 from = Raised(c.points[c.pointIndex], kDoorTestHeight);
        const Vec3 to = Raised(c.points[ahead], kDoorTestHeight);
        interrupted |= Interrupts(OpenDoorAhead(&from, &to, c.bPartner), "Przed drzwiami - przerywam!");
    }
    return interrupted;
}

float CPostacMgr::UpdateFootsteps(strpostac* character) {
    NoteCall("CPostacMgr::UpdateFootsteps");
    if (!character) return 1.0f;
    strpostac& c = *character;

    // Both feet in the model's own space, so that the body's own motion over
    // the world does not count as a step. A foot the model lacks stays where
    // it was last seen.
    Vec3 leftWorld{}, rightWorld{};
    const bool hasLeft = Engine.GetBonePosition(c.hObject, kLeftFoot, &leftWorld);
    if (!hasLeft) Console.Print("Lewa failed!");
    const bool hasRight = Engine.GetBonePosition(c.hObject, kRightFoot, &rightWorld);
    if (!hasRight) Console.Print("Prawa failed!");
    Mat4 toModel;
    if (const ESkinMesh* skin = SkinMeshOf(c.hObject)) {
        Mat4 world;
        skin->GetWorldMatrix(world);
        if (!MatrixInverse(world, &toModel)) toModel = Mat4{};
    }
    const Vec3 left = hasLeft ? TransformCoord(leftWorld, toModel) : c.vLeftFoot;
    const Vec3 right = hasRight ? TransformCoord(rightWorld, toModel) : c.vRightFoot;

    // The planted foot is the lower one; a change of foot is a step.
    bool stepped = false;
    if (hasLeft && hasRight) {
        const bool leftLower = leftWorld.y < rightWorld.y;
        stepped = leftLower != c.bLeftFootLower;
        c.bLeftFootLower = leftLower;
    }
    c.fStepLen = c.bLeftFootLower ? Length(left - c.vLeftFoot) : Length(right - c.vRightFoot);
    c.vLeftFoot = left;
    c.vRightFoot = right;

    float result = c.fStepLen;
    if (c.bPartnerRunning && c.runToMode == 1) {
        result = std::min(result, kBezierRunStep);
    } else {
        if (result > c.fSegLen) result = c.fSegLen - c.fSegPos + 1;
        if (OnLastSegment(&c) && result + c.fSegPos > c.fSegLen) result = c.fSegLen - c.fSegPos + 1;
    }
    result = std::max(result, 1.0f);

    if (stepped && c.fCameraDist < kStepEffectRange) {
        const Vec3 planted = c.bLeftFootLower ? leftWorld : rightWorld;
        if (c.surface == MATERIAL_SAND || c.surface == MATERIAL_COAL)
            FX.AddFXByName("z_emiter_bieg", &planted, nullptr);
        if (c.surface == MATERIAL_METAL && c.fCameraDist < kStepSoundRange) {
            char file[64];
            std::snprintf(file, sizeof file, "sounds\\hero\\krokm%i.wav", RandomInt() % kStepSounds + 1);
            SoundMgr.PlaySound3D(file, &c.vPos, kStepSoundAudible);
        }
    }
    return result;
}

void CPostacMgr::UpdatePathMove(strpostac* character) {
    NoteCall("CPostacMgr::UpdatePathMove");
    if (!character || character->bDead || !character->bMoving) return;
    strpostac& c = *character;
    if (!c.pActPlace) {
        FindPlaceFor(&c);
        c.bMoving = false;
        return;
    }
    const strFaza* phase = c.pActFaza;
    if (!phase) {
        FallbackPhase(&c);
        return;
    }

    // A fixed speed, or what the planted foot moved.
    float step;
    if (phase->force_speed > kForceSpeedMin)
        step = (Engine.Skipping() || fFrameTime > kLongFrame) ? 0.0f : phase->force_speed * fFrameTime;
    else
        step = UpdateFootsteps(&c);
    c.fSegPos += step;
    if (c.fSegPos < c.fSegLen) {
        c.vPos = c.points[c.pointIndex] + c.vMoveDir * c.fSegPos;
        return;
    }

    // A waypoint: look again, then decide whether the walk goes on.
    const float rest = std::max(c.fSegPos - c.fSegLen, 0.0f);
    c.fVisTimer = 0;
    c.bSeesTarget = UpdateVisibility(&c);
    ++c.pointIndex;
    bool interrupted = WalkInterrupted(c);
    if (c.bPartner && c.bFleeing) interrupted = false;

    if (c.pointIndex + 1 >= c.pointCount || (interrupted && !phase->nie_przerywaj)) {
        c.pGoalPlace = nullptr;
        c.bMoving = false;
        c.bFleeing = false;
        ProbeGround(&c.vPos);
        FindPlaceFor(&c);
        const bool seenEnding = c.bSeesTarget && phase->on_koniec_widzi.count > 0;
        SetFaza(&c, seenEnding ? RandomOnKoniecWidzi(&c) : RandomOnKoniec(&c), 0);
        return;
    }

    // The next segment.
    Vec3& next = c.points[c.pointIndex + 1];
    c.surface = ProbeGround(&next);
    if (c.fShotInterval > 0) {
        c.fVisTimer = kSightTestNow;
        c.bSeesTarget = UpdateVisibility(&c);
        UpdateCanShoot(&c);
    }
    if (phase->bot) {
        if (BotUpdateWWezleBiegu(&c, false, false)) return;
    }
    if (Multi.IsServer()) Multi.SendBotMove(c.netId, c.vPos, next - c.vPos, Multi.PlayerIndexOfObject(c.hTarget));

    EnterSegment(&c, rest);
}

void CPostacMgr::EnterSegment(strpostac* character, float carried) {
    if (!character || character->pointIndex + 1 >= character->pointCount) return;
    strpostac& c = *character;
    const Vec3 segment = c.points[c.pointIndex + 1] - c.points[c.pointIndex];
    c.vPos = c.points[c.pointIndex];
    c.fSegLen = Length(segment);
    // What was left over of the step carries into the new segment, but no
    // further than its end: a long step over short segments must not carry the
    // character past the end of the route.
    c.fSegPos = std::min(carried, c.fSegLen);
    c.vMoveDir = c.vFaceDir = Normalize(segment);
    c.bMoving = true;
    c.vPos += c.vMoveDir * c.fSegPos;
}

bool CPostacMgr::OpenDoorAhead(const Vec3* from, const Vec3* to, bool partner) {
    NoteCall("CPostacMgr::OpenDoorAhead");
    if (!from || !to) return false;
    const SegmentHit hit = IntersectSegment.FirstHit(*from, *to, {.m_pFilter = FilterClosedDoors});
    if (!hit.m_bHit || !hit.m_hObject) return false;
    HOBJECT door = hit.m_hObject;
    const ActionParams* params = door->pActionParams;
    if (!params || !params->door) return false;
    if (partner || params->enemyCanOpenDoor) {
        if (Multi.IsServer())
            EngineObject.TriggerAction(door, partner);
        else if (Multi.IsSinglePlayer())
            Engine.RunObjectAction(door, false);
    }
    return true;
}

bool CPostacMgr::CheckContact(strpostac* character) {
    NoteCall("CPostacMgr::CheckContact");
    if (!character || character->bPartnerRunning) return false;
    strpostac& c = *character;
    if (!HasContactPhases(&c) || !c.IsLiving() || MainGame.WorldFrame() <= kContactFrame || PlayerStatus.m_bDead)
        return false;
    // Without a target nothing can come close: the distance is stale or still
    // 0 (an invisible player is never chosen), and no alarm is heard.
    if (!c.hTarget) return false;

    bool close;
    if (IsTargetBehind(&c)) {
        close = c.fTargetDist < kTouchRange;
    } else if (std::fabs(GetTargetYaw(&c)) < (c.pDsc ? c.pDsc->kat_kontaktu : 0.0f)) {
        close = c.fTargetDist < (c.pDsc ? c.pDsc->odleglosc_kontaktu : 0.0f) && c.bSeesTarget;
    } else {
        close = c.fTargetDist < kTouchRange;
    }
    if (!close && !HearsAlarm(&c)) return false;
    SetFaza(&c, RandomName(c.pActFaza->on_kontakt), 0);
    return true;
}

void CPostacMgr::UpdateRotation(strpostac* character) {
    NoteCall("CPostacMgr::UpdateRotation");
    if (!character || character->bDead) return;
    strpostac& c = *character;
    if (!c.pActFaza) {
        FallbackPhase(&c);
        return;
    }
    const strFaza* phase = c.pActFaza;
    const bool client = Multi.IsClient();
    static const Vec3 kUp{0, 1, 0};

    // Where the character wants to face.
    if (c.hTarget) {
        if (phase->bot && !c.bPartnerRunning && c.bMoving) {
            // A bot walks in any direction while it faces its target: the body
            // turns from the walk by the direction it walks in.
            c.rotTarget = ERotation(client ? c.vBotDir : c.vMoveDir);
            if (c.botDir == 0) c.rotTarget.RotateAxisAngle(kUp, kPi);
            if (c.botDir == 1) c.rotTarget.RotateAxisAngle(kUp, kPi / 2);
            if (c.botDir == 3) c.rotTarget.RotateAxisAngle(kUp, -kPi / 2);
            c.vFaceDir = c.rotTarget.forward;
        }
        if (phase->obrot_do_gracza || (phase->bot && !c.bMoving)) {
            c.vFaceDir = Level(ObjectPosition(c.hTarget) - c.vPos);
            c.rotTarget = ERotation(c.vFaceDir);
        }
    }
    if (phase->obrot_do_mesha[0] && !c.bPartnerRunning) {
        if (HOBJECT mesh = Engine.FindObject(phase->obrot_do_mesha)) c.vLookMeshPos = ObjectPosition(mesh);
        c.vFaceDir = Level(c.vLookMeshPos - c.vPos);
    }
    if (c.bPartner && c.bMoving && (!c.hTarget || IsPlayerBody(c.hTarget))) c.vFaceDir = Level(c.vMoveDir);

    // The body turns towards it gradually.
    if (Length(c.vFaceDir - c.vFaceDirSmooth) > kFaceChange) {
        c.rotTarget = ERotation(c.vFaceDir);
        const float rate = phase->mod_obrotu != 0 ? phase->mod_obrotu : 1.0f;
        c.rotCurrent.SlerpTo(&c.rotTarget, std::clamp(fFrameTime * 0.5f * rate, kSlerpMin, kSlerpMax));
        c.vFaceDirSmooth = Normalize(c.rotCurrent.forward);
    }

    // The spine turns towards the target on its own.
    ESkinMesh* skin = SkinMeshOf(c.hObject);
    if (phase->bot && c.hTarget && !c.bPartnerRunning) {
        c.fYawTurn = -GetTargetYaw(&c);
        if (skin) {
            skin->SetAimPitch(c.fYawTurn);
            skin->SetAimPitchSpeed(kAimRate);
        }
    } else if (!phase->pionowy_skret_do_gracza) {
        c.fYawTurn = 0;
        if (skin) {
            skin->SetAimPitch(0);
            skin->SetAimPitchSpeed(kAimRate);
        }
    }

    // A client's bots face the local player while they stand, else their walk.
    if (client) {
        c.vFaceDir = (phase->bot || !c.bMoving) ? Level(Player.Position() - c.vPos) : Level(c.vMoveDir);
        c.rotTarget = ERotation(c.vFaceDir);
        c.rotCurrent.SlerpTo(&c.rotTarget, kClientSlerp);
        if (skin) skin->SetAimPitch(0);
    }
}

void CPostacMgr::UpdateTurns(strpostac* character) {
    NoteCall("CPostacMgr::UpdateTurns");
    if (!character || !character->pActFaza) return;
    strpostac& c = *character;
    const strFaza* phase = c.pActFaza;
    ESkinMesh* skin = SkinMeshOf(c.hObject);
    const bool horizontal = phase->poziomy_skret_do_gracza;
    const bool vertical = phase->pionowy_skret_do_gracza;

    if ((!horizontal && !vertical && !phase->bot) || (!c.bApproaching && vertical)) {
        c.fYawTurn = 0;
        c.fPitchTurn = 0;
        if (skin) {
            skin->SetAimYaw(0);
            skin->SetAimPitch(0);
        }
        return;
    }
    // The spine's pitch pair takes the horizontal turn and its yaw pair the vertical one.
    if (horizontal) {
        c.fYawTurn = -GetTargetYaw(&c);
        if (skin) {
            skin->SetAimPitch(c.fYawTurn);
            skin->SetAimPitchSpeed(kAimRate);
        }
    }
    if (vertical || (phase->bot && c.bSeesTarget)) {
        c.fPitchTurn = GetTargetPitch(&c);
        if (skin) {
            skin->SetAimYaw(c.fPitchTurn);
            skin->SetAimYawSpeed(kAimRate);
        }
    } else {
        c.fPitchTurn = 0;
        if (skin) skin->SetAimYaw(0);
    }
}

void CPostacMgr::SetPosition(strpostac* character, const Vec3* position, const ERotation* orientation) {
    NoteCall("CPostacMgr::SetPosition");
    if (!character || !position || !orientation) return;
    strpostac& c = *character;
    // The body stands upright whatever the orientation's slope.
    const Vec3 facing = Level(orientation->forward);
    const ERotation level(facing);
    const bool moved = Length(*position - c.vLastPos) > kMoveThreshold;
    const bool turned = Length(facing - c.vLastFace) > kTurnThreshold;

    if (moved && turned) {
        Engine.SetObjectPositionAndRotation(c.hObject, position, &level);
        c.vLastPos = *position;
    } else {
        if (moved) {
            Engine.SetObjectPosition(c.hObject, position);
            c.vLastPos = *position;
        }
        Engine.SetObjectRotation(c.hObject, &level);
    }
    c.vLastFace = facing;
    // Rebuilding the skeleton is the costly part: small moves and turns skip it.
    if (moved || turned) Engine.UpdateSkinMeshMatrices(c.hObject);
}

void CPostacMgr::UpdatePozycjeGanow(strpostac* character) {
    NoteCall("CPostacMgr::UpdatePozycjeGanow");
    if (!character || !character->IsLiving() || !character->pActFaza || !character->pWeapon) return;
    strpostac& c = *character;
    TraceTechs("UpdatePozycjeGanow");
    const char* socket = c.pDsc ? c.pDsc->socket_weapon : "";
    if (socket[0]) {
        if (!Engine.GetSocketPosition(c.hObject, socket, &c.vWeaponPos, &c.rotWeapon)) {
            Console.PrintConcat4("brak socketa broni", socket, " u ", c.name);
            c.bHideWeapon = true;
            return;
        }
    } else {
        c.vWeaponPos = Raised(c.vPos, c.pActFaza->mod_y);
    }
    TraceTechs("Przed Engine.SetPosition");
    TraceTechs("Przed Engine.SetRotation");
    Engine.SetObjectPositionAndRotation(c.pWeapon->object, &c.vWeaponPos, &c.rotWeapon);
    c.bWeaponPlaced = true;
    TraceTechs("wychodze z UpdatePozycjeGanow");
}

void CPostacMgr::UpdateJazde(strpostac* character) {
    NoteCall("CPostacMgr::UpdateJazde");
    if (!character || !character->hTarget) return;
    strpostac& c = *character;
    c.bRiding = false;
    const strFaza* phase = c.pActFaza;
    if (!phase || !phase->jedzie_na[0]) return;

    // A rider has no route of its own.
    c.pointIndex = 0;
    c.placeCount = 0;
    c.pointCount = 0;
    c.pActPath = nullptr;
    c.pActPlace = nullptr;
    HOBJECT ridden = Engine.FindObject(phase->jedzie_na);
    if (!ridden) {
        if (phase->on_brak_jedzie[0]) SetFaza(&c, phase->on_brak_jedzie, 0);
        return;
    }
    c.bRiding = true;
    Vec3 position = ObjectPosition(ridden);
    ERotation orientation;
    Engine.GetObjectRotation(ridden, &orientation);
    if (phase->jedzie_na_socket[0]) Engine.GetSocketPosition(ridden, phase->jedzie_na_socket, &position, nullptr);
    c.vPos = position;
    if (phase->obrot_do_gracza) orientation = ERotation(Level(ObjectPosition(c.hTarget) - position));
    if (phase->obrot_do_mesha[0] && !c.bPartnerRunning) {
        if (!Engine.FindObject(phase->obrot_do_mesha))
            Console.PrintConcat3("Obrot do mesha ", phase->obrot_do_mesha, " - nie ma mesha!");
        orientation = ERotation(Level(c.vLookMeshPos - position));
    }
    c.rotTarget = c.rotCurrent = orientation;
    Engine.SetObjectPositionAndRotation(c.hObject, &position, &orientation);
}

int CPostacMgr::ProbeGround(Vec3* point) {
    NoteCall("CPostacMgr::ProbeGround");
    if (!point) return 0;
    const SegmentHit hit =
        IntersectSegment.GroundBelow(*point, kProbeAbove, kProbeBelow, {.m_pFilter = FilterStaticMeshes});
    if (!hit.m_bHit) return 0;
    *point = hit.m_vPoint;
    if (hit.m_iTexture >= unsigned(MAX_TEXTURES)) return 0;
    const strtexture* texture = Renderer.GetTextureByID(hit.m_iTexture);
    return texture ? texture->m_iMaterial : MATERIAL_CEMENT;
}

bool CPostacMgr::StartFlee(strpostac* character) {
    NoteCall("CPostacMgr::StartFlee");
    if (!character) return false;
    strpostac& c = *character;
    if (c.bDead || c.bGhost || c.bPartnerRunning || c.bOnBezier) return false;

    HOBJECT hazard = nullptr;
    for (HOBJECT h : hazards) {
        if (h && Length(ObjectPosition(h) - c.vPos) < std::max(kHazardNear, kHazardRadii * BoundingRadius(h))) {
            hazard = h;
            break;
        }
    }
    if (!hazard) return false;

    // Away from the hazard; failing that to the player, or at least towards them.
    const Vec3 away = c.vPos + Normalize(c.vPos - ObjectPosition(hazard)) * kFleeDistance;
    const Vec3 player = Player.Position();
    const Vec3 towardPlayer = c.vPos + Normalize(player - c.vPos) * kFleeDistance;
    c.placeCount = 0;
    for (const Vec3* goal : {&away, &player, &towardPlayer}) {
        PathMgr.FillPathTo(c.pActPlace, goal, &c, CPathMgr::kMaxRoutePlaces);
        if (c.placeCount >= 2) break;
    }
    if (c.placeCount < 2) return false;

    StartPath(&c);
    c.bFleeing = true;
    return true;
}
