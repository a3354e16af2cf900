// Bodies on real mesh objects of the engine table: the gap between two
// objects' collision boxes, the group of touching bodies a struck body wakes,
// and the markers of contact points.
#include "tests/physics/ResponseTestSupport.h"

#include "base/CallNotes.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"

#include <string>
#include <vector>

namespace {

using resptest::ResponseScene;

constexpr const char* kBox = "meshes\\box16.x";   // 16 units on every side, centred

class GroupScene : public ResponseScene {
public:
    // The model is made once for the scene, and Box then places as many objects of it as a test
    // needs.
    GroupScene() { coltest::MakeBox(kBox, {-8, -8, -8}, {8, 8, 8}); }

    HOBJECT Box(const Vec3& at) {
        HOBJECT h = AddMesh(kBox, at);
        EXPECT_NE(h, nullptr);
        return h;
    }
    // A sleeping body on a box object, with its box finder.
    ERigidBodyPhysics* BoxBody(uint32_t slot, const Vec3& at) {
        HOBJECT h = Box(at);
        ERigidBodyPhysics* body = Place(slot, {.x = {at.x, at.y, at.z}}, h);
        // The body is put to sleep by writing the flag directly, so an IsAwake that is true later
        // can only come from the call under test.
        body->m_bAwake = 0;
        // The finder reaches 10 units from the centre while the mesh ends at 8, so it stands 2
        // units clear of the faces on every side.
        const Vec3 min = at - Vec3{10, 10, 10}, max = at + Vec3{10, 10, 10};
        body->m_pFinder = CollisionMgr.AddBoxFinder(&min, &max);
        EXPECT_NE(body->m_pFinder, nullptr);
        return body;
    }
};

// The list is a function-local static that outlives a single recording, so it has to be cleared
// before a new one starts.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
void Record(const char* call) { Calls().push_back(call); }

TEST(ResponseBoxGap, TheSmallestGapOnAnAxisWhereTheBoxesAreApart) {
    struct Case {
        const char* what;
        Vec3 other;
        double gap;
    };
    // Two boxes 16 wide touch when their centres are 16 apart, so the gap on an axis is the centre
    // distance minus 16. For {21, 19, 0} that gives 5 on x and 3 on y, and the result is 3. The z
    // axis, where the boxes overlap, is left out; counting it as 0 would make every case with an
    // overlapping axis come out as 0.
    const Case cases[] = {
        {"overlapping", {5, 0, 0}, 0},
        {"touching faces", {16, 0, 0}, 0},
        {"apart along +x", {21, 0, 0}, 5},
        {"apart along -x", {-23.5f, 0, 0}, 7.5},
        {"apart on two axes: the smaller gap", {21, 19, 0}, 3},
        {"apart on three axes", {30, 20, 25}, 4},
    };
    GroupScene scene;
    HOBJECT a = scene.Box({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HOBJECT b = scene.Box(c.other);
        EXPECT_NEAR(RigidBodySimulation.BoxGap(a, b), c.gap, 1e-4);
        EXPECT_NEAR(RigidBodySimulation.BoxGap(b, a), c.gap, 1e-4);
        // The second box is deleted before the next case, so the boxes of earlier cases do not
        // pile up in the engine table.
        Engine.DeleteObject(b);
    }
    // A missing object gives 0, the same value as touching boxes, so a caller cannot tell the two
    // apart from the result.
    EXPECT_EQ(RigidBodySimulation.BoxGap(a, nullptr), 0.0);
    EXPECT_EQ(RigidBodySimulation.BoxGap(nullptr, a), 0.0);
}

// Centres 20 apart leave gaps of 4 between neighbours, but row[2] is already 24 away from row[0],
// so it can only be reached through row[1]. The limit of five counts the struck body: row[1] to
// row[4] wake, while row[0] itself is left asleep and row[5] is one too many.
TEST(ResponseTouchingGroup, WakesAChainOfAtMostFiveBodies) {
    GroupScene scene;
    std::vector<ERigidBodyPhysics*> row;
    for (uint32_t i = 0; i < 7; ++i) row.push_back(scene.BoxBody(i, {20.0f * float(i), 0, 0}));   // gaps of 4
    RigidBodySimulation.WakeTouchingGroup(row[0]->m_hObject);
    const bool awake[7] = {false, true, true, true, true, false, false};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(row[size_t(i)]->IsAwake(), awake[i]) << i;
}

TEST(ResponseTouchingGroup, OnlyNearPlainBodiesJoinAndSkinnedMeshesWakeTheirRagDolls) {
    GroupScene scene;
    ERigidBodyPhysics* struck = scene.BoxBody(0, {0, 0, 0});
    // The distance limit is tested from both sides: 22 - 16 is a gap of 6 and stays out, 21.9 - 16
    // is 5.9 and joins.
    ERigidBodyPhysics* atSix = scene.BoxBody(1, {22, 0, 0});
    ERigidBodyPhysics* under = scene.BoxBody(2, {-21.9f, 0, 0});
    // The grenade and the item below both have a gap of 4, well inside the limit, so it is their
    // bAsSphere and bAsBox flags alone that keep them out.
    ERigidBodyPhysics* grenade = scene.BoxBody(3, {0, 0, 20});
    grenade->m_Params.bAsSphere = 1;
    ERigidBodyPhysics* item = scene.BoxBody(4, {0, 0, -20});
    item->m_Params.bAsBox = 1;
    const HOBJECT dead = scene.AddSkin({0, 0, 40});
    ASSERT_NE(dead, nullptr);
    // A dead character lying there, with its rag doll. The fixture's skeleton
    // has only the bones its hit spheres need; the slots the rag doll asks for
    // are bound to its root so that the body counts as one that can wake.
    auto* deadMesh = static_cast<ESkinMesh*>(dead->pObject);
    deadMesh->m_pRagDoll = new ECharacterRagDoll;
    for (strSkinMeshNode*& bone : deadMesh->m_pBones)
        if (!bone) bone = &deadMesh->m_pNodes[0];

    Calls().clear();
    // The previous observer is put back right after the call, so that later calls are not added to
    // this list.
    CallObserver previous = SetCallObserver(Record);
    RigidBodySimulation.WakeTouchingGroup(struck->m_hObject);
    SetCallObserver(previous);
    EXPECT_FALSE(atSix->IsAwake());
    EXPECT_TRUE(under->IsAwake());
    EXPECT_FALSE(grenade->IsAwake());
    EXPECT_FALSE(item->IsAwake());
    EXPECT_FALSE(struck->IsAwake()) << "the caller wakes the struck body";
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), std::string("ECharacterRagDoll::Wake")), Calls().end());

    // Nothing for no object or an object without a body.
    RigidBodySimulation.WakeTouchingGroup(nullptr);
    RigidBodySimulation.WakeTouchingGroup(scene.Box({0, 100, 0}));
}

