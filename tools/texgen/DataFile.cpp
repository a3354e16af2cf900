// Made data files: written beside, then renamed into place.
#include "tools/texgen/DataFile.h"

#include <fstream>

namespace texgen {

bool WriteDataFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Staying in the target's folder keeps the rename within one file system.
    const std::filesystem::path part = file.string() + ".part";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // ec still holds the folder creation's result; empty bytes also count as failure, leaving
        // any existing target untouched.
        if (ec || bytes.empty() || !out) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace texgen
