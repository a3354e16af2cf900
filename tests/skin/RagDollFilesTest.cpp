// The rag doll's death files and construction: the three readers' line syntax,
// Init with files missing or a named particle missing, Start from the pose,
// Wake, and the small operations nothing in the game calls.
#include "base/FileCacheManager.h"
#include "engine/EEngine.h"
#include "base/CallNotes.h"
#include "tests/skin/RagDollFilesSupport.h"
#include "tests/skin/RagDollTestSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace ragdollfiles;

namespace {

// Selects the reader a case runs; Reader uses it to prepare the rag doll and Read to pick the load
// call.
enum class File { Particles, Distance, SelfCollision };

// A rag doll on the skeleton, with particles a to d already defined for the
// constraint files (none for the particle file).
std::unique_ptr<ECharacterRagDoll> Reader(Skeleton& s, File file) {
    // The mesh is attached directly and Init is not called, so one reader can run without the
    // other two files and without the check for named particles.
    auto r = std::make_unique<ECharacterRagDoll>();
    r->m_pSkinMesh = &s.mesh;
    // Constraint lines refer to particles by name, so the names must exist before the file is
    // read. Added in this order, a to d are m_Particles[0] to [3], which the checks below index.
    // The particle reader starts empty, so its count comes from the file alone.
    if (file != File::Particles)
        for (const char* name : {"a", "b", "c", "d"}) r->AddParticle(name, nullptr, false, 0, "");
    return r;
}

// Passes the path on unchanged, null included, and hands back the reader's own result.
bool Read(ECharacterRagDoll& r, File file, const char* path) {
    switch (file) {
    case File::Particles: return r.LoadParticles(path);
    case File::Distance: return r.LoadDistanceConstraints(path);
    case File::SelfCollision: return r.LoadSelfCollisionConstraints(path);
    }
    // Not reached for the three enumerators, since each case returns; it gives the function a
    // value on the remaining path.
    return false;
}

// The names of the distance constraints in list order, "a-b,c-d".
std::string DistancePairs(const ECharacterRagDoll& r) {
    // The comma goes in front of every pair but the first, so an empty list gives an empty string.
    // Both ends are dereferenced, so a constraint has to have both particles.
    std::string out;
    for (const strDistanceConstraint& c : r.m_DistanceConstraints)
        out += (out.empty() ? "" : ",") + std::string(c.pA->m_szName) + "-" + c.pB->m_szName;
    return out;
}

// Table-driven: each case is the text of one file, the reader that gets it and a check on the rag
// doll afterwards. The loop at the end runs them all alike.
TEST(RagDollFiles, TheReadersTakeLinesApartBySpacesOnly) {
    // Seven characters longer than a field can keep; cut63 is what must remain of it.
    const std::string long70(70, 'n');
    const std::string cut63(63, 'n');
    // A line exactly filling the 2000-byte buffer is refused; one character
    // less still fits.
    const std::string refused = "big" + std::string(1997, ' ');
    // The word counts towards the length: 4 + 1995 = 1999 characters here, 3 + 1997 = 2000 in the
    // refused line.
    const std::string fits = "fits" + std::string(1995, ' ');
    std::string tooMany;
    // The <= is deliberate: it gives kMaxParticles + 1 lines, one more than the rag doll holds.
    for (int i = 0; i <= ECharacterRagDoll::kMaxParticles; ++i) tooMany += "p" + std::to_string(i) + "\n";

    // check is a std::function because some of the lambdas capture the cut text by reference;
    // those strings are declared before the table and outlive it.
    struct Case {
        const char* what;
        File file;
        std::string content;
        std::function<void(ECharacterRagDoll&, Skeleton&)> check;
    };
    const Case cases[] = {
        {"an empty line or a line of spaces adds nothing", File::Particles, "\n   \r\n\n  ",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_EQ(r.m_iNumParticles, 0); }},
        {"... to the distance file", File::Distance, "\n   \r\n",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_TRUE(r.m_DistanceConstraints.empty()); }},
        {"... to the self-collision file", File::SelfCollision, "  \n\n",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_TRUE(r.m_SelfCollisionConstraints.empty()); }},
        {"all five fields, two spaces between, leading spaces skipped", File::Particles,
         "   kolano  bip01_spine  -3  2.5e1  lewe  ignored\n",
         [](ECharacterRagDoll& r, Skeleton& s) {
             // A failing ASSERT leaves only this lambda. That keeps the reads of m_Particles[0]
             // from running on an empty list, while the loop still goes on to the handle check and
             // the next case.
             ASSERT_EQ(r.m_iNumParticles, 1);
             const ZParticle& p = r.m_Particles[0];
             EXPECT_STREQ(p.m_szName, "kolano");
             // The file writes the bone in lower case and the node is named Bip01_Spine, so bones
             // are matched without regard to case.
             EXPECT_EQ(p.m_pBone, &s.nodes[1]);
             // The field is reduced to a flag: -3 is not zero, so 1 is stored.
             EXPECT_EQ(p.m_bCollide, 1);
             // Exponents are read: 2.5e1 is 25.
             EXPECT_EQ(p.m_fRadius, 25.0f);
             // The note is one word; the sixth field on the line is not appended to it.
             EXPECT_STREQ(p.m_szNote, "lewe");
         }},
        {"a tab belongs to the field", File::Particles, "a\tb Bip01 1\n",
         [](ECharacterRagDoll& r, Skeleton& s) {
             ASSERT_EQ(r.m_iNumParticles, 1);
             EXPECT_STREQ(r.m_Particles[0].m_szName, "a\tb");
             EXPECT_EQ(r.m_Particles[0].m_pBone, &s.nodes[0]);
         }},
        {"a two-field line: the rest empty or 0", File::Particles, "a Bip01_Head",
         [](ECharacterRagDoll& r, Skeleton& s) {
             ASSERT_EQ(r.m_iNumParticles, 1);
             const ZParticle& p = r.m_Particles[0];
             EXPECT_EQ(p.m_pBone, &s.nodes[2]);
             EXPECT_EQ(p.m_bCollide, 0);
             // A number field that is absost counts as 0. One that is present but has no digits
             // refuses the whole line, as the next case shows.
             EXPECT_EQ(p.m_fRadius, 0.0f);
             EXPECT_STREQ(p.m_szNote, "");
         }},
        {"numbers stop at the first character not theirs; a field with none refuses its line", File::Particles,
         "a Bip01 0x7 2.5cm\nb Bip01 z 1e\nc Bip01 1 1e\n",
         [](ECharacterRagDoll& r, Skeleton&) {
             // Line b is the one lost, because "z" holds no number. In line a, "0x7" stops at the
             // x and gives 0, and "2.5cm" gives 2.5. In line c, "1e" has no exponent digits and
             // gives 1.
             ASSERT_EQ(r.m_iNumParticles, 2);
             EXPECT_EQ(r.m_Particles[0].m_bCollide, 0);
             EXPECT_EQ(r.m_Particles[0].m_fRadius, 2.5f);
             EXPECT_STREQ(r.m_Particles[1].m_szName, "c");
             EXPECT_EQ(r.m_Particles[1].m_bCollide, 1);
             EXPECT_EQ(r.m_Particles[1].m_fRadius, 1.0f);
         }},
        {"an unknown bone leaves the particle without one", File::Particles, "a Bip01_Tail 1 1\n",
         [](ECharacterRagDoll& r, Skeleton&) {
             ASSERT_EQ(r.m_iNumParticles, 1);
             EXPECT_EQ(r.m_Particles[0].m_pBone, nullptr);
         }},
        {"fields over 63 characters are cut", File::Particles, long70 + " Bip01 1 1 " + long70 + "\n",
         [&](ECharacterRagDoll& r, Skeleton&) {
             ASSERT_EQ(r.m_iNumParticles, 1);
             EXPECT_EQ(r.m_Particles[0].m_szName, cut63);
             EXPECT_EQ(r.m_Particles[0].m_szNote, cut63);
         }},
        {"a line of 2000 characters is refused whole, the next one read", File::Particles,
         refused + "\n" + fits + "\nafter\n",
         [](ECharacterRagDoll& r, Skeleton&) {
             // Had the overlong line been cut to the buffer instead of refused, "big" would be a
             // third particle here.
             ASSERT_EQ(r.m_iNumParticles, 2);
             EXPECT_STREQ(r.m_Particles[0].m_szName, "fits");
             EXPECT_STREQ(r.m_Particles[1].m_szName, "after");
         }},
        {"the 161st particle is dropped", File::Particles, tooMany,
         [](ECharacterRagDoll& r, Skeleton&) {
             EXPECT_EQ(r.m_iNumParticles, ECharacterRagDoll::kMaxParticles);
             EXPECT_EQ(r.CountParticles(), ECharacterRagDoll::kMaxParticles);
         }},
        {"all eight distance fields", File::Distance, "a b 0.25 0.75 2 -7 1.5 tekst reszta\n",
         [](ECharacterRagDoll& r, Skeleton&) {
             ASSERT_EQ(r.m_DistanceConstraints.size(), 1u);
             const strDistanceConstraint& c = r.m_DistanceConstraints[0];
             EXPECT_EQ(c.pA, &r.m_Particles[0]);
             EXPECT_EQ(c.pB, &r.m_Particles[1]);
             EXPECT_EQ(c.fShareA, 0.25f);
             EXPECT_EQ(c.fShareB, 0.75f);
             // The shares are stored twice: fShareA and fShareB are the working pair, which
             // PlaceParticle overwrites, while fShareA0 and fShareB0 keep the values from the
             // file.
             EXPECT_EQ(c.fShareA0, 0.25f);
             EXPECT_EQ(c.fShareB0, 0.75f);
             // Reduced to 0 or 1 like the particle's collide field, so the file's 2 becomes 1;
             // iValue next to it keeps its number and sign.
             EXPECT_EQ(c.bFlag, 1);
             EXPECT_EQ(c.iValue, -7);
             EXPECT_EQ(c.fValue, 1.5f);
             EXPECT_STREQ(c.szText, "tekst");
             // The rest length is not a field of the file. It stays 0 until Start measures it from
             // the particles.
             EXPECT_EQ(c.fRestLength, 0.0f);
         }},
        {"B-A after A-B is one constraint; case is ignored", File::Distance, "a b\nB A\na b\n",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_EQ(DistancePairs(r), "a-b"); }},
        {"c1, c2, c3 are stored c3, c2, c1", File::Distance, "a b\nb c\nc d\n",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_EQ(DistancePairs(r), "c-d,b-c,a-b"); }},
        {"an unknown particle drops the line", File::Distance, "a zz\nzz a\na b\n",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_EQ(DistancePairs(r), "a-b"); }},
        {"the distance text is cut at 63", File::Distance, "a b 1 1 0 0 0 " + long70 + "\n",
         [&](ECharacterRagDoll& r, Skeleton&) {
             ASSERT_EQ(r.m_DistanceConstraints.size(), 1u);
             EXPECT_EQ(r.m_DistanceConstraints[0].szText, cut63);
         }},
        {"all seven self-collision fields; identical lines both kept", File::SelfCollision,
         "a b 0.25 0.75 c d -2.5\na b 0.25 0.75 c d -2.5\n",
         [](ECharacterRagDoll& r, Skeleton&) {
             // Distance constraints drop a repeated pair, but this list does not look for
             // duplicates.
             ASSERT_EQ(r.m_SelfCollisionConstraints.size(), 2u);
             for (const strSelfCollisionConstraint& c : r.m_SelfCollisionConstraints) {
                 EXPECT_EQ(c.pA, &r.m_Particles[0]);
                 EXPECT_EQ(c.pB, &r.m_Particles[1]);
                 EXPECT_EQ(c.fShareA, 0.25f);
                 EXPECT_EQ(c.fShareB, 0.75f);
                 EXPECT_EQ(c.pRef1, &r.m_Particles[2]);
                 EXPECT_EQ(c.pRef2, &r.m_Particles[3]);
                 EXPECT_EQ(c.fOffset, -2.5f);
             }
         }},
        {"a self-collision line missing a reference is dropped", File::SelfCollision, "a b 1 1 c\na b 1 1 c zz 1\n",
         [](ECharacterRagDoll& r, Skeleton&) { EXPECT_TRUE(r.m_SelfCollisionConstraints.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes the same path, so each gets its own tree, and its own skeleton for the
        // particles to point into.
        skintest::SkinTree tree;
        Skeleton skeleton;
        // Written with a forward slash and read with a backslash: both spellings have to reach the
        // same file.
        tree.Write("death/list.txt", c.content);
        auto r = Reader(skeleton, c.file);
        // True says the file was read, not that it added anything; cases whose lines are all
        // dropped expect it too.
        EXPECT_TRUE(Read(*r, c.file, "death\\list.txt"));
        c.check(*r, skeleton);
        // Whatever the lines held, the reader has to give its file handle back before it returns.
        EXPECT_EQ(FileCacheManager.CountHandles(), 0);
    }
}

TEST(RagDollFiles, RefusedLinesAreNamedOnTheConsole) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    std::string particles = "ok\n" + std::string(2500, 'x') + "\r\n";
    for (int i = 0; i < ECharacterRagDoll::kMaxParticles; ++i) particles += "q" + std::to_string(i) + "\n";
    tree.Write("death/list.txt", particles);
    auto r = Reader(skeleton, File::Particles);
    ASSERT_TRUE(r->LoadParticles("death\\list.txt"));
    EXPECT_EQ(r->m_iNumParticles, ECharacterRagDoll::kMaxParticles);
    // The refused line is counted itself, and the path is printed as the caller passed it.
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in RagDoll: line 2 of death\\list.txt is 2000 characters or longer"))
        << tree.ConsoleText();
    EXPECT_TRUE(tree.ConsoleSaid("Too Many Particles In RagDoll!"));
}

