// Echo and reverb rendered into a buffer's samples.
#include "platform/sound/SoundEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace plat {
namespace {

// One delay line: Read gives the value written `length` samples ago.
class DelayLine {
public:
    explicit DelayLine(size_t length = 1) : m_data(std::max<size_t>(length, 1), 0.0f) {}
    float Read() const { return m_data[m_pos]; }
    void Write(float v) {
        m_data[m_pos] = v;
        if (++m_pos == m_data.size()) m_pos = 0;
    }

private:
    std::vector<float> m_data;
    size_t m_pos = 0;
};

// For a looping buffer, run the effect over copies of the buffer until
// `settleFrames` have passed, so the kept pass starts with the tails of the
// passes before it.
template <class Effect>
void Run(Effect& fx, float* frames, size_t frameCount, int channels, size_t settleFrames, bool looping) {
    if (frameCount == 0) return;
    if (looping) {
        const size_t samples = frameCount * static_cast<size_t>(channels);
        std::vector<float> lap(samples);
        for (size_t done = 0; done < settleFrames; done += frameCount) {
            std::copy(frames, frames + samples, lap.begin());
            fx.Process(lap.data(), frameCount);
        }
    }
    fx.Process(frames, frameCount);
}

class Echo {
public:
    Echo(int channels, int rate, const EchoParams& p)
        : m_channels(channels), m_wet(p.wetDryMix / 100.0f), m_feedback(p.feedback / 100.0f),
          m_cross(p.panDelay != 0 && channels == 2) {
        m_lines[0] = DelayLine(EchoDelayFrames(p.leftDelay, rate));
        m_lines[1] = DelayLine(EchoDelayFrames(p.rightDelay, rate));
    }

    void Process(float* f, size_t frameCount) {
        for (size_t i = 0; i < frameCount; ++i, f += m_channels) {
            float echo[2] = {m_lines[0].Read(), m_lines[1].Read()};
            for (int c = 0; c < m_channels; ++c) {
                // With the pan delay each repeat is fed into the other side's line.
                int from = m_cross ? 1 - c : c;
                m_lines[c].Write(f[c] + m_feedback * echo[from]);
                f[c] = (1.0f - m_wet) * f[c] + m_wet * echo[c];
            }
        }
    }

private:
    int m_channels;
    float m_wet, m_feedback;
    bool m_cross;
    DelayLine m_lines[2];
};

// Four damped feedback combs in parallel, then two all-pass stages, per channel.
class Reverb {
public:
    Reverb(int channels, int rate, const ReverbParams& p)
        : m_channels(channels), m_inGain(DbToGain(p.inGain)), m_mix(DbToGain(p.reverbMix)),
          m_damp(0.5f * (1.0f - p.highFreqRTRatio)) {
        static constexpr float kCombMs[4] = {29.7f, 37.1f, 41.1f, 43.7f};
        static constexpr float kAllPassMs[2] = {5.0f, 1.7f};
        for (int c = 0; c < channels; ++c) {
            const size_t spread = c == 0 ? 0 : 23;   // decorrelates the right channel
            for (int k = 0; k < 4; ++k) {
                size_t len = MsToFrames(kCombMs[k], rate) + spread;
                m_combs[c][k].line = DelayLine(len);
                // Each trip round the comb loses its share of 60 dB over the reverb time.
                double seconds = static_cast<double>(len) / rate;
                m_combs[c][k].feedback = static_cast<float>(std::pow(10.0, -3.0 * seconds * 1000.0 / p.reverbTime));
            }
            for (int k = 0; k < 2; ++k) m_allPass[c][k] = DelayLine(MsToFrames(kAllPassMs[k], rate) + spread);
        }
    }

    void Process(float* f, size_t frameCount) {
        for (size_t i = 0; i < frameCount; ++i, f += m_channels) {
            for (int c = 0; c < m_channels; ++c) {
                float in = f[c] * m_inGain;
                float wet = 0.0f;
                for (Comb& comb : m_combs[c]) {
                    float out = comb.line.Read();
                    comb.low = out + m_damp * (comb.low - out);
                    comb.line.Write(in + comb.feedback * comb.low);
                    wet += out;
                }
                wet *= 0.25f;
                for (DelayLine& ap : m_allPass[c]) {
                    float delayed = ap.Read();
                    float v = wet + 0.7f * delayed;
                    ap.Write(v);
                    wet = delayed - 0.7f * v;
                }
                f[c] = in + m_mix * wet;
            }
        }
    }

private:
    struct Comb {
        DelayLine line;
        float feedback = 0.0f;
        float low = 0.0f;
    };
    static float DbToGain(float db) { return db <= -96.0f ? 0.0f : static_cast<float>(std::pow(10.0, db / 20.0)); }
    static size_t MsToFrames(float ms, int rate) { return std::max<size_t>(1, static_cast<size_t>(ms * rate / 1000.0f)); }

    int m_channels;
    float m_inGain, m_mix, m_damp;
    std::array<std::array<Comb, 4>, 2> m_combs;
    std::array<std::array<DelayLine, 2>, 2> m_allPass;
};

} // namespace

size_t EchoDelayFrames(float milliseconds, int samplesPerSec) {
    double frames = std::round(static_cast<double>(milliseconds) * samplesPerSec / 1000.0);
    return frames < 1.0 ? 1 : static_cast<size_t>(frames);
}

void RenderEcho(float* frames, size_t frameCount, int channels, int samplesPerSec, const EchoParams& params,
                bool looping) {
    if (channels < 1 || channels > 2 || samplesPerSec <= 0) return;
    Echo echo(channels, samplesPerSec, params);
    size_t longest = std::max(EchoDelayFrames(params.leftDelay, samplesPerSec),
                              EchoDelayFrames(params.rightDelay, samplesPerSec));
    // Repeats fade by the feedback on every pass; sixteen passes take even a
    // 90 % feedback below a fifth of its start.
    Run(echo, frames, frameCount, channels, longest * 16, looping);
}

void RenderReverb(float* frames, size_t frameCount, int channels, int samplesPerSec, const ReverbParams& params,
                  bool looping) {
    if (channels < 1 || channels > 2 || samplesPerSec <= 0) return;
    Reverb reverb(channels, samplesPerSec, params);
    size_t settle = static_cast<size_t>(params.reverbTime / 1000.0f * samplesPerSec) + 1;
    Run(reverb, frames, frameCount, channels, settle, looping);
}

} // namespace plat
