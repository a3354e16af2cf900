// The engine object table: slot ranges, reuse, limits, lookup, flag words and
// the clean-up a deletion makes in every component that knew the object.
#include "engine/EEngine.h"
#include "engine/ELight.h"
#include "engine/EProjector.h"
#include "physics/ERigidBodySimulation.h"
#include "render/CFX.h"
#include "render/SpriteMgr.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/ui/PanelTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::EngineTree;

struct RangeCase {
    int32_t type;
    int first;
    int end;
    int32_t* counter;
};

TEST(ObjectTable, EachTypeLivesInItsRange) {
    EngineTree tree;
    const RangeCase cases[] = {
        {OT_MESH, 0, 2048, &g_nMeshSlotsEnd},         {OT_SKINMESH, 2048, 2560, &g_nSkinSlotsEnd},
        {OT_LIGHT, 2560, 3072, &g_nLightSlotsEnd},    {OT_PROJECTOR, 2560, 3072, &g_nLightSlotsEnd},
        {OT_SPRITE, 3072, 4096, &g_nSpriteSlotsEnd},
    };
    for (const RangeCase& c : cases) {
        HOBJECT h = EngineTree::Add(c.type);
        ASSERT_NE(h, nullptr) << c.type;
        EXPECT_GE(h->m_nIndex, c.first) << c.type;
        EXPECT_LT(h->m_nIndex, c.end) << c.type;
        EXPECT_EQ(h, &Engine.Objects()[h->m_nIndex]);
        EXPECT_EQ(h->m_nIndexCopy, h->m_nIndex);
        EXPECT_EQ(h->m_Pesel.index, uint32_t(h->m_nIndex));
        EXPECT_EQ(*c.counter, h->m_nIndex + 1) << c.type;
        EXPECT_EQ(h->m_nLightIndex, kNoLight);
        EXPECT_EQ(h->m_nLaserIndex, kNoLaser);
    }
    EXPECT_EQ(Engine.GetObjectCount(), 5);
    // The light and the projector share their range.
    EXPECT_EQ(Engine.Objects()[2560].m_nType, OT_LIGHT);
    EXPECT_EQ(Engine.Objects()[2561].m_nType, OT_PROJECTOR);
}

TEST(ObjectTable, NewObjectDefaults) {
    EngineTree tree;
    HOBJECT light = EngineTree::Add(OT_LIGHT);
    EXPECT_TRUE(light->m_bHasLitList);
    EXPECT_TRUE(light->m_bLightOn);
    EXPECT_FLOAT_EQ(light->m_fRange, 320.0f);
    EXPECT_FLOAT_EQ(light->m_fPower, 2.0f);
    EXPECT_FLOAT_EQ(light->m_fSurfaceDistance, 1.0f);
    EXPECT_EQ(light->m_vDiffuse, (Vec3{1, 1, 1}));
    EXPECT_EQ(light->m_Bezier.option1, 1);
    EXPECT_EQ(light->m_Bezier.option3, 1);
    EXPECT_FLOAT_EQ(light->m_Bezier.distanceToCalcRotation, 64.0f);
    EXPECT_FALSE(light->m_bWorldObject);

    // A mesh takes its payload's radius as its range; a projector without a
    // texture projects "latarka.tga".
    EXPECT_FLOAT_EQ(EngineTree::Add(OT_MESH)->m_fRange, 50.0f);
    HOBJECT projector = EngineTree::Add(OT_PROJECTOR, "");
    char texture[128];
    Engine.GetProjectorTexture(projector, texture, sizeof texture);
    EXPECT_STREQ(texture, "latarka.tga");
    EXPECT_FLOAT_EQ(projector->m_fCone, 1.5707964f);
}

TEST(ObjectTable, FullMeshRangeRefusesWhileOthersStillAccept) {
    EngineTree tree;
    for (int i = 0; i < 2048; ++i) ASSERT_NE(EngineTree::Add(OT_MESH), nullptr) << i;
    EXPECT_EQ(EngineTree::Add(OT_MESH), nullptr);
    EXPECT_EQ(EngineTree::Line(0), "*** Over Objects Limit!");
    EXPECT_EQ(Engine.GetObjectCount(), 2048);
    EXPECT_NE(EngineTree::Add(OT_SKINMESH), nullptr);
    EXPECT_NE(EngineTree::Add(OT_LIGHT), nullptr);
    EXPECT_NE(EngineTree::Add(OT_SPRITE), nullptr);
}

