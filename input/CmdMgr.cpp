// Key bindings, their file and the polled keyboard.
#include "input/CmdMgr.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/SavedBlock.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/FocusMgr.h"
#include "input/EInput.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Keys.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

class CmdMgr CmdMgr;

namespace {

// The keys the menu can bind, with the word of their ">CMD" text key.
struct NamedKey {
    int index;
    const char* word;
};

constexpr NamedKey kNamedKeys[] = {
    {plat::DIK_A, "A"}, {plat::DIK_B, "B"}, {plat::DIK_C, "C"}, {plat::DIK_D, "D"},
    {plat::DIK_E, "E"}, {plat::DIK_F, "F"}, {plat::DIK_G, "G"}, {plat::DIK_H, "H"},
    {plat::DIK_I, "I"}, {plat::DIK_J, "J"}, {plat::DIK_K, "K"}, {plat::DIK_L, "L"},
    {plat::DIK_M, "M"}, {plat::DIK_N, "N"}, {plat::DIK_O, "O"}, {plat::DIK_P, "P"},
    {plat::DIK_Q, "Q"}, {plat::DIK_R, "R"}, {plat::DIK_S, "S"}, {plat::DIK_T, "T"},
    {plat::DIK_U, "U"}, {plat::DIK_V, "V"}, {plat::DIK_W, "W"}, {plat::DIK_X, "X"},
    {plat::DIK_Y, "Y"}, {plat::DIK_Z, "Z"},
    {plat::DIK_LSHIFT, "LeftShift"}, {plat::DIK_RSHIFT, "RightShift"},
    {plat::DIK_LMENU, "Alt"}, {plat::DIK_SPACE, "Space"}, {plat::DIK_RETURN, "Enter"},
    {plat::DIK_NUMPAD0, "Num0"}, {plat::DIK_NUMPAD1, "Num1"}, {plat::DIK_NUMPAD2, "Num2"},
    {plat::DIK_NUMPAD3, "Num3"}, {plat::DIK_NUMPAD4, "Num4"}, {plat::DIK_NUMPAD5, "Num5"},
    {plat::DIK_NUMPAD6, "Num6"}, {plat::DIK_NUMPAD7, "Num7"}, {plat::DIK_NUMPAD8, "Num8"},
    {plat::DIK_NUMPAD9, "Num9"},
    {plat::DIK_UP, "UpArrow"}, {plat::DIK_DOWN, "DownArrow"},
    {plat::DIK_LEFT, "LeftArrow"}, {plat::DIK_RIGHT, "RightArrow"},
    {plat::DIK_DELETE, "Delete"}, {plat::DIK_INSERT, "Insert"},
    {plat::DIK_DECIMAL, "NumDel"}, {plat::DIK_NUMPADENTER, "NumEnter"},
    {plat::DIK_ADD, "NumPlus"}, {plat::DIK_SUBTRACT, "NumMinus"},
    {plat::DIK_BACK, "BackSpace"}, {plat::DIK_COMMA, "Comma"}, {plat::DIK_PERIOD, "Dot"},
    {plat::DIK_SLASH, "Slash"}, {plat::DIK_SEMICOLON, "Semicolon"},
    {plat::DIK_APOSTROPHE, "Apostrophe"}, {plat::DIK_LBRACKET, "SqBracketLeft"},
    {plat::DIK_RBRACKET, "SqBracketRight"}, {plat::DIK_BACKSLASH, "BackSlash"},
    {plat::DIK_MINUS, "Minus"}, {plat::DIK_EQUALS, "Equals"},
    {plat::DIK_LCONTROL, "LeftControl"}, {plat::DIK_RCONTROL, "RightControl"},
    {256, "MButton0"}, {257, "MButton1"}, {258, "MButton2"},
};
static_assert(std::size(kNamedKeys) == 67);

// The default bindings, each with the name scripts and the test harness use
// for its action (what the action does is the reader's business).
struct DefaultBinding {
    int action;
    int primary;
    int secondary;
    const char* name;
};

constexpr DefaultBinding kDefaultBindings[] = {
    {1, plat::DIK_LSHIFT, 0, "walk"},           // player input
    {2, plat::DIK_Q, 0, "runmode"},
    {3, plat::DIK_W, plat::DIK_UP, "forward"},
    {4, plat::DIK_S, plat::DIK_DOWN, "back"},
    {5, plat::DIK_A, 0, "left"},
    {6, plat::DIK_D, 0, "right"},
    {7, plat::DIK_LCONTROL, plat::DIK_RCONTROL, "crouch"},
    {8, plat::DIK_SPACE, 0, "jump"},
    {9, plat::DIK_L, 0, "light"},
    {10, plat::DIK_GRAVE, 0, "console"},        // the console key
    {11, plat::DIK_ESCAPE, 0, "menu"},          // the menu
    {12, plat::DIK_F10, 0, "f10"},
    {13, plat::DIK_F8, plat::DIK_F2, "screenshot"},
    {14, 257, 0, "aim"},                        // right mouse button
    {15, plat::DIK_1, 0, "weapon"},             // weapon groups: asked with offsets 0..9
    {16, plat::DIK_G, 0, "grenade"},
    {17, plat::DIK_Z, 0, "medkit"},
    {18, plat::DIK_E, 0, "use"},
    {19, 256, 0, "fire"},                       // left mouse button
    {20, plat::DIK_LEFT, 0, "leftarrow"},
    {21, plat::DIK_RIGHT, 0, "rightarrow"},
    {22, plat::DIK_LMENU, 0, "melee"},
    {23, plat::DIK_RBRACKET, 0, "nextweapon"},
    {24, plat::DIK_LBRACKET, 0, "prevweapon"},
    {25, plat::DIK_R, 0, "reload"},
    {32, plat::DIK_X, 0, "special"},
    {33, plat::DIK_C, 0, "c"},
    {64, plat::DIK_HOME, 0, "gammaup"},
    {65, plat::DIK_END, 0, "gammadown"},
    {66, plat::DIK_F5, 0, "quicksave"},
    {67, plat::DIK_F9, 0, "quickload"},
    {68, plat::DIK_F1, 0, "f1"},
    {69, plat::DIK_RETURN, 0, "multioverlay"},  // multiplayer overlay
};

bool ValidCode(int32_t code) { return code >= 0 && code < CmdMgr::kStates; }

} // namespace