TEST(RagDollFiles, AMissingFileReadsNothing) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    for (File file : {File::Particles, File::Distance, File::SelfCollision}) {
        auto r = Reader(skeleton, file);
        // False is kept for a file that could not be read; a null path gives the same answer as a
        // missing file.
        EXPECT_FALSE(Read(*r, file, "death\\missing.txt"));
        EXPECT_FALSE(Read(*r, file, nullptr));
    }
}

TEST(RagDollInit, BuildsBothTablesInListOrderAndBindsEveryName) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    // The temporary string lives until the end of this statement, so its c_str() is valid for the
    // whole call; keeping the pointer for later would not be.
    WriteDeath(tree, NamedParticleLines().c_str(), kDistanceLines, kSelfCollisionLines);
    ECharacterRagDoll r;
    ASSERT_TRUE(r.Init(kFolder, &skeleton.mesh)) << tree.ConsoleText();
    EXPECT_EQ(r.m_pSkinMesh, &skeleton.mesh);
    EXPECT_EQ(r.m_iNumParticles, kNumNamedParticles);
    EXPECT_EQ(r.m_Particles[0].m_pBone, &skeleton.nodes[1]);
    for (int i = 0; i < kNumNamedParticles; ++i) {
        ASSERT_NE(r.m_NamedParticles[i], nullptr) << i;
        EXPECT_STREQ(r.m_NamedParticles[i]->m_szName, kRagDollParticleNames[i]);
        // The position table points into the particles themselves, so writing through it moves the
        // particle.
        EXPECT_EQ(r.m_NamedPositions[i], &r.m_NamedParticles[i]->m_vPos);
    }
    ASSERT_EQ(r.m_DistanceConstraints.size(), 3u);
    ASSERT_EQ(r.m_SDCTable.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Entry i of the table belongs to constraint i of the list and points at the same two
        // positions. Code that fills one from the other relies on this shared order.
        EXPECT_EQ(r.m_SDCTable[i].pA, &r.m_DistanceConstraints[i].pA->m_vPos);
        EXPECT_EQ(r.m_SDCTable[i].pB, &r.m_DistanceConstraints[i].pB->m_vPos);
    }
    // Each new constraint goes to the front, so the last of the three lines in kDistanceLines
    // comes first.
    EXPECT_STREQ(r.m_DistanceConstraints[0].pB->m_szName, "P_kolano1");
    ASSERT_EQ(r.m_SSCDCTable.size(), 2u);
    // Likewise the second self-collision line, from glowa8 to L_kolano1, is entry 0.
    EXPECT_STREQ(r.m_SelfCollisionConstraints[0].pA->m_szName, "glowa8");
    EXPECT_EQ(r.m_SSCDCTable[0].pB, &r.m_SelfCollisionConstraints[0].pB->m_vPos);
    // Init only builds the rag doll; Start is what makes it active.
    EXPECT_EQ(r.m_bActive, 0);
    EXPECT_EQ(FileCacheManager.CountHandles(), 0);
}