TEST(ObjectTable, FirstFreeSlotIsReused) {
    EngineTree tree;
    HOBJECT a = EngineTree::Add(OT_MESH);
    HOBJECT b = EngineTree::Add(OT_MESH);
    HOBJECT c = EngineTree::Add(OT_MESH);
    Engine.DeleteObject(b);
    Engine.DeleteObject(a);
    EXPECT_EQ(EngineTree::Add(OT_MESH), a);
    EXPECT_EQ(EngineTree::Add(OT_MESH), b);
    EXPECT_EQ(EngineTree::Add(OT_MESH)->m_nIndex, c->m_nIndex + 1);
}

TEST(ObjectTable, EndCounterDropsPastFreeSlotsOnlyFromTheTop) {
    EngineTree tree;
    HOBJECT s[4];
    for (HOBJECT& h : s) h = EngineTree::Add(OT_SKINMESH);
    Engine.DeleteObject(s[1]);
    EXPECT_EQ(g_nSkinSlotsEnd, 2052);   // a lower slot leaves it alone
    Engine.DeleteObject(s[2]);
    Engine.DeleteObject(s[3]);
    EXPECT_EQ(g_nSkinSlotsEnd, 2049);   // past both free slots below the top
    Engine.DeleteObject(s[0]);
    EXPECT_EQ(g_nSkinSlotsEnd, 2048);   // never below the range's first slot
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}

TEST(ObjectTable, FailedPayloadLeavesTheSlotFree) {
    EngineTree tree;
    EXPECT_EQ(EngineTree::Add(OT_MESH, "missing.x"), nullptr);
    EXPECT_EQ(EngineTree::Line(0), "Mesh Nie Created! missing.x");
    EXPECT_FALSE(Engine.Objects()[0].m_bUsed);
    EXPECT_EQ(g_nMeshSlotsEnd, 0);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
    EXPECT_EQ(EngineTree::Add(OT_MESH)->m_nIndex, 0);
    EXPECT_EQ(Engine.AddObject(nullptr), nullptr);
}

TEST(ObjectTable, FindObjectByNameAndPesel) {
    EngineTree tree;
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    HOBJECT light = EngineTree::Add(OT_LIGHT);
    HOBJECT sprite = EngineTree::Add(OT_SPRITE);
    Engine.SetObjectName(mesh, "Drzwi");
    Engine.SetObjectName(light, "lampa");
    Engine.SetObjectName(sprite, "iskra");

    EXPECT_EQ(Engine.FindObject("DRZWI"), mesh);
    EXPECT_EQ(Engine.FindObject("Lampa", true), light);
    EXPECT_EQ(Engine.FindObject("iskra"), nullptr);   // sprites are never found
    EXPECT_EQ(Engine.FindObject(""), nullptr);        // nor unnamed objects
    EXPECT_EQ(Engine.FindObject(nullptr), nullptr);

    // Names are cut to 63 characters.
    std::string longName(100, 'n');
    Engine.SetObjectName(mesh, longName.c_str());
    EXPECT_EQ(std::string(mesh->m_szName), std::string(63, 'n'));

    uint32_t t = 0, r = 0, i = 0;
    Engine.GetObjectPesel(light, &t, &r, &i);
    EXPECT_EQ(Engine.FindObjectByPesel(t, r, i), light);
    EXPECT_EQ(Engine.FindObjectByPesel(t, r + 1, i), nullptr);
    uint32_t st = 0, sr = 0, si = 0;
    Engine.GetObjectPesel(sprite, &st, &sr, &si);
    EXPECT_EQ(Engine.FindObjectByPesel(st, sr, si), nullptr);
}

