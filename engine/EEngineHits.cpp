// Bullet hits and explosions on engine objects. (Still the least: nothing is
// damaged or pushed.)
#include "engine/EEngine.h"

#include "base/CallNotes.h"

bool EEngine::HandleBulletHit(HOBJECT, const IntersectResult*, const IntersectResult*, float, int) {
    NoteCall("EEngine::HandleBulletHit");
    return false;
}
void EEngine::HandleExplosion(const Vec3*, float) { NoteCall("EEngine::HandleExplosion"); }
