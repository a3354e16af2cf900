// Vertex normals and tangent frames computed in place.
#include "platform/mesh/Mesh.h"

#include <algorithm>
#include <cmath>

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
    const VertexElement* tex = mesh.GetDeclaration().Find(DeclUsage::TexCoord, o.texIn);
    if (!tex || (tex->type != DeclType::Float2 && tex->type != DeclType::Float3 && tex->type != DeclType::Float4))
        return false;
    if (!HasFloat3(mesh, o.uUsage, o.uIndex) || !HasFloat3(mesh, o.vUsage, o.vIndex)) return false;
    uint32_t n = mesh.GetNumVertices();
    std::vector<Vec3> uSum(n), vSum(n);
    const uint32_t* idx = mesh.Indices();
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
        uint32_t i[3] = {idx[f * 3], idx[f * 3 + 1], idx[f * 3 + 2]};
        if (i[0] >= n || i[1] >= n || i[2] >= n) return false;
        Vec3 p[3];
        float uv[3][2];
        for (int c = 0; c < 3; ++c) {
            p[c] = mesh.Position(i[c]);
            mesh.GetFloats(i[c], DeclUsage::TexCoord, o.texIn, uv[c], 2);
        }
        Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        float du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
        float du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
        float det = du1 * dv2 - du2 * dv1;
        if (std::fabs(det) < 1e-20f) continue;   // no texture gradient on this face
        float r = 1.0f / det;
        Vec3 dPdu = (e1 * dv2 - e2 * dv1) * r;
        Vec3 dPdv = (e2 * du1 - e1 * du2) * r;
        for (int c = 0; c < 3; ++c) {
            float w = CornerAngle(p[c], p[(c + 1) % 3], p[(c + 2) % 3]);
            uSum[i[c]] += dPdu * w;
            vSum[i[c]] += dPdv * w;
        }
    }
    for (uint32_t v = 0; v < n; ++v) {
        Vec3 normal = Normalize(mesh.GetVec3(v, DeclUsage::Normal));
        Vec3 u = uSum[v] - normal * Dot(normal, uSum[v]);
        Vec3 w = vSum[v] - normal * Dot(normal, vSum[v]);
        mesh.SetVec3(v, o.uUsage, Normalize(u), o.uIndex);
        mesh.SetVec3(v, o.vUsage, Normalize(w), o.vIndex);
    }
    return true;
}

} // namespace plat
