// What the rag doll's three death files refuse: a line with a number no body
// can mean or a name no particle has is refused whole, with one console line
// naming the file and the line, and the lines around it still load; the
// sample soldier whose distance file is damaged still dies in one piece.
#include "base/FileCacheManager.h"
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "platform/Random.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/skin/RagDollFilesSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace ragdollfiles;

namespace {

enum class File { Particles, Distance, SelfCollision };

struct Case {
    const char* what;
    File file;
    std::string line;    // the damaged line, between two good ones
    const char* fault;   // what its console line says
};

const char* Path(File file) {
    switch (file) {
    case File::Particles: return "models\\test\\death\\particles.txt";
    case File::Distance: return "models\\test\\death\\distance_constraints.txt";
    case File::SelfCollision: return "models\\test\\death\\selfcollision_constraints.txt";
    }
    return "";
}

TEST(RagDollFilesRefuse, ADamagedLineIsRefusedWholeAndNamedWhileTheOthersLoad) {
    const Case cases[] = {
        {"a particle's radius not a number", File::Particles, "e Bip01 1 nan x", "radius is not a number"},
        {"a particle's radius infinite", File::Particles, "e Bip01 1 1e39 x", "radius 1e+39 is not within"},
        {"a negative radius", File::Particles, "e Bip01 1 -3 x", "radius -3 is not within 0 .. 1e+06"},
        {"junk for the collide flag", File::Particles, "e Bip01 ?? 3 x", "collide flag is not a number"},
        {"a distance line naming no particle", File::Distance, "a zz 0.5 0.5 0 0 0 t",
         "particle B \"zz\" is not a particle of particles.txt"},
        {"a distance line of one name", File::Distance, "a", "particle B is missing"},
        {"a particle tied to itself", File::Distance, "c C 0.5 0.5 0 0 0 t", "the constraint joins a particle to itself"},
        {"a share not a number", File::Distance, "a c nan 0.5 0 0 0 t", "share A is not a number"},
        {"a huge share", File::Distance, "a c 0.5 1e32 0 0 0 t", "share B 1e+32 is not within 0 .. 1"},
        {"a value beyond the world", File::Distance, "a c 0.5 0.5 0 0 -4e9 t", "value -4e+09 is not within"},
        {"junk for the flag", File::Distance, "a c 0.5 0.5 x 0 0 t", "flag is not a number"},
        {"a limit naming no reference", File::SelfCollision, "a c 0.5 0.5 b qq 1",
         "reference R2 \"qq\" is not a particle of particles.txt"},
        {"an offset of 1e20", File::SelfCollision, "a c 0.5 0.5 b d 1e20", "offset 1e+20 is not within"},
        {"an offset not a number", File::SelfCollision, "a c 0.5 0.5 b d -nan", "offset is not a number"},
        {"a negative share", File::SelfCollision, "a c -0.5 0.5 b d 1", "share A -0.5 is not within 0 .. 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        skintest::SkinTree tree;
        Skeleton skeleton;
        std::string particles = "a Bip01 1 3 x\nb Bip01_Spine 1 3 x\nc Bip01_Head 1 3 x\nd Bip01 1 3 x\n";
        std::string distance = "a b 0.5 0.5 0 0 0 t\nb c 0.5 0.5 0 0 0 t\n";
        std::string self = "a b 0.5 0.5 c d 2\nb c 0.5 0.5 a d 2\n";
        std::string& damaged = c.file == File::Particles ? particles : c.file == File::Distance ? distance : self;
        const size_t second = damaged.find('\n') + 1;
        damaged.insert(second, c.line + "\n");
        WriteDeath(tree, particles.c_str(), distance.c_str(), self.c_str());
        auto r = std::make_unique<ECharacterRagDoll>();
        r->m_pSkinMesh = &skeleton.mesh;
        ASSERT_TRUE(r->LoadParticles(Path(File::Particles)));
        ASSERT_TRUE(r->LoadDistanceConstraints(Path(File::Distance)));
        ASSERT_TRUE(r->LoadSelfCollisionConstraints(Path(File::SelfCollision)));

        // The good lines, and nothing of the damaged one.
        std::vector<std::string> names;
        for (const ZParticle* p = r->m_pFirstParticle; r->m_iNumParticles && p; p = p->m_pNext) {
            names.emplace_back(p->m_szName);
            EXPECT_EQ(p->m_fRadius, 3.0f) << p->m_szName;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
        EXPECT_EQ(r->m_DistanceConstraints.size(), 2u);
        for (const strDistanceConstraint& d : r->m_DistanceConstraints) {
            EXPECT_EQ(d.fShareA, 0.5f);
            EXPECT_EQ(d.fShareB, 0.5f);
            EXPECT_EQ(d.fValue, 0.0f);
            EXPECT_NE(d.pA, d.pB);
        }
        for (const strSelfCollisionConstraint& s : r->m_SelfCollisionConstraints) EXPECT_EQ(s.fOffset, 2.0f);
        EXPECT_EQ(r->m_SelfCollisionConstraints.size(), 2u);

        EXPECT_TRUE(tree.ConsoleSaid(std::string("ERROR in RagDoll: ") + Path(c.file) + ", line 2: " + c.fault))
            << tree.ConsoleText();
        EXPECT_TRUE(tree.ConsoleSaid("; line refused"));
        EXPECT_EQ(FileCacheManager.CountHandles(), 0);
    }
}

// ---- the sample soldier with a damaged distance file ---------------------------

constexpr float kFrame = 0.02f;
constexpr float kHalfRoom = 220;

enum Damage { kFlippedNames, kHugeNumbers, kJunkLines, kSelfTies, kCutInsideALine, kCutBetweenLines };

// The sample soldier's distance file damaged as a careless edit or a bad copy
// leaves it.
std::string Damaged(const std::string& file, Damage kind) {
    std::istringstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        const std::string first = line.substr(0, line.find(' '));
        switch (kind) {
        case kFlippedNames:   // a bit flipped in every seventh line's first name
            if (i % 7 == 3) line[1] ^= 0x01;
            break;
        case kHugeNumbers:   // huge numbers in every fifth line
            if (i % 5 == 0) line = line.substr(0, line.find(' ', line.find(' ') + 1)) + " 1e32 -1e32 7 9 3e38 t";
            break;
        case kJunkLines:   // junk lines between the good ones
            if (i % 9 == 0) out += "\x01\x7f garbage 0 0 0 0 0\n";
            break;
        case kSelfTies:   // every eleventh line ties a particle to itself
            if (i % 11 == 0) line = first + " " + first + " 0.5 0.5 0 0 0 t";
            break;
        case kCutInsideALine:
            if (i == lines.size() / 2) return out + line.substr(0, 9);
            break;
        case kCutBetweenLines:
            if (i == lines.size() / 2) return out;
            break;
        }
        out += line + "\n";
    }
    return out;
}

class DamagedSoldier : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override {
        ASSERT_TRUE(chargen::WriteSoldier(scene.Root()));
        const float h = kHalfRoom;
        coltest::MakeModel("floor", {{-h, 0, -h}, {h, 0, -h}, {-h, 0, h}, {h, 0, h}}, {{0, 2, 3}, {0, 3, 1}});
        ASSERT_NE(scene.AddMesh("floor", {0, 0, 0}), nullptr);
        EngineTestAccess::FrameTime() = kFrame;
        GameSettings.SkinMeshSpeed = 1.0f;
    }

    // The soldier standing in his idle animation, then killed and left to fall
    // for up to eight seconds.
    void Kill(ESkinMesh& soldier) {
        const Vec3 at{0, 0, 0};
        soldier.SetPosition(&at);
        soldier.PlayAnimationNow("czujna_nuda", true);
        for (int i = 0; i < 10; ++i) soldier.Update();
        plat::SeedRandom(1);
        soldier.StartPhysicsOLD(20, 0.9f, true, true);
        const Vec3 velocity{0, 0.2f, 0.4f};
        soldier.AddRagDollVelocity(&velocity);
        for (int frame = 0; frame < 400; ++frame) soldier.Update();
    }

    coltest::CollisionScene scene;
};

TEST_P(DamagedSoldier, IsRefusedARagDollAloudOrKeepsItsBodyInTheWorld) {
    const std::string file = "models/zolnierz/death/distance_constraints.txt";
    scene.Write(file, Damaged(scene.Read(file), GetParam()));
    ESkinMesh soldier;
    soldier.Create(chargen::kSoldierModel);
    ASSERT_TRUE(soldier.m_bCreated) << scene.ConsoleText();
    if (GetParam() != kCutBetweenLines) {
        // Every damaged line is named, and the rag doll is refused whole: the
        // soldier dies in his animation.
        EXPECT_TRUE(scene.ConsoleSaid("ERROR in RagDoll: models\\zolnierz\\death\\distance_constraints.txt, line "))
            << scene.ConsoleText();
        EXPECT_TRUE(scene.ConsoleSaid("; line refused"));
        EXPECT_TRUE(scene.ConsoleSaid("damaged constraint lines in models\\zolnierz\\death, no rag doll"))
            << scene.ConsoleText();
        EXPECT_EQ(soldier.m_pRagDoll, nullptr);
    } else {
        // Half a file of whole lines says nothing wrong of itself: the body
        // may fall apart, but never leaves the world or ceases to be numbers.
        ASSERT_NE(soldier.m_pRagDoll, nullptr);
    }
    Kill(soldier);
    for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i)
        for (const auto& row : soldier.m_pNodes[i].mCombined.m)
            for (float v : row) ASSERT_TRUE(std::isfinite(v)) << soldier.m_pNodes[i].szName;
    if (!soldier.m_pRagDoll) return;
    const ECharacterRagDoll& r = *soldier.m_pRagDoll;
    for (int i = 0; i < r.m_iNumParticles; ++i) {
        const Vec3& p = r.m_Particles[i].m_vPos;
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << r.m_Particles[i].m_szName;
        for (float v : {p.x, p.y, p.z}) EXPECT_LE(std::fabs(v), 1e6f) << r.m_Particles[i].m_szName;
    }
}

