// The option and key pages of the menu: switches flipped and written to
// "save\keys.cfg" at once, the pictures the switches shape made again, the
// video page without shader model 3, check boxes, and the key table's capture
// (click a cell, release, press a key) with the bindings kept in the file.
#include "base/CallNotes.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "platform/Keys.h"
#include "render/EPostProcess.h"
#include "render/ESkyProjector.h"
#include "tests/render/RenderTestSupport.h"
#include "ui/CMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace plat;
using namespace plat::gfx;

constexpr float kScale = 1.25f;   // a 1280 x 960 screen

// Where "save\keys.cfg" keeps things.
constexpr size_t BindingOffset(int command, int column) { return 4 + size_t(command) * 8 + size_t(column) * 4; }
constexpr size_t kInvertMouseByte = 2084;

std::vector<DrawnText>& Texts() {
    static std::vector<DrawnText> seen;
    return seen;
}
std::vector<std::string>& TextStrings() {
    static std::vector<std::string> seen;
    return seen;
}

// A temp tree with the pictures the pages draw, a recording device, a few key
// names, the default bindings and the texts the pages draw as they happen.
class OptionsTree : public rendertest::RenderTree {
public:
    OptionsTree() : device(1280, 960) {
        for (const char* name : {"hud_menu_square.tga", "hud_menu_square_check.tga", "menu_tlo1.tga"})
            WriteTga(std::string("misc/") + name);
        Renderer.Init();
        GameSettings.screenwidth = 1280;
        GameSettings.screenheight = 960;
        GameSettings.m_fScaleX = kScale;
        GameSettings.m_fScaleY = kScale;
        LoadTextKeys(">CMDW Key W\n>CMDUpArrow Up\n>CMDP Key P\n>CMDS Key S\n>K01 Forward\n>K02 Back\n");
        CmdMgr.SetDefaultConfig();
        Texts().clear();
        TextStrings().clear();
        m_previous = SetTextObserver([](const DrawnText& t) {
            Texts().push_back(t);
            TextStrings().push_back(t.text);
            Texts().back().text = nullptr;   // the text lives in TextStrings
        });
    }
    ~OptionsTree() { SetTextObserver(m_previous); }

    // The bytes of "save\keys.cfg"; empty when it was not written.
    std::string KeysFile() const { return Exists("save/keys.cfg") ? Read("save/keys.cfg") : std::string(); }
    static int32_t Int32At(const std::string& file, size_t at) {
        int32_t v;
        std::memcpy(&v, file.data() + at, 4);
        return v;
    }

    // The key setup's frame: the mouse's left button and the held keys as the
    // input tick leaves them, then the table drawn.
    static void KeyFrame(bool button, const std::vector<int>& held) {
        std::memset(CmdMgr.m_KeyStates, 0, sizeof CmdMgr.m_KeyStates);
        for (int code : held) CmdMgr.m_KeyStates[code] = 1;
        Mouse.m_Current.buttons[0] = button ? 1 : 0;
        CmdMgr.m_KeyStates[CmdMgr::kFirstMouseState] = button ? 1 : 0;
        Texts().clear();
        TextStrings().clear();
        Menu.DrawKeyTable();
    }
    // The pointer over a grid position.
    static void PointAt(float x, float y) {
        Menu.m_fPointerX = x * kScale;
        Menu.m_fPointerY = y * kScale;
    }

    rendertest::RecordingDevice device;

private:
    TextObserver m_previous = nullptr;
};

// A capture already running on (page, row, column), the button released since
// the click.
void CaptureRunning(int page, int row, int column) {
    Menu.m_iPage = page;
    Menu.m_bCapturing = true;
    Menu.m_bWaitRelease = false;
    Menu.m_iCaptureRow = row;
    Menu.m_iCaptureColumn = column;
}

