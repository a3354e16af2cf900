// Pages 5, 9, 10, 11, 16 and 17: the options (video, audio, game options) and
// the key setup, which edits CmdMgr's bindings table two keys per command.
// Every switch lives in GameSettings; "save\keys.cfg" keeps them and the
// bindings (CmdMgr::SaveCfg).
#include "ui/CMenu.h"

#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "engine/EEngine.h"
#include "input/CmdMgr.h"
#include "render/EPostProcess.h"
#include "render/ESkyProjector.h"

#include <iterator>

namespace {

// A switch shown as an indented entry with its check box in front of the
// words; positions on the grid.
struct OptionBox {
    int id;              // the entry's id on its page
    const char* key;     // its text key
    float x, y;          // the entry
    float boxX, boxY;    // the check box
    bool GameSettings::*value;
};

constexpr OptionBox kVideoBoxes[] = {
    {1, ">MVO1", 260.0f, 214.0f, 260.0f, 218.0f, &GameSettings::bUseStencilShadows},
    {2, ">MVO2", 292.0f, 246.0f, 292.0f, 250.0f, &GameSettings::m_bSkinMeshShadows},
    {3, ">MVO3", 260.0f, 278.0f, 260.0f, 282.0f, &GameSettings::m_bVideoOption3},
    {4, ">MVO4", 260.0f, 310.0f, 260.0f, 314.0f, &GameSettings::m_bVideoOption4},
    {5, ">MVO5", 260.0f, 342.0f, 260.0f, 346.0f, &GameSettings::m_bVideoOption5},
    {6, ">MVO6", 260.0f, 374.0f, 260.0f, 378.0f, &GameSettings::m_bVideoOption6},
    {7, ">MVO7", 260.0f, 406.0f, 260.0f, 410.0f, &GameSettings::m_bPostProcess},
    {8, ">MVO8", 292.0f, 438.0f, 292.0f, 442.0f, &GameSettings::m_bDepthOfField},
};
constexpr int kShaderModel3Option = 6;
constexpr int kStencilOption = 1;
constexpr int kPostProcessOption = 7;
constexpr int kDepthOfFieldOption = 8;

constexpr OptionBox kAudioBoxes[] = {
    {1, ">MAO1", 270.0f, 214.0f, 260.0f, 218.0f, &GameSettings::sound},
    {3, ">MAO3", 270.0f, 326.0f, 260.0f, 330.0f, &GameSettings::m_bMusic},
    {5, ">MAO5", 270.0f, 438.0f, 260.0f, 442.0f, &GameSettings::m_bSubtitles},
    // The enemy voice sets from the folders ending in "N"; this is the byte
    // "save\keys.cfg" keeps.
    {6, ">MAO6", 270.0f, 470.0f, 260.0f, 474.0f, &GameSettings::m_bVoices},
};

constexpr OptionBox kGameOptionBoxes[] = {
    {1, ">MCO1", 260.0f, 214.0f, 260.0f, 218.0f, &GameSettings::m_bInvertMouse},
};

// The option pages share one panel picture; only its height differs.
constexpr float kPanelLeft = 240.0f, kPanelTop = 200.0f, kPanelRight = 782.0f;
constexpr float kVideoPanelBottom = 530.0f, kOtherPanelBottom = 510.0f;

constexpr uint32_t kColorBlack = 0xFF000000;

// The key table.
constexpr const char* kKeyLabels[2][CMenu::kKeyRows] = {
    {">K01", ">K02", ">K03", ">K04", ">K05", ">K06", ">K07", ">K08", ">K09", ">K10"},
    {">K11", ">K12", ">K13", ">K14", ">K15", ">K16", ">K17", ">K18", ">K19", ">LE14"},
};
constexpr float kKeyFirstRowY = 220.0f, kKeyRowPitch = 32.0f;
constexpr float kKeyLabelX = 180.0f;
constexpr float kKeyCellX[2] = {420.0f, 660.0f};
constexpr float kKeyCellWidth = 200.0f, kKeyCellHeight = 32.0f;
constexpr uint32_t kColorCell = 0xFFB0B070;
constexpr uint32_t kColorCellCapturing = 0xFF00FF00;
constexpr const char* kNoKey = "-----";

const OptionBox* FindBox(const OptionBox* first, const OptionBox* last, int id) {
    for (const OptionBox* box = first; box != last; ++box)
        if (box->id == id) return box;
    return nullptr;
}

// Flips the box's switch; false when the id has no box.
template <size_t N>
bool ToggleBox(const OptionBox (&boxes)[N], int id) {
    const OptionBox* box = FindBox(std::begin(boxes), std::end(boxes), id);
    if (!box) return false;
    bool& value = GameSettings.*(box->value);
    value = !value;
    return true;
}

// The back button every option page has in the bottom frame.
int AddBackButton(CMenu& menu, float y) {
    return menu.AddEntry(CMenu::kButton, TextKeys.GetText(">MMBack"), 150.0f, y, 1.0f, false, 5, false, false, false);
}

void AddOption(CMenu& menu, const OptionBox& box, bool greyed) {
    menu.AddEntry(CMenu::kButton, TextKeys.GetText(box.key), box.x, box.y, 1.0f, false, -1, greyed, false, true);
}

void AddLabel(CMenu& menu, const char* key, float x, float y, bool greyed) {
    menu.AddEntry(CMenu::kLabel, TextKeys.GetText(key), x, y, 1.0f, false, -1, greyed, false, false);
}

// The key table's commands on the current page (16 the first, 17 the second).
int KeyTableOf(int page) { return page == CMenu::kPageKeysMore ? 1 : 0; }

} // namespace

