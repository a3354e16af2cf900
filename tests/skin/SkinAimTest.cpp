// The procedural aim and the flinch of a hit: the aim angles approaching their
// targets at their turn rates, the flinch's starting angles and signs from
// where and from which side the bullet came, its decay, and the rotations
// multiplied into the spine bones.
#include "base/GameSettings.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cmath>

using skintest::SkinTree;

namespace {

// A body standing at the origin facing +z, its right side towards +x: the
// hips (Bip01) at 100, the neck at 150, the thighs either side below the
// hips, the upper arms at the shoulders. The spine bones carry a local
// transform the aim and flinch multiply into.
enum { HIPS, NECK, L_THIGH, R_THIGH, L_UPPERARM, R_UPPERARM, SPINE, SPINE1, NUM_NODES };

class Body {
public:
    Body() {
        const struct {
            int slot;
            Vec3 at;
        } bones[NUM_NODES] = {
            {BONE_ROOT, {0, 100, 0}},       {BONE_NECK, {0, 150, 0}},
            {BONE_L_THIGH, {-10, 95, 0}},   {BONE_R_THIGH, {10, 95, 0}},
            {BONE_L_UPPERARM, {-20, 145, 0}}, {BONE_R_UPPERARM, {20, 145, 0}},
            {BONE_SPINE, {0, 108, 0}},      {BONE_SPINE1, {0, 123, 0}},
        };
        for (int i = 0; i < NUM_NODES; ++i) {
            nodes[i].mCombined = MatrixTranslation(bones[i].at);
            nodes[i].mLocal = kRest;
            mesh.m_pBones[bones[i].slot] = &nodes[i];
        }
        EngineTestAccess::FrameTime() = 0.01f;
        GameSettings.SkinMeshSpeed = 1.0f;
    }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    void Drop(int slot) { mesh.m_pBones[slot] = nullptr; }

    // One frame of the live update's procedural steps; the layers sample the
    // rest pose again first.
    void Frame() {
        for (strSkinMeshNode& node : nodes) node.mLocal = kRest;
        mesh.ApplyAim();
        mesh.ApplyRecoilX();
        mesh.ApplyRecoilY();
    }
    // Frames until `seconds` of frame time have passed.
    void Run(double seconds) {
        const int frames = int(std::lround(seconds / double(Engine.GetFrameTime())));
        for (int i = 0; i < frames; ++i) Frame();
    }

    // A shot hitting `point` along `direction`.
    void Hit(const Vec3& point, const Vec3& direction) {
        IntersectResult hit;
        hit.m_vPoint = point;
        hit.m_vSegmentStart = point - direction * 100.0f;
        hit.m_vSegmentEnd = point + direction * 100.0f;
        mesh.StartHitReaction(&hit);
    }