TEST(RagDollInit, MissingConstraintFilesLeaveARagDollWithoutThem) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    WriteDeath(tree, NamedParticleLines().c_str(), nullptr, nullptr);
    ECharacterRagDoll r;
    // The two constraint readers report false for their missing files, yet Init goes on; only the
    // particle file is required.
    ASSERT_TRUE(r.Init(kFolder, &skeleton.mesh));
    EXPECT_TRUE(r.m_DistanceConstraints.empty());
    EXPECT_TRUE(r.m_SelfCollisionConstraints.empty());
    EXPECT_TRUE(r.m_SDCTable.empty());
    EXPECT_TRUE(r.m_SSCDCTable.empty());
}

TEST(RagDollInit, IsRefusedWithoutParticlesOrArguments) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    // The constraint files are present, so the missing particle file alone must be the reason for
    // the refusal.
    WriteDeath(tree, nullptr, kDistanceLines, kSelfCollisionLines);
    {
        ECharacterRagDoll r;
        EXPECT_FALSE(r.Init(kFolder, &skeleton.mesh));
    }
    // With the particle file now in place, the refusals below can only come from the null
    // arguments.
    WriteDeath(tree, NamedParticleLines().c_str(), nullptr, nullptr);
    ECharacterRagDoll r;
    EXPECT_FALSE(r.Init(nullptr, &skeleton.mesh));
    EXPECT_FALSE(r.Init(kFolder, nullptr));
    // The arguments are checked before any file is read, so no particles are left behind.
    EXPECT_EQ(r.m_iNumParticles, 0);
}

