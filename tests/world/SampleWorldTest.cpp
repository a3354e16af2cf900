// The sample world that the game opens by default, loaded through the engine's
// world switch with its meshes made by tools/make_world_meshes.
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/world/WorldTestSupport.h"

#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EMeshMgr.h"
#include "engine/EProjector.h"
#include "engine/ObjectFilters.h"
#include "game/CPlayer.h"
#include "objects/EEngineObject.h"
#include "platform/Files.h"
#include "tests/support/PlayerTestAccess.h"
#include "world/BezierMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

using worldtest::WorldTree;

namespace {

class SampleWorld : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder :
             {"meshes", "meshes/testroom", "worlds", "models", "models/zolnierz", "prefabs", "prefabs/special",
              "prefabs/object_physics", "scripts", "scripts/mesh_sockets"})
            ASSERT_TRUE(plat::MakeFolder(folder));
        const char* meshes[] = {"floor",   "ceiling", "walls", "crate",          "ramp",   "steps",
                                "door",    "klamka",  "plate", "corridor",       "barrel", "ball",
                                "bracket", "lamp",    "hook",  "gamestartpoint", "laser",  "beczka",
                                "beczka_rozbita",     "generator", "filar", "plama_krwi"};
        for (const char* mesh : meshes) {
            const std::string file = std::string("meshes/testroom/") + mesh + ".x";
            ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + file, file)) << file;
        }
        ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/worlds/test.w", "worlds/test.w"));
        // The door's and the laser emitter's sockets, read when the engine starts.
        for (const char* sockets : {"scripts/mesh_sockets/door.txt", "scripts/mesh_sockets/testroom_laser.txt"})
            ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + sockets, sockets)) << sockets;
        for (const char* prefab : {"prefabs/special/rigidbody_box.x", "prefabs/special/rigidbody_cylinder.x",
                                   "prefabs/special/rigidbody_sphere.x", "prefabs/special/action.x",
                                   "prefabs/special/postac.x",
                                   "prefabs/object_physics/bracket_object_physics.x"})
            ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + prefab, prefab)) << prefab;
        // The soldiers' model folder, whole.
        const std::filesystem::path soldier = std::filesystem::path(ZORV_SOURCE_DATA_DIR) / "models" / "zolnierz";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(soldier)) {
            const std::string file = "models/zolnierz/" + std::filesystem::relative(entry.path(), soldier).generic_string();
            if (entry.is_directory()) ASSERT_TRUE(plat::MakeFolder(file)) << file;
            else ASSERT_TRUE(plat::CopyFile(entry.path().string(), file)) << file;
        }
        Engine.Init(nullptr);
    }

    static int Count(int32_t type) {
        int n = 0;
        for (int i = 0; i < kMaxObjects; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (h->m_bUsed && h->m_nType == type) ++n;
        }
        return n;
    }

    WorldTree tree{true};
};

}  // namespace

