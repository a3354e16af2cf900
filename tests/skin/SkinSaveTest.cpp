// The skinned mesh's saved block: its byte layout, a blend resumed after
// loading, a rag doll's block stepped over, and damaged or cut blocks refused.
#include "base/SavedBlock.h"
#include "platform/Bytes.h"
#include "tests/skin/SkinLayersSupport.h"
#include "tests/skin/SaveStreamSupport.h"
#include "tests/skin/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace skinlayers;
using skintest::SkinTree;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kFixed = 652;
constexpr size_t kPerNode = 301;
constexpr size_t kBlock = kFixed + kPerNode * NUM_NODES + 4;

using skintest::Stream;

Bytes Saved(const ESkinMesh& mesh) {
    Stream s;
    EXPECT_TRUE(mesh.SaveGame(s.f));
    return s.All();
}

bool Load(ESkinMesh& mesh, const Bytes& bytes) {
    Stream s(bytes);
    return mesh.LoadGame(s.f);
}

plat::ByteReader At(const Bytes& bytes, size_t offset) {
    return offset <= bytes.size() ? plat::ByteReader(bytes.data() + offset, bytes.size() - offset) : plat::ByteReader();
}
float F32At(const Bytes& b, size_t offset) { return At(b, offset).ReadF32(); }
double F64At(const Bytes& b, size_t offset) { return std::bit_cast<double>(At(b, offset).ReadU64()); }
uint32_t U32At(const Bytes& b, size_t offset) { return At(b, offset).ReadU32(); }

void PutU32(Bytes& b, size_t offset, uint32_t value) { plat::StoreU32(b.data() + offset, value); }
void PutF32(Bytes& b, size_t offset, float value) { PutU32(b, offset, std::bit_cast<uint32_t>(value)); }
void PutF64(Bytes& b, size_t offset, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    PutU32(b, offset, uint32_t(bits));
    PutU32(b, offset + 4, uint32_t(bits >> 32));
}

void AppendU32(Bytes& b, uint32_t value) {
    b.resize(b.size() + 4);
    PutU32(b, b.size() - 4, value);
}

// Gives every saved field of the mesh a value of its own.
void FillDistinctState(Rig& rig) {
    ESkinMesh& m = rig.mesh;
    m.m_fLastFrameTime = 0.02f;
    m.m_dAimX = 1.5;
    m.m_dAimXSpeed = 3.0;
    m.m_dRecoilY = 0.75;
    m.m_dDeathTime = 0.2;
    m.m_dSpare2 = -9.0;
    m.m_dFootTurnR = -2.25;
    m.m_Layers[0] = {3, 1, 0.125, 7.5, 1, 0.5, 0.25};
    m.m_Layers[1].iAnimation = 2;
    m.m_Layers[3].dBlendRemaining = 4.0;
    m.m_vPosition = {1, 2, 3};
    m.m_Rotation.SetYawPitchRoll(0.5f, 0, 0);
    m.m_vScale = {2, 2, 2};
    m.m_fRadius = 80;
    m.m_fCameraDistance = 12.5f;
    m.m_vMin = {-1, -2, -3};
    m.m_vMax = {4, 5, 6};
    m.m_iObjectFlags = 0x80000001u;
    m.m_iObjectFlags2 = 7;
    m.m_mWorld = MatrixTranslation(1, 2, 3);
    m.m_iLayerMode[0] = LAYER_PLAYING;
    m.m_iLayerMode[1] = LAYER_SWITCHED_OFF;
    m.m_iLayerMode[2] = LAYER_SWITCHED_OFF;
    m.m_iLayerMode[3] = LAYER_BLENDING;
    m.m_bShowSpheres = 1;
    for (int i = 0; i < NUM_NODES; ++i) {
        strSkinMeshNode& node = rig.nodes[i];
        node.vRagDollTarget = {float(i), 1, 2};
        node.iRagDollAxis = i % 3;
        node.bKeepBindPose = uint8_t(i & 1);
        node.qBlendFromR = TurnY(0.1f * float(i));
        node.mCombined = MatrixTranslation(float(i), 10.0f * float(i), 0);
        node.vCurS = {1, 1, 0.5f + float(i)};
    }
}

