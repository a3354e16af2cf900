// The movie player on the sample movie, drawn with OpenGL: every picture of
// the file shown, the colour bars where the picture goes, the tone in the
// sound device's output, a key or a click skipping the rest, the end and
// error codes that end the playing and the one that does not, damaged files,
// and Close twice.
#include "audio/SoundMgr.h"
#include "engine/DeviceGlobals.h"
#include "game/movie/MoviePlayer.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/sound/SoundDevice.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/RequireGl.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* kSample = "movies\\intro.avi";

// The sample movie in a throw-away data tree, an OpenGL device wider than
// the movie's shape (so the picture stands between black bars), and a clock
// that moves on 4 ms at every look, so a movie plays in a moment. `onTick`
// runs at every look at the clock: what a test does while the movie plays.
class MovieTree : public ::testing::Test {
protected:
    void SetUp() override {
        Movie.Reset();
        test::ResetAllGlobals();
        Console.Create();
        m_sample = test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/movies/intro.avi");
        ASSERT_FALSE(m_sample.empty()) << "the build makes data/movies/intro.avi";
        m_tree.Write("movies/intro.avi", m_sample);
        g_pD3DInterface = m_gl.device.get();
        plat::SetPerfSecondsSource([this] {
            m_clock += 0.004;
            if (onTick) onTick();
            return m_clock;
        });
    }
    void TearDown() override {
        onTick = nullptr;
        // The movie's picture and sound go before the device and the sound
        // manager the shared reset lets go of.
        Movie.Reset();
        test::ResetAllGlobals();
        g_pD3DInterface = nullptr;
    }

    // The picture count the file itself gives.
    int64_t FileFrameCount(const char* name) const {
        std::string error;
        auto stream = plat::video::MovieStream::OpenFile(name, error);
        return stream ? stream->FrameCount() : -1;
    }

    test::TempTree m_tree;
    gfxtest::GlDevice m_gl{400, 240};
    std::string m_sample;
    double m_clock = 0.0;
    std::function<void()> onTick;
};

struct Channels {
    double r = 0, g = 0, b = 0;
};

// The mean colour of a region of the captured picture.
Channels Mean(const std::vector<uint32_t>& px, int width, int x1, int y1, int x2, int y2) {
    Channels sum;
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const uint32_t c = px[size_t(y) * size_t(width) + size_t(x)];
            sum.r += (c >> 16) & 255;
            sum.g += (c >> 8) & 255;
            sum.b += c & 255;
            ++n;
        }
    return {sum.r / n, sum.g / n, sum.b / n};
}

