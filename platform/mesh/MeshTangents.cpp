// Vertex normals and tangent frames computed in place.
#include "platform/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Four floats worked on together. Every operation is the single IEEE one the
// plain vector code does, lane by lane (no fused or approximate steps), so four
// faces or vertices at a time give the very bits one at a time gives.
struct Lanes {
#if defined(__SSE2__)
    __m128 v;
    static Lanes Of(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
    static Lanes All(float a) { return {_mm_set1_ps(a)}; }
    void Store(float* out) const { _mm_storeu_ps(out, v); }
    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
    friend Lanes operator-(Lanes a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
    friend Lanes Sqrt(Lanes a) { return {_mm_sqrt_ps(a.v)}; }
    // a where len > 0 (false for NaN), else zero.
    friend Lanes WherePositive(Lanes len, Lanes a) { return {_mm_and_ps(_mm_cmpgt_ps(len.v, _mm_setzero_ps()), a.v)}; }
    // a limited to -1..1 as std::clamp does it (NaN stays NaN).
    friend Lanes ClampUnit(Lanes a) {
        const __m128 lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
        __m128 below = _mm_cmplt_ps(a.v, lo), above = _mm_cmplt_ps(hi, a.v);
        __m128 r = _mm_or_ps(_mm_and_ps(below, lo), _mm_andnot_ps(below, a.v));
        return {_mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, r))};
    }
    friend Lanes Acos(Lanes x);
#else
    float v[4];
    static Lanes Of(float a, float b, float c, float d) { return {{a, b, c, d}}; }
    static Lanes All(float a) { return {{a, a, a, a}}; }
    void Store(float* out) const { std::memcpy(out, v, 16); }
    template <class Op> static Lanes Map(Lanes a, Lanes b, Op op) {
        return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
    }
    friend Lanes operator+(Lanes a, Lanes b) { return Map(a, b, [](float x, float y) { return x + y; }); }
    friend Lanes operator-(Lanes a, Lanes b) { return Map(a, b, [](float x, float y) { return x - y; }); }
    friend Lanes operator*(Lanes a, Lanes b) { return Map(a, b, [](float x, float y) { return x * y; }); }
    friend Lanes operator/(Lanes a, Lanes b) { return Map(a, b, [](float x, float y) { return x / y; }); }
    friend Lanes operator-(Lanes a) { return {{-a.v[0], -a.v[1], -a.v[2], -a.v[3]}}; }
    friend Lanes Sqrt(Lanes a) { return {{std::sqrt(a.v[0]), std::sqrt(a.v[1]), std::sqrt(a.v[2]), std::sqrt(a.v[3])}}; }
    friend Lanes WherePositive(Lanes len, Lanes a) {
        return Map(len, a, [](float l, float x) { return l > 0 ? x : 0.0f; });
    }
    friend Lanes ClampUnit(Lanes a) {
        return {{std::clamp(a.v[0], -1.0f, 1.0f), std::clamp(a.v[1], -1.0f, 1.0f), std::clamp(a.v[2], -1.0f, 1.0f),
                 std::clamp(a.v[3], -1.0f, 1.0f)}};
    }
    friend Lanes Acos(Lanes x) { return {{AcosOf(x.v[0]), AcosOf(x.v[1]), AcosOf(x.v[2]), AcosOf(x.v[3])}}; }
#endif
};