class SkinSave : public ::testing::Test {
protected:
    SkinTree tree;
    std::vector<std::unique_ptr<strSkinAnimation>> anims = MakeRigAnimations();
};

} // namespace

TEST_F(SkinSave, TheBlockIsWrittenFieldByFieldInItsFixedLayout) {
    Rig rig(anims);
    FillDistinctState(rig);
    const Bytes b = Saved(rig.mesh);
    ASSERT_EQ(b.size(), kBlock);

    EXPECT_EQ(F32At(b, 0), 0.02f);
    EXPECT_EQ(F64At(b, 4), 1.5);           // aim x
    EXPECT_EQ(F64At(b, 20), 3.0);          // aim x speed
    EXPECT_EQ(F64At(b, 60), 0.75);         // recoil y
    EXPECT_EQ(F64At(b, 100), -9.0);        // the second spare value
    EXPECT_EQ(F64At(b, 172), -2.25);       // the last of the 22
    // Layer 0 with its padding, then the next layers 48 bytes apart.
    EXPECT_EQ(U32At(b, 180), 3u);
    EXPECT_EQ(b[184], 1);
    EXPECT_EQ(b[185] | b[186] | b[187], 0);
    EXPECT_EQ(F64At(b, 188), 0.125);
    EXPECT_EQ(F64At(b, 196), 7.5);
    EXPECT_EQ(b[204], 1);
    for (size_t i = 205; i < 212; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(F64At(b, 212), 0.5);
    EXPECT_EQ(F64At(b, 220), 0.25);
    EXPECT_EQ(U32At(b, 228), 2u);
    EXPECT_EQ(F64At(b, 180 + 3 * 48 + 40), 4.0);
    // Transform and bounds.
    EXPECT_EQ(F32At(b, 372), 1.0f);
    EXPECT_EQ(F32At(b, 380), 3.0f);
    uint8_t rotation[ERotation::kBytes];
    rig.mesh.m_Rotation.ToBytes(rotation);
    EXPECT_EQ(std::memcmp(b.data() + 384, rotation, sizeof rotation), 0);
    EXPECT_EQ(F32At(b, 500), 2.0f);        // scale
    EXPECT_EQ(b[512], 0);                  // created
    EXPECT_EQ(F32At(b, 513), 80.0f);       // radius
    EXPECT_EQ(F32At(b, 517), 12.5f);       // camera distance
    EXPECT_EQ(F32At(b, 537), -1.0f);       // box minimum
    EXPECT_EQ(F32At(b, 557), 6.0f);        // box maximum z
    EXPECT_EQ(b[561], 1);                  // reserved byte
    EXPECT_EQ(U32At(b, 562), 0x80000001u);
    EXPECT_EQ(U32At(b, 566), 7u);
    EXPECT_EQ(F32At(b, 570 + 52), 2.0f);   // world matrix, row 3 column 1
    EXPECT_EQ(U32At(b, 634), uint32_t(LAYER_PLAYING));
    EXPECT_EQ(U32At(b, 646), uint32_t(LAYER_BLENDING));
    EXPECT_EQ(b[650], 1);                  // drawn in the editor
    EXPECT_EQ(b[651], 1);                  // spheres shown
    // The nodes, 301 bytes each, in table order.
    const size_t spine = kFixed + kPerNode * SPINE;
    EXPECT_EQ(F32At(b, spine), 1.0f);                      // rag-doll target x
    EXPECT_EQ(U32At(b, spine + 48), 1u);                   // rag-doll axis
    EXPECT_EQ(b[spine + 52], 1);                           // keep bind pose
    EXPECT_EQ(F32At(b, spine + 65 + 4), TurnY(0.1f).y);    // blend-from rotation
    EXPECT_EQ(F32At(b, spine + 197 + 52), 10.0f);          // combined matrix, row 3 column 1
    EXPECT_EQ(F32At(b, spine + 289 + 8), 1.5f);            // current scale z
    EXPECT_EQ(F32At(b, kFixed + kPerNode * LEG + 289 + 8), 4.5f);
    // Without a rag doll: the word 0 and nothing after it.
    EXPECT_EQ(U32At(b, kBlock - 4), 0u);

    // Read back into a fresh instance of the same model, it is the same state;
    // read twice, still the same.
    Rig other(anims);
    ASSERT_TRUE(Load(other.mesh, b));
    EXPECT_EQ(other.mesh.m_dFootTurnR, -2.25);
    EXPECT_EQ(other.mesh.m_Layers[0].dBlendRemaining, 0.25);
    EXPECT_EQ(other.mesh.m_Rotation, rig.mesh.m_Rotation);
    EXPECT_EQ(other.nodes[LEG].mCombined, rig.nodes[LEG].mCombined);
    EXPECT_EQ(Saved(other.mesh), b);
    Bytes twice = b;
    twice.insert(twice.end(), b.begin(), b.end());
    Stream s(twice);
    ASSERT_TRUE(other.mesh.LoadGame(s.f));
    ASSERT_TRUE(other.mesh.LoadGame(s.f));
    EXPECT_EQ(Saved(other.mesh), b);
}

TEST_F(SkinSave, AnInstanceSavedMidBlendResumesTheBlendWhereverItWasStartedSince) {
    Rig original(anims);
    original.mesh.m_mWorld = MatrixTranslation(5, 0, 0);
    original.mesh.PlayAnimationNow("stand", true);
    original.Frames(2, 0.125f);
    original.mesh.SetAnimation("walk", true, 0.5);
    original.mesh.SetUpperBodyAnimation("wave", true, 0.25);
    original.Frames(2, 0.125f);
    ASSERT_EQ(original.mesh.m_iLayerMode[0], LAYER_BLENDING);
    const Bytes saved = Saved(original.mesh);

    // The loader recreates the object and starts some animation of its own.
    Rig restored(anims);
    restored.mesh.PlayAnimationNow("lean", false);
    restored.Frame(0.3f);
    ASSERT_TRUE(Load(restored.mesh, saved));

    for (int frame = 0; frame < 6; ++frame) {
        original.Frame(0.125f);
        restored.Frame(0.125f);
        for (int i = 0; i < NUM_NODES; ++i)
            EXPECT_EQ(restored.nodes[i].mCombined, original.nodes[i].mCombined) << "frame " << frame << " node " << i;
        EXPECT_EQ(restored.mesh.m_iLayerMode[0], original.mesh.m_iLayerMode[0]) << frame;
        EXPECT_EQ(restored.mesh.m_Layers[0].dTime, original.mesh.m_Layers[0].dTime) << frame;
    }
    EXPECT_EQ(restored.mesh.m_iLayerMode[0], LAYER_PLAYING);
    EXPECT_EQ(Saved(restored.mesh), Saved(original.mesh));
}

namespace {

// A rag doll's block as its class writes it: the fixed part (of bytes 1:
// every flag set, every float tiny), then its particles, distance constraints
// and self-collision constraints of filler behind their counts.
Bytes RagDollBlock(int32_t particles, int32_t distances, int32_t collisions) {
    Bytes b(291, 0x01);
    AppendU32(b, uint32_t(particles));
    b.insert(b.end(), 128 * size_t(std::max(particles, 0)), 0x22);
    AppendU32(b, uint32_t(distances));
    b.insert(b.end(), 136 * size_t(std::max(distances, 0)), 0x33);
    AppendU32(b, uint32_t(collisions));
    b.insert(b.end(), 136 * size_t(std::max(collisions, 0)), 0x44);
    return b;
}

constexpr uint32_t kNextBlock = 0x5A5A1234u;

} // namespace

TEST_F(SkinSave, ARagDollsBlockForAnInstanceWithoutOneIsSteppedOverByItsCounts) {
    Rig source(anims);
    FillDistinctState(source);
    const Bytes plain = Saved(source.mesh);
    // Lists that are empty are stepped over as well.
    for (const Bytes& ragDoll : {RagDollBlock(2, 1, 3), RagDollBlock(0, 0, 0)}) {
        Bytes stream = plain;
        PutU32(stream, kBlock - 4, 1);
        stream.insert(stream.end(), ragDoll.begin(), ragDoll.end());
        AppendU32(stream, kNextBlock);

        Rig target(anims);
        Stream s(stream);
        ASSERT_TRUE(target.mesh.LoadGame(s.f)) << ragDoll.size();
        int32_t next = 0;
        ASSERT_TRUE(ReadInt(s.f, &next));
        EXPECT_EQ(uint32_t(next), kNextBlock);
        EXPECT_EQ(Saved(target.mesh), plain);
    }
}

TEST_F(SkinSave, ARagDollsBlockWhoseCountsDoNotFitIsRefused) {
    Rig source(anims);
    FillDistinctState(source);
    Bytes head = Saved(source.mesh);
    PutU32(head, kBlock - 4, 1);

    struct Case {
        const char* what;
        Bytes ragDoll;
    };
    const Bytes whole = RagDollBlock(2, 1, 3);
    const size_t particleCount = 291, distanceCount = 291 + 4 + 2 * 128, collisionCount = distanceCount + 4 + 136;
    auto claiming = [&](size_t countAt, uint32_t count) {
        Bytes b = whole;
        PutU32(b, countAt, count);
        return b;
    };
    const Case cases[] = {
        {"ends in the fixed part", Bytes(whole.begin(), whole.begin() + 200)},
        {"ends before the particle count", Bytes(whole.begin(), whole.begin() + particleCount + 2)},
        {"a negative particle count", claiming(particleCount, uint32_t(-1))},
        {"more particles than bytes", claiming(particleCount, 0x01000000u)},
        {"more distance constraints than bytes", claiming(distanceCount, 1000)},
        {"more self-collision constraints than bytes", claiming(collisionCount, 4)},
        {"the last list one byte short", Bytes(whole.begin(), whole.end() - 1)},
        {"ends before the last count", Bytes(whole.begin(), whole.begin() + long(collisionCount) + 2)},
    };
    for (const Case& c : cases) {
        Rig target(anims);
        target.mesh.PlayAnimationNow("walk", true);
        target.Frame(0.125f);
        const Bytes before = Saved(target.mesh);
        Bytes stream = head;
        stream.insert(stream.end(), c.ragDoll.begin(), c.ragDoll.end());
        EXPECT_FALSE(Load(target.mesh, stream)) << c.what;
        EXPECT_EQ(Saved(target.mesh), before) << c.what;
        EXPECT_TRUE(tree.ConsoleSaid("rag doll's block")) << c.what;
    }
}

// The check a saved game's first reading runs over a whole block in memory,
// before the instance it is for may even exist: given only the instance's
// node count and created flag it takes what the loader takes and refuses what
// it refuses. A rag doll's block is checked inside as well, also for an
// instance that would only step over it.
TEST_F(SkinSave, TheCheckOfAWholeBlockGivesTheLoadersVerdictFromTheNodeCountAndCreatedFlag) {
    Rig source(anims);
    FillDistinctState(source);
    const Bytes plain = Saved(source.mesh);
    auto withRagDoll = [&](const Bytes& ragDoll) {
        Bytes b = plain;
        PutU32(b, kBlock - 4, 1);
        b.insert(b.end(), ragDoll.begin(), ragDoll.end());
        return b;
    };
    Bytes ragDollNotANumber = RagDollBlock(2, 1, 3);
    PutF32(ragDollNotANumber, 228, std::nanf(""));   // its clock
    Bytes aimNotANumber = plain;
    PutF64(aimNotANumber, 4, std::nan(""));
    struct Case {
        const char* what;
        Bytes block;
        bool taken;
    };
    const Case cases[] = {
        {"as saved", plain, true},
        {"with a rag doll's block", withRagDoll(RagDollBlock(2, 1, 3)), true},
        {"aim not a number", aimNotANumber, false},
        {"a rag doll's clock not a number", withRagDoll(ragDollNotANumber), false},
    };
    const uint32_t nodes = NUM_NODES;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ESkinMesh::CheckSavedBlock(c.block.data(), c.block.size(), nodes, false), c.taken);
        Rig target(anims);
        target.mesh.PlayAnimationNow("walk", true);
        target.Frame(0.125f);
        const Bytes before = Saved(target.mesh);
        EXPECT_EQ(Load(target.mesh, c.block), c.taken);
        if (!c.taken) EXPECT_EQ(Saved(target.mesh), before);
    }
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RagDoll: a rag doll's block of the saved game is damaged"));

    // The block belongs to an instance of its own node count and created flag.
    EXPECT_FALSE(ESkinMesh::CheckSavedBlock(plain.data(), plain.size(), nodes - 1, false));
    EXPECT_FALSE(ESkinMesh::CheckSavedBlock(plain.data(), plain.size(), nodes + 1, false));
    EXPECT_FALSE(ESkinMesh::CheckSavedBlock(plain.data(), plain.size(), nodes, true));
    // Bytes past the word 0 are not the block's.
    Bytes longer = plain;
    longer.push_back(0);
    EXPECT_FALSE(ESkinMesh::CheckSavedBlock(longer.data(), longer.size(), nodes, false));
}

