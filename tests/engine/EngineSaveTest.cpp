// The engine's block of a saved game: its layout byte by byte with and
// without each optional record, a save read back onto the world it came from
// giving the same bytes again (small worlds and the sample world with its
// bodies and soldiers), the world made to match the save, and damaged blocks
// refused with the world left as it was.
#include "engine/EEngine.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Bytes.h"
#include "skin/ESkinMesh.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/world/WorldTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets in a block whose first object is a mesh without optional records.
constexpr size_t kSlot = 1;                       // the slot follows the object's mark
constexpr size_t kTrigger = kSlot + 2592;         // 2593
constexpr size_t kRotation = kTrigger + 4;        // 2597
constexpr size_t kScale = kRotation + 116;        // 2713
constexpr size_t kBlinkingPresent = kScale + 12;  // 2725, then sound, effect, action, death
constexpr size_t kBodyParams = kBlinkingPresent + 5;        // 2730
constexpr size_t kPhysicsPresent = kBodyParams + 1616;      // 4346
constexpr size_t kLightControlPresent = kPhysicsPresent + 1;  // 4347, for a mesh without a body
constexpr size_t kPlainMeshBlock = kLightControlPresent + 1 + 1 + 16;   // 4365 with the end mark and trailer

Bytes SaveWorld() {
    Bytes bytes;
    test::MemoryStream f;
    Engine.Save(f);
    bytes = f.Bytes();
    return bytes;
}

bool LoadWorld(const Bytes& bytes) {
    test::MemoryStream f;
    if (!bytes.empty()) f.Writer().WriteBytes(bytes.data(), bytes.size());
    f.Rewind();
    const bool loaded = Engine.Load(f);
    return loaded;
}

// "same", or where two blocks part.
std::string Difference(const Bytes& a, const Bytes& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return "same";
}

uint32_t U32At(const Bytes& b, size_t at) { return plat::LoadU32(b.data() + at); }
float F32At(const Bytes& b, size_t at) {
    float f;
    const uint32_t bits = U32At(b, at);
    std::memcpy(&f, &bits, 4);
    return f;
}
std::string TextAt(const Bytes& b, size_t at, size_t width) {
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    return std::string(p, strnlen(p, width));
}
void PutU32(Bytes& b, size_t at, uint32_t v) { plat::StoreU32(b.data() + at, v); }
void PutF32(Bytes& b, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(b, at, bits);
}
void PutF64(Bytes& b, size_t at, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    PutU32(b, at, uint32_t(bits));
    PutU32(b, at + 4, uint32_t(bits >> 32));
}

