// What every fuzz target shares: a data tree of its own, emptied for every
// input, and the console up; after the input, the check that the reader wrote
// nothing beside the tree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// One input's run. Making it empties the tree and brings the console up
// afresh, its logs written into the tree as the program's are (the first
// input also makes the tree, sets the data root to it and resets every
// global). Resetting every global for each input would cost more than most
// readers take: a target resets what its reader keeps
// (GameSettings.SetDefaults(), ...), so that an input gives the same result
// whatever ran before it.
// When it goes, a file or folder the input left outside the tree (a name
// climbing out by one or two levels) is a finding: a line on standard error,
// then abort(), which libFuzzer keeps as a crash. Then the console goes down.
// A target lets go of what its reader loaded before it returns
// (TextKeys.Shutdown(), ...): after an input that allocated more than it
// freed, libFuzzer runs it again and searches the whole heap for a leak,
// which costs more than the reading.
class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // The tree's absolute path.
    const std::string& Root() const;
    // Writes the bytes as a file of the tree (relative name with slashes),
    // making its folders.
    void Write(std::string_view relative, const uint8_t* data, size_t size) const;
    void Write(std::string_view relative, std::string_view text) const;
    // Copies a file of the sample data tree (data/, its built media included)
    // to the same place in the tree.
    void CopyFromSampleData(std::string_view relative) const;
};

// After a reader accepted an input, a target checks that what it stored can
// mean something (a small Plausible() per record kind: finite, within its
// range, within its table); a value that cannot is a finding like a crash:
// a line on standard error naming the record and the value, then abort().
[[noreturn]] void Implausible(const std::string& what);

// Whether the value is finite and within [lo, hi].
inline bool Within(double value, double lo, double hi) { return value >= lo && value <= hi; }

} // namespace fuzz
