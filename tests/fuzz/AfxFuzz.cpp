// An effect file of "afx" as the effects read them at every world entry: the
// input is "afx\fuzz.afx" (its children may name it or nothing). The
// description it gives is then started, placed and as it stands, and its
// effects run a few frames: their children, fades, growth, spin and flight. A mesh effect is not started: the mesh readers
// have targets of their own.
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int kFrames = 4;

void Check(double value, double lo, double hi, const char* what) {
    if (!fuzz::Within(value, lo, hi)) fuzz::Implausible(std::string("effect description: ") + what + " " + std::to_string(value));
}
void CheckVector(const Vec3& v, double lo, double hi, const char* what) {
    for (float c : {v.x, v.y, v.z}) Check(c, lo, hi, what);
}

// What an accepted description holds: every number within what its key can
// mean, every child's time and spread within a day.
void Plausible(const strFXDesc& d) {
    const double reach = 1.0e6, day = 86400.0;
    CheckVector(d.position, -reach, reach, "position");
    CheckVector(d.positionRandom, 0, reach, "position spread");
    CheckVector(d.scale, -reach, reach, "scale");
    CheckVector(d.scaleRandom, 0, reach, "scale spread");
    CheckVector(d.color, 0, 255, "colour");
    CheckVector(d.velocity, -reach, reach, "velocity");
    CheckVector(d.velocityRandom, 0, reach, "velocity spread");
    Check(d.spinSpeed, -1.0e5, 1.0e5, "spin speed");
    Check(d.spinSpeedRandom, 0, 1.0e5, "spin speed spread");
    Check(d.decelerateAfter, 0, day, "decelerate after");
    Check(d.deceleration, -reach, reach, "deceleration");
    Check(d.decelerateFor, 0, day, "decelerate for");
    Check(d.lifeTime, -day, day, "life time");
    Check(d.lifeTimeRandom, 0, day, "life time spread");
    Check(d.gravity, -reach, reach, "gravity");
    Check(d.grow, -1.0e4, 1.0e4, "grow");
    Check(d.disappearDistance, 0, reach, "disappear distance");
    Check(d.fadeInTime, 0, day, "fade-in time");
    Check(d.hurtPlayer, -1.0e4, 1.0e4, "hurt player");
    Check(d.explosionPower, 0, 1.0e4, "explosion power");
    for (int j = 0; j < strFXDesc::kChildren; ++j) {
        Check(d.afterTime[j], 0, day, "After time");
        Check(d.afterRandom[j], 0, day, "After spread");
        Check(d.everyPeriod[j], 0, day, "Every period");
        Check(d.everyRandom[j], 0, day, "Every spread");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("afx/fuzz.afx", data, size);
    GameSettings.SetDefaults();
    FX.Reset();
    Renderer.DeleteAllTextures();
    Camera.m_fFarZ = 10000.0f;
    EngineTestAccess::FrameTime() = 0.05f;

    FX.ReadAllDescriptions();
    const strFXDesc* desc = FX.FindDescription("fuzz");
    if (desc) Plausible(*desc);
    if (desc && desc->type != FX_MESH) {
        const Vec3 at{0, 0, 200};
        FX.AddFXAt(desc, &at, nullptr);
        FX.AddFX(desc);
        for (int i = 0; i < kFrames; ++i) FX.Update();
    }
    FX.RemoveAllFX();
    Renderer.DeleteAllTextures();
    return 0;
}
