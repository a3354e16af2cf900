// Vertex normals and tangent frames computed in place.
#include "platform/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    std::vector<Vec3> uSum(n), vSum(n);
    for (uint32_t f = 0; f < faces; ++f) {
        const uint32_t i[3] = {idx[f * 3], idx[f * 3 + 1], idx[f * 3 + 2]};
        const Vec3 p[3] = {position(i[0]), position(i[1]), position(i[2])};
        float uv[3][2];
        for (int c = 0; c < 3; ++c) std::memcpy(uv[c], base + size_t(i[c]) * stride + texAt, 8);
        Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        float du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
        float du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
        float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-20f) continue;   // no texture gradient on this face
        float r = 1.0f / det;
        Vec3 dPdu = (e1 * dv2 - e2 * dv1) * r;
        Vec3 dPdv = (e2 * du1 - e1 * du2) * r;
        // Each edge's direction is made once and serves both its corners (turned
        // round for the far one, which gives the very same numbers).
        const Vec3 along[3] = {Normalize(p[1] - p[0]), Normalize(p[2] - p[1]), Normalize(p[0] - p[2])};
        for (int c = 0; c < 3; ++c) {
            float angle = std::acos(std::clamp(Dot(along[c], -along[(c + 2) % 3]), -1.0f, 1.0f));
            uSum[i[c]] += dPdu * angle;
            vSum[i[c]] += dPdv * angle;
        }
    }
    for (uint32_t v = 0; v < n; ++v) {
        Vec3 normal = Normalize(vertexNormal(v));
        Vec3 u = Normalize(uSum[v] - normal * Dot(normal, uSum[v]));
        Vec3 w = Normalize(vSum[v] - normal * Dot(normal, vSum[v]));
        std::memcpy(base + size_t(v) * stride + uAt, &u.x, 12);
        std::memcpy(base + size_t(v) * stride + vAt, &w.x, 12);
    }
    return true;
}

} // namespace plat
