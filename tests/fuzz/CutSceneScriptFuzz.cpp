// A cutscene script as the game's start reads it ("scripts\cutscenes\*.txt"),
// then every scene it holds played as the console starts one: a few frames of
// each, long enough to pass its phases, their events and overlays, and ended
// again. Nothing of the world exists, so guides, actors and sockets are all
// missing, as a script naming the wrong files meets them.
#include "audio/SoundMgr.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "ui/Panel.h"
#include "world/CutScene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kMaxScenesPlayed = 4;
constexpr int kFramesPerScene = 12;
constexpr float kFrameTime = 0.4f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/cutscenes/scene.txt", data, size);
    GameSettings.SetDefaults();
    Renderer.Init();
    CutScene.Reset();
    CutScene.Init();

    std::vector<std::string> names;
    for (const strscene* s = CutScene.FirstScene(); s && int(names.size()) < kMaxScenesPlayed; s = s->next)
        names.emplace_back(s->name);
    Engine.m_fFrameTime = kFrameTime;
    for (const std::string& name : names) {
        CutScene.StartScene(name.c_str());
        for (int frame = 0; frame < kFramesPerScene && CutScene.IsPlaying(); ++frame) {
            CutScene.Update();
            CutScene.Render();
        }
        CutScene.EndScene();
    }

    CutScene.Release();
    CutScene.Reset();
    Engine.Reset();
    Panel.Reset();
    Camera.Reset();
    SoundMgr.ClearSoundCache();
    Renderer.Shutdown();
    Renderer.Destroy();
    return 0;
}