TEST(ObjectTable, TwoObjectsOfOneMillisecondHaveDifferentPesels) {
    EngineTree tree;
    plat::SetMillisecondsSource([] { return uint32_t(777); });
    HOBJECT a = EngineTree::Add(OT_MESH);
    HOBJECT b = EngineTree::Add(OT_MESH);
    plat::SetMillisecondsSource({});
    EXPECT_EQ(a->m_Pesel.time, 777u);
    EXPECT_EQ(b->m_Pesel.time, 777u);
    EXPECT_NE(a->m_Pesel, b->m_Pesel);
}

struct FlagCase {
    uint32_t start, value, mask, expected;
    bool visible;
};

TEST(ObjectTable, FlagWordsAreSetUnderTheirMask) {
    EngineTree tree;
    const FlagCase cases[] = {
        {0x0D, 0x00, 0x01, 0x0C, false},   // hide
        {0x0C, 0x01, 0x01, 0x0D, true},    // show
        {0x0D, 0xFF, 0x10, 0x1D, true},    // only the masked bit changes
        {0x0D, 0x80, 0xFFFFFFFF, 0x80, false},
        {0xFF, 0x00, 0x00, 0xFF, true},    // an empty mask changes nothing
    };
    for (const FlagCase& c : cases) {
        HOBJECT light = EngineTree::Add(OT_LIGHT, "", c.start);
        Engine.SetObjectFlags(light, c.value, c.mask);
        uint32_t flags = 0;
        Engine.GetObjectFlags(light, &flags);
        EXPECT_EQ(flags, c.expected) << std::hex << c.start << " " << c.value << " " << c.mask;
        EXPECT_EQ(light->m_bVisible != 0, c.visible);
        EXPECT_EQ(light->m_bLightOn != 0, c.visible);   // a light switches with its visible bit
        EXPECT_EQ(static_cast<ELight*>(light->pObject)->m_bOn, c.visible);
        Engine.DeleteObject(light);
    }

    HOBJECT h = EngineTree::Add(OT_SPRITE);
    Engine.SetObjectFlags2(h, 0xF0, 0x30);
    Engine.SetObjectKind(h, KIND_ITEM | KIND_INVISIBLE_IN_GAME, KIND_INVISIBLE_IN_GAME);
    uint32_t flags2 = 0, kind = 0;
    Engine.GetObjectFlags2(h, &flags2);
    Engine.GetObjectKind(h, &kind);
    EXPECT_EQ(flags2, 0x30u);
    EXPECT_EQ(kind, KIND_INVISIBLE_IN_GAME);
    EXPECT_EQ(SpriteMgr::RecordOf(h)->spriteFlags, 0x30u);   // the sprite gets its words

    // Turning the collision bit on recomputes a mesh's transform; keeping it on does not.
    // The object is moved behind the engine's back, so only a recomputed
    // transform brings the mesh along.
    HOBJECT mesh = EngineTree::Add(OT_MESH, "box.x", OF_VISIBLE);
    auto* payload = static_cast<EMesh*>(mesh->pObject);
    mesh->m_vPosition = Vec3{5, 0, 0};
    Engine.SetObjectFlags(mesh, OF_COLLIDE, OF_COLLIDE);
    EXPECT_EQ(payload->m_vPosition, (Vec3{5, 0, 0}));
    mesh->m_vPosition = Vec3{7, 0, 0};
    Engine.SetObjectFlags(mesh, OF_COLLIDE, OF_COLLIDE);
    EXPECT_EQ(payload->m_vPosition, (Vec3{5, 0, 0}));

    // A null handle does nothing.
    Engine.SetObjectFlags(nullptr, 1, 1);
    uint32_t untouched = 5;
    Engine.GetObjectFlags(nullptr, &untouched);
    EXPECT_EQ(untouched, 5u);
}

