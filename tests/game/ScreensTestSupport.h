// The screens that replace play, on a fresh game: a 1024 x 768 screen (scale
// 1) unless a test says otherwise, text keys whose texts are their own names
// without the '>', the music switch on, the texts each draw asks for, and a
// fake mouse that moves and clicks through the real mouse record. With
// WithPictures the screens' pictures and cursor exist on a recording device,
// each picture at its own size so a test tells which one was loaded.
#pragma once
#include "base/TextKeys.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "input/EInput.h"
#include "platform/image/BmpWriter.h"
#include "render/EFont.h"
#include "render/ERenderer.h"
#include "tests/game/MainGameTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "ui/CMenu.h"

#include <memory>
#include <string>
#include <vector>

namespace test {

struct Drawn {
    std::string text;
    float x, y;
    uint32_t color;
    bool centre, alignRight;
};

inline std::vector<Drawn>& DrawnTexts() {
    static std::vector<Drawn> drawn;
    return drawn;
}

// The drawn texts equal to one of these, in order.
inline std::vector<Drawn> DrawnOf(const std::vector<std::string>& texts) {
    std::vector<Drawn> out;
    for (const Drawn& d : DrawnTexts())
        if (std::find(texts.begin(), texts.end(), d.text) != texts.end()) out.push_back(d);
    return out;
}

// The first drawn text equal to this; null when none.
inline const Drawn* FindDrawn(const std::string& text) {
    for (const Drawn& d : DrawnTexts())
        if (d.text == text) return &d;
    return nullptr;
}

// The pictures' sizes: each its own, none the screen's.
constexpr int kStatsWidth = 11, kMultiStatsWidth = 12, kChapterWidth = 13, kEndGameWidth = 14;

// Holds the device so it outlives everything the game tree lets go at its end.
struct DeviceHolder {
    std::unique_ptr<rendertest::RecordingDevice> m_device;
};

class ScreensTree : private DeviceHolder, public GameTree {
public:
    explicit ScreensTree(bool withPictures = false) {
        SetScreen(1024, 768);
        GameSettings.m_bMusic = true;
        std::string keys;
        for (int i = 1; i <= 28; ++i) keys += ">LE" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " LE" +
                                              std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
        keys += ">MMOK OK\n";
        Write("scripts/text_keys.txt", keys);
        TextKeys.Init();
        DrawnTexts().clear();
        SetTextObserver([](const DrawnText& d) {
            DrawnTexts().push_back({d.text, d.x, d.y, d.color, d.centre, d.alignRight});
        });
        if (withPictures) {
            m_device = std::make_unique<rendertest::RecordingDevice>(1024, 768);
            WriteBmp("misc/bmp/stats.bmp", kStatsWidth);
            WriteBmp("misc/bmp/stats1.bmp", kMultiStatsWidth);
            WriteBmp("misc/bmp/new_chapter.bmp", kChapterWidth);
            WriteBmp("misc/bmp/end_game.bmp", kEndGameWidth);
            Write("misc/hud_kursor.tga", rendertest::TgaFile(4, 4, 0xFFFFFFFF));
            Renderer.Init();
        }
    }
    ~ScreensTree() {
        SetTextObserver(nullptr);
        TextKeys.Shutdown();
    }

    static void SetScreen(int width, int height) {
        GameSettings.screenwidth = width;
        GameSettings.screenheight = height;
        GameSettings.m_fScaleX = float(width) / 1024.0f;
        GameSettings.m_fScaleY = float(height) / 768.0f;
    }

    // This frame's mouse: moves the cursor to (x, y) pixels and holds the left
    // button down or not.
    static void MouseTo(float x, float y, bool leftDown) {
        Mouse.m_Current.dX = double(x - MainGame.m_fCursorX);
        Mouse.m_Current.dY = double(y - MainGame.m_fCursorY);
        Mouse.m_Current.buttons[0] = leftDown ? 1 : 0;
    }

    // The picture on the screen, told by its width (0: none).
    static int PictureWidth() {
        return MainGame.m_ScreenPicture.GetSurface() ? int(MainGame.m_ScreenPicture.GetImageInfo().width) : 0;
    }

private:
    void WriteBmp(const char* path, int width) const {
        std::vector<uint8_t> pixels(size_t(width) * 4 * 4, 0x80), bytes;
        plat::EncodeBmp(pixels.data(), uint32_t(width), 4, uint32_t(width) * 4, 24, bytes);
        Write(path, std::string(bytes.begin(), bytes.end()));
    }
};

} // namespace test
