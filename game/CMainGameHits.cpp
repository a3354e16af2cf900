// Hit and explosion routing: every shot, melee blow and explosion of the game
// ends here, and the first handler that takes it stops the search.
#include "game/CMainGame.h"

#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "game/CPlayer.h"
#include "world/CutScene.h"

bool CMainGame::BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode) {
    NoteCall("CMainGame::BulletHit");
    if (CutScene.IsPlaying() && hit && hit->m_hObject && CutScene.BulletHit(weapon, hit, shooter, hitCode))
        return true;
    return false;
}

void CMainGame::MeleeHit(const ItemDescription*, const IntersectResult*, HOBJECT) {
    NoteCall("CMainGame::MeleeHit");
}

void CMainGame::OnExplosion(const Vec3* centre, float power) {
    if (!centre) return;
    Player.OnExplosion(*centre, power);
    PostacMgr.HandleExplosion(centre, power);
    Player.ShakeScreen(*centre);
}