// Copies a folder of the sample data into the test tree: "" or what failed.
std::string CopySampleFolder(const std::filesystem::path& root, const char* folder) {
    const std::filesystem::path data(ZORV_SOURCE_DATA_DIR);
    const std::filesystem::path to = root / folder;
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    if (!ec)
        std::filesystem::copy(data / folder, to,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    return ec ? std::string(folder) + ": " + ec.message() : std::string();
}


bool ConsoleHas(const std::string& text) { return worldtest::WorldTree::ConsoleHas(text); }
// Among the last few console lines (a long line is wrapped over several).
bool RecentLinesHave(const std::string& text) {
    for (int back = 0; back < 4; ++back)
        if (test::EngineTree::Line(back).find(text) != std::string::npos) return true;
    return false;
}

// A small world on the test tree: meshes are the test box, bodies are built
// from the box prefab.
class SaveTree : public test::EngineTree {
public:
    SaveTree() {
        Write("prefabs/special/rigidbody_box.x", meshtest::BoxX({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
        RigidBodySimulation.Init();
        EngineTestAccess::FrameTime() = 1.0f / 60.0f;
    }

    // An object the world file made.
    static HOBJECT AddWorld(int32_t type, const char* name, const Vec3& at, const char* file = "box.x") {
        HOBJECT h = Add(type, file);
        if (!h) return nullptr;
        h->m_bWorldObject = 1;
        // As the world file's lines set them.
        Engine.SetObjectFlags(h, h->m_nFlags, 0xFFFFFFFFu);
        Engine.SetObjectName(h, name);
        Engine.SetObjectPosition(h, &at);
        return h;
    }
    // A mesh with a loose box body.
    static HOBJECT AddBody(const char* name, const Vec3& at, const char* file = "box.x") {
        HOBJECT h = AddWorld(OT_MESH, name, at, file);
        RigidBodyPhysicsParams params;
        params.bodyKind = 1;
        Engine.SetRigidBodyParams(h, &params);
        h->pPhysicsBody = RigidBodySimulation.AddObject(h);
        return h;
    }
    static void Step(int frames) {
        for (int i = 0; i < frames; ++i) RigidBodySimulation.Update();
    }
};

// One optional record: how to give it to an object, how to take it away, its
// size, and what its bytes hold at known offsets.
struct RecordCase {
    const char* name;
    size_t presence;   // the presence byte's offset when it is the object's only record
    size_t size;
    std::function<void(HOBJECT)> give;
    std::function<void(HOBJECT)> take;
    std::function<void(const Bytes&, size_t)> check;   // the bytes and the record's offset
};

std::vector<RecordCase> RecordCases() {
    return {
        {"blinking", kBlinkingPresent, 28,
         [](HOBJECT h) {
             LightBlinking b;
             b.SetOn(true);
             b.Set(LightBlinking::kLow, 0.25f);
             Engine.SetLightBlinking(h, &b);
         },
         [](HOBJECT h) { Engine.SetLightBlinking(h, nullptr); },
         [](const Bytes& b, size_t at) {
             EXPECT_EQ(b[at], 1);
             EXPECT_EQ(b[at + 1] | b[at + 2] | b[at + 3], 0) << "padding";
             EXPECT_EQ(F32At(b, at + 4), 0.25f);
             EXPECT_EQ(F32At(b, at + 12), 2.0f) << "the high intensity's default";
             EXPECT_EQ(F32At(b, at + 20), 1.0f) << "the period's default";
         }},
        {"sound", kBlinkingPresent + 1, 328,
         [](HOBJECT h) { Engine.SetObjectSound(h, "sounds\\hum.wav", 300.0f, "generator"); },
         [](HOBJECT h) { Engine.SetObjectSound(h, nullptr, 0, nullptr); },
         [](const Bytes& b, size_t at) {
             EXPECT_EQ(U32At(b, at), 0u) << "the sound handle";
             EXPECT_EQ(TextAt(b, at + 4, 256), "sounds\\hum.wav");
             EXPECT_EQ(F32At(b, at + 260), 300.0f);
             EXPECT_EQ(TextAt(b, at + 264, 64), "generator");
         }},
        {"effect name", kBlinkingPresent + 2, 64, [](HOBJECT h) { Engine.SetObjectFX(h, "dym_komin"); },
         [](HOBJECT h) { Engine.SetObjectFX(h, nullptr); },
         [](const Bytes& b, size_t at) {
             EXPECT_EQ(TextAt(b, at, 64), "dym_komin");
             EXPECT_EQ(b[at + 63], 0);
         }},
        {"action", kBlinkingPresent + 3, 3780,
         [](HOBJECT h) {
             ActionParams a;
             a.enabled = 1;
             a.doorAngle = 33.0f;
             a.camera.targetFov = 1.5f;
             SET(a.voiceOther, "witaj");
             a.multiCheckPoint = 1;
             Engine.SetActionParams(h, &a);
         },
         [](HOBJECT h) { Engine.SetActionParams(h, nullptr); },
         [](const Bytes& b, size_t at) {
             EXPECT_EQ(U32At(b, at), 1u);
             EXPECT_EQ(F32At(b, at + 2248), 33.0f) << "the door's angle";
             EXPECT_EQ(F32At(b, at + 3400 + 4), 1.5f) << "the camera's field of view";
             EXPECT_EQ(TextAt(b, at + 2672, 64), "estimate") << "the partner's phase on target";
             EXPECT_EQ(b[at + 3777], 1) << "the last field";
             EXPECT_EQ(b[at + 3778] | b[at + 3779], 0) << "padding";
         }},
        {"death", kBlinkingPresent + 4, 1720,
         [](HOBJECT h) {
             DeathParams d;
             d.enabled = 1;
             d.hitPoints = 7.0f;
             d.secondKindHurts = 0;
             SET(d.soundName, "sounds\\boom.wav");
             d.killOtherIfHpLessThanHp = 2.5f;
             Engine.SetDeathParams(h, &d);
         },
         [](HOBJECT h) { Engine.SetDeathParams(h, nullptr); },
         [](const Bytes& b, size_t at) {
             EXPECT_EQ(b[at], 1);
             EXPECT_EQ(b[at + 40], 1) << "bullets hurt";
             EXPECT_EQ(b[at + 42], 0) << "the second kind does not";
             EXPECT_EQ(F32At(b, at + 44), 7.0f);
             EXPECT_EQ(TextAt(b, at + 179, 256), "sounds\\boom.wav");
             EXPECT_EQ(F32At(b, at + 1716), 2.5f);
         }},
        {"light control", kLightControlPresent, 1156,
         [](HOBJECT h) {
             LightControlParams p;
             p.enabled = 1;
             SET(p.names[3], "lampa");
             Engine.SetLightControlParams(h, &p);
         },
         [](HOBJECT h) { Engine.SetLightControlParams(h, nullptr); },
         [](const Bytes& b, size_t at) {
             EXPECT_EQ(b[at], 1);
             EXPECT_EQ(TextAt(b, at + 2 + 3 * 32, 32), "lampa");
             for (size_t i = 1028; i < 1156; ++i) ASSERT_EQ(b[at + i], 0) << "the light handles at " << i;
         }},
    };
}

TEST(EngineSave, APlainMeshIsItsSlotItsPlacementAbsentRecordsAndItsBodyParameters) {
    SaveTree tree;
    HOBJECT h = SaveTree::AddWorld(OT_MESH, "skrzynia", {1, 2, 3});
    EngineObject.m_nDirectionPointer = 4;
    EngineObject.m_vDirectionPointer = {5, 6, 7};
    const Bytes b = SaveWorld();
    ASSERT_EQ(b.size(), kPlainMeshBlock);

    EXPECT_EQ(b[0], 1) << "an object follows";
    EXPECT_EQ(b[kSlot + 0], 1) << "used";
    EXPECT_EQ(U32At(b, kSlot + 4), uint32_t(h->m_nIndex));
    EXPECT_EQ(U32At(b, kSlot + 96), h->m_Pesel.time);
    EXPECT_EQ(U32At(b, kSlot + 104), h->m_Pesel.index);
    EXPECT_EQ(TextAt(b, kSlot + 108, 64), "skrzynia");
    EXPECT_EQ(TextAt(b, kSlot + 1502, 128), "box.x");
    EXPECT_EQ(U32At(b, kSlot + 1764), uint32_t(OT_MESH));
    EXPECT_EQ(U32At(b, kSlot + 1768), h->m_nFlags);
    EXPECT_EQ(b[kSlot + 1788], 1) << "a world object";
    EXPECT_EQ(F32At(b, kSlot + 1804), 1.0f);
    EXPECT_EQ(F32At(b, kSlot + 1812), 3.0f);
    EXPECT_EQ(U32At(b, kSlot + 2560), 256u) << "no laser";
    EXPECT_EQ(F32At(b, kSlot + 2280 + 156), 64.0f) << "the Bezier state's distance for turning";
    for (size_t pointer : {32u, 60u, 68u, 172u, 192u, 2208u})
        EXPECT_EQ(U32At(b, kSlot + pointer), 0u) << "pointer at " << pointer;

    EXPECT_EQ(U32At(b, kTrigger), 0xFFFFFFFFu) << "no trigger node";
    EXPECT_EQ(F32At(b, kRotation + 12), 1.0f) << "the identity quaternion's w";
    EXPECT_EQ(F32At(b, kScale), 1.0f);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(b[kBlinkingPresent + i], 0);
    EXPECT_EQ(U32At(b, kBodyParams), 0u) << "no body kind";
    EXPECT_EQ(F32At(b, kBodyParams + 4), 8.0f) << "the general value's default";
    EXPECT_EQ(b[kPhysicsPresent], 0) << "no body";
    EXPECT_EQ(b[kLightControlPresent], 0);
    EXPECT_EQ(b[kLightControlPresent + 1], 0) << "the end of the objects";
    EXPECT_EQ(U32At(b, kLightControlPresent + 2), 4u);
    EXPECT_EQ(F32At(b, kLightControlPresent + 2 + 12), 7.0f);

    // Read back onto the world it came from, it changes nothing.
    ASSERT_TRUE(LoadWorld(b));
    EXPECT_EQ(Difference(SaveWorld(), b), "same");
}

// A block the load would refuse is not written: the save reads its own block
// back first, and says which object and why; a stream that takes no bytes
// fails the save as well.
TEST(EngineSave, ABlockThatWouldNotLoadBackIsNotWrittenAndTheSaveFails) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::function<void(HOBJECT)> spoil;
    } cases[] = {
        {"a position", [nan](HOBJECT h) { h->m_vPosition.y = nan; }},
        {"a velocity", [inf](HOBJECT h) { h->m_vVelocity.x = inf; }},
        {"an orientation", [nan](HOBJECT h) { h->m_Rotation.quaternion.w = nan; }},
    };
    for (const Case& c : cases) {
        SaveTree tree;
        SaveTree::AddWorld(OT_MESH, "skrzynia", {1, 2, 3});
        HOBJECT h = SaveTree::AddWorld(OT_MESH, "beczka", {4, 5, 6});
        c.spoil(h);
        test::MemoryStream f;
        EXPECT_FALSE(Engine.Save(f)) << c.what;
        EXPECT_EQ(long(f.Bytes().size()), 0L) << c.what << ": nothing written";
        EXPECT_TRUE(RecentLinesHave("Engine.Save: the block would not load back at object 2: ")) << c.what;
    }

    SaveTree tree;
    SaveTree::AddWorld(OT_MESH, "skrzynia", {1, 2, 3});
    plat::ByteWriter full(nullptr, 0);   // takes no byte
    EXPECT_FALSE(Engine.Save(full));
}

TEST(EngineSave, EachOptionalRecordFollowsItsPresenceByteAndComesBack) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.name);
        SaveTree tree;
        HOBJECT h = SaveTree::AddWorld(OT_MESH, "skrzynia", {1, 2, 3});
        c.give(h);
        const Bytes b = SaveWorld();
        ASSERT_EQ(b.size(), kPlainMeshBlock + c.size);
        for (size_t at : {kBlinkingPresent, kBlinkingPresent + 1, kBlinkingPresent + 2, kBlinkingPresent + 3,
                          kBlinkingPresent + 4})
            if (at < c.presence) EXPECT_EQ(b[at], 0);
        EXPECT_EQ(b[c.presence], 1);
        c.check(b, c.presence + 1);

        // Taken away after the save, the load gives it back as it was.
        c.take(h);
        ASSERT_NE(Difference(SaveWorld(), b), "same");
        ASSERT_TRUE(LoadWorld(b));
        EXPECT_EQ(Difference(SaveWorld(), b), "same");
    }
}

