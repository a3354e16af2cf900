// Sampled inertia of closed meshes, the vertex weld and the 3 x 3 helpers.
#include "physics/RigidBodyInertia.h"

#include "base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kBoxGrowth = 0.1;
// Sets the cost as well as the precision: an axis gets about 42 samples, so a mesh is tested at
// roughly 42 * 42 * 42 = 74088 points.
constexpr int kStepsPerAxis = 40;
// In the units of the vertices. Float neighbours near 1.0 already lie further apart than this, so
// at such sizes only equal positions weld.
constexpr float kWeldDistance = 1e-8f;

// A face with the corners the crossing test takes and its extent across the
// sampling columns, to pass over faces a column's segments cannot reach.
struct SampleFace {
    Vec3d a, b, c;
    // There is no minX because the segments run towards +X: in x, only a face wholly behind the
    // start can be passed over.
    double maxX, minY, maxY, minZ, maxZ;
};

Vec3d ToDouble(const Vec3& v) { return {double(v.x), double(v.y), double(v.z)}; }

// Triangles with an index past the vertices are dropped, as is an incomplete last one, so a
// position in the result need not be the mesh's face number.
std::vector<SampleFace> PrepareFaces(const InertiaMesh& mesh) {
    std::vector<SampleFace> faces;
    const size_t numVertices = mesh.vertices.size();
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint16_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
        if (ia >= numVertices || ib >= numVertices || ic >= numVertices) continue;
        SampleFace f;
        f.a = ToDouble(mesh.vertices[ia]);
        f.b = ToDouble(mesh.vertices[ib]);
        f.c = ToDouble(mesh.vertices[ic]);
        f.maxX = std::max({f.a.x, f.b.x, f.c.x});
        f.minY = std::min({f.a.y, f.b.y, f.c.y});
        f.maxY = std::max({f.a.y, f.b.y, f.c.y});
        f.minZ = std::min({f.a.z, f.b.z, f.c.z});
        f.maxZ = std::max({f.a.z, f.b.z, f.c.z});
        faces.push_back(f);
    }
    return faces;
}

struct SampleAxis {
    double first = 0, step = 0;
    int count = 0;
};

// The samples start at the grown minimum and go one step past the grown
// maximum, so that the last ones lie outside the mesh.
SampleAxis MakeAxis(float min, float max) {
    SampleAxis axis;
    axis.first = double(min) - kBoxGrowth;
    const double extent = double(max) + kBoxGrowth - axis.first;
    axis.step = extent / kStepsPerAxis;
    // Example: min 0 and max 3.8 give first -0.1, extent 4.0, step 0.1 and count 42, the last
    // sample lying near 4.0. Should the quotient round to just under 40, the count is 41 and the
    // last sample still lies at the grown maximum.
    axis.count = int(extent / axis.step) + 2;
    return axis;
}

}   // namespace

double Matrix3Determinant(const double m[9]) {
    return m[6] * m[1] * m[5] + m[3] * m[7] * m[2] + m[0] * m[4] * m[8] - m[2] * m[6] * m[4] - m[5] * m[7] * m[0] -
           m[8] * m[1] * m[3];
}

double Matrix3Cofactor(const double m[9], int row, int column) {
    row = std::clamp(row, 0, 2);
    column = std::clamp(column, 0, 2);
    // The two rows and the two columns left once the row and column are struck out.
    const int r0 = row == 0 ? 1 : 0, r1 = row == 2 ? 1 : 2;
    // The remaining indices stay in ascending order, so the sign depends on row + column alone.
    // Row 1, column 0 leaves rows 0, 2 and columns 1, 2: the minor m[1] * m[8] - m[2] * m[7],
    // returned negated.
    const int c0 = column == 0 ? 1 : 0, c1 = column == 2 ? 1 : 2;
    const double minor = m[r0 * 3 + c0] * m[r1 * 3 + c1] - m[r0 * 3 + c1] * m[r1 * 3 + c0];
    return (row + column) % 2 ? -minor : minor;
}

// Only a determinant of exactly zero counts as singular; out is then all zeros and the result
// false. The inverse is built in a local array, so out may be m itself.
bool Matrix3Inverse(double out[9], const double m[9]) {
    const double det = Matrix3Determinant(m);
    double inverse[9] = {};
    // The cofactor of (i, j) is stored at (j, i): the inverse is the transposed cofactor matrix
    // over the determinant.
    if (det != 0)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inverse[j * 3 + i] = Matrix3Cofactor(m, i, j) / det;
    std::copy(inverse, inverse + 9, out);
    return det != 0;
}

