// What the hit and death tests share: weapons made by hand in the item list,
// a bullet's hit record on a character's body, and a look at the alarms.
#pragma once
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "game/CItemMgr.h"
#include "render/CFX.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace hitstest {

// A weapon kind: the player's damage, a character's and the partner's.
inline ItemDescription& Weapon(const char* name, float hit, float enemyHit = 0, float partnerHit = 0) {
    ItemDescription& w = *ItemMgr.AddDescription();
    CopyText(w.Name, sizeof w.Name, name);
    w.Weapon = true;
    w.Hit = hit;
    w.Enemy_Hit = enemyHit;
    w.Partner_Hit = partnerHit;
    return w;
}

// A body-hit effect that counts as explosive for armour, yet is too weak to
// set off a blast of its own when it starts.
inline const strFXDesc* ExplosiveBodyHit() {
    static strFXDesc fx = [] {
        strFXDesc d{};
        d.type = FX_NONE;
        d.lifeTime = 1;
        CopyText(d.name, sizeof d.name, "odlamki");
        d.explosionPower = 0.0005f;
        return d;
    }();
    return &fx;
}

// A bullet that hit the character's body in a zone, 100 above its feet.
inline IntersectResult HitOn(const strpostac& c, int32_t zone = ZONE_OTHER) {
    IntersectResult hit;
    hit.m_bHit = 1;
    hit.m_hObject = c.hObject;
    hit.m_iZone = zone;
    hit.m_vPoint = c.vPos + Vec3{0, 100, 0};
    hit.m_vSegmentStart = c.vPos + Vec3{0, 100, -500};
    hit.m_vSegmentEnd = c.vPos + Vec3{0, 100, 500};
    return hit;
}

inline std::vector<strAlarm> UsedAlarms() {
    std::vector<strAlarm> used;
    for (const strAlarm& a : PostacMgrTestAccess::Alarms())
        if (a.used) used.push_back(a);
    return used;
}

// A character made from a description read in the world's script.
inline strpostac& Made(const char* description, const Vec3& at, const char* name = nullptr) {
    strpostac* c = charworld::CharacterWorld::Make(description, at, name);
    EXPECT_NE(c, nullptr) << description;
    EXPECT_NE(c ? c->hObject : nullptr, nullptr) << description;
    return *c;
}

}  // namespace hitstest
