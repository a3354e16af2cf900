// An object's way between its rest and destination states after its action
// ran: the slide, the turns, a door with its knob, the delayed pass-on, the
// release of the forced view, and the scripted camera position that lasts
// while the view is forced.
#include "engine/EMeshSocketsMgr.h"
#include "objects/EEngineObject.h"
#include "render/EPostProcess.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/CutScenePlaying.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using objtest::EnabledAction;
using objtest::ObjectTree;

// A frame time that adds up without rounding.
constexpr float kFrame = 0.0625f;

HOBJECT AddWithAction(const ActionParams& action, const Vec3& at = {}) {
    HOBJECT h = ObjectTree::AddAt(OT_MESH, at);
    Engine.SetActionParams(h, &action);
    return h;
}

// What a run of the action leaves behind for the movement: the clock
// restarted, a door started, a start from rest beginning at the rest state,
// and the action running.
void Trigger(HOBJECT h) {
    ActionState& s = h->m_Action;
    s.timeSinceStart = 0;
    if (h->pActionParams->door) EngineObject.StartDoor(h);
    if (!s.atDestination) {
        s.angles[0] = s.angles[1] = s.angles[2] = 0;
        s.moveOffset = Vec3{};
        s.moveProgress = 0;
    }
    s.running = 1;
    s.used = 1;
}

// Steps the movement until the action stops running; the number of steps.
int StepsToEnd(HOBJECT h, int limit = 2000) {
    EngineObject.m_fFrameTime = kFrame;
    int steps = 0;
    while (h->m_Action.running && steps < limit) {
        EngineObject.UpdateActionMovement(h);
        ++steps;
    }
    return steps;
}

int Printed(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console::kLines; ++i) n += Console.GetLine(i).find(text) != std::string::npos;
    return n;
}

TEST(ActionMovement, ADistanceOf100AtSpeed50TakesTwoSecondsEachWay) {
    ObjectTree tree;
    ActionParams action = EnabledAction();
    const float moving[5] = {0, 0, 2, 50, 100};   // the direction's length does not count
    std::memcpy(action.moving, moving, sizeof moving);
    HOBJECT h = AddWithAction(action, {10, 20, 30});

    Trigger(h);
    EngineObject.m_fFrameTime = kFrame;
    for (int i = 0; i < 16; ++i) EngineObject.UpdateActionMovement(h);
    EXPECT_EQ(h->m_vPosition, (Vec3{10, 20, 80}));   // halfway after 1 s
    EXPECT_EQ(StepsToEnd(h), 16);
    EXPECT_EQ(h->m_vPosition, (Vec3{10, 20, 130}));
    EXPECT_EQ(h->m_Action.atDestination, 1);
    EXPECT_EQ(h->m_vBasePosition, (Vec3{10, 20, 30}));   // the rest position stays the origin of the move

    Trigger(h);
    EXPECT_EQ(StepsToEnd(h), 32);
    EXPECT_EQ(h->m_vPosition, (Vec3{10, 20, 30}));
    EXPECT_EQ(h->m_Action.moveOffset, (Vec3{}));
    EXPECT_EQ(h->m_Action.moveProgress, 0.0f);
    EXPECT_EQ(h->m_Action.atDestination, 0);
}

TEST(ActionMovement, EachTurnGoesAboutItsOwnAxisAndBack) {
    ObjectTree tree;
    ActionParams action = EnabledAction();
    const float rotation[4] = {-30, 60, 90, 120};   // about forward, up, right; speed
    std::memcpy(action.rotation, rotation, sizeof rotation);
    HOBJECT h = AddWithAction(action);

    Trigger(h);
    EXPECT_EQ(StepsToEnd(h), 12);   // the widest turn, 90 degrees at 120 a second
    // Kept about forward, right and up.
    EXPECT_EQ(h->m_Action.angles[0], -30.0f);
    EXPECT_EQ(h->m_Action.angles[1], 90.0f);
    EXPECT_EQ(h->m_Action.angles[2], 60.0f);
    // The mesh shows the turn: the quarter turn about the right axis points
    // the forward axis along the vertical, whatever the other two do to it.
    EXPECT_NEAR(std::fabs(h->m_Rotation.forward.y), 1.0f, 1e-4f);

    Trigger(h);
    EXPECT_EQ(StepsToEnd(h), 12);
    for (float angle : h->m_Action.angles) EXPECT_EQ(angle, 0.0f);
    EXPECT_NEAR(h->m_Rotation.forward.z, 1.0f, 1e-5f);
}