TEST(ObjectTable, PlacementReachesThePayload) {
    EngineTree tree;
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    const Vec3 p{1, 2, 3};
    const ERotation r(0.5f, 0, 0);
    Engine.SetObjectPositionAndRotation(mesh, &p, &r);
    Engine.SetObjectScale(mesh, 2, 3, 4);
    auto* payload = static_cast<EMesh*>(mesh->pObject);
    EXPECT_EQ(payload->m_vPosition, p);
    EXPECT_EQ(payload->m_qBaseOrientation, r.quaternion);
    EXPECT_EQ(payload->m_vScale, (Vec3{2, 3, 4}));
    EXPECT_FLOAT_EQ(payload->m_mWorld.m[3][0], 1.0f);   // the transform places it
    EXPECT_EQ(mesh->m_vBasePosition, p);
    float x = 0, y = 0, z = 0;
    Engine.GetObjectScale(mesh, &x, &y, &z);
    EXPECT_EQ((Vec3{x, y, z}), (Vec3{2, 3, 4}));

    // The keep-start flag moves the object but not its base.
    const Vec3 q{9, 9, 9};
    Engine.SetObjectPosition(mesh, &q, true);
    EXPECT_EQ(mesh->m_vPosition, q);
    EXPECT_EQ(mesh->m_vBasePosition, p);
}

TEST(ObjectTable, LightAndProjectorSettings) {
    EngineTree tree;
    HOBJECT projector = EngineTree::Add(OT_PROJECTOR, "swiatlo.tga");
    Engine.SetProjectorShadowMapSize(projector, 512);
    Engine.SetProjectorShadowMapSize(projector, 300);   // not a power of two in 16..2048
    Engine.SetProjectorShadowMapSize(projector, 4096);
    EXPECT_EQ(Engine.GetProjectorShadowMapSize(projector), 512);
    Engine.SetProjectorCone(projector, 0.75f);
    EXPECT_FLOAT_EQ(projector->m_fCone, 0.75f);

    HOBJECT sprite = EngineTree::Add(OT_SPRITE);
    Engine.SetSpriteColor(sprite, 1.0f, 0.5f, 0.0f, 2.0f);
    EXPECT_EQ(SpriteMgr::RecordOf(sprite)->color, 0xFF7F00FFu);

    // Mesh-only and light-only setters ignore other types.
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    Engine.SetLightRange(mesh, 99.0f);
    EXPECT_FLOAT_EQ(mesh->m_fRange, 50.0f);
    Engine.SetLightmapTexture(projector, "lm.tga");
    EXPECT_STREQ(Engine.GetLightmapTexture(projector), "");
    Engine.SetLightmapTexture(mesh, "lm.tga");
    EXPECT_STREQ(Engine.GetLightmapTexture(mesh), "lm.tga");
}

TEST(ObjectTable, ObjectSoundIsReplacedAndReleased) {
    EngineTree tree;
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    Engine.SetObjectSound(mesh, "sounds\\fan.wav", 512.0f, "fan_on");
    char file[256], variable[64];
    float range = 0;
    Engine.GetObjectSound(mesh, file, sizeof file, &range, variable, sizeof variable);
    EXPECT_STREQ(file, "sounds\\fan.wav");
    EXPECT_FLOAT_EQ(range, 512.0f);
    EXPECT_STREQ(variable, "fan_on");
    Engine.SetObjectSound(mesh, "", 0, nullptr);
    EXPECT_EQ(mesh->pObjectSound, nullptr);
    Engine.GetObjectSound(mesh, file, sizeof file, &range, variable, sizeof variable);
    EXPECT_STREQ(file, "");
    EXPECT_FLOAT_EQ(range, 0.0f);
}

TEST(ObjectTable, DeleteUnlinksSocketChildrenAndLeavesLitLists) {
    EngineTree tree;
    HOBJECT parent = EngineTree::Add(OT_SKINMESH);
    HOBJECT child = EngineTree::Add(OT_MESH);
    HOBJECT light = EngineTree::Add(OT_LIGHT);
    HOBJECT projector = EngineTree::Add(OT_PROJECTOR);
    child->m_bSocketLinked = 1;
    child->m_hSocketParent = parent;
    light->m_LitObjects[0] = parent;
    light->m_nLitCount = 1;
    child->m_nLightIndex = projector->m_nIndex;
    parent->m_nLightIndex = light->m_nIndex;

    Engine.DeleteObject(parent);
    EXPECT_FALSE(child->m_bSocketLinked);
    EXPECT_EQ(child->m_hSocketParent, nullptr);
    // No list keeps a handle to the freed slot (the light, in view since its
    // creation, rebuilt its list at once).
    for (HOBJECT lit : light->m_LitObjects) EXPECT_NE(lit, parent);
    EXPECT_EQ(test::CallCount("EEngineObject::RebuildLitList"), 1);   // the light that listed it, not the projector

    // A deleted light or projector is no longer any object's light.
    Engine.DeleteObject(projector);
    EXPECT_EQ(child->m_nLightIndex, kNoLight);
    Engine.DeleteObject(light);
    EXPECT_EQ(Engine.GetObjectCount(), 1);
}

