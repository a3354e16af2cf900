// A world's path file ("worlds\*.bzr") as the world loader reads it after the
// world file: its nodes linked by number and measured; then every path asked
// for its length and for points along it as a character following it asks,
// and the nodes written back and read again as the world writer does.
#include "base/Console.h"
#include "tests/fuzz/FuzzSupport.h"
#include "world/BezierMgr.h"

#include <cstddef>
#include <cstdint>

namespace {

// Points at the start, half way and a little past one lap of the path.
void AskAlongEveryPath() {
    int asked = 0;
    for (const BezierNode* n = BezierMgr.FirstNode(); n && asked < 64; n = n->next, ++asked) {
        const double length = BezierMgr.GetPathLength(n->name);
        for (double distance : {0.0, length / 2, length + 1}) {
            Vec3 position, direction;
            BezierMgr.GetPathPoint(n->name, distance, &position, &direction, 64);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("worlds/fuzz.bzr", data, size);
    BezierMgr.Reset();
    if (BezierMgr.LoadNodes("worlds\\fuzz.bzr")) {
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
