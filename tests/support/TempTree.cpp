// Temporary data trees for tests.
#include "tests/support/TempTree.h"

#include "platform/Paths.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

TempTree::TempTree() {
    std::string pattern = (fs::temp_directory_path() / "zorv-test-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) m_root = made;
    m_previousRoot = plat::DataRoot();
    plat::SetDataRoot(m_root);
}

TempTree::~TempTree() {
    plat::SetDataRoot(m_previousRoot);
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

void TempTree::Write(std::string_view relative, std::string_view content) const {
    fs::path p = fs::path(m_root) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string TempTree::Read(std::string_view relative) const {
    std::ifstream in(fs::path(m_root) / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool TempTree::Exists(std::string_view relative) const { return fs::exists(fs::path(m_root) / relative); }

std::string FixturePath(std::string_view relative) { return (fs::path(ZORV_FIXTURES_DIR) / relative).string(); }

} // namespace test