TEST_F(SampleWorld, OpensThroughTheWorldSwitchWithEveryObject) {
    Engine.StartWorld(GameSettings.runworld);
    ASSERT_STREQ(Engine.WorldToStart(), "worlds\\test.w");
    ASSERT_TRUE(Engine.ProcessStartWorld(Engine.WorldToStart()));
    EXPECT_FALSE(WorldMgr.m_bLoadError) << WorldMgr.m_LoadErrors[0] << " " << WorldMgr.m_LoadErrors[1];
    // The room, its three crates, the stack of three beside the start, a
    // barrel, a ball and a bracket, the lamp and the chained crates on their
    // two hooks and the crate below them, the door with its handle, the
    // pressure plate, the door's camera and the corridor behind the door, the
    // laser emitter, the cask, the respawner and the generator, and the three
    // that carry effects in the back of the room (a smoking crate, a sparking
    // lamp, a bleeding mark), the pillar under the window projector, the
    // object the door cutscene ends with and the lift on its path near the
    // ceiling, the mat characters keep off and the three meshes the
    // navigation graph grows from, the start point's trigger with the
    // partner's respawner, the object that sends the partner to the smoking
    // crate and the armoured soldier's respawner; the bodies (and their hidden
    // construction objects) come with the first frame. One more mesh is no
    // world object: the hidden box the navigation graph probes the world with.
    EXPECT_EQ(Count(OT_MESH), 45);
    EXPECT_EQ(Count(OT_LIGHT), 2);
    EXPECT_EQ(Count(OT_PROJECTOR), 2);
    EXPECT_EQ(Count(OT_SKINMESH), 2);
    EXPECT_EQ(Engine.GetObjectCount(), 51);
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed) {
            EXPECT_EQ(h->m_bWorldObject, h != PathMgr.m_hProbe) << h->m_szName;
        }
    }

    // The room's meshes stand where the file puts them, upright.
    EMesh* floor = WorldTree::MeshOf(WorldTree::Find("floor"));
    ASSERT_NE(floor, nullptr);
    EXPECT_GT(floor->GetNumFaces(), 0u);
    EXPECT_NEAR(floor->m_vWorldMin.x, -512.0f, 0.01f);
    EXPECT_NEAR(floor->m_vWorldMax.z, 768.0f, 0.01f);
    EXPECT_NEAR(floor->m_vWorldMax.y, 0.0f, 0.01f);
    EMesh* crate = WorldTree::MeshOf(WorldTree::Find("crate3"));
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->m_vWorldMin.y, 64.0f, 0.01f);   // stacked on the two below
    EXPECT_EQ(WorldTree::Find("crate1")->m_nAmbientIndex, 1);
    // A crate's origin is its centre, as a rigid body keeps it: the stack's
    // crates stand on the floor and each a crate height above the one below,
    // in the player's way 200 units to the left of the start point.
    for (int level = 0; level < 3; ++level) {
        const std::string name = "stack" + std::to_string(level + 1);
        HOBJECT h = WorldTree::Find(name.c_str());
        ASSERT_NE(h, nullptr) << name;
        EXPECT_NEAR(h->m_vPosition.y, 32.0f + 64.0f * float(level), 0.01f) << name;
        EXPECT_NEAR(WorldTree::MeshOf(h)->m_vWorldMin.y, 64.0f * float(level), 0.01f) << name;
        EXPECT_NEAR(WorldTree::MeshOf(h)->m_vWorldMax.z, 307.0f, 0.01f) << name;
    }
    // Every crate is a box body of mass 8 the player pushes, knocking as it strikes.
    for (const char* name : {"crate1", "crate2", "crate3", "stack1", "stack2", "stack3"}) {
        RigidBodyPhysicsParams body;
        Engine.GetRigidBodyParams(WorldTree::Find(name), &body);
        EXPECT_EQ(body.bodyKind, 1) << name;
        EXPECT_FLOAT_EQ(body.generalValue, 8.0f) << name;
        EXPECT_EQ(body.generalSwitch, 1) << name;
        EXPECT_FLOAT_EQ(body.collisionSoundValue, 1200.0f) << name;
        EXPECT_STREQ(body.szCollisionSound, "sounds\\physics\\stuk_skrzyni.wav") << name;
    }

    // In front of the start and to the right, standing on the floor: a barrel
    // built as a cylinder, a ball as a sphere and a bracket of its own
    // construction prefab.
    struct Loose {
        const char* name;
        int32_t kind;
        const char* prefab;
    };
    for (const Loose& loose : {Loose{"barrel", 2, ""}, Loose{"ball", 3, ""},
                               Loose{"bracket", 4, "prefabs\\object_physics\\bracket_object_physics.x"}}) {
        HOBJECT h = WorldTree::Find(loose.name);
        ASSERT_NE(h, nullptr) << loose.name;
        EXPECT_NEAR(WorldTree::MeshOf(h)->m_vWorldMin.y, 0.0f, 0.01f) << loose.name;
        EXPECT_GE(h->m_vPosition.x, 80.0f) << loose.name;
        EXPECT_LE(h->m_vPosition.x, 260.0f) << loose.name;
        EXPECT_GE(h->m_vPosition.z, 330.0f) << loose.name;
        EXPECT_LE(h->m_vPosition.z, 420.0f) << loose.name;
        RigidBodyPhysicsParams body;
        Engine.GetRigidBodyParams(h, &body);
        EXPECT_EQ(body.bodyKind, loose.kind) << loose.name;
        EXPECT_GT(body.generalValue, 0.0f) << loose.name;
        EXPECT_STREQ(body.szConstructionPrefab, loose.prefab) << loose.name;
    }

    // The door in the doorway of the far wall opens by its action, closing
    // itself after a while, once the pressure plate on the way to it has set
    // the variable it asks for and passed its action on to it. What the two
    // name is in the world: the handle stands on the door's socket, where the
    // door puts it, and the camera the door looks from is hidden.
    HOBJECT door = WorldTree::Find("door1"), plate = WorldTree::Find("plyta");
    ASSERT_TRUE(door && door->pActionParams);
    ASSERT_TRUE(plate && plate->pActionParams);
    const ActionParams& opens = *door->pActionParams;
    EXPECT_EQ(opens.door, 1);
    EXPECT_FLOAT_EQ(opens.doorAutoClose, 15.0f);
    EXPECT_NEAR(WorldTree::MeshOf(door)->m_vWorldMin.x, -80.0f, 0.01f) << "the leaf closes the doorway";
    EXPECT_NEAR(WorldTree::MeshOf(door)->m_vWorldMax.x, 80.0f, 0.01f);
    EXPECT_STREQ(opens.ifSet, "zasilanie");
    EXPECT_STREQ(plate->pActionParams->defaultSet, opens.ifSet);
    EXPECT_EQ(WorldTree::Find(plate->pActionParams->giveActionToMesh), door);
    HOBJECT handle = WorldTree::Find(opens.knobObject), view = WorldTree::Find(opens.cameraPositionMesh);
    ASSERT_NE(handle, nullptr) << opens.knobObject;
    ASSERT_NE(view, nullptr) << opens.cameraPositionMesh;
    Vec3 socket{};
    ASSERT_TRUE(Engine.GetSocketPosition(door, opens.knobSocket, &socket, nullptr)) << opens.knobSocket;
    EXPECT_LT(Length(socket - handle->m_vPosition), 0.01f) << "the handle stands on its socket";
    EXPECT_EQ(handle->m_nFlags & OF_COLLIDE, 0u) << "the handle does not stop the player";
    EXPECT_EQ(view->m_nFlags & OF_VISIBLE, 0u);

    // The player's straight walk from the start point to the door crosses the
    // plate's box at the height of his body's middle, which is what touching
    // it means, and stays within its range while inside the box; the posts
    // beside the plate stand clear of his body.
    const EMesh& plateMesh = *WorldTree::MeshOf(plate);
    constexpr float kBodyMiddle = 59.0f, kBodyHalfWidth = 16.0f;
    const Vec3 walkFrom{0, kBodyMiddle, 240}, walkTo{0, kBodyMiddle, 740};
    EXPECT_TRUE(plateMesh.SegmentTouchesBox(&walkFrom, &walkTo));
    for (float z : {plateMesh.m_vWorldMin.z, plateMesh.m_vWorldMax.z})
        EXPECT_LT(Length(Vec3{0, kBodyMiddle, z} - plate->m_vPosition), plate->m_fRange) << z;
    const MeshCollisionRecord* plateCollision = CollisionMgr.GetRecord(plate);
    ASSERT_NE(plateCollision, nullptr);
    for (uint32_t face = 0; face < plateCollision->m_faces; ++face) {
        const Vec3 &lo = plateCollision->m_vFaceWorldMin[face], &hi = plateCollision->m_vFaceWorldMax[face];
        const bool besideTheWalk = lo.x >= kBodyHalfWidth || hi.x <= -kBodyHalfWidth;
        EXPECT_TRUE(besideTheWalk || hi.y <= 18.0f) << "face " << face << " stands higher than a step in the way";
    }

    // The player starts at the marker, which the game does not show.
    HOBJECT start = WorldTree::Find("game_start_point");
    ASSERT_NE(start, nullptr);
    EXPECT_FLOAT_EQ(start->m_vPosition.z, 240.0f);
    EXPECT_EQ(start->m_nFlags & OF_VISIBLE, 0u);

    // Two lights of different colours and a projector looking down.
    HOBJECT warm = WorldTree::Find("lamp_warm"), cold = WorldTree::Find("lamp_cold");
    ASSERT_NE(warm, nullptr);
    ASSERT_NE(cold, nullptr);
    EXPECT_GT(warm->m_vDiffuse.x, warm->m_vDiffuse.z);
    EXPECT_GT(cold->m_vDiffuse.z, cold->m_vDiffuse.x);
    // The warm lamp throws the crates' stencil shadows across the floor.
    EXPECT_NE(warm->m_nFlags & OF_SHADOW, 0u);
    for (const char* crate : {"crate1", "crate2", "crate3"})
        EXPECT_NE(WorldTree::Find(crate)->m_nFlags & OF_SHADOW, 0u) << crate;
    HOBJECT spot = WorldTree::Find("spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_NEAR(spot->m_Rotation.forward.y, -1.0f, 1e-5f);
    EXPECT_STREQ(static_cast<EProjector*>(spot->pObject)->m_szTexture, "latarka.tga");
    // A window thrown slanting onto the floor ahead of the start point, its
    // axis landing there, and the top of a pillar inside its cone.
    HOBJECT window = WorldTree::Find("okno");
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(static_cast<EProjector*>(window->pObject)->m_szTexture, "okno.tga");
    const Vec3 along = window->m_Rotation.forward;
    EXPECT_LT(along.y, -0.5f);
    EXPECT_GT(along.y, -0.95f) << "slanting, not straight down";
    const Vec3 onFloor = window->m_vPosition + along * (-window->m_vPosition.y / along.y);
    EXPECT_GT(onFloor.z, start->m_vPosition.z + 300.0f);
    EXPECT_LT(std::fabs(onFloor.x - start->m_vPosition.x), 32.0f);
    HOBJECT pillar = WorldTree::Find("filar");
    ASSERT_NE(pillar, nullptr);
    const Vec3 pillarTop = Normalize(pillar->m_vPosition + Vec3{0, 190, 0} - window->m_vPosition);
    EXPECT_GT(Dot(pillarTop, along), std::cos(window->m_fCone / 2.0f));

    // The world-wide settings: fog on, two ambient colours told apart.
    EXPECT_TRUE(Env.IsFogEnabled());
    uint32_t ambient0 = 0, ambient1 = 0;
    Env.GetAmbientColor(&ambient0, 0);
    Env.GetAmbientColor(&ambient1, 1);
    EXPECT_NE(ambient0, 0u);
    EXPECT_NE(ambient0, ambient1);
    EXPECT_TRUE(Engine.BezierWorldLoaded());   // no path file is needed

    // Two soldiers: one ahead of the start under the warm lamp, facing the
    // player, one off to the side.
    HOBJECT soldier = WorldTree::Find("zolnierz1");
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->m_nType, OT_SKINMESH);
    EXPECT_NEAR(soldier->m_vPosition.z - start->m_vPosition.z, 200.0f, 1.0f);
    EXPECT_LT(Length(soldier->m_vPosition - warm->m_vPosition), warm->m_fRange);
    EXPECT_NEAR(soldier->m_Rotation.forward.z, -1.0f, 1e-5f);
    ASSERT_NE(WorldTree::Find("zolnierz2"), nullptr);
    EXPECT_EQ(WorldTree::Find("zolnierz2")->m_nFlags, 21u);
}

