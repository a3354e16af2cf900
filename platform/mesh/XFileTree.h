// Inside the .x reader: the data objects of a file as a tree, the same for the
// text and the binary syntax, before they are interpreted by template name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Every number of an object's data, in order, as runs: numbers written as text
// are kept as doubles (integers exact); a list of a binary file stays in the
// file's bytes (which outlive the tree) and is read where it is used.
struct XNumbers {
    enum class Kind : uint8_t { Doubles, Int32, Float32, Float64 };
    struct Run {
        Kind kind;
        uint32_t count;
        size_t first;              // index into doubles
        const uint8_t* bytes;      // the little-endian values in the file
    };
    std::vector<Run> runs;
    std::vector<double> doubles;
    size_t total = 0;

    void AddDouble(double value) {
        if (runs.empty() || runs.back().kind != Kind::Doubles) runs.push_back({Kind::Doubles, 0, doubles.size(), nullptr});
        doubles.push_back(value);
        runs.back().count++;
        ++total;
    }
    void AddList(Kind kind, uint32_t count, const uint8_t* bytes) {
        if (count == 0) return;
        runs.push_back({kind, count, 0, bytes});
        total += count;
    }
};

struct XNode {
    std::string type;              // template name ("Mesh", "Frame", ...); empty for a reference
    std::string name;              // object name, or the name a reference points to
    bool isReference = false;
    XNumbers nums;
    std::vector<std::string> strings;
    std::vector<XNode> children;   // objects and references in file order
};

// Checks the 16-byte header and reads every top-level object (templates are
// passed over). False with *error set on a syntax error or a truncated file.
bool ParseXTree(const uint8_t* data, size_t size, std::vector<XNode>& top, std::string* error);

} // namespace plat