TEST(EngineSave, SaveLoadSaveGivesTheSameBytesWithBodiesInMotionAndEveryRecord) {
    SaveTree tree;
    HOBJECT floor = SaveTree::AddWorld(OT_MESH, "floor", {0, -40, 0});
    HOBJECT crate = SaveTree::AddBody("crate", {0, 200, 0});
    HOBJECT barrel = SaveTree::AddWorld(OT_MESH, "barrel", {300, 0, 0});
    HOBJECT lamp = SaveTree::AddWorld(OT_LIGHT, "lamp", {0, 100, 0}, "");
    ASSERT_TRUE(floor && crate && barrel && lamp && crate->pPhysicsBody);
    for (const RecordCase& c : RecordCases()) c.give(barrel);
    barrel->m_fHP = 3.0f;   // hurt below its record's 7
    barrel->m_Action.doorAngle = 12.0f;
    barrel->m_nLightIndex = lamp->m_nIndex;
    LightBlinking blinking;
    Engine.SetLightBlinking(lamp, &blinking);
    const Vec3 push{0, 0, 800};
    const Vec3 at = crate->m_vPosition;
    RigidBodySimulation.ApplyImpulseFloat(crate, &at, &push);
    SaveTree::Step(5);
    const Bytes saved = SaveWorld();

    // The world goes on, then the save is loaded onto it.
    SaveTree::Step(20);
    barrel->m_fHP = 1.0f;
    Engine.SetObjectName(barrel, "renamed");
    Engine.SetObjectSound(barrel, nullptr, 0, nullptr);
    ASSERT_NE(Difference(SaveWorld(), saved), "same");
    ASSERT_TRUE(LoadWorld(saved));
    EXPECT_EQ(barrel->m_fHP, 3.0f) << "the saved hit points, not the record's";
    EXPECT_STREQ(barrel->m_szName, "barrel");
    EXPECT_EQ(Difference(SaveWorld(), saved), "same");
}

