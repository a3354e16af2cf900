// make_world_textures OUTDIR: draws the sample world's own textures (floor
// tiles, ceiling plaster, crate, door, each with its normal map where it has
// relief, and the projector's spot), the courtyard's cobbles and plaster
// with their normal maps and the range's notice board with its normal map and
// lightmap into OUTDIR/textures as Targa files. The build runs
// it into data/.
#include "tools/datafile/DataFile.h"
#include "tools/fontgen/Tga.h"
#include "tools/worldgen/WorldMedia.h"

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_world_textures OUTDIR  (writes OUTDIR/textures/...)\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::vector<texgen::SampleTexture> textures = worldgen::WorldTextures();
    for (texgen::SampleTexture& t : worldgen::CourtyardTextures()) textures.push_back(std::move(t));
    for (texgen::SampleTexture& t : worldgen::RangeTextures()) textures.push_back(std::move(t));
    for (const texgen::SampleTexture& t : textures) {
        const auto bytes = fontgen::EncodeTgaBgra(t.picture.bgra, t.picture.width, t.picture.height);
        if (!datafile::WriteDataFile(root / t.path, bytes, "make_world_textures")) return 1;
        std::printf("make_world_textures: %s %dx%d\n", t.path.c_str(), t.picture.width, t.picture.height);
    }
    return 0;
}
