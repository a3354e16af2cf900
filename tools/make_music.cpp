// Composes and encodes the sample music into a data tree:
//   make_music [DATA_FOLDER]     (default: $ZORV_DATA, else the current folder)
// Two short original pieces, synthesised (pad, bass, arpeggio, drums) and
// encoded as Ogg Vorbis at 44.1 kHz stereo.
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/sound/OggVorbisEncoder.h"
#include "platform/sound/SampleMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Piece {
    const char* file;
    double bpm;
    int bars;
    // One chord per bar, as semitones above A2 (110 Hz): root, third, fifth.
    std::vector<std::vector<int>> chords;
    bool hats;
    float quality;
};

double Hz(int semitonesAboveA2) { return 110.0 * std::pow(2.0, semitonesAboveA2 / 12.0); }

// A soft saw from its first harmonics, so the pad stays warm without a filter.
double Saw(double phase) {
    double v = 0.0;
    for (int k = 1; k <= 6; ++k) v += std::sin(k * phase) / k;
    return v * 0.55;
}

class Mix {
public:
    explicit Mix(size_t frames) : m_left(frames, 0.0), m_right(frames, 0.0) {}
    size_t Frames() const { return m_left.size(); }

    // Adds a note: `voice` gives the sample at time t (seconds into the note).
    template <class VoiceFn>
    void Note(double start, double length, double pan, VoiceFn voice) {
        size_t first = static_cast<size_t>(start * kRate);
        size_t last = std::min(Frames(), static_cast<size_t>((start + length) * kRate));
        const double l = std::cos((pan + 1.0) * kPi / 4.0), r = std::sin((pan + 1.0) * kPi / 4.0);
        for (size_t i = first; i < last; ++i) {
            double t = double(i - first) / kRate;
            double release = std::min(1.0, (start + length - double(i) / kRate) / 0.02);   // no clicks at the end
            double v = voice(t) * release;
            m_left[i] += v * l;
            m_right[i] += v * r;
        }
    }

    std::vector<int16_t> ToPcm() const {
        double peak = 1e-9;
        for (size_t i = 0; i < Frames(); ++i) peak = std::max({peak, std::fabs(m_left[i]), std::fabs(m_right[i])});
        const double scale = 0.85 * 32767.0 / peak;
        std::vector<int16_t> out(Frames() * 2);
        for (size_t i = 0; i < Frames(); ++i) {
            out[2 * i] = static_cast<int16_t>(std::lround(m_left[i] * scale));
            out[2 * i + 1] = static_cast<int16_t>(std::lround(m_right[i] * scale));
        }
        return out;
    }

private:
    std::vector<double> m_left, m_right;
};

std::vector<int16_t> Compose(const Piece& p) {
    const double beat = 60.0 / p.bpm, bar = 4.0 * beat;
    const double length = p.bars * bar + 1.0;   // a second to ring out
    Mix mix(static_cast<size_t>(length * kRate));
    for (int b = 0; b < p.bars; ++b) {
        const std::vector<int>& chord = p.chords[static_cast<size_t>(b) % p.chords.size()];
        const double t0 = b * bar;
        // Pad: the chord an octave up, slightly detuned on each side.
        for (size_t k = 0; k < chord.size(); ++k) {
            double f = Hz(chord[k] + 12);
            double pan = (double(k) - 1.0) * 0.6;
            mix.Note(t0, bar, pan, [f](double t) {
                double swell = std::min(1.0, t / 0.4);
                return 0.10 * swell * (Saw(2 * kPi * f * t) + Saw(2 * kPi * f * 1.004 * t));
            });
        }
        // Bass: the root in eighths, the fifth on the last one.
        for (int e = 0; e < 8; ++e) {
            double f = Hz(chord[0] - 12 + (e == 7 ? 7 : 0));
            mix.Note(t0 + e * beat / 2, beat / 2 * 0.9, 0.0, [f](double t) {
                return 0.35 * std::exp(-t * 5.0) * std::sin(2 * kPi * f * t + 0.8 * std::sin(2 * kPi * f * t));
            });
        }
        // Arpeggio: up and down the chord in sixteenths, two octaves up.
        static const int kOrder[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        for (int s = 0; s < 16; ++s) {
            double f = Hz(chord[static_cast<size_t>(kOrder[s % 8])] + 24 + (s >= 8 ? 12 : 0));
            double pan = std::sin(s * 0.7) * 0.5;
            mix.Note(t0 + s * beat / 4, beat / 4, pan, [f](double t) {
                return 0.09 * std::exp(-t * 14.0) * std::sin(2 * kPi * f * t);
            });
        }
        // Drums: a kick on one and three, hats on the off-beats.
        for (int k = 0; k < 4; k += 2) {
            mix.Note(t0 + k * beat, 0.3, 0.0, [](double t) {
                double f = 50.0 + 90.0 * std::exp(-t * 30.0);
                return 0.8 * std::exp(-t * 9.0) * std::sin(2 * kPi * f * t);
            });
        }
        if (p.hats) {
            for (int h = 0; h < 4; ++h) {
                mix.Note(t0 + (h + 0.5) * beat, 0.06, 0.3, [](double t) {
                    return 0.12 * std::exp(-t * 60.0) * (plat::Random() / 16383.5 - 1.0);
                });
            }
        }
    }
    return mix.ToPcm();
}

} // namespace

int main(int argc, char** argv) {
    plat::SetDataRoot(argc > 1 ? std::string(argv[1]) : plat::DataRootFromEnvironment());
    plat::SeedRandom(1);
    // Am F C G twice; then a darker Dm Bb Gm A for leaving the mine.
    const Piece pieces[] = {
        {"music\\ZorvMainTheme.ogg", 96.0, 8, {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}}, true, 0.4f},
        {"music\\MineExit.ogg", 80.0, 6, {{5, 8, 12}, {1, 5, 8}, {-2, 1, 5}, {0, 4, 7}}, false, 0.3f},
    };
    bool ok = true;
    for (const Piece& p : pieces) {
        std::vector<int16_t> pcm = Compose(p);
        std::vector<uint8_t> ogg;
        if (!plat::EncodeOggVorbis(pcm.data(), pcm.size() / 2, 2, kRate, p.quality, ogg) ||
            !plat::SaveSampleFile(p.file, ogg)) {
            std::fprintf(stderr, "make_music: %s failed\n", p.file);
            ok = false;
            continue;
        }
        std::printf("%s (%zu bytes, %.1f s)\n", p.file, ogg.size(), double(pcm.size() / 2) / kRate);
    }
    return ok ? 0 : 1;
}
