/*
 * Keeps one total per part and a single time mark; a step's start and end each charge the time
 * since the mark, then switch the current part.
 */
#include "engine/LoadTimes.h"

#include "platform/Clock.h"

namespace loadtimes {

namespace {
constexpr int kParts = int(Part::kCount);
constexpr int kNone = -1;
double g_seconds[kParts] = {};
int g_current = kNone;   // the innermost running step's part
double g_since = 0;      // when the time of the current part was last charged

// With no step running only the mark moves, so time between steps is charged nowhere.
void ChargeCurrent(double now) {
    if (g_current != kNone) g_seconds[g_current] += now - g_since;
    g_since = now;
}
}  // namespace

const char* Name(Part part) {
    static const char* const kNames[kParts] = {"save_read",  "running_kept", "world_file", "meshes",
                                               "textures",   "characters",   "navigation", "sounds",
                                               "loading_screen", "setup_frames"};
    const int i = int(part);
    return i >= 0 && i < kParts ? kNames[i] : "";
}

// Outer step 0 to 6 s, inner 2 to 5 s: charges of 2, 3 and 1 s give each part 3 s.
Step::Step(Part part) : m_previous(g_current) {
    ChargeCurrent(plat::PerfSeconds());
    g_current = int(part);
}

Step::~Step() {
    ChargeCurrent(plat::PerfSeconds());
    g_current = m_previous;
}

double Seconds(Part part) {
    const int i = int(part);
    return i >= 0 && i < kParts ? g_seconds[i] : 0;
}

// A running step stays current; its time since the last charge still lands in the new totals.
void Reset() {
    for (double& s : g_seconds) s = 0;
}

}  // namespace loadtimes
