// Points on a path segment, its length and its arc-length table: the table
// turns a distance along the segment into the curve parameter, so that an
// object on the curve moves at the speed it is given.
#include "world/BezierMgr.h"

#include <cmath>

namespace {

double Distance(const Vec3& a, const Vec3& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void BezierMgr::GetCurvePoint(const BezierNode* node, double t, double d, Vec3* out) const {
    if (!out || !node) return;
    const BezierNode* end = node->nextInPath;
    if (!end || t < 0) {
        *out = node->pos;
        return;
    }
    if (t > d) {
        *out = end->pos;
        return;
    }
    const double u = d > 0 ? t / d : 0.0;
    const double v = 1.0 - u;
    const double a = v * v * v, b = 3 * u * v * v, c = 3 * u * u * v, e = u * u * u;
    for (int i = 0; i < 3; ++i)
        (*out)[i] = float(a * node->pos[i] + b * node->ksztalt1[i] + c * node->ksztalt2[i] + e * end->pos[i]);
}

double BezierMgr::ComputeSegmentLength(const BezierNode* node, unsigned steps) const {
    if (!node) return 0;
    double length = 0;
    Vec3 previous = node->pos;
    for (unsigned i = 1; i <= steps; ++i) {
        Vec3 point;
        GetCurvePoint(node, i, steps, &point);
        length += Distance(previous, point);
        previous = point;
    }
    return length;
}

void BezierMgr::BuildArcLengthTable(BezierNode* node, unsigned steps) const {
    if (!node) return;
    constexpr int kLast = BezierNode::kArcEntries - 1;
    double* table = node->arcTable;
    for (int k = 0; k < kLast; ++k) table[k] = -1;
    // Each entry takes the parameter of the first sample whose arc length falls
    // in its 500th of the segment.
    const double length = node->length;
    double arc = 0;
    Vec3 previous = node->pos;
    for (unsigned i = 0; i <= steps; ++i) {
        Vec3 point;
        GetCurvePoint(node, i, steps, &point);
        arc += Distance(previous, point);
        previous = point;
        const double place = length > 0 ? arc * kLast / length : 0.0;
        const int k = place >= kLast ? kLast : place > 0 ? int(place) : 0;
        if (table[k] < 0) table[k] = steps > 0 ? double(i) / steps : 0.0;
    }
    // Entries no sample fell in take the one before.
    table[0] = 0;
    for (int k = 1; k <= kLast; ++k)
        if (table[k] < 0) table[k] = table[k - 1];
    table[kLast] = 1;
}
