// SDL scan codes to keyboard-state numbers, and SDL key codes to virtual keys.
#include "platform/Keys.h"

#include <SDL.h>

#include <array>
#include <utility>

namespace plat {
namespace {

// One row joins an SDL scan code to its keyboard-state number. MakeScanTables uses each side as an
// index into one table and stores it as a value in the other, so sdl must lie below
// SDL_NUM_SCANCODES and dik within 1..255; 0 on either side would read as an empty slot.
struct ScanPair {
    SDL_Scancode sdl;
    int dik;
};

// Every key a PC keyboard has, in SDL's order. Where two SDL keys land on one
// number, the first listed is the one ScancodeFromDik answers.
constexpr ScanPair kScanPairs[] = {
    {SDL_SCANCODE_A, DIK_A}, {SDL_SCANCODE_B, DIK_B}, {SDL_SCANCODE_C, DIK_C}, {SDL_SCANCODE_D, DIK_D},
    {SDL_SCANCODE_E, DIK_E}, {SDL_SCANCODE_F, DIK_F}, {SDL_SCANCODE_G, DIK_G}, {SDL_SCANCODE_H, DIK_H},
    {SDL_SCANCODE_I, DIK_I}, {SDL_SCANCODE_J, DIK_J}, {SDL_SCANCODE_K, DIK_K}, {SDL_SCANCODE_L, DIK_L},
    {SDL_SCANCODE_M, DIK_M}, {SDL_SCANCODE_N, DIK_N}, {SDL_SCANCODE_O, DIK_O}, {SDL_SCANCODE_P, DIK_P},
    {SDL_SCANCODE_Q, DIK_Q}, {SDL_SCANCODE_R, DIK_R}, {SDL_SCANCODE_S, DIK_S}, {SDL_SCANCODE_T, DIK_T},
    {SDL_SCANCODE_U, DIK_U}, {SDL_SCANCODE_V, DIK_V}, {SDL_SCANCODE_W, DIK_W}, {SDL_SCANCODE_X, DIK_X},
    {SDL_SCANCODE_Y, DIK_Y}, {SDL_SCANCODE_Z, DIK_Z},
    {SDL_SCANCODE_1, DIK_1}, {SDL_SCANCODE_2, DIK_2}, {SDL_SCANCODE_3, DIK_3}, {SDL_SCANCODE_4, DIK_4},
    {SDL_SCANCODE_5, DIK_5}, {SDL_SCANCODE_6, DIK_6}, {SDL_SCANCODE_7, DIK_7}, {SDL_SCANCODE_8, DIK_8},
    {SDL_SCANCODE_9, DIK_9}, {SDL_SCANCODE_0, DIK_0},
    {SDL_SCANCODE_RETURN, DIK_RETURN},
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB},
    {SDL_SCANCODE_SPACE, DIK_SPACE},
    {SDL_SCANCODE_MINUS, DIK_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH},      // the ISO key left of Enter sends the same code
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE},
    {SDL_SCANCODE_COMMA, DIK_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1}, {SDL_SCANCODE_F2, DIK_F2}, {SDL_SCANCODE_F3, DIK_F3}, {SDL_SCANCODE_F4, DIK_F4},
    {SDL_SCANCODE_F5, DIK_F5}, {SDL_SCANCODE_F6, DIK_F6}, {SDL_SCANCODE_F7, DIK_F7}, {SDL_SCANCODE_F8, DIK_F8},
    {SDL_SCANCODE_F9, DIK_F9}, {SDL_SCANCODE_F10, DIK_F10}, {SDL_SCANCODE_F11, DIK_F11}, {SDL_SCANCODE_F12, DIK_F12},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE},
    {SDL_SCANCODE_INSERT, DIK_INSERT},
    {SDL_SCANCODE_HOME, DIK_HOME},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR},
    {SDL_SCANCODE_DELETE, DIK_DELETE},
    {SDL_SCANCODE_END, DIK_END},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT},
    {SDL_SCANCODE_LEFT, DIK_LEFT},
    {SDL_SCANCODE_DOWN, DIK_DOWN},
    {SDL_SCANCODE_UP, DIK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1}, {SDL_SCANCODE_KP_2, DIK_NUMPAD2}, {SDL_SCANCODE_KP_3, DIK_NUMPAD3},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4}, {SDL_SCANCODE_KP_5, DIK_NUMPAD5}, {SDL_SCANCODE_KP_6, DIK_NUMPAD6},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7}, {SDL_SCANCODE_KP_8, DIK_NUMPAD8}, {SDL_SCANCODE_KP_9, DIK_NUMPAD9},
    {SDL_SCANCODE_KP_0, DIK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102},
    {SDL_SCANCODE_APPLICATION, DIK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER},
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS},
    {SDL_SCANCODE_F13, DIK_F13}, {SDL_SCANCODE_F14, DIK_F14}, {SDL_SCANCODE_F15, DIK_F15},
    {SDL_SCANCODE_MUTE, DIK_MUTE},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN},
    {SDL_SCANCODE_KP_COMMA, DIK_ABNT_C2},
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1},     // Ro
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA},        // Katakana/Hiragana
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN},
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT},     // Henkan
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT},   // Muhenkan
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT},
    {SDL_SCANCODE_LALT, DIK_LMENU},
    {SDL_SCANCODE_LGUI, DIK_LWIN},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT},
    {SDL_SCANCODE_RALT, DIK_RMENU},
    {SDL_SCANCODE_RGUI, DIK_RWIN},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT},
    {SDL_SCANCODE_MAIL, DIK_MAIL},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP},
};

