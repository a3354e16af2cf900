// The rag doll's saved block: its byte layout, a round trip into a fresh rag
// doll of the same files, records the files do not define passed over, blocks
// cut short or miscounted refused without a change, and the block behind a
// skinned mesh's own.
#include "base/SavedBlock.h"
#include "collision/ECollisionMgr.h"
#include "platform/Bytes.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/RagDollFilesSupport.h"
#include "tests/skin/RagDollTestSupport.h"
#include "tests/skin/SaveStreamSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace ragdollfiles;

namespace {

using Bytes = std::vector<uint8_t>;

// The settings, clocks and flags up to the three root positions: 36 bytes ahead of the region
// impulses, 12 * 16 for those, 63 behind them.
constexpr size_t kFixed = 291;
// A name field of 64 bytes, five vectors of 12 bytes and the 4-byte contact count.
constexpr size_t kParticle = 128;
// Two name fields of 64 bytes, then a length and its square as 4-byte floats.
constexpr size_t kConstraint = 136;
// Offsets in the fixed part.
constexpr size_t kSavedCountAt = 27;
// Follows the region impulses: 36 + 12 * 16 = 228. The head pin's flag is the byte after this
// float, at 232.
constexpr size_t kSimTimeAt = 228;

using skintest::Stream;

// A failed save is recorded as a test failure but does not stop the caller, which then gets
// whatever bytes were written.
Bytes Saved(const ECharacterRagDoll& r) {
    Stream s;
    EXPECT_TRUE(r.Save(s.f));
    return s.All();
}

// Hands back only Load's verdict. Tests that care where reading stopped keep a Stream of their own
// and ask it.
bool Load(ECharacterRagDoll& r, const Bytes& bytes) {
    Stream s(bytes);
    return r.Load(s.f);
}

// Overwrites four bytes in place, so `at` must be at most b.size() - 4. Nothing here checks that.
void PutU32(Bytes& b, size_t at, uint32_t v) { plat::StoreU32(b.data() + at, v); }

// The expected bytes, value by value.
struct Golden {
    // Built by hand instead of through the writer under test, so a changed field order or width in
    // Save shows up as a difference.
    Bytes b;
    void U8(uint8_t v) { b.push_back(v); }
    void U32(uint32_t v) {
        // Lowest byte first, whatever the host's own order: 291 = 0x123 goes out as 23 01 00 00.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void F64(double v) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        // The low half goes first, so the double as a whole is also lowest byte first.
        U32(uint32_t(bits));
        U32(uint32_t(bits >> 32));
    }
    void V(float x, float y, float z) {
        F32(x);
        F32(y);
        F32(z);
    }
    void Name(const char* name) {
        // Zeroed first and filled with at most 63 characters, so the field ends in a zero and its
        // padding is fixed. The comparison is byte for byte, so stray padding would fail it.
        char field[64] = {};
        std::strncpy(field, name, 63);
        b.insert(b.end(), field, field + 64);
    }
};

// Fields of like type get different values wherever possible, so that two of them written in each
// other's place would not go unnoticed.
TEST(RagDollSave, TheBlockIsWrittenInItsFixedLayout) {
    ECharacterRagDoll r;
    r.AddParticle("a", nullptr, true, 1, "note");
    r.AddParticle("b", nullptr, false, 2, "");
    r.AddDistanceConstraint("a", "b", 0.5f, 0.5f, false, 0, 0, "");
    // Names the pair in the opposite order to the distance constraint, which shows that a record
    // keeps the order in which its constraint was given.
    r.AddSelfCollisionConstraint("b", "a", 0.5f, 0.5f, "a", "b", 1);
    r.m_fTimeStep = 0.0215f;
    r.m_fStartArg = 0.9f;
    r.m_fOne = 1;
    r.m_fTimeAccumulator = 0.01f;
    r.m_bBlending = 1;
    r.m_fBlendTime = 2;
    r.m_fBlendElapsed = 0.5f;
    r.m_bWorldCollision = 0;
    r.m_bStepped = 1;
    for (int i = 0; i < 12; ++i) {
        // For i = 0 the second value is -0.0f, whose sign bit is set. The expected bytes use the
        // same expression, since a plain 0 there would differ by one byte.
        r.m_vRegionImpulse[i] = {float(i), -float(i), 0.5f};
        r.m_fRegionImpulseTime[i] = 0.25f * float(i);
    }
    r.m_fSimTime = 3.5f;
    r.m_bHeadPinned = 1;
    r.m_vHeadPin = {7, 8, 9};
    r.m_bLyingAtStart = 1;
    r.m_bActive = 1;
    // A third has no exact float, so a detour through float while saving would change the bytes.
    r.m_dElapsed = 1.0 / 3.0;
    // Entry 1 is left alone and is expected as zeros, which also pins down what a new rag doll
    // starts with.
    r.m_vRootHistory[0] = {1, 1, 1};
    r.m_vRootHistory[2] = {3, 3, 3};
    // Not saved.
    r.m_bOnSide = 1;
    r.m_iSideUp = 1;
    r.m_bTwisted = 1;
    r.m_iCollisionStamp = 5;
    for (int i = 0; i < 2; ++i) {
        ZParticle& p = r.m_Particles[i];
        // k is 10 for the first particle and 20 for the second, so their three positions run 10 to
        // 18 and 20 to 28 without a repeat.
        const float k = float(10 * (i + 1));
        p.m_vPos = {k, k + 1, k + 2};
        p.m_vPrevPos = {k + 3, k + 4, k + 5};
        p.m_vLastPos = {k + 6, k + 7, k + 8};
        p.m_vBlendFrom = {-k, 0, 0};
        p.m_vBlendTo = {0, -k, 0};
        p.m_iContacts = uint32_t(i + 4);
        // Has no place in the expected record either; the 99s would stand out if it were written.
        p.m_vStepStartPos = {99, 99, 99};
    }
    r.m_DistanceConstraints[0].fRestLength = 2.5f;
    r.m_DistanceConstraints[0].fRestLength2 = 6.25f;
    r.m_SelfCollisionConstraints[0].fLimit = 3;
    r.m_SelfCollisionConstraints[0].fLimit2 = 9;

    Golden g;
    g.F32(0.0215f);
    g.F32(0.9f);
    g.F32(1);
    g.F32(0.01f);
    g.U8(1);
    g.F32(2);
    g.F32(0.5f);
    g.U8(0);
    g.U8(1);
    // The count inside the fixed part, at offset 27. The one that precedes the particle records is
    // written separately, at offset 291.
    g.U32(2);   // the particle count
    g.U8(0);    // reserved
    g.U32(0);   // reserved
    for (int i = 0; i < 12; ++i) {
        g.V(float(i), -float(i), 0.5f);
        g.F32(0.25f * float(i));
    }
    g.F32(3.5f);
    g.U8(1);
    g.V(7, 8, 9);
    g.U8(1);
    g.U8(1);
    g.F64(1.0 / 3.0);
    g.V(1, 1, 1);
    g.V(0, 0, 0);
    g.V(3, 3, 3);
    // Ties the constant to the layout spelled out above; the other tests compute their offsets
    // from it.
    ASSERT_EQ(g.b.size(), kFixed);
    g.U32(2);
    for (int i = 0; i < 2; ++i) {
        const float k = float(10 * (i + 1));
        g.Name(i == 0 ? "a" : "b");
        g.V(k, k + 1, k + 2);
        g.V(k + 3, k + 4, k + 5);
        g.V(k + 6, k + 7, k + 8);
        g.V(-k, 0, 0);
        g.V(0, -k, 0);
        g.U32(uint32_t(i + 4));
    }
    g.U32(1);
    g.Name("a");
    g.Name("b");
    g.F32(2.5f);
    g.F32(6.25f);
    g.U32(1);
    g.Name("b");
    g.Name("a");
    g.F32(3);
    g.F32(9);
    // 291 + 4 + 256 + 4 + 136 + 4 + 136 = 831 bytes. Each of the three groups of records has its
    // own count in front, also when it holds just one.
    ASSERT_EQ(g.b.size(), kFixed + 4 + 2 * kParticle + 4 + kConstraint + 4 + kConstraint);

    EXPECT_EQ(Saved(r), g.b);
}

TEST(RagDollSave, AFailedWriteIsReported) {
    skintest::SkinTree tree;
    plat::ByteWriter full(nullptr, 0);   // takes no byte
    auto r = ragdolltest::NamedRagDoll();
    EXPECT_FALSE(r->Save(full));
}

// Rag dolls built by Init from the small body's files.
class RagDollBlock : public ::testing::Test {
protected:
    // Runs before each test, so a test may write other files over these as long as it does so
    // before its own Init.
    void SetUp() override {
        WriteDeath(tree, NamedParticleLines().c_str(), kDistanceLines, kSelfCollisionLines);
    }

