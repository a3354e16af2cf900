// The scan-code numbering stored in key bindings, and the menus' virtual keys.
#include "platform/Keys.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// The expected number is written out as a plain figure, not as a DIK_ constant, so that a wrong
// constant in the header cannot agree with an equally wrong table.
struct ScanCase {
    SDL_Scancode sdl;
    int dik;
};

TEST(Keys, ScanCodeNumbersOfACommonKeyboard) {
    // Many of the high numbers are a basic code plus 128: keypad Enter is 28 + 128 = 156, right
    // Ctrl 29 + 128 = 157, right Alt 56 + 128 = 184. The arrows pair with the keypad in the same
    // way, Up being keypad 8's 72 + 128 = 200.
    const ScanCase cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_3, 4},
        {SDL_SCANCODE_0, 11},          {SDL_SCANCODE_MINUS, 12},      {SDL_SCANCODE_EQUALS, 13},
        {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_TAB, 15},        {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_W, 17},          {SDL_SCANCODE_E, 18},          {SDL_SCANCODE_R, 19},
        {SDL_SCANCODE_P, 25},          {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
        {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_S, 31},          {SDL_SCANCODE_D, 32},          {SDL_SCANCODE_G, 34},
        {SDL_SCANCODE_L, 38},          {SDL_SCANCODE_SEMICOLON, 39},  {SDL_SCANCODE_APOSTROPHE, 40},
        {SDL_SCANCODE_GRAVE, 41},      {SDL_SCANCODE_LSHIFT, 42},     {SDL_SCANCODE_BACKSLASH, 43},
        {SDL_SCANCODE_Z, 44},          {SDL_SCANCODE_X, 45},          {SDL_SCANCODE_C, 46},
        {SDL_SCANCODE_M, 50},          {SDL_SCANCODE_COMMA, 51},      {SDL_SCANCODE_PERIOD, 52},
        {SDL_SCANCODE_SLASH, 53},      {SDL_SCANCODE_RSHIFT, 54},     {SDL_SCANCODE_KP_MULTIPLY, 55},
        {SDL_SCANCODE_LALT, 56},       {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_CAPSLOCK, 58},
        {SDL_SCANCODE_F1, 59},         {SDL_SCANCODE_F2, 60},         {SDL_SCANCODE_F5, 63},
        {SDL_SCANCODE_F8, 66},         {SDL_SCANCODE_F9, 67},         {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},
        {SDL_SCANCODE_KP_8, 72},       {SDL_SCANCODE_KP_9, 73},       {SDL_SCANCODE_KP_MINUS, 74},
        {SDL_SCANCODE_KP_4, 75},       {SDL_SCANCODE_KP_5, 76},       {SDL_SCANCODE_KP_6, 77},
        {SDL_SCANCODE_KP_PLUS, 78},    {SDL_SCANCODE_KP_1, 79},       {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_KP_3, 81},       {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},    {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_ENTER, 156},  {SDL_SCANCODE_RCTRL, 157},     {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184},    {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_HOME, 199},      {SDL_SCANCODE_UP, 200},        {SDL_SCANCODE_PAGEUP, 201},
        {SDL_SCANCODE_LEFT, 203},      {SDL_SCANCODE_RIGHT, 205},     {SDL_SCANCODE_END, 207},
        {SDL_SCANCODE_DOWN, 208},      {SDL_SCANCODE_PAGEDOWN, 209},  {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},    {SDL_SCANCODE_LGUI, 219},      {SDL_SCANCODE_RGUI, 220},
        {SDL_SCANCODE_APPLICATION, 221},
    };
    for (const ScanCase& c : cases)
        EXPECT_EQ(plat::DikFromScancode(c.sdl), c.dik) << SDL_GetScancodeName(c.sdl);
}

