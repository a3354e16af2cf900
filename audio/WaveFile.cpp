// Reading and writing RIFF/WAVE files, and the per-channel sample form.
#include "audio/WaveFile.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/sound/SampleMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr size_t kRiffHeader = 12;   // "RIFF", size, "WAVE": taken on trust
constexpr uint32_t kFormatBytes = 16;

// Whole bytes that hold a sample, rounded up: 8 bits give 7 / 8 + 1 = 1, 12 bits give 11 / 8 + 1 =
// 2, 24 bits give 3.
int BytesPerSample(int bits) { return (bits - 1) / 8 + 1; }

} // namespace

void CWaveFile::Clear() {
    m_szName[0] = '\0';
    m_Format = plat::WaveFormat{};
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity
    // allocated.
    std::vector<uint8_t>().swap(m_Data);
    m_nSamplesPerChannel = 0;
    for (auto& channel : m_Channels) std::vector<int32_t>().swap(channel);
}

bool CWaveFile::LoadWaveFromFile(const char* path) {
    std::string real;
    std::vector<uint8_t> file;
    if (!path || !plat::ResolveDataPath(path, real) || !plat::ReadWholeFile(real, file)) {
        Console.Print("ERR #1: There's no disk file!");
        Clear();
        return false;
    }
    Clear();
    CopyText(m_szName, sizeof m_szName, path);

    // Sizes are unsigned and checked against what the file holds: a chunk
    // that claims more ends the walk, so a lying size can neither loop the
    // walk back nor make it read beyond the file.
    const size_t length = file.size();
    bool haveFormat = false, haveData = false;
    size_t pos = kRiffHeader;
    // A chunk head takes 8 bytes, so a shorter tail is ignored. A file of fewer than 20 bytes
    // never enters the loop and fails below with both ERR #2 and ERR #3.
    while (pos + 8 <= length) {
        const uint8_t* tag = file.data() + pos;
        const uint32_t size = plat::LoadU32(tag + 4);
        const size_t body = pos + 8;
        const size_t present = length - body;
        const bool cut = size > present;
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            if (size < kFormatBytes) {
                // Read as 16 bytes it would take the next chunk's head for a format.
                char line[96];
                std::snprintf(line, sizeof line, "Wave format chunk of %u bytes is too short (16 needed)", size);
                Console.Print(line);
            } else if (present >= kFormatBytes) {
                plat::ByteReader f(file.data() + body, kFormatBytes);
                m_Format.formatTag = f.ReadU16();
                m_Format.channels = f.ReadU16();
                m_Format.samplesPerSec = f.ReadU32();
                m_Format.avgBytesPerSec = f.ReadU32();
                m_Format.blockAlign = f.ReadU16();
                m_Format.bitsPerSample = f.ReadU16();
                m_Format.extraSize = 0;
                haveFormat = true;
            }
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // A chunk claiming 1000 bytes with 600 left keeps the 600 and still counts as data, so
            // with a valid format read earlier the load succeeds.
            const size_t take = cut ? present : size;
            m_Data.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                          file.begin() + static_cast<std::ptrdiff_t>(body + take));
            haveData = true;
        }
        if (cut) {
            char line[128 + kNameSize];
            std::snprintf(line, sizeof line, "Wave chunk \"%.4s\" claims %u bytes, the file has %zu: %s", tag, size,
                          present, m_szName);
            Console.Print(line);
            break;
        }
        // An odd body is followed by a pad byte: 5 bytes are stepped over as 6. After the cut test
        // size is at most present, so pos ends no more than one byte past length.
        pos = body + size + (size & 1u);
    }

    if (haveFormat && haveData) {
        // The format is what the samples are read by: a plain PCM layout whose
        // frame is its channels' samples, at a rate a sound can play.
        plat::NumberCheck check;
        check.Whole(m_Format.formatTag, plat::kWaveFormatPcm, plat::kWaveFormatPcm, "format tag");
        check.Whole(m_Format.channels, 1, kMaxChannels, "channels");
        check.Whole(m_Format.bitsPerSample, 1, 32, "bits per sample");
        check.Whole(m_Format.samplesPerSec, plat::kFrequencyMin, plat::kFrequencyMax, "samples per second");
        // The frame is worked out only from channels and bits that passed: 2 channels of 16 bits
        // need a block align of 2 * 2 = 4.
        if (check.Ok()) {
            const int frame = m_Format.channels * BytesPerSample(m_Format.bitsPerSample);
            check.Whole(m_Format.blockAlign, frame, frame, "block align");
        }
        if (check.Ok()) return true;
        RefuseRecord("CWaveFile::LoadWaveFromFile", path, "format chunk", check.Fault(), "file");
        Clear();
        return false;
    }
    if (!haveFormat) Console.Print("ERR #2: format chunk wrong");
    if (!haveData) Console.Print("ERR #3: data chunk wrong");
    Clear();
    return false;
}