TEST(EngineSave, TheLoadMakesTheWorldMatchTheSaveAndLeavesRunTimeObjectsAlone) {
    SaveTree tree;
    HOBJECT kept = SaveTree::AddWorld(OT_MESH, "kept", {0, 0, 0});
    HOBJECT gone = SaveTree::AddBody("gone", {100, 50, 0});
    HOBJECT lamp = SaveTree::AddWorld(OT_LIGHT, "lamp", {0, 100, 0}, "");
    HOBJECT shell = SaveTree::Add(OT_MESH);   // made by the game while running
    Engine.SetObjectName(shell, "shell");
    Engine.SetObjectSound(gone, "sounds\\hum.wav", 300.0f, "");
    const PESEL gonePesel = gone->m_Pesel, lampPesel = lamp->m_Pesel, keptPesel = kept->m_Pesel;
    const Bytes saved = SaveWorld();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()), saved.size()).find("shell"), std::string::npos)
        << "run-time objects are not saved";

    Engine.DeleteObject(gone);
    Engine.DeleteObject(lamp);
    HOBJECT extra = SaveTree::AddWorld(OT_MESH, "extra", {0, 0, 500});
    ASSERT_TRUE(extra);
    ASSERT_TRUE(LoadWorld(saved));

    EXPECT_EQ(Engine.FindObject("extra"), nullptr) << "a world object the save does not hold is deleted";
    for (const PESEL& p : {gonePesel, lampPesel, keptPesel}) {
        HOBJECT h = Engine.FindObjectByPesel(p.time, p.random, p.index);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->m_bWorldObject, 1);
    }
    HOBJECT back = Engine.FindObject("gone");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_Pesel, gonePesel) << "made again with its PESEL";
    EXPECT_EQ(back->m_vPosition.x, 100.0f);
    EXPECT_TRUE(back->pPhysicsBody) << "with its body";
    ASSERT_TRUE(back->pObjectSound);
    EXPECT_STREQ(back->pObjectSound->file, "sounds\\hum.wav");
    ASSERT_TRUE(Engine.FindObject("lamp"));
    EXPECT_EQ(Engine.FindObject("lamp")->m_nType, OT_LIGHT);
    EXPECT_EQ(Engine.FindObject("kept"), kept);
    EXPECT_EQ(shell->m_bUsed, 1) << "the run-time object stays";
    EXPECT_STREQ(shell->m_szName, "shell");
    int worldObjects = 0;
    for (int i = 0; i < kMaxObjects; ++i) worldObjects += Engine.GetObject(i)->m_bUsed && Engine.GetObject(i)->m_bWorldObject;
    EXPECT_EQ(worldObjects, 3);
    for (int i = 0; i < kMaxObjects; ++i) ASSERT_EQ(Engine.GetObject(i)->m_bLoaded, 0) << "slot " << i;
}

TEST(EngineSave, AnObjectThatCannotBeMadeAgainIsReportedAndTheNextOneStillLoads) {
    SaveTree tree;
    HOBJECT lost = SaveTree::AddBody("lost", {0, 100, 0});
    HOBJECT next = SaveTree::AddBody("next", {300, 100, 0});
    ASSERT_TRUE(lost && next && lost->pPhysicsBody);
    Engine.SetObjectSound(lost, "sounds\\hum.wav", 300.0f, "");
    Bytes saved = SaveWorld();
    // Its model is gone since the save.
    std::memset(saved.data() + kSlot + 1502, 0, 128);
    std::memcpy(saved.data() + kSlot + 1502, "missing_lost.x", 14);

    Engine.DeleteObject(lost);
    Engine.SetObjectName(next, "renamed");
    const Vec3 moved{0, 0, 900};
    Engine.SetObjectPosition(next, &moved);
    ASSERT_TRUE(LoadWorld(saved));
    EXPECT_TRUE(ConsoleHas("Load: Nie powiodlo sie dodanie obiektu missing_lost.x"));
    EXPECT_EQ(Engine.FindObject("lost"), nullptr);
    EXPECT_STREQ(next->m_szName, "next") << "the records after the lost object's body were read in step";
    EXPECT_EQ(next->m_vPosition.x, 300.0f);
    EXPECT_EQ(next->m_vPosition.z, 0.0f);
}

