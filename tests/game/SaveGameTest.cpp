// Saved games written and loaded whole: the file byte for byte with its blocks
// in their order, the refusals, a failed write that keeps the old save, loads
// into the same world and into another, the level-end screen coming back, and
// damaged saves refused with the running game as it was.
#include "engine/GameView.h"
#include "tests/game/SaveTestSupport.h"

#include "app/LoadingScreen.h"
#include "base/Console.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "input/EInput.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Recording.h"
#include "render/CFX.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/RequireGl.h"
#include "ui/CMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace savetest;

namespace {

// A 1024 x 768 OpenGL device published as the game's for the test's time, so
// that saves take their picture from its screen.
struct PublishedGl : gfxtest::GlDevice {
    PublishedGl() : gfxtest::GlDevice(1024, 768) { g_pD3DInterface = device.get(); }
    ~PublishedGl() { g_pD3DInterface = nullptr; }
    // The screen cleared to one colour and taken as the next save's picture.
    bool CaptureOneColour() {
        device->Clear(plat::gfx::kClearTarget, 0xFF906030, 1.0f, 0);
        SaveMgr.CaptureThumbnail();
        return SaveMgr.m_Thumbnail.GetSurface() != nullptr;
    }
};

class SaveGame : public SaveTree {
protected:
    // Whether a console line after the last mark begins with the text.
    static void Mark() { Console.Print("-- mark --"); }
    static bool SaidSinceMark(const std::string& start) {
        const std::vector<std::string> lines = test::ConsoleLines();
        auto mark = std::find(lines.rbegin(), lines.rend(), "-- mark --");
        return std::find_if(lines.rbegin(), mark, [&](const std::string& l) { return l.rfind(start, 0) == 0; }) !=
               mark;
    }

    // A game in "worlds\a.w" in a state every block shows: the level-end
    // screen up, music, a far clip, a special meter, a script variable, the
    // mouse turned with its left button down.
    void Play() {
        Enter("worlds\\a.w");
        GameSettings.m_bFirstHero = true;
        GameSettings.Difficulty = 2;
        CopyText(GameSettings.m_szLevelText, sizeof GameSettings.m_szLevelText, "The yard");
        CopyText(MainGame.m_szMusicName, sizeof MainGame.m_szMusicName, "music\\m.ogg");
        MainGame.m_bLevelEndActive = true;
        CopyText(MainGame.m_szNextWorld, sizeof MainGame.m_szNextWorld, "worlds\\b.w");
        Camera.SetFarZ(5000.0f);
        PlayerStatus.m_fSpecial = 0.5f;
        GameAI.SetVariable("saved_var");
        SaveMgr.m_MouseStats = MouseStats();
        SaveMgr.m_MouseStats.buttons[0] = 1;
        SaveMgr.m_MouseStats.yaw = 0.25;
        SaveMgr.m_MouseStats.pitch = -0.5;
    }
};

TEST_F(SaveGame, TheFileIsTheHeaderTheBlocksInTheirOrderAndTheTrailer) {
    Play();
    SaveMgr.Save("golden", false, "Before the door");
    const Bytes file = File("save/golden.sav");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(Subtitle(), Text(">S21"));

    Bytes header;
    AppendInt(header, 9);
    header.push_back(1);   // Rusko plays
    AppendInt(header, 2);
    AppendText(header, "worlds\\a.w");
    AppendText(header, "Before the door");
    for (int v : {2026, 5, 5, 1, 9, 5, 7, 250}) header.insert(header.end(), {uint8_t(v), uint8_t(v >> 8)});

    Bytes game;
    AppendText(game, "music\\m.ogg");
    game.insert(game.end(), {1, 0, 1});   // level end up, no chapter choice, the level end's record
    const std::string next = "worlds\\b.w";
    game.insert(game.end(), next.begin(), next.end());
    game.resize(game.size() + 256 - next.size(), 0);
    game.push_back(0);                     // no chapter record
    AppendInt(game, 0x459C4000);           // far clip 5000
    AppendInt(game, 0x3F000000);           // special meter 0.5

    Bytes trailer(8, 0);   // the buttons cleared, the padding
    for (double v : {0.25, -0.5, 0.0, 0.0, 0.0, 0.0, MouseStats::kDefaultScale}) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i) trailer.push_back(uint8_t(bits >> (8 * i)));
    }
    AppendInt(trailer, 2);

    // Every other block as its component writes it in this state, in the
    // file's order.
    const Bytes engine = Written([](plat::ByteWriter& f) {
        Engine.Save(f);
        return true;
    });
    ASSERT_GT(engine.size(), 5u) << "the box is in the engine's block";
    Bytes expected = header;
    Append(expected, engine);
    Append(expected, game);
    Append(expected, Written([](plat::ByteWriter& f) { return ItemMgr.SaveGame(f); }));
    Append(expected, Written([](plat::ByteWriter& f) { return Bronie.Save(f); }));
    Append(expected, Written([](plat::ByteWriter& f) { return PlayerTestAccess::SaveGame(f); }));
    Append(expected, Written([](plat::ByteWriter& f) { return Camera.Save(f); }));
    Append(expected, Written([](plat::ByteWriter& f) { return PostacMgr.Save(f); }));
    Append(expected, Written([](plat::ByteWriter& f) { return GameAI.SaveGame(f); }));
    Append(expected, trailer);

    ASSERT_GE(file.size(), header.size() + engine.size() + game.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(header.size())), header);
    EXPECT_EQ(Bytes(file.begin() + long(header.size() + engine.size()),
                    file.begin() + long(header.size() + engine.size() + game.size())),
              game);
    EXPECT_EQ(Bytes(file.end() - long(trailer.size()), file.end()), trailer);
    EXPECT_EQ(file, expected);
}

