// Little-endian bytes: the one reader and writer of every stored and sent
// layout (saved games, key bindings, models, images, sounds, caches). Values
// are fixed-width and little-endian whatever the machine; floats travel as
// their IEEE single bit patterns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace plat {

// Reads values in order from a span of bytes it does not own. A read that
// would go past the end reads nothing, gives 0 (or leaves the destination of
// ReadBytes alone) and marks the reader failed; the failure sticks, so a
// caller may read a whole record and check Ok() once at the end.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> bytes) : m_Bytes(bytes) {}
    ByteReader(const void* data, size_t size) : m_Bytes(static_cast<const uint8_t*>(data), data ? size : 0) {}

    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint64_t ReadU64();
    float ReadF32();
    double ReadF64();
    // n doubles in a row.
    void ReadF64s(double* out, size_t n) {
        for (size_t i = 0; i < n; ++i) out[i] = ReadF64();
    }
    // One byte, 0 false and anything else true.
    bool ReadBool() { return ReadU8() != 0; }
    // Copies n bytes out; on a short read copies nothing.
    bool ReadBytes(void* out, size_t n);
    // The next n bytes in place (an empty span on a short read: check Ok()).
    std::span<const uint8_t> Take(size_t n);
    bool Skip(size_t n);
    // Moves to an absolute position; past the end fails like a short read.
    bool Seek(size_t position);
    // A text in a field of width bytes: its first width - 1 bytes, always
    // terminated (an empty text on a short read).
    void ReadFixedText(char* out, size_t width);

    bool Ok() const { return !m_bFailed; }
    size_t Position() const { return m_Pos; }
    size_t Size() const { return m_Bytes.size(); }
    size_t Remaining() const { return m_Bytes.size() - m_Pos; }
    std::span<const uint8_t> Bytes() const { return m_Bytes; }

private:
    // Points at the next n bytes and moves past them; false (and failed) when
    // fewer are left or the reader has already failed.
    bool Advance(size_t n, const uint8_t*& at);

    std::span<const uint8_t> m_Bytes;
    size_t m_Pos = 0;
    bool m_bFailed = false;
};

// Writes values in order, appending to a vector or filling a fixed buffer. A
// write that does not fit a fixed buffer writes nothing and marks the writer
// failed; the failure sticks and nothing more is written. A vector grows as
// needed.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_pVector(&out) {}
    ByteWriter(void* buffer, size_t capacity) : m_pFixed(static_cast<uint8_t*>(buffer)), m_Capacity(buffer ? capacity : 0) {}

    void WriteU8(uint8_t v) { Put(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteU64(uint64_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteF64s(const double* v, size_t n) {
        for (size_t i = 0; i < n; ++i) WriteF64(v[i]);
    }
    void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
    void WriteBytes(const void* data, size_t n) { Put(data, n); }
    void WriteText(std::string_view text) { Put(text.data(), text.size()); }
    void WriteZeros(size_t n);
    // Zeros up to the absolute position (padding inside a record); fails when
    // more than that is already written.
    void PadTo(size_t position);
    // A text in a field of width bytes: at most width - 1 characters, then
    // zeros to the end of the field.
    void WriteFixedText(const char* text, size_t width);
    // Overwrites four bytes already written at the position (a size known only
    // at the end); fails when they are not all there.
    void PatchU32(size_t position, uint32_t v);

    bool Ok() const { return !m_bFailed; }
    // Bytes written through this writer (for a vector: its whole size).
    size_t Size() const { return m_pVector ? m_pVector->size() : m_Used; }

private:
    void Put(const void* data, size_t n);
    uint8_t* Place(size_t position, size_t n);

    std::vector<uint8_t>* m_pVector = nullptr;
    uint8_t* m_pFixed = nullptr;
    size_t m_Capacity = 0;
    size_t m_Used = 0;
    bool m_bFailed = false;
};

// A vector as three floats: any record with float members x, y, z.
template <class Vector>
void WriteVector(ByteWriter& out, const Vector& v) {
    out.WriteF32(v.x);
    out.WriteF32(v.y);
    out.WriteF32(v.z);
}
template <class Vector>
Vector ReadVector(ByteReader& in) {
    Vector v;
    v.x = in.ReadF32();
    v.y = in.ReadF32();
    v.z = in.ReadF32();
    return v;
}

// The value of four little-endian bytes, and the bytes of a value, for the
// places that look at a header in place before choosing a reader.
inline uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace plat
