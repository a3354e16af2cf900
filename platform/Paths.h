// Data-file names as the game writes them ("Worlds\Test.w") turned into real
// paths on a case-sensitive file system, and the data-tree root they live in.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// The data tree is the program's directory: every relative name starts there.
// SetDataRoot stores the folder as an absolute path.
void SetDataRoot(std::string_view folder);
const std::string& DataRoot();
// ZORV_DATA when set, else the current directory.
std::string DataRootFromEnvironment();

// Resolves a name with backslashes or slashes in any letter case. Relative names
// are taken from the data root; "." parts vanish and ".." steps back. Each part
// that exists is matched without regard to ASCII case (an exact match wins);
// from the first part that does not exist on, the name keeps its spelling, so
// a file about to be created gets the name it was given.
std::string ResolvePath(std::string_view name);

// True for a relative name that stays inside the data tree: not absolute, no
// drive letter, and no ".." climbing above the root.
bool IsSafeDataName(std::string_view name);

// ResolvePath for names that come from data (a world file, a script, a saved
// game, a peer): refuses unsafe names with a log line and returns false.
bool ResolveDataPath(std::string_view name, std::string& out);

// Forgets every folder listing the resolver remembers.
void ClearPathCache();

} // namespace plat