TEST(ActionMovement, AccelerationSpeedsTheTurnUpWithTheTimeSinceTheStart) {
    ObjectTree tree;
    ActionParams action = EnabledAction();
    action.rotation[1] = 90;                // about up, from a standstill
    action.rotationAcceleration = 40;
    HOBJECT h = AddWithAction(action);
    Trigger(h);
    EngineObject.m_fFrameTime = kFrame;
    std::vector<float> steps;
    float last = 0;
    for (int i = 0; i < 5; ++i) {
        EngineObject.UpdateActionMovement(h);
        steps.push_back(h->m_Action.angles[2] - last);
        last = h->m_Action.angles[2];
    }
    // Step k turns by frame x acceleration x (k frames).
    for (int k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(steps[k - 1], kFrame * 40 * kFrame * float(k)) << k;
    // 40 x frame^2 x n(n+1)/2 reaches 90 at n = 34.
    EXPECT_EQ(5 + StepsToEnd(h), 34);
    EXPECT_EQ(h->m_Action.angles[2], 90.0f);
}

// Movements whose world data could never finish them: each is over in one
// step, saying so, instead of leaving the object running for ever.
TEST(ActionMovement, WhatCouldNeverEndIsDoneAtOnce) {
    struct Case {
        const char* what;
        void (*set)(ActionParams&);
        const char* line;
        void (*check)(const ActionState&);
    } cases[] = {
        {"move without speed", [](ActionParams& a) { a.moving[0] = 1, a.moving[4] = 100; }, "action_moving",
         [](const ActionState& s) { EXPECT_EQ(s.moveOffset, (Vec3{100, 0, 0})); }},
        {"turn without speed", [](ActionParams& a) { a.rotation[0] = 45; }, "action_rotation",
         [](const ActionState& s) { EXPECT_EQ(s.angles[0], 45.0f); }},
        {"door without opening angle", [](ActionParams& a) { a.door = 1, a.doorAngle = 0; }, "opening angle of 0",
         [](const ActionState& s) { EXPECT_EQ(s.doorAngle, 0.0f); }},
        {"door without speed", [](ActionParams& a) { a.door = 1, a.doorOpensAway = 0, a.doorSpeed = 0; },
         "action_door", [](const ActionState& s) { EXPECT_EQ(s.doorAngle, 80.0f); }},
        {"knob without speed",
         [](ActionParams& a) { a.door = 1, a.doorOpensAway = 0, a.doorSpeed = 1e4f, a.knob = 1, a.knobSpeed = 0; },
         "action_knob_general", [](const ActionState& s) { EXPECT_EQ(s.knobAngle, 45.0f); }},
    };
    for (const Case& c : cases) {
        ObjectTree tree;
        ActionParams action = EnabledAction();
        c.set(action);
        HOBJECT h = AddWithAction(action);
        std::strcpy(h->m_szName, "plyta");
        Trigger(h);
        EXPECT_LE(StepsToEnd(h), 2) << c.what;
        EXPECT_EQ(h->m_Action.atDestination, 1) << c.what;
        c.check(h->m_Action);
        EXPECT_EQ(Printed("plyta: "), 1) << c.what;
        EXPECT_EQ(Printed(c.line), 1) << c.what;
        for (float v : {h->m_Rotation.forward.x, h->m_Rotation.forward.y, h->m_Rotation.forward.z})
            EXPECT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST(ActionMovement, AKilledObjectStaysWhereItIs) {
    ObjectTree tree;
    ActionParams action = EnabledAction();
    action.moving[1] = 1, action.moving[3] = 50, action.moving[4] = 100;
    std::strcpy(action.giveActionToMesh, "other");
    HOBJECT h = AddWithAction(action);
    Trigger(h);
    h->m_Action.giveActionPending = 1;
    h->m_bKilled = 1;
    EngineObject.m_fFrameTime = 1;
    EngineObject.UpdateActionMovement(h);
    EXPECT_EQ(h->m_vPosition, (Vec3{}));
    EXPECT_EQ(h->m_Action.running, 1);
    EXPECT_EQ(h->m_Action.giveActionTimer, 0.0f);
}

TEST(ActionMovement, TheActionIsPassedOnAfterItsDelay) {
    ObjectTree tree;
    GameSettings.Debug = 1;   // the engine names the object whose action it runs
    HOBJECT target = AddWithAction(EnabledAction());
    std::strcpy(target->m_szName, "target");
    ActionParams action = EnabledAction();
    std::strcpy(action.giveActionToMesh, "target");
    action.giveActionDelay = 1.5f;
    HOBJECT h = AddWithAction(action);
    Trigger(h);
    h->m_Action.giveActionPending = 1;
    h->m_Action.giveActionTimer = 0;

    EngineObject.m_fFrameTime = kFrame;
    for (int i = 0; i < 23; ++i) EngineObject.UpdateActionMovement(h);   // 1.4375 s
    EXPECT_EQ(Printed("Odpalam akcje na target"), 0);
    EngineObject.UpdateActionMovement(h);
    EXPECT_EQ(Printed("Odpalam akcje na target"), 1);
    EXPECT_EQ(h->m_Action.giveActionPending, 0);
    for (int i = 0; i < 30; ++i) EngineObject.UpdateActionMovement(h);
    EXPECT_EQ(Printed("Odpalam akcje na target"), 1);   // once
    // The action with nothing to move ended in its first step all the same.
    EXPECT_EQ(h->m_Action.running, 0);
    EXPECT_EQ(h->m_Action.atDestination, 1);
}

TEST(ActionMovement, TheEndReleasesTheForcedViewOnlyWhenThisActionForcedItOnThisObject) {
    struct Case {
        const char* what;
        bool forcedByAction;
        bool looksAtThis;
        bool released;
    } cases[] = {
        {"forced by this action", true, true, true},
        {"looking elsewhere since", true, false, false},
        {"forced by someone else", false, true, false},
    };
    for (const Case& c : cases) {
        ObjectTree tree;
        HOBJECT camera = ObjectTree::AddAt(OT_MESH, {0, 100, 0});
        HOBJECT other = ObjectTree::AddAt(OT_MESH, {0, 0, 100});
        HOBJECT h = AddWithAction(EnabledAction());
        Trigger(h);
        h->m_Action.cameraPositioningUsed = c.forcedByAction;
        Engine.ForceCameraToLook(camera, c.looksAtThis ? h : other);
        StepsToEnd(h);
        EXPECT_EQ(Engine.CameraAt() == nullptr, c.released) << c.what;
    }
}

TEST(ActionMovement, ThePlayerRefreshesItsCollisionWhileTheObjectMovesNearby) {
    struct Case {
        float playerDistance;
        int steps;   // one step is the last: nothing moves any more
        bool refreshed;
    } cases[] = {{500, 1, true}, {600, 1, false}, {500, 2, false}};
    for (const Case& c : cases) {
        ObjectTree tree;
        ActionParams action = EnabledAction();
        action.moving[0] = 1, action.moving[3] = 50, action.moving[4] = 100;
        HOBJECT h = AddWithAction(action);
        Trigger(h);
        EngineObject.m_fFrameTime = 1.5f;
        if (c.steps == 2) EngineObject.UpdateActionMovement(h);
        PlayerTestAccess::Position() = h->m_vPosition + Vec3{0, 0, c.playerDistance};
        PlayerTestAccess::ForceCollisionRefresh() = false;
        EngineObject.UpdateActionMovement(h);
        EXPECT_EQ(PlayerTestAccess::ForceCollisionRefresh(), c.refreshed) << c.playerDistance << " " << c.steps;
    }
}

// A door hinged at its origin whose leaf reaches 128 units to its left (the
// side that swings away from the player), with its knob's socket near the
// free edge and a knob object.
class DoorTree : public ObjectTree {
public:
    DoorTree() {
        Write("scripts/mesh_sockets/door.txt", "mesh_filename meshes\\testroom\\door.x\nsocket klamka -112 4 100\n");
        EXPECT_EQ(MeshSocketsMgr.Init(), 1);
        ActionParams action = EnabledAction();
        action.door = 1;
        action.knob = 1;
        std::strcpy(action.knobObject, "klamka");
        std::strcpy(action.knobSocket, "klamka");
        door = AddWithAction(action, {-64, 0, 760});
        std::strcpy(static_cast<EMesh*>(door->pObject)->m_szName, "meshes\\testroom\\door.x");
        std::strcpy(door->m_szName, "door1");
        knob = ObjectTree::AddAt(OT_MESH, {});
        std::strcpy(knob->m_szName, "klamka");
    }
    ~DoorTree() { MeshSocketsMgr.Shutdown(); }

    // Where the leaf's free edge is, seen from the hinge.
    Vec3 FreeEdge() const { return door->m_Rotation.right * -128.0f; }

    HOBJECT door = nullptr;
    HOBJECT knob = nullptr;
};

TEST(Door, SwingsAwayFromThePlayerOnEitherSideKnobFirstAndClosesBack) {
    for (float side : {-1.0f, 1.0f}) {
        DoorTree tree;
        HOBJECT door = tree.door;
        const ActionState& s = door->m_Action;
        PlayerTestAccess::Position() = door->m_vPosition + Vec3{64, 0, side * 300};
        Trigger(door);
        EXPECT_EQ(s.doorTarget, side < 0 ? -80.0f : 80.0f) << side;
        EXPECT_EQ(s.autoCloseTimer, 0.0f);

        // The knob turns first, 45 degrees at 45 a second, the door waiting.
        EngineObject.m_fFrameTime = kFrame;
        for (int i = 0; i < 16; ++i) {
            EngineObject.UpdateActionMovement(door);
            EXPECT_EQ(s.doorAngle, 0.0f) << side << " " << i;
        }
        EXPECT_EQ(s.knobAngle, 45.0f);
        EXPECT_EQ(s.knobMoving, 0);
        // The door starts at half its speed.
        EngineObject.UpdateActionMovement(door);
        EXPECT_FLOAT_EQ(std::fabs(s.doorAngle), 80 * 0.5f * kFrame) << side;
        StepsToEnd(door);
        EXPECT_EQ(s.atDestination, 1);
        EXPECT_EQ(s.doorAngle, s.doorTarget);

        // Open, the free edge has gone to the far side from the player, the
        // leaf turned 80 degrees about the vertical.
        EXPECT_LT(tree.FreeEdge().z * side, 0.0f) << side;
        EXPECT_NEAR(std::fabs(tree.FreeEdge().z), 128 * std::sin(80 * kPi / 180), 1e-2f) << side;
        EXPECT_NEAR(door->m_Rotation.up.y, 1.0f, 1e-5f);
        // The knob sits on its socket, turned with the door and about the door's
        // forward axis by its own angle.
        const Vec3 knobFromHinge = tree.knob->m_vPosition - door->m_vPosition;
        EXPECT_NEAR(Length(knobFromHinge), Length(Vec3{-112, 100, 4}), 1e-2f);
        EXPECT_LT(knobFromHinge.z * side, 0.0f);
        EXPECT_NEAR(Dot(tree.knob->m_Rotation.forward, door->m_Rotation.forward), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(tree.knob->m_Rotation.up, door->m_Rotation.up), std::cos(45 * kPi / 180), 1e-4f);

        // Used again from the destination: no new start; the door shuts, closing
        // at half its speed when wide open, and only then the knob goes back.
        PlayerTestAccess::Position() = door->m_vPosition - Vec3{64, 0, side * 300};   // the other side now
        Trigger(door);
        EXPECT_EQ(s.doorTarget, side < 0 ? -80.0f : 80.0f);
        EXPECT_EQ(s.knobMoving, 0);
        EngineObject.UpdateActionMovement(door);
        EXPECT_FLOAT_EQ(std::fabs(s.doorAngle), 80 - 80 * 0.5f * kFrame) << side;
        while (s.doorAngle != 0 && s.running) {
            EXPECT_EQ(s.knobAngle, 45.0f);
            EngineObject.UpdateActionMovement(door);
        }
        EXPECT_EQ(s.knobMoving, 1);
        EXPECT_EQ(s.running, 1);
        EXPECT_EQ(StepsToEnd(door), 16);
        EXPECT_EQ(s.knobAngle, 0.0f);
        EXPECT_EQ(s.atDestination, 0);
        EXPECT_NEAR(door->m_Rotation.right.x, 1.0f, 1e-5f);
        EXPECT_NEAR(tree.knob->m_vPosition.z - door->m_vPosition.z, 4.0f, 1e-3f);
        EXPECT_NEAR(Dot(tree.knob->m_Rotation.up, Vec3{0, 1, 0}), 1.0f, 1e-5f);
    }
}

TEST(Door, TheStartChoosesTheSideOnlyWhenAskedAndOnlyFromRest) {
    DoorTree tree;
    HOBJECT door = tree.door;
    ActionState& s = door->m_Action;
    door->pActionParams->doorOpensAway = 0;
    door->pActionParams->knob = 0;
    PlayerTestAccess::Position() = door->m_vPosition + Vec3{0, 0, 300};
    s.autoCloseTimer = 7;
    EngineObject.StartDoor(door);
    EXPECT_EQ(s.doorTarget, 80.0f);
    EXPECT_EQ(s.knobMoving, 0);
    EXPECT_EQ(s.autoCloseTimer, 0.0f);

    s.atDestination = 1;
    s.doorTarget = -80;
    s.autoCloseTimer = 7;
    EngineObject.StartDoor(door);
    EXPECT_EQ(s.doorTarget, -80.0f);
    EXPECT_EQ(s.autoCloseTimer, 7.0f);
}

TEST(Door, AKnobThatIsNotThereIsSaidAtTheStartAndTheDoorStillSwings) {
    struct Case {
        const char* object;
        const char* socket;
        const char* line;
    } cases[] = {
        {"brak", "klamka", "door1: no knob object brak in the world"},
        {"klamka", "brak", "door1: no socket brak for the knob"},
        {"klamka", "klamka", nullptr},
    };
    for (const Case& c : cases) {
        DoorTree tree;
        HOBJECT door = tree.door;
        std::strcpy(door->pActionParams->knobObject, c.object);
        std::strcpy(door->pActionParams->knobSocket, c.socket);
        Trigger(door);
        StepsToEnd(door);
        EXPECT_EQ(door->m_Action.atDestination, 1) << c.object << " " << c.socket;
        EXPECT_EQ(Printed("door1: no "), c.line ? 1 : 0) << c.object << " " << c.socket;
        if (c.line) EXPECT_EQ(Printed(c.line), 1);
        // A knob that cannot follow the door is left where it was.
        EXPECT_EQ(tree.knob->m_vPosition == Vec3{}, c.line != nullptr) << c.object << " " << c.socket;
    }
}

// The game's own settings that a scripted camera position changes.
void SetBaseView() {
    GameSettings.FOV = 1.1f;
    GameSettings.m_fCurrentFOV = 1.1f;
    GameSettings.GlobalTimeSpeed = 1.0f;
    PostProcess.SetCoCSize(6.0f);
}

CameraPositioningParams Zoom(float fov, float fovRate) {
    CameraPositioningParams p;
    p.on = 1;
    p.targetFov = fov;
    p.fovRate = fovRate;
    p.timeScale = 0.5f;
    p.targetRoll = 0.5f;
    p.rollRate = 0.25f;
    p.depthOfFieldSize = 9.0f;
    p.motionBlur = 1;
    return p;
}

// An object whose action made the camera look at it from another object.
HOBJECT ForcedViewOn(const CameraPositioningParams& camera) {
    ActionParams action = EnabledAction();
    action.camera = camera;
    HOBJECT h = AddWithAction(action);
    Engine.ForceCameraToLook(ObjectTree::AddAt(OT_MESH, {0, 100, 0}), h);
    return h;
}

TEST(CameraPositioning, TheStartSetsTheScaleTheDepthOfFieldAndTheBaseView) {
    ObjectTree tree;
    SetBaseView();
    GameSettings.FOV = 1.3f;
    GameSettings.m_fCurrentFOV = 0.4f;   // a weapon's zoom
    HOBJECT h = ForcedViewOn(Zoom(0.6f, 0.5f));
    EngineObject.StartCameraPositioning(h);
    EXPECT_EQ(EngineObject.m_bCameraPositioning, 1);
    EXPECT_EQ(EngineObject.m_CameraPositioning.targetFov, 0.6f);
    EXPECT_TRUE(EngineObject.IsCameraMotionBlur());
    EXPECT_EQ(GameSettings.GlobalTimeSpeed, 0.5f);
    EXPECT_EQ(PostProcess.m_fCoCSize, 9.0f);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 1.3f);
    EXPECT_EQ(Camera.m_mProjection.m[1][1], 1.0f / std::tan(kPi / 4 * 1.3f / 2));
}

TEST(CameraPositioning, NothingStartsWhileACutscenePlays) {
    ObjectTree tree;
    SetBaseView();
    HOBJECT h = ForcedViewOn(Zoom(0.6f, 0.5f));
    test::SetCutScenePlaying(true);
    EngineObject.StartCameraPositioning(h);
    EXPECT_EQ(EngineObject.m_bCameraPositioning, 0);
    EXPECT_EQ(GameSettings.GlobalTimeSpeed, 1.0f);
    EXPECT_EQ(PostProcess.m_fCoCSize, 6.0f);
}

TEST(CameraPositioning, FieldOfViewAndRollJumpAtRate0AndMoveAtTheirRateOtherwise) {
    struct Case {
        float fovRate;
        int fovSteps;    // steps until the target factor 0.6 is reached
        float rollRate;
        int rollSteps;   // steps until the target roll 0.5 is reached
    } cases[] = {{0, 1, 0, 1}, {0.5f, 16, 0.25f, 32}};
    for (const Case& c : cases) {
        ObjectTree tree;
        SetBaseView();
        CameraPositioningParams zoom = Zoom(0.6f, c.fovRate);
        zoom.rollRate = c.rollRate;
        HOBJECT h = ForcedViewOn(zoom);
        EngineObject.StartCameraPositioning(h);
        EngineObject.m_fFrameTime = kFrame;
        int fovSteps = 0, rollSteps = 0;
        for (int step = 1; step <= 40; ++step) {
            EngineObject.UpdateCameraPositioning();
            if (!fovSteps && GameSettings.m_fCurrentFOV == 0.6f) fovSteps = step;
            if (!rollSteps && EngineObject.GetCameraRoll() == 0.5f) rollSteps = step;
        }
        EXPECT_EQ(fovSteps, c.fovSteps) << c.fovRate;
        EXPECT_EQ(rollSteps, c.rollSteps) << c.rollRate;
        // The projection follows the factor.
        EXPECT_FLOAT_EQ(Camera.m_mProjection.m[1][1], 1.0f / std::tan(kPi / 4 * 0.6f / 2));
        EXPECT_EQ(GameSettings.GlobalTimeSpeed, 0.5f);
    }
}

TEST(CameraPositioning, TheScaleAndDepthOfFieldAreKeptWhileTheViewIsForced) {
    ObjectTree tree;
    SetBaseView();
    HOBJECT h = ForcedViewOn(Zoom(0.6f, 0.5f));
    EngineObject.StartCameraPositioning(h);
    // Something else changed them for a moment.
    GameSettings.GlobalTimeSpeed = 1.0f;
    PostProcess.SetCoCSize(2.0f);
    EngineObject.UpdateCameraPositioning();
    EXPECT_EQ(GameSettings.GlobalTimeSpeed, 0.5f);
    EXPECT_EQ(PostProcess.m_fCoCSize, 9.0f);
}

TEST(CameraPositioning, EverythingIsResetInTheFrameTheForcedViewEnds) {
    ObjectTree tree;
    SetBaseView();
    GameSettings.m_bGameActive = true;
    EngineTestAccess::FrameTime() = kFrame;
    CameraPositioningParams zoom = Zoom(0.6f, 0);
    zoom.rollRate = 0;
    ActionParams action = EnabledAction();
    action.camera = zoom;
    action.moving[1] = 1, action.moving[3] = 16, action.moving[4] = 2;   // 0.125 s: two frames
    HOBJECT h = AddWithAction(action);
    Trigger(h);
    h->m_Action.cameraPositioningUsed = 1;
    Engine.ForceCameraToLook(ObjectTree::AddAt(OT_MESH, {0, 100, 0}), h);
    EngineObject.StartCameraPositioning(h);

    EngineObject.Update();
    Engine.PreRender();
    ASSERT_TRUE(Engine.CameraForced());
    EXPECT_EQ(h->m_Action.running, 1);
    EXPECT_EQ(GameSettings.GlobalTimeSpeed, 0.5f);
    EXPECT_EQ(EngineObject.GetCameraRoll(), 0.5f);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 0.6f);
    Panel.SetFade(0);

    EngineObject.Update();   // the movement ends and lets the view go
    EXPECT_EQ(h->m_Action.running, 0);
    EXPECT_EQ(Engine.CameraAt(), nullptr);
    EXPECT_EQ(GameSettings.GlobalTimeSpeed, 1.0f);
    EXPECT_EQ(EngineObject.GetCameraRoll(), 0.0f);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 1.1f);
    EXPECT_FLOAT_EQ(Camera.m_mProjection.m[1][1], 1.0f / std::tan(kPi / 4 * 1.1f / 2));
    EXPECT_EQ(PostProcess.m_fCoCSize, 6.0f);
    EXPECT_EQ(Panel.Fade(), 1.0f);
    EXPECT_EQ(EngineObject.m_bCameraPositioning, 0);
    EXPECT_FALSE(EngineObject.IsCameraMotionBlur());
}

