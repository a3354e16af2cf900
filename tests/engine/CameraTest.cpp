// The camera: gamma and its ramp, the projection, orientation with roll, the
// listener's pace and the saved block.
#include "audio/SoundMgr.h"
#include "base/SavedBlock.h"
#include "engine/Camera.h"
#include "engine/DeviceGlobals.h"
#include "platform/sound/SoundDevice.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using test::ClockNow;
using test::EngineTree;

// Checks the global Camera object by calling its setters and then reading the fields and matrices
// it keeps. The tests share that object and GameSettings, and each declares an EngineTree before
// it touches them. Where a test assigns a field directly, a call such as SetFarZ or SetupCamera
// follows before the derived matrix is read. The listener test steps a hand-driven clock through
// Engine.Update, and the last test sends the camera through a memory stream and back.
struct GammaCase {
    float set;
    float stored;
};

TEST(Camera, GammaIsClampedChannelsAreNot) {
    EngineTree tree;
    // SetGamma limits to 0.5 to 3.0, both ends included: 0.2 is stored as 0.5, 5.0 as 3.0, and 1.7
    // passes unchanged.
    const GammaCase cases[] = {{0.2f, 0.5f}, {5.0f, 3.0f}, {1.7f, 1.7f}, {0.5f, 0.5f}, {3.0f, 3.0f}};
    for (const GammaCase& c : cases) {
        Camera.SetGamma(c.set);
        float g = 0;
        Camera.GetGamma(&g);
        EXPECT_FLOAT_EQ(g, c.stored) << c.set;
        EXPECT_FLOAT_EQ(Camera.m_fGammaR, c.stored);
        EXPECT_FLOAT_EQ(Camera.m_fGammaG, c.stored);
        EXPECT_FLOAT_EQ(Camera.m_fGammaB, c.stored);
    }
    // The single-channel setter stores even 0 as given, so code that divides by a channel's gamma
    // has to cope with it.
    Camera.SetGammaR(0.0f);
    EXPECT_FLOAT_EQ(Camera.m_fGammaR, 0.0f);
    Camera.GetGamma(nullptr);   // writes nothing, does not fail
}

TEST(Camera, GammaRampEntries) {
    uint16_t ramp[3][256];
    Camera::BuildGammaRamp(1.0f, 2.0f, 0.0f, ramp);   // blue below 0.01 counts as 0.01
    for (int c = 0; c < 3; ++c) {
        // Whatever the exponent, 0 stays 0 and 1 stays 1, so both ends of the ramp are the same
        // for the three gammas.
        EXPECT_EQ(ramp[c][0], 0) << c;
        EXPECT_EQ(ramp[c][255], 65535) << c;
    }
    EXPECT_EQ(ramp[0][128], uint16_t(65535.0 * 128 / 255));         // gamma 1 is a straight line
    // An entry is 65535 * (i / 255) ^ (1 / gamma), cut to an integer. Gamma 2 gives a square root:
    // entry 64 is about 32831.7, stored as 32831.
    EXPECT_EQ(ramp[1][64], uint16_t(65535.0 * std::sqrt(64 / 255.0)));
    // Gamma 0 counts as 0.01, so the exponent is 100 and the entry next to the top already falls
    // to about 0.675 of full scale.
    EXPECT_EQ(ramp[2][254], uint16_t(65535.0 * std::pow(254 / 255.0, 100.0)));
    for (int i = 1; i < 256; ++i) EXPECT_GE(ramp[1][i], ramp[1][i - 1]);

    EngineTree tree;
    Camera.SetGamma(2.0f);
    // SetGamma gives the three channels one value, so red here must match the green channel built
    // with gamma 2 above.
    EXPECT_EQ(Camera.m_GammaRamp[0][64], ramp[1][64]);   // the setters rebuild the ramp
}