// ---- page 5 ----

void CMenu::BuildOptionsPage() {
    struct Button {
        const char* key;
        int slot;
        float y;
    };
    constexpr Button kButtons[] = {
        {">MOVideo", 0, 200.0f}, {">MOAudio", 1, 256.0f}, {">MOGOptions", 2, 312.0f},
        {">MOKeys", 3, 368.0f},  {">MMBack", 5, 536.0f},
    };
    for (const Button& b : kButtons)
        AddEntry(kButton, TextKeys.GetText(b.key), 150.0f, b.y, 1.0f, false, b.slot, false, false, false);
}

void CMenu::OnOptionsRelease(int id) {
    constexpr int kTargets[] = {kPageVideo, kPageAudio, kPageGameOptions, kPageKeys, kPageMain};
    if (id >= 0 && id < int(std::size(kTargets))) GoToPage(kTargets[id], true);
}

// ---- page 9 ----

void CMenu::BuildVideoPage() {
    m_bIgnoreButton = true;
    AddBackButton(*this, 592.0f);
    for (const OptionBox& box : kVideoBoxes)
        AddOption(*this, box, box.id == kShaderModel3Option && !GameSettings.m_bPixelShader30);
    AddLabel(*this, ">MVO9", 260.0f, 486.0f, false);
    AddSlider(368.0f, 494.0f, 360.0f, 18.0f, &m_fGammaFraction);
}

void CMenu::OnVideoRelease(int id) {
    if (id == 0) {
        GoToPage(kPageOptions, true);
        return;
    }
    if (!ToggleBox(kVideoBoxes, id)) return;
    CmdMgr.SaveCfg();
    // The pictures these switches shape are kept between frames: let their
    // passes make them again.
    if (id == kStencilOption) SkyProjector.m_bMapValid = false;
    if (id == kPostProcessOption || id == kDepthOfFieldOption) {
        PostProcess.m_bSceneCleared = false;
        PostProcess.m_bDepthCleared = false;
    }
}

// ---- page 10 ----