TEST_F(SaveGame, TheDescriptionIsQuickSaveTheGivenTextOrTheLevels) {
    Play();
    struct Case {
        const char* name;
        bool quick;
        const char* description;
        std::string stored;
    } cases[] = {
        {"_quick", false, nullptr, "Quick save"},   {"_QUICK", false, "Mine", "Quick save"},
        {"3", true, "Mine", "Quick save"},          {"4", false, "Mine", "Mine"},
        {"5", false, "", "The yard"},               {"_auto", false, nullptr, "The yard"},
    };
    for (const Case& c : cases) {
        SaveMgr.Save(c.name, c.quick, c.description);
        // Through the resolver: "_QUICK" is the file "_quick" written before.
        Bytes file;
        plat::ReadWholeFile(std::string("save\\") + c.name + ".sav", file);
        Bytes expected;
        AppendText(expected, c.stored);
        ASSERT_GT(file.size(), 23u + expected.size()) << c.name;
        EXPECT_EQ(Bytes(file.begin() + 23, file.begin() + 23 + long(expected.size())), expected) << c.name;
    }
}

TEST_F(SaveGame, RefusalsAreSilentOrSaySoAndWriteNothing) {
    Play();
    struct Case {
        const char* what;
        std::function<void()> set;
        const char* key;   // null: silent
        bool menu = false;
    } cases[] = {
        {"multiplayer", [] { MultiTestAccess::SetRole(NetRole::Server); }, nullptr},
        {"end-game screen", [] { MainGame.m_bEndGameActive = true; }, nullptr},
        {"forced camera", [] { EngineTestAccess::CameraForced() = true; }, nullptr},
        {"dead", [] { PlayerStatus.m_bDead = true; }, ">S16"},
        {"mission lost", [] { Panel.SetMissionLost(true); }, ">S16"},
        {"letterbox", [] { Panel.SetLetterbox(true); }, ">S19"},
        {"letterbox with the menu on", [] { Panel.SetLetterbox(true); }, nullptr, true},
    };
    for (const Case& c : cases) {
        Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
        Menu.m_bOn = c.menu;
        c.set();
        SaveMgr.Save("refused", false, "text");
        EXPECT_FALSE(Exists("save/refused.sav")) << c.what;
        EXPECT_EQ(Subtitle(), c.key ? Text(c.key) : std::string()) << c.what;
        MultiTestAccess::SetRole(NetRole::Single);
        MainGame.m_bEndGameActive = false;
        EngineTestAccess::CameraForced() = false;
        PlayerStatus.m_bDead = false;
        Panel.SetMissionLost(false);
        Panel.SetLetterbox(false);
    }
    Menu.m_bOn = false;
    SaveMgr.Save("refused", false, "text");
    EXPECT_TRUE(Exists("save/refused.sav"));
}

TEST_F(SaveGame, AFailedWriteKeepsTheOldSaveByteForByte) {
    Play();
    SaveMgr.Save("kept", false, "First");
    const Bytes before = File("save/kept.sav");
    ASSERT_FALSE(before.empty());

    // The new file cannot be made where it is written first.
    std::filesystem::create_directory(Root() + "/save/kept.sav" + std::string(plat::kAtomicTemporarySuffix));
    PlayerStatus.m_fSpecial = 0.75f;
    Clock().minute = 40;
    SaveMgr.Save("kept", false, "Second");
    EXPECT_EQ(File("save/kept.sav"), before);
    EXPECT_EQ(Subtitle(), Text(">S20"));
    EXPECT_EQ(Line(0), "Can't open save output file save\\kept.sav");
}

