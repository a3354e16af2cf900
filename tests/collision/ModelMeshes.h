// Static meshes whose geometry is built in code, handed to the mesh manager as
// if a file of that name had been loaded, so the engine's own mesh creation
// takes them: shared by the collision tests and the segment-query benchmark.
#pragma once
#include "engine/EMeshMgr.h"
#include "platform/Files.h"
#include "platform/mesh/Mesh.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace coltest {

// A small mesh file: one triangle a unit across.
inline constexpr char kOneTriangleMesh[] =
    "xof 0303txt 0032\nMesh {\n 3;\n 0;0;0;, 0;1;0;, 1;0;0;;\n 1;\n 3;0,1,2;;\n"
    " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n}\n";

// The manager first loads a small file written under the name (one triangle),
// then the record's geometry, subset table, bounds and material count become
// the given ones. The drawn copy stays the file's: these scenes are never
// drawn. False when the name could not be loaded.
inline bool InstallModelMesh(const char* name, std::unique_ptr<plat::Mesh> geometry,
                             const std::vector<plat::AttributeRange>& table) {
    if (!geometry) return false;
    // The folders of a name such as "prefabs\special\hero.x" first.
    const std::string_view path(name);
    for (size_t cut = path.find_first_of("\\/"); cut != std::string_view::npos;
         cut = path.find_first_of("\\/", cut + 1))
        plat::MakeFolder(path.substr(0, cut));
    if (!plat::WriteWholeFile(name, kOneTriangleMesh, std::strlen(kOneTriangleMesh))) return false;
    strmesh* record = MeshMgr.GetMesh(MeshMgr.AddMesh(name));
    if (!record) return false;
    const plat::Mesh& m = *geometry;
    record->m_vMin = record->m_vMax = m.GetNumVertices() ? m.Position(0) : Vec3{};
    record->m_fRadius = 0;
    for (uint32_t v = 0; v < m.GetNumVertices(); ++v) {
        record->m_vMin = Minimize(record->m_vMin, m.Position(v));
        record->m_vMax = Maximize(record->m_vMax, m.Position(v));
        record->m_fRadius = std::max(record->m_fRadius, Length(m.Position(v)));
    }
    record->m_pSystemMesh = std::move(geometry);
    record->m_AttribTable = table;
    const size_t materials = std::max<size_t>(1, table.size());
    record->m_pMaterials.assign(materials, plat::ExtendedMaterial{});
    record->m_pMeshMaterials.assign(materials, plat::Material{});
    record->m_nMaterials = int(materials);
    std::fill(std::begin(record->m_MeshPolygons), std::end(record->m_MeshPolygons), 0);
    return true;
}

}  // namespace coltest
