// Creating a character by its description's name: where it stands and looks.
#include "tests/characters/CharacterTableSupport.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

namespace {

using tabletest::Describe;
using test::EngineTree;

// The description sits in slot 2 as \"Guard\" and is asked for as \"guard\", so the lookup has to
// pass unused slots and ignore case.
TEST(CharacterTableCreate, TheCharacterStandsAndLooksAsAsked) {
    EngineTree tree;
    strPostacDsc& d = Describe(2, "Guard", 120);
    const Vec3 at{100, 20, -300};
    const ERotation facing(1.0f, 0, 0);
    strpostac* ch = PostacMgrTestAccess::CreateCharacter("guard", &at, &facing);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->pDsc, &d);
    EXPECT_EQ(ch->fHealth, 120);
    EXPECT_EQ(ch->vPos, at);
    EXPECT_EQ(ch->rotTarget.quaternion, facing.quaternion);
    EXPECT_EQ(ch->rotCurrent.quaternion, facing.quaternion);
    // Compared with a tolerance because making the axis unit length may change its last digits,
    // while the quaternions are copied and must match exactly.
    EXPECT_LT(Length(ch->vMoveDir - facing.forward), 1e-6f);
    EXPECT_LT(Length(ch->vFaceDir - facing.forward), 1e-6f);
    EXPECT_EQ(ch->hObject, nullptr);   // made by its first update
}

// A forward axis of length 2 must come out as length 1. A zero axis has no direction, and dividing
// by its length would give NaN, so it has to stay zero.
TEST(CharacterTableCreate, TheDirectionsAreTheForwardAxisMadeUnitAndAZeroAxisStaysZero) {
    EngineTree tree;
    Describe(0, "guard");
    const Vec3 at{};
    ERotation stretched;
    stretched.forward = {0, 0, 2};
    ERotation flat;
    flat.forward = {0, 0, 0};
    strpostac* a = PostacMgrTestAccess::CreateCharacter("guard", &at, &stretched);
    strpostac* b = PostacMgrTestAccess::CreateCharacter("guard", &at, &flat);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->vMoveDir, (Vec3{0, 0, 1}));
    EXPECT_EQ(a->vFaceDir, (Vec3{0, 0, 1}));
    EXPECT_EQ(b->vMoveDir, (Vec3{0, 0, 0}));
    EXPECT_EQ(b->vFaceDir, (Vec3{0, 0, 0}));
}

TEST(CharacterTableCreate, ByDescriptionNameWithoutAPlace) {
    EngineTree tree;
    strPostacDsc& d = Describe(5, "partner", 300, true);
    strpostac* ch = PostacMgrTestAccess::NewCharacterByDescription("PARTNER");
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->pDsc, &d);
    // A partner starts with 1000, not with the 300 of its description.
    EXPECT_EQ(ch->fHealth, 1000);
    EXPECT_EQ(PostacMgrTestAccess::NewCharacterByDescription("nobody"), nullptr);
    // The failed lookup before this must not have taken a record.
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 1);
}

}  // namespace
