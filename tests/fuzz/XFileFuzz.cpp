// A .x model file, text or binary, as the game reads it: the whole file's
// frames, meshes, skin weights and animation sets, as the skinned meshes will
// take them; then as a static mesh placed in the world, which the mesh manager
// merges, optimises and keeps in its "!opt\" cache, whose textures the
// renderer asks for, and whose shadow volume is built when it casts a shadow.
// A second load, as on the next start, must read the cache the first wrote.
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/ObjectFlags.h"
#include "objects/EEngineObject.h"
#include "platform/mesh/XFile.h"
#include "render/ERenderer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Under "prefabs", so the mesh is also recentred.
constexpr const char* kMesh = "prefabs\\fuzz.x";

// Every real number of a model lies within the world's reach.
constexpr double kReach = 1.0e6;

void Check(double value, const std::string& what) {
    if (!fuzz::Within(value, -kReach, kReach)) fuzz::Implausible("model " + what + " " + std::to_string(value));
}

void Plausible(const plat::XFrame& frame) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) Check(frame.transform.m[r][c], "frame " + frame.name + " transform");
    for (const plat::XMeshContainer& m : frame.meshes) {
        if (m.mesh)
            for (uint32_t v = 0; v < m.mesh->GetNumVertices(); ++v) {
                const Vec3 p = m.mesh->Position(v);
                for (float c : {p.x, p.y, p.z}) Check(c, "mesh " + m.name + " position");
            }
        for (const plat::ExtendedMaterial& material : m.materials) {
            const plat::Material& x = material.MatD3D;
            for (float c : {x.Diffuse.r, x.Diffuse.g, x.Diffuse.b, x.Diffuse.a, x.Specular.r, x.Specular.g, x.Specular.b,
                            x.Emissive.r, x.Emissive.g, x.Emissive.b, x.Power})
                Check(c, "mesh " + m.name + " material");
        }
    }
    for (const plat::XFrame& child : frame.children) Plausible(child);
}

void Plausible(const plat::XFileData& file) {
    Plausible(file.root);
    for (const plat::XAnimationSet& set : file.animationSets)
        for (const plat::XAnimation& a : set.animations)
            for (const plat::XAnimationKey& key : a.keys)
                for (const std::vector<float>& values : key.values)
                    for (float v : values) Check(v, "animation of " + a.frameName);
}

bool PlaceMesh() {
    HOBJECT h = Engine.AddObjectFromFile(OT_MESH, kMesh, OF_DEFAULT | OF_SHADOW, 0, nullptr, nullptr);
    if (h) EngineObject.PrepareObjectForWorld(h);
    Engine.Reset();
    return h != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("prefabs/fuzz.x", data, size);

    plat::XFileData file;
    if (plat::LoadXFile(kMesh, plat::kMeshSystemMem, file)) Plausible(file);

    if (PlaceMesh()) {
        MeshMgr.DeleteAll();
        // The source is gone: only the cache can give the mesh now.
        input.Write("prefabs/fuzz.x", "");
        if (!PlaceMesh()) {
            std::fprintf(stderr, "fuzz: the optimised mesh cache written for this file does not read back\n");
            std::abort();
        }
    }
    MeshMgr.DeleteAll();
    Renderer.DeleteAllTextures();
    EngineObject.Reset();
    return 0;
}
