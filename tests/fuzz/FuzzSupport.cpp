// The fuzz targets' data tree and the check for writes outside it.
#include "tests/fuzz/FuzzSupport.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Paths.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// The tree sits two folders below a folder of its own, so a name that climbs
// one or two levels out of it lands where the check looks.
struct Layout {
    fs::path top, data;
    std::string root;

    Layout() {
        std::string made = test::MakeTempFolder("zorv-fuzz");
        if (made.empty()) {
            std::fprintf(stderr, "fuzz: no temporary folder can be made\n");
            std::abort();
        }
        top = made;
        data = top / "above" / "below" / "data";
        fs::create_directories(data);
        root = data.string();
        test::ResetAllGlobals();
        plat::SetDataRoot(root);
    }
    ~Layout() {
        std::error_code ec;
        fs::remove_all(top, ec);
    }
};

Layout& TheLayout() {
    static Layout layout;
    return layout;
}

bool OnTheWayDown(const fs::path& relative) {
    return relative == "above" || relative == "above/below" || relative == "above/below/data";
}

} // namespace

Input::Input() {
    Layout& layout = TheLayout();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(layout.data, ec)) fs::remove_all(entry.path(), ec);
    plat::ClearPathCache();
    Console.Create();
}

Input::~Input() {
    const Layout& layout = TheLayout();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(layout.top, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::path relative = it->path().lexically_relative(layout.top);
        if (relative == "above/below/data") it.disable_recursion_pending();
        if (OnTheWayDown(relative)) continue;
        std::fprintf(stderr, "fuzz: the input wrote %s outside the data tree %s\n", it->path().c_str(),
                     layout.root.c_str());
        fs::remove_all(layout.top, ec);   // abort() runs no destructor
        std::abort();
    }
    Console.Destroy();
}

const std::string& Input::Root() const { return TheLayout().root; }

void Input::Write(std::string_view relative, const uint8_t* data, size_t size) const {
    fs::path path = TheLayout().data / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    plat::ClearPathCache();
}

void Input::Write(std::string_view relative, std::string_view text) const {
    Write(relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void Input::CopyFromSampleData(std::string_view relative) const {
    // Read once and kept: libFuzzer's timer signal interrupts a file copy,
    // and the sample files do not change during a run.
    static std::map<std::string, std::string, std::less<>> kept;
    auto it = kept.find(relative);
    if (it == kept.end()) {
        fs::path from = fs::path(ZORV_SOURCE_DATA_DIR) / relative;
        if (!fs::is_regular_file(from)) {
            std::fprintf(stderr, "fuzz: the sample data tree has no %s (build it first)\n", from.c_str());
            std::abort();
        }
        it = kept.emplace(relative, test::ReadWholeFile(from)).first;
    }
    Write(relative, it->second);
}

} // namespace fuzz

namespace fuzz {

void Implausible(const std::string& what) {
    std::fprintf(stderr, "fuzz: the reader accepted a value no file can mean: %s\n", what.c_str());
    std::abort();
}

} // namespace fuzz