TEST(Camera, ProjectionFromTheFieldOfView) {
    EngineTree tree;
    // The setting is a plain field, so it has to be in place before SetFarZ, after which the
    // projection is read.
    GameSettings.m_fCurrentFOV = 1.1f;
    Camera.SetFarZ(10240.0f);
    // The 4:3 ratio is applied to the angle and not to its tangent: v is about 0.864 rad and h
    // about 1.152 rad.
    const float v = kPi / 4 * 1.1f, h = v * 4 / 3;
    const Mat4& p = Camera.m_mProjection;
    EXPECT_NEAR(p.m[0][0], 1 / std::tan(h / 2), 1e-5);
    EXPECT_NEAR(p.m[1][1], 1 / std::tan(v / 2), 1e-5);
    // With these terms z becomes z - 1 and w becomes z. The far distance of 10240 appears in none
    // of them.
    EXPECT_FLOAT_EQ(p.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -1.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    EXPECT_FLOAT_EQ(p.m[0][1], 0.0f);
    // A point at distance d lands at depth 1 - 1/d: the far plane is at infinity.
    const Vec4 q = Transform(Vec4{0, 0, 1000, 1}, p);
    EXPECT_NEAR(q.z / q.w, 1.0f - 1.0f / 1000.0f, 1e-6);

    // Both fields are written directly, so SetupCamera must run to rebuild the matrix. The width
    // follows from the height, 300 * 4 / 3 = 400, and here the far distance does count.
    Camera.m_bOrtho = true;
    Camera.m_fOrthoHeight = 300;
    Camera.SetupCamera();
    EXPECT_EQ(Camera.m_mProjection, MatrixOrthoLH(400, 300, 1, 10240));
}

TEST(Camera, ViewFollowsPositionAndOrientation) {
    EngineTree tree;
    const Vec3 eye{10, 20, 30};
    Camera.SetPosition(&eye);
    Camera.SetAngles(kPi / 2, 0);   // looking along +X
    EXPECT_NEAR(Camera.m_vForward.x, 1.0f, 1e-5);
    // The look-at point lies one unit along the forward vector, so x is 10 + 1.
    EXPECT_NEAR(Camera.m_vLookAt.x, 11.0f, 1e-5);
    // A point 100 units ahead of the eye must come out on the view's z axis, which checks position
    // and orientation together.
    const Vec3 ahead = TransformCoord(Vec3{110, 20, 30}, Camera.m_mView);
    EXPECT_NEAR(ahead.z, 100.0f, 1e-3);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-3);
    EXPECT_EQ(Camera.m_mWorld.Row3(3), eye);
    Camera.SetPosition(nullptr);   // ignored
    Vec3 out;
    Camera.GetPosition(&out);
    EXPECT_EQ(out, eye);
}

// What the device draws without a shader (the sky, the debug lines) goes
// through the camera's projection and view, set on the device as they change.
TEST(Camera, ProjectionAndViewAreSetOnTheDevice) {
    EngineTree tree;
    rendertest::RecordingDevice device;
    // Compares the device's matrix with the camera's, converted by DeviceMatrix, byte for byte and
    // without tolerance.
    auto onDevice = [&](plat::gfx::TransformState which, const Mat4& kept) {
        plat::gfx::Matrix4 m;
        device->GetTransform(which, m);
        const plat::gfx::Matrix4 expected = DeviceMatrix(kept);
        return std::memcmp(&m, &expected, sizeof m) == 0;
    };
    GameSettings.m_fCurrentFOV = 0.8f;
    Camera.SetFarZ(5000.0f);
    EXPECT_TRUE(onDevice(plat::gfx::TransformState::Projection, Camera.m_mProjection));
    const Vec3 eye{-40, 75, 300};
    Camera.SetPosition(&eye);
    Camera.SetAngles(1.0f, 0.3f);
    EXPECT_TRUE(onDevice(plat::gfx::TransformState::View, Camera.m_mView));
    // Guards against a hollow pass in which the camera and the device both still hold a default
    // matrix.
    EXPECT_NE(Camera.m_mView, Mat4{});
}

TEST(Camera, RollIsAppliedToAFreshCopyEachTime) {
    EngineTree tree;
    const ERotation given(0.3f, 0.2f, 0.0f);
    Camera.SetOrientation(&given);
    EXPECT_EQ(Camera.m_Rotation, given);
    EXPECT_EQ(Camera.m_vForward, given.forward);

    EngineObject.m_fRoll = 0.5f;
    Camera.SetOrientation(&given);
    // m_Rotation keeps the orientation as given, while m_ViewRotation carries the roll. Setting
    // the same orientation twice must give the same result; rolling the previous view rotation
    // again would add up to 1.0 rad.
    const ERotation once = Camera.m_ViewRotation;
    Camera.SetOrientation(&given);
    EXPECT_EQ(Camera.m_ViewRotation, once);
    EXPECT_NE(once, given);
    EXPECT_NEAR(Dot(once.forward, given.forward), 1.0f, 1e-5);   // rolled about its own forward axis
    EXPECT_NEAR(Dot(once.up, given.up), std::cos(0.5f), 1e-4);
}

