// The lens flare: its script and sprites, the cone round the view, the test
// for something in front of the sun, and where its sprites go and how bright.
#include "engine/Env.h"
#include "render/ELensFlare.h"
#include "render/SpriteMgr.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/platform/math/Near.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using rendertest::RecordingDevice;

constexpr float kPlaces = 1e-3f;   // world units: the glow lies 1536 units out

struct Entry {
    std::string texture;
    float brightness, axis, size;
    int additive;
};

// Eleven entries of five lines: texture, brightness, axis position, size, additive.
std::string ScriptText(const std::vector<Entry>& entries) {
    std::string text;
    char line[128];
    for (const Entry& e : entries) {
        std::snprintf(line, sizeof line, "%s\n%g\n%g\n%g\n%d\n", e.texture.c_str(), double(e.brightness),
                      double(e.axis), double(e.size), e.additive);
        text += line;
    }
    return text;
}

// Brightness 1/16 for the ordinary sprites (a colour value of 1/2), the glow
// and the halo 1/2.
std::vector<Entry> FullScript(float axisStep = 1.0f) {
    std::vector<Entry> entries;
    for (int i = 0; i < ELensFlare::kSprites; ++i) {
        const bool own = i == ELensFlare::kGlow || i == ELensFlare::kHalo;
        entries.push_back(Entry{"flare.tga", own ? 0.5f : 0.0625f, axisStep * float(i), 0.25f, i % 2});
    }
    return entries;
}

class LensFlareTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Write("flare.tga", rendertest::TgaFile(4, 4, 0xFFFFFFFF));
        Renderer.Init();
        SpriteMgr.Init();
        const Vec3 eye{};
        Camera.SetPosition(&eye);
        Look(Vec3{0, 0, 1});
        Camera.m_fFarZ = 10000;
        SunTowards(Vec3{0, 0, 1});
        EngineTestAccess::FrameTime() = 0.02f;
    }
    static void Look(const Vec3& direction) {
        const ERotation look(direction);
        Camera.SetOrientation(&look);
    }
    // Sunlight travels away from where the sun stands.
    static void SunTowards(const Vec3& where) {
        const Vec3 travels = -where;
        Env.SetLensFlareDirection(&travels);
    }
    void Load(const std::string& text) {
        tree.Write("scripts/flare.txt", text);
        CopyText(LensFlare.m_szScriptName, sizeof LensFlare.m_szScriptName, "Scripts\\Flare.txt");
        LensFlare.LoadScript();
    }
    static uint32_t ColorOf(int sprite) {
        uint32_t color = 0;
        SpriteMgr.GetColor(LensFlare.m_hSprites[sprite], &color);
        return color;
    }
    static Vec3 PositionOf(int sprite) {
        Vec3 p{};
        Engine.GetObjectPosition(LensFlare.m_hSprites[sprite], &p);
        return p;
    }
    static bool AllFlagsAre(uint32_t flags) {
        for (HOBJECT h : LensFlare.m_hSprites)
            if (h && h->m_nFlags != flags) return false;
        return true;
    }

    test::EngineTree tree;
    RecordingDevice device;
};

TEST_F(LensFlareTest, TheScriptMakesElevenHiddenSprites) {
    Load(ScriptText(FullScript()));
    ASSERT_TRUE(LensFlare.m_bLoaded);
    EXPECT_TRUE(LensFlare.m_bReady);
    EXPECT_FALSE(LensFlare.m_bShown);
    EXPECT_EQ(LensFlare.m_vSun, (Vec3{1, -2, 1})) << "until the first update";
    for (int i = 0; i < ELensFlare::kSprites; ++i) {
        HOBJECT h = LensFlare.m_hSprites[i];
        ASSERT_NE(h, nullptr) << i;
        EXPECT_EQ(h->m_nType, OT_SPRITE) << i;
        EXPECT_EQ(h->m_nFlags, 0u) << i;
        EXPECT_EQ(h->m_nFlags2, uint32_t(i % 2)) << "additive " << i;
        const strSingleSprite* r = SpriteMgr::RecordOf(h);
        ASSERT_NE(r, nullptr) << i;
        const float size = i == ELensFlare::kGlow ? 32.0f * 40 : 32.0f;
        EXPECT_EQ(r->size, (Vec3{size, size, size})) << i;
        EXPECT_EQ(LensFlare.m_fSize[i], 32.0f) << i;
        EXPECT_EQ(LensFlare.m_fAxis[i], float(i)) << i;
    }

    LensFlare.Release();
    EXPECT_FALSE(LensFlare.m_bLoaded || LensFlare.m_bReady || LensFlare.m_bShown);
    EXPECT_EQ(LensFlare.m_vSun, (Vec3{}));
    EXPECT_EQ(Engine.GetObjectCount(), 0);
    for (HOBJECT h : LensFlare.m_hSprites) EXPECT_EQ(h, nullptr);
}

