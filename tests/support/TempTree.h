// A throw-away data tree for one test: a fresh folder that becomes the data
// root and is removed afterwards.
#pragma once
#include <filesystem>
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

// A copy of the sample data tree (data/) for a run of a built program, without
// what earlier runs left in it (the "!" logs, the lock, "zq.bak", the caches
// beside the worlds), in a fresh temporary folder that is removed afterwards.
// It does not become this process's data root: the program run on it is
// another process.
class SampleDataCopy {
public:
    SampleDataCopy();
    ~SampleDataCopy();
    SampleDataCopy(const SampleDataCopy&) = delete;
    SampleDataCopy& operator=(const SampleDataCopy&) = delete;

    // The copy of data/.
    const std::filesystem::path& Root() const { return m_data; }
    // A folder beside it for the test's own files (shots, outputs).
    const std::filesystem::path& Scratch() const { return m_scratch; }
    // A file of the copy (relative name with slashes); empty when missing.
    std::string Read(std::string_view relative) const;

private:
    std::filesystem::path m_top, m_data, m_scratch;
};

// A fresh folder "STEM-XXXXXX" under the system's temporary folder; empty when
// none can be made. The caller removes it.
std::string MakeTempFolder(std::string_view stem);

// The whole content of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// Absolute path of a file under tests/fixtures.
std::string FixturePath(std::string_view relative);

} // namespace test
