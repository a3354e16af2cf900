// A music file held in memory.
#include "audio/MusicSource.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// The source counts as closed until every step has succeeded, so after a failed open Read returns
// 0.
int CMusicSource::Open(const char* path) {
    m_bOpen = false;
    std::string real;
    if (!path || !plat::ResolveDataPath(path, real)) return -1;
    const int64_t size = plat::FileSize(real);
    if (size < 0 || plat::IsFolder(real)) return -1;
    // Size and position are 32-bit, so a larger file is refused before any memory is taken for it.
    if (size > std::numeric_limits<int32_t>::max()) {
        Console.Print("ERROR in CMusicSource::Open(): Out of Memory!");
        return -1;
    }
    std::vector<uint8_t> bytes;
    try {
        if (!plat::ReadWholeFile(real, bytes)) return -1;
    } catch (const std::bad_alloc&) {
        Console.Print("ERROR in CMusicSource::Open(): Out of Memory!");
        return -1;
    }
    m_Data = std::move(bytes);
    CopyText(m_szName, sizeof m_szName, path);
    m_nSize = static_cast<int32_t>(m_Data.size());
    m_nPosition = 0;
    m_bEnd = false;
    m_bOpen = true;
    return 0;
}

int CMusicSource::Read(char* out, int n) {
    if (!out || !m_bOpen || n <= 0) return 0;
    m_bEnd = false;
    // Comparing with the bytes left avoids overflow in position + n. With size 100 and position
    // 90, n = 10 already sets the end flag, and n = 25 is cut to 10.
    if (n >= m_nSize - m_nPosition) {
        m_bEnd = true;
        n = m_nSize - m_nPosition;
    }
    if (n > 0) std::memcpy(out, m_Data.data() + m_nPosition, static_cast<size_t>(n));
    m_nPosition += n;
    return n;
}

int CMusicSource::Seek(int position, int /*origin*/) {
    // The end flag stays as it was until the next Read works it out again.
    m_nPosition = std::clamp(position, 0, m_nSize);
    return m_nPosition;
}

void CMusicSource::Close() {
    // Swapping with an empty vector frees the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(m_Data);
    m_szName[0] = '\0';
    m_nSize = 0;
    m_nPosition = 0;
    m_bOpen = false;
    m_bEnd = false;
}
