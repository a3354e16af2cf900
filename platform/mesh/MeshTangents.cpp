// Vertex normals and tangent frames computed in place.
#include "platform/mesh/Mesh.h"
#include "platform/mesh/MeshSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plat {

namespace {
// The angle of the triangle at corner a (between a->b and a->c).
float CornerAngle(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 u = Normalize(b - a), v = Normalize(c - a);
    float d = std::clamp(Dot(u, v), -1.0f, 1.0f);
    return std::acos(d);
}

bool HasFloat3(const Mesh& mesh, DeclUsage usage, uint8_t index) {
    const VertexElement* e = mesh.GetDeclaration().Find(usage, index);
    return e && e->type == DeclType::Float3;
}

// The arc cosine, computed here rather than by the C library so that tangent
// frames do not change with the library's version, and so that four can be
// computed at once. It is the classic single-precision rational approximation:
// on this system it gives the library's acosf bit for bit for every float.
namespace acos_detail {
constexpr float pi = 3.1415925026e+00f, pio2_hi = 1.5707962513e+00f, pio2_lo = 7.5497894159e-08f;
constexpr float pS0 = 1.6666667163e-01f, pS1 = -3.2556581497e-01f, pS2 = 2.0121252537e-01f, pS3 = -4.0055535734e-02f,
                pS4 = 7.9153501429e-04f, pS5 = 3.4793309169e-05f;
constexpr float qS1 = -2.4033949375e+00f, qS2 = 2.0209457874e+00f, qS3 = -6.8828397989e-01f, qS4 = 7.7038154006e-02f;
using gfx::BitsFloat;
using gfx::FloatBits;
} // namespace acos_detail

} // namespace

float AcosOf(float x) {
    using namespace acos_detail;
    const uint32_t hx = FloatBits(x), ix = hx & 0x7fffffffu;
    const bool negative = (hx >> 31) != 0;
    if (ix == 0x3f800000u) return negative ? pi + 2.0f * pio2_lo : 0.0f;
    if (ix > 0x3f800000u) return (x - x) / (x - x);   // outside -1..1, or NaN
    auto ratio = [](float z) {
        float p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
        float q = 1.0f + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
        return p / q;
    };
    if (ix < 0x3f000000u) {   // |x| < 0.5
        if (ix <= 0x32800000u) return pio2_hi + pio2_lo;
        return pio2_hi - (x - (pio2_lo - x * ratio(x * x)));
    }
    if (negative) {
        float z = (1.0f + x) * 0.5f, s = std::sqrt(z);
        return pi - 2.0f * (s + (ratio(z) * s - pio2_lo));
    }
    float z = (1.0f - x) * 0.5f, s = std::sqrt(z);
    float df = BitsFloat(FloatBits(s) & 0xfffff000u);
    float c = (z - df * df) / (s + df);
    return 2.0f * (df + (ratio(z) * s + c));
}

namespace {

// ---- lanes -------------------------------------------------------------------
//
// Several faces or vertices are worked on together, one per lane of a vector
// of the compiler's generic kind. Every operation is the single IEEE one the
// plain vector code does, lane by lane (nothing approximate, and nothing fused:
// this file is built with contraction off, as the copies for wider vectors
// could otherwise fuse products into sums), so any number of lanes gives the
// very bits one at a time gives. Four lanes run everywhere; copies of the same
// code run eight where the processor has AVX2 and sixteen where it has AVX-512.
// The helpers take and give vectors through references only: a wide vector
// passed by value would change the calling convention between the copies.

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));
typedef int32_t Int16 __attribute__((vector_size(64)));
template <class F>
struct LaneInts;
template <>
struct LaneInts<Float4> {
    using type = Int4;
};
template <>
struct LaneInts<Float8> {
    using type = Int8;
};
template <>
struct LaneInts<Float16> {
    using type = Int16;
};

#define LANES_INLINE inline __attribute__((always_inline))

