// The start-up dialog: scripted and headless answers, and the real window
// drawn on the offscreen driver and pressed with pushed input.
#include "platform/Log.h"
#include "platform/Window.h"
#include "platform/Cp1250.h"
#include "platform/dialog/DialogWindow.h"
#include "platform/dialog/StartupDialog.h"
#include "tests/support/TempTree.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using plat::DialogButton;
namespace dlg = plat::dialog;

// Shared by Collect, which appends, and LogCapture, which empties it on entry but not on exit.
std::vector<std::string> g_log;
// Stores an owned copy, since a string_view only borrows characters that may be gone when a test
// searches the log.
void Collect(std::string_view line) { g_log.emplace_back(line); }

// Sends log lines to g_log for the length of a scope and puts the replaced sink back on exit, so a
// failing test cannot leave its sink installed. Declare it before the call whose messages are
// wanted.
struct LogCapture {
    plat::LogSink previous;
    LogCapture() {
        g_log.clear();
        previous = plat::SetLogSink(Collect);
    }
    ~LogCapture() { plat::SetLogSink(previous); }
    // Matches a substring, so a test can name the telling part of a message without fixing its
    // whole wording.
    bool Has(std::string_view part) const {
        for (const std::string& l : g_log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// Sets ZORV_STARTUP for one scope. A null value removes the variable, so an answer inherited from
// the shell cannot script the test. On exit the variable is removed rather than put back to an
// earlier value.
struct StartupEnv {
    explicit StartupEnv(const char* value) {
        // The last argument makes setenv replace a value that is already there.
        if (value) setenv("ZORV_STARTUP", value, 1);
        else unsetenv("ZORV_STARTUP");
    }
    ~StartupEnv() { unsetenv("ZORV_STARTUP"); }
};

constexpr uint8_t kPictureRgb[3] = {200, 40, 40};

// Builds 4 x 4 opaque RGBA pixels, 64 bytes in all. With one colour throughout, stretching the
// picture over its area leaves the mean colour comparable with kPictureRgb.
plat::DialogPicture SolidPicture() {
    plat::DialogPicture p;
    p.width = p.height = 4;
    for (int i = 0; i < 16; ++i) p.rgba.insert(p.rgba.end(), {kPictureRgb[0], kPictureRgb[1], kPictureRgb[2], 255});
    return p;
}

// The description shared by the dialog tests. The picture is kept as a pointer, so the caller's
// picture must live until the dialog has returned. The full-screen fields stay at their defaults.
plat::StartupDialogDesc Desc(const plat::DialogPicture* picture = nullptr) {
    plat::StartupDialogDesc d;
    d.windowTitle = "The Zorv";
    d.title = "The Zorv";
    d.version = " v 0.304 Demo, 25 IX 2006.";
    // The hex escape ends by itself at the u, which is not a hex digit.
    d.translation = "T\xB3umaczenie";   // "Tłumaczenie" in code page 1250
    d.resolutionLabel = "Screen resolution:";
    d.modes = {"640x480x16", "640x480x32", "800x600x16", "800x600x32",
               "1024x768x16", "1024x768x32", "1280x1024x16", "1280x1024x32"};
    // Counted from 0, so this is 1024x768x32. Being neither the first nor the last entry, it shows
    // that the given choice is really passed through.
    d.selectedMode = 5;
    d.lowTexturesLabel = "Lower texture resolution";
    d.lowTextures = true;
    d.lowTexturesNote = "(recommended for adapters with 128MB or less video RAM)";
    d.startLabel = "Start the game!";
    d.exitLabel = "Exit";
    d.picture = picture;
    return d;
}

TEST(StartupDialog, ScriptedStartAnswersAtOnceWithoutAWindow) {
    StartupEnv env("start");
    // Video has to be down beforehand, otherwise the VideoReady check at the end would say nothing
    // about what the dialog did.
    plat::ShutdownVideo();
    plat::StartupDialogResult r = plat::RunStartupDialog(Desc());
    EXPECT_EQ(r.button, DialogButton::Start);
    EXPECT_EQ(r.selectedMode, 5);
    EXPECT_TRUE(r.lowTextures);
    EXPECT_FALSE(r.fullScreen);
    EXPECT_FALSE(plat::VideoReady()) << "no window may be opened";
}

// With no script and video shut down, the dialog can ask nobody: it answers Cancel, keeps the
// given mode and logs the reason.
TEST(StartupDialog, NoDisplayAnswersCancelAndSaysWhy) {
    StartupEnv env(nullptr);
    plat::ShutdownVideo();
    LogCapture log;
    plat::StartupDialogResult r = plat::RunStartupDialog(Desc());
    EXPECT_EQ(r.button, DialogButton::Cancel);
    EXPECT_EQ(r.selectedMode, 5);
    // front() must not be called on an empty vector, so the failure message picks a fixed text
    // when nothing was logged.
    EXPECT_TRUE(log.Has("no display")) << (g_log.empty() ? "no log line" : g_log.front());
    EXPECT_FALSE(plat::VideoReady());
}

// An unrecognised value does not count as Start. The log has to quote both the variable and its
// value, so that a typing mistake can be found.
TEST(StartupDialog, UnknownScriptedAnswerIsReportedAndIgnored) {
    StartupEnv env("yes please");
    LogCapture log;
    EXPECT_EQ(plat::RunStartupDialog(Desc()).button, DialogButton::Cancel);
    EXPECT_TRUE(log.Has("ZORV_STARTUP=yes please"));
}

// Mean colour of a region of the frame.
struct Mean {
    double r = 0, g = 0, b = 0;
};
// Averages the inside of a rectangle in tightly packed RGBA rows, leaving out 2 pixels on each
// side so that borders and blended edges do not tint the result. A rectangle at x = 10 with width
// 100 is sampled from 12 to 107. The rectangle must lie inside the frame, as nothing is clipped.
Mean MeanOf(const std::vector<uint8_t>& rgba, int width, const dlg::Rect& rect) {
    Mean m;
    int n = 0;
    for (int y = int(rect.y) + 2; y < int(rect.y + rect.h) - 2; ++y)
        for (int x = int(rect.x) + 2; x < int(rect.x + rect.w) - 2; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            m.r += p[0];
            m.g += p[1];
            m.b += p[2];
            ++n;
        }
    // A rectangle too small to have an inside gives zeros instead of a division by zero.
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}
// Counts text-like pixels over the whole rectangle, without an inset. Dark means the three
// channels sum to less than 300 of 765. The test picture's red sums to 280 and would count too, so
// measured regions must keep clear of it.
int DarkPixels(const std::vector<uint8_t>& rgba, int width, const dlg::Rect& rect) {
    int dark = 0;
    for (int y = int(rect.y); y < int(rect.y + rect.h); ++y)
        for (int x = int(rect.x); x < int(rect.x + rect.w); ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            if (p[0] + p[1] + p[2] < 300) ++dark;
        }
    return dark;
}

// Gives each window test freshly started video and shuts it down afterwards. If starting fails,
// the ASSERT in SetUp keeps the test body from running.
class DialogWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::InitVideo()); }
    void TearDown() override { plat::ShutdownVideo(); }
};

