// What the crosshair finds each frame: the object it aims at (a friend, an
// enemy, something the use key can trigger) and the item the use key picks up.
#include "game/CPlayer.h"

#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "ui/Panel.h"

namespace {

// The spot of the weapon light wakes characters who see it.
constexpr float kLightSpotClearLine = 320.0f;
constexpr float kLightSpotSight = 640.0f;
constexpr int32_t kLightSpotLife = 1;
// The display maximum of an aimed partner's health.
constexpr float kWeakPartnerMeter = 5.0f;
constexpr float kPartnerMeter = 1000.0f;

// What the HUD says about the aimed object: friend or enemy, a team mate's
// name, a partner's health.
void MarkTarget(HOBJECT h) {
    const bool remotePlayer = h->m_nKind == KIND_MULTI_PLAYER;
    const bool isFriend = remotePlayer ? Multi.IsTeammate(h) : h->m_bSide != 0;
    if (!isFriend) {
        if (remotePlayer || h->m_nKind == KIND_CHARACTER) Panel.SetTargetEnemy(true);
        return;
    }
    Panel.SetTargetFriend(true);
    if (remotePlayer) Panel.SetTargetPlayer(h);
    const strpostac* character = PostacMgr.FindCharacterByObject(h);
    if (character && character->pDsc && character->pDsc->partner) {
        Panel.SetTargetMeter(character->fHealth, character->pDsc->weak ? kWeakPartnerMeter : kPartnerMeter);
    }
}

}  // namespace

void CPlayer::UpdateActionDetection() {
    Panel.SetTargetFriend(false);
    Panel.SetTargetEnemy(false);
    if (m_bOnLadder) {
        // Hands on the rungs: nothing can be used.
        m_hUseTarget = nullptr;
        Panel.SetUseState(0);
        return;
    }
    Panel.ClearTargetName();
    Panel.ClearTargetMeter();

    // The crosshair's ray runs from the eye as far as the camera sees.
    Vec3 eye;
    Camera.GetPosition(&eye);
    float farZ = 0;
    Camera.GetFarZ(&farZ);
    const Vec3 end = eye + Camera.m_vForward * farZ;
    Panel.SetUseState(0);
    m_hUseTarget = nullptr;
    const SegmentHit hit = IntersectSegment.FirstHit(eye, end, {.m_pFilter = FilterExcludeSelf, .m_hUser = m_hBody});
    if (!hit.m_bHit) {
        m_fAimDistance = farZ;
        m_vAimPoint = end;
        return;
    }
    m_vAimPoint = hit.m_vPoint;
    m_fAimDistance = Length(m_vAimPoint - eye);

    if (Bronie.m_pCurrentWeapon && Bronie.m_bLightOn)
        PostacMgr.AddAlarm(&m_vAimPoint, 0.0f, kLightSpotClearLine, kLightSpotSight, kLightSpotLife);

    const HOBJECT target = hit.m_hObject;
    if (target) MarkTarget(target);
    if (m_fAimDistance > kUseReach || !target || target->m_nType == OT_LIGHT || target->m_nType == OT_PROJECTOR)
        return;
    Panel.SetUseState(EngineObject.GetActionAvailability(target));
    if (Panel.UseState() == 1) m_hUseTarget = target;
}

void CPlayer::UpdatePickupDetection() {
    Panel.SetPickupTarget(nullptr);
    m_hPickupTarget = nullptr;
    Vec3 eye;
    Camera.GetPosition(&eye);
    const Vec3 forward = Camera.m_vForward;

    // The item nearest the view's axis wins; of two equally near the later
    // in the table.
    const ItemInstance* winner = nullptr;
    float bestCosine = 0;
    for (ItemInstance& item : ItemMgr.m_Items) {
        if (!item.used || item.state != ItemInstance::kStateInWorld || !item.object) continue;
        Vec3 at;
        Engine.GetObjectPosition(item.object, &at);
        const Vec3 toItem = at - eye;
        const float distance = Length(toItem);
        if (distance > kPickupReach || distance <= 0) continue;
        const float cosine = Dot(forward, toItem) / distance;
        if (cosine < kPickupCone || (winner && cosine < bestCosine)) continue;
        // The clear line and the item's use to the player cost a query: asked last.
        if (!ItemMgr.CanPickUp(&item)) continue;
        winner = &item;
        bestCosine = cosine;
    }
    if (!winner) return;
    m_hPickupTarget = winner->object;
    Panel.SetPickupTarget(winner->object);
}
