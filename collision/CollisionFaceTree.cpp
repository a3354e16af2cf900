// The face tree of a mesh's collision record: its build (binned surface-area
// splits over the faces' boxes, each box grown by what the crossing test may lose
// to rounding on that face) and the nearest-first search for a segment.
#include "collision/CollisionFaceTree.h"

#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "collision/SegmentSlabs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Small leaves: a segment reaching a leaf mostly crosses none of its faces, and
// each face read is a cache line of its own; four measured faster than eight
// (fewer faces read for a level or two more of boxes), and two or three no
// faster than four.
constexpr uint32_t kLeafFaces = 4;
static_assert(kLeafFaces == sizeof(lanes::Floats) / sizeof(float), "a leaf is one block of lanes");
constexpr int kBins = 12;
// Past this depth a node is cut in the middle of its faces, which bounds the
// depth and so the search's stack.
constexpr int kSplitInMiddleBelow = 48;
constexpr int kStackSize = 128;
// Beyond this ratio between a face's squared edge lengths and its squared area
// (a sliver) the crossing test's own rounding is too large to bound: the face
// gets an endless box and is opened by every segment that reaches its leaf.
constexpr double kMaxSliver = 1e5;

bool FiniteTriangle(const PreparedTriangle& t) {
    const float values[] = {t.a.x,  t.a.y,  t.a.z,  t.e1.x, t.e1.y, t.e1.z, t.e2.x, t.e2.y,
                            t.e2.z, t.n.x,  t.n.y,  t.n.z,  t.uu,   t.vv,   t.uv};
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return std::isfinite(t.uv * t.uv - t.uu * t.vv);
}

// How far from the face a point can lie that the crossing test still reports
// on it, leaving out the share that grows with the segment (SegmentSlabs adds
// that). It grows with the face's size and distance from the origin, and with
// how thin it is, since the test's in-plane coordinates come from a difference
// of products that cancels on slivers.
double FaceMargin(const PreparedTriangle& t) {
    const double e1[3] = {t.e1.x, t.e1.y, t.e1.z}, e2[3] = {t.e2.x, t.e2.y, t.e2.z};
    const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
    const double area2 = cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2];
    const double uu = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
    const double vv = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
    if (!(area2 > 0)) return std::numeric_limits<double>::infinity();
    const double sliver = uu * vv / area2;
    if (!(sliver <= kMaxSliver)) return std::numeric_limits<double>::infinity();
    const double edges = std::fabs(e1[0]) + std::fabs(e1[1]) + std::fabs(e1[2]) + std::fabs(e2[0]) +
                         std::fabs(e2[1]) + std::fabs(e2[2]);
    const double corner = std::fabs(double(t.a.x)) + std::fabs(double(t.a.y)) + std::fabs(double(t.a.z));
    return 128 * double(FLT_EPSILON) * (2 * sliver * edges + 2 * corner);
}

float Down(double v) {
    const float f = float(v);
    return double(f) <= v ? f : std::nextafter(f, -std::numeric_limits<float>::infinity());
}
float Up(double v) {
    const float f = float(v);
    return double(f) >= v ? f : std::nextafter(f, std::numeric_limits<float>::infinity());
}

struct Box {
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    // Plain comparisons: fmin and fmax are library calls here.
    void Add(const Box& b) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = b.lo[a] < lo[a] ? b.lo[a] : lo[a];
            hi[a] = b.hi[a] > hi[a] ? b.hi[a] : hi[a];
        }
    }
    void Add(const float p[3]) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = p[a] < lo[a] ? p[a] : lo[a];
            hi[a] = p[a] > hi[a] ? p[a] : hi[a];
        }
    }
    // Half the surface, the cost of reaching into the box.
    float HalfArea() const {
        const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
        return x * y + y * z + z * x;
    }
};

// A face while the tree is built: its own box for the cuts, and its box grown by
// its margin for the nodes above it. Kept small and cut in place, so that every
// level of the build reads the faces in order.
struct BuildFace {
    Box own, grown;
    uint32_t face;
    float Centre(int axis) const { return own.lo[axis] * 0.5f + own.hi[axis] * 0.5f; }
};