// The square root of every lane, four lanes at a time with the instruction
// every x86-64 processor has; the wider copies take all their lanes at once
// (the same correctly rounded root). Those are left to the compiler to inline,
// which it may only where the caller runs the same instructions.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void SqrtLanes(Float8& x) { x = (Float8)_mm256_sqrt_ps((__m256)x); }
__attribute__((target("avx512f"))) void SqrtLanes(Float16& x) { x = (Float16)_mm512_sqrt_ps((__m512)x); }
#endif
template <class F>
LANES_INLINE void SqrtInPlace(F& x) {
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (sizeof(F) > 16) {
        SqrtLanes(x);
        return;
    }
#endif
#if defined(__SSE2__)
    __m128 parts[sizeof(F) / 16];
    std::memcpy(parts, &x, sizeof x);
    for (__m128& part : parts) part = _mm_sqrt_ps(part);
    std::memcpy(&x, parts, sizeof x);
#else
    for (size_t i = 0; i < sizeof(F) / 4; ++i) x[i] = std::sqrt(x[i]);
#endif
}

// a / |a| for three lanes of coordinates; zero where the length is not
// positive (or is NaN).
template <class F>
LANES_INLINE void NormalizeInPlace(F& x, F& y, F& z) {
    F len = x * x + y * y + z * z;
    SqrtInPlace(len);
    const auto positive = len > 0.0f;
    const F zero{};
    x = positive ? x / len : zero;
    y = positive ? y / len : zero;
    z = positive ? z / len : zero;
}

// AcosOf in every lane, of x limited to -1..1 as std::clamp does it (NaN stays
// NaN): every lane takes all the paths and keeps its own.
template <class F>
LANES_INLINE void ClampedAcosInPlace(F& x) {
    using namespace acos_detail;
    using I = typename LaneInts<F>::type;
    x = x < -1.0f ? F{} - 1.0f : x;
    x = 1.0f < x ? F{} + 1.0f : x;
    const I hx = (I)x, ix = hx & 0x7fffffff;
    const I isNeg = hx >> 31;
    const I isSmall = ix < 0x3f000000, isTiny = ix < 0x32800001, isOne = ix == 0x3f800000, isOut = ix > 0x3f800000;
    const F zSmall = x * x;
    const F zNeg = (1.0f + x) * 0.5f, zPos = (1.0f - x) * 0.5f;
    const F z = isSmall ? zSmall : (isNeg ? zNeg : zPos);
    // The same nesting as the one-at-a-time form, innermost first.
    F p = pS4 + z * pS5;
    p = pS3 + z * p;
    p = pS2 + z * p;
    p = pS1 + z * p;
    p = z * (pS0 + z * p);
    F q = qS3 + z * qS4;
    q = qS2 + z * q;
    q = qS1 + z * q;
    q = 1.0f + z * q;
    const F r = p / q;
    F s = z;
    SqrtInPlace(s);
    // |x| < 0.5
    const F small = pio2_hi - (x - (pio2_lo - x * r));
    const F tiny = F{} + (pio2_hi + pio2_lo);
    // x < -0.5
    const F neg = pi - 2.0f * (s + (r * s - pio2_lo));
    // x > 0.5
    const F df = (F)((I)s & int32_t(0xfffff000u));
    const F c = (z - df * df) / (s + df);
    const F pos = 2.0f * (df + (r * s + c));
    // |x| == 1, |x| > 1 or NaN
    const F atOne = isNeg ? F{} + (pi + 2.0f * pio2_lo) : F{};
    const F outside = (x - x) / (x - x);
    F result = isSmall ? (isTiny ? tiny : small) : (isNeg ? neg : pos);
    result = isOut ? outside : result;
    x = isOne ? atOne : result;
}

// ---- tangent frames ----------------------------------------------------------

// What a vertex gathers from its faces: the directions of growing u and v,
// each weighted by the face's angle at the vertex.
struct TangentSums {
    Vec3 u, v;
};
// Where the elements of a vertex lie; a vector element reads as its first
// three floats (zeros where it has fewer or is missing).
struct TangentLayout {
    uint32_t stride;
    uint32_t positionAt, positionFloats;
    uint32_t normalAt, normalFloats;
    uint32_t texAt, uAt, vAt;

    LANES_INLINE void Read(const uint8_t* base, uint32_t v, uint32_t at, uint32_t floats, float& x, float& y,
                           float& z) const {
        float f[3] = {};
        const uint8_t* src = base + size_t(v) * stride + at;
        if (floats == 3) std::memcpy(f, src, 12);
        else if (floats > 0) std::memcpy(f, src, size_t(floats) * 4);
        x = f[0];
        y = f[1];
        z = f[2];
    }
};

template <class F>
LANES_INLINE void LoadLanes(F& out, const float* from) {
    std::memcpy(&out, from, sizeof out);
}

