// Writing a made data file so that a build never sees half of it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace texgen {

// Writes the bytes beside the file and renames them into place, making the
// folders on the way. False with the reason in `error` on any failure.
bool WriteDataFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error);

} // namespace texgen
