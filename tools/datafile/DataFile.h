// Writing one made data file: written beside under a ".part" name and renamed
// into place, so a build never sees half a file.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace datafile {

// Makes the folders, writes and renames; false (with a line on standard error
// naming the tool and the file) when any step fails or there are no bytes.
bool WriteDataFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, const char* tool);

}  // namespace datafile