bool CWaveFile::SplitChannels() {
    const int channels = m_Format.channels;
    const int bits = m_Format.bitsPerSample;
    // m_Format is public and may have changed since the load, so its ranges are tested again
    // before they divide and index. A second call fails here too, as the first one freed the
    // bytes.
    if (m_Data.empty() || channels < 1 || channels > kMaxChannels || bits < 1 || bits > 32) return false;
    const int bytes = BytesPerSample(bits);
    // Whole frames only: 10 bytes of 16-bit stereo give 10 / 2 / 2 = 2 samples per channel, and
    // the last 2 bytes are dropped.
    const size_t perChannel = m_Data.size() / static_cast<size_t>(channels) / static_cast<size_t>(bytes);
    for (int c = 0; c < channels; ++c) m_Channels[c].assign(perChannel, 0);
    const uint8_t* p = m_Data.data();
    for (size_t i = 0; i < perChannel; ++i) {
        for (int c = 0; c < channels; ++c, p += bytes) {
            uint32_t v = 0;
            // The sample's bytes go to the top of the 32-bit value. One-byte samples are unsigned
            // around 128, so 128 becomes 0 and 0 becomes -2147483648; wider ones are already
            // signed and their sign bit lands in bit 31.
            switch (bytes) {
            case 1: v = static_cast<uint32_t>(static_cast<int32_t>(p[0]) - 128) << 24; break;
            case 2: v = static_cast<uint32_t>(plat::LoadU16(p)) << 16; break;
            case 3: v = (static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                        (static_cast<uint32_t>(p[2]) << 24);
                break;
            default: v = plat::LoadU32(p); break;
            }
            m_Channels[c][i] = static_cast<int32_t>(v);
        }
    }
    m_nSamplesPerChannel = static_cast<int32_t>(perChannel);
    std::vector<uint8_t>().swap(m_Data);
    return true;
}

void CWaveFile::Normalize() {
    int64_t peak = 0;
    // Widened to 64 bits first, since the magnitude of -2147483648 does not fit an int32.
    for (const auto& channel : m_Channels)
        for (int32_t s : channel) peak = std::max(peak, std::abs(static_cast<int64_t>(s)));
    if (peak == 0) return;
    // One factor for all channels keeps their balance. A peak of 1000 gives 2147483.647, so -500
    // becomes -1073741823 after truncation toward zero.
    const double scale = 2147483647.0 / static_cast<double>(peak);
    for (auto& channel : m_Channels) {
        for (int32_t& s : channel) {
            const double v = std::trunc(s * scale);
            s = (v > 2147483647.0 || v <= -2147483648.0) ? -2147483647 : static_cast<int32_t>(v);
        }
    }
}

bool CWaveFile::SaveWaveToFile(const char* path) const {
    const int channels = m_Format.channels;
    const int bits = m_Format.bitsPerSample;
    if (!path || channels < 1 || channels > kMaxChannels || bits < 1 || bits > 32) return false;
    // SplitChannels must have run: until then the count is 0 and the file would carry no samples.
    // A negative count becomes a huge size_t and is refused.
    for (int c = 0; c < channels; ++c)
        if (m_Channels[c].size() < static_cast<size_t>(m_nSamplesPerChannel)) return false;
    const int b = (bits + 7) / 8;
    // Computed in 64 bits because 10 channels of 4-byte samples can pass 32 bits. The limit below
    // leaves 255 bytes for the header and the pad byte.
    const uint64_t n64 = uint64_t(b) * uint64_t(std::max(m_nSamplesPerChannel, 0)) * uint64_t(channels);
    if (n64 > 0xFFFFFF00u) return false;   // beyond what a RIFF size can say
    const uint32_t n = static_cast<uint32_t>(n64);

    // Each sample from the top bytes of its 32-bit value.
    std::vector<uint8_t> samples;
    samples.reserve(n);
    for (int32_t i = 0; i < m_nSamplesPerChannel; ++i) {
        for (int c = 0; c < channels; ++c) {
            const uint32_t v = static_cast<uint32_t>(m_Channels[c][static_cast<size_t>(i)]);
            // The reverse of SplitChannels: one-byte samples get their offset of 128 back, the
            // others go out low byte first. With b = 2, k runs over 2 and 3, so 0x12345678 is
            // stored as 34 12 and its lower half is dropped.
            if (b == 1)
                samples.push_back(static_cast<uint8_t>((static_cast<int32_t>(v) >> 24) + 128));
            else
                for (int k = 4 - b; k < 4; ++k) samples.push_back(static_cast<uint8_t>(v >> (8 * k)));
        }
    }
    // The 44-byte header (a 16-byte "fmt " chunk) and the data, padded to even.
    const std::vector<uint8_t> out = plat::MakeWaveFile(m_Format, samples.data(), samples.size());

    std::string real;
    if (!plat::ResolveDataPath(path, real)) return false;
    return plat::WriteWholeFile(real, out.data(), out.size());
}