typedef float Float2 __attribute__((vector_size(8)));

// Four vectors of four floats turned round: lane j of the i-th result is lane
// i of the j-th row (Transpose3 gives the first three of those).
LANES_INLINE void Transpose3(const Float4 (&row)[4], Float4& a, Float4& b, Float4& c) {
    const Float4 ab01 = __builtin_shufflevector(row[0], row[1], 0, 4, 1, 5);
    const Float4 ab23 = __builtin_shufflevector(row[2], row[3], 0, 4, 1, 5);
    const Float4 cd01 = __builtin_shufflevector(row[0], row[1], 2, 6, 3, 7);
    const Float4 cd23 = __builtin_shufflevector(row[2], row[3], 2, 6, 3, 7);
    a = __builtin_shufflevector(ab01, ab23, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab01, ab23, 2, 3, 6, 7);
    c = __builtin_shufflevector(cd01, cd23, 0, 1, 4, 5);
}
LANES_INLINE void Transpose4(const Float4 (&row)[4], Float4& a, Float4& b, Float4& c, Float4& d) {
    Transpose3(row, a, b, c);
    const Float4 cd01 = __builtin_shufflevector(row[0], row[1], 2, 6, 3, 7);
    const Float4 cd23 = __builtin_shufflevector(row[2], row[3], 2, 6, 3, 7);
    d = __builtin_shufflevector(cd01, cd23, 2, 3, 6, 7);
}

// Four lanes side by side as one vector of all their lanes, in order.
template <class F>
LANES_INLINE void JoinLanes(F& out, const Float4* parts) {
    if constexpr (sizeof(F) == 16) {
        out = parts[0];
    } else if constexpr (sizeof(F) == 32) {
        out = __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
        const Float8 low = __builtin_shufflevector(parts[0], parts[1], 0, 1, 2, 3, 4, 5, 6, 7);
        const Float8 high = __builtin_shufflevector(parts[2], parts[3], 0, 1, 2, 3, 4, 5, 6, 7);
        out = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
}

// The corners of W faces from `first` (a short batch repeats its last face)
// as lanes: for each corner the vertex each face names there, and its
// position and texture coordinates. Each vertex's position is read as four
// floats at once and its coordinates as two, and four vertices at a time are
// turned into lanes by shuffles: writing single floats to memory and reading
// them back as a vector would wait for every write to land first. The
// position must be three floats with a fourth still inside the vertex.
template <class F>
LANES_INLINE void ShuffleCorners(const TangentLayout& at, const uint8_t* base, const uint32_t* idx, uint32_t first,
                                 uint32_t count, uint32_t (&vertexOf)[3][sizeof(F) / 4], F (&x)[3], F (&y)[3],
                                 F (&z)[3], F (&u)[3], F (&v)[3]) {
    constexpr uint32_t W = sizeof(F) / 4;
    for (uint32_t c = 0; c < 3; ++c) {
        Float4 xs[W / 4], ys[W / 4], zs[W / 4], us[W / 4], vs[W / 4];
        for (uint32_t g = 0; g < W / 4; ++g) {
            Float4 row[4];
            Float2 tex[4];
            for (uint32_t j = 0; j < 4; ++j) {
                const uint32_t k = g * 4 + j, f = first + std::min(k, count - 1);
                const uint32_t vertex = idx[size_t(f) * 3 + c];
                vertexOf[c][k] = vertex;
                const uint8_t* at0 = base + size_t(vertex) * at.stride;
                std::memcpy(&row[j], at0 + at.positionAt, 16);
                std::memcpy(&tex[j], at0 + at.texAt, 8);
            }
            Transpose3(row, xs[g], ys[g], zs[g]);
            const Float4 uv01 = __builtin_shufflevector(tex[0], tex[1], 0, 1, 2, 3);
            const Float4 uv23 = __builtin_shufflevector(tex[2], tex[3], 0, 1, 2, 3);
            us[g] = __builtin_shufflevector(uv01, uv23, 0, 2, 4, 6);
            vs[g] = __builtin_shufflevector(uv01, uv23, 1, 3, 5, 7);
        }
        JoinLanes(x[c], xs), JoinLanes(y[c], ys), JoinLanes(z[c], zs), JoinLanes(u[c], us), JoinLanes(v[c], vs);
    }
}

// The same, one float at a time, for any layout.
template <class F>
LANES_INLINE void ReadCorners(const TangentLayout& at, const uint8_t* base, const uint32_t* idx, uint32_t first,
                              uint32_t count, uint32_t (&vertexOf)[3][sizeof(F) / 4], F (&x)[3], F (&y)[3],
                              F (&z)[3], F (&u)[3], F (&v)[3]) {
    constexpr uint32_t W = sizeof(F) / 4;
    float px[3][W], py[3][W], pz[3][W], tu[3][W], tv[3][W];
    for (uint32_t k = 0; k < W; ++k) {
        const uint32_t f = first + std::min(k, count - 1);
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t vertex = idx[size_t(f) * 3 + c];
            vertexOf[c][k] = vertex;
            if (at.positionFloats == 3) {   // as nearly every layout has it
                float p[3];
                std::memcpy(p, base + size_t(vertex) * at.stride + at.positionAt, 12);
                px[c][k] = p[0];
                py[c][k] = p[1];
                pz[c][k] = p[2];
            } else {
                at.Read(base, vertex, at.positionAt, at.positionFloats, px[c][k], py[c][k], pz[c][k]);
            }
            float uv[2];
            std::memcpy(uv, base + size_t(vertex) * at.stride + at.texAt, 8);
            tu[c][k] = uv[0];
            tv[c][k] = uv[1];
        }
    }
    for (uint32_t c = 0; c < 3; ++c) {
        LoadLanes(x[c], px[c]), LoadLanes(y[c], py[c]), LoadLanes(z[c], pz[c]);
        LoadLanes(u[c], tu[c]), LoadLanes(v[c], tv[c]);
    }
}

