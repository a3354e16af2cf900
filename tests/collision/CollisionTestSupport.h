// A scene for the collision tests: the engine table with real static meshes
// whose geometry is built in code and handed to the mesh manager (boxes, loose triangles, subsets of any size),
// skinned meshes with skeletons read from a small fixture, and the console.
// Everything is brought down again when the scene goes.
#pragma once
#include "base/Console.h"
#include "base/Geometry.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "multi/CMulti.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMesh.h"
#include "tests/app/AppTestSupport.h"
#include "tests/collision/ModelMeshes.h"
#include "tests/collision/PlainSegmentWalk.h"
#include "tests/collision/SkeletonModel.h"
#include "tests/support/ConsoleLines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace coltest {

using Face = std::array<uint32_t, 3>;

// The geometry of a mesh file as the mesh manager would hold it.
struct Model {
    std::unique_ptr<plat::Mesh> mesh;
    strmesh record;
    int textures[8] = {};
};

inline std::map<std::string, std::unique_ptr<Model>>& Models() {
    static std::map<std::string, std::unique_ptr<Model>> models;
    return models;
}

// A model of these faces. `subsets` gives the face count of each subset in
// order (its attribute id is its position); empty gives one subset of all
// faces, and `withTable` false leaves the model record without a subset table.
inline Model& MakeModel(const std::string& name, const std::vector<Vec3>& vertices, const std::vector<Face>& faces,
                        std::vector<uint32_t> subsets = {}, bool withTable = true,
                        const plat::VertexDecl& decl = EMeshMgr::MeshVertexDecl(),
                        uint32_t options = plat::kMeshSystemMem) {
    auto model = std::make_unique<Model>();
    model->mesh = plat::Mesh::Create(uint32_t(faces.size()), uint32_t(vertices.size()), options, decl);
    EXPECT_TRUE(model->mesh);
    plat::Mesh& m = *model->mesh;
    for (uint32_t v = 0; v < vertices.size(); ++v) m.SetVec3(v, plat::DeclUsage::Position, vertices[v]);
    if (subsets.empty()) subsets.push_back(uint32_t(faces.size()));
    std::vector<plat::AttributeRange> table;
    uint32_t first = 0;
    for (uint32_t s = 0; s < subsets.size(); ++s) {
        table.push_back({s, first, subsets[s], 0, uint32_t(vertices.size())});
        for (uint32_t f = first; f < first + subsets[s] && f < faces.size(); ++f) m.Attributes()[f] = s;
        first += subsets[s];
    }
    for (uint32_t f = 0; f < faces.size(); ++f)
        for (int c = 0; c < 3; ++c) m.Indices()[f * 3 + c] = faces[f][c];
    m.SetAttributeTable(table);   // the mesh's own table: its bounding probes come from it
    if (withTable) model->record.m_AttribTable = table;
    model->record.m_vMin = model->record.m_vMax = vertices[0];
    for (const Vec3& v : vertices) {
        model->record.m_vMin = Minimize(model->record.m_vMin, v);
        model->record.m_vMax = Maximize(model->record.m_vMax, v);
    }
    for (int i = 0; i < 8; ++i) model->textures[i] = 100 + i;
    Model& out = *model;
    Models()[name] = std::move(model);
    return out;
}

// An axis-aligned box; every face normal points out of the box.
inline Model& MakeBox(const std::string& name, const Vec3& lo, const Vec3& hi) {
    Vec3 c[8];
    BoxCorners(lo, hi, c);
    std::vector<Face> faces;
    // The shared box triangle table turns (b - c) x (a - c) outwards; the mesh
    // face normal is (v1 - v0) x (v2 - v0), so the last two corners swap.
    for (const auto& t : kBoxTriangles) faces.push_back({uint32_t(t[0]), uint32_t(t[2]), uint32_t(t[1])});
    return MakeModel(name, std::vector<Vec3>(c, c + 8), faces);
}

// n separate small triangles in a row along +x, 2 units apart, facing -z.
inline Model& MakeTriangleRow(const std::string& name, int n, std::vector<uint32_t> subsets = {},
                              bool withTable = true) {
    std::vector<Vec3> v;
    std::vector<Face> faces;
    for (int i = 0; i < n; ++i) {
        const float x = float(i) * 2;
        v.push_back({x, 0, 0});
        v.push_back({x, 1, 0});
        v.push_back({x + 1, 0, 0});
        faces.push_back({uint32_t(i * 3), uint32_t(i * 3 + 1), uint32_t(i * 3 + 2)});
    }
    return MakeModel(name, v, faces, std::move(subsets), withTable);
}

// Loose triangles, each with corners of its own, given in world space.
inline Model& MakeTriangleSoup(const std::string& name, const std::vector<std::array<Vec3, 3>>& triangles) {
    std::vector<Vec3> vertices;
    std::vector<Face> faces;
    for (const auto& t : triangles) {
        const uint32_t first = uint32_t(vertices.size());
        faces.push_back({first, first + 1, first + 2});
        vertices.insert(vertices.end(), t.begin(), t.end());
    }
    return MakeModel(name, vertices, faces);
}

inline std::vector<SkeletonNode> ReadSkeleton(const std::string& fixture) {
    std::vector<SkeletonNode> nodes;
    std::ifstream in(test::FixturePath(fixture));
    EXPECT_TRUE(in.good()) << fixture;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        SkeletonNode n;
        words >> n.name >> n.parent >> n.position.x >> n.position.y >> n.position.z >> n.hit >> n.radius >> n.zone;
        nodes.push_back(n);
    }
    return nodes;
}

