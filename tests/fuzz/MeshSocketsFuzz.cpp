// A mesh socket file of "scripts\mesh_sockets" read as the engine reads the
// folder at start: at most 60 sockets, every name and the mesh's name ended
// within their fields, every offset finite and within the world's reach.
#include "engine/EMeshSocketsMgr.h"
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Plausible(const EMeshSocketsMgr::SocketFile& file) {
    if (file.count < 0 || file.count > EMeshSocketsMgr::MAX_SOCKETS_IN_ONE_FILE)
        fuzz::Implausible("mesh sockets: a count past the table: " + std::to_string(file.count));
    if (!std::memchr(file.meshName, '\0', sizeof file.meshName))
        fuzz::Implausible("mesh sockets: the mesh's name is not ended within its field");
    const double reach = plat::meaning::kWorldReach;
    for (int i = 0; i < file.count; ++i) {
        const EMeshSocketsMgr::Socket& s = file.sockets[i];
        if (!std::memchr(s.name, '\0', sizeof s.name))
            fuzz::Implausible("mesh sockets: a socket's name is not ended within its field");
        if (!fuzz::Within(s.vector.x, -reach, reach) || !fuzz::Within(s.vector.y, -reach, reach) ||
            !fuzz::Within(s.vector.z, -reach, reach))
            fuzz::Implausible("mesh sockets: an offset that is not finite or lies beyond the world");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/mesh_sockets/m.txt", data, size);
    if (MeshSocketsMgr.Init() == 1) Plausible(MeshSocketsMgr.GetFile(0));
    return 0;
}