// The faces' contributions, W faces at a time: the arithmetic of each face in
// its own lane, then its corners added to their vertices' sums one face after
// another, in face order, as a face-by-face loop would add them.
template <class F>
LANES_INLINE void AddFaceTangents(const TangentLayout& at, const uint8_t* base, const uint32_t* idx, uint32_t faces,
                                  TangentSums* sums) {
    constexpr uint32_t W = sizeof(F) / 4;
    const bool shuffled = at.positionFloats == 3 && at.positionAt + 16 <= at.stride;
    for (uint32_t first = 0; first < faces; first += W) {
        const uint32_t count = std::min(W, faces - first);
        uint32_t corner[3][W];
        F px[3], py[3], pz[3], tu[3], tv[3];
        if (shuffled) ShuffleCorners(at, base, idx, first, count, corner, px, py, pz, tu, tv);
        else ReadCorners(at, base, idx, first, count, corner, px, py, pz, tu, tv);
        const F &p0x = px[0], &p0y = py[0], &p0z = pz[0], &p1x = px[1], &p1y = py[1], &p1z = pz[1];
        const F &p2x = px[2], &p2y = py[2], &p2z = pz[2];
        const F &u0 = tu[0], &u1 = tu[1], &u2 = tu[2], &w0 = tv[0], &w1 = tv[1], &w2 = tv[2];
        const F e1x = p1x - p0x, e1y = p1y - p0y, e1z = p1z - p0z;
        const F e2x = p2x - p0x, e2y = p2y - p0y, e2z = p2z - p0z;
        const F du1 = u1 - u0, dv1 = w1 - w0, du2 = u2 - u0, dv2 = w2 - w0;
        const F det = du1 * dv2 - du2 * dv1;
        const F r = 1.0f / det;
        const F dPdu[3] = {(e1x * dv2 - e2x * dv1) * r, (e1y * dv2 - e2y * dv1) * r, (e1z * dv2 - e2z * dv1) * r};
        const F dPdv[3] = {(e2x * du1 - e1x * du2) * r, (e2y * du1 - e1y * du2) * r, (e2z * du1 - e1z * du2) * r};
        // Each edge's direction is made once and serves both its corners (turned
        // round for the far one, which gives the very same numbers).
        F ax[3] = {e1x, p2x - p1x, p0x - p2x}, ay[3] = {e1y, p2y - p1y, p0y - p2y}, az[3] = {e1z, p2z - p1z, p0z - p2z};
        for (int c = 0; c < 3; ++c) NormalizeInPlace(ax[c], ay[c], az[c]);
        float angles[3][W], dets[W], faceU[3][W], faceV[3][W];
        for (int c = 0; c < 3; ++c) {
            const int prev = (c + 2) % 3;
            F cosine = ax[c] * -ax[prev] + ay[c] * -ay[prev] + az[c] * -az[prev];
            ClampedAcosInPlace(cosine);
            std::memcpy(angles[c], &cosine, sizeof cosine);
            std::memcpy(faceU[c], &dPdu[c], sizeof(F));
            std::memcpy(faceV[c], &dPdv[c], sizeof(F));
        }
        std::memcpy(dets, &det, sizeof det);
        // A vertex's six sums are taken as four and two: the same products and
        // sums, a few at a time.
        static_assert(sizeof(TangentSums) == 24);
        for (uint32_t k = 0; k < count; ++k) {
            if (std::fabs(dets[k]) < 1e-20f) continue;   // no texture gradient on this face
            const Float4 head = {faceU[0][k], faceU[1][k], faceU[2][k], faceV[0][k]};
            const Float2 tail = {faceV[1][k], faceV[2][k]};
            for (int c = 0; c < 3; ++c) {
                const float angle = angles[c][k];
                uint8_t* s = reinterpret_cast<uint8_t*>(&sums[corner[c][k]]);
                Float4 sumHead;
                Float2 sumTail;
                std::memcpy(&sumHead, s, 16);
                std::memcpy(&sumTail, s + 16, 8);
                sumHead += head * angle;
                sumTail += tail * angle;
                std::memcpy(s, &sumHead, 16);
                std::memcpy(s + 16, &sumTail, 8);
            }
        }
    }
}

