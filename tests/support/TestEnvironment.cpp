// Every test program runs headless whatever the shell gave it: SDL draws
// offscreen through EGL on llvmpipe and OpenAL plays into nothing. The
// sanitizers read their options before main, so they come from the hooks the
// runtime asks for rather than from the environment.
#include <cstdlib>

// A small quarantine of freed memory, as the fuzz targets use: a use after
// free is still caught while the block is among the last 16 MB freed, and a
// test no longer spends a third of its time on pages never touched before.
// Freed memory stays with the allocator instead of going back to the system
// every few seconds: handing it back and faulting it in again cost a fifth
// of the machine time of a test program full of pictures.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1:abort_on_error=0:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// Libraries that keep allocations of their own for the life of the process:
// the list in tests/support/lsan.supp, which the build puts here.
extern "C" const char* __lsan_default_suppressions() { return ZORV_LSAN_SUPPRESSION_TEXT; }
// The thread checker (the build-tsan/ tree): every report is kept, and the
// program then exits with 66, which fails its test; the list of
// tests/support/tsan.supp names only libraries of others.
extern "C" const char* __tsan_default_options() { return "halt_on_error=0:second_deadlock_stack=1"; }
extern "C" const char* __tsan_default_suppressions() { return ZORV_TSAN_SUPPRESSION_TEXT; }

namespace {
struct HeadlessEnvironment {
    HeadlessEnvironment() {
        // An explicit setting from outside wins (a desktop run of one test).
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
} g_headlessEnvironment;
} // namespace
