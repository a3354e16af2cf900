// make_character OUTDIR: builds the sample soldier (its ".x" model, textures,
// animations, descriptor and rag-doll files) into OUTDIR/models/zolnierz and
// the cutscene guide (its model, sockets and animations) into
// OUTDIR/models/prowadnica. Their files are kept in git; run it into data/
// after changing either.
#include "tools/chargen/Guide.h"
#include "tools/chargen/Soldier.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_character OUTDIR  (writes OUTDIR/models/zolnierz/... and "
                             "OUTDIR/models/prowadnica/...)\n");
        return 2;
    }
    if (!chargen::WriteSoldier(argv[1])) return 1;
    const plat::XFileData model = chargen::SoldierModel();
    const plat::XFrame& top = model.root.children[0];
    const plat::XMeshContainer& body = top.meshes[0];
    std::printf("make_character: %s: %zu frames, body %u faces on %u bones, %zu animations\n", chargen::kSoldierModel,
                chargen::SoldierSkeleton().size() + 1, body.mesh->GetNumFaces(), body.skin->GetNumBones(),
                chargen::SoldierAnimations().size());
    if (!chargen::WriteGuide(argv[1])) return 1;
    std::printf("make_character: %s: the camera's arc and the actor's place\n", chargen::kGuideModel);
    return 0;
}