// A game that holds a value its load would refuse (here a NaN that physics
// or a script could leave) cannot be read back: the save fails as a save and
// the earlier save of that name stays byte for byte.
TEST_F(SaveGame, ASaveThatCouldNotBeReadBackFailsAndKeepsTheOldOne) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* line;   // the component's own console line
    } cases[] = {
        {"a world object",
         [nan] {
             const Vec3 nowhere{nan, 0, 0};
             Engine.SetObjectPosition(Engine.FindObject("box1", false), &nowhere);
         },
         "Engine.Save: the block would not load back at object "},
        {"the camera",
         [nan] {
             const Vec3 nowhere{0, nan, 0};
             Camera.SetPosition(&nowhere);
         },
         "Camera::Save: the camera holds a value that is not a number"},
        {"the weapons", [nan] { Bronie.m_vWeaponPosition.z = nan; },
         "CBronie::Save: the weapons hold a value that is not a number"},
        {"the player", [nan] { PlayerTestAccess::ViewRotation().quaternion.x = nan; },
         "CPlayer::SaveGame: the player holds a value that is not a number"},
    };
    for (const Case& c : cases) {
        Play();
        const Vec3 origin{};
        Camera.SetPosition(&origin);
        Bronie.m_vWeaponPosition = origin;
        PlayerTestAccess::ViewRotation() = ERotation();
        ASSERT_TRUE(SaveMgr.Save("kept", false, "First")) << c.what;
        const Bytes before = File("save/kept.sav");
        c.spoil();
        Mark();
        Clock().minute = 40;
        EXPECT_FALSE(SaveMgr.Save("kept", false, "Second")) << c.what;
        EXPECT_EQ(File("save/kept.sav"), before) << c.what;
        EXPECT_EQ(Subtitle(), Text(">S20")) << c.what;
        EXPECT_TRUE(SaidSinceMark(c.line)) << c.what;
        EXPECT_TRUE(SaidSinceMark("Save failed while writing the game: save\\kept.sav")) << c.what;
        Clock() = DefaultTime();
    }
}

// The picture is written once the save is in place, and the save stands
// without it: a picture that cannot be written is said on the console; a
// picture of an earlier save of that name is not left beside the new one.
TEST_F(SaveGame, APictureThatCannotBeWrittenLeavesTheSaveMade) {
    Play();
    Write("save/old.bmp", "an earlier save's picture");
    ASSERT_TRUE(SaveMgr.Save("old", false, nullptr)) << "no screen to take: no picture";
    EXPECT_TRUE(Exists("save/old.sav"));
    EXPECT_FALSE(Exists("save/old.bmp"));

    PublishedGl gl;
    REQUIRE_GL(gl);
    ASSERT_TRUE(gl.CaptureOneColour());
    std::filesystem::create_directories(Root() + "/save/pictureless.bmp/inside");
    EXPECT_TRUE(SaveMgr.Save("pictureless", false, "Kept"));
    EXPECT_TRUE(Exists("save/pictureless.sav"));
    EXPECT_EQ(Subtitle(), Text(">S21"));
    EXPECT_TRUE(test::ConsoleHasLine("Can't write save picture save\\pictureless.bmp"));
    EXPECT_TRUE(SaveMgr.Save("pictured", false, "Kept"));
    EXPECT_GT(File("save/pictured.bmp").size(), 54u) << "a picture that can be written is";
}

// A save that fails leaves the earlier save of that name with its own
// picture: the new picture is written only once the new save is in place.
TEST_F(SaveGame, AFailedSaveKeepsTheOldPictureBesideTheOldSave) {
    Play();
    Write("save/kept.bmp", "the earlier save's picture");
    SaveMgr.Save("kept", false, "First");
    Write("save/kept.bmp", "the earlier save's picture");
    const Bytes save = File("save/kept.sav"), picture = File("save/kept.bmp");
    ASSERT_FALSE(save.empty());

    PublishedGl gl;
    REQUIRE_GL(gl);
    ASSERT_TRUE(gl.CaptureOneColour());
    std::filesystem::create_directory(Root() + "/save/kept.sav" + std::string(plat::kAtomicTemporarySuffix));
    EXPECT_FALSE(SaveMgr.Save("kept", false, "Second"));
    EXPECT_EQ(File("save/kept.sav"), save);
    EXPECT_EQ(File("save/kept.bmp"), picture);
}