    static inline const Mat4 kRest = MatrixTranslation(0, 15, 0);
    ESkinMesh mesh;
    strSkinMeshNode nodes[NUM_NODES];
};

TEST(SkinAim, TheAnglesApproachTheirTargetsAtTheirRatesAndStopOnThem) {
    SkinTree tree;
    const struct {
        float rate, target;
        float speed;      // SkinMeshSpeed
        double seconds;
        double expected;
    } cases[] = {
        {1.0f, 0.5f, 1.0f, 0.2, 0.2},      // on its way
        {1.0f, 0.5f, 1.0f, 1.0, 0.5},      // arrived, and held there
        {8.0f, -0.3f, 1.0f, 0.1, -0.3},    // downwards, clamped on the target
        {1.0f, 0.5f, 2.0f, 0.1, 0.2},      // the skinned meshes' speed scales the time
        {0.0f, 0.5f, 1.0f, 1.0, 0.0},      // no rate: frozen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " target " << c.target << " after " << c.seconds);
        Body b;
        GameSettings.SkinMeshSpeed = c.speed;
        b.mesh.SetAimPitch(c.target);
        b.mesh.SetAimPitchSpeed(c.rate);
        b.mesh.SetAimYaw(-c.target);
        b.mesh.SetAimYawSpeed(c.rate);
        b.Run(c.seconds);
        EXPECT_NEAR(b.mesh.m_dAimXCur, c.expected, 1e-6);
        EXPECT_NEAR(b.mesh.m_dAimYCur, -c.expected, 1e-6);
        float pitch = 0, yaw = 0, rate = 0;
        b.mesh.GetAimPitch(&pitch);
        b.mesh.GetAimYaw(&yaw);
        b.mesh.GetAimYawSpeed(&rate);
        b.mesh.GetAimPitchSpeed(nullptr);
        EXPECT_EQ(pitch, c.target);
        EXPECT_EQ(yaw, -c.target);
        EXPECT_EQ(rate, c.rate);
    }
}

TEST(SkinAim, TheAimTurnsSpine1AboutXThenY) {
    SkinTree tree;
    Body b;
    b.mesh.m_dAimXCur = b.mesh.m_dAimX = 0.4;
    b.mesh.m_dAimYCur = b.mesh.m_dAimY = -0.7;
    b.Frame();
    const Mat4 expected = Body::kRest * MatrixRotationX(0.4f) * MatrixRotationY(-0.7f);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(b.nodes[SPINE1].mLocal.m[r][k], expected.m[r][k], 1e-6f);
    EXPECT_EQ(b.nodes[SPINE].mLocal, Body::kRest);
}

TEST(SkinAim, WithoutSpine1TheAimNeitherMovesNorTurns) {
    SkinTree tree;
    Body b;
    b.Drop(BONE_SPINE1);
    b.mesh.SetAimPitch(1.0f);
    b.Run(0.5);
    EXPECT_EQ(b.mesh.m_dAimXCur, 0.0);
}

// The flinch's angles for a hit at a point (relative to the hips) from a
// direction, on the body above: its right is +x, its front +z.
TEST(SkinFlinch, SignsFollowTheSideTheHeightAndTheShotsDirection) {
    SkinTree tree;
    constexpr double X = 0.25132, Y = 0.408395, Low = 0.87;
    const struct {
        Vec3 offset;       // from the hips
        Vec3 direction;
        double x, y;
    } cases[] = {
        // Shot from the front (travelling towards -z).
        {{5, 20, 0}, {0, 0, -1}, X, Y},
        {{-5, 20, 0}, {0, 0, -1}, -X, Y},
        {{5, -20, 0}, {0, 0, -1}, X * Low, -Y * Low},
        {{-5, -20, 0}, {0, 0, -1}, -X * Low, -Y * Low},
        // Shot from behind: both angles the other way.
        {{5, 20, 0}, {0, 0, 1}, -X, -Y},
        {{-5, 20, 0}, {0, 0, 1}, X, -Y},
        {{5, -20, 0}, {0, 0, 1}, -X * Low, Y * Low},
        {{-5, -20, 0}, {0, 0, 1}, X * Low, Y * Low},
        // On the boundaries: at the hips' height and on the middle line
        // count as above and right; a shot from the side counts as from behind.
        {{5, 0, 0}, {0, 0, -1}, X, Y},
        {{0, 20, 0}, {0, 0, -1}, X, Y},
        {{5, 20, 0}, {-1, 0, 0}, -X, -Y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.offset.x << ", " << c.offset.y << ") along z " << c.direction.z
                                        << " x " << c.direction.x);
        Body b;
        b.Hit(Vec3{0, 100, 0} + c.offset, c.direction);
        EXPECT_NEAR(b.mesh.m_dRecoilX, c.x, 1e-12);
        EXPECT_NEAR(b.mesh.m_dRecoilY, c.y, 1e-12);
        EXPECT_TRUE(b.mesh.IsInHitReaction());
    }
}

TEST(SkinFlinch, ANewHitReplacesTheFlinchInProgress) {
    SkinTree tree;
    Body b;
    b.Hit({5, 120, 0}, {0, 0, -1});
    b.Run(0.1);
    b.Hit({-5, 80, 0}, {0, 0, -1});
    EXPECT_NEAR(b.mesh.m_dRecoilX, -0.25132 * 0.87, 1e-12);
    EXPECT_NEAR(b.mesh.m_dRecoilY, -0.408395 * 0.87, 1e-12);
}

TEST(SkinFlinch, LastsAboutAQuarterSecondAboutXAndFourTenthsAboutY) {
    SkinTree tree;
    const struct {
        Vec3 point;
        double xStill, xDone;   // X still turned at the first time, straight at the second
        double yStill, yDone;
    } cases[] = {
        {{5, 120, 0}, 0.26, 0.27, 0.40, 0.41},    // 0.25132 / 0.95 and 0.408395 / 1
        {{5, 80, 0}, 0.22, 0.24, 0.35, 0.36},     // 0.87 of those below the hips
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point.y);
        Body b;
        b.Hit(c.point, {0, 0, -1});
        b.Run(c.xStill);
        EXPECT_NE(b.mesh.m_dRecoilX, 0.0);
        b.Run(c.xDone - c.xStill);
        EXPECT_EQ(b.mesh.m_dRecoilX, 0.0);
        b.Run(c.yStill - c.xDone);
        EXPECT_NE(b.mesh.m_dRecoilY, 0.0);
        EXPECT_TRUE(b.mesh.IsInHitReaction());
        b.Run(c.yDone - c.yStill);
        EXPECT_EQ(b.mesh.m_dRecoilY, 0.0);
        EXPECT_FALSE(b.mesh.IsInHitReaction());
        // Settled at zero: further frames leave it there.
        b.Run(0.1);
        EXPECT_FALSE(b.mesh.IsInHitReaction());
    }
}