TEST(RagDollInit, AMissingNamedParticleIsNamedOnceAndRefused) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    // Two names are left out so the test can tell a report of the first missing name from a report
    // of each one.
    WriteDeath(tree, NamedParticleLines({"glowa8", "P_przedramie8"}).c_str(), kDistanceLines, kSelfCollisionLines);
    ECharacterRagDoll r;
    EXPECT_FALSE(r.Init(kFolder, &skeleton.mesh));
    EXPECT_TRUE(tree.ConsoleSaid(
        "ERROR in RagDoll: particle \"glowa8\" missing in models\\test\\death\\particles.txt, no rag doll"))
        << tree.ConsoleText();
    // The binding stops at the first missing name, so the second is not reported.
    EXPECT_FALSE(tree.ConsoleSaid("P_przedramie8"));
}

// A rag doll of the small body with its particles placed apart and left
// moving, contacts counted and clocks running, as a previous life leaves it.
class RagDollStart : public ::testing::Test {
protected:
    // Every value set here differs from what Start should leave, so a reset that does not happen
    // shows up as a failure.
    void SetUp() override {
        WriteDeath(tree, NamedParticleLines().c_str(), kDistanceLines, kSelfCollisionLines);
        ASSERT_TRUE(r.Init(kFolder, &skeleton.mesh));
        int i = 0;
        for (ZParticle* p = r.m_pFirstParticle; p; p = p->m_pNext, ++i) {
            // Spreads the particles out so that the measured lengths are not zero: the one with i
            // = 10 stands at (10, 20, 3).
            p->m_vPos = {float(i), float(2 * i), float(i % 7)};
            p->m_vPrevPos = p->m_vPos + Vec3{1, 0, 0};
            p->m_vLastPos = p->m_vPos + Vec3{0, 1, 0};
            p->m_iContacts = 3;
        }
        r.m_fTimeAccumulator = 0.5f;
        r.m_fSimTime = 7;
        r.m_bBlending = 1;
        r.m_bHeadPinned = 1;
        r.m_vRegionImpulse[11] = {1, 2, 3};
        r.m_fRegionImpulseTime[0] = 0.25f;
        r.m_dElapsed = 3;
        r.m_bTwisted = 1;
        r.m_bOnSide = 1;
        r.m_iSideUp = -1;
        r.m_bStepped = 1;
        // The root node's target is what Start copies into the root history.
        skeleton.nodes[0].vRagDollTarget = {5, 40, -2};
    }

