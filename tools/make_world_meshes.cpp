// make_world_meshes OUTDIR: builds the sample world's meshes (the test room's
// floor, walls, ceiling, crate, ramp, steps, door and its handle, pressure
// plate, corridor, start marker, barrel, ball, bracket, laser emitter, cask,
// broken cask, generator and pillar) into OUTDIR/meshes/testroom, the
// courtyard's (ground, walls, crate, oil drum, rain marker, free-standing
// wall) into OUTDIR/meshes/courtyard, an explosion's debris into
// OUTDIR/meshes/fx, the shooting range's hall, board, pool and notice board
// (with its lightmap coordinates) into
// OUTDIR/meshes/strzelnica and the Siberian hall, ledge, ladder and switch into
// OUTDIR/meshes/syberia, as binary .x files.
// The build runs it into data/.
#include "platform/mesh/XFile.h"
#include "tools/datafile/DataFile.h"
#include "tools/worldgen/WorldMedia.h"

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_world_meshes OUTDIR  (writes OUTDIR/meshes/testroom, courtyard, fx, strzelnica and syberia/*.x)\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::vector<worldgen::WorldMesh> meshes = worldgen::WorldMeshes();
    for (auto* more : {&worldgen::CourtyardMeshes, &worldgen::EffectMeshes, &worldgen::RangeMeshes, &worldgen::SiberiaMeshes})
        for (worldgen::WorldMesh& m : more()) meshes.push_back(std::move(m));
    for (const worldgen::WorldMesh& m : meshes) {
        if (!m.mesh) {
            std::fprintf(stderr, "make_world_meshes: cannot build %s\n", m.path.c_str());
            return 1;
        }
        if (!datafile::WriteDataFile(root / m.path, plat::WriteMeshToXBinary(*m.mesh, m.materials), "make_world_meshes"))
            return 1;
        std::printf("make_world_meshes: %s, %u faces\n", m.path.c_str(), m.mesh->GetNumFaces());
    }
    return 0;
}
