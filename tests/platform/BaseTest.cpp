// Random sequence, clocks, the single-instance lock and the event pump.
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

// The exact numbers are pinned, so any change to the generator's arithmetic or to how it uses the
// seed fails here.
TEST(Random, ClassicSequenceFromSeedOne) {
    plat::SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int v : expected) EXPECT_EQ(plat::Random(), v);
    // Five numbers are already drawn. Seeding again has to restart the sequence at 41 rather than
    // carry on with a sixth number.
    plat::SeedRandom(1);
    EXPECT_EQ(plat::Random(), 41);
}

TEST(Random, StaysInFifteenBits) {
    plat::SeedRandom(12345);
    for (int i = 0; i < 10000; ++i) {
        // The upper bound is inclusive. The checks are ASSERTs, so the first bad draw ends the
        // test instead of reporting up to 10000 failures.
        int v = plat::Random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, plat::kRandomMax);
    }
}

TEST(Clock, SourcesCanBeReplacedAndRestored) {
    // A source stays in place until it is replaced, beyond the scope of one test. The checks on
    // the fixed values use EXPECT because a failed ASSERT would return before the real sources are
    // put back.
    plat::SetPerfSecondsSource([] { return 12.5; });
    plat::SetMillisecondsSource([] { return 4000u; });
    plat::SetLocalTimeSource([] {
        plat::LocalTime t;
        t.year = 2006;
        t.month = 9;
        t.day = 25;
        return t;
    });
    EXPECT_EQ(plat::PerfSeconds(), 12.5);
    EXPECT_EQ(plat::Milliseconds(), 4000u);
    EXPECT_EQ(plat::LocalNow().year, 2006);
    // An empty function brings the real source back. Without these three calls, later tests in the
    // same process would still see the frozen clocks.
    plat::SetPerfSecondsSource({});
    plat::SetMillisecondsSource({});
    plat::SetLocalTimeSource({});
    // Two reads may fall within one step of the clock, so equal values are allowed. The year check
    // below is what shows a frozen source, since 2006 would fail it.
    double a = plat::PerfSeconds();
    double b = plat::PerfSeconds();
    EXPECT_GE(b, a);
    EXPECT_GT(plat::LocalNow().year, 2020);
}