TEST(MenuKeyCapture, TheLowestNamedKeyHeldIsBoundAloneAndKeptInTheFile) {
    struct Change {
        int command, column, code;
    };
    struct Case {
        const char* what;
        int page, row, column;
        std::vector<int> held;
        bool bound;                    // the capture ends with a binding
        std::vector<Change> changes;   // against the default table
    };
    const Case cases[] = {
        {"a free key", CMenu::kPageKeys, 0, 0, {DIK_P}, true, {{3, 0, DIK_P}}},
        {"a key of another command moves", CMenu::kPageKeys, 1, 1, {DIK_W}, true, {{4, 1, DIK_W}, {3, 0, 0}}},
        {"the other column's key moves", CMenu::kPageKeys, 0, 0, {DIK_UP}, true, {{3, 0, DIK_UP}, {3, 1, 0}}},
        {"of two keys the lower code wins", CMenu::kPageKeys, 3, 1, {DIK_Z, DIK_Q}, true, {{6, 1, DIK_Q}, {2, 0, 0}}},
        {"nameless keys are passed over", CMenu::kPageKeys, 2, 0, {DIK_ESCAPE, DIK_F1, DIK_P}, true, {{5, 0, DIK_P}}},
        {"only nameless keys bind nothing", CMenu::kPageKeys, 2, 0, {DIK_ESCAPE, DIK_1, DIK_F1}, false, {}},
        {"a named mouse button on the second page", CMenu::kPageKeysMore, 9, 1, {257}, true, {{69, 1, 257}, {14, 0, 0}}},
        {"a key moves from the first page's table to the second's", CMenu::kPageKeysMore, 7, 0, {DIK_S}, true,
         {{18, 0, DIK_S}, {4, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsTree tree;
        int32_t expected[CmdMgr::kActions][2];
        std::memcpy(expected, CmdMgr.m_Bindings, sizeof expected);
        for (const Change& change : c.changes) expected[change.command][change.column] = change.code;
        CaptureRunning(c.page, c.row, c.column);
        OptionsTree::PointAt(10.0f, 10.0f);

        OptionsTree::KeyFrame(false, c.held);
        EXPECT_EQ(Menu.m_bCapturing, !c.bound);
        for (int command = 0; command < CmdMgr::kActions; ++command)
            for (int column = 0; column < 2; ++column)
                ASSERT_EQ(CmdMgr.m_Bindings[command][column], expected[command][column])
                    << "command " << command << " column " << column;

        // Leaving the page through its back button keeps the table.
        EXPECT_TRUE(tree.KeysFile().empty());
        Menu.OnKeyPageRelease(c.page, 0);
        const std::string file = tree.KeysFile();
        ASSERT_EQ(file.size(), size_t(CmdMgr::kFileSize));
        for (int command = 0; command < CmdMgr::kActions; ++command)
            for (int column = 0; column < 2; ++column)
                ASSERT_EQ(OptionsTree::Int32At(file, BindingOffset(command, column)), expected[command][column])
                    << "command " << command << " column " << column;
    }
}

TEST(MenuKeyCapture, AClickOutsideEveryCellCancelsAndAKeyThenBindsNothing) {
    OptionsTree tree;
    Menu.m_iPage = CMenu::kPageKeys;
    int32_t before[CmdMgr::kActions][2];
    std::memcpy(before, CmdMgr.m_Bindings, sizeof before);

    // Left of the table, between the rows' labels and the first cells.
    OptionsTree::PointAt(300.0f, 240.0f);
    OptionsTree::KeyFrame(true, {});
    EXPECT_FALSE(Menu.m_bCapturing);
    OptionsTree::KeyFrame(true, {});
    OptionsTree::KeyFrame(false, {});
    OptionsTree::KeyFrame(false, {DIK_P});
    EXPECT_FALSE(Menu.m_bCapturing);
    EXPECT_EQ(std::memcmp(before, CmdMgr.m_Bindings, sizeof before), 0);
}

// Needs the menu framework's PointerInside and DrawShadowedText.
TEST(MenuKeyCapture, ClickReleasePressBindsTheCellUnderThePointer) {
    OptionsTree tree;
    Menu.m_iPage = CMenu::kPageKeys;
    // Row 2 (command 5), second cell: (660, 284) .. (860, 316).
    OptionsTree::PointAt(700.0f, 300.0f);
    // P is already down while the button is: it must wait for the release.
    OptionsTree::KeyFrame(true, {DIK_P});
    EXPECT_TRUE(Menu.m_bCapturing);
    EXPECT_EQ(Menu.m_iCaptureRow, 2);
    EXPECT_EQ(Menu.m_iCaptureColumn, 1);
    OptionsTree::KeyFrame(true, {DIK_P});
    OptionsTree::KeyFrame(false, {DIK_P});
    EXPECT_EQ(CmdMgr.m_Bindings[5][1], 0);
    // The cell being captured shows green.
    bool green = false;
    for (size_t i = 0; i < Texts().size(); ++i)
        green = green || (Texts()[i].color == 0xFF00FF00 && TextStrings()[i] == "-----" &&
                          Texts()[i].x == 660.0f * kScale && Texts()[i].y == 284.0f * kScale);
    EXPECT_TRUE(green);

    OptionsTree::KeyFrame(false, {DIK_P});
    EXPECT_EQ(CmdMgr.m_Bindings[5][1], DIK_P);
    EXPECT_EQ(CmdMgr.m_Bindings[5][0], DIK_A);
    EXPECT_FALSE(Menu.m_bCapturing);
    // Held on, the key binds nothing more.
    OptionsTree::KeyFrame(false, {DIK_P});
    EXPECT_EQ(CmdMgr.m_Bindings[5][1], DIK_P);
}

// Needs the menu framework's PointerInside and DrawShadowedText.
TEST(MenuKeyTable, CellsShowKeyNamesOrDashesInTheirColours) {
    OptionsTree tree;
    Menu.m_iPage = CMenu::kPageKeys;
    CmdMgr.m_Bindings[4][1] = 0;   // back: S and nothing
    // The pointer over the first cell of row 0.
    OptionsTree::PointAt(500.0f, 230.0f);
    OptionsTree::KeyFrame(false, {});

    struct Seen {
        std::string text;
        uint32_t color;
    };
    std::map<std::pair<float, float>, Seen> coloured;   // the texts over their shadows, by place
    for (size_t i = 0; i < Texts().size(); ++i)
        if (Texts()[i].color != 0xFF000000) coloured[{Texts()[i].x, Texts()[i].y}] = {TextStrings()[i], Texts()[i].color};
    auto at = [&](float x, float y) {
        auto it = coloured.find({x * kScale, y * kScale});
        return it == coloured.end() ? Seen{"(nothing)", 0} : it->second;
    };
    struct Cell {
        float x, y;
        const char* text;
        uint32_t color;
    };
    const Cell cells[] = {
        {180.0f, 220.0f, "Forward", CMenu::kColorButton},
        {420.0f, 220.0f, "Key W", CMenu::kColorPressed},   // under the pointer
        {660.0f, 220.0f, "Up", 0xFFB0B070},
        {180.0f, 252.0f, "Back", CMenu::kColorButton},
        {420.0f, 252.0f, "Key S", 0xFFB0B070},
        {660.0f, 252.0f, "-----", 0xFFB0B070},
    };
    for (const Cell& cell : cells) {
        Seen seen = at(cell.x, cell.y);
        EXPECT_EQ(seen.text, cell.text) << cell.x << ", " << cell.y;
        EXPECT_EQ(seen.color, cell.color) << cell.text;
    }
    // Ten rows of a label and two cells.
    EXPECT_EQ(coloured.size(), size_t(30));

    // While a capture runs no cell lights up under the pointer.
    CaptureRunning(CMenu::kPageKeys, 5, 1);
    OptionsTree::KeyFrame(false, {});
    for (size_t i = 0; i < Texts().size(); ++i) EXPECT_NE(Texts()[i].color, CMenu::kColorPressed) << TextStrings()[i];
}

TEST(MenuKeyPages, BuildingMakesTheKeyboardAndStopsACapture) {
    OptionsTree tree;
    static std::vector<std::string> calls;
    calls.clear();
    CallObserver previous = SetCallObserver([](const char* call) { calls.push_back(call); });
    for (int page : {CMenu::kPageKeys, CMenu::kPageKeysMore}) {
        calls.clear();
        CaptureRunning(page, 3, 0);
        Menu.m_bWaitRelease = true;
        Menu.BuildKeyPage(page);
        EXPECT_FALSE(Menu.m_bCapturing) << page;
        EXPECT_FALSE(Menu.m_bWaitRelease) << page;
        EXPECT_NE(std::find(calls.begin(), calls.end(), "EEngine::CreateKeyboard"), calls.end()) << page;
    }
    SetCallObserver(previous);
}

// Every switch of the option pages is flipped by its entry and written at
// once, except invert mouse, which is written when its page is left.
TEST(MenuOptionSwitches, EachToggleFlipsItsSwitchAndWritesTheFile) {
    enum Handler { kVideo, kAudio, kGame };
    struct Case {
        Handler page;
        int id;
        bool GameSettings::*value;
        long byte;          // where the file keeps it; -1 nowhere
        bool written;       // the file is written at once
        bool skyMap;        // the sky projector's map is drawn again
        bool postTargets;   // the post-process targets are cleared again
    };
    const Case cases[] = {
        {kVideo, 1, &GameSettings::bUseStencilShadows, 2108, true, true, false},
        {kVideo, 2, &GameSettings::m_bSkinMeshShadows, 2109, true, false, false},
        {kVideo, 3, &GameSettings::m_bVideoOption3, 2110, true, false, false},
        {kVideo, 4, &GameSettings::m_bVideoOption4, 2111, true, false, false},
        {kVideo, 5, &GameSettings::m_bVideoOption5, 2112, true, false, false},
        {kVideo, 6, &GameSettings::m_bVideoOption6, -1, true, false, false},
        {kVideo, 7, &GameSettings::m_bPostProcess, 2113, true, false, true},
        {kVideo, 8, &GameSettings::m_bDepthOfField, 2114, true, false, true},
        {kAudio, 1, &GameSettings::sound, 2094, true, false, false},
        {kAudio, 3, &GameSettings::m_bMusic, 2093, true, false, false},
        {kAudio, 5, &GameSettings::m_bSubtitles, 2095, true, false, false},
        {kAudio, 6, &GameSettings::m_bVoices, 2115, true, false, false},
        {kGame, 1, &GameSettings::m_bInvertMouse, long(kInvertMouseByte), false, false, false},
    };
    auto release = [](Handler page, int id) {
        if (page == kVideo) Menu.OnVideoRelease(id);
        else if (page == kAudio) Menu.OnAudioRelease(id);
        else Menu.OnGameOptionsRelease(id);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << int(c.page) << " entry " << c.id);
        OptionsTree tree;
        for (bool next : {false, true}) {
            GameSettings.*(c.value) = !next;
            SkyProjector.m_bMapValid = true;
            PostProcess.m_bSceneCleared = PostProcess.m_bDepthCleared = true;
            release(c.page, c.id);
            EXPECT_EQ(GameSettings.*(c.value), next);
            const std::string file = tree.KeysFile();
            if (c.written) {
                ASSERT_EQ(file.size(), size_t(CmdMgr::kFileSize));
                if (c.byte >= 0) EXPECT_EQ(file[size_t(c.byte)], char(next));
            } else {
                EXPECT_TRUE(file.empty());
            }
            EXPECT_EQ(SkyProjector.m_bMapValid, !c.skyMap);
            EXPECT_EQ(PostProcess.m_bSceneCleared, !c.postTargets);
            EXPECT_EQ(PostProcess.m_bDepthCleared, !c.postTargets);
        }
    }
}

TEST(MenuOptionSwitches, BackButtonsWriteTheAudioAndGameOptionsButNotTheVideoOnes) {
    struct Case {
        void (CMenu::*release)(int);
        bool written;
    };
    const Case cases[] = {
        {&CMenu::OnVideoRelease, false},   // its switches were written when flipped
        {&CMenu::OnAudioRelease, true},    // the volumes
        {&CMenu::OnGameOptionsRelease, true},
    };
    for (const Case& c : cases) {
        OptionsTree tree;
        GameSettings.m_bInvertMouse = true;
        GameSettings.m_fSoundVolume = 0.25f;
        (Menu.*c.release)(0);
        const std::string file = tree.KeysFile();
        EXPECT_EQ(!file.empty(), c.written);
        if (!c.written) continue;
        ASSERT_EQ(file.size(), size_t(CmdMgr::kFileSize));
        EXPECT_EQ(file[kInvertMouseByte], 1);
        float volume;
        std::memcpy(&volume, file.data() + 2100, 4);
        EXPECT_EQ(volume, 0.25f);
    }
}

// Needs the menu framework's GoToPage.
TEST(MenuOptionPages, ButtonsLeadToTheirPages) {
    struct Case {
        int page, id, to;
    };
    const Case cases[] = {
        {CMenu::kPageOptions, 0, CMenu::kPageVideo},      {CMenu::kPageOptions, 1, CMenu::kPageAudio},
        {CMenu::kPageOptions, 2, CMenu::kPageGameOptions}, {CMenu::kPageOptions, 3, CMenu::kPageKeys},
        {CMenu::kPageOptions, 4, CMenu::kPageMain},       {CMenu::kPageVideo, 0, CMenu::kPageOptions},
        {CMenu::kPageAudio, 0, CMenu::kPageOptions},      {CMenu::kPageGameOptions, 0, CMenu::kPageOptions},
        {CMenu::kPageKeys, 0, CMenu::kPageOptions},       {CMenu::kPageKeys, 1, CMenu::kPageKeysMore},
        {CMenu::kPageKeysMore, 0, CMenu::kPageKeys},
    };
    for (const Case& c : cases) {
        OptionsTree tree;
        Menu.m_iPage = c.page;
        Menu.m_iPendingPage = -1;
        switch (c.page) {
        case CMenu::kPageOptions: Menu.OnOptionsRelease(c.id); break;
        case CMenu::kPageVideo: Menu.OnVideoRelease(c.id); break;
        case CMenu::kPageAudio: Menu.OnAudioRelease(c.id); break;
        case CMenu::kPageGameOptions: Menu.OnGameOptionsRelease(c.id); break;
        default: Menu.OnKeyPageRelease(c.page, c.id); break;
        }
        EXPECT_EQ(Menu.m_iPendingPage, c.to) << "page " << c.page << " entry " << c.id;
    }
}

// Needs the menu framework's entries, sliders and Update.
TEST(MenuOptionPages, WithoutShaderModel3ItsOptionIsGreyAndStaysOff) {
    for (bool shaderModel3 : {true, false}) {
        SCOPED_TRACE(shaderModel3 ? "with shader model 3" : "without");
        OptionsTree tree;
        GameSettings.m_bPixelShader30 = shaderModel3;
        GameSettings.m_bPixelShader20 = true;
        GameSettings.m_bVideoOption6 = true;
        Menu.m_iPage = CMenu::kPageVideo;
        Menu.BuildVideoPage();
        EXPECT_TRUE(Menu.m_bIgnoreButton);
        for (int id = 1; id <= 8; ++id) {
            const submenu* entry = Menu.FindEntry(id);
            ASSERT_NE(entry, nullptr) << id;
            EXPECT_EQ(entry->greyed, id == 6 && !shaderModel3) << id;
            EXPECT_EQ(std::strncmp(entry->text, "  ", 2), 0) << id;   // room for the check box
        }
        ASSERT_EQ(Menu.m_nSliders, 1u);
        EXPECT_EQ(Menu.m_pSliderValues[0], &Menu.m_fGammaFraction);

        Menu.On();
        Menu.Update();
        EXPECT_EQ(GameSettings.m_bVideoOption6, shaderModel3);
        Menu.Off();
    }
}

// Which quad each draw used: the vertex buffer bound when it ran.
std::map<unsigned, int> DrawsByVertexBuffer(const CallLog& log) {
    std::map<unsigned, int> draws;
    unsigned current = 0;
    for (const Call& call : log.All()) {
        if (call.kind == CallKind::StreamSource) {
            unsigned id = 0;
            if (std::sscanf(call.text.c_str(), "SetStreamSource 0 vb#%u", &id) == 1) current = id;
        } else if (call.kind == CallKind::Draw) {
            ++draws[current];
        }
    }
    return draws;
}

// Needs the menu framework's DrawPicture and DrawPanel.
TEST(MenuOptionPages, CheckBoxesShowTheirSwitchesInTheOnAndOffPictures) {
    OptionsTree tree;
    ERect& off = Menu.m_Pictures[CMenu::kPicSquare];
    ERect& on = Menu.m_Pictures[CMenu::kPicSquareCheck];
    off.Create("hud_menu_square.tga", 0, 0, 1, 1, CMenu::kColorLabel);
    on.Create("hud_menu_square_check.tga", 0, 0, 1, 1, CMenu::kColorLabel);
    Menu.m_Pictures[CMenu::kPicPanel].Create("menu_tlo1.tga", 0, 0, 1, 1, 0xFFFFFFFF);
    ASSERT_TRUE(on.IsCreated() && off.IsCreated());
    auto vb = [](const ERect& r) { return r.GetVertexBuffer()->Id(); };
    // The quad states, as the menu's Render sets them around the page.
    auto draw = [&] {
        tree.device->Calls().Clear();
        off.SetRenderStates(false);
        Menu.DrawOptionPictures();
        off.RestoreRenderStates();
        return DrawsByVertexBuffer(tree.device->Calls());
    };

    // The video page: four switches on, four off; each box a shadow and itself.
    class GameSettings& gs = GameSettings;
    gs.bUseStencilShadows = gs.m_bVideoOption3 = gs.m_bVideoOption5 = gs.m_bPostProcess = true;
    gs.m_bSkinMeshShadows = gs.m_bVideoOption4 = gs.m_bVideoOption6 = gs.m_bDepthOfField = false;
    Menu.m_iPage = CMenu::kPageVideo;
    std::map<unsigned, int> draws = draw();
    EXPECT_EQ(draws[vb(on)], 8);
    EXPECT_EQ(draws[vb(off)], 8);
    EXPECT_EQ(draws[vb(Menu.m_Pictures[CMenu::kPicPanel])], 2);

    // The game options page's one box, at (260, 218), 26 square, in the label tint.
    for (bool invert : {true, false}) {
        gs.m_bInvertMouse = invert;
        Menu.m_iPage = CMenu::kPageGameOptions;
        draws = draw();
        const ERect& shown = invert ? on : off;
        EXPECT_EQ(draws[vb(shown)], 2) << invert;
        EXPECT_EQ(draws[vb(invert ? off : on)], 0) << invert;
        TLVertex v[ERect::kVertices];
        std::memcpy(v, shown.GetVertexBuffer()->Bytes().data(), sizeof v);
        float left = v[0].x, top = v[0].y, right = v[0].x, bottom = v[0].y;
        for (const TLVertex& p : v) {
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
            EXPECT_EQ(p.color, CMenu::kColorLabel);
        }
        EXPECT_NEAR(left, 260.0f * kScale, 1.0f);
        EXPECT_NEAR(top, 218.0f * kScale, 1.0f);
        EXPECT_NEAR(right - left, 26.0f * kScale, 1.0f);
        EXPECT_NEAR(bottom - top, 26.0f * kScale, 1.0f);
    }
}

} // namespace
