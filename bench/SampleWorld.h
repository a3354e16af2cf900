// The program brought up as the harness does, on a copy of the sample data,
// with the default world "worlds\test.w" entered and ready: for benchmarks
// that measure something of the running game.
#pragma once
#include "app/WinMain.h"
#include "engine/D3DMain.h"
#include "engine/EEngine.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "tests/support/TempTree.h"

#include <cstdlib>

namespace benchscene {

class SampleWorld {
public:
    SampleWorld() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ZORV_STARTUP", "start", 1);
        plat::SetDataRoot(m_data.Root().string());
        if (!m_lock.Acquire()) return;
        BeginProgram();
        int status = 0;
        if (!StartProgram(status)) return;
        m_started = true;
        Engine.StartWorld("worlds\\test.w");
        const double start = plat::PerfSeconds();
        RunProgramLoop([start] { return !Engine.m_bWorldReady && plat::PerfSeconds() - start < 60; });
        m_ready = Engine.m_bWorldReady && g_pD3DInterface;
    }
    ~SampleWorld() {
        if (m_started) FinishProgram();
        EndProgram();
    }
    SampleWorld(const SampleWorld&) = delete;
    SampleWorld& operator=(const SampleWorld&) = delete;
    bool Ready() const { return m_ready; }

private:
    test::SampleDataCopy m_data;
    plat::InstanceLock m_lock;
    bool m_started = false, m_ready = false;
};

}  // namespace benchscene