TEST(EngineSave, ADoorTurnsToItsSavedAngleAndTheDirectionPointerComesBack) {
    SaveTree tree;
    HOBJECT door = SaveTree::AddWorld(OT_MESH, "drzwi", {0, 0, 0});
    ActionParams a;
    a.enabled = 1;
    a.door = 1;
    Engine.SetActionParams(door, &a);
    door->m_BaseRotation = ERotation{};
    door->m_Action.doorAngle = 90.0f;
    EngineObject.m_nDirectionPointer = 12;
    EngineObject.m_vDirectionPointer = {1, 2, 3};
    const Bytes saved = SaveWorld();

    door->m_Action.doorAngle = 0;
    const ERotation shut{};
    Engine.SetObjectRotation(door, &shut);
    EngineObject.m_nDirectionPointer = 0;
    EngineObject.m_vDirectionPointer = {};
    ASSERT_TRUE(LoadWorld(saved));
    // Turned by 90 degrees about (0, -1, 0): its forward axis is now -x.
    EXPECT_NEAR(door->m_Rotation.forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(door->m_Rotation.forward.z, 0.0f, 1e-5f);
    EXPECT_EQ(door->m_Action.doorAngle, 90.0f);
    EXPECT_EQ(EngineObject.m_nDirectionPointer, 12);
    EXPECT_EQ(EngineObject.m_vDirectionPointer.z, 3.0f);
}

TEST(EngineSave, ASecondSavedObjectOfOnePeselIsReported) {
    SaveTree tree;
    SaveTree::AddWorld(OT_MESH, "skrzynia", {0, 0, 0});
    const Bytes once = SaveWorld();
    ASSERT_EQ(once.size(), kPlainMeshBlock);
    const size_t objectBytes = kPlainMeshBlock - 17;
    Bytes twice(once.begin(), once.begin() + long(objectBytes));
    twice.insert(twice.end(), once.begin(), once.end());
    ASSERT_TRUE(LoadWorld(twice));
    EXPECT_TRUE(ConsoleHas("Juz jest obiekt PESEL! \"skrzynia\""));
    EXPECT_EQ(Engine.GetObjectCount(), 1);
    EXPECT_EQ(Difference(SaveWorld(), once), "same");
}

TEST(EngineSave, ASkinnedMeshWhoseModelIsNotLoadedCannotBeSteppedOverAndIsRefused) {
    SaveTree tree;
    HOBJECT soldier = SaveTree::AddWorld(OT_SKINMESH, "soldier", {0, 0, 0});
    HOBJECT crate = SaveTree::AddWorld(OT_MESH, "crate", {0, 0, 0});
    ASSERT_TRUE(soldier && crate);
    const Bytes saved = SaveWorld();
    // Its only instance gone, the model is released: nothing tells the size
    // of its saved block.
    Engine.DeleteObject(soldier);
    const Bytes without = SaveWorld();
    EXPECT_FALSE(LoadWorld(saved));
    EXPECT_TRUE(RecentLinesHave("Engine.Load: saved game refused at object 2")) << "at the soldier";
    EXPECT_EQ(Difference(SaveWorld(), without), "same");
}

TEST(EngineSave, FixedTextsComeBackEndedWhateverTheSaveHolds) {
    SaveTree tree;
    HOBJECT h = SaveTree::AddWorld(OT_MESH, "skrzynia", {0, 0, 0});
    ActionParams a;
    a.enabled = 1;
    Engine.SetActionParams(h, &a);
    Engine.SetObjectSound(h, "sounds\\hum.wav", 300.0f, "zmienna");
    Bytes b = SaveWorld();
    const size_t sound = kBlinkingPresent + 2;             // after the sound's presence byte
    const size_t action = sound + 328 + 1 + 1;              // after the effect's and the action's
    std::memset(b.data() + kSlot + 108, 'N', 64);           // the name
    std::memset(b.data() + sound + 4, 'F', 256);            // the sound's file
    std::memset(b.data() + sound + 264, 'V', 64);           // its variable
    std::memset(b.data() + action + 12, 'S', 32);           // the action's "if set" variable
    ASSERT_TRUE(LoadWorld(b));
    EXPECT_EQ(std::string(h->m_szName), std::string(63, 'N'));
    ASSERT_TRUE(h->pObjectSound && h->pActionParams);
    EXPECT_EQ(std::string(h->pObjectSound->file), std::string(255, 'F'));
    EXPECT_EQ(std::string(h->pObjectSound->variable), std::string(63, 'V'));
    EXPECT_EQ(std::string(h->pActionParams->ifSet), std::string(31, 'S'));
}

TEST(EngineSave, ADamagedOrShortBlockIsRefusedWithTheWorldUnchanged) {
    SaveTree tree;
    // The sample soldier, whose death folder gives it a rag doll.
    ASSERT_EQ(CopySampleFolder(tree.Root(), "models"), "");
    HOBJECT crate = SaveTree::AddBody("crate", {0, 100, 0});
    HOBJECT lamp = SaveTree::AddWorld(OT_LIGHT, "lamp", {0, 100, 0}, "");
    HOBJECT soldier = SaveTree::AddWorld(OT_SKINMESH, "soldier", {200, 0, 0}, "models\\zolnierz\\zolnierz.x");
    ASSERT_TRUE(crate && lamp && soldier && crate->pPhysicsBody);
    ASSERT_TRUE(static_cast<ESkinMesh*>(soldier->pObject)->m_pRagDoll) << test::EngineTree::Line(0);
    const Bytes good = SaveWorld();
    // In slot order: the crate with its body's whole block, the soldier with
    // its rag doll's block, the lamp.
    const size_t physics = kPhysicsPresent;
    const size_t soldierMark = physics + 1 + ERigidBodySimulation::kSaveContentBytes + 1;
    ASSERT_EQ(good[soldierMark], 1) << "the soldier follows the crate";
    const size_t soldierSkin = soldierMark + 1 + 2592 + 4 + 116 + 12 + 5 + 1;
    const size_t soldierNodes = static_cast<ESkinMesh*>(soldier->pObject)->m_iNumNodes;
    const size_t ragDollWord = soldierSkin + 652 + 301 * soldierNodes;
    ASSERT_EQ(U32At(good, ragDollWord), 1u) << "the rag doll's block follows";
    // The rag doll's fixed part, then its particles, distance constraints and
    // self-collision constraints, each list behind its count.
    const size_t ragDoll = ragDollWord + 4;
    const size_t particles = ragDoll + 291;
    const size_t distances = particles + 4 + 128 * size_t(U32At(good, particles));
    const size_t selfCollisions = distances + 4 + 136 * size_t(U32At(good, distances));
    ASSERT_GT(U32At(good, distances), 0u);
    const size_t lampMark = selfCollisions + 4 + 136 * size_t(U32At(good, selfCollisions));
    ASSERT_EQ(good[lampMark], 1) << "the lamp follows the soldier";
    const size_t lampSlot = lampMark + 1;
    ASSERT_EQ(good.size(), lampSlot + 2592 + 4 + 116 + 12 + 5 + 1 + 1 + 16);

    // The world goes on after the save, so that whatever a refused load took
    // over of the objects before the damage would show.
    SaveTree::Step(10);
    Engine.SetObjectName(crate, "moved");
    const Bytes before = SaveWorld();
    ASSERT_NE(Difference(before, good), "same");

    const int objects = Engine.GetObjectCount();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"cut inside the first slot", [](Bytes& b) { b.resize(1000); }},
        {"cut before the presence bytes", [](Bytes& b) { b.resize(kBlinkingPresent); }},
        {"cut inside the body parameters", [](Bytes& b) { b.resize(kBodyParams + 100); }},
        {"cut inside the physics block", [&](Bytes& b) { b.resize(physics + 2000); }},
        {"cut inside the skinned mesh's block", [&](Bytes& b) { b.resize(soldierSkin + 700); }},
        {"cut before the lamp", [&](Bytes& b) { b.resize(lampMark); }},
        {"cut before the end mark", [](Bytes& b) { b.resize(b.size() - 17); }},
        {"cut inside the direction pointer", [](Bytes& b) { b.resize(b.size() - 5); }},
        {"an object mark of 7", [](Bytes& b) { b[0] = 7; }},
        {"a presence byte of 2", [](Bytes& b) { b[kBlinkingPresent + 1] = 2; }},
        {"a physics present byte of 2", [&](Bytes& b) { b[physics] = 2; }},
        {"a light index of 17", [](Bytes& b) { PutU32(b, kSlot + 56, 17); }},
        {"a light index past the lights", [&](Bytes& b) { PutU32(b, lampSlot + 56, 3072); }},
        {"an ambient setting of 4", [](Bytes& b) { PutU32(b, kSlot + 48, 4); }},
        {"a fog setting of -1", [](Bytes& b) { PutU32(b, kSlot + 52, 0xFFFFFFFFu); }},
        {"an unknown type", [](Bytes& b) { PutU32(b, kSlot + 1764, 3); }},
        {"a light saved as a mesh", [&](Bytes& b) { PutU32(b, lampSlot + 1764, uint32_t(OT_MESH)); }},
        {"a mesh in a sprite's slot", [](Bytes& b) { PutU32(b, kSlot + 4, 3100); }},
        {"a position that is not a number", [&](Bytes& b) { PutF32(b, kSlot + 1808, nan); }},
        {"an orientation that is not a number", [&](Bytes& b) { PutF32(b, kRotation, nan); }},
        {"a slot orientation that is not a number", [&](Bytes& b) { PutF32(b, kSlot + 1840 + 20, nan); }},
        {"a scale that is not a number", [&](Bytes& b) { PutF32(b, kScale + 4, nan); }},
        {"a rag doll word of 2", [&](Bytes& b) { PutU32(b, ragDollWord, 2); }},
        {"a direction pointer that is not a number", [&](Bytes& b) { PutF32(b, b.size() - 4, nan); }},
        // Damage inside the blocks whose owners read them: the body's, the
        // skinned mesh's and its rag doll's.
        {"a body's clock that is not a number", [&](Bytes& b) { PutF64(b, physics + 2, nan); }},
        {"a body without mass", [&](Bytes& b) { PutF64(b, physics + 10, 0.0); }},
        {"an unknown last step code", [&](Bytes& b) { PutU32(b, physics + 1 + 4268, 3); }},
        {"a skinned mesh's aim that is not a number", [&](Bytes& b) { PutF64(b, soldierSkin + 4, nan); }},
        {"an unknown layer mode", [&](Bytes& b) { PutU32(b, soldierSkin + 634, 8); }},
        {"a node's matrix that is not a number", [&](Bytes& b) { PutF32(b, soldierSkin + 652 + 301 + 133, nan); }},
        {"a skinned block of an instance never created", [&](Bytes& b) { b[soldierSkin + 512] = 0; }},
        {"a rag doll's clock that is not a number", [&](Bytes& b) { PutF32(b, ragDoll + 228, nan); }},
        {"a rag doll particle's position that is not a number", [&](Bytes& b) { PutF32(b, particles + 4 + 64, nan); }},
        {"a rag doll's rest length that is not a number", [&](Bytes& b) { PutF32(b, distances + 4 + 128, nan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(LoadWorld(damaged));
        EXPECT_TRUE(RecentLinesHave("Engine.Load: saved game refused")) << test::EngineTree::Line(0);
        EXPECT_EQ(Difference(SaveWorld(), before), "same") << "the world is as it was";
        EXPECT_EQ(Engine.GetObjectCount(), objects);
    }
    // Undamaged, the same block is taken.
    ASSERT_TRUE(LoadWorld(good));
    EXPECT_EQ(Difference(SaveWorld(), good), "same");
}

// The sample world, with its meshes made by the tools, its bodies on the
// floor and its two soldiers.
class SampleWorldSave : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"meshes", "models", "prefabs", "scripts/mesh_sockets", "worlds"})
            ASSERT_EQ(CopySampleFolder(tree.Root(), folder), "");
        Engine.Init(nullptr);
    }

    static void RelistLights() {
        for (int i = kLightSlotsFirst; i < kSpriteSlotsFirst; ++i)
            if (Engine.GetObject(i)->m_bUsed) EngineObject.RebuildLitList(Engine.GetObject(i));
    }

    worldtest::WorldTree tree{true};
};

