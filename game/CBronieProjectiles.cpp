// Rockets, grenade projectiles and the hand grenade.
#include "game/CBronie.h"

#include "base/CallNotes.h"

void CBronie::FireProjectile() {}
void CBronie::LaunchRocket(const ItemInstance*, const Vec3*, const ERotation*, HOBJECT) {}
void CBronie::LaunchGrenadeProjectile(const ItemInstance*, const Vec3*, const ERotation*, HOBJECT) {}
void CBronie::HoldGrenade() { NoteCall("CBronie::HoldGrenade"); }
void CBronie::UpdateGrenade() {}
void CBronie::ThrowGrenade() {}
