// make_weapons OUTDIR: builds the sample weapons into OUTDIR: the first-person
// models with their sockets and animations under OUTDIR/models/!bronie/NAME,
// the two grenade hands (m26 and rusko_m26) beside them, the meshes of items
// lying in the world under OUTDIR/prefabs/pickup, the marker of items without
// one and the thrown grenade's body shape. The build runs it into data/.
#include "tools/chargen/Weapons.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_weapons OUTDIR  (writes OUTDIR/models/!bronie/..., OUTDIR/prefabs/...)\n");
        return 2;
    }
    if (!chargen::WriteWeapons(argv[1])) return 1;
    std::printf("make_weapons: %zu weapons, 2 grenade hands, %zu item meshes\n", chargen::WeaponModels().size(),
                chargen::ItemMeshes().size());
    return 0;
}
