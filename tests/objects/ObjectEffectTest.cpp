// An object's own effect ("set_fx"): named before the world's frame 150 and
// started from then on at the object, moved with it, replaced by another name,
// forgotten once it has ended by itself and ended with the object.
#include "render/CFX.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using objtest::ObjectTree;

class EffectTree : public ObjectTree {
public:
    explicit EffectTree(const char* afx = "Type Spark\nLife_Time -1\n") {
        Write("afx/dym.afx", afx);
        Write("afx/iskry.afx", "Type Spark\nLife_Time -1\n");
        FX.ReadAllDescriptions();
        EngineTestAccess::FrameTime() = 0.125f;
    }
};

TEST(ObjectEffect, NamedBeforeFrame150AndStartedAtTheObjectFromThenOn) {
    EffectTree tree;
    MainGame.SetWorldFrame(149);
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {10, 20, 300});
    Engine.SetObjectFX(h, "dym");
    EXPECT_STREQ(Engine.GetObjectFX(h), "dym");
    EXPECT_EQ(Engine.LiveFX(h), nullptr);
    EXPECT_EQ(FX.CountLive(), 0);

    MainGame.SetWorldFrame(150);
    Engine.SetObjectFX(h, "dym");
    strFX* fx = Engine.LiveFX(h);
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->name, "dym");
    EXPECT_EQ(fx->position, (Vec3{10, 20, 300}));

    // It goes where the object goes.
    const Vec3 to{-40, 0, 500};
    Engine.SetObjectPosition(h, &to);
    EXPECT_EQ(fx->position, to);
    EXPECT_EQ(fx->drawPosition, to);

    // Another name ends the first effect and starts the new one.
    Engine.SetObjectFX(h, "iskry");
    EXPECT_FALSE(fx->active && std::string(fx->name) == "dym");
    ASSERT_NE(Engine.LiveFX(h), nullptr);
    EXPECT_STREQ(Engine.LiveFX(h)->name, "iskry");
    EXPECT_EQ(FX.CountLive(), 1);

    // The object's deletion ends it.
    const int slot = Engine.LiveFX(h)->slot;
    Engine.DeleteObject(h);
    EXPECT_FALSE(FX.m_FX[slot].active);
    EXPECT_EQ(FX.CountLive(), 0);
}

TEST(ObjectEffect, AnEffectThatEndedByItselfIsForgottenEvenWhenAnotherTakesItsRecord) {
    EffectTree tree("Type Spark\nLife_Time 0\n");
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {0, 0, 300});
    Engine.SetObjectFX(h, "dym");
    strFX* fx = Engine.LiveFX(h);
    ASSERT_NE(fx, nullptr);
    for (int i = 0; i < 4; ++i) FX.Update();
    EXPECT_FALSE(fx->active);
    EXPECT_EQ(Engine.LiveFX(h), nullptr);

    // The freed record goes to the next effect; the object does not claim it.
    const strFX* other = FX.AddFXByName("iskry", nullptr, nullptr);
    ASSERT_EQ(other, fx);
    EXPECT_EQ(Engine.LiveFX(h), nullptr);
    Engine.DeleteObject(h);
    EXPECT_TRUE(other->active);
}

TEST(ObjectEffect, AnUnknownEffectNameStartsNothing) {
    EffectTree tree;
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {0, 0, 300});
    Engine.SetObjectFX(h, "brak");
    EXPECT_EQ(Engine.LiveFX(h), nullptr);
    EXPECT_EQ(h->pLiveFX, nullptr);
    EXPECT_EQ(FX.CountLive(), 0);
}

} // namespace