TEST(CameraPositioning, AForcedViewWithoutAPositionLeavesTheSettingsAlone) {
    ObjectTree tree;
    SetBaseView();
    GameSettings.GlobalTimeSpeed = 0.7f;   // the player's slow motion
    ForcedViewOn(Zoom(0.6f, 0));
    Engine.PreRender();
    EngineObject.UpdateCameraPositioning();
    EXPECT_EQ(GameSettings.GlobalTimeSpeed, 0.7f);
    EXPECT_EQ(GameSettings.m_fCurrentFOV, 1.1f);
    EXPECT_EQ(Panel.Fade(), 0.0f);
}

// Values no camera can take, from the world file: each is refused with a line
// and its default used, the rest of the record kept.
TEST(CameraPositioning, ImpossibleValuesAreRefusedForTheirDefaults) {
    struct Case {
        const char* what;
        void (*set)(CameraPositioningParams&);
        float CameraPositioningParams::*field;
        float used;
    } cases[] = {
        {"time scale", [](CameraPositioningParams& p) { p.timeScale = 0; }, &CameraPositioningParams::timeScale, 1.0f},
        {"time scale", [](CameraPositioningParams& p) { p.timeScale = -2; }, &CameraPositioningParams::timeScale, 1.0f},
        {"time scale", [](CameraPositioningParams& p) { p.timeScale = NAN; }, &CameraPositioningParams::timeScale, 1.0f},
        {"field of view", [](CameraPositioningParams& p) { p.targetFov = 0; }, &CameraPositioningParams::targetFov, 1.1f},
        {"field of view", [](CameraPositioningParams& p) { p.targetFov = 5; }, &CameraPositioningParams::targetFov, 1.1f},
        {"field-of-view rate", [](CameraPositioningParams& p) { p.fovRate = -1; }, &CameraPositioningParams::fovRate, 0},
        {"roll rate", [](CameraPositioningParams& p) { p.rollRate = -1; }, &CameraPositioningParams::rollRate, 0},
        {"depth of field", [](CameraPositioningParams& p) { p.depthOfFieldSize = -3; },
         &CameraPositioningParams::depthOfFieldSize, 6.0f},
    };
    for (const Case& c : cases) {
        ObjectTree tree;
        SetBaseView();
        CameraPositioningParams zoom = Zoom(0.6f, 0.5f);
        c.set(zoom);
        HOBJECT h = ForcedViewOn(zoom);
        std::strcpy(h->m_szName, "door1");
        EngineObject.StartCameraPositioning(h);
        EXPECT_EQ(EngineObject.m_CameraPositioning.*c.field, c.used) << c.what;
        EXPECT_EQ(Printed(std::string("door1: camera position ") + c.what), 1) << c.what;
        EXPECT_EQ(EngineObject.m_bCameraPositioning, 1) << c.what;
        EXPECT_TRUE(std::isfinite(GameSettings.GlobalTimeSpeed) && GameSettings.GlobalTimeSpeed > 0) << c.what;
    }
}

}  // namespace
