// ELight: the typed object of an OT_LIGHT. A stand-in doing the least until the
// lights are built: it keeps its placement, its switch and the settings of its
// two corona sprites.
#pragma once
#include "app/ERotation.h"
#include "app/TextUtils.h"
#include "engine/ObjectSlot.h"

class ELight {
public:
    static constexpr int kSprites = 2;
    static constexpr int kSpriteNameBytes = 512;

    // One corona sprite drawn at the light.
    struct SpriteProps {
        bool on = false;
        char name[kSpriteNameBytes] = "";
        float width = 0;
        float height = 0;
        bool flag = false;
        float distance = 0;   // visible up to this distance
    };

    virtual ~ELight() = default;

    bool Create(HOBJECT owner) { m_hObject = owner; return true; }
    void Destroy() {}
    void SetPosition(const Vec3& p) { m_vPosition = p; }
    void SetRotation(const ERotation& r) { m_Rotation = r; }
    void SwitchOn(bool on) { m_bOn = on; }

    // Sprite 0 or 1; another index does nothing. A null name keeps the name.
    void SetSpriteProps(bool on, const char* name, float width, float height, bool flag, float distance, int index) {
        if (index < 0 || index >= kSprites) return;
        SpriteProps& s = m_Sprites[index];
        s.on = on;
        if (name) CopyText(s.name, sizeof s.name, name);
        s.width = width;
        s.height = height;
        s.flag = flag;
        s.distance = distance;
    }
    // Any output may be null; the name is copied into nameCapacity bytes.
    void GetSpriteProps(bool* on, char* name, int nameCapacity, float* width, float* height, bool* flag,
                        float* distance, int index) const {
        if (index < 0 || index >= kSprites) return;
        const SpriteProps& s = m_Sprites[index];
        if (on) *on = s.on;
        if (name && nameCapacity > 0) CopyText(name, size_t(nameCapacity), s.name);
        if (width) *width = s.width;
        if (height) *height = s.height;
        if (flag) *flag = s.flag;
        if (distance) *distance = s.distance;
    }

    HOBJECT m_hObject = nullptr;
    Vec3 m_vPosition{};
    ERotation m_Rotation{};
    bool m_bOn = true;
    SpriteProps m_Sprites[kSprites];
};