// The automatic save that could not be made is not announced and not taken
// as made: the game tries again a while later, and once it is made, never
// again in this world. A refusal (a letterbox) is not shown, only waited out.
TEST_F(SaveGame, AnAutoSaveThatWasNotMadeIsTriedAgainUntilItIs) {
    const std::string blocker = Root() + "/save/_auto.sav" + std::string(plat::kAtomicTemporarySuffix);
    struct Case {
        const char* what;
        std::function<void()> hold, release;
    } cases[] = {
        {"the file cannot be written", [&] { std::filesystem::create_directories(blocker); },
         [&] { std::filesystem::remove(blocker); }},
        {"a letterbox is up", [] { Panel.SetLetterbox(true); }, [] { Panel.SetLetterbox(false); }},
    };
    for (const Case& c : cases) {
        Play();
        MainGame.m_bLevelEndActive = false;
        MainGame.m_bAutosaveDone = false;
        SaveMgr.m_nAutoSavesRequested = 0;
        std::filesystem::remove(Root() + "/save/_auto.sav");
        Panel.SetSubtitleLines(nullptr, nullptr, nullptr);
        c.hold();
        Mark();
        MainGame.Update();
        EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, 1) << c.what;
        EXPECT_FALSE(Exists("save/_auto.sav")) << c.what;
        EXPECT_FALSE(SaidSinceMark("AutoSave created")) << c.what;
        EXPECT_FALSE(MainGame.m_bAutosaveDone) << c.what;
        if (Panel.IsLetterbox()) EXPECT_EQ(Subtitle(), "") << c.what;

        c.release();
        for (uint32_t i = 1; i < CMainGame::kAutoSaveRetryFrames; ++i) MainGame.Update();
        EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, 1) << c.what << ": not every frame";
        MainGame.Update();
        EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, 2) << c.what;
        EXPECT_TRUE(Exists("save/_auto.sav")) << c.what;
        EXPECT_TRUE(SaidSinceMark("AutoSave created")) << c.what;
        EXPECT_TRUE(MainGame.m_bAutosaveDone) << c.what;
        for (int i = 0; i < 400; ++i) MainGame.Update();
        EXPECT_EQ(SaveMgr.m_nAutoSavesRequested, 2) << c.what << ": one made, none after";
    }
}

// Every orientation, float and vector of the camera, the player's and the
// weapons' blocks is checked as it is read: a save holding a NaN or an
// infinity in one of them is refused, and the game goes on as it was.
TEST_F(SaveGame, NotANumberInTheCameraPlayerOrWeaponsBlockIsRefused) {
    Play();
    MainGame.m_bLevelEndActive = false;
    const Vec3 eye{10, 20, 30};
    Camera.SetPosition(&eye);
    PlayerTestAccess::ViewRotation() = ERotation(0.5f, 0.25f, 0.0f);
    ASSERT_TRUE(SaveMgr.Save("good", false, nullptr));
    const Bytes good = File("save/good.sav");

    // Where a component's block lies in the file, by its bytes.
    auto at = [&good](const Bytes& block) {
        auto found = std::search(good.begin(), good.end(), block.begin(), block.end());
        return found == good.end() ? size_t(0) : size_t(found - good.begin());
    };
    const Bytes camera = Written([](plat::ByteWriter& f) { return Camera.Save(f); });
    const Bytes weapons = Written([](plat::ByteWriter& f) { return Bronie.Save(f); });
    uint8_t view[ERotation::kBytes];
    PlayerTestAccess::ViewRotation().ToBytes(view);
    const size_t cameraAt = at(camera), weaponsAt = at(weapons), viewAt = at(Bytes(view, view + sizeof view));
    ASSERT_GT(cameraAt, 0u);
    ASSERT_GT(weaponsAt, 0u);
    ASSERT_GT(viewAt, weaponsAt) << "the player's view orientation, after the weapons";
    ASSERT_LT(viewAt, cameraAt);

    constexpr uint32_t kNan = 0x7FC00000, kInfinity = 0x7F800000;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t bits;
        const char* block;
    } cases[] = {
        {"the camera's far distance", cameraAt + 18, kInfinity, "the camera"},
        {"the camera's view orientation", cameraAt + 30, kNan, "the camera"},
        {"the camera's saved orientation", cameraAt + 30 + 4 * 116 + 8, kNan, "the camera"},
        {"the camera's position", cameraAt + 30 + 5 * 116 + 36, kNan, "the camera"},
        {"the camera's up", cameraAt + camera.size() - 4, kInfinity, "the camera"},
        {"the weapons' orientation", weaponsAt + weapons.size() - 12 - 116 + 20, kNan, "the weapons"},
        {"the player's view orientation", viewAt + 4, kInfinity, "the player"},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        for (int i = 0; i < 4; ++i) bad[c.offset + size_t(i)] = uint8_t(c.bits >> (8 * i));
        WriteBytes("save/bad.sav", bad);
        Play();
        MainGame.m_bLevelEndActive = false;
        Camera.SetPosition(&eye);
        PlayerStatus.m_fSpecial = 0.25f;
        Mark();
        EXPECT_FALSE(SaveMgr.Load("bad")) << c.what;
        EXPECT_EQ(Subtitle(), Text(">S14")) << c.what;
        EXPECT_TRUE(SaidSinceMark(std::string("Saved game damaged in the block of ") + c.block)) << c.what;
        Vec3 position;
        Camera.GetPosition(&position);
        EXPECT_EQ(position.y, 20.0f) << c.what;
        float far = 0;
        Camera.GetFarZ(&far);
        EXPECT_EQ(far, 5000.0f) << c.what;
        EXPECT_TRUE(PlayerTestAccess::ViewRotation().AllFinite()) << c.what;
        EXPECT_TRUE(Bronie.m_WeaponOrientation.AllFinite()) << c.what;
        EXPECT_EQ(PlayerStatus.m_fSpecial, 0.25f) << c.what;
    }
    EXPECT_TRUE(SaveMgr.Load("good"));
}