// The rows of kScanPairs unfolded into two direct lookups, one for each direction. Both start
// zeroed, and 0 means "no key": SDL_SCANCODE_UNKNOWN is 0 and the DIK numbers begin at 1, so no
// real key is mistaken for an empty slot.
struct ScanTables {
    std::array<uint8_t, SDL_NUM_SCANCODES> toDik{};
    // SDL scan codes run past 255 (SDL_SCANCODE_AC_SEARCH is 268), so this direction needs 16 bits
    // where toDik manages with a byte.
    std::array<uint16_t, 256> toSdl{};
};

// Fills both tables in one pass, and the first row to reach a slot keeps it. SDL's BACKSLASH (49)
// and NONUSHASH (50) both carry DIK_BACKSLASH (0x2B): toDik[49] and toDik[50] become 0x2B, while
// toSdl[0x2B] takes 49 and the later row leaves it alone. MUTE and AUDIOMUTE share DIK_MUTE the
// same way.
constexpr ScanTables MakeScanTables() {
    ScanTables t;
    for (const ScanPair& p : kScanPairs) {
        if (t.toDik[p.sdl] == 0) t.toDik[p.sdl] = static_cast<uint8_t>(p.dik);
        // This test makes the row order of kScanPairs matter: moving a secondary key above the
        // main one changes which key ScancodeFromDik answers.
        if (t.toSdl[p.dik] == 0) t.toSdl[p.dik] = static_cast<uint16_t>(p.sdl);
    }
    return t;
}

// Built at compile time, so the lookups need no start-up call and do not depend on initialization
// order. A row whose code falls outside either array stops the build, because a constant
// expression may not index out of bounds.
constexpr ScanTables kScan = MakeScanTables();