TEST(ObjectTable, DeleteFreesEveryAttachedRecord) {
    EngineTree tree;
    HOBJECT mesh = EngineTree::Add(OT_MESH);
    Engine.SetObjectSound(mesh, "a.wav", 100, nullptr);
    LightBlinking blink;
    Engine.SetLightBlinking(mesh, &blink);
    Engine.SetObjectFX(mesh, "dym");
    ActionParams action;
    action.enabled = 1;
    Engine.SetActionParams(mesh, &action);
    LightControlParams control;
    control.enabled = 1;
    Engine.SetLightControlParams(mesh, &control);
    Engine.SetObjectName(mesh, "x");
    Engine.LinkObjectBySocket(mesh, true, "parent", "socket");   // before a world runs: pending
    ASSERT_NE(mesh->pPendingLinkObject, nullptr);
    const int index = mesh->m_nIndex;
    Engine.DeleteObject(mesh);
    // Leaks would show under the leak checker; the slot is cleared whole.
    const ObjectSlot& s = Engine.Objects()[index];
    EXPECT_FALSE(s.m_bUsed);
    EXPECT_EQ(s.pObjectSound, nullptr);
    EXPECT_EQ(s.pFXName, nullptr);
    EXPECT_EQ(s.pActionParams, nullptr);
    EXPECT_STREQ(s.m_szName, "");
    Engine.DeleteObject(mesh);   // a free slot does nothing
    Engine.DeleteObject(nullptr);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}

TEST(ObjectTable, DeleteClearsTheForcedCameraHandles) {
    EngineTree tree;
    HOBJECT from = EngineTree::Add(OT_MESH, "kamera.x", 0x0D);
    HOBJECT at = EngineTree::Add(OT_MESH);
    Engine.ForceCameraToLook(from, at);
    EXPECT_EQ(from->m_nFlags, NOINTERSECT);
    Engine.DeleteObject(from);
    Engine.DeleteObject(at);
    EXPECT_EQ(Engine.CameraFrom(), nullptr);
    EXPECT_EQ(Engine.CameraAt(), nullptr);

    // The next object in that slot keeps its own flags when the camera is
    // forced again: nothing writes the deleted object's saved flags into it.
    HOBJECT reuse = EngineTree::Add(OT_MESH, "beczka.x", 0x31);
    ASSERT_EQ(reuse, from);
    Engine.ForceCameraToLook(nullptr, nullptr);
    EXPECT_EQ(reuse->m_nFlags, 0x31u);
    Engine.PreRender();   // and the camera is not placed from a freed slot
    EXPECT_FALSE(Engine.CameraForced());
}

TEST(ObjectTable, ForcedCameraGivesTheFlagsBack) {
    EngineTree tree;
    HOBJECT from = EngineTree::Add(OT_MESH, "kamera.x", 0x0D);
    HOBJECT at = EngineTree::Add(OT_MESH);
    const Vec3 a{0, 0, 0}, b{0, 0, 100};
    Engine.SetObjectPosition(from, &a);
    Engine.SetObjectPosition(at, &b);
    Engine.ForceCameraToLook(from, at);
    EXPECT_FALSE(from->m_bVisible);
    EXPECT_EQ(PanelTestAccess::BlackFrames(), 3);
    Engine.PreRender();
    EXPECT_TRUE(Engine.CameraForced());
    EXPECT_NEAR(Camera.m_vForward.z, 1.0f, 1e-5);
    Engine.ForceCameraToLook(nullptr, nullptr);
    EXPECT_EQ(from->m_nFlags, 0x0Du);
    EXPECT_TRUE(from->m_bVisible);
    EXPECT_FLOAT_EQ(Panel.Fade(), 1.0f);
}

