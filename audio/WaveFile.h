// CWaveFile: one RIFF/WAVE file in memory (its format record and sample
// bytes), read by LoadWaveFromFile; plus a per-channel 32-bit form with a
// normaliser and a writer, which tools and tests use.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <cstdint>
#include <vector>

class CWaveFile {
public:
    static constexpr int kNameSize = 260;     // 259 characters and a terminator
    static constexpr int kMaxChannels = 10;   // channel arrays of SplitChannels

    CWaveFile() = default;
    ~CWaveFile() { Clear(); }
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // Reads a wave file (a data-file name) by walking its chunks: "fmt " gives
    // the format, "data" the sample bytes (a later one replaces an earlier
    // one), anything else is skipped. A chunk that claims more bytes than the
    // file has ends the walk; a "data" chunk cut short that way keeps the
    // bytes that are there. False, with the reader's "ERR #" lines on the
    // console, when the file is missing or lacks a whole "fmt " or "data"
    // chunk; the object is then empty.
    bool LoadWaveFromFile(const char* path);
    // Frees everything and empties the name.
    void Clear();

    // Turns the interleaved sample bytes into one int32 array per channel,
    // every sample scaled to the full 32-bit range, and frees the bytes.
    // False without bytes, without a channel count of 1..10 or with a sample
    // size outside 1..32 bits.
    bool SplitChannels();
    // Scales the channel samples so that the largest magnitude becomes
    // 2147483647; nothing when every sample is 0.
    void Normalize();
    // Writes the channel arrays as a PCM RIFF/WAVE file with a 44-byte
    // header; false for a format it cannot write (channels, sample size, a
    // channel array too short) or when the file cannot be made.
    bool SaveWaveToFile(const char* path) const;

    char m_szName[kNameSize] = "";
    plat::WaveFormat m_Format;               // extraSize stays 0
    std::vector<uint8_t> m_Data;             // the "data" chunk's bytes
    int32_t m_nSamplesPerChannel = 0;        // after SplitChannels
    std::vector<int32_t> m_Channels[kMaxChannels];

    int32_t DataSize() const { return static_cast<int32_t>(m_Data.size()); }
};
