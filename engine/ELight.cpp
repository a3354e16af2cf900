// The light payload: its switch and its two corona sprite objects.
#include "engine/ELight.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"

// Runs a light's payload: the on switch, a copy of the position and up to two corona sprites,
// which are separate engine objects. SetSpriteProps stores a corona's settings, deletes its old
// sprite and, when switched on, adds a new one at the light's position. The handle and the
// sprite's m_Pesel are kept together, and GetSpriteObject checks both before SetPosition or
// DeleteSprite touches the object. Create has to come first, since it supplies the owner and the
// starting position; Destroy removes both sprites.
bool ELight::Create(HOBJECT owner) {
    TraceTechs("ELight::Create");
    m_hObject = owner;
    m_bOn = true;
    if (owner) {
        owner->m_bVisible = 1;
        m_vPosition = owner->m_vPosition;
    }
    TraceTechs("exiting ELight::Create");
    return true;
}

void ELight::Destroy() {
    TraceTechs("ELight::Destroy");
    if (!g_pD3DInterface) Console.Print("No fakin interface!");
    TraceTechs("ELight::Destroy 1");
    DeleteSprite(0);
    TraceTechs("ELight::Destroy 2");
    DeleteSprite(1);
    TraceTechs("ELight::Destroy exit");
}

void ELight::SetPosition(const Vec3& p) {
    m_vPosition = p;
    for (int i = 0; i < kSprites; ++i)
        if (HOBJECT sprite = GetSpriteObject(i)) Engine.SetObjectPosition(sprite, &p);
}

HOBJECT ELight::GetSpriteObject(int index) const {
    if (index < 0 || index >= kSprites) return nullptr;
    HOBJECT h = m_hSprites[index];
    // The sprite may have been deleted on its own and its slot given to
    // another object: only the object this light made counts.
    if (!h || !h->m_bUsed || h->m_nType != OT_SPRITE || !(h->m_Pesel == m_SpritePesel[index])) return nullptr;
    return h;
}

// Both the handle and the identity are cleared even when GetSpriteObject refuses the slot, so a
// stale handle is forgotten without deleting the object that now uses it. Calling it again does
// nothing more.
void ELight::DeleteSprite(int index) {
    if (HOBJECT h = GetSpriteObject(index)) Engine.DeleteObject(h);
    m_hSprites[index] = nullptr;
    m_SpritePesel[index] = PESEL{};
}

void ELight::SetSpriteProps(bool on, const char* name, float width, float height, bool flag, float distance,
                            int index) {
    if (index < 0 || index >= kSprites) return;
    TraceTechs("SetSpriteProps");
    SpriteProps& s = m_Sprites[index];
    s.on = on;
    if (name) CopyText(s.name, sizeof s.name, name);
    s.width = width;
    s.height = height;
    s.flag = flag;
    s.distance = distance;
    // With no name given, only the stored settings change; a sprite that already exists stays as
    // it is.
    if (on && (!name || !*name)) return;
    TraceTechs(s.name);
    // The old sprite goes before its handle is overwritten, otherwise it would stay in the world
    // with nobody to delete it.
    DeleteSprite(index);
    if (on) {
        ObjectDesc desc;
        desc.type = OT_SPRITE;
        desc.flags = flag ? kCoronaFlagsOriented : kCoronaFlags;
        desc.flags2 = kCoronaFlags2;
        CopyText(desc.fileName, sizeof desc.fileName, s.name);
        desc.position = m_vPosition;
        HOBJECT sprite = Engine.AddObject(&desc);
        if (!sprite) {
            // The switch falls back to off, so GetSpriteProps reports no corona where none could
            // be made.
            s.on = false;
        } else {
            m_hSprites[index] = sprite;
            m_SpritePesel[index] = sprite->m_Pesel;
            Engine.SetObjectScale(sprite, width, height, width);
            Engine.SetObjectPosition(sprite, &m_vPosition);
            // The new sprite starts with all four colour values at zero.
            Engine.SetSpriteColor(sprite, 0, 0, 0, 0);
        }
    }
    TraceTechs("exiting SetSpriteProps");
}

void ELight::GetSpriteProps(bool* on, char* name, int nameCapacity, float* width, float* height, bool* flag,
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