// Zero means "no key" in both directions, so callers can test the result directly. The
// out-of-range values sit just outside each table, at -1 and SDL_NUM_SCANCODES for scancodes and
// at 256 for numbers, and must be turned away before any lookup.
TEST(Keys, KeysWithoutANumberAndBadInputGiveZero) {
    EXPECT_EQ(plat::DikFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(plat::DikFromScancode(SDL_SCANCODE_F24), 0);
    EXPECT_EQ(plat::DikFromScancode(-1), 0);
    EXPECT_EQ(plat::DikFromScancode(SDL_NUM_SCANCODES), 0);
    EXPECT_EQ(plat::ScancodeFromDik(0), 0);
    EXPECT_EQ(plat::ScancodeFromDik(0x54), 0);   // a hole in the numbering
    EXPECT_EQ(plat::ScancodeFromDik(256), 0);
    EXPECT_EQ(plat::ScancodeFromDik(-5), 0);
}

// A slip in the table (two keys on one number, a key on the wrong number)
// shows as a number reached from two SDL keys.
TEST(Keys, EveryNumberBelongsToOneKeyExceptKnownTwins) {
    // Turns the table round: for each number, the SDL keys that lead to it.
    std::map<int, std::vector<int>> byDik;
    // Zero is skipped because all keys without a number share it and would look like one large
    // clash.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (int dik = plat::DikFromScancode(sc)) byDik[dik].push_back(sc);
    // The only numbers that two SDL keys may share. A new shared number has to be entered here
    // with its full set of keys.
    const std::map<int, std::set<int>> twins = {
        {plat::DIK_BACKSLASH, {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH}},
        {plat::DIK_MUTE, {SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE}},
    };
    for (const auto& [dik, scancodes] : byDik) {
        if (scancodes.size() == 1) continue;
        auto it = twins.find(dik);
        // This must be an ASSERT: it leaves the test before the next line reads through an
        // iterator that points at the end.
        ASSERT_NE(it, twins.end()) << "number " << dik << " has " << scancodes.size() << " keys";
        // Compared as sets, so the order of the keys does not matter, but a third key on the same
        // number fails.
        EXPECT_EQ(std::set<int>(scancodes.begin(), scancodes.end()), it->second);
    }
    // A full PC keyboard (104 keys, numeric pad included) plus media keys.
    EXPECT_GE(byDik.size(), 104u);
}

// The round trip starts from the number because the other way cannot hold for twins:
// SDL_SCANCODE_NONUSHASH gives the backslash number, which leads back to SDL_SCANCODE_BACKSLASH.
TEST(Keys, EveryNumberLeadsBackToItsKey) {
    for (int dik = 1; dik < 256; ++dik) {
        int sc = plat::ScancodeFromDik(dik);
        // A number without a key is a hole, not an error.
        if (sc == 0) continue;
        EXPECT_EQ(plat::DikFromScancode(sc), dik) << "number " << dik;
    }
    // Of the two keys that share this number, the plain backslash has to be the one given back.
    EXPECT_EQ(plat::ScancodeFromDik(plat::DIK_BACKSLASH), SDL_SCANCODE_BACKSLASH);
    EXPECT_EQ(plat::ScancodeFromDik(plat::DIK_W), SDL_SCANCODE_W);
}

// Every key that the key-setup pages can name has a place on the keyboard.
TEST(Keys, NamedKeysAllExist) {
    // These are keyboard numbers, not virtual keys: 30 is A and 200 is Up. A zero for one of them
    // would leave a nameable key that no SDL key can stand for.
    const int named[] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47,
                         17, 45, 21, 44, 42, 54, 56, 57, 28, 82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 200, 208,
                         203, 205, 211, 210, 83, 156, 78, 74, 14, 51, 52, 53, 39, 40, 26, 27, 43, 12, 13, 29, 157};
    for (int dik : named) EXPECT_NE(plat::ScancodeFromDik(dik), 0) << "number " << dik;
}

// One key press as SDL describes it: the key code depends on the layout, the scancode on the place
// of the key. The virtual key is worked out from both.
struct VkCase {
    SDL_Keycode key;
    SDL_Scancode scancode;
    int vk;
};