std::string DamageName(const ::testing::TestParamInfo<Damage>& info) {
    static const char* const names[] = {"FlippedNames", "HugeNumbers",   "JunkLines",
                                        "SelfTies",     "CutInsideALine", "CutBetweenLines"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedSoldier,
                         ::testing::Values(kFlippedNames, kHugeNumbers, kJunkLines, kSelfTies, kCutInsideALine,
                                           kCutBetweenLines),
                         DamageName);

// A body whose ties are too few to hold it, thrown: it stops where it was
// when a particle would leave the world, and says so once.
TEST(RagDollStep, ABodyThatWouldLeaveTheWorldStopsWhereItWas) {
    skintest::SkinTree tree;
    Skeleton skeleton;
    WriteDeath(tree, NamedParticleLines().c_str(), kDistanceLines, kSelfCollisionLines);
    ECharacterRagDoll r;
    ASSERT_TRUE(r.Init(kFolder, &skeleton.mesh));
    r.Start(0.9f, false);
    EngineTestAccess::FrameTime() = kFrame;
    r.Update();
    ASSERT_EQ(r.m_bActive, 1);
    // One particle given a speed that carries it past the world's reach.
    ZParticle& thrown = r.m_Particles[5];
    const Vec3 before = thrown.m_vPos;
    thrown.m_vPrevPos = thrown.m_vPos - Vec3{7e5f, 0, 0};
    const Vec3 prev = thrown.m_vPrevPos;
    r.Update();
    EXPECT_EQ(r.m_bActive, 0);
    EXPECT_EQ(thrown.m_vPos, before);
    EXPECT_EQ(thrown.m_vPrevPos, prev);
    r.Wake();
    r.Update();
    EXPECT_EQ(tree.ConsoleText().find("ERROR in RagDoll: the body left the world; it stops where it was"),
              tree.ConsoleText().rfind("ERROR in RagDoll: the body left the world; it stops where it was"))
        << "said once";
    EXPECT_TRUE(tree.ConsoleSaid("the body left the world"));
}

TEST(RagDollFilesRefuse, TheSampleSoldiersFilesLoadWithoutARefusal) {
    coltest::CollisionScene scene;
    ASSERT_TRUE(chargen::WriteSoldier(scene.Root()));
    ESkinMesh soldier;
    soldier.Create(chargen::kSoldierModel);
    ASSERT_TRUE(soldier.m_bCreated) << scene.ConsoleText();
    ASSERT_NE(soldier.m_pRagDoll, nullptr) << scene.ConsoleText();
    EXPECT_EQ(soldier.m_pRagDoll->m_iNumParticles, 122);
    EXPECT_EQ(soldier.m_pRagDoll->m_DistanceConstraints.size(), 825u);
    EXPECT_EQ(soldier.m_pRagDoll->m_SelfCollisionConstraints.size(), 6u);
    EXPECT_FALSE(scene.ConsoleSaid("refused")) << scene.ConsoleText();
    EXPECT_FALSE(scene.ConsoleSaid("ERROR")) << scene.ConsoleText();
}

} // namespace