// Each vertex's sums made perpendicular to its normal and normalised, W
// vertices at a time, into the vertices at `base`. With `source`, vertex v is
// first copied whole from vertex order[v] there, whose sums it takes.
template <class F>
LANES_INLINE void FinishTangents(const TangentLayout& at, uint8_t* base, uint32_t n, const TangentSums* sums,
                                 const uint8_t* source, const uint32_t* order) {
    constexpr uint32_t W = sizeof(F) / 4;
    // The copy reads its source vertices, and their sums, in the new order,
    // which jumps about in memory: each is fetched some fifty vertices before
    // its turn, so that the wait for it overlaps the work on the ones before.
    constexpr uint32_t kAhead = 48;
    const bool shuffled = at.normalFloats == 3 && at.normalAt + 16 <= at.stride;
    for (uint32_t first = 0; first < n; first += W) {
        const uint32_t count = std::min(W, n - first);
        if (source)
            for (uint32_t k = first + kAhead; k < std::min(n, first + kAhead + W); ++k) {
                __builtin_prefetch(source + size_t(order[k]) * at.stride);
                __builtin_prefetch(&sums[order[k]]);
            }
        F ux, uy, uz, vx, vy, vz, mx, my, mz;
        if (shuffled) {
            // As the corners are read: four floats of a normal, four and two of
            // the sums, four vertices at a time turned into lanes by shuffles.
            Float4 xs[W / 4], ys[W / 4], zs[W / 4], s0[W / 4], s1[W / 4], s2[W / 4], s3[W / 4], s4[W / 4], s5[W / 4];
            for (uint32_t g = 0; g < W / 4; ++g) {
                Float4 normal[4], head[4];
                Float2 tail[4];
                for (uint32_t j = 0; j < 4; ++j) {
                    const uint32_t v = first + std::min(g * 4 + j, count - 1), from = source ? order[v] : v;
                    std::memcpy(&normal[j], (source ? source : base) + size_t(from) * at.stride + at.normalAt, 16);
                    const uint8_t* sum = reinterpret_cast<const uint8_t*>(&sums[from]);
                    std::memcpy(&head[j], sum, 16);
                    std::memcpy(&tail[j], sum + 16, 8);
                }
                Transpose3(normal, xs[g], ys[g], zs[g]);
                Transpose4(head, s0[g], s1[g], s2[g], s3[g]);
                const Float4 t01 = __builtin_shufflevector(tail[0], tail[1], 0, 1, 2, 3);
                const Float4 t23 = __builtin_shufflevector(tail[2], tail[3], 0, 1, 2, 3);
                s4[g] = __builtin_shufflevector(t01, t23, 0, 2, 4, 6);
                s5[g] = __builtin_shufflevector(t01, t23, 1, 3, 5, 7);
            }
            JoinLanes(mx, xs), JoinLanes(my, ys), JoinLanes(mz, zs);
            JoinLanes(ux, s0), JoinLanes(uy, s1), JoinLanes(uz, s2);
            JoinLanes(vx, s3), JoinLanes(vy, s4), JoinLanes(vz, s5);
        } else {
            float nx[W], ny[W], nz[W], s[6][W];
            for (uint32_t k = 0; k < W; ++k) {
                const uint32_t v = first + std::min(k, count - 1), from = source ? order[v] : v;
                at.Read(source ? source : base, from, at.normalAt, at.normalFloats, nx[k], ny[k], nz[k]);
                const TangentSums& mine = sums[from];
                const float sum[6] = {mine.u.x, mine.u.y, mine.u.z, mine.v.x, mine.v.y, mine.v.z};
                for (int i = 0; i < 6; ++i) s[i][k] = sum[i];
            }
            LoadLanes(mx, nx), LoadLanes(my, ny), LoadLanes(mz, nz);
            LoadLanes(ux, s[0]), LoadLanes(uy, s[1]), LoadLanes(uz, s[2]);
            LoadLanes(vx, s[3]), LoadLanes(vy, s[4]), LoadLanes(vz, s[5]);
        }
        NormalizeInPlace(mx, my, mz);
        const F du = mx * ux + my * uy + mz * uz, dv = mx * vx + my * vy + mz * vz;
        F tx = ux - mx * du, ty = uy - my * du, tz = uz - mz * du;
        F bx = vx - mx * dv, by = vy - my * dv, bz = vz - mz * dv;
        NormalizeInPlace(tx, ty, tz);
        NormalizeInPlace(bx, by, bz);
        float t[3][W], b[3][W];
        std::memcpy(t[0], &tx, sizeof(F)), std::memcpy(t[1], &ty, sizeof(F)), std::memcpy(t[2], &tz, sizeof(F));
        std::memcpy(b[0], &bx, sizeof(F)), std::memcpy(b[1], &by, sizeof(F)), std::memcpy(b[2], &bz, sizeof(F));
        for (uint32_t k = 0; k < count; ++k) {
            uint8_t* vertex = base + size_t(first + k) * at.stride;
            if (source) {
                const uint8_t* whole = source + size_t(order[first + k]) * at.stride;
                if (at.stride == 64) std::memcpy(vertex, whole, 64);   // the static meshes' layout, in a few moves
                else std::memcpy(vertex, whole, at.stride);
            }
            const float tangent[3] = {t[0][k], t[1][k], t[2][k]}, binormal[3] = {b[0][k], b[1][k], b[2][k]};
            std::memcpy(vertex + at.uAt, tangent, 12);
            std::memcpy(vertex + at.vAt, binormal, 12);
        }
    }
}