CmdMgr::CmdMgr() = default;
CmdMgr::~CmdMgr() = default;

void CmdMgr::Reset() {
    ReleaseKeyboard();
    m_iVersion = kVersion;
    std::memset(m_KeyStates, 0, sizeof m_KeyStates);
    std::memset(m_KeyNames, 0, sizeof m_KeyNames);
    std::memset(m_Bindings, 0, sizeof m_Bindings);
    std::memset(m_Pressed, 0, sizeof m_Pressed);
    m_bAcquired = false;
}

bool CmdMgr::IsActionDown(int action, int offset) const {
    if (action < 0 || action >= kActions) return false;
    for (int32_t code : m_Bindings[action]) {
        if (code == 0) continue;   // unbound: an offset must not turn it into key 1, 2, ...
        int64_t index = int64_t(code) + offset;
        if (index >= 0 && index < kStates && m_KeyStates[index]) return true;
    }
    return false;
}

bool CmdMgr::IsMouseButtonDown(int button) const {
    if (button < 0 || button > 3) return false;
    return Mouse.m_Current.buttons[button] != 0;
}

int CmdMgr::FindAction(const char* name) {
    if (!name || !name[0]) return -1;
    for (const DefaultBinding& b : kDefaultBindings)
        if (CompareNoCase(name, b.name) == 0) return b.action;
    return -1;
}

void CmdMgr::SetDefaultConfig() {
    NoteCall("CmdMgr::SetDefaultConfig");
    std::memset(m_KeyNames, 0, sizeof m_KeyNames);
    for (const NamedKey& k : kNamedKeys) {
        char label[32];
        std::snprintf(label, sizeof label, ">CMD%s", k.word);
        CopyText(m_KeyNames[k.index], kNameSize, TextKeys.GetText(label));
    }
    std::memset(m_Bindings, 0, sizeof m_Bindings);
    for (const DefaultBinding& b : kDefaultBindings) {
        m_Bindings[b.action][0] = b.primary;
        m_Bindings[b.action][1] = b.secondary;
    }
}

