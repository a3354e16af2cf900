// The game controller's block of a saved game: the music playing, whether the
// level-end or the chapter screen is up with the world it leads to, the far
// clip distance and the player's special meter.
#include "game/CMainGame.h"

#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "game/PlayerStatus.h"
#include "platform/Bytes.h"

#include <cmath>

namespace {

// The block as stored: what SaveGame gathers and LoadGame applies. A screen's
// record is its flag, then the whole next-world buffer while the screen is up.
struct GameBlock {
    char music[CMainGame::kNameBytes] = "";
    bool levelEnd = false, chapter = false;
    bool levelEndShown = false;
    char levelEndWorld[CMainGame::kNameBytes] = "";
    bool chapterShown = false;
    char chapterWorld[CMainGame::kNameBytes] = "";
    float farZ = 0, special = 0;
};

// The block's fields in stored order (see base/SavedBlock.h), walked by the
// writer and the reader alike. Every flag byte is 0 or 1; the far clip is 0
// or more.
template <class Walk, class Block>
void Fields(Walk& walk, Block& b) {
    walk.String(b.music, "the music's name");
    walk.Flag(b.levelEnd, "the level end's flag");
    walk.Flag(b.chapter, "the chapter screen's flag");
    if (walk.Flag(b.levelEndShown, "the level end's record")) walk.FixedText(b.levelEndWorld);
    if (walk.Flag(b.chapterShown, "the chapter screen's record")) walk.FixedText(b.chapterWorld);
    walk.Float(b.farZ, 0.0, HUGE_VAL, "the far clip");
    walk.Float(b.special, -HUGE_VAL, HUGE_VAL, "the special meter");
}

} // namespace

bool CMainGame::SaveGame(plat::ByteWriter& f) {
    GameBlock b;
    CopyText(b.music, sizeof b.music, m_szMusicName);
    b.levelEnd = b.levelEndShown = m_bLevelEndActive;
    b.chapter = b.chapterShown = m_bChapterChoiceActive;
    CopyText(b.levelEndWorld, sizeof b.levelEndWorld, m_szNextWorld);
    CopyText(b.chapterWorld, sizeof b.chapterWorld, m_szNextWorld);
    Camera.GetFarZ(&b.farZ);
    b.special = PlayerStatus.m_fSpecial;
    WriteSavedBlock(f, b, [](auto& walk, auto& block) { Fields(walk, block); });
    return f.Ok();
}

bool CMainGame::LoadGame(plat::ByteReader& f) {
    // Everything is read and checked before any of it is used.
    GameBlock b;
    if (!ReadSavedBlock(f, b, [](auto& walk, auto& block) { Fields(walk, block); }, "Saved game's block of the game"))
        return false;

    m_bLevelEndActive = b.levelEnd;
    m_bChapterChoiceActive = b.chapter;
    m_bEndGameActive = false;
    if (b.levelEndShown) LevelEnd(b.levelEndWorld);
    if (b.chapterShown) {
        CopyText(m_szNextWorld, sizeof m_szNextWorld, b.chapterWorld);
        StartChapterChoice();
    }
    Camera.SetFarZ(b.farZ);
    PlayerStatus.m_fSpecial = b.special;
    PlayMusic(b.music);
    return true;
}
