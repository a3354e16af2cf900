// Saved blocks: the value kinds of saved data over bytes in memory.
#include "base/SavedBlock.h"

#include "base/Console.h"
#include "base/ERotation.h"

#include <cstring>

// Turns the value kinds of saved data into bytes through a plat::ByteWriter and back through a
// plat::ByteReader, and holds the longer steps of the two block walkers. The writers append and
// then report whether the ByteWriter is still good. The readers fetch the bytes first and store
// only once these have passed, so a caller can tell a short read (the ByteReader is failed) from a
// refused value (it is still good). Writer and reader of a kind must change together, since stored
// bytes carry no tag saying what they are.
static_assert(ERotation::kBytes == size_t(kSavedRotationBytes));

bool WriteBytes(plat::ByteWriter& out, const void* data, int n) {
    if (n < 0 || (!data && n > 0)) return false;
    if (n > 0) out.WriteBytes(data, size_t(n));
    return out.Ok();
}

bool WriteInt(plat::ByteWriter& out, int32_t value) {
    out.WriteI32(value);
    return out.Ok();
}

bool WriteFloat(plat::ByteWriter& out, float value) { return WriteFloats(out, &value, 1); }

bool WriteFloats(plat::ByteWriter& out, const float* values, int count) {
    if (!values || count < 0) return false;
    for (int i = 0; i < count; ++i) out.WriteF32(values[i]);
    return out.Ok();
}

bool WriteBool(plat::ByteWriter& out, bool value) {
    out.WriteBool(value);
    return out.Ok();
}

bool WriteString(plat::ByteWriter& out, const char* text) {
    if (!text) text = "";
    size_t length = std::strlen(text);
    // Cut to the longest length ReadString accepts, 1 << 20 = 1048576; a longer count would be
    // written here and then refused on loading.
    if (length > size_t(kMaxSavedStringLength)) length = size_t(kMaxSavedStringLength);
    out.WriteI32(int32_t(length));
    out.WriteBytes(text, length);
    return out.Ok();
}

bool WriteRotation(plat::ByteWriter& out, const ERotation* rotation) {
    uint8_t bytes[ERotation::kBytes];
    (rotation ? *rotation : kIdentityRotation).ToBytes(bytes);
    out.WriteBytes(bytes, sizeof bytes);
    return out.Ok();
}

bool ReadBytes(plat::ByteReader& in, void* out, int n) {
    if (n < 0 || (!out && n > 0)) return false;
    if (n == 0) return in.Ok();
    return in.ReadBytes(out, size_t(n));
}

bool ReadInt(plat::ByteReader& in, int32_t* out) {
    uint8_t b[4];
    if (!out || !in.ReadBytes(b, sizeof b)) return false;
    *out = int32_t(plat::LoadU32(b));
    return true;
}

bool ReadFloat(plat::ByteReader& in, float* out) { return ReadFloats(in, out, 1); }

bool ReadFloats(plat::ByteReader& in, float* out, int count) {
    if (!out || count < 0) return false;
    // Taken as one piece, so a short read stores none of the floats: count 3 needs 12 bytes, and
    // with 11 left out stays untouched.
    const std::span<const uint8_t> bytes = in.Take(size_t(count) * 4);
    if (bytes.size() != size_t(count) * 4) return false;
    for (int i = 0; i < count; ++i) {
        const uint32_t bits = plat::LoadU32(bytes.data() + 4 * i);
        std::memcpy(&out[i], &bits, 4);
    }
    return true;
}

bool ReadBool(plat::ByteReader& in, bool* out) {
    if (!out) return false;
    uint8_t b = 0;
    if (!in.ReadBytes(&b, 1)) {
        *out = true;   // the end of the data reads as true
        return false;
    }
    *out = b != 0;
    return true;
}

bool ReadString(plat::ByteReader& in, char* buffer, int capacity) {
    if (!buffer) return false;
    if (capacity < 1) {
        Console.Print("ReadString: no room for the text");
        return false;
    }
    int32_t length = 0;
    if (!ReadInt(in, &length)) return false;
    // Checked before the cast to size_t below, where a negative length would turn into a huge one.
    if (length < 0 || length > kMaxSavedStringLength) {
        Console.PrintInt("ReadString: bad text length in the stream: ", length);
        return false;
    }
    const std::span<const uint8_t> text = in.Take(size_t(length));
    if (text.size() != size_t(length)) return false;
    // Capacity 8 and length 10 keep 7 characters plus the terminator, though all 10 bytes were
    // taken above; length 3 keeps all 3.
    const int keep = length < capacity - 1 ? length : capacity - 1;
    if (keep > 0) std::memcpy(buffer, text.data(), size_t(keep));
    buffer[keep] = 0;
    return true;
}

bool ReadRotation(plat::ByteReader& in, ERotation* rotation) {
    uint8_t bytes[ERotation::kBytes];
    if (!rotation || !in.ReadBytes(bytes, sizeof bytes)) return false;
    if (rotation->FromBytes(bytes)) return true;
    Console.Print("ReadRotation: an orientation in the stream is not a number");
    return false;
}

void SavedBlockReader::String(char* text, int capacity, const char* what) {
    // Reads into a scratch copy, so the checking walk leaves text alone; it holds at least one
    // character even when capacity is below 1.
    std::string read(size_t(capacity > 0 ? capacity : 1), '\0');
    if (!ReadString(in, read.data(), capacity)) {
        // A short read is left to Fault(), which reports the early end itself; check.Fail here
        // would hide that message.
        if (in.Ok()) check.Fail(what, "has a length no text has");
        return;
    }
    if (store) std::memcpy(text, read.data(), std::strlen(read.data()) + 1);
}

void SavedBlockWriter::Rotation(const ERotation& r, const char*, const char*) {
    finite = finite && r.AllFinite();
    WriteRotation(out, &r);
}

void SavedBlockReader::Rotation(ERotation& r, const char* what, const char* why) {
    ERotation value = r;
    if (!ReadRotation(in, &value)) {
        if (in.Ok()) check.Fail(what, why);
        return;
    }
    Put(r, value);
}

// A null who with the fault "the block ends early" prints "Saved block: the block ends early".
void RefuseSavedBlock(const char* who, const std::string& fault) {
    Console.PrintConcat2(who ? who : "Saved block", (": " + fault).c_str());
}