// A save of the world being played: the world is not read again, its
// set-up steps from frame 100 run again.
TEST_F(SaveGame, LoadingIntoTheSameWorldKeepsItAndRestartsAtFrame99) {
    Play();
    SaveMgr.Save("same", false, nullptr);
    PlayerStatus.m_fSpecial = 0.125f;
    GameAI.UnsetVariable("saved_var");
    GameAI.SetVariable("later_var");
    MainGame.m_bLevelEndActive = false;
    MainGame.SetWorldFrame(640);
    Panel.SetLetterbox(true);
    test::GameCalls().clear();

    Engine.SetWorldReady(true);
    SaveMgr.Load("same");
    EXPECT_EQ(Count("EEngine::ProcessStartWorld"), 0);
    EXPECT_EQ(MainGame.WorldFrame(), 99u);
    EXPECT_EQ(GameView.worldFrame, 99u);
    // Until the set-up steps from frame 100 on have run again the world is
    // not drawn; the loading screen stands in for it.
    EXPECT_FALSE(Engine.WorldReady());
    EXPECT_TRUE(Console.GetLoadingScreen().IsActive());
    EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\a.w");
    EXPECT_TRUE(SaveMgr.m_bLoadedFromSave);
    EXPECT_FALSE(SaveMgr.m_bBlocksLoading);
    EXPECT_EQ(PlayerStatus.m_fSpecial, 0.5f);
    EXPECT_TRUE(GameAI.IsVariableSet("saved_var"));
    EXPECT_FALSE(GameAI.FindVariable("later_var"));
    EXPECT_FALSE(Panel.IsLetterbox());
    EXPECT_EQ(Panel.Fade(), 1.0f);
    EXPECT_EQ(Subtitle(), Text(">S15"));
}

// A save of another world: that world is entered before the blocks are read,
// so the box moved before saving stands where it was saved, not where the
// world file puts it.
TEST_F(SaveGame, LoadingAnotherWorldEntersItFirstAndStartsAtFrame0) {
    Play();
    HOBJECT box = Engine.FindObject("box1", false);
    ASSERT_NE(box, nullptr);
    const Vec3 moved{40, 0, 8};
    Engine.SetObjectPosition(box, &moved);
    SaveMgr.Save("other", false, nullptr);

    Enter("worlds\\b.w");
    ASSERT_EQ(Engine.FindObject("box1", false), nullptr);
    test::GameCalls().clear();
    SaveMgr.Load("other");
    EXPECT_EQ(Count("EEngine::ProcessStartWorld"), 1);
    EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\a.w");
    EXPECT_EQ(MainGame.WorldFrame(), 0u);
    EXPECT_FALSE(Engine.WorldReady());
    EXPECT_TRUE(SaveMgr.m_bLoadedFromSave);
    box = Engine.FindObject("box1", false);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_vPosition.x, 40.0f);
    EXPECT_EQ(box->m_vPosition.z, 8.0f);
    EXPECT_EQ(Engine.FindObject("box2", false), nullptr);
}

TEST_F(SaveGame, ASaveOnAScreenReopensItWithItsNextWorld) {
    struct Case {
        bool levelEnd, chapter;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        Play();
        MainGame.m_bLevelEndActive = c.levelEnd;
        MainGame.m_bChapterChoiceActive = c.chapter;
        CopyText(MainGame.m_szNextWorld, sizeof MainGame.m_szNextWorld, "worlds\\07_next.w");
        SaveMgr.Save("screen", false, nullptr);
        MainGame.m_bLevelEndActive = MainGame.m_bChapterChoiceActive = false;
        MainGame.m_bEndGameActive = true;
        CopyText(MainGame.m_szNextWorld, sizeof MainGame.m_szNextWorld, "");

        SaveMgr.Load("screen");
        EXPECT_EQ(MainGame.IsLevelEndActive(), c.levelEnd) << c.levelEnd;
        EXPECT_EQ(MainGame.IsChapterChoiceActive(), c.chapter) << c.levelEnd;
        EXPECT_FALSE(MainGame.m_bEndGameActive);
        EXPECT_STREQ(MainGame.m_szNextWorld, "worlds\\07_next.w") << c.levelEnd;
    }
}

