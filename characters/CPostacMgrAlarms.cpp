// Alarms: noises and sightings the characters notice. The player's weapon
// light, hits, deaths, explosions and contacts raise them; each lives a few
// character updates and is heard, or seen, by whoever is near enough.
#include "characters/CPostacMgr.h"

#include "base/GameSettings.h"
#include "characters/CPostacMgrInternal.h"
#include "game/CMainGame.h"
#include "render/CFX.h"

namespace {

// Nobody notices anything while the world is still settling in.
constexpr uint32_t kFirstAlarmFrame = 150;
// The facing test looks from this far above a character's feet (the ears
// stand at kEyeHeight).
constexpr float kFacingEyeHeight = 128.0f;
// A radius or range of 1 or less means the alarm has no such reach.
constexpr float kNoReach = 1.0f;

// True when nothing stands between the two points. The target and the
// character's own body never block, nor do characters living or dead; effect
// meshes block only when `effectsBlock`.
bool NothingBetween(const strpostac& c, const Vec3& from, const Vec3& to, bool effectsBlock) {
    Vec3 a = from, b = to;   // the test writes the hit point and normal into them
    return !FX.FindSegmentHit(&a, &b, c.hTarget, !effectsBlock, c.hObject, true, true);
}

// The alarm lies in front of the character: its direction from the eye makes
// an angle below 90 degrees with the wanted facing.
bool InFront(const strpostac& c, const Vec3& position) {
    const Vec3 eye = c.vPos + Vec3{0, kFacingEyeHeight, 0};
    return Dot(Normalize(position - eye), Normalize(c.rotTarget.forward)) > 0;
}

}  // namespace

void CPostacMgr::AddAlarm(const Vec3* position, float hearingRadius, float clearLineRadius, float sightRange,
                          int32_t lifetime) {
    if (!position) return;
    for (strAlarm& a : alarms) {
        if (a.used) continue;
        a = strAlarm{};
        a.used = true;
        a.position = *position;
        a.hearingRadius = hearingRadius;
        a.clearLineRadius = clearLineRadius;
        a.sightRange = sightRange;
        // One more than asked: raised between two character updates, the alarm
        // is still noticed in the update that follows its last counted one.
        a.lifetime = lifetime + 1;
        return;
    }
}

void CPostacMgr::ClearAlarms() {
    for (strAlarm& a : alarms) a = strAlarm{};
}

void CPostacMgr::TnijAlarmy() {
    for (strAlarm& a : alarms) {
        if (!a.used) continue;
        if (--a.lifetime <= 0) a = strAlarm{};
    }
}

bool CPostacMgr::HearsAlarm(strpostac* character) {
    if (!character || GameSettings.Invisible || MainGame.WorldFrame() < kFirstAlarmFrame || !character->hTarget)
        return false;
    const strpostac& c = *character;
    const bool deaf = c.pDsc && c.pDsc->deaf;
    const Vec3 ear = c.vPos + Vec3{0, kEyeHeight, 0};
    for (const strAlarm& a : alarms) {
        if (!a.used) continue;
        const float d = Length(a.position - ear);
        if (!deaf && d < a.hearingRadius) return true;
        if (!deaf && a.clearLineRadius > kNoReach && d < a.clearLineRadius &&
            NothingBetween(c, a.position, ear, false))
            return true;
        // Deafness stops noises, not sightings.
        if (a.sightRange > kNoReach && a.sightRange > d && InFront(c, a.position) &&
            NothingBetween(c, a.position, c.vPos, true))
            return true;
    }
    return false;
}
