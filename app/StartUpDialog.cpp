// The start-up dialog's logic and the screen-mode rewrite of "zq.cfg".
#include "app/StartUpDialog.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "input/CmdMgr.h"
#include "platform/Files.h"
#include "platform/dialog/StartupDialog.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

bool StartUpCancelled = false;
bool StartUpFullScreen = false;

const ScreenMode kStartUpModeList[kStartUpModes] = {
    {"640x480x16", 640, 480, 16},   {"640x480x32", 640, 480, 32},
    {"800x600x16", 800, 600, 16},   {"800x600x32", 800, 600, 32},
    {"1024x768x16", 1024, 768, 16}, {"1024x768x32", 1024, 768, 32},
    {"1280x1024x16", 1280, 1024, 16}, {"1280x1024x32", 1280, 1024, 32},
};

namespace {

constexpr const char* kConfigFile = "zq.cfg";
constexpr const char* kBackupFile = "zq.bak";
// The dialog's picture, shown when the data tree has one.
constexpr const char* kPictureFile = "misc\\bmp\\startup.bmp";

bool SameMode(const ScreenMode& m) {
    const class GameSettings& gs = GameSettings;
    return m.width == gs.screenwidth && m.height == gs.screenheight && m.depth == gs.bitdepth;
}

// The rewrite looks the mode up in a table of its own (every 16-bit mode, then
// every 32-bit one); a mode outside it is written as 640 x 480 x 16.
const ScreenMode& ModeToWrite() {
    static const ScreenMode kWriterModes[kStartUpModes] = {
        {"", 640, 480, 16},  {"", 800, 600, 16},  {"", 1024, 768, 16}, {"", 1280, 1024, 16},
        {"", 640, 480, 32},  {"", 800, 600, 32},  {"", 1024, 768, 32}, {"", 1280, 1024, 32},
    };
    for (const ScreenMode& m : kWriterModes)
        if (SameMode(m)) return m;
    return kWriterModes[0];
}

// The line with its first word replaced, or empty when the line keeps its text.
std::string ModeLine(const std::string& line, const ScreenMode& mode) {
    struct Key {
        const char* word;
        const char* written;
        int32_t value;
    } const keys[] = {
        {"screenwidth", "ScreenWidth ", mode.width},
        {"screenheight", "ScreenHeight ", mode.height},
        {"bitdepth", "BitDepth ", mode.depth},
        {"fullscreen", "FullScreen ", StartUpFullScreen ? 1 : 0},
    };
    for (const Key& k : keys)
        if (IsFirstWord(line.c_str(), k.word)) return k.written + std::to_string(k.value);
    return {};
}

} // namespace

int StartUpInitialMode() {
    for (int i = 0; i < kStartUpModes; ++i)
        if (SameMode(kStartUpModeList[i])) return i;
    return 0;
}

void StartUpStart(int modeIndex, bool lowTextures) { StartUpStart(modeIndex, lowTextures, StartUpFullScreen); }

void StartUpStart(int modeIndex, bool lowTextures, bool fullScreen) {
    class GameSettings& gs = GameSettings;
    StartUpFullScreen = fullScreen;
    gs.m_bFirstHero = false;
    if (modeIndex < 0 || modeIndex > kStartUpModes - 1) modeIndex = kStartUpModes - 1;
    const ScreenMode& mode = kStartUpModeList[modeIndex];
    gs.screenheight = mode.height;
    gs.screenwidth = mode.width;
    gs.bitdepth = mode.depth;
    gs.m_fScaleX = float(mode.width) / 1024.0f;
    gs.m_fScaleY = float(mode.height) / 768.0f;
    gs.m_bLowTextures = lowTextures;
    RewriteConfigFile();
    StartUpCancelled = false;
}

void StartUpExit() { StartUpCancelled = true; }

void RunStartUpDialog(plat::WindowHandle) {
    StartUpCancelled = false;
    plat::StartupDialogDesc desc;
    for (int i = 0; i < kStartUpModes; ++i) desc.modes[size_t(i)] = kStartUpModeList[i].text;
    desc.selectedMode = StartUpInitialMode();
    CmdMgr.LoadCfg();

    // The text keys live until the program ends, so their texts can be shown
    // straight from there.
    desc.windowTitle = TextKeys.GetText(">GameName");
    desc.title = TextKeys.GetText(">GameName");
    desc.version = kStartUpVersionText;
    desc.translation = TextKeys.GetText(">Trans");
    desc.resolutionLabel = TextKeys.GetText(">Lt01");
    desc.lowTexturesLabel = TextKeys.GetText(">Lt02");
    desc.lowTexturesNote = TextKeys.GetText(">Lt03");
    desc.fullScreenLabel = TextKeys.GetText(">Lt04");
    desc.fullScreen = StartUpFullScreen;
    desc.startLabel = TextKeys.GetText(">Lt09");
    desc.exitLabel = TextKeys.GetText(">Lt11");
    desc.lowTextures = Debug.GetTotalVideoMemory() < kLowTexturesBelowBytes;

    plat::DialogPicture picture;
    if (plat::FileExists(kPictureFile) && plat::LoadDialogPicture(kPictureFile, picture)) desc.picture = &picture;

    plat::StartupDialogResult result = plat::RunStartupDialog(desc);
    if (result.button == plat::DialogButton::Start)
        StartUpStart(result.selectedMode, result.lowTextures, result.fullScreen);
    else
        StartUpExit();   // Exit, or the dialog went away without an answer
}

void RewriteConfigFile() {
    // Without a copy to fall back on nothing is touched (a missing "zq.cfg"
    // stays missing).
    if (!plat::CopyFile(kConfigFile, kBackupFile)) return;
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(kBackupFile, bytes)) return;

    // Line by line, each with its own line end. Only the three mode lines
    // change; every other line, tabs, labels and line ends included, goes back
    // exactly as it was, and the end of the file adds no line.
    const ScreenMode& mode = ModeToWrite();
    std::string out;
    out.reserve(bytes.size() + 64);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    while (!text.empty()) {
        size_t end = text.find('\n');
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view whole = text.substr(0, next);
        size_t bodyLength = end == std::string_view::npos ? whole.size() : end;
        if (bodyLength > 0 && whole[bodyLength - 1] == '\r') --bodyLength;
        std::string replaced = ModeLine(std::string(whole.substr(0, bodyLength)), mode);
        if (replaced.empty()) {
            out.append(whole);
        } else {
            Console.ExecuteLine(replaced.c_str());
            out += replaced;
            out.append(whole.substr(bodyLength));   // the line's own end
        }
        text.remove_prefix(next);
    }

    if (!plat::WriteWholeFile(kConfigFile, out.data(), out.size())) {
        plat::CopyFile(kBackupFile, kConfigFile);
        return;
    }
    plat::DeleteFile(kBackupFile);
}
