// Whether a sound or music file can be opened.
#include "audio/SoundFiles.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdio>
#include <string>

bool SoundFileReadable(const char* name) {
    std::string real;
    if (!name || !*name || !plat::ResolveDataPath(name, real) || plat::IsFolder(real)) return false;
    FILE* f = plat::OpenFile(real, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
