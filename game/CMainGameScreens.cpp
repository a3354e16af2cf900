// The screens that replace play: the level-end statistics, the chapter choice
// and the end-game credits. They do the least until the screens are built:
// opening one raises its flag, and stepping and drawing it do nothing.
#include "game/CMainGame.h"

#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "game/CBronie.h"
#include "world/GameAI.h"

namespace {
constexpr float kCreditsStart = 768.0f;   // the credits start just below the screen
}

void CMainGame::MultiLevelEnd() { m_bLevelEndActive = true; }

void CMainGame::LevelEnd(const char* world) {
    NoteCall("CMainGame::LevelEnd");
    CopyText(m_szNextWorld, sizeof m_szNextWorld, world ? world : "");
    // The weapons in hand go on to the next world.
    Bronie.RememberWeapons();
}

void CMainGame::StartChapterChoice() { m_bChapterChoiceActive = true; }

void CMainGame::EndGame() {
    GameAI.UnsetVariable("end_game");
    m_bEndGameActive = true;
    m_fCreditsOffset = kCreditsStart;
}
