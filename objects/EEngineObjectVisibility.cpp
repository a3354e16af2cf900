// In-view verdicts: which lights, projectors, meshes and skinned meshes the
// renderer's passes draw this frame, with their distances to the camera and
// the player, and the nearest visible lights approved for the per-light
// passes. Visibility blockers are asked only every so often.
#include "objects/EEngineObject.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "collision/ECollisionMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "level/CutScene.h"
#include "render/VisBlockers.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kLightOcclusionSpacing = 2000.0f;   // seconds between blocker tests = distance / this
constexpr float kObjectOcclusionSpacing = 4000.0f;
constexpr float kMaxObjectOcclusionTimer = 4.0f;
constexpr float kAlwaysInViewFarZ = 20000.0f;       // far distance of lights with OF2_ALWAYS_IN_VIEW
constexpr float kNearDistance = 256.0f;             // nearer objects are in view in any direction
constexpr float kMovedForRetest = 8.0f;             // a move of more than this recomputes the verdict
constexpr uint32_t kHiddenDuringForcedView = KIND_MULTI_PLAYER | KIND_AVATAR_WEAPON | KIND_HANDS_WEAPON;

bool HiddenByBlockers(const Vec3& eye, HOBJECT h) {
    return h->m_nType == OT_SKINMESH ? VisBlockers.IsSkinMeshHidden(&eye, h) : VisBlockers.IsMeshHidden(&eye, h);
}

// A static mesh takes its record's video mesh and, when it casts stencil or
// sky-light shadow volumes, the record's shadow mesh, made on first need.
void TakeMeshRecords(HOBJECT h) {
    EMesh* mesh = static_cast<EMesh*>(h->pObject);
    h->pVideoMesh = mesh ? mesh->GetVideoMesh() : nullptr;
    strmesh* record = mesh ? mesh->m_pMesh : nullptr;
    if (!record) return;
    const bool stencilShadow = (h->m_nFlags & OF_SHADOW) != 0;
    const bool skyShadow = (h->m_nFlags & OF_SKY_STENCIL) && !(h->m_nFlags2 & (OF2_NO_SKY_SHADOW | OF2_NO_SKY_LIGHT)) &&
                           GameSettings.UseSkyLight;
    if (!stencilShadow && !skyShadow) return;
    if (!record->m_pShadowMesh) {
        MeshMgr.CreateShadowData(record);
        if (!record->m_pShadowMesh) {
            Console.Print(h->m_szFileName);
            Console.Print("Creation of shadow data failed!");
        }
    }
    h->pShadowMesh = record->m_pShadowMesh.get();
}

// The distance the approved-light ranking sorts by; a broken position ranks last.
float RankDistance(HOBJECT h) {
    const float d = h->m_fCameraDistance;
    return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
}

}  // namespace

void EEngineObject::TestLightVisibility(HOBJECT h) {
    if (!h) return;
    const Vec3 camera = Camera.m_vPosition;
    const Vec3 position = h->m_vPosition;
    const float distance = Length(position - camera);
    h->m_fCameraDistance = distance;
    h->m_fPlayerDistance = Length(position - Player.Position());
    if ((h->m_nFlags2 & OF2_STENCIL_LIGHT) && !GameSettings.bUseStencilShadows) {
        h->m_bVisible = 0;
        return;
    }
    if (!GameSettings.RecalculateCamera) return;

    if (h->m_nFlags & OF_ALWAYS_TEST)
        h->m_fOcclusionTimer = -1;
    else
        h->m_fOcclusionTimer -= m_fFrameTime;
    const bool retest = h->m_fOcclusionTimer <= 0;
    if (h->m_bOccluded) {
        if (!retest) return;
        h->m_fOcclusionTimer = distance / kLightOcclusionSpacing;
        if (VisBlockers.IsSegmentBlocked(&camera, &position)) {
            h->m_bVisible = 0;
            return;
        }
        h->m_bOccluded = 0;
    } else if (retest && !(h->m_nFlags2 & OF2_NO_OCCLUSION_TEST)) {
        h->m_fOcclusionTimer = distance / kLightOcclusionSpacing;
        if (VisBlockers.IsSegmentBlocked(&camera, &position)) {
            h->m_bOccluded = 1;
            h->m_bVisible = 0;
            return;
        }
    }

    const float disappear = h->m_fDisappearRange;
    if (!(h->m_nFlags & OF_VISIBLE) || (disappear > 1 && distance > disappear)) {
        h->m_bVisible = 0;
        return;
    }
    if (disappear < 1 && distance < h->m_fRange) {
        h->m_bVisible = 1;
        return;
    }
    // The cone test as the lights have always had it: the camera's facing
    // against the light's reach to the camera's right.
    const Vec3 toCamera = Normalize(camera - position);
    const float a = Dot(toCamera, Camera.m_vForward);
    const float b = std::fabs(Dot(toCamera, position + Camera.m_vRight * h->m_fRange - camera));
    if (a - b > -0.5f) {
        h->m_bVisible = 0;
        return;
    }
    const float farZ = (h->m_nFlags2 & OF2_ALWAYS_IN_VIEW) ? kAlwaysInViewFarZ : Camera.m_fFarZ;
    h->m_bVisible = distance - h->m_fRange > farZ ? 0 : 1;
}