// The axis and centre coordinate of the cheapest cut of these faces by the
// surface-area heuristic over kBins bins per axis; false when every centre is
// the same point.
bool ChooseCut(const BuildFace* faces, size_t count, int* axis, float* at) {
    Box centres;
    for (size_t i = 0; i < count; ++i) {
        const float c[3] = {faces[i].Centre(0), faces[i].Centre(1), faces[i].Centre(2)};
        centres.Add(c);
    }
    float bestCost = FLT_MAX;
    bool found = false;
    for (int a = 0; a < 3; ++a) {
        const float lo = centres.lo[a], extent = centres.hi[a] - lo;
        if (!(extent > 0)) continue;
        Box bins[kBins];
        uint32_t counts[kBins] = {};
        const float scale = kBins / extent;
        for (size_t i = 0; i < count; ++i) {
            const int b = std::min(kBins - 1, int((faces[i].Centre(a) - lo) * scale));
            bins[b].Add(faces[i].own);
            ++counts[b];
        }
        // Costs of every cut between bins, from both sides.
        float leftArea[kBins];
        uint32_t leftCount[kBins];
        Box side;
        uint32_t n = 0;
        for (int b = 0; b < kBins; ++b) {
            if (counts[b]) side.Add(bins[b]);
            n += counts[b];
            leftArea[b] = n ? side.HalfArea() : 0;
            leftCount[b] = n;
        }
        side = Box{};
        n = 0;
        for (int b = kBins - 1; b > 0; --b) {
            if (counts[b]) side.Add(bins[b]);
            n += counts[b];
            if (!n || !leftCount[b - 1]) continue;
            const float cost = leftArea[b - 1] * float(leftCount[b - 1]) + side.HalfArea() * float(n);
            if (cost < bestCost) {
                bestCost = cost;
                *axis = a;
                *at = lo + float(b) / scale;
                found = true;
            }
        }
    }
    return found;
}

// The subset box holding a face, or null when none does.
const SubsetBox* SubsetOf(const MeshCollisionRecord& r, uint32_t face) {
    const auto after = std::upper_bound(r.m_SubsetBoxes.begin(), r.m_SubsetBoxes.end(), face,
                                        [](uint32_t f, const SubsetBox& b) { return f < b.iFirstFace; });
    if (after == r.m_SubsetBoxes.begin()) return nullptr;
    const SubsetBox& box = *(after - 1);
    return face - box.iFirstFace < box.iNumFaces ? &box : nullptr;
}

// Whether the walk over the subset boxes would have tested this face at all: its
// subset box must meet the segment, and its own box the segment's box. A search
// asks this of each crossing that would become its best, often several times
// for one subset; each subset's own test is made once per search.
class WalkTests {
public:
    WalkTests(const MeshCollisionRecord& r, const Vec3& start, const Vec3& end)
        : m_r(r), m_start(start), m_end(end), m_segMin(Minimize(start, end)), m_segMax(Maximize(start, end)) {}

    // The face with its own box (the record's m_vFaceLocalMin and Max).
    bool Face(uint32_t face, const Vec3& faceMin, const Vec3& faceMax) {
        if (!BoxesOverlap(faceMin, faceMax, m_segMin, m_segMax)) return false;
        const SubsetBox* box = SubsetOf(m_r, face);
        if (!box) return false;
        const size_t index = size_t(box - m_r.m_SubsetBoxes.data());
        if (index >= 64) return Subset(*box);
        const uint64_t bit = uint64_t(1) << index;
        if (!(m_known & bit)) {
            m_known |= bit;
            if (Subset(*box)) m_met |= bit;
        }
        return (m_met & bit) != 0;
    }

private:
    bool Subset(const SubsetBox& box) const {
        return BoxesOverlap(box.vLocalMin, box.vLocalMax, m_segMin, m_segMax) &&
               SegmentIntersectsBox(m_start, m_end, box.vLocalMin, box.vLocalMax);
    }

    const MeshCollisionRecord& m_r;
    const Vec3 m_start, m_end, m_segMin, m_segMax;
    uint64_t m_known = 0, m_met = 0;   // by subset index, the first 64
};

}  // namespace

void CollisionFaceTree::Clear() {
    m_Root = Node{};
    m_Pairs.clear();
    m_Blocks.clear();
    m_bUsable = false;
}

