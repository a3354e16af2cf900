// Helpers for the sound tests: a loopback device, buffers filled from float
// samples, and level measurements on rendered output.
#pragma once
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/SampleMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace soundtest {

constexpr int kRate = 44100;

// Interleaved 16-bit frames of a tone per channel, each channel its own pitch,
// so a channel that lands in another's place shows.
inline std::vector<int16_t> Tones(size_t frames, int channels, int rate) {
    std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[i * channels + c] =
                static_cast<int16_t>(9000.0 * std::sin(2.0 * M_PI * (220.0 + 110.0 * c) * double(i) / rate));
    return pcm;
}

inline std::unique_ptr<plat::SoundDevice> OpenLoopback() {
    plat::SoundResult r = plat::SoundResult::Generic;
    auto device = plat::SoundDevice::OpenLoopback(kRate, 2, &r);
    EXPECT_EQ(r, plat::SoundResult::Ok);
    return device;
}

inline std::vector<uint8_t> ToPcm(const std::vector<float>& samples, int bits) {
    return plat::FloatToPcm(samples.data(), samples.size(), bits);
}

inline void Write(plat::SoundBuffer& buffer, uint32_t offset, const std::vector<uint8_t>& bytes) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(buffer.Lock(offset, static_cast<uint32_t>(bytes.size()), &p1, &n1, &p2, &n2), plat::SoundResult::Ok);
    std::copy(bytes.begin(), bytes.begin() + n1, static_cast<uint8_t*>(p1));
    if (n2) std::copy(bytes.begin() + n1, bytes.begin() + n1 + n2, static_cast<uint8_t*>(p2));
    ASSERT_EQ(buffer.Unlock(p1, n1, p2, n2), plat::SoundResult::Ok);
}

// A buffer holding `samples` (interleaved per the channel count).
inline std::unique_ptr<plat::SoundBuffer> MakeBuffer(plat::SoundDevice& device, uint32_t flags, int channels,
                                                     const std::vector<float>& samples, int bits = 16,
                                                     bool streamed = false) {
    plat::BufferDesc desc;
    desc.flags = flags;
    desc.format = plat::PcmFormat(channels, kRate, bits);
    std::vector<uint8_t> bytes = ToPcm(samples, bits);
    desc.bytes = static_cast<uint32_t>(bytes.size());
    desc.streamed = streamed;
    std::unique_ptr<plat::SoundBuffer> buffer;
    EXPECT_EQ(device.CreateBuffer(desc, buffer), plat::SoundResult::Ok);
    if (buffer) Write(*buffer, 0, bytes);
    return buffer;
}

inline std::vector<float> Sine(size_t frames, float amplitude, float hz = 441.0f) {
    std::vector<float> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
    return s;
}

inline std::vector<float> Render(plat::SoundDevice& device, size_t frames) {
    std::vector<float> out(frames * static_cast<size_t>(device.OutputChannels()));
    EXPECT_TRUE(device.Render(out.data(), frames));
    return out;
}

// RMS of one channel (0 left, 1 right) of stereo output over [first, first+count).
inline double ChannelRms(const std::vector<float>& out, int channel, size_t first, size_t count) {
    double sum = 0.0;
    for (size_t i = first; i < first + count; ++i) sum += double(out[2 * i + channel]) * out[2 * i + channel];
    return std::sqrt(sum / double(count));
}

// RMS over both channels together.
inline double Rms(const std::vector<float>& out, size_t first, size_t count) {
    double l = ChannelRms(out, 0, first, count), r = ChannelRms(out, 1, first, count);
    return std::sqrt((l * l + r * r) / 2.0);
}

} // namespace soundtest