TEST_F(SampleWorldSave, SaveLoadSaveGivesTheSameBytesWithItsBodiesAndSoldiers) {
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\test.w"));
    // As the first frames prepare them: the meshes get their bodies.
    for (int i = 0; i < kMaxObjects; ++i) EngineObject.PrepareObjectForWorld(Engine.GetObject(i));
    int bodies = 0, soldiers = 0;
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || !h->m_bWorldObject) continue;
        bodies += h->pPhysicsBody != nullptr;
        soldiers += h->m_nType == OT_SKINMESH;
    }
    ASSERT_GT(bodies, 0);
    ASSERT_EQ(soldiers, 2);
    EngineTestAccess::FrameTime() = 0.02f;
    for (int frame = 0; frame < 10; ++frame) RigidBodySimulation.Update();
    // Loading rebuilds the bodies and their helper objects, and places each
    // body's object again, which refreshes the lighting's caches: the world is
    // taken as it stands after a load of its own save, and the lights list
    // their objects afresh before each save, as the frames keep doing.
    ASSERT_TRUE(LoadWorld(SaveWorld()));
    for (int frame = 0; frame < 10; ++frame) RigidBodySimulation.Update();
    RelistLights();
    const Bytes saved = SaveWorld();

    // The world goes on: a crate is kicked, the door renamed and swung.
    HOBJECT crate = worldtest::WorldTree::Find("crate1");
    HOBJECT door = worldtest::WorldTree::Find("door1");
    ASSERT_TRUE(crate && door && crate->pPhysicsBody);
    const Vec3 kick{0, 3000, 3000};
    const Vec3 at = crate->m_vPosition;
    RigidBodySimulation.ApplyImpulseFloat(crate, &at, &kick);
    for (int frame = 0; frame < 30; ++frame) RigidBodySimulation.Update();
    Engine.SetObjectName(door, "moved");
    door->m_Action.doorAngle = 40.0f;
    ASSERT_NE(Difference(SaveWorld(), saved), "same");
    const int objects = Engine.GetObjectCount();
    ASSERT_TRUE(LoadWorld(saved));
    EXPECT_EQ(Engine.GetObjectCount(), objects);
    RelistLights();
    EXPECT_STREQ(door->m_szName, "door1");
    EXPECT_EQ(Difference(SaveWorld(), saved), "same");
}

}  // namespace

