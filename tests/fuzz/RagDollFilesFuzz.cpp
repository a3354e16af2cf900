// A model's death folder as the skinned instance reads it when it is made: the
// input taken in turn as "particles.txt", "distance_constraints.txt" and
// "selfcollision_constraints.txt" of a folder whose other two files describe a
// small whole body, read through the file cache; the rag doll, when it is
// built, started from the pose and its block saved and read back.
#include "base/FileCacheManager.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/skin/RagDollFilesSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using ragdollfiles::Skeleton;

const char* const kFiles[3] = {"particles.txt", "distance_constraints.txt", "selfcollision_constraints.txt"};

// The small whole body's file of that kind.
std::string BodyFile(int which) {
    if (which == 0) return ragdollfiles::NamedParticleLines();
    return which == 1 ? ragdollfiles::kDistanceLines : ragdollfiles::kSelfCollisionLines;
}

void BuildAndRun(int inputAs) {
    Skeleton skeleton;
    auto* r = new ECharacterRagDoll;
    if (r->Init(ragdollfiles::kFolder, &skeleton.mesh)) {
        r->Start(0.9f, true);
        if (FILE* f = std::tmpfile()) {
            if (r->Save(f)) {
                std::rewind(f);
                if (!r->Load(f)) {
                    std::fprintf(stderr, "fuzz: a rag doll refused its own block (input as %s)\n", kFiles[inputAs]);
                    std::abort();
                }
            }
            std::fclose(f);
        }
    }
    r->Shutdown();
    delete r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    for (int inputAs = 0; inputAs < 3; ++inputAs) {
        for (int file = 0; file < 3; ++file) {
            const std::string name = std::string("models/test/death/") + kFiles[file];
            if (file == inputAs)
                input.Write(name, data, size);
            else
                input.Write(name, BodyFile(file));
        }
        BuildAndRun(inputAs);
        // The cache holds files by name: the next input must be read afresh.
        FileCacheManager.Shutdown();
    }
    return 0;
}