    skintest::SkinTree tree;
    Skeleton skeleton;
    ECharacterRagDoll r;
};

TEST_F(RagDollStart, MeasuresTheBodyAndStartsItAtRest) {
    using ragdolltest::P;
    r.Start(0.9f, false);
    // Measured after Start, from the positions the constraints were measured at. This pair is the
    // reference of the first self-collision line.
    const float neck = Length(P(r, "glowa8") - P(r, "miednica5"));
    for (const strDistanceConstraint& c : r.m_DistanceConstraints) {
        EXPECT_FLOAT_EQ(c.fRestLength, Length(c.pB->m_vPos - c.pA->m_vPos));
        EXPECT_FLOAT_EQ(c.fRestLength2, c.fRestLength * c.fRestLength);
    }
    ASSERT_EQ(r.m_SelfCollisionConstraints.size(), 2u);
    // Newest first: the file's second line leads.
    const float leftThigh = Length(P(r, "L_kolano1") - P(r, "miednica5"));
    // The limit is the distance between the two reference particles plus the line's offset. With
    // references 40 apart, an offset of 2.5 would give 42.5 and one of -5 would give 35.
    EXPECT_FLOAT_EQ(r.m_SelfCollisionConstraints[0].fLimit, leftThigh + 2.5f);
    EXPECT_FLOAT_EQ(r.m_SelfCollisionConstraints[1].fLimit, neck - 5.0f);
    for (size_t i = 0; i < r.m_SDCTable.size(); ++i)
        EXPECT_EQ(r.m_SDCTable[i].fLength2, r.m_DistanceConstraints[i].fRestLength2);
    for (size_t i = 0; i < r.m_SSCDCTable.size(); ++i) {
        const float limit = r.m_SelfCollisionConstraints[i].fLimit;
        EXPECT_EQ(r.m_SSCDCTable[i].fLength2, r.m_SelfCollisionConstraints[i].fLimit2);
        EXPECT_FLOAT_EQ(r.m_SSCDCTable[i].fLength2, limit * limit);
    }
    for (ZParticle* p = r.m_pFirstParticle; p; p = p->m_pNext) {
        // With the previous position equal to the current one, the particle carries no motion over
        // from the earlier life.
        EXPECT_EQ(p->m_vPrevPos, p->m_vPos) << p->m_szName;
        EXPECT_EQ(p->m_vLastPos, p->m_vPos) << p->m_szName;
        EXPECT_EQ(p->m_iContacts, 0u) << p->m_szName;
    }
}