TEST(InstanceLock, SecondProcessIsRefused) {
    test::TempTree tree;
    plat::InstanceLock lock;
    ASSERT_TRUE(lock.Acquire("zorv.lock"));

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, 0 meaning that it was refused. It leaves with
    // _exit, which runs no destructors, so its copies of the tree and the lock are not torn down
    // while the parent still uses the originals.
    if (child == 0) {
        plat::InstanceLock other;
        ::_exit(other.Acquire("zorv.lock") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended normally, so this is checked before it
    // is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process took the lock";

    // The release comes before the second fork, so the new child starts with the lock already
    // given up.
    lock.Release();
    child = ::fork();
    ASSERT_GE(child, 0);
    // The exit codes are the other way round this time: 0 means the child got the lock.
    if (child == 0) {
        plat::InstanceLock other;
        ::_exit(other.Acquire("zorv.lock") ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a released lock was not free";
}

// Starts the video layer afresh for each test and shuts it down afterwards. When the ASSERT in
// SetUp fails, the test body is skipped but TearDown still runs.
class EventPump : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plat::InitVideo()); }
    void TearDown() override { plat::ShutdownVideo(); }
    // PeekEvent takes the event it returns off the queue, so looping until it gives false empties
    // the queue. Tests call this first, because events left from start-up would upset their counts
    // and order.
    static void Drain() {
        plat::Event e;
        while (plat::PeekEvent(e)) {}
    }
};

TEST_F(EventPump, PostedQuitArrivesOnce) {
    Drain();
    plat::PostQuit();
    plat::Event e;
    ASSERT_TRUE(plat::PeekEvent(e));
    EXPECT_EQ(e.kind, plat::EventKind::Quit);
    EXPECT_FALSE(plat::PeekEvent(e));
}

TEST_F(EventPump, TicksNeverPileUp) {
    Drain();
    ASSERT_TRUE(plat::StartInputTick(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));   // ~30 periods
    // Stop the timer before draining, so a tick posted while the queue is read
    // (on a busy machine) cannot be mistaken for a pile-up.
    plat::StopInputTick();
    EXPECT_FALSE(plat::InputTickRunning());
    // Other kinds of event may have arrived during the sleep, so only ticks are counted. Exactly
    // one must be left: none would mean the timer never fired, about thirty that each period
    // queued its own.
    int ticks = 0;
    plat::Event e;
    while (plat::PeekEvent(e))
        if (e.kind == plat::EventKind::InputTick) ++ticks;
    EXPECT_EQ(ticks, 1);
}

TEST_F(EventPump, TickWaitsBehindOtherEvents) {
    Drain();
    ASSERT_TRUE(plat::StartInputTick(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // a tick is waiting now
    // With the timer stopped there is just the one waiting tick, which the closing check for an
    // empty queue relies on.
    plat::StopInputTick();
    // The key and the quit are queued after the tick yet must come out before it, in their own
    // order: key, quit, tick.
    plat::Event key;
    key.kind = plat::EventKind::KeyDown;
    plat::InjectEvent(key);
    plat::PostQuit();
    plat::Event e;
    ASSERT_TRUE(plat::PeekEvent(e));
    EXPECT_EQ(e.kind, plat::EventKind::KeyDown);
    ASSERT_TRUE(plat::PeekEvent(e));
    EXPECT_EQ(e.kind, plat::EventKind::Quit);
    ASSERT_TRUE(plat::PeekEvent(e));
    EXPECT_EQ(e.kind, plat::EventKind::InputTick);
    EXPECT_FALSE(plat::PeekEvent(e));
}

TEST_F(EventPump, WindowOpensHeadless) {
    plat::WindowDesc desc;
    desc.title = "test";
    desc.width = 64;
    desc.height = 48;
    desc.hidden = true;
    plat::WindowHandle w = plat::CreateAppWindow(desc);
    ASSERT_NE(w, nullptr);
    int width = 0, height = 0;
    plat::GetAppWindowSize(w, width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    plat::DestroyAppWindow(w);
}

// Where the window's top-left corner must be: the middle of the usable part of
// its display, but never above or left of it.
void ExpectCentred(plat::WindowHandle w, int width, int height, const char* what) {
    // The handle is the SDL window pointer under another type, and this cast depends on that.
    SDL_Window* sdl = reinterpret_cast<SDL_Window*>(w);
    SDL_Rect area{};
    // An ASSERT in a helper leaves only the helper, and the calling test goes on.
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(sdl), &area), 0) << SDL_GetError();
    int x = 0, y = 0, actualWidth = 0, actualHeight = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    plat::GetAppWindowSize(w, actualWidth, actualHeight);
    EXPECT_EQ(actualWidth, width) << what;
    EXPECT_EQ(actualHeight, height) << what;
    // On a usable area 1920 wide, a 640 window starts 640 from its left edge. For a 9000 window
    // the half difference is -3540, which is raised to 0, so the corner stays at area.x.
    EXPECT_EQ(x, area.x + std::max(0, (area.w - width) / 2)) << what << " on " << area.w << "x" << area.h;
    EXPECT_EQ(y, area.y + std::max(0, (area.h - height) / 2)) << what << " on " << area.w << "x" << area.h;
}

// The game's window is made at its mode's size and given others later: in
// both cases it sits in the middle of the screen, not with its corner there.
TEST_F(EventPump, TheWindowSitsInTheMiddleOfTheScreenWhenMadeAndWhenResized) {
    struct Case {
        int width, height;      // made at
        int width2, height2;    // then resized to
    } cases[] = {
        {640, 480, 800, 600},
        {1024, 768, 640, 480},
        {1, 1, 320, 200},
        {9000, 7000, 640, 480},   // larger than any screen: its corner stays on it
    };
    for (const Case& c : cases) {
        plat::WindowDesc desc;
        desc.title = "centred";
        desc.width = c.width;
        desc.height = c.height;
        desc.hidden = true;
        plat::WindowHandle w = plat::CreateAppWindow(desc);
        ASSERT_NE(w, nullptr);
        ExpectCentred(w, c.width, c.height, "made");
        // The place worked out for the first size is wrong for the second. Going from 1024 to 640
        // wide on a 1920 area moves the left edge from 448 to 640.
        plat::SetAppWindowSize(w, c.width2, c.height2, false);
        ExpectCentred(w, c.width2, c.height2, "resized");
        plat::DestroyAppWindow(w);
    }
}

} // namespace
