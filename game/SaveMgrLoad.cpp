// The save manager's loading side. A save's header and world name are checked
// before the running game is touched; the running game is then kept in memory
// by the same writer a save uses, so that a block found damaged halfway puts
// the game back where it was, its world included. With no game running (the
// title menu) there is nothing to go back to: a world entered for a save
// found damaged is left again.
#include "game/SaveMgr.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/SavedBlock.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/LoadTimes.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/SaveMgrInternal.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/gfx/Device.h"
#include "render/CFX.h"
#include "render/EFont.h"
#include "render/ELaserMgr.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"
#include "world/BezierMgr.h"

#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr const char* kWorldFolder = "worlds\\";
constexpr uint32_t kLoadedWorldFrame = 99;   // the world's set-up steps from frame 100 on run again
constexpr const char* kQuickLoadPicture = "tmp.bmp";
constexpr uint32_t kLoadingTextColor = 0xFFE0E080;
constexpr uint32_t kShadowColor = 0xFF000000;
constexpr unsigned kLoadingFont = 1;
constexpr float kLoadingTextDrop = 96.0f;   // below the middle of the screen, in 768-line units

// A world named by a save must be one of the game's: a relative name under
// "worlds\" that stays there and exists.
bool WorldNameAccepted(const char* world) {
    const size_t folder = std::strlen(kWorldFolder);
    char head[16];
    CopyText(head, folder + 1, world);
    const bool inFolder = CompareNoCase(head, kWorldFolder) == 0 && world[folder] != '\0';
    const bool plain = !std::strstr(world, "..") && !std::strchr(world, ':') && plat::IsSafeDataName(world);
    if (inFolder && plain && plat::FileExists(world) && !plat::IsFolder(world)) return true;
    Console.PrintConcat2("Saved game names a world outside the game's worlds: ", world);
    return false;
}

// The running game before anything is cleared, as a save would store it.
struct RunningGame {
    std::vector<uint8_t> bytes;   // empty when no game was running
    uint32_t worldFrame = 0;
    bool loadedFromSave = false;
    bool letterbox = false, missionLost = false;
    float fade = 0;
};

// What goes before a save's blocks are laid over the game.
void ClearRunningGame() {
    Bronie.ReleaseCurrentWeapon();
    GameSettings.m_fCurrentFOV = GameSettings.FOV;   // no weapon zoom
    PostacMgr.ClearAlarms();
    PostacMgr.DeleteAllCharacters();
    FX.RemoveAllFX();
    LaserMgr.RemoveAll();
    ItemMgr.RemoveAllItems();
    GameAI.DeleteVariables();
}

void ClearMouseButtons() {
    std::memset(Mouse.m_Current.buttons, 0, sizeof Mouse.m_Current.buttons);
    for (int i = 0; i < 4; ++i) CmdMgr.m_KeyStates[CmdMgr::kFirstMouseState + i] = 0;
}

bool ReadBlock(bool read, const char* block) {
    if (!read) Console.PrintConcat2("Saved game damaged in the block of ", block);
    return read;
}

// A load that failed with no game before it: the world entered for it is
// left and what its blocks laid over the game is cleared, so the title menu
// stands with no world running, as before the load.
void LeaveHalfLoadedGame(bool hero, int32_t difficulty) {
    if (Engine.WorldLoaded()) Engine.ProcessStartWorld(nullptr);
    Engine.ForgetCurrentWorld();
    ClearRunningGame();
    MainGame.SetWorldFrame(0);
    SaveMgr.m_bLoadedFromSave = false;
    SaveMgr.m_bBlocksLoading = false;
    GameSettings.m_bFirstHero = hero;
    GameSettings.Difficulty = difficulty;
}

} // namespace