void CMenu::BuildAudioPage() {
    m_bIgnoreButton = true;
    AddBackButton(*this, 536.0f);
    AddOption(*this, kAudioBoxes[0], false);
    AddLabel(*this, ">MAO2", 270.0f, 262.0f, false);
    AddOption(*this, kAudioBoxes[1], false);
    AddLabel(*this, ">MAO4", 270.0f, 374.0f, false);
    AddOption(*this, kAudioBoxes[2], false);
    AddOption(*this, kAudioBoxes[3], false);
    AddSlider(438.0f, 270.0f, 300.0f, 18.0f, &GameSettings.m_fSoundVolume);
    AddSlider(438.0f, 382.0f, 300.0f, 18.0f, &GameSettings.m_fMusicVolume);
}

void CMenu::OnAudioRelease(int id) {
    if (id == 0) {
        CmdMgr.SaveCfg();
        GoToPage(kPageOptions, true);
        return;
    }
    if (ToggleBox(kAudioBoxes, id)) CmdMgr.SaveCfg();
}

// ---- page 11 ----

void CMenu::BuildGameOptionsPage() {
    m_bIgnoreButton = true;
    AddBackButton(*this, 592.0f);
    AddOption(*this, kGameOptionBoxes[0], false);
    AddLabel(*this, ">MCO2", 260.0f, 246.0f, false);
    AddLabel(*this, ">MCO3", 260.0f, 326.0f, false);
    AddLabel(*this, ">MCO4", 260.0f, 406.0f, true);
    AddLabel(*this, ">MCO5", 324.0f, 438.0f, true);
    AddSlider(368.0f, 286.0f, 360.0f, 18.0f, &GameSettings.m_fMouseSensitivity);
    AddSlider(368.0f, 366.0f, 360.0f, 18.0f, &GameSettings.m_fMotionBlur);
}

void CMenu::OnGameOptionsRelease(int id) {
    if (id == 0) {
        CmdMgr.SaveCfg();
        GoToPage(kPageOptions, true);
        return;
    }
    // Invert mouse is written when the page or the menu is left.
    ToggleBox(kGameOptionBoxes, id);
}

// ---- check boxes of pages 9, 10, 11 ----

void CMenu::DrawCheckBox(float x, float y, bool on) {
    ERect& picture = m_Pictures[on ? kPicSquareCheck : kPicSquare];
    // The shadow moves 2 sx both ways, so on the grid its vertical step is
    // 2 sx / sy.
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    const float down = sy > 0.0f ? 2.0f * sx / sy : 2.0f;
    DrawPicture(picture, x + 2.0f, y + down, x + 2.0f + kCheckBoxSize, y + down + kCheckBoxSize, kColorBlack);
    DrawPicture(picture, x, y, x + kCheckBoxSize, y + kCheckBoxSize, kColorLabel);
}

void CMenu::DrawOptionPictures() {
    const OptionBox* first = nullptr;
    const OptionBox* last = nullptr;
    float panelBottom = kOtherPanelBottom;
    switch (m_iPage) {
    case kPageVideo:
        first = std::begin(kVideoBoxes), last = std::end(kVideoBoxes);
        panelBottom = kVideoPanelBottom;
        break;
    case kPageAudio: first = std::begin(kAudioBoxes), last = std::end(kAudioBoxes); break;
    case kPageGameOptions: first = std::begin(kGameOptionBoxes), last = std::end(kGameOptionBoxes); break;
    default: return;
    }
    DrawPanel(m_Pictures[kPicPanel], kPanelLeft, kPanelTop, kPanelRight, panelBottom);
    for (const OptionBox* box = first; box != last; ++box) DrawCheckBox(box->boxX, box->boxY, GameSettings.*(box->value));
}

// ---- pages 16 and 17 ----

void CMenu::BuildKeyPage(int page) {
    AddBackButton(*this, 592.0f);
    if (page == kPageKeys)
        AddEntry(kButton, TextKeys.GetText(">MMMore"), 680.0f, 592.0f, 1.0f, false, 0, false, false, false);
    // The bindings are read from the key states, which only a live keyboard
    // keeps up to date.
    Engine.CreateKeyboard();
    m_bCapturing = false;
    m_bWaitRelease = false;
}

