// What every model the skinned-models tool makes needs on its way into the
// data tree: a place below the tree, its text files and its animations in the
// game's own animation format.
#pragma once
#include "platform/mesh/XFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace chargen {

// A data-tree name ("models\a\b.txt") as a path below `root`.
std::filesystem::path Below(const std::filesystem::path& root, std::string name);

// Writes a text file; false, with a line on standard error, when it cannot.
bool WriteText(const std::filesystem::path& file, const std::string& text);

// The process's data root for the time the writer needs another.
class DataRootFor {
public:
    explicit DataRootFor(const std::filesystem::path& root);
    ~DataRootFor();
    DataRootFor(const DataRootFor&) = delete;
    DataRootFor& operator=(const DataRootFor&) = delete;

private:
    std::string m_Previous;
};

// An animation set written into a model file of the given frames, read back
// and exported by the game's writer into "<folder>\animations\<file>", as the
// export tool does with a model. The data root must be the tree written to.
// False, with a line on standard error, when any step fails.
bool ExportAnimation(std::vector<plat::XFrame> frames, const plat::XAnimationSet& set,
                     uint32_t ticksPerSecond, const std::string& folder, const std::string& file);

}  // namespace chargen
