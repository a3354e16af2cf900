// The session settings "scripts\sp.bin" as the lobby loads them: a whole,
// known record is taken, anything else leaves the defaults; whatever is taken
// has its texts ended within their fields and a game mode the game knows.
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
    input.Write("scripts/sp.bin", data, size);
    MultiTestAccess::Session() = strMultiSession();
    Multi.LoadSessionSettings();
    const strMultiSession& s = MultiTestAccess::Session();
    const char* fault = nullptr;
    if (!std::memchr(s.m_szName, '\0', sizeof s.m_szName) || !std::memchr(s.m_szWorld, '\0', sizeof s.m_szWorld))
        fault = "a text is not ended within its field";
    else if (s.m_iGameMode < 0 || s.m_iGameMode > 3)
        fault = "an unknown game mode was taken";
    else if (size < strMultiSession::kBytes && std::strcmp(s.m_szName, "Orvenna Games") != 0)
        fault = "a short file changed the settings";
    if (fault) {
        std::fprintf(stderr, "fuzz: %s\n", fault);
        std::abort();
    }
    return 0;
}