// Damaged saves and saves naming a world that is not one of the game's are
// refused; the game goes on exactly as it was.
TEST_F(SaveGame, DamagedSavesAreRefusedWithTheGameUnchanged) {
    Play();
    SaveMgr.Save("good", false, nullptr);
    const Bytes good = File("save/good.sav");
    ASSERT_GT(good.size(), 400u);
    const size_t worldAt = 4 + 1 + 4 + 4;
    const size_t headerEnd = worldAt + std::strlen("worlds\\a.w") + 4 + std::strlen("The yard") + 16;

    // Each damaged copy of the good file.
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    auto flipped = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    auto naming = [&](const std::string& world) {
        Bytes b;
        AppendInt(b, 9);
        b.push_back(1);
        AppendInt(b, 2);
        AppendText(b, world);
        const size_t rest = worldAt + std::strlen("worlds\\a.w");
        b.insert(b.end(), good.begin() + long(rest), good.end());
        return b;
    };
    Write("worlds/sub/deep.w", "mesh box.x\n");
    Write("elsewhere.w", "mesh box.x\n");
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"version only", cut(4)},
        {"cut in the world name", cut(worldAt + 3)},
        {"cut after the header", cut(headerEnd)},
        {"cut in the middle", cut(good.size() / 2)},
        {"last byte missing", cut(good.size() - 1)},
        {"cut before the trailer", cut(good.size() - 68)},
        {"version 8", flipped(0, 8)},
        {"difficulty 7 in the header", flipped(5, 7)},
        {"difficulty 7 in the trailer", flipped(good.size() - 4, 7)},
        {"world name length huge", flipped(worldAt - 1, 0x7F)},
        {"outside the worlds folder", naming("elsewhere.w")},
        {"climbing out", naming("worlds\\..\\elsewhere.w")},
        {"absolute", naming("\\worlds\\a.w")},
        {"drive", naming("C:worlds\\a.w")},
        {"missing world", naming("worlds\\none.w")},
        {"a folder", naming("worlds\\sub")},
    };
    for (const Case& c : cases) {
        Enter("worlds\\b.w");
        MainGame.SetWorldFrame(777);
        // Long past its set-up steps: drawn, its loading block over.
        Engine.SetWorldReady(true);
        Console.EndLoadingBlock();
        PlayerStatus.m_fSpecial = 0.25f;
        GameSettings.Difficulty = 1;
        GameSettings.m_bFirstHero = false;
        GameAI.SetVariable("running_var");
        SaveMgr.m_bLoadedFromSave = false;
        Panel.SetLetterbox(true);
        WriteBytes("save/bad.sav", c.bytes);
        // Any load, the way back included, asks for the player's collision
        // to be worked out afresh on the next frame.
        Player.ForceCollisionRefresh();
        const Bytes running = Written([](plat::ByteWriter& f) { return SaveMgr.WriteSaveStream(f, "x", false, nullptr); });
        Console.Print("-- before the load --");

        SaveMgr.Load("bad");
        EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\b.w") << c.what;
        EXPECT_NE(Engine.FindObject("box2", false), nullptr) << c.what;
        EXPECT_EQ(MainGame.WorldFrame(), 777u) << c.what;
        EXPECT_EQ(PlayerStatus.m_fSpecial, 0.25f) << c.what;
        EXPECT_EQ(GameSettings.Difficulty, 1) << c.what;
        EXPECT_FALSE(GameSettings.m_bFirstHero) << c.what;
        EXPECT_TRUE(GameAI.IsVariableSet("running_var")) << c.what;
        EXPECT_FALSE(SaveMgr.m_bLoadedFromSave) << c.what;
        EXPECT_FALSE(SaveMgr.m_bBlocksLoading) << c.what;
        EXPECT_TRUE(Panel.IsLetterbox()) << c.what;
        // Put back past its set-up steps, the world is drawn at once.
        EXPECT_TRUE(Engine.WorldReady()) << c.what;
        EXPECT_FALSE(Console.GetLoadingScreen().IsActive()) << c.what;
        EXPECT_EQ(Subtitle(), Text(">S14")) << c.what;
        EXPECT_NE(Line(0), "-- before the load --") << c.what << ": a console line says why";
        const Bytes after = Written([](plat::ByteWriter& f) { return SaveMgr.WriteSaveStream(f, "x", false, nullptr); });
        EXPECT_EQ(FirstDifference(after, running), running.size())
            << c.what << ": every block as it was (" << after.size() << " bytes now, " << running.size() << " before)";
    }
}