class CollisionScene : public test::AppTree {
public:
    CollisionScene() {
        MeshMgr.DeleteAll();
    }
    ~CollisionScene() {
        test::ResetAllGlobals();   // the objects go before the models they show
        MeshMgr.DeleteAll();
        Models().clear();
    }

    static HOBJECT AddMesh(const char* model, const Vec3& position, uint32_t flags = OF_COLLIDE | OF_PLAYER_TRIANGLES,
                           uint32_t flags2 = 0, const ERotation& rotation = ERotation{},
                           const Vec3& scale = Vec3{1, 1, 1}) {
        ObjectDesc d;
        d.type = OT_MESH;
        std::snprintf(d.fileName, sizeof d.fileName, "%s", model);
        d.flags = flags;
        d.flags2 = flags2;
        d.position = position;
        d.rotation = rotation;
        d.scale = scale;
        // A model's geometry goes to the mesh manager the first time it is
        // placed; a name that is no model fails to load like a missing file.
        auto it = Models().find(model);
        Install(model);
        HOBJECT h = Engine.AddObject(&d);
        if (h && it != Models().end())
            for (int i = 0; i < 8; ++i) MeshOf(h)->m_TextureIDs[i] = it->second->textures[i];
        return h;
    }
    // Hands a model's geometry to the mesh manager, once, so that objects made
    // of that file (by the test or by the game itself) load it.
    static void Install(const char* model) {
        auto it = Models().find(model);
        if (it != Models().end() && !MeshMgr.FindMesh(model) && it->second->mesh)
            InstallModelMesh(model, std::move(it->second->mesh), it->second->record.m_AttribTable);
    }
    static EMesh* MeshOf(HOBJECT h) { return static_cast<EMesh*>(h->pObject); }
    static ESkinMesh* SkinOf(HOBJECT h) { return static_cast<ESkinMesh*>(h->pObject); }

    // A skinned mesh at `position` whose model is the skeleton of a fixture
    // file (or a bare frame), its bones standing where the fixture puts them,
    // its box and radius around the hit spheres, its entries refreshed.
    HOBJECT AddSkin(const Vec3& position, const char* skeleton = "collision/skeleton.txt", uint32_t flags = OF_COLLIDE) {
        if (!skeleton) {
            if (!Exists("models/soldier.x")) Write("models/soldier.x", "xof 0303txt 0032\nFrame Bip01 { }\n");
            return PlaceSkin("models\\soldier.x", {}, position, flags);
        }
        const std::vector<SkeletonNode> nodes = ReadSkeleton(skeleton);
        if (!Exists("models/skeleton/skeleton.x")) {
            Write("models/skeleton/skeleton.x", "xof 0303txt 0032\n" + SkeletonFrames(nodes, -1));
            Write("models/skeleton/physics.txt", SkeletonPhysics(nodes));
        }
        return PlaceSkin("models\\skeleton\\skeleton.x", nodes, position, flags);
    }
    // A skinned mesh of a model file at `position`, its bones standing where
    // `bones` puts them around the position, its box and radius around the
    // hit spheres, its entries refreshed.
    static HOBJECT PlaceSkin(const char* model, const std::vector<SkeletonNode>& bones, const Vec3& position,
                             uint32_t flags) {
        ObjectDesc d;
        d.type = OT_SKINMESH;
        std::snprintf(d.fileName, sizeof d.fileName, "%s", model);
        d.flags = flags;
        d.position = position;
        HOBJECT h = Engine.AddObject(&d);
        if (!h) return nullptr;
        ESkinMesh* skin = SkinOf(h);
        for (const SkeletonNode& n : bones) {
            strSkinMeshNode* node = nullptr;
            if (skin->FindNode(n.name.c_str(), &node)) node->mCombined = MatrixTranslation(position + n.position);
        }
        skin->UpdateBoundingBox();
        Refresh(h);
        return h;
    }
    // What the skinned mesh's update reports after every frame.
    static void Refresh(HOBJECT h) {
        IntersectSegment.Refresh(h);
        CollisionMgr.UpdateObject(h);
    }

    static void Move(HOBJECT h, const Vec3& position) { Engine.SetObjectPosition(h, &position); }

    // Every console line written so far (with the log file's line ends).
    // The log without the remainders of long texts: each print once.
    std::string ConsoleText() const { return test::PrintedLog(Read("!console.txt")); }
    bool ConsoleSaid(const std::string& text) const { return ConsoleText().find(text) != std::string::npos; }
    size_t ConsoleCount(const std::string& text) const {
        const std::string all = ConsoleText();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
};

// A segment query with the defaults and this segment.
struct Query {
    Vec3 start, end;
    IntersectQuery q;
    IntersectResult r;
    Query(const Vec3& from, const Vec3& to) : start(from), end(to) {
        q.m_pStart = &start;
        q.m_pEnd = &end;
    }
    // A copy points at its own segment.
    Query(const Query& o) : start(o.start), end(o.end), q(o.q), r(o.r) {
        q.m_pStart = &start;
        q.m_pEnd = &end;
    }
    Query& operator=(const Query&) = delete;
    // Every answer is also checked against the plain walk, unless the test has a
    // filter of its own: that one may count its calls or do worse.
    bool Run() {
        const bool answer = IntersectSegment.Intersect(&q, &r);
        if (q.m_pFilter == DefaultIntersectFilter || !q.m_pFilter) {
            EXPECT_TRUE(SameAsPlainWalk(q, r));
        }
        return answer;
    }
};

inline testing::AssertionResult Near(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

}  // namespace coltest