TEST_F(LensFlareTest, NoNameOrNoFileMeansNoFlare) {
    LensFlare.LoadScript();
    EXPECT_FALSE(LensFlare.m_bLoaded);
    LensFlare.Update();
    EXPECT_EQ(LensFlare.m_vSun, (Vec3{})) << "an unloaded flare does not even read the sun";

    CopyText(LensFlare.m_szScriptName, sizeof LensFlare.m_szScriptName, "scripts\\none.txt");
    LensFlare.LoadScript();
    EXPECT_FALSE(LensFlare.m_bLoaded);
    CopyText(LensFlare.m_szScriptName, sizeof LensFlare.m_szScriptName, "..\\..\\flare.txt");
    LensFlare.LoadScript();
    EXPECT_FALSE(LensFlare.m_bLoaded);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}

// The missing entries of a short script read as empty: no texture, size and
// brightness 0. Their sprites are made all the same, without a texture and of
// no size.
TEST_F(LensFlareTest, AShortScriptMakesEmptySpritesForTheMissingEntries) {
    std::vector<Entry> three = FullScript();
    three.resize(3);
    Load(ScriptText(three) + "flare.tga\n");   // the fourth entry ends after its texture
    ASSERT_TRUE(LensFlare.m_bLoaded);
    for (int i = 0; i < ELensFlare::kSprites; ++i) EXPECT_NE(LensFlare.m_hSprites[i], nullptr) << i;
    EXPECT_EQ(LensFlare.m_fSize[ELensFlare::kGlow], 0.0f);
    EXPECT_EQ(LensFlare.m_fBrightness[ELensFlare::kHalo], 0.0f);
    ASSERT_NE(SpriteMgr.m_pByTexture[0], nullptr) << "the entries without a name share the group of no texture";
    EXPECT_EQ(SpriteMgr.m_pByTexture[0]->used, ELensFlare::kSprites - 4);
    float x = 1, y = 1, z = 1;
    Engine.GetObjectScale(LensFlare.m_hSprites[ELensFlare::kHalo], &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_FALSE(Engine.QuitRequested());

    LensFlare.Update();
    EXPECT_TRUE(LensFlare.m_bShown);
    EXPECT_EQ(ColorOf(0), 0x7F7F7F7Fu);
    LensFlare.Release();
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}

TEST_F(LensFlareTest, ANumberNoFlareCanMeanRefusesTheScriptWithALineNamingIt) {
    struct Case {
        const char* what;
        int line;             // of the script, from 1 (sprite 0: 2 brightness, 3 place, 4 size, 5 additive)
        std::string text;     // what the line holds instead
        const char* refusal;  // the console line's fault; null: the script loads
        float brightness;     // sprite 0's, when loaded
    };
    const Case cases[] = {
        {"not a number", 2, "bright", "line 2: brightness is not a number", 0},
        {"nan", 2, "nan", "line 2: brightness is not a number", 0},
        {"a trailing word", 2, "0.5 very", nullptr, 0.5f},
        {"an empty line", 2, "", nullptr, 0},
        {"huge", 2, "1e30", "line 2: brightness 1e+30 is not within 0 .. 1e+06", 0},
        {"huge negative", 2, "-1e30", "line 2: brightness -1e+30 is not within", 0},
        {"beyond any float", 2, "1e999", "line 2: brightness", 0},
        {"a brightness below 0 has no fourth root", 2, "-0.25", "line 2: brightness -0.25 is not within", 0},
        {"a place far along the flare", 3, "-3e9", "line 3: place along the flare -3e+09 is not within", 0.0625f},
        {"a negative size", 4, "-1", "line 4: size -1 is not within 0 .. 7812.5", 0.0625f},
        {"a sprite wider than the world", 4, "1e4", "line 4: size 10000 is not within", 0.0625f},
        {"an additive flag of junk", 5, "yes", "line 5: additive flag is not a number", 0.0625f},
        {"the last sprite's size", 54, "inf", "line 54: size is not a number", 0.0625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = ScriptText(FullScript());
        size_t from = 0;
        for (int n = 1; n < c.line; ++n) from = text.find('\n', from) + 1;
        text.replace(from, text.find('\n', from) - from, c.text);
        Load(text);
        EXPECT_EQ(LensFlare.m_bLoaded, c.refusal == nullptr);
        if (!c.refusal) {
            EXPECT_EQ(LensFlare.m_fBrightness[0], c.brightness);
            LensFlare.Update();
            EXPECT_EQ(ColorOf(0) & 0xFF, uint32_t(std::sqrt(std::sqrt(c.brightness)) * 255));
        } else {
            EXPECT_EQ(Engine.GetObjectCount(), 0) << "no sprite of a refused script";
            const std::string start = std::string("ERROR in ELensFlare::LoadScript: Scripts\\Flare.txt, ") + c.refusal;
            // The console's screen lines, oldest first, joined again where a
            // long line was split.
            std::string text;
            for (int i = 0; i < Console.kLines; ++i) text += Console.GetLine(i);
            const size_t at = text.rfind(start);
            ASSERT_NE(at, std::string::npos) << start;
            EXPECT_EQ(text.find("; script refused", at), text.find(';', at)) << text.substr(at);
        }
        LensFlare.Release();
    }
}

TEST_F(LensFlareTest, StraightAtTheSunEverySpriteShinesItsFourthRoot) {
    Load(ScriptText(FullScript()));
    LensFlare.Update();
    ASSERT_TRUE(LensFlare.m_bShown);
    EXPECT_TRUE(AllFlagsAre(OF_VISIBLE));
    EXPECT_NEAR(LensFlare.m_fSinH, 0.0f, 1e-6f);
    EXPECT_NEAR(LensFlare.m_fSinV, 0.0f, 1e-6f);
    for (int i = 0; i < ELensFlare::kHalo; ++i) {
        // (1/16)^(1/4) = 1/2 and (1/2)^(1/4) = 0.8409 for the glow.
        const uint32_t c = i == ELensFlare::kGlow ? 0xD6 : 0x7F;
        EXPECT_EQ(ColorOf(i), c << 24 | c << 16 | c << 8 | c) << i;
    }
    // The halo: the brightness itself, its square as alpha.
    EXPECT_EQ(ColorOf(ELensFlare::kHalo), 0x3F7F7F7Fu);

    // Every sprite on the sun point 32 units ahead; the glow 48 times farther.
    for (int i = 0; i < ELensFlare::kSprites; ++i) {
        const Vec3 expected = i == ELensFlare::kGlow ? Vec3{0, 0, 32 * 48} : Vec3{0, 0, 32};
        EXPECT_TRUE(Near(PositionOf(i), expected, kPlaces)) << i;
        EXPECT_TRUE(Near(LensFlare.m_hSprites[i]->m_vBasePosition, expected, kPlaces)) << "start position too " << i;
    }
}

TEST_F(LensFlareTest, TheSpritesStringOutFromTheSunPointTowardsTheView) {
    // The sun straight ahead, the view turned 37 degrees to the right: the sun
    // point is (0, 0, 32), the view point (19.2, 0, 25.6), one axis step a
    // twentieth of the way between them.
    Look(Vec3{0.6f, 0, 0.8f});
    Load(ScriptText(FullScript(0)));
    LensFlare.m_fAxis[0] = 2;    // beyond the sun point
    LensFlare.m_fAxis[2] = -1;
    LensFlare.m_fAxis[3] = 5;    // the glow and the halo keep to the sun point
    LensFlare.m_fAxis[5] = 10;   // half way to the view point
    LensFlare.m_fAxis[9] = 20;   // on it
    LensFlare.m_fAxis[10] = 7;
    LensFlare.Update();
    ASSERT_TRUE(LensFlare.m_bShown);
    const Vec3 sunPoint{0, 0, 32};
    Vec3 want[ELensFlare::kSprites];
    for (Vec3& w : want) w = sunPoint;
    want[0] = Vec3{-1.92f, 0, 32.64f};
    want[2] = Vec3{0.96f, 0, 31.68f};
    want[3] = Vec3{0, 0, 32 * 48};
    want[5] = Vec3{9.6f, 0, 28.8f};
    want[9] = Vec3{19.2f, 0, 25.6f};
    for (int i = 0; i < ELensFlare::kSprites; ++i) EXPECT_TRUE(Near(PositionOf(i), want[i], kPlaces)) << i;

    // Off centre the flare is weaker: sideways sine 0.6, strength 0.4695, and
    // (0.4695 / 16)^(1/4) = 0.4139 of full colour.
    EXPECT_NEAR(LensFlare.m_fSinH, -0.6f, 1e-5f);
    EXPECT_EQ(ColorOf(0), 0x69696969u);
}

TEST_F(LensFlareTest, TheSunOutsideTheConeOrBehindHidesTheFlare) {
    Load(ScriptText(FullScript()));
    struct Case {
        const char* what;
        Vec3 look, sun;
        bool shown;
    };
    const Case cases[] = {
        {"straight at it", {0, 0, 1}, {0, 0, 1}, true},
        {"37 degrees aside", {0.6f, 0, 0.8f}, {0, 0, 1}, true},
        {"61 degrees up and aside", {0.6f, 0, 0.8f}, {0, 0.8f, 0.6f}, false},
        {"90 degrees aside", {1, 0, 0}, {0, 0, 1}, false},
        {"behind", {0, 0, -1}, {0, 0, 1}, false},
        {"no sun", {0, 0, 1}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Look(c.look);
        SunTowards(c.sun);
        LensFlare.Update();
        EXPECT_EQ(LensFlare.m_bShown, c.shown) << c.what;
        EXPECT_TRUE(AllFlagsAre(c.shown ? OF_VISIBLE : 0)) << c.what;
    }
}

TEST_F(LensFlareTest, VanishingProjectionsAtTheHorizonAndOverhead) {
    Load(ScriptText(FullScript()));
    struct Case {
        const char* what;
        Vec3 look, sun;
        float sinH, sinV;
    };
    const Case cases[] = {
        // Along z: the x-y projections vanish.
        {"at the horizon", {0, 0, 1}, {0, 0, 1}, 0, 0},
        // Straight up: the x-z projections vanish.
        {"overhead", {0, 1, 0}, {0, 1, 0}, 0, 0},
        // Nearly overhead the x-z projections are 0.005 long: their product
        // counts as 0.01, so the sideways sine stays small instead of 1.
        {"nearly overhead", {0, 1, 0.005f}, {-0.005f, 1, 0}, -0.0025f, -0.005f},
    };
    for (const Case& c : cases) {
        Look(c.look);
        SunTowards(c.sun);
        LensFlare.Update();
        ASSERT_TRUE(LensFlare.m_bShown) << c.what;
        EXPECT_NEAR(LensFlare.m_fSinH, c.sinH, 1e-5f) << c.what;
        EXPECT_NEAR(LensFlare.m_fSinV, c.sinV, 1e-5f) << c.what;
        EXPECT_GE(ColorOf(0) & 0xFF, 0x7Eu) << c.what;
    }
}

TEST_F(LensFlareTest, SomethingInFrontOfTheSunHidesTheFlareWithinATenthOfASecond) {
    Load(ScriptText(FullScript()));
    LensFlare.Update();
    ASSERT_TRUE(LensFlare.m_bShown);

    // A crate moves between the eye and the sun.
    HOBJECT crate = test::EngineTree::Add(OT_MESH);
    ASSERT_NE(crate, nullptr);
    const Vec3 inFront{0, 0, 500}, aside{1000, 0, 500};
    Engine.SetObjectPosition(crate, &inFront);
    int frames = 0;
    while (LensFlare.m_bShown && frames < 20) {
        LensFlare.Update();
        ++frames;
    }
    EXPECT_FALSE(LensFlare.m_bShown);
    EXPECT_TRUE(AllFlagsAre(0));
    EXPECT_LE(frames, 6) << "hidden at the next test, at most 0.1 s later";
    EXPECT_GE(frames, 4) << "tested only every 0.1 s";

    // It moves away: the flare comes back at the next test.
    Engine.SetObjectPosition(crate, &aside);
    frames = 0;
    while (!LensFlare.m_bShown && frames < 20) {
        LensFlare.Update();
        ++frames;
    }
    EXPECT_TRUE(LensFlare.m_bShown);
    EXPECT_LE(frames, 6);
    EXPECT_GE(frames, 4);
}

} // namespace
