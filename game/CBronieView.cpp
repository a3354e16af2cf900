// How the weapon is seen: aiming and its field of view, the scopes, the depth
// of field, the model's place in front of the camera with its bob and sway,
// and the bullet holes shots leave on the world.
#include "game/CBronie.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "input/EInput.h"
#include "render/CFX.h"
#include "render/EPostProcess.h"
#include "render/ERenderer.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAimRise = 4.0f;              // aim blend per second while aiming
constexpr float kAimFall = 3.0f;              // and while not
constexpr float kScopeFov = 0.2f;             // field of view through a scope at full aim
constexpr float kBaseCoC = 5.0f;              // depth of field: 5 + aim blend, up to 7
constexpr float kMaxCoC = 7.0f;
constexpr float kScopeCoC = 20.0f;
constexpr float kWideCoC = 2.0f;              // wider screens take a larger circle
constexpr float kMediumCoC = 1.6f;
constexpr int32_t kWideScreen = 1280;
constexpr int32_t kMediumScreen = 1024;

constexpr float kBobDelay = 0.26f;            // a step or a stop takes this long to show
constexpr float kBobRise = 1.4f;
constexpr float kBobFall = 3.0f;
constexpr float kMaxBob = 0.8f;
constexpr float kBobDropFrom = 0.3f;          // the model sinks by the bob above this
constexpr float kAimBobScale = 0.05f;         // the walking sway left at full aim
constexpr float kSwitchDrop = 8.0f;           // units the model sinks over a switch
constexpr float kLoweredDrop = 6.0f;          // and for the grenade hand

constexpr float kSwayPerYaw = 0.05f;
constexpr float kMaxSway = 0.07f;
constexpr float kFastTurn = 0.04f;            // a frame's turn that counts as turning
constexpr float kSwayHold = 0.15f;            // still time before the sway returns
constexpr float kSwayReturn = 0.2f;           // per second
constexpr float kTurnWobble = 6.0f;           // the wobble of a long turn: sin(turning x 6) x 0.01
constexpr float kTurnWobbleSize = 0.01f;

// Where the grenade hand sits from the camera: forward, right, up (and lower
// by 6 for each unit it is hidden).
constexpr float kHandForward = 1.2f;
constexpr float kHandRight = 1.03f;
constexpr float kHandUp = -0.9f;
constexpr float kHandHiddenDrop = 6.0f;

constexpr float kHoleLift = 0.3f;             // off the surface, so it is not hidden in it
constexpr float kHoleScatter = 0.4f;          // up to 0.2 either way on each axis
constexpr float kHoleLife = 12.0f;
constexpr float kHoleSize = 6.0f;
constexpr float kFloorNormalY = 0.95f;        // steeper normals lie flat

// The settings' field of view in use; the projection follows once the world
// is drawn.
void SetFieldOfView(float fov) {
    GameSettings.m_fCurrentFOV = fov;
    if (Engine.WorldReady()) Camera.SetupCamera();
}

void ShowObject(HOBJECT h, bool shown) {
    if (h) Engine.SetObjectFlags(h, shown ? OF_VISIBLE : 0u, OF_VISIBLE);
}

// Objects a hole would not stay on: they move, fall apart or are water.
bool HoldsHoles(const IntersectResult& hit) {
    HOBJECT h = hit.m_hObject;
    if (!h || !h->m_bUsed || h->m_nType != OT_MESH || h->pPhysicsBody) return false;
    if (h->pDeathParams) {
        Console.Print("jest death params, wychodze");
        return false;
    }
    if (const ActionParams* action = h->pActionParams;
        action && action->enabled && (action->moving[0] != 0 || action->moving[1] != 0 || action->moving[2] != 0))
        return false;
    if (h->m_Bezier.enabled || Engine.GetBezierMovingState(h) != 0) return false;
    const strtexture* texture = Renderer.GetTextureByID(hit.m_iTexture);
    return !(texture && texture->m_iMaterial == kMaterialWater);
}

}  // namespace

void CBronie::ToggleAim() {
    if (!m_pCurrentWeapon) return;
    if (m_iAction != kActionNone && m_fAimBlend == 0.0f) return;
    switch (m_iAction) {
    case kActionReload:
    case kActionSwitch:
    case kActionMelee:
    case kActionGrenadeRaise:
    case kActionGrenadeHold:
    case kActionGrenadeThrow:
    case kActionGrenadeLower: return;
    default: break;
    }
    m_bAiming = !m_bAiming;
    if (m_bAiming && m_fAimBlend == 0.0f && m_pCurrentWeapon->desc)
        PlayAnimation(m_pCurrentWeapon->desc->Anim_Aim, false);
}