// An unlinked object keeps the names of the parent it last hung from; a load
// gives it back the names it was saved with (none here), so loading a save
// and then the game as it was gives the game's own bytes again.
TEST(EngineSave, AnUnlinkedObjectTakesBackTheParentNamesItWasSavedWith) {
    SaveTree tree;
    HOBJECT box = SaveTree::AddWorld(OT_MESH, "box", {0, 0, 0});
    ASSERT_TRUE(box);
    const Bytes saved = SaveWorld();
    // Linked by name and let go again: the names stay on the object.
    CopyText(box->m_szParentObject, sizeof box->m_szParentObject, "hook");
    CopyText(box->m_szParentSocket, sizeof box->m_szParentSocket, "chain");
    Engine.LinkObjectBySocket(box, false, nullptr, nullptr);
    ASSERT_TRUE(LoadWorld(saved));
    HOBJECT back = Engine.FindObject("box");
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->m_szParentObject, "");
    EXPECT_STREQ(back->m_szParentSocket, "");
    EXPECT_EQ(Difference(SaveWorld(), saved), "same");
}

namespace {

// The last few console lines joined again, oldest first (a long line is
// wrapped over several).
std::string RecentText() {
    std::string text;
    for (int back = 5; back >= 0; --back) text += test::EngineTree::Line(back);
    return text;
}

// The offset of the one place in the block that holds the float.
size_t OffsetOfFloat(const Bytes& b, float marker) {
    size_t found = b.size();
    for (size_t at = 0; at + 4 <= b.size(); ++at)
        if (F32At(b, at) == marker) {
            if (found != b.size()) return b.size();   // twice: no single place
            found = at;
        }
    return found;
}

} // namespace

