// The end of the campaign: the credits rise over the end-game picture until
// the player opens the menu, which is the only way on.
#include "game/CMainGame.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CreditsScroll.h"
#include "level/GameAI.h"
#include "render/EFont.h"

#include <cstring>

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr unsigned kNeatFont = 2;

// The game's own credits: roles and teams, a heading above each group.
constexpr const char* kCredits[] = {
    "The Zorv",
    "",
    "Programowanie",
    "Zespol Kyrin2",
    "",
    "Projekt gry",
    "Zespol projektowy",
    "",
    "Grafika i animacja",
    "Pracownia grafiki",
    "",
    "Poziomy i skrypty",
    "Zespol poziomow",
    "",
    "Muzyka i dzwiek",
    "Studio dzwieku",
    "",
    "Testy",
    "Zespol testow",
    "",
    "Dziekujemy za gre!",
};

}  // namespace

// Clearing the table and resetting the offset here make each showing of the credits start from the
// beginning.
void CMainGame::EndGame() {
    NoteCall("CMainGame::EndGame");
    GameAI.UnsetVariable("end_game");
    m_bEndGameActive = true;
    m_ScreenPicture.Load("misc\\bmp\\end_game.bmp", GameSettings.screenwidth, GameSettings.screenheight);
    // Silence comes first; stopping the sounds after PlayMusic would cut off the music just
    // started.
    SoundMgr.StopAllSounds();
    PlayMusic("music\\MineExit.ogg");
    m_fCreditsOffset = credits::kStart;
    FillCredits();
}

void CMainGame::UpdateEndGame() {
    NoteCall("CMainGame::UpdateEndGame");
    // The result is not needed, since nothing follows that an opened menu would have to skip.
    OpenMenuOnAction();
}

void CMainGame::RenderEndGame() {
    NoteCall("CMainGame::RenderEndGame");
    const float sx = Sx(), sy = Sy();
    m_ScreenPicture.DrawAt(0, 0);
    const float x = credits::kColumn * sx;
    const float shadow = 2.0f * sx;
    EFont.SetRenderStates();
    // The scroll runs on frame time from the drawing side; UpdateEndGame never moves it. Each
    // line's top arrives unscaled and is multiplied by sy here.
    credits::DrawRising(m_fCreditsOffset, Engine.GetFrameTime(), [&](const char* line, float top) {
        const float y = top * sy;
        // Drawn before the coloured text so that the text covers it. The offset uses sx on both
        // axes: a factor of 2 gives 4 pixels right and down.
        EFont.DrawText(line, x + shadow, y + shadow, kBlack, kNeatFont, 1.0f, true, false);
        EFont.DrawText(line, x, y, credits::kColor, kNeatFont, 1.0f, true, false);
    });
    EFont.RestoreRenderStates();
}

void CMainGame::FillCredits() {
    // GetCreditsLine checks its index against the table size, not the count, so rows past the
    // count must read as empty.
    std::memset(m_szCredits, 0, sizeof m_szCredits);
    m_iCreditsCount = 0;
    for (const char* line : kCredits) AddCreditsLine(line);
}

void CMainGame::AddCreditsLine(const char* line) {
    // Stops at 127 of the 128 rows, so the last one stays empty; further lines are dropped
    // silently. Only null is refused: an empty line still takes a row.
    if (!line || m_iCreditsCount >= kMaxCreditsLines) return;
    CopyText(m_szCredits[m_iCreditsCount], kCreditsLineBytes, line);
    ++m_iCreditsCount;
}
