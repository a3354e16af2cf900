// A saved game's header as the player's death reads it before choosing what to
// load: "save\_auto.sav" (then the quick save, read the same way), its version,
// hero flag and difficulty, then the name of the world it was made in, into
// the engine's world-name field. A damaged header is refused with a line and
// leaves the name empty; a whole one leaves a name that fits the field.
#include "engine/EEngine.h"
#include "game/SaveMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/_auto.sav", data, size);
    char world[EEngine::kWorldNameBytes];
    std::memset(world, 'x', sizeof world);
    const bool read = SaveMgr.GetSaveWorld(SaveMgr::kAutoName, world, sizeof world);
    if (!std::memchr(world, '\0', sizeof world) || (!read && world[0] != '\0')) {
        std::fprintf(stderr, "fuzz: the save's world name is %s\n",
                     read ? "not ended within its field" : "left behind after a refusal");
        std::abort();
    }
    return 0;
}