    // Init reads the folder anew on each call, and all rag dolls of one test share the fixture's
    // skeleton. A failed Init is recorded, but the rag doll is still returned.
    std::unique_ptr<ECharacterRagDoll> Fresh() {
        auto r = std::make_unique<ECharacterRagDoll>();
        EXPECT_TRUE(r->Init(kFolder, &skeleton.mesh));
        return r;
    }

    // Started, then every saved value given one of its own.
    std::unique_ptr<ECharacterRagDoll> Living() {
        auto r = Fresh();
        int i = 0;
        // x grows with every particle, so no two coincide and distances between them are above
        // zero. Particle 7, for one, stands at (7, 93, 2).
        for (ZParticle* p = r->m_pFirstParticle; p; p = p->m_pNext, ++i)
            p->m_vPos = {float(i), 100.0f - float(i), float(i % 5)};
        skeleton.nodes[0].vRagDollTarget = {3, 4, 5};
        r->Start(0.9f, true);
        i = 0;
        // These values are set after Start, so that they reach the block whatever Start itself
        // leaves in them.
        for (ZParticle* p = r->m_pFirstParticle; p; p = p->m_pNext, ++i) {
            p->m_vPrevPos = p->m_vPos + Vec3{0, 0.1f * float(i), 0};
            p->m_vBlendTo = {1, float(i), 1};
            p->m_iContacts = uint32_t(i % 3);
        }
        r->m_fTimeAccumulator = 0.003f;
        r->m_fSimTime = 1.29f;
        r->m_bStepped = 1;
        r->m_vRegionImpulse[4] = {0, 2, 0};
        r->m_fRegionImpulseTime[4] = 0.1f;
        r->m_bHeadPinned = 1;
        r->m_dElapsed = 1.5;
        r->m_vRootHistory[1] = {6, 7, 8};
        return r;
    }