void CollisionFaceTree::Build(const MeshCollisionRecord& r) {
    Clear();
    // The faces the walk can reach: those of the subset boxes, less the ones
    // the crossing test refuses whatever the segment.
    std::vector<BuildFace> faces;
    faces.reserve(r.m_faces);
    auto prepare = [&r](uint32_t f, PreparedTriangle* out) {
        const uint16_t* i = &r.m_Indices[size_t(f) * 3];
        return PrepareTriangle(r.m_vLocalVertices[i[0]], r.m_vLocalVertices[i[1]], r.m_vLocalVertices[i[2]], out);
    };
    for (const SubsetBox& box : r.m_SubsetBoxes)
        for (uint32_t f = box.iFirstFace; f < box.iFirstFace + box.iNumFaces && f < r.m_faces; ++f) {
            const Vec3& lo = r.m_vFaceLocalMin[f];
            const Vec3& hi = r.m_vFaceLocalMax[f];
            for (const Vec3& c : {lo, hi})
                if (!(std::fabs(c.x) <= SegmentSlabs::kMaxCoordinate && std::fabs(c.y) <= SegmentSlabs::kMaxCoordinate &&
                      std::fabs(c.z) <= SegmentSlabs::kMaxCoordinate))
                    return;   // too large for the margins: the walk answers for this mesh
            PreparedTriangle tri;
            if (!prepare(f, &tri)) continue;
            if (!FiniteTriangle(tri)) return;
            if (tri.uv * tri.uv - tri.uu * tri.vv == 0) continue;
            const double margin = FaceMargin(tri);
            BuildFace& b = faces.emplace_back();
            b.face = f;
            for (int a = 0; a < 3; ++a) {
                b.own.lo[a] = lo[a];
                b.own.hi[a] = hi[a];
                b.grown.lo[a] = Down(double(lo[a]) - margin);
                b.grown.hi[a] = Up(double(hi[a]) + margin);
            }
        }
    m_bUsable = true;
    if (faces.empty()) return;

    // Top-down: each node's faces are cut in two by the cheapest cut, in place;
    // a leaf's faces are prepared again into a block of m_Blocks, in leaf order.
    m_Blocks.reserve(faces.size() / 2);
    m_Pairs.reserve(faces.size() / 2);
    constexpr uint32_t kRoot = UINT32_MAX;
    struct Work {
        uint32_t pair;    // kRoot, or the pair in m_Pairs holding the node
        int child;
        size_t begin, end;
        int depth;
    };
    std::vector<Work> work;
    work.push_back({kRoot, 0, 0, faces.size(), 0});
    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        Box bounds;
        for (size_t i = w.begin; i < w.end; ++i) bounds.Add(faces[i].grown);
        Node& node = w.pair == kRoot ? m_Root : m_Pairs[w.pair].child[w.child];
        for (int a = 0; a < 3; ++a) {
            node.bounds[0][a] = bounds.lo[a];
            node.bounds[1][a] = bounds.hi[a];
        }
        const size_t count = w.end - w.begin;
        if (count <= kLeafFaces) {
            node.first = uint32_t(m_Blocks.size());
            node.count = uint32_t(count);
            FaceBlock& block = m_Blocks.emplace_back();
            for (uint32_t lane = 0; lane < kLeafFaces; ++lane) {
                PreparedTriangle tri;
                const bool used = lane < count;
                const uint32_t face = used ? faces[w.begin + lane].face : 0;
                if (used) prepare(face, &tri);
                block.face[lane] = face;
                const Vec3* from[6] = {&tri.a, &tri.e1, &tri.e2, &tri.n, &r.m_vFaceLocalMin[face], &r.m_vFaceLocalMax[face]};
                lanes::Vec* to[6] = {&block.a, &block.e1, &block.e2, &block.n, &block.lo, &block.hi};
                for (int k = 0; k < 6; ++k) {
                    to[k]->x[lane] = used ? from[k]->x : 0;
                    to[k]->y[lane] = used ? from[k]->y : 0;
                    to[k]->z[lane] = used ? from[k]->z : 0;
                }
            }
            continue;
        }
        int axis = 0;
        float at = 0;
        size_t middle = w.begin + count / 2;
        if (w.depth < kSplitInMiddleBelow && ChooseCut(&faces[w.begin], count, &axis, &at)) {
            middle = size_t(std::partition(faces.begin() + std::ptrdiff_t(w.begin), faces.begin() + std::ptrdiff_t(w.end),
                                           [&](const BuildFace& f) { return f.Centre(axis) < at; }) -
                            faces.begin());
            if (middle == w.begin || middle == w.end) middle = w.begin + count / 2;
        }
        const uint32_t pair = uint32_t(m_Pairs.size());
        node.first = pair;
        node.count = 0;
        m_Pairs.emplace_back();   // `node` may move from here on
        work.push_back({pair, 1, middle, w.end, w.depth + 1});
        work.push_back({pair, 0, w.begin, middle, w.depth + 1});
    }
}

