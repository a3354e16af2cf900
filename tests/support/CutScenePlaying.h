// Lets a test of another component run while a cutscene counts as playing,
// without a script: the player is given a scene and one long phase without
// events, guide or actors, owned here.
#pragma once
#include "level/CutScene.h"

namespace test {

inline void SetCutScenePlaying(bool playing) {
    static strscene scene{};
    static strphase phase{};
    phase.time = 1e9f;
    phase.Time_Speed = 1.0f;
    phase.disable_shadow_for = kCutSceneActors;
    CutScene.m_pScene = playing ? &scene : nullptr;
    CutScene.m_pPhase = playing ? &phase : nullptr;
}

}  // namespace test
