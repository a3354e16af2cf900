// Live effects on the engine's test tree: real objects, collision and camera
// (at the origin looking along +Z, far distance 10000), the world well past
// its staged set-up, a seeded generator and a fixed frame time.
#pragma once
#include "platform/Random.h"
#include "render/CFX.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace fxtest {

// Exact in binary, so lives and timers count down without rounding.
inline constexpr float kFrame = 0.125f;

class FXTree : public objtest::ObjectTree {
public:
    FXTree() {
        plat::SeedRandom(7);
        EngineTestAccess::FrameTime() = kFrame;
        // The player stands far from every effect unless a test moves them.
        PlayerTestAccess::Position() = Vec3{-50000, 0, 0};
    }

    // n frames of the effects.
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) FX.Update();
    }
};

// The code defaults with a type and a life.
inline strFXDesc Desc(int32_t type, float life = -1.0f, const char* name = "fx") {
    strFXDesc d;
    d.type = type;
    d.lifeTime = life;
    CopyText(d.name, sizeof d.name, name);
    if (type == FX_SPRITE) CopyText(d.file, sizeof d.file, "spr.tga");
    return d;
}

inline int CountNamed(const char* name) {
    int n = 0;
    for (const strFX& fx : FX.m_FX) n += fx.active && std::string(fx.name) == name ? 1 : 0;
    return n;
}

inline const strFX* FirstNamed(const char* name) {
    for (const strFX& fx : FX.m_FX)
        if (fx.active && std::string(fx.name) == name) return &fx;
    return nullptr;
}

inline bool ConsoleHas(const std::string& text) {
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) return true;
    return false;
}

inline void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace fxtest
