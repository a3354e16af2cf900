// The player profile "scripts\pp.bin" as the lobby loads it: a whole record
// with a known model, colour and team is taken, anything else leaves the
// defaults; whatever is taken has no object handles and its texts ended
// within their fields.
#include "multi/CMulti.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MultiTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/pp.bin", data, size);
    MultiTestAccess::Profile() = strMultiPlayer();
    Multi.LoadPlayerProfile();
    const strMultiPlayer& p = MultiTestAccess::Profile();
    const char* fault = nullptr;
    if (p.m_hCharacter || p.m_hWeaponModel || p.m_hGoggles)
        fault = "an object handle came from the file";
    else if (!std::memchr(p.m_szName, '\0', sizeof p.m_szName) ||
             !std::memchr(p.m_szWeaponSocket, '\0', sizeof p.m_szWeaponSocket) ||
             !std::memchr(p.m_szMuzzleSocket, '\0', sizeof p.m_szMuzzleSocket) ||
             !std::memchr(p.m_szAnimName, '\0', sizeof p.m_szAnimName))
        fault = "a text is not ended within its field";
    else if (p.m_iModel < 0 || p.m_iModel > 3 || p.m_iColor < 0 || p.m_iColor > 11 || p.m_Team > 1)
        fault = "a model, colour or team the game does not know was taken";
    if (fault) {
        std::fprintf(stderr, "fuzz: %s\n", fault);
        std::abort();
    }
    return 0;
}