TEST_F(RagDollStart, SetsClocksFlagsPinAndRootHistory) {
    r.Start(0.9f, false);
    EXPECT_EQ(r.m_fStartArg, 0.9f);
    EXPECT_EQ(r.m_fTimeStep, 0.0215f);
    EXPECT_EQ(r.m_fTimeAccumulator, 0.0f);
    EXPECT_EQ(r.m_fOne, 1.0f);
    EXPECT_EQ(r.m_bBlending, 0);
    // Taken from the second argument; the repeated Start further down passes true and expects 1.
    EXPECT_EQ(r.m_bWorldCollision, 0);
    EXPECT_EQ(r.m_fSimTime, 0.0f);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.m_vRegionImpulse[i], Vec3{}) << i;
        EXPECT_EQ(r.m_fRegionImpulseTime[i], 0.0f) << i;
    }
    EXPECT_EQ(r.m_bHeadPinned, 0);
    // The pin position is recorded even though pinning is switched off.
    EXPECT_EQ(r.m_vHeadPin, ragdolltest::P(r, "glowa8"));
    EXPECT_EQ(r.m_bActive, 1);
    EXPECT_EQ(r.m_dElapsed, 0.0);
    // The whole history is filled with the root's current target, so no entry from before the
    // start remains.
    for (const Vec3& h : r.m_vRootHistory) EXPECT_EQ(h, (Vec3{5, 40, -2}));
    // Left as they were.
    EXPECT_EQ(r.m_bTwisted, 1);
    EXPECT_EQ(r.m_bOnSide, 1);
    EXPECT_EQ(r.m_iSideUp, -1);
    EXPECT_EQ(r.m_bStepped, 1);

    // A second Start without a Stop between them is allowed, and both arguments replace the
    // earlier ones.
    r.Start(0.5f, true);
    EXPECT_EQ(r.m_bWorldCollision, 1);
    EXPECT_EQ(r.m_fStartArg, 0.5f);
}

TEST_F(RagDollStart, NotesWhetherTheBodyLiesFlatWhenItStarts) {
    // Standing: the pelvis and torso particles span far more than 23 units.
    r.m_bLyingAtStart = 1;
    r.Start(0.9f, true);
    EXPECT_EQ(r.m_bLyingAtStart, 0);
    // The comparison gives 0 or 1, so each height is 0 or 0.5 and no group of particles spans more
    // than half a unit.
    for (ZParticle* p = r.m_pFirstParticle; p; p = p->m_pNext) p->m_vPos.y = 0.5f * float(p->m_vPos.x > 60);
    r.Start(0.9f, true);
    EXPECT_EQ(r.m_bLyingAtStart, 1);
}