TEST(ObjectTable, DeleteWorldObjectsKeepsNonWorldMeshesAndSprites) {
    EngineTree tree;
    HOBJECT worldMesh = EngineTree::Add(OT_MESH);
    worldMesh->m_bWorldObject = 1;
    HOBJECT ownMesh = EngineTree::Add(OT_MESH);
    HOBJECT light = EngineTree::Add(OT_LIGHT);   // lights go whether or not they belong to the world
    HOBJECT sprite = EngineTree::Add(OT_SPRITE);
    Engine.DeleteWorldObjects(false);
    EXPECT_FALSE(worldMesh->m_bUsed);
    EXPECT_TRUE(ownMesh->m_bUsed);
    EXPECT_FALSE(light->m_bUsed);
    EXPECT_TRUE(sprite->m_bUsed);
    Engine.DeleteWorldObjects(true);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
}

TEST(ObjectTable, SocketLinksWaitForTheWorld) {
    EngineTree tree;
    HOBJECT child = EngineTree::Add(OT_MESH);
    Engine.LinkObjectBySocket(child, true, "rodzic", "uchwyt");
    EXPECT_FALSE(child->m_bSocketLinked);
    ASSERT_NE(child->pPendingLinkObject, nullptr);
    HOBJECT parent = EngineTree::Add(OT_MESH);
    Engine.SetObjectName(parent, "rodzic");
    EngineTestAccess::WorldLoaded() = true;
    // The stand-in meshes have no sockets: the link is refused with its line.
    Engine.ResolveSocketLinks();
    EXPECT_EQ(EngineTree::Line(0), "Tie: rodzic nie ma socketa uchwyt");
    EXPECT_FALSE(child->m_bSocketLinked);
    EXPECT_EQ(child->pPendingLinkObject, nullptr);
    // A parent not found keeps the names with no parent.
    Engine.LinkObjectBySocket(child, true, "nikt", "uchwyt");
    bool linked = false;
    char object[64], socket[64];
    Engine.GetObjectSocketLink(child, &linked, object, sizeof object, socket, sizeof socket);
    EXPECT_TRUE(linked);
    EXPECT_STREQ(object, "nikt");
    EXPECT_EQ(child->m_hSocketParent, nullptr);
    EngineTestAccess::WorldLoaded() = false;
}

// By handle the link holds at once, before and after a world is loaded, to
// that very object even when another one shares its name, and the socket is
// taken on trust: the stand-in meshes have none.
TEST(ObjectTable, SocketLinkByHandleTakesThatParent) {
    EngineTree tree;
    HOBJECT other = EngineTree::Add(OT_MESH);
    Engine.SetObjectName(other, "Wozny");
    HOBJECT parent = EngineTree::Add(OT_MESH);
    Engine.SetObjectName(parent, "wozny");
    HOBJECT child = EngineTree::Add(OT_MESH);
    for (bool worldLoaded : {false, true}) {
        SCOPED_TRACE(worldLoaded ? "world loaded" : "no world");
        EngineTestAccess::WorldLoaded() = worldLoaded;
        Engine.LinkObjectBySocket(child, false, nullptr, nullptr);
        Engine.LinkObjectBySocket(child, parent, "krzeslo");
        bool linked = false;
        char object[64], socket[64];
        Engine.GetObjectSocketLink(child, &linked, object, sizeof object, socket, sizeof socket);
        EXPECT_TRUE(linked);
        EXPECT_EQ(child->m_hSocketParent, parent);
        EXPECT_STREQ(object, "wozny");
        EXPECT_STREQ(socket, "krzeslo");
        EXPECT_EQ(child->pPendingLinkObject, nullptr);
    }
    // No parent: linked to nothing, the name it had kept.
    Engine.LinkObjectBySocket(child, nullptr, "oparcie");
    EXPECT_TRUE(child->m_bSocketLinked);
    EXPECT_EQ(child->m_hSocketParent, nullptr);
    EXPECT_STREQ(child->m_szParentObject, "wozny");
    EXPECT_STREQ(child->m_szParentSocket, "oparcie");
    EngineTestAccess::WorldLoaded() = false;
}

