// CmdMgr: key bindings and the keyboard. Physical keys and mouse buttons become
// numbered game actions; game code asks whether an action is down, never for a
// key. The bindings and the audio, mouse and video options live in the binary
// file "save\keys.cfg" (2120 bytes, version 24).
#pragma once
#include "platform/Window.h"

#include <cstdint>
#include <memory>

namespace plat {
class KeyboardDevice;
}

// The class and its one global object share the name (`CmdMgr.IsActionDown`);
// say `class CmdMgr` where the type itself is meant.
class CmdMgr {
public:
    static constexpr int kVersion = 24;
    static constexpr int kStates = 260;      // 0-255 scan codes, 256-258 mouse buttons 0-2, 259 unused
    static constexpr int kActions = 260;
    static constexpr int kNameSize = 64;     // 63 characters and a terminator
    static constexpr int kFirstMouseState = 256;
    static constexpr int kFileSize = 2120;
    static constexpr const char* kFileName = "save\\keys.cfg";

    CmdMgr();
    virtual ~CmdMgr();
    CmdMgr(const CmdMgr&) = delete;
    CmdMgr& operator=(const CmdMgr&) = delete;
    // Lets the keyboard go and clears every state, name and binding.
    void Reset();

    // True when the key at (primary + offset) or (secondary + offset) is down.
    // Actions 0..259; any other action, or a state index outside 0..259, is
    // false. An unbound slot (code 0) is never down, whatever the offset.
    bool IsActionDown(int action, int offset) const;
    // Mouse button 0..3 from the mouse's current stats; false for others.
    bool IsMouseButtonDown(int button) const;

    // The action a name of the default-binding table stands for ("forward",
    // "fire", ... any letter case); -1 for none.
    static int FindAction(const char* name);

    // Key names from the ">CMD..." text keys, every binding cleared, then the
    // default bindings.
    void SetDefaultConfig();
    // Reads "save\keys.cfg"; a missing, foreign or damaged file gives the
    // defaults, written at once with the current options.
    void LoadCfg();
    // Writes "save\keys.cfg" whole (nothing when it cannot be opened).
    void SaveCfg();

    // The keyboard device: created and acquired for the window, or released.
    void CreateKeyboard(plat::WindowHandle window);
    void ReleaseKeyboard();
    // On every input tick: the key states from the device. A key pressed since
    // the last tick counts as down for this one even when it was let go
    // before it: a tap that falls between two frames is not lost.
    void PollKeyboard();
    // A key of the keyboard went down (its DIK code), as the window's events
    // tell it between two ticks.
    void NoteKeyPress(int dik);

    // Key notifications the game forwards; the bindings need nothing from them.
    void OnKeyDown(int) {}
    void OnKeyUp(int) {}

    // Clears all 256 keyboard states (the mouse's three stay).
    void ReleaseAllKeys();

    int m_iVersion = kVersion;
    uint8_t m_KeyStates[kStates] = {};             // 1 = down
    char m_KeyNames[kStates][kNameSize] = {};      // for the menu's key pages
    int32_t m_Bindings[kActions][2] = {};          // primary, secondary; 0 = unbound
    bool m_bAcquired = false;

private:
    std::unique_ptr<plat::KeyboardDevice> m_pKeyboard;
    uint8_t m_Pressed[256] = {};   // keyboard keys that went down since the last tick
};

extern class CmdMgr CmdMgr;
