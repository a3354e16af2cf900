// The program brought up as the harness does, on a copy of the sample data,
// with a world entered and ready (the sample room "worlds\test.w" unless
// another is named), at the screen size of the data's "zq.cfg" (640 x 480)
// unless another is given: for benchmarks that measure something of the
// running game.
#pragma once
#include "app/WinMain.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "tests/support/TempTree.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace benchscene {

class SampleWorld {
public:
    explicit SampleWorld(const char* world = "worlds\\test.w", int width = 0, int height = 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ZORV_STARTUP", "start", 1);
        if (width > 0 && height > 0 && !SetScreenSize(width, height)) return;
        plat::SetDataRoot(m_data.Root().string());
        if (!m_lock.Acquire()) return;
        BeginProgram();
        int status = 0;
        if (!StartProgram(status)) return;
        m_started = true;
        Engine.StartWorld(world);
        const double start = plat::PerfSeconds();
        RunProgramLoop([start] { return !Engine.WorldReady() && plat::PerfSeconds() - start < 60; });
        m_ready = Engine.WorldReady() && g_pD3DInterface &&
                  (width <= 0 || g_pD3DInterface->GetPresentParams().backBufferWidth == uint32_t(width));
    }
    ~SampleWorld() {
        if (m_started) FinishProgram();
        EndProgram();
    }
    SampleWorld(const SampleWorld&) = delete;
    SampleWorld& operator=(const SampleWorld&) = delete;
    bool Ready() const { return m_ready; }

private:
    // The copy's "zq.cfg" with the screen size replaced (a size the start-up
    // offers: 640 x 480, 800 x 600, 1024 x 768 or 1280 x 1024).
    bool SetScreenSize(int width, int height) {
        const auto file = m_data.Root() / "zq.cfg";
        std::istringstream in(test::ReadWholeFile(file));
        std::string out, line;
        int replaced = 0;
        while (std::getline(in, line)) {
            for (const auto& [key, value] : {std::pair{"ScreenWidth ", width}, std::pair{"ScreenHeight ", height}})
                if (line.rfind(key, 0) == 0) {
                    line = key + std::to_string(value);
                    ++replaced;
                }
            out += line + "\n";
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
        return replaced == 2;
    }

    test::SampleDataCopy m_data;
    plat::InstanceLock m_lock;
    bool m_started = false, m_ready = false;
};

}  // namespace benchscene
