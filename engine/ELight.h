// ELight: the typed object of an OT_LIGHT. A stand-in doing the least until the
// lights are built: it keeps its placement and its switch.
#pragma once
#include "app/ERotation.h"
#include "engine/ObjectSlot.h"

class ELight {
public:
    virtual ~ELight() = default;

    bool Create(HOBJECT owner) { m_hObject = owner; return true; }
    void Destroy() {}
    void SetPosition(const Vec3& p) { m_vPosition = p; }
    void SetRotation(const ERotation& r) { m_Rotation = r; }
    void SwitchOn(bool on) { m_bOn = on; }

    HOBJECT m_hObject = nullptr;
    Vec3 m_vPosition{};
    ERotation m_Rotation{};
    bool m_bOn = true;
};