    skintest::SkinTree tree;
    Skeleton skeleton;
};

TEST_F(RagDollBlock, ARoundTripIntoAFreshRagDollOfTheSameFilesIsByteExact) {
    auto source = Living();
    const Bytes block = Saved(*source);
    ASSERT_EQ(block.size(), kFixed + 4 + kNumNamedParticles * kParticle + 4 + 3 * kConstraint + 4 + 2 * kConstraint);

    auto target = Fresh();
    const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
    // Gives the target a finder to lose; without one, the null check after the load would prove
    // nothing.
    target->m_pCollisionFinder = CollisionMgr.AddBoxFinder(&lo, &hi);
    ASSERT_NE(target->m_pCollisionFinder, nullptr);
    Stream s(block);
    ASSERT_TRUE(target->Load(s.f)) << tree.ConsoleText();
    // Load must stop exactly at the block's end, because in a saved game other data may follow.
    EXPECT_EQ(s.f.Position(), block.size());

    EXPECT_EQ(Saved(*target), Saved(*source));
    EXPECT_EQ(target->m_pCollisionFinder, nullptr);
    EXPECT_EQ(target->m_iNumParticles, kNumNamedParticles);
    // The tables are not part of the block, and in a rag doll that was only initialised these
    // lengths are zero. Load therefore has to fill them in, or the copy would differ from its
    // source without the bytes showing it.
    for (size_t i = 0; i < target->m_SDCTable.size(); ++i) {
        EXPECT_GT(target->m_SDCTable[i].fLength2, 0.0f);
        EXPECT_EQ(target->m_SDCTable[i].fLength2, source->m_SDCTable[i].fLength2);
    }
    for (size_t i = 0; i < target->m_SSCDCTable.size(); ++i)
        EXPECT_EQ(target->m_SSCDCTable[i].fLength2, source->m_SSCDCTable[i].fLength2);
    EXPECT_EQ(target->m_NamedParticles[5]->m_vPrevPos, source->m_NamedParticles[5]->m_vPrevPos);
    EXPECT_EQ(target->m_vHeadPin, source->m_vHeadPin);
    // The posture flags are not in the block.
    EXPECT_EQ(target->m_bOnSide, 0);
    EXPECT_EQ(target->m_bTwisted, 0);
}

TEST_F(RagDollBlock, ANeverStartedRagDollSavesItsZerosAndLoadsThemBack) {
    auto source = Fresh();
    const Bytes block = Saved(*source);
    // Only the count's low byte is exempt. Its other three bytes are expected to be zero, which
    // holds while there are fewer than 256 particles.
    for (size_t i = 0; i < kFixed; ++i)
        if (i != kSavedCountAt && i != 25) EXPECT_EQ(block[i], 0) << i;   // all but the count and world collision
    // World collision sits behind four floats, a flag and two more floats: 16 + 1 + 8 = 25. Init
    // turns it on.
    EXPECT_EQ(block[25], 1);
    // The target is full of other values, so the zeros must really be written over them and not be
    // skipped as empty.
    auto target = Living();
    ASSERT_TRUE(Load(*target, block));
    EXPECT_EQ(Saved(*target), block);
    EXPECT_EQ(ragdolltest::P(*target, "glowa1"), Vec3{});
}

TEST_F(RagDollBlock, RecordsTheFilesDoNotDefineArePassedOver) {
    // The same block with every name changed: no particle or constraint of
    // the target answers to it, but the fixed part is still taken.
    auto source = Living();
    Bytes block = Saved(*source);
    const size_t records = kFixed + 4;
    // The first letter alone is enough: "glowa1" becomes "Qlowa1". The record keeps its size, so
    // the walk through the block is not disturbed.
    for (int i = 0; i < kNumNamedParticles; ++i) block[records + size_t(i) * kParticle] = 'Q';
    const size_t constraints = records + kNumNamedParticles * kParticle + 4;
    for (size_t at = constraints; at + kConstraint <= block.size(); at += kConstraint) {
        // Three distance records end 408 bytes in, where the next count stands. Without this step
        // each later write would land four bytes early, the first of them in the count itself.
        if (at == constraints + 3 * kConstraint) at += 4;   // the self-collision count
        block[at] = 'Q';
        block[at + 64] = 'Q';
    }
    // A byte behind the block, to show that skipped records are still read to their end.
    block.push_back(0x5A);

    auto target = Fresh();
    const Bytes before = Saved(*target);
    Stream s(block);
    ASSERT_TRUE(target->Load(s.f)) << tree.ConsoleText();
    EXPECT_EQ(s.f.NextByte(), 0x5A);
    EXPECT_EQ(target->m_fSimTime, 1.29f);
    Bytes after = Saved(*target);
    // Everything behind the fixed part is as Init made it.
    EXPECT_TRUE(std::equal(after.begin() + kFixed, after.end(), before.begin() + kFixed));
    for (const strConstraintTableEntry& e : target->m_SDCTable) EXPECT_EQ(e.fLength2, 0.0f);
}

TEST_F(RagDollBlock, ConstraintsAreFoundByTheirTwoNamesInEitherOrderCaseIgnored) {
    // Every constraint record with its two names swapped and in capitals: each
    // still lands on the constraint that joins them.
    auto source = Living();
    Bytes block = Saved(*source);
    const size_t constraints = kFixed + 4 + kNumNamedParticles * kParticle + 4;
    for (size_t at = constraints; at + kConstraint <= block.size(); at += kConstraint) {
        if (at == constraints + 3 * kConstraint) at += 4;   // the self-collision count
        // Both names are copied out first, since the write of one would otherwise destroy the
        // other before it is moved.
        char a[64], b[64];
        std::memcpy(a, &block[at], 64);
        std::memcpy(b, &block[at + 64], 64);
        // Only the name that moves to second place is raised, "glowa8" to "GLOWA8"; the other
        // keeps its case. The cast matters because toupper is undefined for negative char values,
        // and the zero padding passes through unchanged.
        for (char& c : a) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::memcpy(&block[at], b, 64);
        std::memcpy(&block[at + 64], a, 64);
    }
    auto target = Fresh();
    ASSERT_TRUE(Load(*target, block)) << tree.ConsoleText();
    // The target saves its constraints under its own names in its own order, so the altered
    // spelling leaves no trace.
    EXPECT_EQ(Saved(*target), Saved(*source));
}

TEST_F(RagDollBlock, AnOffsetBeyondTheWorldIsRefusedSoNoLimitHoldsAnInfinity) {
    // A file's offset of 1e20 would give a limit whose square no float holds:
    // the line is refused, and with it the rag doll.
    WriteDeath(tree, nullptr, nullptr,
               "L_kolano1 P_kolano1 0.5 0.5 glowa8 miednica5 1e20\nglowa8 L_kolano1 0.5 0.5 miednica5 L_kolano1 2.5\n");
    ECharacterRagDoll r;
    // The second line is well formed, yet one refused line is enough to fail Init. 1e20 squared is
    // 1e40, while a float ends near 3.4e38.
    EXPECT_FALSE(r.Init(kFolder, &skeleton.mesh));
    EXPECT_TRUE(tree.ConsoleSaid("models\\test\\death\\selfcollision_constraints.txt, line 1: offset 1e+20 is not within"))
        << tree.ConsoleText();
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RagDoll: 1 damaged constraint lines in models\\test\\death, no rag doll"));
}

TEST_F(RagDollBlock, ABlockHoldingALimitNoFloatHoldsIsRefused) {
    auto source = Living();
    Bytes block = Saved(*source);
    // The block's last four bytes are the squared limit of the last self-collision record, and
    // these bits are a float's positive infinity.
    PutU32(block, block.size() - 4, 0x7F800000u);
    auto target = Fresh();
    const Bytes before = Saved(*target);
    EXPECT_FALSE(Load(*target, block));
    EXPECT_EQ(Saved(*target), before);
    EXPECT_TRUE(tree.ConsoleSaid("a constraint's length is not a finite number; block refused")) << tree.ConsoleText();
}

TEST_F(RagDollBlock, TheSavedParticleCountIsReadButInitsIsKept) {
    auto source = Living();
    // Too few, too many and negative. The count ahead of the particle records stays right, and
    // that is the one the reading must follow.
    for (uint32_t claimed : {0u, 9999u, uint32_t(-5)}) {
        Bytes block = Saved(*source);
        PutU32(block, kSavedCountAt, claimed);
        auto target = Fresh();
        ASSERT_TRUE(Load(*target, block)) << claimed;
        EXPECT_EQ(target->m_iNumParticles, kNumNamedParticles) << claimed;
        // A particle far down the list, which would have kept its old position if a claimed count
        // of 0 had ended the reading early.
        EXPECT_EQ(target->m_NamedParticles[121]->m_vPos, source->m_NamedParticles[121]->m_vPos);
    }
}

TEST_F(RagDollBlock, ABlockCutShortOrMiscountedIsRefusedAndChangesNothing) {
    auto source = Living();
    const Bytes whole = Saved(*source);
    // Each of the three is the offset of a group's count; the first record begins four bytes
    // later.
    const size_t particles = kFixed, distance = kFixed + 4 + kNumNamedParticles * kParticle,
                 self = distance + 4 + 3 * kConstraint;
    // Patches a copy, so the cases do not affect one another. It serves for any 32-bit value, and
    // the cases below also put float bits in with it.
    auto claiming = [&](size_t countAt, uint32_t count) {
        Bytes b = whole;
        PutU32(b, countAt, count);
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(whole.begin(), whole.begin() + long(n)); };
    // Every ordered comparison with a NaN is false, so a check that only asks whether a value is
    // below or above its bounds would let it through.
    auto notANumber = [&](size_t at) {
        Bytes b = whole;
        PutU32(b, at, std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()));
        return b;
    };
    struct Case {
        const char* what;
        Bytes block;
    };
    // A particle's position begins 64 bytes into its record, a rest length 128 bytes into its own.
    // One particle too many would still find its 128 bytes among the 688 that follow the
    // particles, so comparing the count with the bytes left cannot catch it; it has to be held
    // against the rag doll's own number.
    const Case cases[] = {
        {"empty", {}},
        {"ends in the fixed part", cut(kFixed - 1)},
        {"ends inside the particle count", cut(particles + 2)},
        {"ends inside a particle", cut(particles + 4 + 5 * kParticle + 70)},
        {"ends before the distance count", cut(distance)},
        {"ends inside the last constraint", cut(whole.size() - 1)},
        {"a negative particle count", claiming(particles, uint32_t(-1))},
        {"more particles than bytes", claiming(particles, 0x7FFFFFFFu)},
        {"one particle more than there is", claiming(particles, kNumNamedParticles + 1)},
        {"more distance constraints than bytes", claiming(distance, 1000)},
        {"more self-collision constraints than bytes", claiming(self, 3)},
        {"a clock that is not a number", notANumber(kSimTimeAt)},
        {"a position that is not a number", notANumber(particles + 4 + 64)},
        {"a rest length that is not a number", notANumber(distance + 4 + 128)},
        {"an infinite position", claiming(particles + 4 + 64 + 4, 0x7F800000u)},
        {"a position at 1e32", claiming(particles + 4 + 64 + 4, std::bit_cast<uint32_t>(1e32f))},
        {"a rest length of -5e13", claiming(distance + 4 + 128, std::bit_cast<uint32_t>(-5e13f))},
        {"a clock of 1e7 seconds", claiming(kSimTimeAt, std::bit_cast<uint32_t>(1e7f))},
        {"a flag of 7", [&] {
             Bytes b = whole;
             b[kSimTimeAt + 4] = 7;   // the head pin's flag
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = Fresh();
        // Differs from both a fresh rag doll's clock and the saved one, so a load that resets or
        // writes the clock before refusing is caught.
        target->m_fSimTime = 0.5f;
        const Bytes before = Saved(*target);
        EXPECT_FALSE(Load(*target, c.block));
        EXPECT_EQ(Saved(*target), before);
        EXPECT_EQ(target->m_iNumParticles, kNumNamedParticles);
    }
    // Checked after the loop, when all cases have run; 2147483647 is the claimed 0x7FFFFFFF.
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RagDoll: the saved game ends inside a rag doll's block"));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RagDoll: a rag doll's block counts 2147483647 records"));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RagDoll: a rag doll's block of the saved game is damaged"));
    EXPECT_TRUE(tree.ConsoleSaid("a number 1e+32 is not within -1e+06 .. 1e+06; block refused")) << tree.ConsoleText();
    EXPECT_TRUE(tree.ConsoleSaid("a flag 7 is not within 0 .. 1; block refused"));
}