#if defined(__SSE2__)
// AcosOf four at a time: every lane takes all the paths and keeps its own.
Lanes Acos(Lanes xl) {
    using namespace acos_detail;
    const __m128 x = xl.v, one = _mm_set1_ps(1.0f);
    const __m128i hx = _mm_castps_si128(x), ix = _mm_and_si128(hx, _mm_set1_epi32(0x7fffffff));
    auto select = [](__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    auto maskOf = [](__m128i m) { return _mm_castsi128_ps(m); };
    const __m128 isNeg = maskOf(_mm_srai_epi32(hx, 31));
    const __m128 isSmall = maskOf(_mm_cmplt_epi32(ix, _mm_set1_epi32(0x3f000000)));
    const __m128 isTiny = maskOf(_mm_cmplt_epi32(ix, _mm_set1_epi32(0x32800001)));
    const __m128 isOne = maskOf(_mm_cmpeq_epi32(ix, _mm_set1_epi32(0x3f800000)));
    const __m128 isOut = maskOf(_mm_cmpgt_epi32(ix, _mm_set1_epi32(0x3f800000)));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zSmall = _mm_mul_ps(x, x);
    const __m128 zNeg = _mm_mul_ps(_mm_add_ps(one, x), half), zPos = _mm_mul_ps(_mm_sub_ps(one, x), half);
    const __m128 z = select(isSmall, zSmall, select(isNeg, zNeg, zPos));
    auto k = [](float c) { return _mm_set1_ps(c); };
    auto mul = [](__m128 a, __m128 b) { return _mm_mul_ps(a, b); };
    auto add = [](__m128 a, __m128 b) { return _mm_add_ps(a, b); };
    // The same nesting as the one-at-a-time form, innermost first.
    __m128 p = add(k(pS4), mul(z, k(pS5)));
    p = add(k(pS3), mul(z, p));
    p = add(k(pS2), mul(z, p));
    p = add(k(pS1), mul(z, p));
    p = mul(z, add(k(pS0), mul(z, p)));
    __m128 q = add(k(qS3), mul(z, k(qS4)));
    q = add(k(qS2), mul(z, q));
    q = add(k(qS1), mul(z, q));
    q = add(one, mul(z, q));
    const __m128 r = _mm_div_ps(p, q);
    const __m128 s = _mm_sqrt_ps(z);
    // |x| < 0.5
    const __m128 small = _mm_sub_ps(k(pio2_hi), _mm_sub_ps(x, _mm_sub_ps(k(pio2_lo), mul(x, r))));
    const __m128 tiny = add(k(pio2_hi), k(pio2_lo));
    // x < -0.5
    const __m128 neg = _mm_sub_ps(k(pi), mul(k(2.0f), add(s, _mm_sub_ps(mul(r, s), k(pio2_lo)))));
    // x > 0.5
    const __m128 df = _mm_and_ps(s, maskOf(_mm_set1_epi32(int32_t(0xfffff000u))));
    const __m128 c = _mm_div_ps(_mm_sub_ps(z, mul(df, df)), add(s, df));
    const __m128 pos = mul(k(2.0f), add(df, add(mul(r, s), c)));
    // |x| == 1, |x| > 1 or NaN
    const __m128 atOne = select(isNeg, add(k(pi), mul(k(2.0f), k(pio2_lo))), _mm_setzero_ps());
    const __m128 outside = _mm_div_ps(_mm_sub_ps(x, x), _mm_sub_ps(x, x));
    __m128 result = select(isSmall, select(isTiny, tiny, small), select(isNeg, neg, pos));
    result = select(isOut, outside, result);
    return {select(isOne, atOne, result)};
}
#endif

// Four 3-vectors, one per lane, with the operations of Vec3 in the same order.
struct Vec3Lanes {
    Lanes x, y, z;
    friend Vec3Lanes operator-(const Vec3Lanes& a, const Vec3Lanes& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3Lanes operator-(const Vec3Lanes& a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3Lanes operator*(const Vec3Lanes& a, Lanes s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Lanes Dot(const Vec3Lanes& a, const Vec3Lanes& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    friend Vec3Lanes Normalize(const Vec3Lanes& a) {
        Lanes len = Sqrt(Dot(a, a));
        return {WherePositive(len, a.x / len), WherePositive(len, a.y / len), WherePositive(len, a.z / len)};
    }
    // The four vectors, lane k to out[k].
    void Store(Vec3 (&out)[4]) const {
        float xs[4], ys[4], zs[4];
        x.Store(xs);
        y.Store(ys);
        z.Store(zs);
        for (int k = 0; k < 4; ++k) out[k] = {xs[k], ys[k], zs[k]};
    }
};

Vec3Lanes Gather(const Vec3 (&v)[4]) {
    return {Lanes::Of(v[0].x, v[1].x, v[2].x, v[3].x), Lanes::Of(v[0].y, v[1].y, v[2].y, v[3].y),
            Lanes::Of(v[0].z, v[1].z, v[2].z, v[3].z)};
}

// What a vertex gathers from its faces: the directions of growing u and v,
// each weighted by the face's angle at the vertex.
struct TangentSums {
    Vec3 u, v;
};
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

bool ComputeTangentFrame(Mesh& mesh, const TangentFrameOptions& o) {
    const VertexDecl& decl = mesh.GetDeclaration();
    const VertexElement* tex = decl.Find(DeclUsage::TexCoord, o.texIn);
    if (!tex || (tex->type != DeclType::Float2 && tex->type != DeclType::Float3 && tex->type != DeclType::Float4))
        return false;
    if (!HasFloat3(mesh, o.uUsage, o.uIndex) || !HasFloat3(mesh, o.vUsage, o.vIndex)) return false;
    const uint32_t n = mesh.GetNumVertices(), faces = mesh.GetNumFaces();
    const uint32_t* idx = mesh.Indices();
    for (uint32_t i = 0; i < faces * 3; ++i)
        if (idx[i] >= n) return false;
    // The elements are read and written in place, at offsets found once. A
    // vector element reads as its first three floats (zeros where it has fewer
    // or is missing).
    const uint32_t stride = mesh.GetNumBytesPerVertex(), texAt = tex->offset;
    const uint32_t uAt = decl.Find(o.uUsage, o.uIndex)->offset, vAt = decl.Find(o.vUsage, o.vIndex)->offset;
    uint8_t* base = mesh.Vertices();
    auto vec3Reader = [&](const VertexElement* e) {
        return [at = e ? e->offset : 0u, floats = e ? std::min(3u, DeclTypeFloats(e->type)) : 0u, base,
                stride](uint32_t v) {
            Vec3 out{};
            const uint8_t* src = base + size_t(v) * stride + at;
            if (floats == 3) std::memcpy(&out.x, src, 12);
            else if (floats > 0) std::memcpy(&out.x, src, size_t(floats) * 4);
            return out;
        };
    };
    auto position = vec3Reader(decl.Find(DeclUsage::Position));
    auto vertexNormal = vec3Reader(decl.Find(DeclUsage::Normal));

    // Faces four at a time: the arithmetic of each face in its own lane, then
    // its corners added to their vertices' sums one face after another, in face
    // order, as a face-by-face loop would add them.
    std::vector<TangentSums> sums(n);
    for (uint32_t first = 0; first < faces; first += 4) {
        const uint32_t count = std::min(4u, faces - first);
        uint32_t corner[4][3];
        Vec3 p[3][4];
        float u[3][4], w[3][4];
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t f = first + std::min(k, count - 1);   // a short batch repeats its last face
            for (int c = 0; c < 3; ++c) {
                const uint32_t v = idx[f * 3 + uint32_t(c)];
                corner[k][c] = v;
                p[c][k] = position(v);
                float uv[2];
                std::memcpy(uv, base + size_t(v) * stride + texAt, 8);
                u[c][k] = uv[0];
                w[c][k] = uv[1];
            }
        }
        const Vec3Lanes p0 = Gather(p[0]), p1 = Gather(p[1]), p2 = Gather(p[2]);
        const Lanes u0 = Lanes::Of(u[0][0], u[0][1], u[0][2], u[0][3]), u1 = Lanes::Of(u[1][0], u[1][1], u[1][2], u[1][3]),
                    u2 = Lanes::Of(u[2][0], u[2][1], u[2][2], u[2][3]);
        const Lanes w0 = Lanes::Of(w[0][0], w[0][1], w[0][2], w[0][3]), w1 = Lanes::Of(w[1][0], w[1][1], w[1][2], w[1][3]),
                    w2 = Lanes::Of(w[2][0], w[2][1], w[2][2], w[2][3]);
        const Vec3Lanes e1 = p1 - p0, e2 = p2 - p0;
        const Lanes du1 = u1 - u0, dv1 = w1 - w0, du2 = u2 - u0, dv2 = w2 - w0;
        const Lanes det = du1 * dv2 - du2 * dv1;
        const Lanes r = Lanes::All(1.0f) / det;
        const Vec3Lanes dPdu = {(e1.x * dv2 - e2.x * dv1) * r, (e1.y * dv2 - e2.y * dv1) * r, (e1.z * dv2 - e2.z * dv1) * r};
        const Vec3Lanes dPdv = {(e2.x * du1 - e1.x * du2) * r, (e2.y * du1 - e1.y * du2) * r, (e2.z * du1 - e1.z * du2) * r};
        // Each edge's direction is made once and serves both its corners (turned
        // round for the far one, which gives the very same numbers).
        const Vec3Lanes along[3] = {Normalize(e1), Normalize(p2 - p1), Normalize(p0 - p2)};
        float angles[3][4], dets[4];
        for (int c = 0; c < 3; ++c) Acos(ClampUnit(Dot(along[c], -along[(c + 2) % 3]))).Store(angles[c]);
        det.Store(dets);
        Vec3 faceU[4], faceV[4];
        dPdu.Store(faceU);
        dPdv.Store(faceV);
        for (uint32_t k = 0; k < count; ++k) {
            if (std::fabs(dets[k]) < 1e-20f) continue;   // no texture gradient on this face
            for (int c = 0; c < 3; ++c) {
                const float angle = angles[c][k];
                TangentSums& s = sums[corner[k][c]];
                s.u += faceU[k] * angle;
                s.v += faceV[k] * angle;
            }
        }
    }
    // Vertices four at a time: each sum made perpendicular to the vertex normal
    // and normalised.
    for (uint32_t first = 0; first < n; first += 4) {
        const uint32_t count = std::min(4u, n - first);
        Vec3 normal[4], su[4], sv[4];
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t v = first + std::min(k, count - 1);
            normal[k] = vertexNormal(v);
            su[k] = sums[v].u;
            sv[k] = sums[v].v;
        }
        const Vec3Lanes unit = Normalize(Gather(normal)), uSum = Gather(su), vSum = Gather(sv);
        const Vec3Lanes tangent = Normalize(uSum - unit * Dot(unit, uSum));
        const Vec3Lanes binormal = Normalize(vSum - unit * Dot(unit, vSum));
        Vec3 t[4], b[4];
        tangent.Store(t);
        binormal.Store(b);
        for (uint32_t k = 0; k < count; ++k) {
            std::memcpy(base + size_t(first + k) * stride + uAt, &t[k].x, 12);
            std::memcpy(base + size_t(first + k) * stride + vAt, &b[k].x, 12);
        }
    }
    return true;
}

} // namespace plat