TEST(SkinFlinch, TurnsSpine1FullyAndTheSpineByALittleLessThanHalfAboutX) {
    SkinTree tree;
    Body b;
    b.Hit({5, 120, 0}, {0, 0, -1});
    b.Frame();
    const float x = float(b.mesh.m_dRecoilX), y = float(b.mesh.m_dRecoilY);
    ASSERT_NEAR(x, 0.25132f - 0.0095f, 1e-6f);
    const Mat4 spine1 = Body::kRest * MatrixRotationX(x) * MatrixRotationY(y);
    const Mat4 spine = Body::kRest * MatrixRotationX(x * 0.45f);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(b.nodes[SPINE1].mLocal.m[r][k], spine1.m[r][k], 1e-6f);
            EXPECT_NEAR(b.nodes[SPINE].mLocal.m[r][k], spine.m[r][k], 1e-6f);
        }
}

TEST(SkinFlinch, WithoutASpineBoneTheFlinchStillWearsOff) {
    SkinTree tree;
    for (int missing : {BONE_SPINE, BONE_SPINE1}) {
        Body b;
        b.Drop(missing);
        b.Hit({5, 120, 0}, {0, 0, -1});
        ASSERT_TRUE(b.mesh.IsInHitReaction());
        b.Run(0.5);
        EXPECT_FALSE(b.mesh.IsInHitReaction()) << missing;
        // Nothing was turned.
        for (const strSkinMeshNode& node : b.nodes) EXPECT_EQ(node.mLocal, Body::kRest);
    }
}

TEST(SkinFlinch, AModelWithoutSpineBonesComesOutOfItsFlinchInItsUpdates) {
    // The characters hold their fire while the flinch lasts.
    SkinTree tree;
    tree.Write("models/stiff/stiff.x",
               "xof 0303txt 0032\nFrame Bip01 {\n"
               " Frame Bip01_Neck { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,50,0,1;; } }\n"
               " Frame Bip01_L_Thigh { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -10,-5,0,1;; } }\n"
               " Frame Bip01_R_Thigh { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,-5,0,1;; } }\n"
               " Frame Bip01_L_UpperArm { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, -20,45,0,1;; } }\n"
               " Frame Bip01_R_UpperArm { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 20,45,0,1;; } }\n"
               "}\n");
    ESkinMesh mesh;
    mesh.Create("models\\stiff\\stiff.x");
    ASSERT_TRUE(mesh.m_bCreated) << tree.ConsoleText();
    ASSERT_NE(mesh.m_pBones[BONE_R_UPPERARM], nullptr);
    ASSERT_EQ(mesh.m_pBones[BONE_SPINE], nullptr);
    ASSERT_EQ(mesh.m_pBones[BONE_SPINE1], nullptr);
    EngineTestAccess::FrameTime() = 0.01f;
    GameSettings.SkinMeshSpeed = 1.0f;
    mesh.Update();
    IntersectResult hit;
    hit.m_vPoint = {5, 20, 0};
    hit.m_vSegmentStart = {5, 20, 100};
    hit.m_vSegmentEnd = {5, 20, -100};
    mesh.StartHitReaction(&hit);
    ASSERT_TRUE(mesh.IsInHitReaction());
    for (int frame = 0; frame < 50; ++frame) mesh.Update();
    EXPECT_FALSE(mesh.IsInHitReaction());
    mesh.Destroy();
}

TEST(SkinFlinch, NoHitOrAMissingSignBoneStartsNothing) {
    SkinTree tree;
    const int cases[] = {-1, BONE_ROOT, BONE_NECK, BONE_L_THIGH, BONE_R_THIGH, BONE_L_UPPERARM, BONE_R_UPPERARM};
    for (int missing : cases) {
        Body b;
        if (missing < 0) {
            b.mesh.StartHitReaction(nullptr);
        } else {
            b.Drop(missing);
            b.Hit({5, 120, 0}, {0, 0, -1});
        }
        EXPECT_FALSE(b.mesh.IsInHitReaction()) << missing;
    }
}

} // namespace