TEST_F(DialogWindow, DrawsThePictureAndTextsAndStartsOnClick) {
    plat::DialogPicture picture = SolidPicture();
    const dlg::Layout& l = dlg::DialogLayout();
    std::vector<uint8_t> frame;
    int width = 0, height = 0;
    dlg::WindowHooks hooks;
    // A bound on the frames, so that a click that misses its target does not leave the dialog
    // waiting for input.
    hooks.maxFrames = 60;
    hooks.afterFrame = [&](int n) {
        if (n == 2) {
            // The pixels are read before the click is pushed, so the frame shows the dialog before
            // Start is pressed.
            dlg::ReadFramePixels(frame, width, height);
            dlg::PushClick(l.start.CenterX(), l.start.CenterY());
        }
    };
    plat::StartupDialogResult r = dlg::ShowDialogWindow(Desc(&picture), &hooks);
    EXPECT_EQ(r.button, DialogButton::Start);
    EXPECT_EQ(r.selectedMode, 5);
    EXPECT_TRUE(r.lowTextures);

    // These must stop the test on failure: the samplers below index the buffer by this width and
    // the layout's rectangles. They also fail when the hook never ran, as both sizes then stay 0.
    // Adding 0.5 rounds the layout's size to the nearest pixel.
    ASSERT_EQ(width, int(l.width + 0.5f));
    ASSERT_EQ(height, int(l.height + 0.5f));
    Mean pic = MeanOf(frame, width, l.picture);
    EXPECT_NEAR(pic.r, kPictureRgb[0], 6);
    EXPECT_NEAR(pic.g, kPictureRgb[1], 6);
    EXPECT_NEAR(pic.b, kPictureRgb[2], 6);
    Mean button = MeanOf(frame, width, l.start);
    // The picture's blue is about 40, so the button has to average more than about 100.
    EXPECT_GT(button.b, pic.b + 60) << "the button is not the picture's colour";
    EXPECT_GT(DarkPixels(frame, width, l.title), 20) << "the title is written";
    EXPECT_GT(DarkPixels(frame, width, l.translation), 20) << "a code page 1250 text is written";
    EXPECT_GT(DarkPixels(frame, width, l.note), 40) << "the note is written";
}