// The frames of the faces of `from` (faces read its vertices), written into
// `to`: in place when they are the same, else vertex v of `to` is first copied
// whole from vertex order[v] of `from`. Both have the layout.
struct TangentJob {
    TangentLayout layout;
    const uint8_t* from;
    uint8_t* to;
    const uint32_t* indices;
    uint32_t faces, fromVertices, toVertices;
    const uint32_t* order;
};

template <class F>
LANES_INLINE void RunTangentJob(const TangentJob& job, TangentSums* sums) {
    AddFaceTangents<F>(job.layout, job.from, job.indices, job.faces, sums);
    const bool copying = job.to != job.from;
    FinishTangents<F>(job.layout, job.to, job.toVertices, sums, copying ? job.from : nullptr, job.order);
}

void TangentFramesFourWide(const TangentJob& job, TangentSums* sums) { RunTangentJob<Float4>(job, sums); }
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void TangentFramesEightWide(const TangentJob& job, TangentSums* sums) {
    RunTangentJob<Float8>(job, sums);
}
__attribute__((target("avx512f"))) void TangentFramesSixteenWide(const TangentJob& job, TangentSums* sums) {
    RunTangentJob<Float16>(job, sums);
}
#endif

// The widest copy the processor runs, up to `widest` lanes.
void TangentFrames(const TangentJob& job, uint32_t widest = 16) {
    std::vector<TangentSums> sums(job.fromVertices);
#if defined(__x86_64__) || defined(__i386__)
    static const bool sixteenWide = __builtin_cpu_supports("avx512f");
    static const bool eightWide = __builtin_cpu_supports("avx2");
    if (sixteenWide && widest >= 16) return TangentFramesSixteenWide(job, sums.data());
    if (eightWide && widest >= 8) return TangentFramesEightWide(job, sums.data());
#endif
    TangentFramesFourWide(job, sums.data());
}

} // namespace