TEST(ResponseContactPoints, MarksTheFirstTenCollidingContactsAndMovesTheMarkersAfterwards) {
    GroupScene scene;
    coltest::MakeBox("prefabs\\special\\go_to_mesh.x", {-1, -1, -1}, {1, 1, 1});
    coltest::CollisionScene::Install("prefabs\\special\\go_to_mesh.x");
    ContactRaport& colliding = RigidBodySimulation.m_CollidingRaport;
    // Twelve contacts are offered for ten markers; the last two get none, which the count of ten
    // console lines shows.
    for (int i = 0; i < 12; ++i) colliding.Append(scene.Contact(nullptr, {double(i), 5, -3}, {0, 1, 0}));
    RigidBodySimulation.ShowContactPoints();
    EXPECT_EQ(scene.ConsoleCount("temp object OK!"), 10u);
    for (int q = 0; q < 10; ++q) {
        HOBJECT h = RigidBodySimulation.m_hContactPoints[q];
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(coltest::Near(h->m_vPosition, Vec3{float(q), 5, -3}));
        float x = 0, y = 0, z = 0;
        Engine.GetObjectScale(h, &x, &y, &z);
        EXPECT_EQ(x, 7.0f);
        EXPECT_EQ(z, 7.0f);
    }
    // The second call has to reuse the object in the slot: the handle stays the same, the marker
    // moves from y 5 to y 50, and no further creation line appears.
    HOBJECT first = RigidBodySimulation.m_hContactPoints[0];
    colliding.Contacts[0].p[1] = 50;
    RigidBodySimulation.ShowContactPoints();
    EXPECT_EQ(RigidBodySimulation.m_hContactPoints[0], first);
    EXPECT_TRUE(coltest::Near(first->m_vPosition, Vec3{0, 50, -3}));
    EXPECT_EQ(scene.ConsoleCount("temp object OK!"), 10u);
}

// Unlike the test above, this one does not make or install the marker prefab, so creation fails.
// The slot must then stay null, and the failure is reported on the console.
TEST(ResponseContactPoints, AMarkerThatCannotBeMadeIsSaidAndSkipped) {
    GroupScene scene;
    RigidBodySimulation.m_CollidingRaport.Append(scene.Contact(nullptr, {1, 2, 3}, {0, 1, 0}));
    RigidBodySimulation.ShowContactPoints();
    EXPECT_TRUE(scene.ConsoleSaid("temp object failed..."));
    EXPECT_EQ(RigidBodySimulation.m_hContactPoints[0], nullptr);
}

}  // namespace
