// The waits a player sits through in the sample world "worlds\test.w", run
// headless on the software rasteriser, each from the key to the first frame
// of play (the world drawn again and read back):
//   BM_QuickLoadToPlay  F9 on a quick save made in the running world;
//   BM_DeathToPlay      fire after the player's death, which loads the
//                       automatic save of the world;
//   BM_EnterWorld       the world entered afresh, as a save of another world
//                       or the first start enters it.
// The counters split the time into the load's parts (milliseconds per load,
// engine/LoadTimes.h): the saved game read, the running game kept to go back
// to, the world file and its objects, meshes, textures, characters, the
// navigation graph and the respawners' cache, sounds, the loading screen, and
// the set-up frames that stage the world before it is drawn.
#include "base/Console.h"
#include "bench/SampleWorld.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/LoadTimes.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "input/CmdMgr.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Keys.h"
#include "platform/Window.h"
#include "platform/gfx/Device.h"
#include "tests/support/PlayerTestAccess.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using loadtimes::Part;

template <typename Done>
bool RunUntil(Done done, double seconds = 120);

// The sample world, once ready, run on until it has written its automatic
// save (a few frames after it is first drawn), which the deaths bring back.
// It goes down at the end of main, while the program's own statics (the input
// devices, the device) are still there.
std::unique_ptr<benchscene::SampleWorld>& HeldWorld() {
    static std::unique_ptr<benchscene::SampleWorld> world;
    return world;
}
benchscene::SampleWorld& World() {
    std::unique_ptr<benchscene::SampleWorld>& world = HeldWorld();
    if (!world) {
        world = std::make_unique<benchscene::SampleWorld>();
        if (world->Ready()) RunUntil([] { return plat::FileExists("save\\_auto.sav"); }, 60);
    }
    return *world;
}

// The key state of an action's first binding pressed or let go through the
// platform's event queue, as the system would (256.. are mouse buttons).
void Press(int action, bool down) {
    const int code = CmdMgr.m_Bindings[action][0];
    plat::Event e;
    if (code >= CmdMgr::kFirstMouseState) {
        e.kind = down ? plat::EventKind::MouseButtonDown : plat::EventKind::MouseButtonUp;
        e.button = code - CmdMgr::kFirstMouseState;
    } else {
        e.kind = down ? plat::EventKind::KeyDown : plat::EventKind::KeyUp;
        e.scancode = plat::ScancodeFromDik(code);
        e.keycode = plat::KeycodeFromScancode(e.scancode);
    }
    plat::InjectEvent(e);
}

// Frames until the condition holds (checked after each frame); false when it
// did not within the time allowed.
template <typename Done>
bool RunUntil(Done done, double seconds) {
    const double start = plat::PerfSeconds();
    bool held = false;
    RunProgramLoop([&] {
        held = done();
        return !held && plat::PerfSeconds() - start < seconds;
    });
    return held;
}

// Frames to the first frame of play after the key of a load went down: the
// key is let go as the load starts (a press, not a key held through the
// load), and the world is ready again once its set-up frames are done. The
// frame is read back so the rasteriser has finished it.
bool RunToPlay(int action) {
    bool left = false;
    const bool ok = RunUntil(
        [&] {
            if (!left && !Engine.WorldReady()) {
                left = true;
                if (action >= 0) Press(action, false);
            }
            return left && Engine.WorldReady() && MainGame.WorldFrame() >= CMainGame::kFirstDrawnFrame;
        },
        120);
    std::vector<uint32_t> pixels;
    g_pD3DInterface->ReadSurface(g_pMainRenderTarget.Get(), pixels);
    return ok;
}

void ReportParts(benchmark::State& state, int64_t loads) {
    for (int i = 0; i < int(Part::kCount); ++i) {
        const Part part = Part(i);
        state.counters[std::string("ms_") + loadtimes::Name(part)] =
            benchmark::Counter(1000.0 * loadtimes::Seconds(part) / double(loads > 0 ? loads : 1));
    }
}

// One timed wait: `begin` starts the load (a key goes down, or a world is
// asked for) and it runs to the first frame of play; `before` brings the game
// to where the load can start, untimed. `action` is the key let go as the load
// starts (-1: none).
template <typename Before, typename Begin>
void TimedToPlay(benchmark::State& state, int action, Before before, Begin begin) {
    if (!World().Ready()) {
        state.SkipWithError("the sample world did not come up");
        return;
    }
    loadtimes::Reset();
    int64_t loads = 0;
    for (auto _ : state) {
        if (!before()) {
            if (!state.error_occurred()) state.SkipWithError("the game could not be brought to the key");
            return;
        }
        const double start = plat::PerfSeconds();
        bool ok = false;
        {
            loadtimes::Step rest(Part::kSetUpFrames);
            begin();
            ok = RunToPlay(action);
        }
        state.SetIterationTime(plat::PerfSeconds() - start);
        if (!ok) {
            state.SkipWithError("the load did not come back to play");
            return;
        }
        ++loads;
    }
    ReportParts(state, loads);
}

// A load started by a key.
template <typename Before>
void TimedLoads(benchmark::State& state, int action, Before before) {
    TimedToPlay(state, action, before, [action] { Press(action, true); });
}

void BM_QuickLoadToPlay(benchmark::State& state) {
    bool saved = false;
    TimedLoads(state, PlayerTestAccess::kActionQuickLoad, [&] {
        if (!saved) {
            SaveMgr.QuickSave();
            saved = plat::FileExists("save\\_quick.sav");
        }
        return saved;
    });
}
BENCHMARK(BM_QuickLoadToPlay)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeathToPlay(benchmark::State& state) {
    TimedLoads(state, CPlayer::kActionFire, [&] {
        if (!plat::FileExists("save\\_auto.sav")) {
            state.SkipWithError("no automatic save was written");
            return false;
        }
        // Below what one frame of regeneration gives back, however long the frame.
        Console.ExecuteLine("Health -10");
        if (!RunUntil([] { return PlayerStatus.m_bDead; }, 30)) {
            state.SkipWithError("the player did not die");
            return false;
        }
        // Past the wait before fire is taken, without sitting through it.
        Player.SetDeathTime(3);
        return true;
    });
}
BENCHMARK(BM_DeathToPlay)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EnterWorld(benchmark::State& state) {
    TimedToPlay(state, -1, [] { return true; }, [] { Engine.StartWorld("worlds\\test.w"); });
}
BENCHMARK(BM_EnterWorld)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HeldWorld().reset();
    return 0;
}