TEST(Camera, ListenerMovesAtMostEveryQuarterSecond) {
    EngineTree tree;
    Engine.Init(nullptr);
    plat::SoundListener* listener = SoundMgr.GetListener();
    ASSERT_TRUE(listener);
    // The camera steps one unit each frame; the ears follow only when the
    // listener is moved, so the moves are the changes of what is heard.
    auto run = [&](float from) {
        // Counts the frames in which the heard x changes. Each frame has its own x, so a move to
        // the new position shows up as a change.
        int moves = 0;
        for (int i = 0; i < 30; ++i) {   // 0.6 s in 0.02 s frames
            const Vec3 at{from + float(i), 0, 0};
            Camera.SetPosition(&at);
            const float before = listener->Current().position.x;
            ClockNow() += 0.02;
            Engine.Update();
            const plat::SoundListener::State heard = listener->Current();
            if (heard.position.x != before) {
                ++moves;
                EXPECT_EQ(heard.position.x, at.x);
                EXPECT_EQ(heard.front.z, Camera.m_vForward.z);
                EXPECT_EQ(heard.top.y, 1.0f);
            }
        }
        return moves;
    };
    // At 0.02 s a frame, 0.25 s falls between the 12th and 13th steps after a move, so 30 frames
    // have room for three moves.
    EXPECT_EQ(run(1), 3);   // the first frame, then after 0.25 s and 0.5 s
    GameSettings.sound = false;
    // Positions 100 to 129 do not overlap the first run's 1 to 30, so a move made with the sound
    // off could not go unnoticed.
    EXPECT_EQ(run(100), 0);
}

TEST(Camera, SavedBlockRoundTrip) {
    EngineTree tree;
    Camera.m_BackgroundColor = 0x00102030;
    Camera.m_fFarZ = 5000;
    Camera.m_fAux1 = 7;
    Camera.m_vAuxDirection = {1, 2, 3};
    Camera.EnterCutScene();
    const Vec3 eye{5, 6, 7};
    Camera.SetPosition(&eye);
    Camera.SetAngles(1.0f, 0.25f);
    // The word class is needed because the global object hides the type of the same name.
    const class Camera written = Camera;

    test::MemoryStream f;
    ASSERT_TRUE(Camera.Save(f));
    EXPECT_EQ(long(f.Bytes().size()), Camera::kSavedBytes);

    // Clears the live object, so that the values compared below have to come from the stream.
    Camera.Reset();
    f.Rewind();
    ASSERT_TRUE(Camera.Load(f));
    EXPECT_EQ(Camera.m_BackgroundColor, written.m_BackgroundColor);
    EXPECT_FLOAT_EQ(Camera.m_fFarZ, 5000.0f);
    EXPECT_FLOAT_EQ(Camera.m_fAux1, 7.0f);
    EXPECT_EQ(Camera.m_vAuxDirection, written.m_vAuxDirection);
    EXPECT_FALSE(Camera.m_bNotInCutScene);
    EXPECT_EQ(Camera.m_vPosition, eye);
    EXPECT_EQ(Camera.m_vForward, written.m_vForward);
    EXPECT_EQ(Camera.m_vLookAt, written.m_vLookAt);
    EXPECT_EQ(Camera.m_ViewRotation, written.m_ViewRotation);
    EXPECT_EQ(Camera.m_Rotation, written.m_Rotation);
    // The saved rotations are compared with the loaded ones and not with the copy: after loading,
    // each pair must agree.
    EXPECT_EQ(Camera.m_SavedRotation, Camera.m_Rotation);
    EXPECT_EQ(Camera.m_SavedViewRotation, Camera.m_ViewRotation);

    // A block cut short changes nothing.
    ASSERT_EQ(f.Bytes().size(), size_t(Camera::kSavedBytes));
    test::MemoryStream cut(std::vector<uint8_t>(f.Bytes().begin(), f.Bytes().begin() + 300));
    const class Camera before = Camera;
    // Differs from the 5000 in the block, so a Load that assigned fields before finding the stream
    // too short would show here.
    Camera.m_fFarZ = 123;
    EXPECT_FALSE(Camera.Load(cut));
    EXPECT_FLOAT_EQ(Camera.m_fFarZ, 123.0f);
    EXPECT_EQ(Camera.m_vPosition, before.m_vPosition);
}

}  // namespace