// The characters' block goes through the same refusal: a saved character
// with a body whose description is gone cannot be stepped over (its body's
// state has no length), so the save is refused and the running characters
// come back; with the description there the same save loads.
TEST_F(SaveGame, ASaveWhoseCharacterCannotBeMadeAgainIsRefusedWithTheCharactersKept) {
    Play();
    Write("models/postac/postac.x", "xof 0303txt 0032\nFrame Bip01 {\n Frame Bip01_Spine1 {}\n}\n");
    Write("scripts/postacie.txt", "postac wrog\nmodel models\\postac\\postac.x\nHP 100\ndefault_faza stoi\n"
                                  "faza stoi\nloop\n");
    PostacMgrTestAccess::ReadDescriptionFile("scripts\\postacie.txt");
    strpostac* c = PostacMgrTestAccess::CreateCharacter("wrog", nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    CopyText(c->name, sizeof c->name, "Marek");
    PostacMgrTestAccess::InitCharacter(c);
    ASSERT_NE(c->hObject, nullptr);
    SaveMgr.Save("chars", false, nullptr);

    // The description renamed: the save names one the game no longer has.
    strPostacDsc* d = PostacMgrTestAccess::FindDescription("wrog");
    CopyText(d->name, sizeof d->name, "wrog_inny");
    c->fHealth = 55;
    SaveMgr.Load("chars");
    EXPECT_EQ(Subtitle(), Text(">S14"));
    EXPECT_TRUE(test::ConsoleHasLine("Saved game damaged in the block of the characters"));
    const strpostac* kept = PostacMgr.FindCharacterByName("Marek");
    ASSERT_NE(kept, nullptr) << "the running game's character came back";
    EXPECT_EQ(kept->fHealth, 55.0f);
    EXPECT_STREQ(kept->pDsc->name, "wrog_inny");

    CopyText(d->name, sizeof d->name, "wrog");
    SaveMgr.Load("chars");
    EXPECT_EQ(Subtitle(), Text(">S15"));
    const strpostac* loaded = PostacMgr.FindCharacterByName("Marek");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->fHealth, 100.0f);
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 1);
}

TEST_F(SaveGame, AMissingSaveSaysSoAndChangesNothing) {
    Play();
    SaveMgr.Load("absent");
    EXPECT_EQ(Subtitle(), Text(">S13"));
    EXPECT_EQ(MainGame.WorldFrame(), 300u);
}

// At the title menu no game runs to go back to. A save found damaged only
// after its world was entered, loaded with the load page's button, leaves
// that world again: the title menu opens with a line saying the save could
// not be loaded, and a good save loads from it after that.
TEST_F(SaveGame, ADamagedSaveLoadedFromTheTitleMenuLeavesNoWorldAndSaysSo) {
    Play();
    MainGame.m_bLevelEndActive = false;
    SaveMgr.Save("2", false, "Good");
    Clock().minute = 30;   // listed first
    SaveMgr.Save("1", false, "Cut");
    Bytes cutShort = File("save/1.sav");
    cutShort.resize(cutShort.size() - 10);   // every block is read before the fault
    WriteBytes("save/1.sav", cutShort);

    // The title menu of a program that has entered no world yet.
    Engine.ProcessStartWorld(nullptr);
    EngineTestAccess::CurrentWorld()[0] = '\0';
    ASSERT_FALSE(Engine.WorldLoaded());
    Menu.On();
    ASSERT_TRUE(Menu.IsOn());
    Menu.BuildPage();
    Menu.GoToPage(CMenu::kPageLoad, true);   // as a button turns the page
    Menu.BuildPage();
    ASSERT_NE(Menu.m_pSelectedSlot, nullptr);
    ASSERT_STREQ(Menu.m_pSelectedSlot->name, "1");

    test::GameCalls().clear();
    Menu.OnLoadPageRelease(1);   // ">LGMLoad"
    EXPECT_EQ(test::GameTree::Count("EEngine::ProcessStartWorld"), 2) << "the save's world entered, then left";
    EXPECT_FALSE(Engine.WorldLoaded());
    EXPECT_STREQ(Engine.CurrentWorld(), "");
    EXPECT_EQ(Engine.FindObject("box1", false), nullptr);
    EXPECT_FALSE(SaveMgr.m_bLoadedFromSave);
    EXPECT_FALSE(SaveMgr.m_bBlocksLoading);
    EXPECT_TRUE(test::ConsoleHasLine("Saved game not loaded, no game is running: save\\1.sav"));
    ASSERT_TRUE(Menu.IsOn()) << "back to the title menu";
    EXPECT_EQ(Menu.m_iPendingPage, CMenu::kPageMain);
    Menu.BuildPage();
    const submenu* notice = Menu.FindEntry(7);
    ASSERT_NE(notice, nullptr) << "a line under the main page's buttons";
    EXPECT_EQ(notice->text, Text(">S14"));
    Menu.GoToPage(CMenu::kPageMain, true);
    Menu.BuildPage();
    EXPECT_EQ(Menu.FindEntry(7), nullptr) << "said once";

    Menu.GoToPage(CMenu::kPageLoad, true);   // as a button turns the page
    Menu.BuildPage();
    Menu.m_iSelectedRow = 1;
    Menu.SelectSlot();
    ASSERT_STREQ(Menu.m_pSelectedSlot->name, "2");
    Menu.OnLoadPageRelease(1);
    EXPECT_FALSE(Menu.IsOn());
    EXPECT_TRUE(Engine.WorldLoaded());
    EXPECT_STREQ(Engine.CurrentWorld(), "worlds\\a.w");
    EXPECT_NE(Engine.FindObject("box1", false), nullptr);
    EXPECT_EQ(PlayerStatus.m_fSpecial, 0.5f);
}

