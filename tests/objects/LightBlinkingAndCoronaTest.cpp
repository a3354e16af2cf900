// A light's blinking record and steps, and its two corona sprite objects.
#include "engine/EEngineSaveRecords.h"
#include "engine/ELight.h"
#include "platform/Random.h"
#include "render/SpriteMgr.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using test::EngineTree;

TEST(LightBlinking, RecordBytesAndDefaults) {
    LightBlinking b;
    EXPECT_FALSE(b.On());
    EXPECT_FLOAT_EQ(b.Get(LightBlinking::kHigh), 2.0f);
    EXPECT_FLOAT_EQ(b.Get(LightBlinking::kPeriod), 1.0f);
    b.SetOn(true);
    b.Set(LightBlinking::kLow, 0.5f);
    b.Set(LightBlinking::kPeriodRandom, 0.25f);
    // Saved as they stand: on byte, padding, then the six floats in order.
    const float low = 0.5f, high = 2.0f, period = 1.0f, periodRandom = 0.25f;
    // The remaining bytes start as zero and memcmp compares them all, so the three padding bytes
    // and the floats at offsets 8 and 16, which are not set here, must be saved as zeros.
    uint8_t expected[28] = {1};
    std::memcpy(expected + 4, &low, 4);
    std::memcpy(expected + 12, &high, 4);
    std::memcpy(expected + 20, &period, 4);
    std::memcpy(expected + 24, &periodRandom, 4);
    std::vector<uint8_t> saved;
    plat::ByteWriter out(saved);
    ASSERT_TRUE(engine_save::WriteLightBlinking(out, b));
    ASSERT_EQ(saved.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(saved.data(), expected, sizeof expected), 0);
}

// The default period of 1 s at 0.25 s a frame gives four frames in each state, between the
// defaults 2 and 0. A quarter is exact in binary, so the switches fall on exact frames and the
// powers can be compared for equality.
TEST(LightBlinking, AlternatesHighAndLowEverySecondStartingHigh) {
    EngineTree tree;
    HOBJECT light = EngineTree::Add(OT_LIGHT, "");
    LightBlinking b;
    b.SetOn(true);
    Engine.SetLightBlinking(light, &b);
    EngineTestAccess::FrameTime() = 0.25f;
    std::vector<float> powers;
    for (int frame = 0; frame < 12; ++frame) {
        EngineObject.UpdateBlinking(light);
        powers.push_back(light->m_fPower);
    }
    EXPECT_EQ(powers, (std::vector<float>{2, 2, 2, 2, 0, 0, 0, 0, 2, 2, 2, 2}));

    // Switched off, the power stays where it is.
    light->pLightBlinking->SetOn(false);
    // 7 is neither the high nor the low power, so any write by the step would show.
    light->m_fPower = 7;
    EngineObject.UpdateBlinking(light);
    EXPECT_FLOAT_EQ(light->m_fPower, 7.0f);
}

TEST(LightBlinking, RandomAdditionsStayInTheirRanges) {
    EngineTree tree;
    // A fixed seed makes the run repeatable, so the count of changes below cannot vary from run to
    // run.
    plat::SeedRandom(7);
    HOBJECT light = EngineTree::Add(OT_LIGHT, "");
    LightBlinking b;
    b.SetOn(true);
    b.Set(LightBlinking::kLow, 0.5f);
    b.Set(LightBlinking::kLowRandom, 0.25f);
    b.Set(LightBlinking::kHighRandom, 1.0f);
    b.Set(LightBlinking::kPeriod, 0.1f);
    b.Set(LightBlinking::kPeriodRandom, 0.1f);
    Engine.SetLightBlinking(light, &b);
    EngineTestAccess::FrameTime() = 0.05f;
    int changes = 0;
    float last = -1;
    for (int frame = 0; frame < 400; ++frame) {
        EngineObject.UpdateBlinking(light);
        const float p = light->m_fPower;
        // The first state entry is nonzero in the high phase. A random addition is at least 0 and
        // less than its setting: 2 plus up to 1 when high, 0.5 plus up to 0.25 when low. The two
        // ranges do not meet, so every switch changes the power.
        if (light->m_BlinkState[0]) {
            EXPECT_GE(p, 2.0f);
            EXPECT_LT(p, 3.0f);
        } else {
            EXPECT_GE(p, 0.5f);
            EXPECT_LT(p, 0.75f);
        }
        if (p != last) ++changes;
        last = p;
    }
    // Periods of 0.1 to 0.2 s at 0.05 s a frame: a change every 2 to 4 frames.
    EXPECT_GE(changes, 90);
    // 400 frames give about 100 to 200 switches, with some slack on both sides. An addition drawn
    // anew each frame would give nearly 400 changes and fail here.
    EXPECT_LE(changes, 210);
}

HOBJECT Corona(ELight& light, int index) { return light.GetSpriteObject(index); }