TEST_F(SkinSave, ABlockCutShortIsRefusedAndChangesNothing) {
    Rig source(anims);
    FillDistinctState(source);
    const Bytes whole = Saved(source.mesh);
    const size_t cuts[] = {0, 3, 180, 383, 500, 651, kFixed, kFixed + kPerNode + 100, kBlock - 5, kBlock - 1};
    for (size_t cut : cuts) {
        Rig target(anims);
        target.mesh.PlayAnimationNow("walk", true);
        target.Frame(0.125f);
        const Bytes before = Saved(target.mesh);
        EXPECT_FALSE(Load(target.mesh, Bytes(whole.begin(), whole.begin() + long(cut)))) << cut;
        EXPECT_EQ(Saved(target.mesh), before) << cut;
    }
    EXPECT_TRUE(tree.ConsoleSaid("the saved game ends inside a skinned mesh's block"));
}

TEST_F(SkinSave, ADamagedBlockIsRefusedAndChangesNothing) {
    Rig source(anims);
    FillDistinctState(source);
    const Bytes whole = Saved(source.mesh);
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        const char* fault = "";   // what the console line says, when it says it of this case alone
    } cases[] = {
        {"aim not a number", [](Bytes& b) { PutF64(b, 4, std::nan("")); }},
        {"an aim of 1e300", [](Bytes& b) { PutF64(b, 4, 1e300); }, "a number 1e+300 is not within -1e+06 .. 1e+06"},
        {"a position at 1e32", [](Bytes& b) { PutF32(b, 372, 1e32f); }, "a number 1e+32 is not within"},
        {"a negative radius", [](Bytes& b) { PutF32(b, 513, -2.0f); }, "a size -2 is not within"},
        {"a node matrix beyond the world",
         [](Bytes& b) { PutF32(b, kFixed + kPerNode * ARM + 133, -3e9f); }, "a number -3e+09 is not within"},
        {"an infinite node matrix",
         [](Bytes& b) { PutF32(b, kFixed + kPerNode * ARM + 133, std::numeric_limits<float>::infinity()); }},
        {"a rotation not a number", [](Bytes& b) { PutF32(b, 384, std::nanf("")); }},
        {"an unknown layer mode", [](Bytes& b) { PutU32(b, 634, 8); }},
        {"a negative layer mode", [](Bytes& b) { PutU32(b, 646, uint32_t(-1)); }},
        {"a rag-doll word of 2", [](Bytes& b) { PutU32(b, kBlock - 4, 2); }},
        {"saved from a created instance", [](Bytes& b) { b[512] = 1; }},
    };
    for (const Case& c : cases) {
        Bytes damaged = whole;
        c.damage(damaged);
        Rig target(anims);
        target.mesh.PlayAnimationNow("walk", true);
        target.Frame(0.125f);
        const Bytes before = Saved(target.mesh);
        EXPECT_FALSE(Load(target.mesh, damaged)) << c.what;
        EXPECT_EQ(Saved(target.mesh), before) << c.what;
        EXPECT_TRUE(tree.ConsoleSaid(c.fault)) << c.what << "\n" << tree.ConsoleText();
    }
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMesh::LoadGame: the saved game, a skinned mesh's block: "));
    EXPECT_TRUE(tree.ConsoleSaid("; block refused"));
}