void CollisionFaceTree::Fetch(const Node& node) const {
    if (node.count == 0) {
        __builtin_prefetch(&m_Pairs[node.first]);
    } else {
        const char* block = reinterpret_cast<const char*>(&m_Blocks[node.first]);
        for (size_t line = 0; line < sizeof(FaceBlock); line += 64) __builtin_prefetch(block + line);
    }
}

FaceCrossing CollisionFaceTree::Nearest(const MeshCollisionRecord& r, const Vec3& start, const Vec3& end,
                                        float length, float maxDistance) const {
    const SegmentSlabs slabs(start, end);
    if (!m_bUsable || !slabs.InRange()) return WalkSubsets(r, start, end);
    FaceCrossing best;
    float entry = 0;
    if (m_Blocks.empty() || !slabs.Enters(m_Root.bounds, &entry)) return best;
    WalkTests walk(r, start, end);
    // Nothing entered past the best crossing, or past the distance the caller
    // can still use, can give the answer: a crossing never lies before the
    // entry into the grown box around its face.
    auto useless = [&](float t) { return (best.hit && t > best.t) || t * length > maxDistance; };

    struct Pending {
        const Node* node;
        float entry;
    };
    Pending stack[kStackSize];
    int top = 0;
    stack[top++] = {&m_Root, entry};
    while (top > 0) {
        const Pending p = stack[--top];
        if (useless(p.entry)) continue;
        const Node& node = *p.node;
        if (node.count == 0) {
            const NodePair& pair = m_Pairs[node.first];
            float near = 0, far = 0;
            const bool hitA = slabs.Enters(pair.child[0].bounds, &near);
            const bool hitB = slabs.Enters(pair.child[1].bounds, &far);
            // What each child opens is fetched while the other is looked at.
            if (hitA) Fetch(pair.child[0]);
            if (hitB) Fetch(pair.child[1]);
            // The nearer child goes on top so that it is opened first.
            if (hitA && hitB) {
                const bool aFirst = near <= far;
                stack[top++] = aFirst ? Pending{&pair.child[1], far} : Pending{&pair.child[0], near};
                stack[top++] = aFirst ? Pending{&pair.child[0], near} : Pending{&pair.child[1], far};
            } else if (hitA) {
                stack[top++] = {&pair.child[0], near};
            } else if (hitB) {
                stack[top++] = {&pair.child[1], far};
            }
            continue;
        }
        const FaceBlock& block = m_Blocks[node.first];
        const lanes::Crossings found = lanes::Cross(start, end, block.a, block.e1, block.e2, block.n);
        // In face order within the leaf, as one face after another.
        for (uint32_t lane = 0; lane < node.count; ++lane) {
            if (!found.crossed[lane]) continue;
            const float t = found.t[lane];
            const uint32_t face = block.face[lane];
            if (best.hit && (t > best.t || (t == best.t && face > best.face))) continue;
            const Vec3 faceMin{block.lo.x[lane], block.lo.y[lane], block.lo.z[lane]};
            const Vec3 faceMax{block.hi.x[lane], block.hi.y[lane], block.hi.z[lane]};
            if (t * length > maxDistance || !walk.Face(face, faceMin, faceMax)) continue;
            best = {true, face, t, {found.point.x[lane], found.point.y[lane], found.point.z[lane]},
                    r.m_vFaceLocalNormal[face]};
        }
    }
    return best;
}

FaceCrossing CollisionFaceTree::WalkSubsets(const MeshCollisionRecord& r, const Vec3& start, const Vec3& end) {
    FaceCrossing best;
    const Vec3 segMin = Minimize(start, end), segMax = Maximize(start, end);
    for (const SubsetBox& box : r.m_SubsetBoxes) {
        if (!BoxesOverlap(box.vLocalMin, box.vLocalMax, segMin, segMax) ||
            !SegmentIntersectsBox(start, end, box.vLocalMin, box.vLocalMax))
            continue;
        for (uint32_t f = box.iFirstFace; f < box.iFirstFace + box.iNumFaces; ++f) {
            if (!BoxesOverlap(r.m_vFaceLocalMin[f], r.m_vFaceLocalMax[f], segMin, segMax)) continue;
            const uint16_t* i = &r.m_Indices[size_t(f) * 3];
            Vec3 point;
            float t = 0;
            if (!SegmentTriangleHit(start, end, r.m_vLocalVertices[i[0]], r.m_vLocalVertices[i[1]],
                                    r.m_vLocalVertices[i[2]], &point, &t))
                continue;
            if (best.hit && !(t < best.t)) continue;
            best = {true, f, t, point, r.m_vFaceLocalNormal[f]};
        }
    }
    return best;
}