TEST(LightCorona, SpriteObjectsFollowTheirSettings) {
    EngineTree tree;
    HOBJECT h = EngineTree::Add(OT_LIGHT, "");
    Vec3 at{10, 20, 30};
    Engine.SetObjectPosition(h, &at);
    auto& light = *static_cast<ELight*>(h->pObject);
    EXPECT_TRUE(light.m_bOn);
    EXPECT_TRUE(h->m_bVisible);
    // The light itself is in this count; the later checks are relative to it.
    const int objects = Engine.GetObjectCount();

    // On with an empty name: the settings are kept, no sprite is made.
    light.SetSpriteProps(true, "", 32, 16, false, 900, 0);
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    EXPECT_EQ(Corona(light, 0), nullptr);
    float width = 0;
    light.GetSpriteProps(nullptr, nullptr, 0, &width, nullptr, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(width, 32.0f);

    light.SetSpriteProps(true, "corona.tga", 32, 16, false, 900, 0);
    light.SetSpriteProps(true, "flare.tga", 8, 8, true, 900, 1);
    HOBJECT s0 = Corona(light, 0), s1 = Corona(light, 1);
    ASSERT_NE(s0, nullptr);
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(s0->m_nType, OT_SPRITE);
    EXPECT_STREQ(s0->m_szFileName, "corona.tga");
    EXPECT_EQ(s0->m_nFlags, 0x801u);
    EXPECT_EQ(s1->m_nFlags, 0x803u);
    EXPECT_EQ(s0->m_nFlags2, 0x401u);
    const strSingleSprite* sprite = SpriteMgr::RecordOf(s0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->position, at);
    // The third component repeats the width, not the height.
    EXPECT_EQ(sprite->size, (Vec3{32, 16, 32}));
    EXPECT_EQ(sprite->color, 0u);   // transparent black until the coronas are drawn

    // The coronas follow the light; switched off, the sprite goes.
    Vec3 moved{0, 5, 0};
    Engine.SetObjectPosition(h, &moved);
    // Read through the record fetched before the move, with no frame run in between: setting the
    // light's position moves its corona at once.
    EXPECT_EQ(sprite->position, moved);
    light.SetSpriteProps(false, "corona.tga", 32, 16, false, 900, 0);
    EXPECT_EQ(Corona(light, 0), nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), objects + 1);

    // A sprite deleted on its own is not deleted again through a reused slot.
    Engine.DeleteObject(s1);
    HOBJECT reused = EngineTree::Add(OT_SPRITE, "other.tga");   // the slot sprite 0 left
    HOBJECT other = EngineTree::Add(OT_SPRITE, "other.tga");
    // The rest of the test depends on this: the handle that was corona 1 now names a live sprite
    // that is not the light's. Without the reuse, the checks below would prove nothing.
    ASSERT_EQ(other, s1);
    EXPECT_EQ(Corona(light, 1), nullptr);
    Engine.DeleteObject(h);
    EXPECT_TRUE(other->m_bUsed);
    EXPECT_TRUE(reused->m_bUsed);
    // The light is gone from the first count and the two new sprites are added: objects - 1 + 2.
    EXPECT_EQ(Engine.GetObjectCount(), objects + 1);
}

TEST(LightCorona, DestroyDeletesBothAndACoronaThatCannotBeMadeIsOff) {
    EngineTree tree;
    HOBJECT h = EngineTree::Add(OT_LIGHT, "");
    auto& light = *static_cast<ELight*>(h->pObject);
    light.SetSpriteProps(true, "a.tga", 64, 64, false, 3000, 0);
    light.SetSpriteProps(true, "b.tga", 64, 64, false, 3000, 1);
    const int objects = Engine.GetObjectCount();
    Engine.DeleteObject(h);
    // Three objects go: the light and its two coronas.
    EXPECT_EQ(Engine.GetObjectCount(), objects - 3);
    EXPECT_EQ(EngineTree::Line(0), "No fakin interface!");   // there is no device in these tests

    h = EngineTree::Add(OT_LIGHT, "");
    auto& again = *static_cast<ELight*>(h->pObject);
    for (int i = kSpriteSlotsFirst; i < kMaxObjects; ++i) Engine.Objects()[i].m_bUsed = 1;   // no sprite slot free
    again.SetSpriteProps(true, "a.tga", 64, 64, false, 3000, 0);
    // The marks stand for no real objects, so they come off again before anything else uses the
    // table. Clearing the whole range is right because both earlier sprites are already deleted.
    for (int i = kSpriteSlotsFirst; i < kMaxObjects; ++i) Engine.Objects()[i].m_bUsed = 0;
    // Starts as true so that the false below must have been written by the getter: a corona that
    // finds no slot switches its own setting off.
    bool on = true;
    again.GetSpriteProps(&on, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(on);
    EXPECT_EQ(Corona(again, 0), nullptr);
}

} // namespace
