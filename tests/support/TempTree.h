// A throw-away data tree for one test: a fresh folder that becomes the data
// root and is removed afterwards.
#pragma once
#include <string>
#include <string_view>

namespace test {

class TempTree {
public:
    TempTree();                  // makes the folder and sets it as the data root
    ~TempTree();                 // restores the previous root and removes the folder
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }
    // Writes a file (relative name with slashes), making its folders.
    void Write(std::string_view relative, std::string_view content) const;
    std::string Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    std::string m_root;
    std::string m_previousRoot;
};

// Absolute path of a file under tests/fixtures.
std::string FixturePath(std::string_view relative);

} // namespace test
