// Video memory: the driver's answer where it gives one, else the setting.
#include "platform/VideoMemory.h"
#include "platform/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Typed as 64 bits, so products such as 1024 * MiB do not depend on the width of int.
constexpr uint64_t MiB = 1ull << 20;

// The query and the setting outlive a single test, so TearDown resets both. The query must go in
// any case, because the one installed by Answer holds a pointer to this fixture.
class VideoMemoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::SetVideoMemoryQuery({});
        plat::SetVideoMemorySetting(plat::kDefaultVideoMemorySetting);
    }
    int asked = 0;
    // Installs a fake driver that gives a fixed answer and counts how often it is asked.
    void Answer(plat::VideoMemoryInfo info) {
        plat::SetVideoMemoryQuery([this, info] {
            ++asked;
            return info;
        });
    }
};

TEST_F(VideoMemoryTest, DriverAnswersBoth) {
    plat::VideoMemoryInfo info;
    info.totalBytes = 128 * MiB;
    info.totalKnown = true;
    info.freeBytes = 100 * MiB;
    info.freeKnown = true;
    Answer(info);
    EXPECT_EQ(plat::TotalVideoMemory(), 128 * MiB);
    EXPECT_EQ(plat::TotalVideoMemory(), 128 * MiB);
    EXPECT_EQ(asked, 1) << "the total is asked once";
    EXPECT_EQ(plat::FreeVideoMemory(), 100 * MiB);
    EXPECT_EQ(plat::FreeVideoMemory(), 100 * MiB);
    // One query for the total plus one for each of the two free calls.
    EXPECT_EQ(asked, 3) << "the free amount is asked each time";
}

TEST_F(VideoMemoryTest, SilentDriverLeavesItToTheSetting) {
    // Neither known flag is set, which stands for a driver that cannot tell.
    Answer({});
    EXPECT_EQ(plat::TotalVideoMemory(), plat::kDefaultVideoMemorySetting);
    plat::SetVideoMemorySetting(512 * MiB);
    EXPECT_EQ(plat::TotalVideoMemory(), 512 * MiB) << "a changed setting counts at once";
    EXPECT_EQ(plat::FreeVideoMemory(), 512 * MiB);
    // Three calls were made, yet only the first reached the driver: its silence is remembered for
    // the free amount too.
    EXPECT_EQ(asked, 1) << "a driver that cannot tell is not asked again";
}

TEST_F(VideoMemoryTest, DriverTellingOnlyTheFreeAmount) {
    plat::VideoMemoryInfo info;
    info.freeBytes = 300 * MiB;
    info.freeKnown = true;
    Answer(info);
    plat::SetVideoMemorySetting(256 * MiB);
    EXPECT_EQ(plat::FreeVideoMemory(), 300 * MiB);
    // The larger of setting and free amount wins: 300 over 256 here, and 1024 over 300 below.
    EXPECT_EQ(plat::TotalVideoMemory(), 300 * MiB) << "at least what is free";
    plat::SetVideoMemorySetting(1024 * MiB);
    EXPECT_EQ(plat::TotalVideoMemory(), 1024 * MiB);
}

// The real driver: asked before any graphics device exists (a probe context)
// and with one current (which must stay current afterwards).
TEST_F(VideoMemoryTest, RealDriverWithAndWithoutAContext) {
    plat::ShutdownVideo();
    plat::VideoMemoryInfo probe = plat::QueryDriverVideoMemory();
    EXPECT_GT(plat::TotalVideoMemory(), 0u);
    // Drivers may tell nothing, so the exact total is compared only when one was given.
    if (probe.totalKnown) {
        EXPECT_EQ(plat::TotalVideoMemory(), probe.totalBytes);
    }

    ASSERT_TRUE(plat::InitVideo());
    SDL_Window* window = SDL_CreateWindow("vm", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    plat::VideoMemoryInfo current = plat::QueryDriverVideoMemory();
    // Whether the driver can tell must not depend on who created the context.
    EXPECT_EQ(current.totalKnown, probe.totalKnown);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window);
    // The context is released before it is deleted, and the window goes last because the context
    // was made for it.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    plat::ShutdownVideo();
}

} // namespace
