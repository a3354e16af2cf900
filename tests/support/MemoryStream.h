// Saved bytes in memory for the tests of a block's writer and reader: what is
// written goes on the end, what is read comes from the reading position
// (Rewind() puts it back at the start), as a scratch file did.
#pragma once
#include "platform/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test {

class MemoryStream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::string_view bytes) : m_Bytes(bytes.begin(), bytes.end()) {}
    explicit MemoryStream(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    operator plat::ByteWriter&() { return m_Writer; }
    // The reader at the reading position, over everything written so far.
    operator plat::ByteReader&() {
        if (m_Reader.Bytes().data() != m_Bytes.data() || m_Reader.Size() != m_Bytes.size()) {
            const size_t at = m_Reader.Position();
            const bool failed = !m_Reader.Ok();
            m_Reader = plat::ByteReader(m_Bytes);
            m_Reader.Seek(at);
            if (failed) m_Reader.Skip(m_Reader.Remaining() + 1);
        }
        return m_Reader;
    }
    plat::ByteReader& Reader() { return *this; }
    plat::ByteWriter& Writer() { return *this; }

    void Rewind() { m_Reader = plat::ByteReader(m_Bytes); }
    size_t Position() const { return m_Reader.Position(); }
    // The next byte, -1 at the end (and after a short read, which used up
    // what was left as a file's would).
    int NextByte() {
        plat::ByteReader& in = *this;
        return in.Ok() && in.Remaining() ? int(in.ReadU8()) : -1;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::string String() const { return std::string(m_Bytes.begin(), m_Bytes.end()); }

private:
    std::vector<uint8_t> m_Bytes;
    plat::ByteWriter m_Writer{m_Bytes};
    plat::ByteReader m_Reader;
};

} // namespace test