void CMenu::OnKeyPageRelease(int page, int id) {
    if (page == kPageKeys) {
        if (id != 0 && id != 1) return;
        m_bCapturing = false;
        m_bWaitRelease = false;
        CmdMgr.SaveCfg();
        GoToPage(id == 0 ? kPageOptions : kPageKeysMore, true);
    } else if (page == kPageKeysMore && id == 0) {
        CmdMgr.SaveCfg();
        GoToPage(kPageKeys, true);
    }
}

// The table and the capture run together each frame, in this order: a key
// pressed while capturing is bound first; then a click starts a capture,
// which the drawn rows give the cell under the pointer; a click that found no
// cell cancels it. So a key is bound by clicking a cell, releasing the button
// and pressing the key (or a mouse button with a name).
void CMenu::DrawKeyTable() {
    const int table = KeyTableOf(m_iPage);

    // A key pressed for the captured cell: the lowest code that has a name
    // wins, and it leaves every binding it had, so one key does one thing.
    if (m_bCapturing && !m_bWaitRelease && m_iCaptureRow >= 0 && m_iCaptureRow < kKeyRows &&
        (m_iCaptureColumn == 0 || m_iCaptureColumn == 1)) {
        for (int code = 0; code < CmdMgr::kStates; ++code) {
            if (!CmdMgr.m_KeyStates[code] || !CmdMgr.m_KeyNames[code][0]) continue;
            for (auto& pair : CmdMgr.m_Bindings)
                for (int32_t& bound : pair)
                    if (bound == code) bound = 0;
            CmdMgr.m_Bindings[kKeyCommands[table][m_iCaptureRow]][m_iCaptureColumn] = code;
            m_bCapturing = false;
            m_bWaitRelease = true;
            break;
        }
    }

    // A click starts a capture; the cell is found while the rows are drawn.
    if (CmdMgr.IsMouseButtonDown(0)) {
        if (!m_bWaitRelease) {
            m_bCapturing = true;
            m_bWaitRelease = true;
            m_iCaptureRow = -1;
            m_bCaptureStarted = true;
        }
    } else {
        m_bWaitRelease = false;
    }

    DrawPanel(m_Pictures[kPicPanel], 160.0f, 200.0f, 864.0f, 560.0f);
    for (int row = 0; row < kKeyRows; ++row) {
        const float y = kKeyFirstRowY + kKeyRowPitch * float(row);
        DrawShadowedText(TextKeys.GetText(kKeyLabels[table][row]), kKeyLabelX, y, kColorButton, 1.0f, false, false);
        for (int column = 0; column < 2; ++column) {
            const float x = kKeyCellX[column];
            const bool under = PointerInside(x, y, x + kKeyCellWidth, y + kKeyCellHeight);
            if (m_bCaptureStarted && under) {
                m_iCaptureRow = row;
                m_iCaptureColumn = column;
            }
            const int32_t code = CmdMgr.m_Bindings[kKeyCommands[table][row]][column];
            const char* name = code >= 0 && code < CmdMgr::kStates ? CmdMgr.m_KeyNames[code] : "";
            uint32_t color = kColorCell;
            if (m_bCapturing && m_iCaptureRow == row && m_iCaptureColumn == column) color = kColorCellCapturing;
            else if (under && !m_bCapturing) color = kColorPressed;
            DrawShadowedText(name[0] ? name : kNoKey, x, y, color, 1.0f, false, false);
        }
    }

    // A click that found no cell cancels the capture.
    if (m_iCaptureRow == -1) {
        m_bCapturing = false;
        m_bWaitRelease = false;
        m_iCaptureRow = 0;
    }
    m_bCaptureStarted = false;
}
