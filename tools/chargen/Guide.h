// The cutscene guide, made in code: a small skinned model that nobody sees,
// whose animations carry the sockets a cutscene puts its camera and its actor
// on. "przelot" swings the camera socket along a level arc in front of the
// guide while it looks straight ahead (+z); "postoj" holds it at the arc's
// end. The actor's socket stands still, ahead and to the left.
#pragma once
#include "platform/math/Math.h"
#include "platform/mesh/XFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace chargen {

inline constexpr const char* kGuideFolder = "models\\prowadnica";
inline constexpr const char* kGuideModel = "models\\prowadnica\\prowadnica.x";

// The arc of the camera socket in the guide's space: a circle about kArcCentre
// in the level plane y = kArcCentre.y, of radius kArcRadius, swept from
// -kArcHalfAngle to +kArcHalfAngle (degrees, from -z towards +x) over
// kSweepSeconds. At angle a the socket stands at
// kArcCentre + kArcRadius * (sin a, 0, -cos a).
inline constexpr Vec3 kArcCentre{0.0f, 120.0f, 150.0f};
inline constexpr float kArcRadius = 150.0f;
inline constexpr float kArcHalfAngle = 35.0f;
inline constexpr double kSweepSeconds = 5.0;
// Where the actor's socket stands in the guide's space; the actor there faces
// the camera (-z).
inline constexpr Vec3 kActorSocket{-110.0f, 0.0f, 220.0f};

// The arc's point at `degrees` from its middle.
inline Vec3 GuideArcPoint(float degrees) {
    const float a = degrees * kPi / 180.0f;
    return kArcCentre + Vec3{std::sin(a), 0.0f, -std::cos(a)} * kArcRadius;
}
// The camera socket's place at `seconds` into "przelot" (clamped to the sweep).
inline Vec3 GuideCameraAt(double seconds) {
    const double f = std::clamp(seconds / kSweepSeconds, 0.0, 1.0);
    return GuideArcPoint(float(-kArcHalfAngle + 2.0 * kArcHalfAngle * f));
}

// The whole ".x" file of the guide.
plat::XFileData GuideModel();

// Writes every file of the guide into the data tree at `dataRoot`: the model,
// its sockets, its animations and their descriptions. The process's data root
// is restored afterwards. False, with a line on standard error, when anything
// cannot be made or written.
bool WriteGuide(const std::filesystem::path& dataRoot);

}  // namespace chargen
