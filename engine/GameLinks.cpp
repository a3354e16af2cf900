// The program's game-side entries. Where the game component does not have the
// member yet (the multiplayer messages, the current attacker, the Bezier
// movement) the entry does the least: it names the call for anyone watching and
// keeps the value.
#include "engine/GameLinks.h"

#include "base/CallNotes.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "world/CutScene.h"

namespace {

int32_t g_currentAttacker = 0;

GameLinks ProgramGameLinks() {
    GameLinks l{};
    l.worldFrame = [] { return MainGame.worldFrame; };
    l.netMode = [] { return int32_t(Multi.m_iNetMode); };
    l.cutscenePlaying = [] { return CutScene.IsPlaying(); };
    l.playerPosition = [] { return Player.m_vPosition; };
    l.playerBody = [] { return Player.m_hBody; };
    l.playerPlatform = [] { return Player.m_hPlatform; };
    l.forceCollisionRefresh = [] { Player.ForceCollisionRefresh(); };
    l.setDirectionPointerTarget = [](const Vec3& target) {
        NoteCall("PlayerStatus::DirectionPointerTarget");
        PlayerStatus.m_vObjective = target;
    };
    l.sendObjectDeath = [](HOBJECT) { NoteCall("CMulti::SendObjectDeath"); };
    l.sendGrenadeExplosion = [](uint8_t, int32_t, const char*, const Vec3&) {
        NoteCall("CMulti::SendGrenadeExplosion");
    };
    l.currentAttacker = [] { return g_currentAttacker; };
    l.setCurrentAttacker = [](int32_t attacker) { g_currentAttacker = attacker; };
    l.bezierUpdateMovingObjects = [] { NoteCall("BezierMgr::UpdateMovingObjects"); };
    return l;
}

GameLinks g_gameLinks = ProgramGameLinks();

}  // namespace

GameLinks& GameSide() { return g_gameLinks; }

void ResetGameLinks() {
    g_currentAttacker = 0;
    g_gameLinks = ProgramGameLinks();
}