TEST(Keys, VirtualKeysForMenus) {
    // The key code is tried first and the scancode fills in when the code says nothing useful; if
    // both fail the result is 0. Letters come out as capitals, so SDLK_a (97) gives 'A' (65). Left
    // and right shift both give 16, and both Enter keys give 13, although their keyboard numbers
    // differ.
    const VkCase cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_q, SDL_SCANCODE_A, 'Q'},                  // AZERTY: the layout's letter wins
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_9, SDL_SCANCODE_9, '9'},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 18},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 20},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_END, SDL_SCANCODE_END, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 101},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107},
        {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F8, SDL_SCANCODE_F8, 119},
        {SDLK_F12, SDL_SCANCODE_F12, 123},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 190},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 191},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 192},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 220},
        {0x444, SDL_SCANCODE_A, 'A'},                   // Cyrillic ef on the A key
        {0x105, SDL_SCANCODE_APOSTROPHE, 222},          // a Polish letter on the ' key
        {SDLK_UNKNOWN, SDL_SCANCODE_ESCAPE, 27},        // an event naming only the key's place
        {SDLK_UNKNOWN, SDL_SCANCODE_RETURN, 13},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
        {0x1234, SDL_SCANCODE_F24, 0},
    };
    for (const VkCase& c : cases)
        EXPECT_EQ(plat::VirtualKeyFromKey(c.key, c.scancode), c.vk) << "key code " << c.key;
}

// Scripted input names a key as SDL does, in any letter case; the event it
// makes carries the key code the layout gives, so the menus see the same
// virtual key and the keyboard state the same number as for a real press.
TEST(Keys, NamedKeysGiveTheirVirtualKeyAndNumber) {
    // The key codes asked for below come from the keyboard layout, so the video system is started
    // first.
    ASSERT_TRUE(plat::InitVideo());
    // Names are matched whole: "Left" is the arrow key, while "Left Shift" is the modifier. The
    // two results are separate numberings, so "7" gives virtual key 55 but keyboard number 8.
    struct NameCase {
        const char* name;
        int vk;
        int dik;
    } cases[] = {
        {"Escape", 27, plat::DIK_ESCAPE},  {"escape", 27, plat::DIK_ESCAPE},   {"P", 'P', plat::DIK_P},
        {"p", 'P', plat::DIK_P},           {"Return", 13, plat::DIK_RETURN},   {"Space", 32, plat::DIK_SPACE},
        {"F8", 119, plat::DIK_F8},         {"Left Shift", 16, plat::DIK_LSHIFT}, {"CapsLock", 20, plat::DIK_CAPITAL},
        {"Left", 37, plat::DIK_LEFT},      {"Right", 39, plat::DIK_RIGHT},     {"Delete", 46, plat::DIK_DELETE},
        {"Backspace", 8, plat::DIK_BACK},  {"-", 189, plat::DIK_MINUS},        {".", 190, plat::DIK_PERIOD},
        {"\\", 220, plat::DIK_BACKSLASH}, {"7", '7', plat::DIK_7},
    };
    for (const NameCase& c : cases) {
        // The name is resolved once and the scancode then feeds both paths: through the key code
        // to the virtual key, and straight to the keyboard number.
        const int sc = plat::ScancodeFromName(c.name);
        EXPECT_EQ(plat::VirtualKeyFromKey(plat::KeycodeFromScancode(sc), sc), c.vk) << c.name;
        EXPECT_EQ(plat::DikFromScancode(sc), c.dik) << c.name;
    }
    // Letter case is forgiven but spacing is not: two spaces inside a name or one after it make it
    // unknown. Nothing is trimmed.
    for (const char* unknown : {"", "Fly", "Left  Shift", "Escape "}) EXPECT_EQ(plat::ScancodeFromName(unknown), 0);
    EXPECT_EQ(plat::ScancodeFromName(nullptr), 0);
    // The no-key value, a negative and the first scancode past the end all give key code 0, so the
    // 0 from an unknown name can be passed on without a check.
    EXPECT_EQ(plat::KeycodeFromScancode(0), 0);
    EXPECT_EQ(plat::KeycodeFromScancode(-3), 0);
    EXPECT_EQ(plat::KeycodeFromScancode(SDL_NUM_SCANCODES), 0);
}

} // namespace