TEST_F(RagDollStart, WithoutARootBoneTheHistoryStays) {
    // A marker that shows whether the history was written at all; entry 0 still has its initial
    // zero, which rules out a fill with the root's target as well.
    r.m_vRootHistory[1] = {9, 9, 9};
    skeleton.mesh.m_pBones[BONE_ROOT] = nullptr;
    r.Start(0.9f, true);
    EXPECT_EQ(r.m_vRootHistory[0], Vec3{});
    EXPECT_EQ(r.m_vRootHistory[1], (Vec3{9, 9, 9}));
    // A missing root bone costs only the history; the rag doll still starts.
    EXPECT_EQ(r.m_bActive, 1);
}

TEST_F(RagDollStart, WakeRestartsTheClockAndNothingElse) {
    r.Start(0.9f, true);
    // Puts the rag doll to sleep by hand, with values in the clock, accumulator, history and a
    // particle that Start would have replaced.
    r.m_bActive = 0;
    r.m_dElapsed = 6;
    r.m_fTimeAccumulator = 0.01f;
    r.m_vRootHistory[2] = {1, 2, 3};
    ragdolltest::P(r, "glowa1") = {4, 5, 6};
    r.Wake();
    EXPECT_EQ(r.m_bActive, 1);
    EXPECT_EQ(r.m_dElapsed, 0.0);
    // The leftover simulation time survives, whereas Start sets it to 0.
    EXPECT_EQ(r.m_fTimeAccumulator, 0.01f);
    EXPECT_EQ(r.m_vRootHistory[2], (Vec3{1, 2, 3}));
    EXPECT_EQ(ragdolltest::P(r, "glowa1"), (Vec3{4, 5, 6}));
    r.Stop();
    EXPECT_EQ(r.m_bActive, 0);
}

TEST(RagDollSmallOperations, MoveParticlesByPointerNameAndBone) {
    Skeleton skeleton;
    ECharacterRagDoll r;
    r.m_pSkinMesh = &skeleton.mesh;
    // No node has this name, so the particle has no bone. The MoveParticleOfBone call with the
    // same name must not pick it up.
    r.AddParticle("a", "nothing", false, 0, "");
    r.AddParticle("b", "Bip01_Head", false, 0, "");
    r.AddParticle("c", "bip01_head", false, 0, "");
    const Vec3 v{1, 2, 3};
    r.MoveParticle(&r.m_Particles[0], &v);
    // Null arguments and unknown names are mixed in with the valid calls; each must do nothing.
    r.MoveParticle(nullptr, &v);
    r.MoveParticle(&r.m_Particles[0], nullptr);
    r.MoveParticleByName("A", &v);
    r.MoveParticleByName("zz", &v);
    r.MoveParticleOfBone("BIP01_HEAD", &v);
    r.MoveParticleOfBone("nothing", &v);
    // Two moves of (1, 2, 3) arrive: one by pointer and one by the name "A", matched without
    // regard to case. A third would make it (3, 6, 9).
    EXPECT_EQ(r.m_Particles[0].m_vPos, (Vec3{2, 4, 6}));
    EXPECT_EQ(r.m_Particles[1].m_vPos, v);   // only the first of the bone
    EXPECT_EQ(r.m_Particles[2].m_vPos, Vec3{});
    // A move shifts the current position only, unlike PlaceParticle, which sets both.
    EXPECT_EQ(r.m_Particles[0].m_vPrevPos, Vec3{});
}

TEST(RagDollSmallOperations, PlacingAParticleGivesItsPartnersTheWholeCorrection) {
    ECharacterRagDoll r;
    for (const char* name : {"a", "b", "c"}) r.AddParticle(name, nullptr, false, 0, "");
    // The three constraints form a triangle in which a is the first end of one, the second end of
    // another and absent from the third, so both sides and the untouched case are covered.
    r.AddDistanceConstraint("a", "b", 0.5f, 0.5f, false, 0, 0, "");
    r.AddDistanceConstraint("c", "a", 0.5f, 0.5f, false, 0, 0, "");
    r.AddDistanceConstraint("b", "c", 0.5f, 0.5f, false, 0, 0, "");
    const Vec3 at{7, 8, 9};
    r.PlaceParticle("a", &at);
    EXPECT_EQ(r.m_Particles[0].m_vPos, at);
    EXPECT_EQ(r.m_Particles[0].m_vPrevPos, at);
    const strDistanceConstraint& ab = *r.FindDistanceConstraint("a", "b");
    const strDistanceConstraint& ca = *r.FindDistanceConstraint("c", "a");
    const strDistanceConstraint& bc = *r.FindDistanceConstraint("b", "c");
    // A share of 0 keeps the placed particle where it was put, and the partner's 1 makes it take
    // the full correction.
    EXPECT_EQ(ab.fShareA, 0.0f);
    EXPECT_EQ(ab.fShareB, 1.0f);
    EXPECT_EQ(ca.fShareA, 1.0f);
    EXPECT_EQ(ca.fShareB, 0.0f);
    // The constraint between b and c does not touch the placed particle, so its shares stay.
    EXPECT_EQ(bc.fShareA, 0.5f);
    // The shares from the file survive the placement, here and in the constraint that was changed.
    EXPECT_EQ(bc.fShareA0, 0.5f);
    EXPECT_EQ(ca.fShareA0, 0.5f);
}

