// The little-endian reader and writer of stored and sent layouts.
#include "platform/Bytes.h"

#include <bit>
#include <cstring>

namespace plat {

// Moves fixed-width little-endian values between memory and byte storage. The sized reads go
// through Advance, which checks the bytes left before it moves the position. Writes in order end
// in Put, which appends to the vector or asks Place for room in the fixed buffer; PatchU32 alone
// goes back over bytes already written. Each side has its own failure flag, which nothing here
// clears.
bool ByteReader::Advance(size_t n, const uint8_t*& at) {
    // m_Pos never passes the size, so the subtraction cannot wrap, while m_Pos + n could. At
    // position 8 of 10 bytes, n = 4 fails and the position stays 8.
    if (m_bFailed || n > m_Bytes.size() - m_Pos) {
        m_bFailed = true;
        return false;
    }
    at = m_Bytes.data() + m_Pos;
    m_Pos += n;
    return true;
}

uint8_t ByteReader::ReadU8() {
    const uint8_t* p = nullptr;
    return Advance(1, p) ? p[0] : 0;
}

uint16_t ByteReader::ReadU16() {
    const uint8_t* p = nullptr;
    return Advance(2, p) ? LoadU16(p) : 0;
}

uint32_t ByteReader::ReadU32() {
    const uint8_t* p = nullptr;
    return Advance(4, p) ? LoadU32(p) : 0;
}

uint64_t ByteReader::ReadU64() {
    const uint8_t* p = nullptr;
    // The low word comes first. Each half is widened before the shift, since shifting a 32-bit
    // value by 32 is undefined.
    return Advance(8, p) ? uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32 : 0;
}

float ByteReader::ReadF32() { return std::bit_cast<float>(ReadU32()); }

double ByteReader::ReadF64() { return std::bit_cast<double>(ReadU64()); }

bool ByteReader::ReadBytes(void* out, size_t n) {
    if (!out && n > 0) {
        m_bFailed = true;
        return false;
    }
    const uint8_t* p = nullptr;
    if (!Advance(n, p)) return false;
    if (n > 0) std::memcpy(out, p, n);
    return true;
}

std::span<const uint8_t> ByteReader::Take(size_t n) {
    const uint8_t* p = nullptr;
    return Advance(n, p) ? std::span<const uint8_t>(p, n) : std::span<const uint8_t>();
}

bool ByteReader::Skip(size_t n) {
    const uint8_t* p = nullptr;
    return Advance(n, p);
}

void ByteReader::ReadFixedText(char* out, size_t width) {
    if (!out || width == 0) return;
    // Terminated before the read, so a failed Advance leaves an empty text.
    out[0] = '\0';
    const uint8_t* p = nullptr;
    if (!Advance(width, p)) return;
    // The position moves by the whole width but the field's last byte is not copied: width 8
    // consumes 8 and keeps 7.
    std::memcpy(out, p, width - 1);
    out[width - 1] = '\0';
}

bool ByteReader::Seek(size_t position) {
    if (m_bFailed || position > m_Bytes.size()) {
        m_bFailed = true;
        return false;
    }
    m_Pos = position;
    return true;
}

void ByteWriter::Put(const void* data, size_t n) {
    if (m_bFailed || n == 0) return;
    if (!data) {
        m_bFailed = true;
        return;
    }
    if (m_pVector) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_pVector->insert(m_pVector->end(), bytes, bytes + n);
        return;
    }
    if (uint8_t* at = Place(m_Used, n)) {
        std::memcpy(at, data, n);
        m_Used += n;
    }
}

uint8_t* ByteWriter::Place(size_t position, size_t n) {
    // Testing n first keeps m_Capacity - n from wrapping. With capacity 16 and n = 4, position 12
    // fits and 13 fails.
    if (m_bFailed || n > m_Capacity || position > m_Capacity - n) {
        m_bFailed = true;
        return nullptr;
    }
    return m_pFixed + position;
}

void ByteWriter::PadTo(size_t position) {
    if (position < Size()) m_bFailed = true;
    else WriteZeros(position - Size());
}

void ByteWriter::WriteFixedText(const char* text, size_t width) {
    if (width == 0) return;
    // Stopping at width - 1 leaves room for at least one zero. A null text has length 0, which Put
    // accepts before it looks at the pointer.
    const size_t length = text ? strnlen(text, width - 1) : 0;
    Put(text, length);
    WriteZeros(width - length);
}

void ByteWriter::WriteU16(uint16_t v) {
    uint8_t b[2];
    StoreU16(b, v);
    Put(b, 2);
}

void ByteWriter::WriteU32(uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    Put(b, 4);
}

void ByteWriter::WriteF64(double v) { WriteU64(std::bit_cast<uint64_t>(v)); }

void ByteWriter::WriteU64(uint64_t v) {
    uint8_t b[8];
    StoreU32(b, uint32_t(v));
    StoreU32(b + 4, uint32_t(v >> 32));
    Put(b, 8);
}

void ByteWriter::WriteF32(float v) { WriteU32(std::bit_cast<uint32_t>(v)); }

void ByteWriter::WriteZeros(size_t n) {
    static constexpr uint8_t kZeros[64] = {};
    // 150 zeros go out as 64, 64 and 22; a failed Put ends the loop.
    while (n > 0 && Ok()) {
        const size_t chunk = n < sizeof kZeros ? n : sizeof kZeros;
        Put(kZeros, chunk);
        n -= chunk;
    }
}

void ByteWriter::PatchU32(size_t position, uint32_t v) {
    uint8_t* at = nullptr;
    if (m_pVector) {
        if (!m_bFailed && position <= m_pVector->size() && m_pVector->size() - position >= 4) at = m_pVector->data() + position;
        else m_bFailed = true;
    } else if (position <= m_Used && m_Used - position >= 4) {
        // The limit is m_Used, not the capacity, so only bytes already written can be patched, and
        // m_Used stays as it is.
        at = Place(position, 4);
    } else {
        m_bFailed = true;
    }
    if (at) StoreU32(at, v);
}

} // namespace plat