TEST(EngineSave, NumbersNoSaveCouldMeanRefuseTheBlockWithALineNamingTheValue) {
    SaveTree tree;
    HOBJECT h = SaveTree::AddWorld(OT_MESH, "skrzynia", {10, 20, 30});
    ASSERT_TRUE(h);
    // Each value a marker that the block holds once, to find where it lies.
    h->m_vVelocity = Vec3{0, 0, 1234.5f};
    LightBlinking blinking;
    blinking.SetOn(true);
    blinking.Set(LightBlinking::kLow, 0.3125f);
    Engine.SetLightBlinking(h, &blinking);
    Engine.SetObjectSound(h, "sounds\\hum.wav", 321.5f, "");
    ActionParams action;
    action.enabled = 1;
    action.moving[4] = 432.25f;
    action.giveActionDelay = 2.625f;
    action.doorSpeed = 71.5f;
    Engine.SetActionParams(h, &action);
    DeathParams death;
    death.enabled = 1;
    death.addSpeed[1] = 65.75f;
    death.destroyOtherPause = 1.375f;
    Engine.SetDeathParams(h, &death);
    h->m_Action.timeSinceStart = 3.875f;
    RigidBodyPhysicsParams body;
    body.frictionCoef = 0.8125f;
    Engine.SetRigidBodyParams(h, &body);
    const Bytes good = SaveWorld();
    ASSERT_FALSE(good.empty());
    const float huge = 3.4e38f, inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        const char* name;
        float marker;   // the value replaced; 0: the place below
        size_t at;
        float damage;
        const char* line;
    } cases[] = {
        {"a position far out of the world", 0, kSlot + 1804 + 8, huge, "the object's position 3.4e+38 is not within"},
        {"a position of -2.1e9", 0, kSlot + 1804, -2.1e9f, "the object's position -2.1e+09 is not within"},
        {"a base position of 1e7", 0, kSlot + 1792, 1e7f, "the object's base position 1e+07"},
        {"a speed past the world's reach", 1234.5f, 0, 1e30f, "the object's velocity 1e+30 is not within"},
        {"a blinking value of infinity", 0.3125f, 0, inf, "the blinking record holds a number that is not finite"},
        {"a blinking value of 1e30", 0.3125f, 0, 1e30f, "the object's blinking's value 1e+30 is not within"},
        {"a negative sound range", 321.5f, 0, -5.0f, "the object's sound's range -5 is not within 0 .. 1e+06"},
        {"an action's distance of 1e30", 432.25f, 0, 1e30f, "the object's action's distance 1e+30"},
        {"an action's delay that is not a number", 2.625f, 0, nan, "the action record holds a number that is not finite"},
        {"an action's delay of 4.29e9 s", 2.625f, 0, 4.29e9f, "the object's action's delay 4.29e+09"},
        {"a door's speed of 1e20 degrees", 71.5f, 0, 1e20f, "the object's door's or knob's angle 1e+20"},
        {"a death's added speed of 1e20", 65.75f, 0, 1e20f, "the object's death's added speed 1e+20"},
        {"a death's pause of -1e9 s", 1.375f, 0, -1e9f, "the object's death's delay -1e+09"},
        {"an action's running time of 1e9 s", 3.875f, 0, 1e9f, "the object's action's timer 1e+09 is not within -1e+07"},
        {"a body's friction that is not a number", 0.8125f, 0, nan, "the mesh's body value is not a finite number"},
        {"a direction pointer past the world", 0, good.size() - 8, 5e8f, "the direction pointer's position 5e+08"},
    };
    // The slot keeps the base position at 1792 and the position at 1804.
    ASSERT_EQ(F32At(good, kSlot + 1792), 10.0f);
    ASSERT_EQ(F32At(good, kSlot + 1804), 10.0f);
    const Bytes before = SaveWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t at = c.marker != 0 ? OffsetOfFloat(good, c.marker) : c.at;
        ASSERT_LT(at, good.size()) << "the marker lies once in the block";
        Bytes damaged = good;
        PutF32(damaged, at, c.damage);
        EXPECT_FALSE(LoadWorld(damaged));
        EXPECT_TRUE(RecentLinesHave("Engine.Load: saved game refused")) << test::EngineTree::Line(0);
        EXPECT_NE(RecentText().find(std::string("Engine.Load: saved game refused at object 1: ") + c.line),
                  std::string::npos)
            << RecentText();
        EXPECT_EQ(Difference(SaveWorld(), before), "same") << "nothing of the block was taken";
        EXPECT_EQ(h->m_vPosition, (Vec3{10, 20, 30}));
    }
    // Undamaged, and at the edge of the world, the block is taken.
    Bytes edge = good;
    PutF32(edge, kSlot + 1804, -1.0e6f);
    PutF32(edge, OffsetOfFloat(good, 1234.5f), 9.0e5f);
    PutF32(edge, OffsetOfFloat(good, 3.875f), 2.0e5f);   // an action running for more than a day
    ASSERT_TRUE(LoadWorld(edge)) << test::EngineTree::Line(0);
    EXPECT_EQ(h->m_vPosition.x, -1.0e6f);
    EXPECT_EQ(h->m_vVelocity.z, 9.0e5f);
    EXPECT_EQ(h->m_Action.timeSinceStart, 2.0e5f);
    ASSERT_TRUE(LoadWorld(good));
    EXPECT_EQ(Difference(SaveWorld(), good), "same");
}
