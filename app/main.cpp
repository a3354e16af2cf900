// The zorv executable: the data tree is ZORV_DATA or the current directory;
// everything else is the program entry's.
#include "app/WinMain.h"
#include "platform/Paths.h"

int main() {
    plat::SetDataRoot(plat::DataRootFromEnvironment());
    return WinMain();
}