// The prefabs bodies are built of: their vertices are the bodies' collision
// points and their faces the ones other bodies strike, so each must be closed
// (every edge run once each way, by two faces), wound clockwise seen from
// outside as the engine culls them and the construction checks them (a
// positive volume, and for the convex shapes every face turned away from the
// centre), with every vertex at a place of its own. The shapes are scaled to
// the objects they move, so they fill the box from -0.5 to 0.5; the bracket is
// used at its own size.
struct PrefabCase {
    const char* file;
    uint32_t vertices, faces;
    Vec3 min, max;
    bool convex;
    float volume;
};

TEST_F(SampleWorld, TheBodyPrefabsAreClosedAndWoundOutwards) {
    const PrefabCase cases[] = {
        {"prefabs\\special\\rigidbody_box.x", 8, 12, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true, 1.0f},
        // Twelve sides round a circle of radius 0.5: 6 x 0.5^2 x sin(30 degrees) across, 1 high.
        {"prefabs\\special\\rigidbody_cylinder.x", 26, 48, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true, 0.75f},
        {"prefabs\\special\\rigidbody_sphere.x", 42, 80, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true, 0.0f},
        // Plates 48 x 8 x 24 and 8 x 32 x 24.
        {"prefabs\\object_physics\\bracket_object_physics.x", 12, 20, {-24, -20, -12}, {24, 20, 12}, false,
         48 * 8 * 24 + 8 * 32 * 24},
    };
    for (const PrefabCase& c : cases) {
        SCOPED_TRACE(c.file);
        ObjectDesc d;
        d.type = OT_MESH;
        std::snprintf(d.fileName, sizeof d.fileName, "%s", c.file);
        ASSERT_NE(Engine.AddObject(&d), nullptr);
        strmesh* record = MeshMgr.FindMesh(c.file);
        ASSERT_TRUE(record && record->m_pSystemMesh);
        const plat::Mesh& mesh = *record->m_pSystemMesh;
        ASSERT_EQ(mesh.GetNumVertices(), c.vertices);
        ASSERT_EQ(mesh.GetNumFaces(), c.faces);
        std::set<std::tuple<float, float, float>> places;
        Vec3 lo = mesh.Position(0), hi = lo;
        for (uint32_t v = 0; v < c.vertices; ++v) {
            const Vec3 p = mesh.Position(v);
            places.insert({p.x, p.y, p.z});
            lo = Minimize(lo, p);
            hi = Maximize(hi, p);
        }
        EXPECT_EQ(places.size(), size_t(c.vertices)) << "every vertex at a place of its own";
        for (const auto& [got, want] : {std::pair{lo, c.min}, std::pair{hi, c.max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
        }
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        double volume = 0;
        for (uint32_t f = 0; f < c.faces; ++f) {
            const uint32_t* i = mesh.Indices() + f * 3;
            const Vec3 a = mesh.Position(i[0]), b = mesh.Position(i[1]), e = mesh.Position(i[2]);
            if (c.convex) EXPECT_GT(Dot(Cross(b - a, e - a), (a + b + e) * (1.0f / 3.0f)), 0.0f) << "face " << f;
            volume += double(Dot(a, Cross(b - a, e - a))) / 6;
            for (int k = 0; k < 3; ++k) ++edges[{i[k], i[(k + 1) % 3]}];
        }
        if (c.volume > 0) EXPECT_NEAR(volume, double(c.volume), 1e-3 * double(c.volume));
        else EXPECT_GT(volume, 0.0);
        EXPECT_EQ(edges.size(), size_t(c.faces) * 3);
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
        }
    }
}

// Opened as a player coming from the start point opens it, the door swings
// away from him into the corridor, on the hinge's side: its leaf stands clear
// of his way through the doorway and inside the corridor's wall, and its
// handle goes round with it on its socket.
TEST_F(SampleWorld, OpenedFromTheRoomTheDoorSwingsIntoTheCorridorClearOfTheWay) {
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\test.w"));
    HOBJECT door = WorldTree::Find("door1"), handle = WorldTree::Find("klamka");
    ASSERT_TRUE(door && door->pActionParams && handle);
    PlayerTestAccess::Position() = Vec3{0, 59, 600};
    EngineObject.StartDoor(door);
    door->m_Action.running = 1;
    EngineObject.m_fFrameTime = 0.02f;
    for (int frame = 0; frame < 500 && door->m_Action.running; ++frame) EngineObject.UpdateActionMovement(door);
    ASSERT_EQ(door->m_Action.atDestination, 1) << "the door opened";

    const EMesh& leaf = *WorldTree::MeshOf(door);
    EXPECT_GT(leaf.m_vWorldMin.z, 756.0f) << "no part of it turned into the room";
    EXPECT_GT(leaf.m_vWorldMax.z, 880.0f) << "it stands in the corridor";
    EXPECT_GT(leaf.m_vWorldMin.x, 16.0f) << "clear of the player's body walking along x = 0";
    EXPECT_LT(leaf.m_vWorldMax.x, 80.01f) << "within the corridor's wall";
    Vec3 socket{};
    ASSERT_TRUE(Engine.GetSocketPosition(door, door->pActionParams->knobSocket, &socket, nullptr));
    EXPECT_LT(Length(handle->m_vPosition - socket), 0.01f);
    EXPECT_GT(handle->m_vPosition.z, 850.0f);
}

// On the way from the start point to the door, a laser tripwire: its beam
// leaves the emitter on the left wall straight across the room at the height
// of the player's body, and his walk meets it past the start and before the
// plate; nothing static cuts it short of his way and no loose body lies in it,
// so only he sets it off. Its death takes the cask with it after a pause; the
// cask's death leaves the broken cask, which loads, and starts the respawner,
// whose run after its last respawn is the generator's action, which sets the
// variable the generator's hum waits for. The plate speaks a line whose
// subtitle is among the shipped text keys.
TEST_F(SampleWorld, OnTheWayToTheDoorATripwireSetsOffAChainEndingInTheGeneratorsHum) {
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\test.w"));
    HOBJECT emitter = WorldTree::Find("laser_emiter");
    ASSERT_TRUE(emitter && emitter->pDeathParams);
    EXPECT_EQ(emitter->m_bLandMine, 1) << "the key that switches the tripwire on";
    EXPECT_FLOAT_EQ(emitter->m_fHP, 1.0f);
    const DeathParams& burnsOut = *emitter->pDeathParams;
    EXPECT_EQ(burnsOut.enabled, 1);
    EXPECT_EQ(burnsOut.deleteAtDeath, 1);
    EXPECT_EQ(burnsOut.playDeathSound, 1);
    EXPECT_STREQ(burnsOut.soundName, "sounds\\objects\\laser_zgon.wav");
    EXPECT_STREQ(burnsOut.setWhenDead, "alarm");
    EXPECT_EQ(burnsOut.killOtherOn, 1);
    EXPECT_STREQ(burnsOut.destroyObjectName, "beczka");
    EXPECT_FLOAT_EQ(burnsOut.destroyOtherPause, 0.5f);

    // The beam, from the emitter's socket along its forward axis.
    constexpr float kBodyMiddle = 59.0f, kBodyHalfWidth = 16.0f, kStartZ = 240.0f, kBeamLength = 4096.0f;
    HOBJECT plate = WorldTree::Find("plyta");
    ASSERT_TRUE(plate && plate->pActionParams);
    Vec3 from{};
    ASSERT_TRUE(Engine.GetSocketPosition(emitter, "laser", &from, nullptr));
    const Vec3 along = emitter->m_Rotation.forward;
    EXPECT_GT(along.x, 0.999f) << "straight across the room";
    EXPECT_NEAR(from.y, kBodyMiddle, 10.0f);
    EXPECT_LT(from.x, -kBodyHalfWidth);
    EXPECT_GT(from.z, kStartZ + kBodyHalfWidth) << "the player does not start in it";
    EXPECT_LT(from.z, WorldTree::MeshOf(plate)->m_vWorldMin.z - kBodyHalfWidth) << "he meets it before the plate";
    const Vec3 to = from + along * kBeamLength;
    IntersectQuery query;
    query.m_pStart = &from;
    query.m_pEnd = &to;
    query.m_pFilter = FilterStaticMeshes;
    query.m_hUser = emitter;
    query.m_bTestHidden = 1;
    IntersectResult cut;
    ASSERT_TRUE(IntersectSegment.Intersect(&query, &cut) && cut.m_bHit) << "the room ends the beam";
    EXPECT_GT(cut.m_vPoint.x, kBodyHalfWidth)
        << "cut short of the player's way by " << (cut.m_hObject ? cut.m_hObject->m_szName : "-");
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || h->m_nType != OT_MESH) continue;
        RigidBodyPhysicsParams body;
        Engine.GetRigidBodyParams(h, &body);
        if (body.bodyKind != 0)
            EXPECT_FALSE(WorldTree::MeshOf(h)->SegmentTouchesBox(&from, &cut.m_vPoint)) << h->m_szName << " lies in it";
    }

    // The cask bursts into its broken self and starts the respawner.
    HOBJECT cask = WorldTree::Find(burnsOut.destroyObjectName);
    ASSERT_TRUE(cask && cask->pDeathParams);
    const DeathParams& bursts = *cask->pDeathParams;
    EXPECT_EQ(bursts.enabled, 1);
    EXPECT_EQ(bursts.deleteAtDeath, 1);
    EXPECT_STREQ(bursts.createMeshOnDeath, "meshes\\testroom\\beczka_rozbita.x");
    EXPECT_STREQ(bursts.createdMeshName, "beczka_rozbita");
    EXPECT_EQ(bursts.passActionOn, 1);
    HOBJECT spawner = WorldTree::Find(bursts.activateObjectName);
    ASSERT_TRUE(spawner && spawner->pActionParams) << bursts.activateObjectName;
    EXPECT_EQ(spawner->m_nFlags & OF_VISIBLE, 0u);

    // The respawner: two characters a second apart, then the generator.
    const ActionParams& respawns = *spawner->pActionParams;
    EXPECT_EQ(respawns.enabled, 1);
    EXPECT_STREQ(respawns.respawnCharacterName, "zolnierz_respawn");
    EXPECT_EQ(respawns.respawnCount, 2);
    EXPECT_FLOAT_EQ(respawns.respawnSeconds, 1.0f);
    EXPECT_STREQ(respawns.respawnDoNotIf, "");
    HOBJECT generator = WorldTree::Find(respawns.respawnActionAfterLast);
    ASSERT_TRUE(generator && generator->pActionParams) << respawns.respawnActionAfterLast;
    EXPECT_EQ(generator->pActionParams->enabled, 1);
    EXPECT_EQ(generator->pActionParams->playerCanStart, 0) << "only the respawner starts it";
    char file[ObjectSound::kFileBytes] = "", variable[ObjectSound::kVariableBytes] = "";
    float range = 0;
    Engine.GetObjectSound(generator, file, sizeof file, &range, variable, sizeof variable);
    EXPECT_STREQ(file, "sounds\\objects\\generator_szum.wav");
    EXPECT_FLOAT_EQ(range, 300.0f);
    EXPECT_STRNE(variable, "");
    EXPECT_STREQ(variable, generator->pActionParams->defaultSet);

    // The plate's line and its subtitle.
    EXPECT_STREQ(plate->pActionParams->voiceRusko, "plyta_zasilanie");
    std::ifstream keys(std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/text_keys.txt");
    bool subtitled = false;
    for (std::string line; std::getline(keys, line);)
        subtitled |= line.rfind(">plyta_zasilanie ", 0) == 0 && line.size() > 20;
    EXPECT_TRUE(subtitled);

    // The broken cask is a mesh the engine loads.
    ObjectDesc broken;
    broken.type = OT_MESH;
    std::snprintf(broken.fileName, sizeof broken.fileName, "%s", bursts.createMeshOnDeath);
    HOBJECT made = Engine.AddObject(&broken);
    ASSERT_NE(made, nullptr);
    EXPECT_GT(WorldTree::MeshOf(made)->GetNumFaces(), 0u);
}