// The soldier of the sample data, whose death folder gives every instance a
// rag doll.
class SoldierBlock : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without its files.
    void SetUp() override { ASSERT_TRUE(chargen::WriteSoldier(tree.Root())); }

    Bytes SavedMesh(const ESkinMesh& mesh) {
        Stream s;
        EXPECT_TRUE(mesh.SaveGame(s.f));
        return s.All();
    }

    skintest::SkinTree tree;
};

TEST_F(SoldierBlock, TheRagDollsBlockFollowsTheMeshsAndComesBackWithIt) {
    ESkinMesh source, target;
    source.Create(chargen::kSoldierModel);
    target.Create(chargen::kSoldierModel);
    ASSERT_TRUE(source.m_bCreated && target.m_bCreated) << tree.ConsoleText();
    ASSERT_NE(source.m_pRagDoll, nullptr) << tree.ConsoleText();
    ECharacterRagDoll& r = *source.m_pRagDoll;
    EXPECT_EQ(r.m_iNumParticles, kNumNamedParticles);
    int i = 0;
    // Spreads the particles before Start: particle 5 gets y = 25 % 17 = 8.
    for (ZParticle* p = r.m_pFirstParticle; p; p = p->m_pNext, ++i) p->m_vPos = {float(i), float(i * i % 17), 2};
    r.Start(0.9f, true);
    r.m_fSimTime = 0.75f;

    const Bytes saved = SavedMesh(source);
    const Bytes ragDoll = Saved(r);
    // Guards the two lines below, which step back from the end by the rag doll's size and would
    // otherwise leave the buffer.
    ASSERT_GT(saved.size(), ragDoll.size());
    EXPECT_TRUE(std::equal(ragDoll.begin(), ragDoll.end(), saved.end() - long(ragDoll.size())));
    // The mesh writes a 32-bit 1 directly ahead of the rag doll's block.
    EXPECT_EQ(plat::LoadU32(saved.data() + saved.size() - ragDoll.size() - 4), 1u);

    // A rag-doll part cut short leaves the mesh and its rag doll as they were.
    const Bytes before = SavedMesh(target);
    {
        // Ten bytes short ends inside the last 136-byte constraint record, so the mesh's own part
        // is complete and only the rag doll's fails.
        Stream s(Bytes(saved.begin(), saved.end() - 10));
        EXPECT_FALSE(target.LoadGame(s.f));
    }
    // The mesh's part could be read, yet none of it may stick once the rag doll's block is
    // refused.
    EXPECT_EQ(SavedMesh(target), before);
    EXPECT_TRUE(tree.ConsoleSaid("the rag doll's block of a skinned mesh could not be read"));

    Stream s(saved);
    ASSERT_TRUE(target.LoadGame(s.f)) << tree.ConsoleText();
    EXPECT_EQ(SavedMesh(target), saved);
    EXPECT_EQ(target.m_pRagDoll->m_fSimTime, 0.75f);
}

