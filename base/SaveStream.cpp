// Save-stream encodings: fixed-width little-endian values over a stdio stream.
#include "base/SaveStream.h"

#include "base/Console.h"
#include "platform/Bytes.h"

#include <cstring>
#include <vector>

// Writes and reads plain values one after another, with nothing in the stream to mark their type,
// so reads must follow the order and counts of the writes. Everything passes through WriteBytes
// and ReadBytes, which turn a null stream, a negative count or a short transfer into false. A text
// is its length as an integer, then its characters without a terminator. A failure does not move
// the stream back.
bool WriteBytes(FILE* stream, const void* data, int n) {
    if (!stream || n < 0 || (!data && n > 0)) return false;
    if (n == 0) return true;
    return std::fwrite(data, 1, size_t(n), stream) == size_t(n);
}

bool WriteInt(FILE* stream, int32_t value) {
    uint8_t b[4];
    plat::StoreU32(b, uint32_t(value));
    return WriteBytes(stream, b, 4);
}

bool WriteFloat(FILE* stream, float value) { return WriteFloats(stream, &value, 1); }

bool WriteFloats(FILE* stream, const float* values, int count) {
    if (!values || count < 0) return false;
    std::vector<uint8_t> b;
    plat::ByteWriter w(b);
    for (int i = 0; i < count; ++i) w.WriteF32(values[i]);
    // With a count of 0 data() may be null, which WriteBytes accepts when there is nothing to
    // write.
    return WriteBytes(stream, b.data(), int(b.size()));
}

bool WriteBool(FILE* stream, bool value) {
    uint8_t b = value ? 1 : 0;
    return WriteBytes(stream, &b, 1);
}

bool WriteString(FILE* stream, const char* text) {
    if (!stream) return false;
    if (!text) text = "";
    size_t len = std::strlen(text);
    // Cut before the length is written, so the stored length matches the characters and ReadString
    // accepts it.
    if (len > size_t(kMaxSavedStringLength)) len = size_t(kMaxSavedStringLength);
    return WriteInt(stream, int32_t(len)) && WriteBytes(stream, text, int(len));
}

bool ReadBytes(FILE* stream, void* out, int n) {
    if (!stream || n < 0 || (!out && n > 0)) return false;
    if (n == 0) return true;
    return std::fread(out, 1, size_t(n), stream) == size_t(n);
}

bool ReadInt(FILE* stream, int32_t* out) {
    uint8_t b[4];
    if (!out || !ReadBytes(stream, b, 4)) return false;
    *out = int32_t(plat::LoadU32(b));
    return true;
}

bool ReadFloat(FILE* stream, float* out) { return ReadFloats(stream, out, 1); }

bool ReadFloats(FILE* stream, float* out, int count) {
    if (!out || count < 0) return false;
    // Read into a scratch buffer first, so a short read leaves out untouched.
    std::vector<uint8_t> b(size_t(count) * 4);
    if (!ReadBytes(stream, b.data(), int(b.size()))) return false;
    plat::ByteReader r(b);
    for (int i = 0; i < count; ++i) out[i] = r.ReadF32();
    return true;
}

bool ReadBool(FILE* stream, bool* out) {
    if (!stream || !out) return false;
    uint8_t b = 0;
    if (!ReadBytes(stream, &b, 1)) {
        *out = true;   // the end of the stream reads as true
        return false;
    }
    *out = b != 0;
    return true;
}

bool ReadString(FILE* stream, char* buffer, int capacity) {
    if (!stream || !buffer) return false;
    if (capacity < 1) {
        Console.Print("ReadString: no room for the text");
        return false;
    }
    int32_t length = 0;
    if (!ReadInt(stream, &length)) return false;
    // Checked before the length sizes the buffer below.
    if (length < 0 || length > kMaxSavedStringLength) {
        Console.PrintInt("ReadString: bad text length in the stream: ", length);
        return false;
    }
    // The whole text is read even when only part is kept, so the next read starts at the next
    // value: length 20 with capacity 8 consumes 20 characters and keeps 7 plus the terminator.
    int keep = length < capacity - 1 ? length : capacity - 1;
    std::vector<char> text(size_t(length) + 1);
    if (!ReadBytes(stream, text.data(), length)) return false;
    std::memcpy(buffer, text.data(), size_t(keep));
    buffer[keep] = 0;
    return true;
}