// The characters' fight: the names that tie the world file, its Bezier
// paths and the character descriptions together. The start point stands
// inside a contact trigger that passes its action to the partner's
// respawner; another object sends the partner along an existing Bezier path
// to the smoking crate, into a phase of his; the first soldier's death, in
// whichever phase he dies, brings in the armoured soldier with his laser
// sight and rocket.
TEST_F(SampleWorld, TheFightsObjectsNameThePartnerTheirPathsAndTheArmouredSoldier) {
    for (const char* file : {"scripts/postacie.txt", "worlds/test.bzr"})
        ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + file, file)) << file;
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\test.w"));
    PostacMgrTestAccess::ReadDescriptionFile("scripts\\postacie.txt");
    ASSERT_TRUE(BezierMgr.LoadNodes("worlds\\test.bzr"));

    HOBJECT start = WorldTree::Find("game_start_point"), trigger = WorldTree::Find("start_partnera");
    ASSERT_TRUE(start && trigger && trigger->pActionParams);
    const ActionParams& touch = *trigger->pActionParams;
    EXPECT_TRUE(touch.enabled && touch.playerCanStart && touch.contactTrigger && touch.singleUse);
    const Vec3 feet = start->m_vPosition, eye = start->m_vPosition + Vec3{0, 100, 0};
    EXPECT_TRUE(WorldTree::MeshOf(trigger)->SegmentTouchesBox(&feet, &eye)) << "the player starts inside it";
    HOBJECT partnerSpawner = WorldTree::Find(touch.giveActionToMesh);
    ASSERT_TRUE(partnerSpawner && partnerSpawner->pActionParams) << touch.giveActionToMesh;
    const ActionParams& spawn = *partnerSpawner->pActionParams;
    EXPECT_EQ(spawn.respawnCount, 1);
    strPostacDsc* partner = PostacMgrTestAccess::FindDescription(spawn.respawnCharacterName);
    ASSERT_NE(partner, nullptr) << spawn.respawnCharacterName;
    EXPECT_TRUE(partner->partner);
    EXPECT_NE(PostacMgrTestAccess::FindPhase(partner, spawn.respawnPhase0), nullptr) << spawn.respawnPhase0;
    EXPECT_NE(PostacMgrTestAccess::FindPhase(partner, "idzie_za_graczem"), nullptr) << "his phase following the player";

    HOBJECT order = WorldTree::Find("rozkaz_partnera");
    ASSERT_TRUE(order && order->pActionParams);
    const ActionParams& run = *order->pActionParams;
    EXPECT_NE(WorldTree::Find(run.partnerRunsTo), nullptr) << run.partnerRunsTo;
    EXPECT_STREQ(run.partnerRunsTo, "smoking_crate");
    EXPECT_GT(BezierMgr.GetPathLength(run.partnerUsesBezier), 1.0) << run.partnerUsesBezier;
    EXPECT_NE(PostacMgrTestAccess::FindPhase(partner, run.partnerPhaseOnTarget), nullptr) << run.partnerPhaseOnTarget;

    HOBJECT soldierSpawner = WorldTree::Find("spawner");
    ASSERT_TRUE(soldierSpawner && soldierSpawner->pActionParams);
    const strPostacDsc* soldier = PostacMgrTestAccess::FindDescription(soldierSpawner->pActionParams->respawnCharacterName);
    ASSERT_NE(soldier, nullptr);
    int phases = 0;
    for (const strFaza* f = soldier->phases; f; f = f->next, ++phases) {
        HOBJECT next = WorldTree::Find(f->on_death_activate);
        ASSERT_TRUE(next && next->pActionParams) << f->name << " brings nobody in";
        strPostacDsc* armoured = PostacMgrTestAccess::FindDescription(next->pActionParams->respawnCharacterName);
        ASSERT_NE(armoured, nullptr) << next->pActionParams->respawnCharacterName;
        EXPECT_TRUE(armoured->zbrojny);
        EXPECT_STRNE(armoured->laser, "");
        bool rocket = false;
        for (const strFaza* g = armoured->phases; g; g = g->next) rocket |= g->rakieta[0] != 0;
        EXPECT_TRUE(rocket);
    }
    EXPECT_GT(phases, 0);
}