namespace savefile {

// Lays the save at the reader's position (its header already read and
// checked) over the game; false at the first block that cannot be read.
bool LoadBlocks(plat::ByteReader& f, const Header& header, const char* path, bool* refusalSaid) {
    SaveMgr.m_bLoadedFromSave = true;
    MainGame.SetWorldFrame(kLoadedWorldFrame);
    ClearRunningGame();
    SaveMgr.m_bBlocksLoading = true;
    GameSettings.m_bFirstHero = header.hero;
    GameSettings.Difficulty = header.difficulty;
    if (!Engine.WorldLoaded() || CompareNoCase(header.world, Engine.CurrentWorld()) != 0) {
        // Another world: it is entered now, before its objects' records are read.
        if (!Engine.ProcessStartWorld(header.world)) {
            Console.PrintConcat2("Saved game's world cannot be entered: ", header.world);
            SaveMgr.m_bBlocksLoading = false;
            return false;
        }
        MainGame.CzytajSciezkiPostaci();
        // The world's level set-up picks a hero of its own; the save's stays.
        GameSettings.m_bFirstHero = header.hero;
        MainGame.SetWorldFrame(0);
        Engine.SetWorldReady(false);
        SaveMgr.m_bLoadedFromSave = true;
        PlayerInternal::RepeatFirstUpdate();
    } else {
        // The same world: nothing of it is read again, but its set-up steps
        // from frame 100 on run again. Until they are done the world is not
        // drawn (each such frame would cost a whole drawing under the black
        // the HUD keeps over it); the loading screen stands in for it, as
        // when a world is entered.
        Engine.SetWorldReady(false);
        Console.BeginLoadingBlock(Engine.CurrentWorld());
    }

    bool ok = ReadBlock(Engine.Load(f), "the engine") && ReadBlock(MainGame.LoadGame(f), "the game") &&
              ReadBlock(ItemMgr.LoadGame(f), "the items") && ReadBlock(Bronie.Load(f), "the weapons") &&
              ReadBlock(PlayerInternal::LoadGame(f), "the player") && ReadBlock(Camera.Load(f), "the camera") &&
              ReadBlock(PostacMgr.Load(f), "the characters") && ReadBlock(GameAI.LoadGame(f), "the level scripts");
    if (ok) FX.Load(f);
    const std::span<const uint8_t> trailer = ok ? f.Take(size_t(kMouseStatsBytes) + 4) : std::span<const uint8_t>();
    ok = ok && ReadBlock(f.Ok(), "the mouse and the difficulty");
    if (ok) {
        plat::ByteReader in(trailer);
        MouseStats stats;
        ReadMouseStats(in, stats);
        const int32_t difficulty = in.ReadI32();
        ok = ReadBlock(difficulty >= 0 && difficulty <= 2, "the difficulty");
        if (ok) {
            Mouse.m_Current = stats;
            Mouse.SaveStats();
            GameSettings.Difficulty = difficulty;
        }
    }
    // Nothing may follow the trailer: bytes after it are a file damaged or
    // made by something else, and the save is refused whole.
    if (ok && f.Remaining() > 0) {
        char fault[96];
        std::snprintf(fault, sizeof fault, "%ld bytes follow its last block", long(f.Remaining()));
        RefuseRecord("saved game", path, nullptr, fault, "saved game");
        if (refusalSaid) *refusalSaid = true;
        ok = false;
    }
    SaveMgr.m_bBlocksLoading = false;
    return ok;
}

// The header at the reader's position, with its world checked; false, with a
// console line, for anything the game cannot load.
bool ReadLoadableHeader(plat::ByteReader& f, const char* path, Header& header) {
    if (!ReadHeader(f, header)) {
        if (header.version != SaveMgr::kVersion) {
            char line[64];
            std::snprintf(line, sizeof line, "Save version invalid: %d", int(header.version));
            Console.Print(line);
        } else {
            Console.PrintConcat2("Saved game's header is cut short or damaged: ", path);
        }
        return false;
    }
    if (header.difficulty < 0 || header.difficulty > 2) {
        Console.PrintConcat2("Saved game's difficulty is out of range: ", path);
        return false;
    }
    const std::string fault = HeaderFault(header);
    if (!fault.empty()) {
        RefuseRecord("saved game", path, "the header", fault, "saved game");
        return false;
    }
    return WorldNameAccepted(header.world);
}

} // namespace savefile