void EEngineObject::TestObjectVisibility(HOBJECT h) {
    if (!h) return;
    const Vec3 camera = Camera.m_vPosition;
    Vec3 position = h->m_vPosition;
    // A character is measured where its skeleton stands.
    if ((h->m_nKind & (KIND_CHARACTER | KIND_DEAD_CHARACTER)) && h->m_nType == OT_SKINMESH && h->pObject)
        position = static_cast<const ESkinMesh*>(h->pObject)->m_vPosition;
    const float distance = Length(position - camera);
    h->m_fCameraDistance = distance;
    h->m_fPlayerDistance = Length(position - Player.Position());
    h->m_bInFront = Dot(Normalize(camera - position), Camera.m_vForward) <= 0 ? 1 : 0;
    if (h->m_bWorldObject) h->m_nFlags2 &= ~OF2_SHADOW_W;
    if (!GameSettings.RecalculateCamera) return;

    if ((CutScene.IsPlaying() || Engine.CameraForced()) && (h->m_nKind & kHiddenDuringForcedView)) {
        h->m_bVisible = 0;
        return;
    }

    h->m_fOcclusionTimer = std::min(h->m_fOcclusionTimer, kMaxObjectOcclusionTimer);
    if (h->m_nFlags & OF_ALWAYS_TEST)
        h->m_fOcclusionTimer = -1;
    else
        h->m_fOcclusionTimer -= m_fFrameTime;
    const bool runOut = h->m_fOcclusionTimer <= 0;
    const float restart = std::min(distance / kObjectOcclusionSpacing, kMaxObjectOcclusionTimer);
    if (h->m_bOccluded) {
        // An occluded object keeps its verdict until its timer runs out or
        // everything is refreshed.
        if (!runOut && !m_bRefresh) return;
        h->m_fOcclusionTimer = restart;
        if (HiddenByBlockers(camera, h)) {
            h->m_bVisible = 0;
            return;
        }
        h->m_bOccluded = 0;
    } else if (runOut && !(h->m_nFlags2 & OF2_NO_OCCLUSION_TEST)) {
        h->m_fOcclusionTimer = restart;
        if (MainGame.WorldFrame() > kActionsFrame && HiddenByBlockers(camera, h)) {
            h->m_bOccluded = 1;
            h->m_bVisible = 0;
            return;
        }
    }

    const bool visibilityChanged = ((h->m_nFlags & OF_VISIBLE) != 0) != (h->m_bVisibleLastFrame != 0);
    const bool moved = Length(h->m_vPosition - h->m_vLastPosition) > kMovedForRetest;
    if (!m_bRefresh && !visibilityChanged && !moved) return;
    if (h->m_nType == OT_MESH) {
        TakeMeshRecords(h);
        if (!h->pVideoMesh) {
            h->m_bVisible = 0;
            return;
        }
    }
    bool inView = false;
    if (h->m_nFlags & OF_VISIBLE) {
        const float range = h->m_fRange;
        const float disappear = h->m_fDisappearRange;
        inView = (h->m_nFlags2 & OF2_ALWAYS_IN_VIEW) || distance < kNearDistance || distance < range ||
                 ((disappear <= 1 || distance - range <= disappear) && distance - range <= Camera.m_fFarZ &&
                  m_pViewFinder && CollisionMgr.IsObjectInFinder(m_pViewFinder, h, FINDER_LEVEL_OBJECTS_AABB));
    }
    h->m_bVisible = inView ? 1 : 0;
}

void EEngineObject::SelectApprovedLights() {
    const Vec3 position = Camera.m_vPosition;
    const Vec3 forward = Camera.m_vForward;
    if (Length(position - m_vApprovedCameraPosition) <= kMovedDistance &&
        Length(forward - m_vApprovedCameraForward) <= kMovedForward)
        return;
    m_vApprovedCameraPosition = position;
    m_vApprovedCameraForward = forward;

    HOBJECT candidates[kSpriteSlotsFirst - kLightSlotsFirst];
    int count = 0;
    for (int i = kLightSlotsFirst; i < kSpriteSlotsFirst; ++i) {
        HOBJECT h = Engine.GetObject(i);
        h->m_bApprovedLight = 0;
        if (h->m_bUsed && (h->m_nType == OT_LIGHT || h->m_nType == OT_PROJECTOR) && h->m_bVisible)
            candidates[count++] = h;
    }
    // Nearest first; of two at the same distance the later slot ranks first.
    std::sort(candidates, candidates + count, [](HOBJECT a, HOBJECT b) {
        const float da = RankDistance(a), db = RankDistance(b);
        return da != db ? da < db : a->m_nIndex > b->m_nIndex;
    });
    const int approved = std::min(count, std::clamp(int(GameSettings.NumApprovedLights), 0, kMaxApprovedLights));
    for (int i = 0; i < approved; ++i) candidates[i]->m_bApprovedLight = 1;
}
