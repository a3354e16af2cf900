#pragma once

namespace plat {

// In a sanitizer build, keeps every shared library loaded so far in memory until
// the process ends; elsewhere it does nothing. The OpenGL and sound drivers keep
// blocks of their own for the life of the process and are unloaded when SDL and
// OpenAL shut down: the leak checker, reporting at exit, then finds those blocks
// allocated from addresses that belong to no library and cannot tell that they
// were the driver's. Called once a driver has come up (a window, a GL context, a
// sound device), so the leak checker's suppressions can name the driver.
void PinLoadedLibraries();

} // namespace plat