TEST_F(SoldierBlock, ALivingSoldiersRagDollCarriesNoTrianglesUntilItGathers) {
    // Every living character whose model has a death folder owns a rag doll:
    // it must stay small until the death needs the triangles around the body.
    EXPECT_LT(sizeof(ECharacterRagDoll), size_t(64 * 1024));
    ESkinMesh source, target;
    source.Create(chargen::kSoldierModel);
    target.Create(chargen::kSoldierModel);
    ASSERT_TRUE(source.m_pRagDoll && target.m_pRagDoll) << tree.ConsoleText();
    EXPECT_FALSE(source.m_pRagDoll->m_CharacterCollisionTrojkaty);

    // A saved game's load gives none either.
    const Bytes saved = SavedMesh(source);
    Stream s(saved);
    ASSERT_TRUE(target.LoadGame(s.f)) << tree.ConsoleText();
    EXPECT_FALSE(target.m_pRagDoll->m_CharacterCollisionTrojkaty);

    // The death's first gathering makes them.
    source.m_pRagDoll->Start(0.9f, true);
    source.m_pRagDoll->GatherCollisionTriangles();
    EXPECT_TRUE(source.m_pRagDoll->m_CharacterCollisionTrojkaty);
    // The storage is made by the gathering itself, even when it finds no triangle to put there.
    EXPECT_EQ(source.m_pRagDoll->m_iNumCollisionTrojkaty, 0);   // nothing around it in this world
}

} // namespace