TEST(RagDollSmallOperations, TheHeadMovesTheBodyOnlyBeyondFifteenUnits) {
    auto r = ragdolltest::NamedRagDoll();
    using ragdolltest::P;
    P(*r, "glowa8") = {1, 2, 3};
    Vec3 head;
    r->GetHeadPosition(&head);
    EXPECT_EQ(head, (Vec3{1, 2, 3}));

    const Vec3 near{0, 15, 0};
    r->MoveHeadTo(&near);
    EXPECT_EQ(P(*r, "glowa8"), (Vec3{1, 2, 3}));
    // The pin follows every call, even one that leaves the body alone. The next distance is
    // therefore counted from this point.
    EXPECT_EQ(r->m_vHeadPin, near);
    // 16 units from the previous pin, just over the limit. The body moves by that step, (0, 0,
    // 16), and not by the gap between the head particle and the target.
    const Vec3 far{0, 15, 16};
    r->MoveHeadTo(&far);
    EXPECT_EQ(P(*r, "glowa8"), (Vec3{1, 2, 19}));
    // Previous positions are shifted by the same amount, so carrying the body along adds no speed.
    EXPECT_EQ(r->m_NamedParticles[kHeadParticle]->m_vPrevPos, (Vec3{0, 0, 16}));
    // The other particles move by the same step as the head.
    EXPECT_EQ(P(*r, "glowa1"), (Vec3{0, 0, 16}));
    EXPECT_EQ(r->m_vHeadPin, far);
}

TEST(RagDollSmallOperations, ABlendRunsFromWhereTheParticlesStoodToThePoseAndWritesTheBones) {
    auto r = ragdolltest::NamedRagDoll();
    ZParticle& p = *r->m_NamedParticles[0];
    p.m_vPos = {10, 0, 0};
    p.m_vPrevPos = {9, 0, 0};
    p.m_iContacts = 2;
    r->StartBlendToPose(0.5f);
    EXPECT_EQ(r->m_bBlending, 1);
    EXPECT_EQ(r->m_fBlendTime, 0.5f);
    // The starting point is recorded per particle, here where it stood before the call.
    EXPECT_EQ(p.m_vBlendFrom, (Vec3{10, 0, 0}));
    EXPECT_EQ(p.m_vBlendTo, p.m_vPos);
    // The blend does not reset the particle's motion as a start does.
    EXPECT_EQ(p.m_vPrevPos, (Vec3{9, 0, 0}));
    EXPECT_EQ(p.m_iContacts, 2u);

    // Replaces the target by hand, so the path is a known 10 units along x.
    p.m_vBlendTo = {20, 0, 0};
    // Static, so the lambda can count without capturing anything; it is set to 0 separately
    // because a static keeps its value if the test is run again in the same process.
    static int boneWrites;
    boneWrites = 0;
    SetCallObserver([](const char* call) { boneWrites += std::string(call) == "ECharacterRagDoll::UpdateBones"; });
    // A quarter of the blend time of 0.5: 10 + 0.25 * (20 - 10) = 12.5.
    EngineTestAccess::FrameTime() = 0.125f;
    r->UpdateBlend();
    // Removed before the second update, so the count covers the first one only and no later test
    // reports to this lambda.
    SetCallObserver(nullptr);
    EXPECT_FLOAT_EQ(p.m_vPos.x, 12.5f);
    EXPECT_EQ(boneWrites, 1);
    // The total is now 0.625, past the blend time of 0.5. The particle has to stop exactly on the
    // target and not run on to 22.5.
    EngineTestAccess::FrameTime() = 0.5f;
    r->UpdateBlend();
    EXPECT_EQ(p.m_vPos, (Vec3{20, 0, 0}));
    // The frame time is shared by the whole program, so it is put back to 0 for the tests that
    // follow.
    EngineTestAccess::FrameTime() = 0;
}

} // namespace
