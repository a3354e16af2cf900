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

// A screen's record: the byte 1 and the whole next-world buffer while the
// screen is up, else the byte 0 alone.
bool WriteScreenRecord(plat::ByteWriter& out, bool up, const char* world) {
    out.WriteU8(up ? 1 : 0);
    if (up) out.WriteFixedText(world, CMainGame::kNameBytes);
    return out.Ok();
}

bool ReadFlag(plat::ByteReader& f, bool* out) {
    uint8_t b = 0;
    if (!ReadBytes(f, &b, 1) || b > 1) return false;
    *out = b != 0;
    return true;
}

// False for a record cut short or marked neither 0 nor 1; the world read is
// always terminated within its buffer.
bool ReadScreenRecord(plat::ByteReader& f, bool* present, char (&world)[CMainGame::kNameBytes]) {
    world[0] = '\0';
    if (!ReadFlag(f, present)) return false;
    if (!*present) return true;
    if (!ReadBytes(f, world, CMainGame::kNameBytes)) return false;
    world[CMainGame::kNameBytes - 1] = '\0';
    return true;
}

} // namespace

bool CMainGame::SaveGame(plat::ByteWriter& f) {
    float farZ = 0;
    Camera.GetFarZ(&farZ);
    return WriteString(f, m_szMusicName) && WriteBool(f, m_bLevelEndActive) && WriteBool(f, m_bChapterChoiceActive) &&
           WriteScreenRecord(f, m_bLevelEndActive, m_szNextWorld) &&
           WriteScreenRecord(f, m_bChapterChoiceActive, m_szNextWorld) && WriteFloat(f, farZ) &&
           WriteFloat(f, PlayerStatus.m_fSpecial);
}

bool CMainGame::LoadGame(plat::ByteReader& f) {
    // Everything is read and checked before any of it is used.
    char music[kNameBytes];
    bool levelEnd = false, chapter = false, levelEndRecord = false, chapterRecord = false;
    char levelEndWorld[kNameBytes], chapterWorld[kNameBytes];
    float farZ = 0, special = 0;
    const bool read = ReadString(f, music, sizeof music) && ReadFlag(f, &levelEnd) && ReadFlag(f, &chapter) &&
                      ReadScreenRecord(f, &levelEndRecord, levelEndWorld) &&
                      ReadScreenRecord(f, &chapterRecord, chapterWorld) && ReadFloat(f, &farZ) &&
                      ReadFloat(f, &special);
    if (!read) {
        Console.Print("Saved game's block of the game is cut short or damaged");
        return false;
    }
    if (!std::isfinite(farZ) || farZ < 0 || !std::isfinite(special)) {
        Console.Print("Saved game's block of the game holds an impossible far clip or special meter");
        return false;
    }

    m_bLevelEndActive = levelEnd;
    m_bChapterChoiceActive = chapter;
    m_bEndGameActive = false;
    if (levelEndRecord) LevelEnd(levelEndWorld);
    if (chapterRecord) {
        CopyText(m_szNextWorld, sizeof m_szNextWorld, chapterWorld);
        StartChapterChoice();
    }
    Camera.SetFarZ(farZ);
    PlayerStatus.m_fSpecial = special;
    PlayMusic(music);
    return true;
}
