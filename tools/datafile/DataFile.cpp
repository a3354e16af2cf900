// Writing one made data file through a ".part" file.
#include "tools/datafile/DataFile.h"

#include <cstdio>
#include <fstream>

namespace datafile {

// Failures before the rename leave an earlier target file as it was, since the bytes first go only
// to the ".part" neighbour.
bool WriteDataFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, const char* tool) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // ec still holds the result of making the folders, so that failure is reported here too.
        if (ec || bytes.empty() || !out) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool, file.string().c_str());
            return false;
        }
    }
    // The block above has closed the stream by now; Windows can refuse to rename a file still
    // open.
    std::filesystem::rename(part, file, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, file.string().c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

}  // namespace datafile
