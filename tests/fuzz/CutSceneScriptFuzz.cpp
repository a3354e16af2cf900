// A cutscene script as the game's start reads it ("scripts\cutscenes\*.txt"),
// then every scene it holds played as the console starts one: a few frames of
// each, long enough to pass its phases, their events and overlays, and ended
// again. Nothing of the world exists, so guides, actors and sockets are all
// missing, as a script naming the wrong files meets them. What the reader took
// must mean something: every phase's position within the world's reach, its
// times within a day, its time scale and actor numbers within their ranges;
// and the camera, while a scene plays, within the world.
#include "audio/SoundMgr.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "level/CutScene.h"
#include "platform/CheckedNumbers.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "ui/Panel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kMaxScenesPlayed = 4;
constexpr int kFramesPerScene = 12;
constexpr float kFrameTime = 0.4f;
constexpr double kReach = plat::meaning::kWorldReach;
constexpr double kDay = plat::meaning::kDaySeconds;

void Real(const char* what, double value, double lo, double hi) {
    if (!fuzz::Within(value, lo, hi)) fuzz::Implausible(std::string("cutscene phase: ") + what + " = " + std::to_string(value));
}

void Actor(const char* what, int32_t actor) { Real(what, actor, 0, kCutSceneActors - 1); }

void Plausible(const strphase& p) {
    Real("pos", p.position.x, -kReach, kReach);
    Real("pos", p.position.y, -kReach, kReach);
    Real("pos", p.position.z, -kReach, kReach);
    Real("time", p.time, 0, kDay);
    Real("Time_Speed", p.Time_Speed, strphase::kMinTimeSpeed, 100);
    Real("disable_shadow_for", p.disable_shadow_for, -1, kCutSceneActors);
    for (int i = 0; i < p.numShots; ++i) Actor("shoot actor", p.shots[i].actor), Real("shoot time", p.shots[i].time, 0, kDay);
    for (int i = 0; i < p.numBlood; ++i) Actor("blood actor", p.blood[i].actor), Real("blood time", p.blood[i].time, 0, kDay);
    for (int i = 0; i < p.numKills; ++i) {
        Actor("kill victim", p.kills[i].victim);
        Actor("kill killer", p.kills[i].killer);
        if (p.kills[i].time != strphase::kNoKillTime) Real("kill time", p.kills[i].time, 0, kDay);
    }
    for (int i = 0; i < p.numFX; ++i) Actor("FX actor", p.fx[i].actor), Real("FX time", p.fx[i].time, 0, kDay);
    for (int i = 0; i < p.numAttach; ++i) Actor("attach actor", p.attach[i].actor);
    for (int i = 0; i < p.numVoices; ++i) Real("voice time", p.voices[i].time, 0, kDay);
    for (int i = 0; i < p.numSubtitles; ++i) Real("subtitle time", p.subtitles[i].time, 0, kDay);
    for (const strCutSceneOverlay* o : {&p.fade_in, &p.fade_out, &p.flash_in, &p.flash_out}) {
        Real("overlay start", o->start, 0, kDay);
        Real("overlay duration", o->duration, 0, kDay);
    }
}

void PlausibleCamera() {
    Vec3 at{};
    Camera.GetPosition(&at);
    Real("camera", at.x, -kReach, kReach);
    Real("camera", at.y, -kReach, kReach);
    Real("camera", at.z, -kReach, kReach);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/cutscenes/scene.txt", data, size);
    GameSettings.SetDefaults();
    Renderer.Init();
    CutScene.Reset();
    CutScene.Init();

    for (const strscene* s = CutScene.FirstScene(); s; s = s->next)
        for (const strphase* p = s->phases; p; p = p->next) Plausible(*p);
    std::vector<std::string> names;
    for (const strscene* s = CutScene.FirstScene(); s && int(names.size()) < kMaxScenesPlayed; s = s->next)
        names.emplace_back(s->name);
    EngineTestAccess::FrameTime() = kFrameTime;
    for (const std::string& name : names) {
        CutScene.StartScene(name.c_str());
        for (int frame = 0; frame < kFramesPerScene && CutScene.IsPlaying(); ++frame) {
            CutScene.Update();
            PlausibleCamera();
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