bool SaveMgr::Load(const char* name) {
    if (!name || !name[0] || !Multi.IsSinglePlayer()) return false;
    char savePath[SaveSlot::kPathBytes], picturePath[SaveSlot::kPathBytes];
    if (!savefile::MakePaths(name, savePath, picturePath)) return false;
    // The whole file in memory; its blocks follow each other, each read where
    // the one before it ended.
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(savePath, bytes)) {
        Console.PrintConcat2("Saved game not found: ", savePath);
        savefile::ShowMessage(">S13");
        return false;
    }
    plat::ByteReader f(bytes);
    savefile::Header header;
    if (!savefile::ReadLoadableHeader(f, savePath, header)) {
        savefile::ShowMessage(">S14");
        return false;
    }
    const bool heroBefore = GameSettings.m_bFirstHero;
    const int32_t difficultyBefore = GameSettings.Difficulty;

    // The game as it runs now, kept to go back to if a block turns out damaged.
    RunningGame before;
    const bool running = Engine.WorldLoaded() && Engine.CurrentWorld()[0];
    if (running) {
        before.worldFrame = MainGame.WorldFrame();
        before.loadedFromSave = m_bLoadedFromSave;
        before.letterbox = Panel.IsLetterbox();
        before.missionLost = Panel.IsMissionLost();
        before.fade = Panel.Fade();
        const MouseStats trailerMouse = m_MouseStats;
        m_MouseStats = Mouse.m_Current;
        loadtimes::Step step(loadtimes::Part::kRunningKept);
        plat::ByteWriter keep(before.bytes);
        const bool kept = WriteSaveStream(keep, name, false, nullptr);
        m_MouseStats = trailerMouse;
        if (!kept) {
            // Without a way back the load is not started.
            Console.Print("Saved game not loaded: the running game could not be kept to return to");
            savefile::ShowMessage(">S14");
            return false;
        }
    }

    bool loaded = false;
    bool refusalSaid = false;   // the refusal's one line is on the console already
    {
        loadtimes::Step step(loadtimes::Part::kSaveRead);
        loaded = savefile::LoadBlocks(f, header, savePath, &refusalSaid);
    }
    if (loaded) {
        if (!Menu.IsOn()) savefile::ShowMessage(">S15");
    } else {
        if (before.bytes.empty()) {
            if (!refusalSaid) Console.PrintConcat2("Saved game not loaded, no game is running: ", savePath);
            LeaveHalfLoadedGame(heroBefore, difficultyBefore);
            savefile::ShowMessage(">S14");
            return false;
        }
        if (!refusalSaid) Console.PrintConcat2("Saved game not loaded, the game goes on where it was: ", savePath);
        plat::ByteReader own(before.bytes);
        savefile::Header ownHeader;
        const bool back = savefile::ReadHeader(own, ownHeader) &&
                          savefile::LoadBlocks(own, ownHeader, "the running game", nullptr);
        if (!back) Console.Print("The running game could not be put back after a damaged save");
        MainGame.SetWorldFrame(before.worldFrame);
        m_bLoadedFromSave = before.loadedFromSave;
        // The way back set the world up for its staging steps again; a game
        // that was past them would never reach the frame that shows the
        // world, so it is shown at once.
        if (before.worldFrame >= CMainGame::kFirstDrawnFrame) {
            Engine.SetWorldReady(true);
            Console.EndLoadingBlock();
        }
        // After the way back, which may have entered the world again and
        // cleared the subtitles.
        savefile::ShowMessage(">S14");
    }

    Engine.ClearFrameTime();
    Mouse.RestoreStats();
    Camera.RestoreOrientation();
    PostacMgr.ClearAlarms();
    BezierMgr.PlaceMovingObjects();
    ClearMouseButtons();
    m_bBlocksLoading = false;
    if (loaded) {
        Panel.SetFade(1.0f);
        Panel.SetLetterbox(false);
        Panel.SetMissionLost(false);
        // The saved latches of the quick keys would take a key still held from
        // before the load (the one that asked for it) as a new press once the
        // player's input resumes, and load again and again while it is held.
        PlayerInternal::LatchQuickKeys(CmdMgr.IsActionDown(PlayerInternal::kActionQuickSave, 0),
                                       CmdMgr.IsActionDown(PlayerInternal::kActionQuickLoad, 0));
    } else {
        Panel.SetFade(before.fade);
        Panel.SetLetterbox(before.letterbox);
        Panel.SetMissionLost(before.missionLost);
    }
    return loaded;
}

void SaveMgr::DrawLoadingFrame(const char* picture) {
    plat::gfx::Device* d = g_pD3DInterface;
    if (!d) return;
    loadtimes::Step step(loadtimes::Part::kLoadingScreen);
    ESurface screen;
    const int width = GameSettings.screenwidth, height = GameSettings.screenheight;
    if (picture) {
        screen.Load(picture, width, height);
    } else {
        // The screen as it stands, stretched over the whole frame.
        CaptureThumbnail();
        m_Thumbnail.Save(kQuickLoadPicture);
        m_Thumbnail.Release();
        screen.Load(kQuickLoadPicture, width, height);
        plat::DeleteFile(kQuickLoadPicture);
    }
    if (!EFont.IsLoaded()) EFont.Init();
    const char* text = TextKeys.GetText(">S22");
    const float sy = GameSettings.m_fScaleY;
    const float x = (float(width) - EFont.GetTextWidth(text, kLoadingFont, 1.0f)) / 2;
    const float y = kLoadingTextDrop * sy + float(height) / 2;
    EText* shadow = EFont.CreateText(text, x + 3 * sy, y + 3 * sy, kShadowColor, kLoadingFont, 1.0f);
    EText* coloured = EFont.CreateText(text, x, y, kLoadingTextColor, kLoadingFont, 1.0f);

    d->Clear(plat::gfx::kClearTarget, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    screen.DrawAt(0, 0);
    EFont.SetRenderStates();
    if (shadow) EFont.RenderText(shadow);
    if (coloured) EFont.RenderText(coloured);
    EFont.RestoreRenderStates();
    d->EndScene();
    d->Present();
    screen.Release();
    EFont.DeleteText(shadow);
    EFont.DeleteText(coloured);
}

void SaveMgr::QuickLoad() {
    NoteCall("SaveMgr::QuickLoad");
    // With the menu up the keys are the menu's: nothing was asked of the game.
    if (Menu.IsOn()) return;
    if (!Multi.IsSinglePlayer()) {
        RefuseQuickKey(true, "in a multiplayer game");
        return;
    }
    DrawLoadingFrame(nullptr);
    Load(kQuickName);
}

void SaveMgr::AutoLoad() {
    NoteCall("SaveMgr::AutoLoad");
    Console.Print("AutoLoad called");
    if (Menu.IsOn() || !Multi.IsSinglePlayer()) return;
    Console.Print("AutoLoad inside");
    char savePath[SaveSlot::kPathBytes], picturePath[SaveSlot::kPathBytes];
    if (savefile::MakePaths(kAutoName, savePath, picturePath)) DrawLoadingFrame(picturePath);
    Load(kAutoName);
}
