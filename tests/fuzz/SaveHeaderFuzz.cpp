// A saved game's header as the player's death reads it before choosing what to
// load: "save\_auto.sav" (then the quick save, read the same way), its version,
// hero flag and difficulty, then the name of the world it was made in, into
// the engine's world-name field. A damaged header is refused with a line and
// leaves the name empty; a whole one leaves a name that fits the field.
#include "engine/EEngine.h"
#include "game/SaveMgr.h"
#include "game/SaveMgrInternal.h"
#include "platform/Files.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

namespace {

// A header the load accepted holds what a game writes: one of the three
// difficulties, the local time of a save, texts ended within their fields.
void Plausible(const savefile::Header& h) {
    auto within = [](const char* what, int value, int low, int high) {
        if (value < low || value > high) fuzz::Implausible(std::string("save header: ") + what + " " + std::to_string(value));
    };
    within("difficulty", h.difficulty, 0, 2);
    within("month", h.time[1], 1, 12);
    within("day of the week", h.time[2], 0, 6);
    within("day", h.time[3], 1, 31);
    within("hour", h.time[4], 0, 23);
    within("minute", h.time[5], 0, 59);
    within("second", h.time[6], 0, 60);
    within("millisecond", h.time[7], 0, 999);
    if (!std::memchr(h.world, '\0', sizeof h.world) || !std::memchr(h.description, '\0', sizeof h.description))
        fuzz::Implausible("save header: a text not ended within its field");
}

} // namespace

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
    // The header as a load reads it before it touches the game.
    std::vector<uint8_t> bytes;
    if (plat::ReadWholeFile("save\\_auto.sav", bytes)) {
        plat::ByteReader f(bytes);
        savefile::Header header;
        if (savefile::ReadHeader(f, header) && savefile::HeaderFault(header).empty()) Plausible(header);
    }
    return 0;
}