TEST_F(SaveGame, QuickAndAutomaticSavesLoadBackAndSkipWhatTheyMust) {
    Play();
    MainGame.m_bLevelEndActive = false;
    Mouse.m_Current.buttons[0] = 1;
    SaveMgr.QuickSave();
    EXPECT_TRUE(Exists("save/_quick.sav"));
    EXPECT_EQ(Mouse.m_Current.buttons[0], 1) << "the mouse is given back as it was";
    SaveMgr.AutoSave();
    EXPECT_TRUE(Exists("save/_auto.sav"));
    EXPECT_EQ(Line(0), "AutoSave created");

    PlayerStatus.m_fSpecial = 0.0f;
    SaveMgr.QuickLoad();
    EXPECT_EQ(PlayerStatus.m_fSpecial, 0.5f);
    EXPECT_EQ(Mouse.m_Current.buttons[0], 0) << "the click that loaded is not a shot";

    // Nothing while the menu is on or in multiplayer.
    struct Case {
        bool menu;
        int net;
    } cases[] = {{true, 0}, {false, 1}};
    for (const Case& c : cases) {
        PlayerStatus.m_fSpecial = 0.0f;
        Menu.m_bOn = c.menu;
        MultiTestAccess::SetRole(NetRole(c.net));
        SaveMgr.QuickLoad();
        SaveMgr.AutoLoad();
        EXPECT_EQ(PlayerStatus.m_fSpecial, 0.0f) << c.menu;
    }
    Menu.m_bOn = false;
    MultiTestAccess::SetRole(NetRole::Single);
    SaveMgr.AutoLoad();
    EXPECT_EQ(PlayerStatus.m_fSpecial, 0.5f);

    // No quick save while dead.
    std::filesystem::remove(Root() + "/save/_quick.sav");
    PlayerStatus.m_bDead = true;
    SaveMgr.QuickSave();
    EXPECT_FALSE(Exists("save/_quick.sav"));
}

// The picture beside a quick save is the screen at the moment of saving at
// 640 x 480; a quick load of the running world ends on the loading screen.
TEST_F(SaveGame, AQuickSavesPictureIsTheScreenAndAQuickLoadEndsOnTheLoadingScreen) {
    using namespace plat::gfx;
    PublishedGl gl;
    REQUIRE_GL(gl);
    GameSettings.screenwidth = 1024;
    GameSettings.screenheight = 768;
    Device* device = gl.device.get();

    Play();
    MainGame.m_bLevelEndActive = false;
    // The screen: one colour.
    device->Clear(kClearTarget, 0xFF906030, 1.0f, 0);
    SaveMgr.QuickSave();
    const Bytes picture = File("save/_quick.bmp");
    ASSERT_GT(picture.size(), 54u + 3);
    auto word = [&](size_t at) { return int(picture[at] | picture[at + 1] << 8 | picture[at + 2] << 16); };
    EXPECT_EQ(word(18), 640);
    EXPECT_EQ(word(22), 480);
    const size_t pixels = size_t(word(10));
    ASSERT_EQ(picture.size(), pixels + 640 * 480 * 3);
    size_t screenColoured = 0;
    for (size_t at = pixels; at < picture.size(); at += 3)
        screenColoured += picture[at] == 0x30 && picture[at + 1] == 0x60 && picture[at + 2] == 0x90;
    EXPECT_EQ(screenColoured, 640u * 480u);
    EXPECT_FALSE(Exists("temp.bmp"));
    EXPECT_EQ(SaveMgr.m_Thumbnail.GetSurface(), nullptr) << "let go after the save";

    // The quick load draws a frame of the screen as it stands when the key is
    // pressed, loads, and the save being of the world that runs, the loading
    // screen then stands in for the world (not drawn) while its set-up steps
    // run again: the last frame presented is the loading screen's.
    device->Clear(kClearTarget, 0xFF20A040, 1.0f, 0);
    std::vector<uint32_t> shown;
    device->CapturePresented(&shown);
    SaveMgr.QuickLoad();
    device->CapturePresented(nullptr);
    ASSERT_EQ(shown.size(), 1024u * 768u) << "a frame was presented";
    size_t green = 0;
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 1024; ++x) green += (shown[y * 1024 + x] & 0xFFFFFF) == 0x20A040;
    EXPECT_EQ(green, 0u) << "the last frame presented is the loading screen's";
    EXPECT_TRUE(Console.GetLoadingScreen().IsActive());
    EXPECT_FALSE(Engine.WorldReady());
    EXPECT_FALSE(Exists("tmp.bmp"));
    EXPECT_EQ(Subtitle(), Text(">S15"));

    // The menu keeps the screen it opened on until it closes.
    Menu.On();
    EXPECT_NE(SaveMgr.m_Thumbnail.GetSurface(), nullptr);
    Menu.Off();
    EXPECT_EQ(SaveMgr.m_Thumbnail.GetSurface(), nullptr);
}

}  // namespace
