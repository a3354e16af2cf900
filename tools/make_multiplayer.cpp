// make_multiplayer OUTDIR: builds what a multiplayer session shows into
// OUTDIR: the four player avatars (the sample soldier in four liveries, with
// their textures, animations, sockets and rag-doll files) under
// OUTDIR/models/multi_*, the goggles one of them wears, the weapons the
// avatars hold with their muzzles' socket files, the lying grenade launcher's
// muzzle, and the three flags of the map-control game. The build runs it into
// data/.
#include "tools/chargen/Soldier.h"
#include "tools/chargen/Weapons.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_multiplayer OUTDIR  (writes OUTDIR/models/multi_..., OUTDIR/prefabs/..., "
                             "OUTDIR/scripts/mesh_sockets/...)\n");
        return 2;
    }
    if (!chargen::WriteMultiplayerSoldiers(argv[1])) return 1;
    if (!chargen::WriteMultiplayerObjects(argv[1])) return 1;
    std::printf("make_multiplayer: %zu avatars with %zu animations, %zu weapons, %zu flags\n",
                chargen::MultiplayerLiveries().size(), chargen::MultiplayerSoldierAnimations().size(),
                chargen::MultiplayerWeaponMeshes().size(), std::size(chargen::kFlags));
    return 0;
}