// Key codes that are not letters or digits, to their virtual keys.
constexpr std::pair<SDL_Keycode, int> kKeyPairs[] = {
    {SDLK_BACKSPACE, VK_BACK},
    {SDLK_TAB, VK_TAB},
    {SDLK_CLEAR, VK_CLEAR},
    {SDLK_RETURN, VK_RETURN},
    {SDLK_RETURN2, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN},          // the pad's Enter is an extended Return
    {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, VK_SPACE},
    {SDLK_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
    {SDLK_LGUI, VK_LWIN},
    {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS},
    {SDLK_PAUSE, VK_PAUSE},
    {SDLK_CAPSLOCK, VK_CAPITAL},
    {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},
    {SDLK_LEFT, VK_LEFT},
    {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},
    {SDLK_DOWN, VK_DOWN},
    {SDLK_SELECT, VK_SELECT},
    {SDLK_EXECUTE, VK_EXECUTE},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},
    {SDLK_HELP, VK_HELP},
    {SDLK_SLEEP, VK_SLEEP},
    {SDLK_KP_0, VK_NUMPAD0 + 0}, {SDLK_KP_1, VK_NUMPAD0 + 1}, {SDLK_KP_2, VK_NUMPAD0 + 2},
    {SDLK_KP_3, VK_NUMPAD0 + 3}, {SDLK_KP_4, VK_NUMPAD0 + 4}, {SDLK_KP_5, VK_NUMPAD0 + 5},
    {SDLK_KP_6, VK_NUMPAD0 + 6}, {SDLK_KP_7, VK_NUMPAD0 + 7}, {SDLK_KP_8, VK_NUMPAD0 + 8},
    {SDLK_KP_9, VK_NUMPAD0 + 9},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_PLUS, VK_ADD},
    {SDLK_KP_COMMA, VK_SEPARATOR},
    {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_DECIMAL, VK_DECIMAL},
    {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_F1, VK_F1 + 0}, {SDLK_F2, VK_F1 + 1}, {SDLK_F3, VK_F1 + 2}, {SDLK_F4, VK_F1 + 3},
    {SDLK_F5, VK_F1 + 4}, {SDLK_F6, VK_F1 + 5}, {SDLK_F7, VK_F1 + 6}, {SDLK_F8, VK_F1 + 7},
    {SDLK_F9, VK_F1 + 8}, {SDLK_F10, VK_F1 + 9}, {SDLK_F11, VK_F1 + 10}, {SDLK_F12, VK_F1 + 11},
    {SDLK_F13, VK_F1 + 12}, {SDLK_F14, VK_F1 + 13}, {SDLK_F15, VK_F1 + 14}, {SDLK_F16, VK_F1 + 15},
    {SDLK_F17, VK_F1 + 16}, {SDLK_F18, VK_F1 + 17}, {SDLK_F19, VK_F1 + 18}, {SDLK_F20, VK_F1 + 19},
    {SDLK_F21, VK_F1 + 20}, {SDLK_F22, VK_F1 + 21}, {SDLK_F23, VK_F1 + 22}, {SDLK_F24, VK_F1 + 23},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_AC_BACK, VK_BROWSER_BACK},
    {SDLK_AC_FORWARD, VK_BROWSER_FORWARD},
    {SDLK_AC_REFRESH, VK_BROWSER_REFRESH},
    {SDLK_AC_STOP, VK_BROWSER_STOP},
    {SDLK_AC_SEARCH, VK_BROWSER_SEARCH},
    {SDLK_AC_BOOKMARKS, VK_BROWSER_FAVORITES},
    {SDLK_AC_HOME, VK_BROWSER_HOME},
    {SDLK_MUTE, VK_VOLUME_MUTE},
    {SDLK_AUDIOMUTE, VK_VOLUME_MUTE},
    {SDLK_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDLK_VOLUMEUP, VK_VOLUME_UP},
    {SDLK_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDLK_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDLK_AUDIOSTOP, VK_MEDIA_STOP},
    {SDLK_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
    {SDLK_MAIL, VK_LAUNCH_MAIL},
    {SDLK_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT},
    {SDLK_COMPUTER, VK_LAUNCH_APP1},
    {SDLK_CALCULATOR, VK_LAUNCH_APP2},
    // Punctuation, by the character the key gives unshifted.
    {SDLK_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, VK_OEM_PLUS},
    {SDLK_PLUS, VK_OEM_PLUS},
    {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},
    {SDLK_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, VK_OEM_7},
    {SDLK_LESS, VK_OEM_102},
};

// Tries letters, then digits, then searches kKeyPairs from the top; 0 means no virtual key. SDL
// names letter keys by their lower-case character, so 'g' (103) becomes 103 - 97 + 65 = 71, which
// is 'G'. An upper-case code has no row and gives 0.
int VirtualKeyFromKeycode(int key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    // Digit key codes and digit virtual keys are the same ASCII numbers, so '7' (55) passes
    // through unchanged.
    if (key >= '0' && key <= '9') return key;
    // Several key codes may lead to one virtual key (both Shift keys give VK_SHIFT), so the table
    // cannot be read backwards to tell left from right.
    for (const auto& p : kKeyPairs)
        if (p.first == key) return p.second;
    // An unknown key code of 0 ends here too, which lets VirtualKeyFromKey pass on a failed
    // position lookup without testing it.
    return 0;
}

