// How the weapon is seen: aiming and its field of view, the scopes, the depth
// of field, the model's place in front of the camera with its bob and sway,
// and the bullet holes shots leave on the world.
#include "game/CBronie.h"

#include "base/CallNotes.h"
#include "game/CItemMgr.h"

void CBronie::ToggleAim() { NoteCall("CBronie::ToggleAim"); }
void CBronie::UpdateAimBlend() {}
void CBronie::UpdateDepthOfField() {}
void CBronie::UpdateScope() {}
void CBronie::UpdateBob() {}
void CBronie::UpdateSway() {}
void CBronie::PlaceWeapon(const Vec3*, const ERotation* view, float, float) {
    if (view) m_WeaponOrientation = *view;
}
void CBronie::HoleSurfaceHit(const ItemDescription*, const IntersectResult*) {}
void CBronie::AddBulletHole(const Vec3*, const Vec3*) {}
bool CBronie::CanAim() const { return m_pCurrentWeapon && m_pCurrentWeapon->hasAim; }
float CBronie::GetSlowDown() const {
    return m_pCurrentWeapon && m_pCurrentWeapon->desc ? m_pCurrentWeapon->desc->slow_down : 0.0f;
}
bool CBronie::IsScoped() const { return false; }
