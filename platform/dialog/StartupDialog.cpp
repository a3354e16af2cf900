// When the start-up dialog opens at all, and its picture.
#include "platform/dialog/StartupDialog.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/dialog/DialogWindow.h"

#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

// `out` is emptied before anything can fail, so a false return leaves a 0 by 0 picture;
// UploadPicture refuses that, and BuildFrame draws a bare outline in its place.
bool LoadDialogPicture(std::string_view dataName, DialogPicture& out) {
    out = DialogPicture{};
    std::vector<uint8_t> bytes;
    std::string name(dataName);
    if (!ReadWholeFile(dataName, bytes) || bytes.empty()) {
        LogLine("Start-up dialog: no picture \"" + name + "\"");
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 forces RGBA whatever the file holds, while `channels` reports the file's own
    // count; so the copy below takes w * h * 4 bytes, 24 for a 2 by 3 picture.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!pixels || w <= 0 || h <= 0) {
        if (pixels) stbi_image_free(pixels);
        LogLine("Start-up dialog: the picture \"" + name + "\" cannot be read");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

// The environment is asked before the display, so a scripted start also works on a machine without
// one.
StartupDialogResult RunStartupDialog(const StartupDialogDesc& desc) {
    StartupDialogResult unchanged;
    unchanged.selectedMode = desc.selectedMode;
    unchanged.lowTextures = desc.lowTextures;
    unchanged.fullScreen = desc.fullScreen;

    const char* scripted = std::getenv("ZORV_STARTUP");
    if (scripted && std::strcmp(scripted, "start") == 0) {
        unchanged.button = DialogButton::Start;
        return unchanged;
    }
    if (scripted && *scripted)
        LogLine(std::string("Start-up dialog: ZORV_STARTUP=") + scripted + " is not known; only \"start\" is");
    // ShowDialogWindow would open on the offscreen driver too and, without hooks to limit its
    // frames, wait there for input.
    if (!HasDisplay()) {
        LogLine("Start-up dialog: no display to show it on; answering Cancel (ZORV_STARTUP=start starts the game)");
        unchanged.button = DialogButton::Cancel;
        return unchanged;
    }
    return dialog::ShowDialogWindow(desc);
}

} // namespace plat
