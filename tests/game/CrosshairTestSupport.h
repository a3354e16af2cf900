// The player's world of PlayerTestSupport.h with what the crosshair, the use
// key and ladders need: the camera placed and turned by the test, and boxes that
// carry a scripted action.
#pragma once
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/ObjectParams.h"
#include "tests/game/PlayerTestSupport.h"

#include <cmath>

namespace crosshairtest {

inline constexpr float kFar = 4000.0f;   // the camera's far distance
inline constexpr float kEyeY = 100.0f;   // the eye's height the tests start with

class CrosshairWorld : public playertest::PlayerWorld {
public:
    CrosshairWorld() {
        Camera.SetFarZ(kFar);
        Aim({0, kEyeY, 0}, 0, 0);
    }

    // The eye at `eye`, looking by yaw about +y from +z and pitch (down positive).
    static void Aim(const Vec3& eye, float yaw, float pitch) {
        Camera.SetPosition(&eye);
        Camera.SetAngles(yaw, pitch);
    }

    // A box from min to max whose action the player may start; it sets the
    // variable `sets` when it runs. `ifSet` names a variable the action needs.
    HOBJECT AddActionBox(const char* name, const Vec3& min, const Vec3& max, const char* sets = "ran",
                         const char* ifSet = "") {
        HOBJECT h = AddBox(name, min, max);
        ActionParams a;
        a.enabled = 1;
        a.playerCanStart = 1;
        CopyText(a.defaultSet, sizeof a.defaultSet, sets);
        CopyText(a.ifSet, sizeof a.ifSet, ifSet);
        Engine.SetActionParams(h, &a);
        return h;
    }
};

// The angle in radians between two orientations.
inline float AngleBetween(const ERotation& a, const ERotation& b) {
    const Quat& p = a.quaternion;
    const Quat& q = b.quaternion;
    const float dot = std::fabs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w);
    return 2.0f * std::acos(std::fmin(1.0f, dot));
}

}  // namespace crosshairtest