TEST_F(MovieTree, TheSampleShowsEveryPictureOfTheFileWithItsColourBarsInTheMiddle) {
    REQUIRE_GL(m_gl);
    const int64_t count = FileFrameCount(kSample);
    EXPECT_EQ(count, 50);
    std::vector<uint32_t> shown;
    m_gl.device->CapturePresented(&shown);
    Movie.Play(kSample);
    m_gl.device->CapturePresented(nullptr);
    EXPECT_EQ(Movie.m_nFramesShown, count);
    ASSERT_EQ(shown.size(), 400u * 240u);

    // A 4:3 picture on a 400 x 240 screen: 320 wide in the middle, black on
    // either side.
    for (int side : {0, 360}) {
        const Channels c = Mean(shown, 400, side, 0, side + 40, 240);
        EXPECT_LT(c.r + c.g + c.b, 3.0) << side;
    }
    const Channels bars[8] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                              {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    for (int k = 0; k < 8; ++k) {
        // The middle half of each bar, away from the edges the encoding blurs.
        const int x1 = 40 + k * 40 + 10, x2 = x1 + 20;
        const Channels c = Mean(shown, 400, x1, 60, x2, 180);
        EXPECT_NEAR(c.r, bars[k].r, 12.0) << "bar " << k;
        EXPECT_NEAR(c.g, bars[k].g, 12.0) << "bar " << k;
        EXPECT_NEAR(c.b, bars[k].b, 12.0) << "bar " << k;
    }
    // Played out, everything is let go.
    EXPECT_FALSE(Movie.m_pGraph);
    EXPECT_FALSE(Movie.m_pVideoTexture);
    EXPECT_FALSE(Movie.m_pSound);
}

TEST_F(MovieTree, TheToneStreamsThroughTheSoundDevice) {
    plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
    SoundMgr.Init();
    plat::SoundDevice::UseLoopbackAsDefault(0);
    plat::SoundDevice* device = SoundMgr.GetDevice();
    ASSERT_TRUE(device);
    // The output mixed as the clock moves: 4 ms of it at every look.
    std::vector<float> out;
    onTick = [&] {
        const size_t frames = 176;
        std::vector<float> piece(frames * 2);
        device->Render(piece.data(), frames);
        out.insert(out.end(), piece.begin(), piece.end());
    };
    Movie.Play(kSample);
    EXPECT_EQ(Movie.m_nFramesShown, 50);
    ASSERT_GT(out.size(), 44100u * 2u);
    // The second half of the first second: a 1 kHz tone of some strength.
    int crossings = 0;
    float peak = 0.0f;
    for (size_t i = 22050 + 1; i < 44100; ++i) {
        if ((out[2 * (i - 1)] < 0.0f) != (out[2 * i] < 0.0f)) ++crossings;
        peak = std::max(peak, std::fabs(out[2 * i]));
    }
    EXPECT_NEAR(crossings / 2.0 / 0.5, 1000.0, 20.0);
    EXPECT_GT(peak, 0.1f);
}

TEST_F(MovieTree, AKeyOrALeftOrRightClickAfterTheFirstPictureSkipsTheRest) {
    struct Case {
        const char* what;
        plat::EventKind kind;
        int button;
        bool skips;
    };
    const Case cases[] = {
        {"a key", plat::EventKind::KeyDown, 0, true},
        {"a left click", plat::EventKind::MouseButtonDown, 0, true},
        {"a right click", plat::EventKind::MouseButtonDown, 1, true},
        {"a middle click", plat::EventKind::MouseButtonDown, 2, false},
        {"a key let go", plat::EventKind::KeyUp, 0, false},
        {"the mouse moved", plat::EventKind::MouseMotion, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool sent = false;
        onTick = [&] {
            if (sent || Movie.m_nFramesShown < 1) return;
            plat::Event e;
            e.kind = c.kind;
            e.button = c.button;
            e.scancode = 44;   // the space bar
            plat::InjectEvent(e);
            sent = true;
        };
        Movie.Play(kSample);
        EXPECT_TRUE(sent);
        if (c.skips) EXPECT_LE(Movie.m_nFramesShown, 2);
        else EXPECT_EQ(Movie.m_nFramesShown, 50);
    }
}

// An aborted read (3) is said on the console but does not end the playing
// by itself: the movie plays on to its end.
TEST_F(MovieTree, TheEndTheUsersAbortAndTheStreamErrorsEndThePlayingOtherEventsDoNot) {
    struct Case {
        int32_t code;
        bool ends;
        bool line;   // a stream error: the console says why it stopped
    };
    for (const Case c : {Case{1, true, false}, Case{2, true, false}, Case{3, false, false}, Case{6, true, true},
                         Case{7, true, true}, Case{8, true, true}, Case{4, false, false}, Case{10, false, false}}) {
        SCOPED_TRACE(c.code);
        Console.Create();
        bool sent = false;
        onTick = [&] {
            if (sent || Movie.m_nFramesShown < 1 || !Movie.m_pGraph) return;
            Movie.m_pGraph->PostEvent(c.code);
            sent = true;
        };
        Movie.Play(kSample);
        EXPECT_TRUE(sent);
        if (c.ends) EXPECT_LE(Movie.m_nFramesShown, 2);
        else EXPECT_EQ(Movie.m_nFramesShown, 50);
        EXPECT_EQ(test::ConsoleHasLine("MoviePlayer: the movie stopped: an error"), c.line);
        EXPECT_EQ(test::ConsoleHasLine("MoviePlayer: the movie file cannot be read further: an error"), c.code == 3);
    }
}

TEST_F(MovieTree, AnUnreadableFilePlaysNothingWithALineAndACutOneStopsEarly) {
    plat::SeedRandom(3);
    std::string noise(5000, '\0');
    for (char& b : noise) b = char(plat::Random());
    m_tree.Write("movies/noise.avi", noise);
    m_tree.Write("movies/half.avi", m_sample.substr(0, m_sample.size() / 2));
    m_tree.Write("movies/empty.avi", "");

    for (const char* name : {"movies\\noise.avi", "movies\\empty.avi", "movies\\missing.avi"}) {
        SCOPED_TRACE(name);
        Console.Create();
        Movie.Play(name);
        EXPECT_EQ(Movie.m_nFramesShown, 0);
        bool line = false;
        for (const std::string& l : test::ConsoleLines())
            line |= l.rfind(std::string("MoviePlayer: cannot play ") + name + ": ", 0) == 0;
        EXPECT_TRUE(line);
        EXPECT_FALSE(Movie.m_pGraph);
    }
    Movie.Play("movies\\half.avi");
    EXPECT_GT(Movie.m_nFramesShown, 0);
    EXPECT_LT(Movie.m_nFramesShown, 50);
    EXPECT_FALSE(Movie.m_pGraph);
}

TEST_F(MovieTree, ClosingTwiceIsHarmlessAndTheNextMoviePlaysWhole) {
    REQUIRE_GL(m_gl);
    bool sent = false;
    onTick = [&] {
        if (sent || Movie.m_nFramesShown < 1) return;
        plat::Event e;
        e.kind = plat::EventKind::KeyDown;
        plat::InjectEvent(e);
        sent = true;
    };
    Movie.Play(kSample);
    Movie.Close();
    Movie.Close();
    EXPECT_FALSE(Movie.m_pGraph);
    EXPECT_FALSE(Movie.m_bDone);
    onTick = nullptr;
    Movie.Play(kSample);
    EXPECT_EQ(Movie.m_nFramesShown, 50);
}

} // namespace