TEST_F(DialogWindow, CheckBoxThenExit) {
    const dlg::Layout& l = dlg::DialogLayout();
    dlg::WindowHooks hooks;
    hooks.maxFrames = 60;
    hooks.afterFrame = [&](int n) {
        // Six units in from the left edge hits the box itself rather than its label.
        if (n == 1) dlg::PushClick(l.checkbox.x + 6, l.checkbox.CenterY());
        // The gap of five frames lets the first click take effect before the second arrives.
        if (n == 6) dlg::PushClick(l.exit.CenterX(), l.exit.CenterY());
    };
    plat::StartupDialogResult r = dlg::ShowDialogWindow(Desc(), &hooks);
    EXPECT_EQ(r.button, DialogButton::Exit);
    // Exit still reports the changed option, not the one given in the description.
    EXPECT_FALSE(r.lowTextures) << "the box was ticked and got cleared";
    EXPECT_EQ(r.selectedMode, 5);
}

// The full-screen box sits below the options' frame, clear of the Start
// button, and its click comes back in the answer.
TEST_F(DialogWindow, FullScreenBoxThenStart) {
    const dlg::Layout& l = dlg::DialogLayout();
    EXPECT_GE(l.fullScreen.y, l.optionsBox.y + l.optionsBox.h);
    std::vector<uint8_t> frame;
    int width = 0, height = 0;
    dlg::WindowHooks hooks;
    hooks.maxFrames = 60;
    hooks.afterFrame = [&](int n) {
        if (n == 1) dlg::PushClick(l.fullScreen.x + 6, l.fullScreen.CenterY());
        if (n == 6) {
            // Read after the box was clicked and before Start ends the dialog.
            dlg::ReadFramePixels(frame, width, height);
            dlg::PushClick(l.start.CenterX(), l.start.CenterY());
        }
    };
    plat::StartupDialogDesc desc = Desc();
    // Desc() leaves this label unset, so it is added before the dialog is shown.
    desc.fullScreenLabel = "Full screen";
    plat::StartupDialogResult r = dlg::ShowDialogWindow(desc, &hooks);
    EXPECT_EQ(r.button, DialogButton::Start);
    EXPECT_TRUE(r.fullScreen) << "the box was clear and got ticked";
    EXPECT_TRUE(r.lowTextures);
    // An empty buffer means the hook never reached frame 6, and DarkPixels would read outside it.
    ASSERT_FALSE(frame.empty());
    dlg::Rect label = l.fullScreen;
    label.x += 24;   // right of the box: the label's letters
    // Taking the same 24 off the width keeps the right edge in place: x 20 and width 200 become 44
    // and 176, both ending at 220.
    label.w -= 24;
    EXPECT_GT(DarkPixels(frame, width, label), 20) << "the label is written";

    // Given ticked, it comes back ticked when left alone.
    desc.fullScreen = true;
    // The hooks object is reused, so this replaces the earlier hook, which would have clicked the
    // box again.
    hooks.afterFrame = [&](int n) {
        if (n == 2) dlg::PushClick(l.start.CenterX(), l.start.CenterY());
    };
    r = dlg::ShowDialogWindow(desc, &hooks);
    EXPECT_EQ(r.button, DialogButton::Start);
    EXPECT_TRUE(r.fullScreen);
}

