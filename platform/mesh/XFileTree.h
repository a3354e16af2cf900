// Inside the .x reader: the data objects of a file as a tree, the same for the
// text and the binary syntax, before they are interpreted by template name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct XNode {
    std::string type;              // template name ("Mesh", "Frame", ...); empty for a reference
    std::string name;              // object name, or the name a reference points to
    bool isReference = false;
    std::vector<double> nums;      // every number of the data, in order (integers exact)
    std::vector<std::string> strings;
    std::vector<XNode> children;   // objects and references in file order
};

// Checks the 16-byte header and reads every top-level object (templates are
// passed over). False with *error set on a syntax error or a truncated file.
bool ParseXTree(const uint8_t* data, size_t size, std::vector<XNode>& top, std::string* error);

} // namespace plat
