// Fitting the particles to the skeleton: the sample soldier's bind pose against
// positions taken once from the fit and checked by hand (a handful are worked
// out below), ring sizes and frames in bent and scaled poses, the head after
// the chest, the joints' hinges, and the start at rest.
#include "tests/skin/RagDollFitSupport.h"
#include "tests/skin/RagDollTestSupport.h"

#include <cmath>
#include <string>

namespace {

using ragdollfit::ExpectNear;
using ragdollfit::SoldierRagDoll;

// Half the soldier's hip width: the half-width of every leg box.
constexpr float kHalfHip = 7;

struct Golden {
    const char* name;
    Vec3 at;
};

// Every named particle after the fit of the soldier's bind pose.
constexpr Golden kBindPose[] = {
    {"glowa1", {18, 145, 7}},
    {"glowa2", {-18, 145, 7}},
    {"glowa3", {-18, 145, -7}},
    {"glowa4", {18, 145, -7}},
    {"glowa5", {9, 175, 10.8000002}},
    {"glowa6", {-9, 175, 10.8000002}},
    {"glowa7", {-9, 175, -6}},
    {"glowa8", {9, 175, -6}},
    {"miednica5", {0, 88, 7}},
    {"miednica6", {0, 88, -7}},
    {"L_tulow1", {-18, 135, 7}},
    {"L_tulow2", {-18, 149, 7}},
    {"L_tulow3", {-18, 149, -7}},
    {"L_tulow4", {-18, 135, -7}},
    {"L_miednica2", {-13.8913555, 89.7407608, 7}},
    {"L_miednica3", {-13.8913555, 89.7407608, -7}},
    {"L_poldupek1", {0, 86.704422, -6.93992424}},
    {"L_poldupek2", {-13.9158697, 88.4454193, -6.93992424}},
    {"L_poldupek3", {-0.0079536438, 84.0695953, -6.86637497}},
    {"L_poldupek4", {-13.9807663, 84.9416656, -6.86637497}},
    {"L_poldupek5", {0.0135674477, 85.9991531, 7}},
    {"L_poldupek6", {-13.9592457, 86.8712234, 7}},
    {"L_udo1", {0, 48, 7}},
    {"L_udo2", {-14, 48, 7}},
    {"L_udo3", {0, 48, -7}},
    {"L_udo4", {-14, 48, -7}},
    {"L_udo5", {0, 84, -7}},
    {"L_udo6", {-14, 84, -7}},
    {"L_udo8", {-14, 84, 7}},
    {"L_udo9", {0, 84, 7}},
    {"L_kolano1", {0, 45.1850777, 6.71408844}},
    {"L_kolano2", {-14, 45.1850777, 6.71408844}},
    {"L_kolano3", {0, 42.6345062, 6.79871082}},
    {"L_kolano4", {-14, 42.6345062, 6.79871082}},
    {"L_kolano5", {-14, 45, -7}},
    {"L_kolano6", {0, 45, -7}},
    {"L_lydka1", {0, 42, 7}},
    {"L_lydka2", {-14, 42, 7}},
    {"L_lydka3", {0, 8, 7}},
    {"L_lydka4", {-14, 8, 7}},
    {"L_lydka5", {0, 8, -7}},
    {"L_lydka6", {-14, 8, -7}},
    {"L_lydka7", {-14, 42, -7}},
    {"L_lydka8", {0, 42, -7}},
    {"P_tulow1", {18, 135, 7}},
    {"P_tulow2", {18, 149, 7}},
    {"P_tulow3", {18, 149, -7}},
    {"P_tulow4", {18, 135, -7}},
    {"P_miednica1", {13.8913555, 89.7407608, 7}},
    {"P_miednica4", {13.8913555, 89.7407608, -7}},
    {"P_poldupek1", {13.9255924, 87.9316788, -6.88258076}},
    {"P_poldupek2", {0, 86.1905975, -6.88258076}},
    {"P_poldupek3", {13.9807663, 84.9416656, -6.86637497}},
    {"P_poldupek4", {0.0079536438, 84.0695953, -6.86637497}},
    {"P_poldupek5", {13.9592457, 86.8712234, 7}},
    {"P_poldupek6", {-0.0135674477, 85.9991531, 7}},
    {"P_udo1", {14, 48, 7}},
    {"P_udo2", {0, 48, 7}},
    {"P_udo3", {14, 48, -7}},
    {"P_udo4", {0, 48, -7}},
    {"P_udo5", {14, 84, -7}},
    {"P_udo6", {0, 84, -7}},
    {"P_udo8", {0, 84, 7}},
    {"P_udo9", {14, 84, 7}},
    {"P_kolano1", {14, 46.1181068, 6.87294102}},
    {"P_kolano2", {0, 46.1181068, 6.87294102}},
    {"P_kolano3", {14, 42.6345062, 6.79871082}},
    {"P_kolano4", {0, 42.6345062, 6.79871082}},
    {"P_kolano5", {0, 45, -7}},
    {"P_kolano6", {14, 45, -7}},
    {"P_lydka1", {14, 42, 7}},
    {"P_lydka2", {0, 42, 7}},
    {"P_lydka3", {14, 8, 7}},
    {"P_lydka4", {0, 8, 7}},
    {"P_lydka5", {14, 8, -7}},
    {"P_lydka6", {0, 8, -7}},
    {"P_lydka7", {0, 42, -7}},
    {"P_lydka8", {14, 42, -7}},
    {"L_ramie1", {-18, 135, 7}},
    {"L_ramie2", {-46, 139, 3}},
    {"L_ramie3", {-46, 139, -3}},
    {"L_ramie4", {-18, 135, -7}},
    {"L_ramie5", {-18, 149, 7}},
    {"L_ramie6", {-46, 145, 3}},
    {"L_ramie7", {-46, 145, -3}},
    {"L_ramie8", {-18, 149, -7}},
    {"L_lokiec1", {-47.2030525, 145, -2.87815142}},
    {"L_lokiec2", {-47.2030525, 139, -2.87815142}},
    {"L_lokiec3", {-49.6834755, 145, -2.78177118}},
    {"L_lokiec4", {-49.6834755, 139, -2.78177118}},
    {"L_lokiec5", {-48.0800018, 139, 3}},
    {"L_lokiec6", {-48.0800018, 145, 3}},
    {"L_przedramie1", {-72, 139, 3}},
    {"L_przedramie2", {-72, 139, -3}},
    {"L_przedramie3", {-72, 145, -3}},
    {"L_przedramie4", {-72, 145, 3}},
    {"L_przedramie5", {-50.1599998, 139, -3}},
    {"L_przedramie6", {-50.1599998, 145, -3}},
    {"L_przedramie7", {-50.1599998, 145, 3}},
    {"L_przedramie8", {-50.1599998, 139, 3}},
    {"P_ramie1", {18, 135, 7}},
    {"P_ramie2", {46, 139, 3}},
    {"P_ramie3", {46, 139, -3}},
    {"P_ramie4", {18, 135, -7}},
    {"P_ramie5", {18, 149, 7}},
    {"P_ramie6", {46, 145, 3}},
    {"P_ramie7", {46, 145, -3}},
    {"P_ramie8", {18, 149, -7}},
    {"P_lokiec1", {47.2030525, 145, -2.87815142}},
    {"P_lokiec2", {47.2030525, 139, -2.87815142}},
    {"P_lokiec3", {49.6834755, 145, -2.78177118}},
    {"P_lokiec4", {49.6834755, 139, -2.78177118}},
    {"P_lokiec5", {48.0800018, 139, 3}},
    {"P_lokiec6", {48.0800018, 145, 3}},
    {"P_przedramie1", {72, 139, 3}},
    {"P_przedramie2", {72, 139, -3}},
    {"P_przedramie3", {72, 145, -3}},
    {"P_przedramie4", {72, 145, 3}},
    {"P_przedramie5", {50.1599998, 139, -3}},
    {"P_przedramie6", {50.1599998, 145, -3}},
    {"P_przedramie7", {50.1599998, 145, 3}},
    {"P_przedramie8", {50.1599998, 139, 3}},
};

TEST_F(SoldierRagDoll, TheBindPoseFitsTheGoldenPositions) {
    Rag().FitToSkeleton();
    for (const Golden& g : kBindPose) {
        SCOPED_TRACE(g.name);
        ExpectNear(P(g.name), g.at, 1e-4f);
    }
}

// Hand-worked particles of the bind pose, from the soldier's measurements:
// hip centre H = (0, 88, 0), shoulder centre S = (0, 142, 0), half the hip
// width h = 7, every body frame (forward +z, up +y, right +x) unturned.
TEST_F(SoldierRagDoll, TheBindPoseGivesTheHandWorkedParticles) {
    Rag().FitToSkeleton();
    const struct {
        const char* name;
        Vec3 at;
    } cases[] = {
        // H + 7 forward + 2 h (cos a, sin a, 0) with a = 0.124662705.
        {"P_miednica1", {13.8913553, 89.7407609, 7}},
        {"miednica6", {0, 88, -7}},
        // The left shoulder point S - 18 right, 7 forward, 7 up.
        {"L_tulow2", {-18, 149, 7}},
        // The neck bone, chest depth 7 forward, half the shoulder spacing 18 right.
        {"glowa1", {18, 145, 7}},
        // The head's tip, 6 back, 9 left.
        {"glowa7", {-9, 175, -6}},
        // The left knee (-7, 48, 0) h forward and h right.
        {"L_udo1", {0, 48, 7}},
        // A tenth down the thigh from (-7, 88, 0): 7 forward, h right.
        {"L_udo9", {0, 84, 7}},
        // 15 % down the shin: (-7, 42, 0).
        {"L_lydka8", {0, 42, -7}},
        {"P_lydka4", {0, 8, 7}},
        // The left shoulder (-18, 142, 0) 7 forward and 7 down.
        {"L_ramie1", {-18, 135, 7}},
        // 16 % along the forearm from the elbow (-46, 142, 0): x = -50.16.
        {"L_przedramie8", {-50.16, 139, 3}},
        // The edge L_ramie6 -> L_ramie7, (0, 0, -6), turned a third of the way
        // (0.2018771 rad) towards L_przedramie6, 4.16 further out.
        {"L_lokiec1", {-47.2030522, 145, -2.8781515}},
        // The left knee's edge L_udo3 -> L_udo1, (0, 0, 14), turned half of
        // atan(6 / 14) towards L_lydka1; the caps about o = (-7, 45, -7) with
        // e = (7, 0, 0) and d = 7 norm(0, -1.2, 7).
        {"L_kolano1", {0, 45.18508, 6.71409}},
        {"L_kolano3", {0, 42.63451, 6.79871}},
        {"L_kolano5", {-14, 45, -7}},
        {"L_kolano6", {0, 45, -7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(P(c.name), c.at, 2e-3f);
    }
}

// Distances between ring corners, as a fixed part and a part in units of h.
struct Spacing {
    const char* a;
    const char* b;
    float fixed, perH;
};

constexpr Spacing kSpacings[] = {
    // Every leg ring reaches h to either side and forward; the upper thigh 7
    // to the front and back.
    {"L_udo1", "L_udo2", 0, 2}, {"L_udo1", "L_udo3", 0, 2},
    {"L_udo9", "L_udo8", 0, 2}, {"L_udo9", "L_udo5", 14, 0},
    {"P_udo9", "P_udo8", 0, 2}, {"P_udo9", "P_udo5", 14, 0},
    {"L_lydka3", "L_lydka4", 0, 2}, {"L_lydka3", "L_lydka5", 0, 2},
    {"L_lydka1", "L_lydka2", 0, 2}, {"L_lydka1", "L_lydka8", 0, 2},
    {"P_lydka1", "P_lydka2", 0, 2}, {"P_lydka1", "P_lydka8", 0, 2},
    // The upper-arm ring reaches 7 on both axes; the elbow side of the upper
    // arm and both forearm rings 3.
    {"L_ramie1", "L_ramie5", 14, 0}, {"L_ramie1", "L_ramie4", 14, 0},
    {"P_ramie1", "P_ramie5", 14, 0}, {"P_ramie1", "P_ramie4", 14, 0},
    {"L_ramie2", "L_ramie6", 6, 0}, {"L_ramie2", "L_ramie3", 6, 0},
    {"L_przedramie1", "L_przedramie4", 6, 0}, {"L_przedramie1", "L_przedramie2", 6, 0},
    {"P_przedramie8", "P_przedramie7", 6, 0}, {"P_przedramie8", "P_przedramie5", 6, 0},
    // The chest is 14 deep and tall whatever the size; the neck ring takes the
    // chest's depth and the shoulders' spacing (36, which grows with the body as
    // h does), the crown is fixed.
    {"L_tulow1", "L_tulow2", 14, 0}, {"P_tulow2", "P_tulow3", 14, 0},
    {"glowa1", "glowa4", 14, 0}, {"glowa1", "glowa2", 0, 36 / kHalfHip},
    {"glowa5", "glowa8", 16.8f, 0}, {"glowa5", "glowa6", 18, 0},
    {"miednica5", "miednica6", 14, 0},
};

// A ring's four corners centred on a bone and square to its segment.
struct RingOnBone {
    const char* corners[4];
    const char* centre;            // the bone the ring is centred on, or null
    const char* from;              // the segment the ring is square to
    const char* to;
};

constexpr RingOnBone kRings[] = {
    {{"L_udo1", "L_udo2", "L_udo3", "L_udo4"}, "Bip01_L_Calf", "Bip01_L_Thigh", "Bip01_L_Calf"},
    {{"L_udo5", "L_udo6", "L_udo8", "L_udo9"}, nullptr, "Bip01_L_Thigh", "Bip01_L_Calf"},
    {{"L_lydka3", "L_lydka4", "L_lydka5", "L_lydka6"}, "Bip01_L_Foot", "Bip01_L_Calf", "Bip01_L_Foot"},
    {{"L_lydka1", "L_lydka2", "L_lydka7", "L_lydka8"}, nullptr, "Bip01_L_Calf", "Bip01_L_Foot"},
    {{"P_udo1", "P_udo2", "P_udo3", "P_udo4"}, "Bip01_R_Calf", "Bip01_R_Thigh", "Bip01_R_Calf"},
    {{"P_lydka3", "P_lydka4", "P_lydka5", "P_lydka6"}, "Bip01_R_Foot", "Bip01_R_Calf", "Bip01_R_Foot"},
    {{"L_ramie1", "L_ramie4", "L_ramie5", "L_ramie8"}, "Bip01_L_UpperArm", "Bip01_L_UpperArm", "Bip01_L_Forearm"},
    {{"L_ramie2", "L_ramie3", "L_ramie6", "L_ramie7"}, "Bip01_L_Forearm", "Bip01_L_UpperArm", "Bip01_L_Forearm"},
    {{"L_przedramie1", "L_przedramie2", "L_przedramie3", "L_przedramie4"}, "Bip01_L_Hand", "Bip01_L_Forearm",
     "Bip01_L_Hand"},
    {{"L_przedramie5", "L_przedramie6", "L_przedramie7", "L_przedramie8"}, nullptr, "Bip01_L_Forearm",
     "Bip01_L_Hand"},
    {{"P_ramie2", "P_ramie3", "P_ramie6", "P_ramie7"}, "Bip01_R_Forearm", "Bip01_R_UpperArm", "Bip01_R_Forearm"},
    {{"P_przedramie1", "P_przedramie2", "P_przedramie3", "P_przedramie4"}, "Bip01_R_Hand", "Bip01_R_Forearm",
     "Bip01_R_Hand"},
};

// Bent knees and elbows, a raised arm and a turned thigh, on a body turned
// about y and moved; the second pose is half as large again.
TEST_F(SoldierRagDoll, RingsKeepTheirSizesAndSitSquareOnTheirBonesInAnyPose) {
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        Pose(MatrixScaling(scale, scale, scale) * MatrixRotationY(0.7f) * MatrixTranslation(40, 5, -30),
             {{"Bip01_L_Calf", MatrixRotationX(1.2f)},
              {"Bip01_R_Calf", MatrixRotationX(0.4f)},
              {"Bip01_R_Thigh", MatrixRotationX(-0.5f) * MatrixRotationZ(0.3f)},
              {"Bip01_L_Forearm", MatrixRotationY(1.1f)},
              {"Bip01_R_UpperArm", MatrixRotationZ(1.0f)},
              {"Bip01_R_Forearm", MatrixRotationZ(0.8f)}});
        Rag().FitToSkeleton();
        const float h = kHalfHip * scale;
        for (const Spacing& s : kSpacings) {
            SCOPED_TRACE(std::string(s.a) + " " + s.b);
            EXPECT_NEAR(Length(P(s.a) - P(s.b)), s.fixed + s.perH * h, 1e-3f);
        }
        for (const RingOnBone& ring : kRings) {
            SCOPED_TRACE(ring.corners[0]);
            const Vec3 centre =
                (P(ring.corners[0]) + P(ring.corners[1]) + P(ring.corners[2]) + P(ring.corners[3])) * 0.25f;
            if (ring.centre) ExpectNear(centre, Bone(ring.centre), 1e-3f);
            // A limb that stays along its rest direction is still turned by the
            // single-precision angle between nearly equal directions (about
            // 0.0005 rad); a ring on the wrong frame is off by whole units.
            const Vec3 along = Normalize(Bone(ring.to) - Bone(ring.from));
            for (const char* corner : ring.corners) EXPECT_NEAR(Dot(P(corner) - centre, along), 0.0f, 1e-2f) << corner;
        }
    }
}

// With every limb along its rest direction, the boxes take the body's frames
// turned with the body: the legs forward and right, the arms forward and up.
TEST_F(SoldierRagDoll, LimbsAlongTheirRestDirectionsKeepTheRestFrame) {
    const Mat4 world = MatrixRotationY(2.0f) * MatrixTranslation(-300, 12, 80);
    Pose(world);
    Rag().FitToSkeleton();
    const Vec3 fwd = TransformNormal({0, 0, 1}, world), up = TransformNormal({0, 1, 0}, world);
    const Vec3 right = TransformNormal({1, 0, 0}, world);
    const float h = kHalfHip;
    ExpectNear(P("L_udo1") - Bone("Bip01_L_Calf"), fwd * h + right * h);
    ExpectNear(P("P_udo4") - Bone("Bip01_R_Calf"), -fwd * h - right * h);
    ExpectNear(P("L_lydka3") - Bone("Bip01_L_Foot"), fwd * h + right * h);
    ExpectNear(P("L_ramie1") - Bone("Bip01_L_UpperArm"), fwd * 7 - up * 7);
    ExpectNear(P("P_ramie1") - Bone("Bip01_R_UpperArm"), fwd * 7 - up * 7);
    ExpectNear(P("P_przedramie4") - Bone("Bip01_R_Hand"), fwd * 3 + up * 3);
}

// A knee bent backwards turns the shin's frame with the shin: its forward axis
// stays square to the shin on the same side as the foot's front, its side axis
// is the body's right still.
TEST_F(SoldierRagDoll, ABentKneeTurnsTheShinFrame) {
    Pose(Mat4{}, {{"Bip01_L_Calf", MatrixRotationX(1.3f)}});
    Rag().FitToSkeleton();
    const Vec3 shin = Normalize(Bone("Bip01_L_Foot") - Bone("Bip01_L_Calf"));
    ASSERT_LT(shin.z, -0.5f) << "the foot swings behind the knee";
    const Vec3 right{1, 0, 0};
    const Vec3 fwd = Cross(shin, right);
    const float h = kHalfHip;
    ExpectNear(P("L_lydka3") - Bone("Bip01_L_Foot"), fwd * h + right * h);
    ExpectNear(P("L_lydka7") - P("L_lydka1"), -fwd * 2 * h - right * 2 * h);
    // The thigh still hangs straight: its ring is unturned.
    ExpectNear(P("L_udo1") - Bone("Bip01_L_Calf"), Vec3{h, 0, h});
}

// The head reads the chest particles: alone it takes whatever depth they
// have, after the chest's fit the chest's 7.
TEST_F(SoldierRagDoll, TheHeadTakesItsNeckRingFromTheChest) {
    P("P_tulow2") = {0, 0, 0};
    P("P_tulow3") = {0, 30, 0};
    P("L_tulow2") = {-10, 0, 0};
    Rag().FitHead();
    EXPECT_NEAR(Length(P("glowa1") - P("glowa4")), 30.0f, 1e-4f);
    EXPECT_NEAR(Length(P("glowa1") - P("glowa2")), 10.0f, 1e-4f);
    Rag().FitToSkeleton();
    EXPECT_NEAR(Length(P("glowa1") - P("glowa4")), 14.0f, 1e-4f);
    EXPECT_NEAR(Length(P("glowa1") - P("glowa2")), 36.0f, 1e-4f);
}

TEST_F(SoldierRagDoll, TheFitLeavesEveryParticleAtRestAndLooseOnesWhereTheyStand) {
    ASSERT_TRUE(Rag().AddParticle("zapas", nullptr, true, 3.0f, ""));
    ZParticle& loose = *Rag().FindParticle("zapas");
    loose.m_vPos = {1, 2, 3};
    for (ZParticle* p = Rag().m_pFirstParticle; p; p = p->m_pNext) {
        p->m_vPrevPos = {7, 7, 7};
        p->m_vLastPos = {-7, 7, 7};
        p->m_iContacts = 4;
    }
    Rag().FitToSkeleton();
    EXPECT_EQ(loose.m_vPos, (Vec3{1, 2, 3}));
    int count = 0;
    for (ZParticle* p = Rag().m_pFirstParticle; p; p = p->m_pNext, ++count) {
        SCOPED_TRACE(p->m_szName);
        EXPECT_EQ(p->m_vPrevPos, p->m_vPos);
        EXPECT_EQ(p->m_vLastPos, p->m_vPos);
        EXPECT_EQ(p->m_iContacts, 0u);
    }
    EXPECT_EQ(count, 123);
}

// A body the fit cannot measure or cannot write is only started at rest where
// its particles stand.
TEST_F(SoldierRagDoll, ABodyThatCannotBeFittedIsOnlyStartedAtRest) {
    const int unbound = FindNamedParticleIndex("L_udo5");
    const struct {
        const char* what;
        void (*breakIt)(ESkinMesh&, ECharacterRagDoll&, int);
    } cases[] = {
        {"no skinned mesh", [](ESkinMesh&, ECharacterRagDoll& r, int) { r.m_pSkinMesh = nullptr; }},
        {"no left hand", [](ESkinMesh& m, ECharacterRagDoll&, int) { m.m_pBones[BONE_L_HAND] = nullptr; }},
        {"no head tip", [](ESkinMesh& m, ECharacterRagDoll&, int) { m.m_pBones[BONE_HEADNUB] = nullptr; }},
        {"an unbound name", [](ESkinMesh&, ECharacterRagDoll& r, int i) { r.m_NamedPositions[i] = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        strSkinMeshNode* const hand = soldier.m_pBones[BONE_L_HAND];
        strSkinMeshNode* const nub = soldier.m_pBones[BONE_HEADNUB];
        Vec3* const slot = Rag().m_NamedPositions[unbound];
        int k = 0;
        for (ZParticle* p = Rag().m_pFirstParticle; p; p = p->m_pNext, ++k) {
            p->m_vPos = {float(k), 1, 2};
            p->m_vPrevPos = {};
            p->m_iContacts = 1;
        }
        c.breakIt(soldier, Rag(), unbound);
        Rag().FitToSkeleton();
        Rag().m_pSkinMesh = &soldier;
        soldier.m_pBones[BONE_L_HAND] = hand;
        soldier.m_pBones[BONE_HEADNUB] = nub;
        Rag().m_NamedPositions[unbound] = slot;

        k = 0;
        for (ZParticle* p = Rag().m_pFirstParticle; p; p = p->m_pNext, ++k) {
            EXPECT_EQ(p->m_vPos, (Vec3{float(k), 1, 2})) << p->m_szName;
            EXPECT_EQ(p->m_vPrevPos, p->m_vPos) << p->m_szName;
            EXPECT_EQ(p->m_iContacts, 0u) << p->m_szName;
        }
    }
}

// A joint's hinges built by hand: hinge 1's edge bent a right angle, hinge 2's
// half as far; both hinge particles turn by the joint's share of hinge 1's bend.
struct HingeCase {
    const char* joint;
    void (ECharacterRagDoll::*fit)();
    const char* hinge1[3];   // base, tip, towards
    const char* hinge2[3];
    const char* out[2];
    float share;
};

constexpr HingeCase kHinges[] = {
    {"left elbow", &ECharacterRagDoll::FitLeftElbow, {"L_ramie6", "L_ramie7", "L_przedramie6"},
     {"L_ramie2", "L_ramie3", "L_przedramie5"}, {"L_lokiec1", "L_lokiec2"}, 0.333f},
    {"right elbow", &ECharacterRagDoll::FitRightElbow, {"P_ramie6", "P_ramie7", "P_przedramie6"},
     {"P_ramie2", "P_ramie3", "P_przedramie5"}, {"P_lokiec1", "P_lokiec2"}, 0.333f},
    {"left buttock", &ECharacterRagDoll::FitLeftButtock, {"miednica5", "miednica6", "L_udo5"},
     {"L_miednica2", "L_miednica3", "L_udo6"}, {"L_poldupek1", "L_poldupek2"}, 0.333f},
    {"right buttock", &ECharacterRagDoll::FitRightButtock, {"P_miednica1", "P_miednica4", "P_udo5"},
     {"miednica5", "miednica6", "P_udo6"}, {"P_poldupek1", "P_poldupek2"}, 0.333f},
    {"left knee", &ECharacterRagDoll::FitLeftKnee, {"L_udo3", "L_udo1", "L_lydka1"},
     {"L_udo4", "L_udo2", "L_lydka2"}, {"L_kolano1", "L_kolano2"}, 0.5f},
    {"right knee", &ECharacterRagDoll::FitRightKnee, {"P_udo3", "P_udo1", "P_lydka1"},
     {"P_udo4", "P_udo2", "P_lydka2"}, {"P_kolano1", "P_kolano2"}, 0.333f},
};

TEST(RagDollFit, EachJointTurnsItsHingesByItsShareOfTheFirstHingesBend) {
    for (const HingeCase& c : kHinges) {
        SCOPED_TRACE(c.joint);
        auto r = ragdolltest::NamedRagDoll();
        auto P = [&](const char* name) -> Vec3& { return ragdolltest::P(*r, name); };
        P(c.hinge1[0]) = {0, 0, 0};
        P(c.hinge1[1]) = {0, 0, -6};
        P(c.hinge1[2]) = {-6, 0, 0};
        P(c.hinge2[0]) = {0, -6, 0};
        P(c.hinge2[1]) = {0, -6, -6};
        P(c.hinge2[2]) = {-6, -6, -6};
        (r.get()->*c.fit)();
        const float turn = c.share * 1.57079633f;
        const Vec3 edge{-6 * std::sin(turn), 0, -6 * std::cos(turn)};
        ExpectNear(P(c.out[0]), edge, 1e-4f);
        ExpectNear(P(c.out[1]), Vec3{0, -6, 0} + edge, 1e-4f);
    }
}

// Parallel edges give a bend of 0: the hinge particles lie on the tips.
TEST(RagDollFit, AStraightElbowPutsItsHingesOnTheUpperArmsTips) {
    auto r = ragdolltest::NamedRagDoll();
    auto P = [&](const char* name) -> Vec3& { return ragdolltest::P(*r, name); };
    P("L_ramie6") = {-46, 145, 3};
    P("L_ramie7") = {-46, 145, -3};
    P("L_przedramie6") = {-46, 145, -9};
    P("L_ramie2") = {-46, 139, 3};
    P("L_ramie3") = {-46, 139, -3};
    P("L_przedramie5") = {-46, 139, -9};
    r->FitLeftElbow();
    ExpectNear(P("L_lokiec1"), P("L_ramie7"), 1e-5f);
    ExpectNear(P("L_lokiec2"), P("L_ramie3"), 1e-5f);
}

} // namespace
