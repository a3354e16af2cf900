// ELight: the typed object of an OT_LIGHT slot. The light itself (position,
// range, power, colour, lit list) lives in the slot; the payload keeps the
// light's switch and its two corona sprites, which are sprite objects of their
// own placed at the light.
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"

class ELight {
public:
    static constexpr int kSprites = 2;
    static constexpr int kSpriteNameBytes = 512;
    static constexpr uint32_t kCoronaFlags = 0x801;      // visible, no depth test for the group
    static constexpr uint32_t kCoronaFlagsOriented = 0x803;
    static constexpr uint32_t kCoronaFlags2 = 0x401;     // additive, grows with distance

    // One corona sprite drawn at the light.
    struct SpriteProps {
        bool on = false;
        char name[kSpriteNameBytes] = "";
        float width = 64.0f;
        float height = 64.0f;
        bool flag = false;          // oriented sprite (flags 0x803) instead of a billboard (0x801)
        float distance = 3000.0f;   // visible up to this distance
    };

    virtual ~ELight() = default;

    // Takes the owner slot, switches the light on and marks the owner visible.
    bool Create(HOBJECT owner);
    // Deletes both corona sprite objects.
    void Destroy();
    // The coronas follow the light.
    void SetPosition(const Vec3& p);
    void SetRotation(const ERotation& r) { m_Rotation = r; }
    void SwitchOn(bool on) { m_bOn = on; }

    // Sprite 0 or 1; another index does nothing. A null name keeps the name.
    // Switched on with a name, the corona's sprite object is made anew.
    void SetSpriteProps(bool on, const char* name, float width, float height, bool flag, float distance, int index);
    // Any output may be null; the name is copied into nameCapacity bytes.
    void GetSpriteProps(bool* on, char* name, int nameCapacity, float* width, float* height, bool* flag,
                        float* distance, int index) const;
    // The sprite object of a corona, null when it has none.
    HOBJECT GetSpriteObject(int index) const;

    HOBJECT m_hObject = nullptr;
    Vec3 m_vPosition{};
    ERotation m_Rotation{};
    bool m_bOn = true;
    SpriteProps m_Sprites[kSprites];

private:
    void DeleteSprite(int index);

    HOBJECT m_hSprites[kSprites] = {};
    PESEL m_SpritePesel[kSprites] = {};   // the sprite object's identity, so a reused slot is left alone
};