TEST_F(DialogWindow, ModeFromTheListThenEnter) {
    const dlg::Layout& l = dlg::DialogLayout();
    dlg::WindowHooks hooks;
    hooks.maxFrames = 60;
    hooks.afterFrame = [&](int n) {
        if (n == 1) dlg::PushClick(l.combo.CenterX(), l.combo.CenterY());
        // The middle of the fourth row, index 3. With a list top of 100 and rows of 20 that is 100
        // + 60 + 10 = 170. It holds only while the opened list starts at its first entry.
        if (n == 8) dlg::PushClick(l.combo.CenterX(), l.listTop + 3 * l.listItemHeight + l.listItemHeight / 2);
        if (n == 14) {
            // Enter is sent as a press and a release, as a real key would be, and is expected to
            // act as Start.
            dlg::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
            dlg::PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
        }
    };
    plat::StartupDialogResult r = dlg::ShowDialogWindow(Desc(), &hooks);
    EXPECT_EQ(r.button, DialogButton::Start);
    EXPECT_EQ(r.selectedMode, 3) << "800x600x32";
    EXPECT_TRUE(r.lowTextures);
}

TEST_F(DialogWindow, ClosingTheWindowCancelsWithTheGivenChoice) {
    dlg::WindowHooks hooks;
    hooks.maxFrames = 60;
    hooks.afterFrame = [&](int n) {
        if (n == 1) dlg::PushCloseRequest();
    };
    plat::StartupDialogDesc desc = Desc();
    // The value has to come back as -1, not be turned into a valid index.
    desc.selectedMode = -1;   // nothing selected
    plat::StartupDialogResult r = dlg::ShowDialogWindow(desc, &hooks);
    EXPECT_EQ(r.button, DialogButton::Cancel);
    EXPECT_EQ(r.selectedMode, -1);
    EXPECT_TRUE(r.lowTextures);
}

TEST_F(DialogWindow, QuitRequestCancels) {
    dlg::WindowHooks hooks;
    hooks.maxFrames = 60;
    hooks.afterFrame = [&](int n) {
        if (n == 0) {
            // SDL_PushEvent copies the event into its queue, so a local variable is enough.
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    };
    EXPECT_EQ(dlg::ShowDialogWindow(Desc(), &hooks).button, DialogButton::Cancel);
}

TEST(StartupDialogText, CodePage1250AsUtf8MatchesTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    if (cd == iconv_t(-1)) GTEST_SKIP() << "the C library has no CP1250 converter";
    // Byte 0 is left out; the other 255 values are each compared with iconv.
    for (int c = 1; c < 256; ++c) {
        char in[1] = {char(c)};
        char out[8] = {};
        char* inp = in;
        char* outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        // Null buffers reset the converter, so a byte that failed cannot affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1)) {
            // Bytes that the system converter rejects must become a question mark, not vanish.
            EXPECT_EQ(plat::Cp1250ToUtf8(std::string(1, char(c))), "?") << "byte " << c;
            continue;
        }
        // iconv lowers outLeft as it writes, so the difference is the length of the result: a
        // two-byte letter leaves 6 of 8.
        EXPECT_EQ(plat::Cp1250ToUtf8(std::string(1, char(c))), std::string(out, sizeof out - outLeft)) << "byte " << c;
    }
    iconv_close(cd);
    // The expected literal requires this source to be compiled as UTF-8.
    EXPECT_EQ(plat::Cp1250ToUtf8("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"), "Zażółć gęślą jaźń");
}

TEST(StartupDialogPicture, LoadsATgaAndRefusesAMissingFile) {
    test::TempTree tree;
    // 2 x 1 uncompressed true-colour TGA, top row first: blue pixel, then red (stored BGR).
    std::string tga(18, '\0');
    // TGA header fields: type 2 at offset 2, the low bytes of width and height at 12 and 14, bits
    // per pixel at 16, and the descriptor at 17, whose bit 5 puts the top row first.
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    tga[17] = 0x20;
    // The length is given because the pixel data contains zero bytes, which would otherwise end
    // the string.
    tga += std::string("\xFF\x00\x00\x00\x00\xFF", 6);
    tree.Write("misc/startup.tga", tga);
    plat::DialogPicture p;
    // The name differs from the written file in case and uses a backslash, so loading must resolve
    // both.
    ASSERT_TRUE(plat::LoadDialogPicture("Misc\\Startup.tga", p));
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 1);
    EXPECT_EQ(p.rgba, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));

    LogCapture log;
    // The picture still holds the 2 x 1 image here; a failed load has to clear it, not leave the
    // old one in place.
    EXPECT_FALSE(plat::LoadDialogPicture("misc\\none.tga", p));
    EXPECT_EQ(p.width, 0);
    EXPECT_TRUE(log.Has("none.tga"));
}

} // namespace