void CmdMgr::LoadCfg() {
    NoteCall("CmdMgr::LoadCfg");
    std::vector<uint8_t> bytes;
    const bool opened = plat::ReadWholeFile(kFileName, bytes);
    plat::ByteReader f(bytes);
    int32_t version = 0;
    if (!opened || !ReadInt(f, &version) || version != m_iVersion) {
        SetDefaultConfig();
        SaveCfg();
        return;
    }

    // The bindings are taken only whole and only when every code names a key
    // state: anything else is a damaged file.
    int32_t bindings[kActions][2];
    bool whole = true;
    for (auto& pair : bindings)
        for (int32_t& code : pair) whole = whole && ReadInt(f, &code) && ValidCode(code);
    if (!whole) {
        Console.Print("save\\keys.cfg is damaged: the default key bindings are restored");
        SetDefaultConfig();
        SaveCfg();
        return;
    }
    std::memcpy(m_Bindings, bindings, sizeof m_Bindings);

    // The options in file order, read whole before any is taken: a value no
    // option can mean (a flag not 0 or 1, a volume, sensitivity or blur
    // outside 0..1, a gamma outside what the screen takes) refuses them all
    // with one console line, the options as they were. A file that ends early
    // leaves the numbers not read as they are, while its flags past the end
    // read as true. The stored gamma is read past and not used.
    class GameSettings& gs = GameSettings;
    float gamma = 1.0f;
    struct Option {
        bool* flag;
        float* real;
        double low, high;
        const char* what;
    };
    const Option options[] = {
        {&gs.m_bInvertMouse, nullptr, 0, 1, "the mouse inversion"},
        {nullptr, &gs.m_fMouseSensitivity, 0, 1, "the mouse sensitivity"},
        {nullptr, &gs.m_fMouseSpare, -1.0e6, 1.0e6, "the spare mouse value"},
        {&gs.m_bMusic, nullptr, 0, 1, "the music switch"},
        {&gs.sound, nullptr, 0, 1, "the sound switch"},
        {&gs.m_bSubtitles, nullptr, 0, 1, "the subtitles switch"},
        {nullptr, &gs.m_fMusicVolume, 0, 1, "the music volume"},
        {nullptr, &gs.m_fSoundVolume, 0, 1, "the sound volume"},
        {nullptr, &gamma, 0, 10, "the gamma"},
        {&gs.bUseStencilShadows, nullptr, 0, 1, "the shadows switch"},
        {&gs.m_bSkinMeshShadows, nullptr, 0, 1, "the characters' shadows switch"},
        {&gs.m_bVideoOption3, nullptr, 0, 1, "a video switch"},
        {&gs.m_bVideoOption4, nullptr, 0, 1, "a video switch"},
        {&gs.m_bVideoOption5, nullptr, 0, 1, "a video switch"},
        {&gs.m_bPostProcess, nullptr, 0, 1, "the post-processing switch"},
        {&gs.m_bDepthOfField, nullptr, 0, 1, "the depth of field switch"},
        {&gs.m_bVoices, nullptr, 0, 1, "the voices switch"},
        {nullptr, &gs.m_fMotionBlur, 0, 1, "the motion blur"},
    };
    constexpr size_t kOptions = sizeof options / sizeof options[0];
    float read[kOptions] = {};
    bool got[kOptions] = {};
    bool ended = false;
    plat::NumberCheck check;
    for (size_t i = 0; i < kOptions; ++i) {
        const Option& option = options[i];
        if (option.flag) {
            uint8_t byte = 1;
            ended = ended || !ReadBytes(f, &byte, 1);
            read[i] = float(check.Whole(byte, 0, 1, option.what));
            got[i] = true;
        } else if (!ended) {
            ended = !ReadFloat(f, &read[i]);
            got[i] = !ended;
            if (got[i]) check.Real(read[i], option.low, option.high, option.what);
        }
    }
    if (check.Ok()) {
        for (size_t i = 0; i < kOptions; ++i) {
            if (!got[i]) continue;
            if (options[i].flag) *options[i].flag = read[i] != 0;
            else *options[i].real = read[i];
        }
    } else {
        RefuseRecord("key bindings", kFileName, "the options", check.Fault(), "options");
    }
    Camera.SetGamma(1.0f);
}

