// Temporary data trees for tests.
#include "tests/support/TempTree.h"

#include "platform/Paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

std::string MakeTempFolder(std::string_view stem) {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string; the
    // pointer it returns points into that buffer and is copied into the result.
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (char* made = ::mkdtemp(pattern.data())) return made;
    return {};
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TempTree::TempTree() {
    m_root = MakeTempFolder("zorv-test");
    m_previousRoot = plat::DataRoot();
    plat::SetDataRoot(m_root);
}

TempTree::~TempTree() {
    // The old root comes back before the folder goes, so the data root never names a deleted
    // folder. The error_code overload keeps a failed removal from throwing out of the destructor.
    plat::SetDataRoot(m_previousRoot);
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

void TempTree::Write(std::string_view relative, std::string_view content) const {
    // The name must not start with a slash: joining an absolute path replaces the root instead of
    // extending it.
    fs::path p = fs::path(m_root) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string TempTree::Read(std::string_view relative) const { return ReadWholeFile(fs::path(m_root) / relative); }

bool TempTree::Exists(std::string_view relative) const { return fs::exists(fs::path(m_root) / relative); }

SampleDataCopy::SampleDataCopy() {
    m_top = MakeTempFolder("zorv-run");
    // With no folder made, the paths stay empty, and the destructor then removes nothing.
    if (m_top.empty()) return;
    m_data = m_top / "data";
    m_scratch = m_top / "scratch";
    fs::copy(ZORV_SOURCE_DATA_DIR, m_data, fs::copy_options::recursive);
    fs::create_directories(m_scratch);
    for (const auto& entry : fs::directory_iterator(m_data)) {
        std::string name = entry.path().filename().string();
        if (name[0] == '!' || name == "zorv.lock" || name == "zq.bak") fs::remove_all(entry.path());
    }
    // The caches a run writes beside a world: the respawners' and the
    // navigation graph's. A run on the copy makes its own.
    std::vector<fs::path> caches;
    // Paths are gathered first and removed afterwards, because deleting entries during the walk
    // leaves it unspecified whether the iterator still reports them. For example, "worlds/a/b.pth"
    // is listed here and deleted only in the next loop.
    for (const auto& entry : fs::recursive_directory_iterator(m_data / "worlds"))
        if (entry.path().extension() == ".gen" || entry.path().extension() == ".pth") caches.push_back(entry.path());
    for (const fs::path& cache : caches) fs::remove(cache);
}

SampleDataCopy::~SampleDataCopy() {
    std::error_code ec;
    if (!m_top.empty()) fs::remove_all(m_top, ec);
}

std::string SampleDataCopy::Read(std::string_view relative) const { return ReadWholeFile(m_data / relative); }

std::string FixturePath(std::string_view relative) { return (fs::path(ZORV_FIXTURES_DIR) / relative).string(); }

} // namespace test
