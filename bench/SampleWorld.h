// The program brought up as the harness does, on a copy of the sample data,
// with the default world "worlds\test.w" entered and ready: for benchmarks
// that measure something of the running game. Another world and another
// screen size (written into the copy's "zq.cfg" before the start) may be asked
// for; left out, the world is the sample room at the sample settings' size.
#pragma once
#include "app/WinMain.h"
#include "engine/D3DMain.h"
#include "engine/EEngine.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "tests/support/TempTree.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace benchscene {

class SampleWorld {
public:
    explicit SampleWorld(const char* world = "worlds\\test.w", int width = 0, int height = 0) {
        if (width > 0 && height > 0 && !SetScreenSize(width, height)) return;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ZORV_STARTUP", "start", 1);
        plat::SetDataRoot(m_data.Root().string());
        if (!m_lock.Acquire()) return;
        BeginProgram();
        int status = 0;
        if (!StartProgram(status)) return;
        m_started = true;
        Engine.StartWorld(world);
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
    // Rewrites the "ScreenWidth" and "ScreenHeight" lines of the copy's config.
    bool SetScreenSize(int width, int height) {
        const std::filesystem::path file = m_data.Root() / "zq.cfg";
        std::string config = m_data.Read("zq.cfg");
        for (const auto& [key, value] : {std::pair{"ScreenWidth ", width}, {"ScreenHeight ", height}}) {
            const size_t at = config.find(key);
            if (at == std::string::npos) return false;
            const size_t end = config.find('\n', at);
            config.replace(at, (end == std::string::npos ? config.size() : end) - at, key + std::to_string(value));
        }
        std::ofstream out(file, std::ios::binary);
        out << config;
        return bool(out);
    }

    test::SampleDataCopy m_data;
    plat::InstanceLock m_lock;
    bool m_started = false, m_ready = false;
};

}  // namespace benchscene