// What the characters' navigation graph is grown with: three hidden meshes
// that ask for a graph with the same record, the mat characters keep off
// lying flat on the floor out of sight, and the box a character needs.
TEST_F(SampleWorld, TheNavigationGraphsMeshesAndProbeBoxAreAsTheGraphNeedsThem) {
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\test.w"));
    for (const char* name : {"generator_sciezek_sala", "generator_sciezek_pod_sciana", "generator_sciezek_korytarz"}) {
        SCOPED_TRACE(name);
        HOBJECT h = WorldTree::Find(name);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->m_nFlags, NOINTERSECT);
        EXPECT_NEAR(h->m_vPosition.y, 0.0f, 0.01f);
        path_generation record;
        Engine.GetPathGeneration(h, &record);
        EXPECT_EQ(record.enabled, 1);
        EXPECT_FLOAT_EQ(record.step, 96.0f);
        EXPECT_FLOAT_EQ(record.secondDistance, 32.0f);
        EXPECT_FLOAT_EQ(record.radius, 1536.0f);
        EXPECT_EQ(record.maxPlaces, 2000);
    }
    HOBJECT blocker = WorldTree::Find("blokada_postaci");
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->m_nFlags2 & OF2_ENEMY_BLOCKER, OF2_ENEMY_BLOCKER);
    EXPECT_EQ(blocker->m_nFlags & (OF_VISIBLE | OF_COLLIDE | NOINTERSECT), OF_COLLIDE);
    const EMesh* mat = WorldTree::MeshOf(blocker);
    ASSERT_NE(mat, nullptr);
    EXPECT_NEAR(mat->m_vWorldMin.y, 0.0f, 0.01f);
    EXPECT_NEAR(mat->m_vWorldMax.y, 4.0f, 0.01f);
    EXPECT_NEAR(mat->m_vWorldMax.x - mat->m_vWorldMin.x, 256.0f, 0.01f);
    EXPECT_NEAR(mat->m_vWorldMax.z - mat->m_vWorldMin.z, 256.0f, 0.01f);

    ObjectDesc probe;
    probe.type = OT_MESH;
    std::snprintf(probe.fileName, sizeof probe.fileName, "%s", "prefabs\\special\\postac.x");
    probe.flags = NOINTERSECT;
    const EMesh* box = WorldTree::MeshOf(Engine.AddObject(&probe));
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->m_vWorldMin.x, -24.0f, 0.01f);
    EXPECT_NEAR(box->m_vWorldMin.y, -55.0f, 0.01f);
    EXPECT_NEAR(box->m_vWorldMin.z, -24.0f, 0.01f);
    EXPECT_NEAR(box->m_vWorldMax.x, 24.0f, 0.01f);
    EXPECT_NEAR(box->m_vWorldMax.y, 55.0f, 0.01f);
    EXPECT_NEAR(box->m_vWorldMax.z, 24.0f, 0.01f);
}

TEST_F(SampleWorld, SwitchingToItAgainGivesTheSameWorld) {
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\test.w"));
    const int first = Engine.GetObjectCount();
    Engine.StartWorld("WORLDS\\TEST.W");
    ASSERT_TRUE(Engine.ProcessStartWorld(Engine.WorldToStart()));
    EXPECT_EQ(Engine.GetObjectCount(), first);
    EXPECT_FALSE(WorldMgr.m_bLoadError);
}

TEST_F(SampleWorld, AWorldNameLeavingTheTreeIsNotOpened) {
    tree.Write("outside.w", "mesh meshes\\testroom\\floor.x\n");
    EXPECT_FALSE(Engine.ProcessStartWorld("worlds\\..\\..\\outside.w"));
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}
