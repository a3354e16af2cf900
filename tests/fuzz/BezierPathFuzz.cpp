// A world's path file ("worlds\*.bzr") as the world loader reads it after the
// world file: its nodes linked by number and measured; then every path asked
// for its length and for points along it as a character following it asks,
// and the nodes written back and read again as the world writer does. What the
// reader took must mean something: every node's points within the world's
// reach, its rotations within many turns, its pause within a day, its length
// finite; and every point asked for along a path within the world.
#include "base/Console.h"
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/BezierMgr.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr double kReach = plat::meaning::kWorldReach;
constexpr double kDegreesReach = plat::meaning::kAngleReach * 57.29577951308232;

void PlausibleVector(const char* what, const Vec3& v, double reach) {
    for (float c : {v.x, v.y, v.z})
        if (!fuzz::Within(c, -reach, reach))
            fuzz::Implausible(std::string("Bezier node: ") + what + " = " + std::to_string(c));
}

void Plausible(const BezierNode& n) {
    PlausibleVector("pos", n.pos, kReach);
    PlausibleVector("ksztalt1", n.ksztalt1, kReach);
    PlausibleVector("ksztalt2", n.ksztalt2, kReach);
    PlausibleVector("fixed_rotation", n.fixed_rotation, kDegreesReach);
    PlausibleVector("interpolation_rotation", n.interpolation_rotation, kDegreesReach);
    if (!fuzz::Within(n.pause_pause_time, 0, plat::meaning::kDaySeconds))
        fuzz::Implausible("Bezier node: pause_pause_time = " + std::to_string(n.pause_pause_time));
    for (float v : n.values)
        if (!fuzz::Within(v, -kReach, kReach)) fuzz::Implausible("Bezier node: values = " + std::to_string(v));
    if (!std::isfinite(n.length) || n.length < 0) fuzz::Implausible("Bezier node: length = " + std::to_string(n.length));
}

void PlausibleNodes() {
    for (const BezierNode* n = BezierMgr.FirstNode(); n; n = n->next) Plausible(*n);
}

// Points at the start, half way and a little past one lap of the path.
void AskAlongEveryPath() {
    int asked = 0;
    for (const BezierNode* n = BezierMgr.FirstNode(); n && asked < 64; n = n->next, ++asked) {
        const double length = BezierMgr.GetPathLength(n->name);
        for (double distance : {0.0, length / 2, length + 1}) {
            Vec3 position{}, direction{};
            BezierMgr.GetPathPoint(n->name, distance, &position, &direction, 64);
            PlausibleVector("a point along its path", position, kReach);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("worlds/fuzz.bzr", data, size);
    BezierMgr.Reset();
    if (BezierMgr.LoadNodes("worlds\\fuzz.bzr")) {
        PlausibleNodes();
        AskAlongEveryPath();
        if (BezierMgr.SaveNodes("worlds\\kopia.bzr")) {
            BezierMgr.DeleteAllNodes();
            BezierMgr.LoadNodes("worlds\\kopia.bzr");
            AskAlongEveryPath();
        }
    }
    BezierMgr.Reset();
    return 0;
}