void CmdMgr::SaveCfg() {
    NoteCall("CmdMgr::SaveCfg");
    plat::MakeFolder("save");
    std::vector<uint8_t> bytes;
    plat::ByteWriter f(bytes);
    const class GameSettings& gs = GameSettings;
    WriteInt(f, m_iVersion);
    for (const auto& pair : m_Bindings) {
        WriteInt(f, pair[0]);
        WriteInt(f, pair[1]);
    }
    WriteBool(f, gs.m_bInvertMouse);
    WriteFloat(f, gs.m_fMouseSensitivity);
    WriteFloat(f, gs.m_fMouseSpare);
    WriteBool(f, gs.m_bMusic);
    WriteBool(f, gs.sound);
    WriteBool(f, gs.m_bSubtitles);
    WriteFloat(f, gs.m_fMusicVolume);
    WriteFloat(f, gs.m_fSoundVolume);
    float gamma = 1.0f;
    Camera.GetGamma(&gamma);
    WriteFloat(f, gamma);
    WriteBool(f, gs.bUseStencilShadows);
    WriteBool(f, gs.m_bSkinMeshShadows);
    WriteBool(f, gs.m_bVideoOption3);
    WriteBool(f, gs.m_bVideoOption4);
    WriteBool(f, gs.m_bVideoOption5);
    WriteBool(f, gs.m_bPostProcess);
    WriteBool(f, gs.m_bDepthOfField);
    WriteBool(f, gs.m_bVoices);
    WriteFloat(f, gs.m_fMotionBlur);
    // Whole or not at all: the bindings before stay until the new ones are in place.
    plat::WriteFileAtomic(kFileName, bytes.data(), bytes.size());
}

void CmdMgr::CreateKeyboard(plat::WindowHandle) {
    NoteCall("CmdMgr::CreateKeyboard");
    if (!EInput.Exists()) return;
    ReleaseKeyboard();
    // The platform keyboard is always exclusive and foreground, so making it
    // cannot fail; acquiring it waits for the focus, which PollKeyboard asks
    // for again.
    m_pKeyboard = std::make_unique<plat::KeyboardDevice>();
    m_pKeyboard->Acquire();
    m_bAcquired = true;
}

void CmdMgr::ReleaseKeyboard() {
    NoteCall("CmdMgr::ReleaseKeyboard");
    m_bAcquired = false;
    if (m_pKeyboard) m_pKeyboard->Unacquire();
    m_pKeyboard.reset();
    ReleaseAllKeys();   // no device reads them up any more
}

void CmdMgr::ReleaseAllKeys() {
    std::memset(m_KeyStates, 0, plat::kKeyboardStateSize);
    std::memset(m_Pressed, 0, sizeof m_Pressed);
}

void CmdMgr::NoteKeyPress(int dik) {
    if (dik > 0 && dik < int(sizeof m_Pressed)) m_Pressed[dik] = 1;
}

void CmdMgr::PollKeyboard() {
    if (!FocusMgr.m_bOnFocus) return;
    m_KeyStates[plat::DIK_ESCAPE] = 0;
    if (!m_pKeyboard || !m_bAcquired) return;
    uint8_t state[plat::kKeyboardStateSize];
    plat::InputResult result = m_pKeyboard->GetState(state);
    if (!plat::InputSucceeded(result)) {
        // The window lost the input focus while the game runs on: a key held
        // then would otherwise stay down until the focus comes back.
        ReleaseAllKeys();
        if (result == plat::InputResult::NotAcquired) m_pKeyboard->Acquire();
        return;
    }
    for (int i = 0; i < plat::kKeyboardStateSize; ++i)
        m_KeyStates[i] = (state[i] & plat::kKeyDownBit) || m_Pressed[i] ? 1 : 0;
    std::memset(m_Pressed, 0, sizeof m_Pressed);
}