// The character a key gives on a US keyboard, unshifted; 0 for other keys.
int UsKeycodeFromScancode(int sc) {
    // SDL numbers the letter keys in alphabetical order, not by their place on the keyboard, so
    // the offset from A is the offset in the alphabet: scan code 10 is 6 past A (4) and gives 'g'.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'a' + (sc - SDL_SCANCODE_A);
    // SDL puts 0 after 9, as on the keyboard. Running the sum on to it would give '1' + 9, which
    // is ':', so the range stops at 9 and 0 has its own case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    // What these cases return goes straight into VirtualKeyFromKeycode, so a key added here also
    // needs a row in kKeyPairs unless it gives a letter or digit; otherwise the fallback still
    // ends in 0.
    switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_MINUS: return SDLK_MINUS;
    case SDL_SCANCODE_EQUALS: return SDLK_EQUALS;
    case SDL_SCANCODE_LEFTBRACKET: return SDLK_LEFTBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return SDLK_RIGHTBRACKET;
    case SDL_SCANCODE_BACKSLASH: return SDLK_BACKSLASH;
    // Agrees with kScanPairs, where this key also shares the backslash's number.
    case SDL_SCANCODE_NONUSHASH: return SDLK_BACKSLASH;
    case SDL_SCANCODE_SEMICOLON: return SDLK_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE: return SDLK_QUOTE;
    case SDL_SCANCODE_GRAVE: return SDLK_BACKQUOTE;
    case SDL_SCANCODE_COMMA: return SDLK_COMMA;
    case SDL_SCANCODE_PERIOD: return SDLK_PERIOD;
    case SDL_SCANCODE_SLASH: return SDLK_SLASH;
    // SDLK_LESS is the code that kKeyPairs turns into VK_OEM_102, so the extra key keeps a virtual
    // key of its own.
    case SDL_SCANCODE_NONUSBACKSLASH: return SDLK_LESS;
    // Keys that give the same control character on every layout.
    case SDL_SCANCODE_ESCAPE: return SDLK_ESCAPE;
    case SDL_SCANCODE_RETURN: return SDLK_RETURN;
    case SDL_SCANCODE_TAB: return SDLK_TAB;
    case SDL_SCANCODE_BACKSPACE: return SDLK_BACKSPACE;
    case SDL_SCANCODE_SPACE: return SDLK_SPACE;
    // Arrows, function keys and the pad end here; VirtualKeyFromKey finds those by their key code.
    default: return 0;
    }
}

} // namespace

// Many to one: two SDL keys can give the same number, so the result does not always tell which key
// was pressed.
int DikFromScancode(int sdlScancode) {
    // Rejects numbers outside the table before they are used as an index; 0 is SDL's unknown key.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return kScan.toDik[sdlScancode];
}

// A nonzero answer passed to DikFromScancode gives the same dik again. The other way round may
// change the key: NONUSHASH becomes 0x2B, and 0x2B comes back as BACKSLASH.
int ScancodeFromDik(int dik) {
    // Numbers above 255 have no slot in toSdl; numbers within range but without a row find the 0
    // left by the zeroed table.
    if (dik <= 0 || dik > 255) return 0;
    return kScan.toSdl[dik];
}

// The layout has the first word and the position the second. On a French layout the key in the US
// Q place gives 'a' and so 'A', not 'Q'. On a Russian layout the key in the US A place gives a
// Cyrillic letter with no match, so scan code 4 leads to 'a' and then 65.
int VirtualKeyFromKey(int sdlKeycode, int sdlScancode) {
    // The condition both stores and tests the result, so 0 falls through to the position lookup.
    if (int vk = VirtualKeyFromKeycode(sdlKeycode)) return vk;
    // A key whose layout gives a character with no virtual key of its own (a
    // Cyrillic letter, a Polish letter on its own key) answers for the key's
    // place on a US keyboard, as the system does.
    return VirtualKeyFromKeycode(UsKeycodeFromScancode(sdlScancode));
}

int ScancodeFromName(const char* name) {
    // A null or empty name answers 0 without asking SDL.
    if (!name || !name[0]) return 0;
    const SDL_Scancode sc = SDL_GetScancodeFromName(name);
    return sc == SDL_SCANCODE_UNKNOWN ? 0 : int(sc);
}

// The answer depends on the layout in use at the time of the call: scan code 4 gives 'a' on a US
// layout and 'q' on a French one. A stored result goes stale when the user switches layouts.
int KeycodeFromScancode(int sdlScancode) {
    // The bounds are checked while the value is still an int, so only numbers within SDL's range
    // are cast to SDL_Scancode.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return int(SDL_GetKeyFromScancode(SDL_Scancode(sdlScancode)));
}

} // namespace plat