void CBronie::UpdateAimBlend() {
    if (!m_pCurrentWeapon) return;
    const float before = m_fAimBlend;
    if (m_bAiming) {
        m_fAimBlend = std::min(1.0f, m_fAimBlend + kAimRise * m_fFrameTime);
    } else {
        m_fAimBlend = std::max(0.0f, m_fAimBlend - kAimFall * m_fFrameTime);
        if (before > 0.0f && m_fAimBlend == 0.0f && m_iAction == kActionNone && m_pCurrentWeapon->desc)
            PlayAnimation(m_pCurrentWeapon->desc->Anim_Idle, true);
    }
    if (m_bFovRefresh || m_fAimBlend != before) {
        SetFieldOfView(GameSettings.FOV - m_fAimBlend * m_pCurrentWeapon->aimFov);
        m_bFovRefresh = false;
    }
}

void CBronie::UpdateDepthOfField() {
    float size = std::clamp(kBaseCoC + m_fAimBlend, kBaseCoC, kMaxCoC);
    if (GameSettings.screenwidth >= kWideScreen) size *= kWideCoC;
    else if (GameSettings.screenwidth >= kMediumScreen) size *= kMediumCoC;
    if (IsScoped()) size = kScopeCoC;
    if (!Engine.CameraForced()) PostProcess.SetCoCSize(size);
}

void CBronie::UpdateScope() {
    Panel.SetScopes(false, false);
    HOBJECT model = m_pCurrentWeapon ? m_pCurrentWeapon->model : nullptr;
    // Shown again once the scope is left (in free flight too).
    ShowObject(model, true);
    if (!IsScoped()) return;
    const ItemDescription& desc = *m_pCurrentWeapon->desc;
    ShowObject(model, false);
    Panel.SetScopes(desc.Snajper_Celownik, desc.Super_Snajper_Celownik);
    SetFieldOfView(kScopeFov);
    // The next update puts the aimed field of view back first, then this again.
    m_bFovRefresh = true;
}

bool CBronie::IsScoped() const {
    if (!m_pCurrentWeapon || !m_pCurrentWeapon->desc || m_fAimBlend < 1.0f) return false;
    return m_pCurrentWeapon->desc->Snajper_Celownik || m_pCurrentWeapon->desc->Super_Snajper_Celownik;
}

bool CBronie::CanAim() const { return m_pCurrentWeapon && m_pCurrentWeapon->hasAim; }

float CBronie::GetSlowDown() const {
    return m_pCurrentWeapon && m_pCurrentWeapon->desc ? m_pCurrentWeapon->desc->slow_down : 0.0f;
}

void CBronie::PlaceWeapon(const Vec3* eye, const ERotation* view, float swayX, float swayY) {
    if (!view) return;
    // The player's camera reads this back even with empty hands.
    m_WeaponOrientation = *view;
    if (!m_pCurrentWeapon || !eye) return;
    const ItemInstance& weapon = *m_pCurrentWeapon;
    const Vec3& origin = *eye;

    // Between where the weapon is carried and where it is aimed from.
    const float drop = std::max(0.0f, m_fBob - kBobDropFrom);
    Vec3 right = view->right, up = view->up, forward = view->forward;
    const Vec3 carried = origin + right * (swayX * weapon.movement + weapon.carriedPos.x) +
                         up * (swayY * weapon.movement + weapon.carriedPos.y - drop) +
                         forward * weapon.carriedPos.z;
    const Vec3 aimed = origin + right * (swayX * kAimBobScale + weapon.aimPos.x) +
                       up * (swayY * kAimBobScale + weapon.aimPos.y) + forward * weapon.aimPos.z;
    Vec3 position = carried + (aimed - carried) * m_fAimBlend;
    position -= up * (kSwitchDrop * m_fSwitchProgress);

    // Turning swings the weapon a little behind the view.
    const float swing = (1.0f - m_fAimBlend) * m_fSway + std::sin(m_fTurningTime * kTurnWobble) * kTurnWobbleSize;
    m_WeaponOrientation.RotateAxisAngle(m_WeaponOrientation.up, swing);
    right = m_WeaponOrientation.right;
    up = m_WeaponOrientation.up;
    forward = m_WeaponOrientation.forward;

    m_fRecoil = std::max(0.0f, m_fRecoil - m_fRecoilDecay * m_fFrameTime);

    // Down out of the way on a ladder and while the grenade hand is up.
    position -= (up + forward) * PlayerInternal::LadderWeaponBlend();
    position -= up * (kLoweredDrop * m_fWeaponLowered);

    if (m_hGrenadeHand) {
        if (m_bHandShown) {
            const Vec3 hand = origin + forward * kHandForward + right * kHandRight +
                              up * (kHandUp - kHandHiddenDrop * m_fHandHidden);
            ShowObject(m_hGrenadeHand, true);
            Engine.SetObjectPositionAndRotation(m_hGrenadeHand, &hand, &m_WeaponOrientation);
            Engine.UpdateSkinMeshMatrices(m_hGrenadeHand);
        } else {
            ShowObject(m_hGrenadeHand, false);
        }
    }

    m_vWeaponPosition = position;
    if (weapon.model) {
        Engine.SetObjectPositionAndRotation(weapon.model, &position, &m_WeaponOrientation);
        Engine.UpdateSkinMeshMatrices(weapon.model);
    }
}