TEST(ObjectTable, PrecacheLeavesNoObject) {
    EngineTree tree;
    Engine.Precache("box.x", 4);
    Engine.Precache("iskra.tga", 2);
    Engine.Precache(nullptr, 4);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
    EXPECT_EQ(g_nMeshSlotsEnd, 0);
    EXPECT_EQ(g_nSpriteSlotsEnd, kSpriteSlotsFirst);
}

TEST(ObjectTable, BezierSpeedChangesContinueFromTheReachedFraction) {
    EngineTree tree;
    HOBJECT h = EngineTree::Add(OT_MESH);
    Engine.SpeedUpBezierMoving(h, 2.0f);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 3);
    h->m_Bezier.speedChangeDone = 1.0f;   // half-way
    Engine.SlowDownBezierMoving(h, 4.0f);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 2);
    EXPECT_FLOAT_EQ(h->m_Bezier.speedChangeDone, 2.0f);
    EXPECT_FLOAT_EQ(h->m_Bezier.speedChangeTotal, 4.0f);
    // Refused while the fourth state flag is set, unless option 3 allows it.
    h->m_Bezier.stateFlags[3] = 1;
    h->m_Bezier.option3 = 0;
    Engine.SpeedUpBezierMoving(h, 1.0f);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 2);
    Engine.SetBezierOption3(h, true);
    Engine.SpeedUpBezierMoving(h, 1.0f);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 3);
    EXPECT_EQ(h->m_Bezier.stateFlags[3], 0);
    Engine.StopBezierMoving(h);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 0);
}

}  // namespace

namespace {

TEST(ObjectTable, DeleteCascadeReachesEachComponentInOrder) {
    test::EngineTree tree;
    HOBJECT mesh = test::EngineTree::Add(OT_MESH);
    Engine.SetObjectSound(mesh, "a.wav", 100, nullptr);
    // A stand-in for the handle the sound manager would have given; the
    // effect is a live record of the effects' table, the body a real one in
    // its slot.
    static int sound;
    mesh->pObjectSound->handle = reinterpret_cast<strSound*>(&sound);
    Engine.SetObjectFX(mesh, "dym");   // before the world's frame 150: only named
    strFX& effect = FX.m_FX[7];
    effect.active = true;
    effect.slot = 7;
    CopyText(effect.name, sizeof effect.name, "dym");
    mesh->pLiveFX = &effect;
    ERigidBodySlot* body = RigidBodySimulation.TakeSlot(new ERigidBodyPhysics);
    mesh->pPhysicsBody = body;
    test::Calls().clear();
    Engine.DeleteObject(mesh);
    const std::vector<std::string> expected = {
        "EEngine::DeleteObject",        "CSoundMgr::StopSound",          "CSoundMgr::ReleaseSound",
        "CFX::RemoveFX",                "ERigidBodySimulation::RemoveObject", "EMesh::Destroy",
        "ECollisionMgr::RemoveObject",  "EIntersectSegment::Unregister",
    };
    EXPECT_EQ(test::Calls(), expected);
    EXPECT_FALSE(body->bUsed);
    EXPECT_EQ(mesh->pPhysicsBody, nullptr);

    // A sprite never was in the collision tables; a projector drops its finder.
    HOBJECT sprite = test::EngineTree::Add(OT_SPRITE);
    HOBJECT projector = test::EngineTree::Add(OT_PROJECTOR);
    static int finder;
    projector->pLightFinder = &finder;
    test::Calls().clear();
    Engine.DeleteObject(sprite);
    EXPECT_EQ(test::Calls(), (std::vector<std::string>{"EEngine::DeleteObject", "SpriteMgr::RemoveSprite"}));
    test::Calls().clear();
    Engine.DeleteObject(projector);
    EXPECT_EQ(test::CallIndex("ECollisionMgr::RemoveFinder"), 1);
}

}  // namespace
