// The model files' shared writers.
#include "tools/chargen/ModelFiles.h"

#include "platform/Paths.h"
#include "platform/mesh/AnimationController.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/SkinAnimationController.h"
#include "tools/datafile/DataFile.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace chargen {

// Takes `name` by value so the separators can be swapped in place: "models\prowadnica" becomes
// models/prowadnica under `root`. Without the swap, a platform that splits only on "/" would see
// one long file name. An absolute `name` would replace `root` altogether.
std::filesystem::path Below(const std::filesystem::path& root, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return root / name;
}

bool WriteText(const std::filesystem::path& file, const std::string& text) {
    return datafile::WriteDataFile(file, std::vector<uint8_t>(text.begin(), text.end()), "make_character");
}

// The initialiser saves the old root before the body overwrites it; nested instances must
// therefore end in reverse order.
DataRootFor::DataRootFor(const std::filesystem::path& root) : m_Previous(plat::DataRoot()) {
    plat::SetDataRoot(root.string());
}

// Runs on early returns too, so a failed export still puts the old root back.
DataRootFor::~DataRootFor() { plat::SetDataRoot(m_Previous); }

bool ExportAnimation(std::vector<plat::XFrame> frames, const plat::XAnimationSet& set,
                     uint32_t ticksPerSecond, const std::string& folder, const std::string& file) {
    plat::XFileData model;
    model.root.children = std::move(frames);
    model.animationSets = {set};
    model.ticksPerSecond = ticksPerSecond;
    const std::vector<uint8_t> bytes = plat::WriteXFileBinary(model);
    // From here on only the parsed copy is used, so the exported animation comes from the file's
    // bytes, not directly from `set`.
    plat::XFileData read;
    std::string error;
    if (!plat::ParseXFile(bytes.data(), bytes.size(), 0, read, &error)) {
        std::fprintf(stderr, "make_character: %s does not read back: %s\n", file.c_str(), error.c_str());
        return false;
    }
    auto controller = plat::AnimationController::Create(read.animationSets, read.ticksPerSecond, &error);
    if (!controller) {
        std::fprintf(stderr, "make_character: no controller for %s: %s\n", file.c_str(), error.c_str());
        return false;
    }
    // Takes over the controller and stays on the stack, outliving the export call that borrows its
    // address.
    SkinFileAnimationController sets(std::move(controller));
    const std::string path = folder + "\\animations\\" + file;
    if (!SkinMeshAnimation.ExportAnimation(path.c_str(), &sets)) {
        std::fprintf(stderr, "make_character: cannot export %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace chargen
