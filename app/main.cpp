// The zorv executable: hands control to the program entry.
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/Window.h"

int main() {
    plat::SetDataRoot(plat::DataRootFromEnvironment());
    plat::InstanceLock lock;
    if (!lock.Acquire()) return 0;   // another copy runs already
    if (!plat::InitVideo()) return 1;
    plat::WindowDesc desc;
    desc.title = "The Zorv";
    desc.width = 640;
    desc.height = 480;
    plat::WindowHandle window = plat::CreateAppWindow(desc);
    if (!window) return 1;
    plat::Event e;
    bool quit = false;
    while (!quit) {
        while (plat::PeekEvent(e))
            if (e.kind == plat::EventKind::Quit || e.kind == plat::EventKind::Close) quit = true;
        if (!plat::HasDisplay()) quit = true;   // headless: open and close
    }
    plat::DestroyAppWindow(window);
    plat::ShutdownVideo();
    return 0;
}