bool ComputeNormals(Mesh& mesh) {
    if (!HasFloat3(mesh, DeclUsage::Normal, 0)) return false;
    uint32_t n = mesh.GetNumVertices();
    std::vector<Vec3> sum(n);
    const uint32_t* idx = mesh.Indices();
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
        uint32_t i[3] = {idx[f * 3], idx[f * 3 + 1], idx[f * 3 + 2]};
        if (i[0] >= n || i[1] >= n || i[2] >= n) return false;
        Vec3 p[3] = {mesh.Position(i[0]), mesh.Position(i[1]), mesh.Position(i[2])};
        Vec3 normal = Normalize(Cross(p[1] - p[0], p[2] - p[0]));
        for (int c = 0; c < 3; ++c) sum[i[c]] += normal * CornerAngle(p[c], p[(c + 1) % 3], p[(c + 2) % 3]);
    }
    for (uint32_t v = 0; v < n; ++v) mesh.SetVec3(v, DeclUsage::Normal, Normalize(sum[v]));
    return true;
}

namespace {
// The layout's places for the frames; false when it cannot take them.
bool PlaceTangents(const Mesh& mesh, const TangentFrameOptions& o, TangentLayout& at) {
    const VertexDecl& decl = mesh.GetDeclaration();
    const VertexElement* tex = decl.Find(DeclUsage::TexCoord, o.texIn);
    if (!tex || (tex->type != DeclType::Float2 && tex->type != DeclType::Float3 && tex->type != DeclType::Float4))
        return false;
    if (!HasFloat3(mesh, o.uUsage, o.uIndex) || !HasFloat3(mesh, o.vUsage, o.vIndex)) return false;
    // The elements are read and written in place, at offsets found once.
    auto place = [&](DeclUsage usage, uint32_t& offset, uint32_t& floats) {
        const VertexElement* e = decl.Find(usage);
        offset = e ? e->offset : 0u;
        floats = e ? std::min(3u, DeclTypeFloats(e->type)) : 0u;
    };
    at.stride = mesh.GetNumBytesPerVertex();
    place(DeclUsage::Position, at.positionAt, at.positionFloats);
    place(DeclUsage::Normal, at.normalAt, at.normalFloats);
    at.texAt = tex->offset;
    at.uAt = decl.Find(o.uUsage, o.uIndex)->offset;
    at.vAt = decl.Find(o.vUsage, o.vIndex)->offset;
    return true;
}

bool ComputeTangentFrameWith(Mesh& mesh, const TangentFrameOptions& o, uint32_t widest) {
    TangentLayout at{};
    if (!PlaceTangents(mesh, o, at)) return false;
    const uint32_t n = mesh.GetNumVertices(), faces = mesh.GetNumFaces();
    const uint32_t* idx = mesh.Indices();
    uint32_t highest = 0;
    for (size_t i = 0; i < size_t(faces) * 3; ++i) highest = std::max(highest, idx[i]);
    if (faces > 0 && highest >= n) return false;
    TangentFrames({at, mesh.Vertices(), mesh.Vertices(), idx, faces, n, n, nullptr}, widest);
    return true;
}
} // namespace

bool ComputeTangentFrame(Mesh& mesh, const TangentFrameOptions& o) { return ComputeTangentFrameWith(mesh, o, 16); }

bool CopyWithTangentFrames(const Mesh& from, Mesh& to, const TangentFrameOptions& o, const uint32_t* order) {
    TangentLayout at{};
    if (!PlaceTangents(to, o, at)) return false;
    TangentFrames({at, from.Vertices(), to.Vertices(), from.Indices(), from.GetNumFaces(), from.GetNumVertices(),
                   to.GetNumVertices(), order});
    return true;
}

std::vector<uint32_t> TangentLaneWidths() {
    std::vector<uint32_t> widths{4};
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2")) widths.push_back(8);
    if (__builtin_cpu_supports("avx512f")) widths.push_back(16);
#endif
    return widths;
}

bool ComputeTangentFrameInLanes(Mesh& mesh, const TangentFrameOptions& options, uint32_t lanes) {
    return ComputeTangentFrameWith(mesh, options, lanes);
}

} // namespace plat