void Matrix3Multiply(double out[9], const double a[9], const double b[9]) {
    // A local product lets out be a or b.
    double product[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            product[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::copy(product, product + 9, out);
}

// Averages the inertia of grid points found inside the mesh by counting the faces crossed on the
// way to +X. The tensor is taken about the origin of the mesh's coordinates, not about its centre
// of mass, and stays zero when nothing is sampled inside.
void ComputeUnitMassInertia(const InertiaMesh& mesh, double ibody[9]) {
    std::fill(ibody, ibody + 9, 0.0);
    const Vec3& lo = mesh.boxMin;
    const Vec3& hi = mesh.boxMax;
    // Written as a negation so that a NaN bound is turned away along with a flat or inverted box.
    if (!(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z)) return;

    const SampleAxis ax = MakeAxis(lo.x, hi.x), ay = MakeAxis(lo.y, hi.y), az = MakeAxis(lo.z, hi.z);
    const double dx = double(hi.x) - lo.x, dy = double(hi.y) - lo.y, dz = double(hi.z) - lo.z;
    // Twice the box diagonal, so a segment that starts inside the box ends outside it.
    const double reach = 2 * std::sqrt(dx * dx + dy * dy + dz * dz);
    const std::vector<SampleFace> faces = PrepareFaces(mesh);

    // Each column of samples (one y, one z) only meets the faces whose extent
    // covers it; the margin is far beyond what the crossing test's rounding
    // can let through, so leaving the others out changes no count.
    const double margin = 1e-6 * (reach + 1);
    std::vector<std::vector<uint32_t>> columns(size_t(ay.count) * size_t(az.count));
    for (int j = 0; j < ay.count; ++j)
        for (int k = 0; k < az.count; ++k) {
            // The same expressions as in the sampling loops below, so the lists are chosen for
            // exactly the y and z that are tested.
            const double y = ay.first + j * ay.step, z = az.first + k * az.step;
            std::vector<uint32_t>& column = columns[size_t(j) * size_t(az.count) + size_t(k)];
            for (uint32_t f = 0; f < faces.size(); ++f)
                if (y >= faces[f].minY - margin && y <= faces[f].maxY + margin && z >= faces[f].minZ - margin &&
                    z <= faces[f].maxZ + margin)
                    column.push_back(f);
        }

    double sum[9] = {};
    long inside = 0;
    for (int i = 0; i < ax.count; ++i) {
        const double x = ax.first + i * ax.step;
        for (int j = 0; j < ay.count; ++j) {
            const double y = ay.first + j * ay.step;
            for (int k = 0; k < az.count; ++k) {
                const double z = az.first + k * az.step;
                const Vec3d p0{x, y, z}, p1{x + reach, y, z};
                int hits = 0;
                for (uint32_t f : columns[size_t(j) * size_t(az.count) + size_t(k)]) {
                    const SampleFace& face = faces[f];
                    if (face.maxX < x - margin) continue;
                    hits += SegmentTriangleHitDouble(p0, p1, face.a, face.b, face.c, nullptr, nullptr) ? 1 : 0;
                }
                // An odd count means inside: from within a cube the segment leaves through one
                // face, from in front of it it crosses two.
                if (hits % 2 == 0) continue;
                // A sample at (1, 2, 3) adds 13, 10 and 5 to the diagonal and -2, -3 and -6 to the
                // mirrored pairs, which keeps the tensor symmetric.
                sum[0] += y * y + z * z;
                sum[4] += x * x + z * z;
                sum[8] += x * x + y * y;
                sum[1] -= x * y;
                sum[3] -= x * y;
                sum[2] -= x * z;
                sum[6] -= x * z;
                sum[5] -= y * z;
                sum[7] -= y * z;
                ++inside;
            }
        }
    }
    if (inside == 0) return;
    // Each inside sample weighs 1 / inside, which makes the total mass 1.
    for (int e = 0; e < 9; ++e) ibody[e] = sum[e] / double(inside);
}

// Compares each vertex with those kept so far, so the time grows with the square of the count in
// the worst case. Positions A, B, A give newToOld {0, 1} and oldToNew {0, 1, 0}.
VertexWeld WeldVertices(std::span<const Vec3> vertices) {
    VertexWeld weld;
    weld.oldToNew.reserve(vertices.size());
    for (uint32_t v = 0; v < vertices.size(); ++v) {
        const Vec3& p = vertices[v];
        // Starts as the index a new entry would get, so it is right for oldToNew whether or not a
        // match turns up.
        uint32_t found = uint32_t(weld.newToOld.size());
        for (uint32_t n = 0; n < weld.newToOld.size(); ++n) {
            // The comparison is with the kept vertex, not with others welded to it, so a chain of
            // close vertices cannot drift away from its first one.
            const Vec3& q = vertices[weld.newToOld[n]];
            const float ex = p.x - q.x, ey = p.y - q.y, ez = p.z - q.z;
            if (std::sqrt(ex * ex + ey * ey + ez * ez) < kWeldDistance) {
                found = n;
                break;
            }
        }
        if (found == weld.newToOld.size()) weld.newToOld.push_back(v);
        weld.oldToNew.push_back(found);
    }
    return weld;
}
