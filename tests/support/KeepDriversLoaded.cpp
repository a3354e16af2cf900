// Mesa's drivers allocate memory they keep for the life of the process and are
// unloaded when SDL closes its video; LeakSanitizer then cannot tell whose that
// memory was. Pinning the libraries keeps them named, so the suppressions in TestEnvironment.cpp can
// say which libraries it forgives.
#include <dlfcn.h>

namespace {
struct KeepDriversLoaded {
    KeepDriversLoaded() {
        const char* libs[] = {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                              "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libopenal.so.1"};
        for (const char* lib : libs) dlopen(lib, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    }
} g_keepDriversLoaded;
} // namespace