void CBronie::UpdateBob() {
    const bool moving = (Player.IsRunning() && Player.IsMovingOnGround()) || !Player.IsOnGround();
    if (moving) {
        m_fMovingTime += m_fFrameTime;
        m_fStandingTime = 0.0f;
        if (m_fMovingTime > kBobDelay) m_fBob = std::min(kMaxBob, m_fBob + kBobRise * m_fFrameTime);
    } else {
        m_fStandingTime += m_fFrameTime;
        m_fMovingTime = 0.0f;
        if (m_fStandingTime > kBobDelay) m_fBob = std::max(0.0f, m_fBob - kBobFall * m_fFrameTime);
    }
}

void CBronie::UpdateSway() {
    m_fPreviousYaw = m_fCurrentYaw;
    m_fCurrentYaw = float(Mouse.m_Current.yaw);
    const float delta = m_fCurrentYaw - m_fPreviousYaw;
    m_fSway = std::clamp(m_fSway - delta * kSwayPerYaw, -kMaxSway, kMaxSway);
    if (std::fabs(delta) >= kFastTurn) {
        m_fStillTime = 0.0f;
        m_fTurningTime += m_fFrameTime;
        return;
    }
    if (m_fStillTime > kSwayHold) {
        const float step = kSwayReturn * m_fFrameTime;
        m_fSway = m_fSway > 0.0f ? std::max(0.0f, m_fSway - step) : std::min(0.0f, m_fSway + step);
    }
    m_fStillTime += m_fFrameTime;
    m_fTurningTime = 0.0f;
}

void CBronie::HoleSurfaceHit(const ItemDescription*, const IntersectResult* hit) {
    if (!hit || !HoldsHoles(*hit)) return;
    AddBulletHole(&hit->m_vPoint, &hit->m_vNormal);
}

void CBronie::AddBulletHole(const Vec3* point, const Vec3* normal) {
    if (!point || !normal || FX.m_nLimited >= kMaxHoles) return;
    float length = Length(*normal);
    if (length == 0.0f) length = 1.0f;
    const Vec3 n = *normal / length;

    strFXDesc hole;
    hole.type = FX_SPRITE;
    CopyText(hole.file, sizeof hole.file, kHoleTexture);
    hole.move = false;
    hole.lifeTime = kHoleLife;
    hole.scale = Vec3{kHoleSize, kHoleSize, kHoleSize};
    hole.fadeOut = true;
    hole.limited = true;
    hole.position = *point + n * kHoleLift;
    hole.position.x += RandomSpread(kHoleScatter);
    hole.position.y += RandomSpread(kHoleScatter);
    hole.position.z += RandomSpread(kHoleScatter);
    // Floors and ceilings take the flat quad; walls face the quad along the normal.
    if (std::fabs(n.y) > kFloorNormalY) {
        hole.orientation = ERotation();
        hole.flat = true;
        hole.useRotation = false;
    } else {
        hole.orientation.SetDirection(n);
        hole.useRotation = true;
    }
    FX.AddFX(&hole);
}
