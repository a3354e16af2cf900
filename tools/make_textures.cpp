// make_textures OUTDIR: draws the sample data tree's textures (a brick wall in
// two tints with its normal map, the crosshair, the progress bar, the window
// a projector throws, the black and white a cutscene fades through) into
// OUTDIR/textures and OUTDIR/misc, and the effects' textures (smoke, sparks,
// fire, blood, the laser, rain and the sun flare) into OUTDIR/textures/fx, as
// Targa files; the weapons' and items' textures (the bullet hole, the red
// laser, metal, grip, blade, glove, grenade, medkit, the shooting range's
// board and water) into OUTDIR/textures/fx, bronie and strzelnica, and their
// icons into OUTDIR/misc/ikony; the HUD's effect and icon pictures into
// OUTDIR/misc/hud; the menu's and the multiplayer overlay's pictures into
// OUTDIR/misc. The build runs it into data/.
#include "tools/datafile/DataFile.h"
#include "tools/fontgen/Tga.h"
#include "tools/texgen/EffectTextures.h"
#include "tools/texgen/HudEffectTextures.h"
#include "tools/texgen/HudFramePictures.h"
#include "tools/texgen/MenuPictures.h"
#include "tools/texgen/MultiOverlayPictures.h"
#include "tools/texgen/SampleTextures.h"
#include "tools/texgen/WeaponTextures.h"

#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_textures OUTDIR  (writes OUTDIR/textures/... and OUTDIR/misc/...)\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::vector<texgen::SampleTexture> textures = texgen::SampleTextures();
    for (texgen::SampleTexture& t : texgen::EffectTextures()) textures.push_back(std::move(t));
    for (texgen::SampleTexture& t : texgen::WeaponTextures()) textures.push_back(std::move(t));
    for (texgen::SampleTexture& t : texgen::HudEffectTextures()) textures.push_back(std::move(t));
    // The HUD's frame and status pictures (OUTDIR/misc).
    for (texgen::SampleTexture& t : texgen::HudFramePictures()) textures.push_back(std::move(t));
    // The menu's background, frames and page pictures (OUTDIR/misc).
    for (texgen::SampleTexture& t : texgen::MenuPictures()) textures.push_back(std::move(t));
    // The multiplayer overlay's connection sign, clock, team and scoreboard pictures (OUTDIR/misc).
    for (texgen::SampleTexture& t : texgen::MultiOverlayPictures()) textures.push_back(std::move(t));
    for (const texgen::SampleTexture& t : textures) {
        const auto bytes = fontgen::EncodeTgaBgra(t.picture.bgra, t.picture.width, t.picture.height);
        if (!datafile::WriteDataFile(root / t.path, bytes, "make_textures")) return 1;
        std::printf("make_textures: %s %dx%d\n", t.path.c_str(), t.picture.width, t.picture.height);
    }
    return 0;
}
