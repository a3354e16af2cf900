// Synthesises the sample sound effects into a data tree:
//   make_sounds [DATA_FOLDER]     (default: $ZORV_DATA, else the current folder)
// Every sound is made from oscillators, noise and envelopes, so the tree needs
// no recorded media.
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/sound/SampleMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Voice {
    int channels = 1;
    int rate = 22050;
    int bits = 16;
};

// White noise in -1..1 from the game's generator, so every run makes the same files.
float Noise() { return plat::Random() / 16383.5f - 1.0f; }

// A one-pole low-pass: `amount` near 1 keeps only the lows.
struct LowPass {
    float state = 0.0f;
    float operator()(float in, float amount) { return state = in + amount * (state - in); }
};

std::vector<float> Ricochet(int rate, int variant) {
    const size_t n = static_cast<size_t>(rate * (0.35 + 0.05 * variant));
    std::vector<float> s(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        double hz = (2600.0 + 400.0 * variant) * std::exp(-t * (3.0 + variant));   // falling whistle
        phase += 2.0 * kPi * hz / rate;
        float env = static_cast<float>(std::exp(-t * 9.0));
        float click = i < size_t(rate / 200) ? Noise() * 0.4f : 0.0f;
        s[i] = env * (0.45f * static_cast<float>(std::sin(phase)) + 0.12f * Noise()) + click;
    }
    return s;
}

std::vector<float> Explosion(int rate) {
    const size_t n = static_cast<size_t>(rate * 2.2);
    std::vector<float> s(n);
    LowPass body, rumble;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float attack = static_cast<float>(std::min(1.0, t / 0.004));
        float env = attack * static_cast<float>(std::exp(-t * 2.2));
        float crack = static_cast<float>(std::exp(-t * 30.0)) * Noise();
        float low = rumble(body(Noise(), 0.96f), 0.9f) * 6.0f;
        s[i] = std::clamp(env * (0.5f * crack + low), -0.95f, 0.95f);
    }
    return s;
}

// Two strikes of one sound: `strike(t, which)` at `second` seconds after the first.
std::vector<float> TwoStrikes(int rate, double seconds, double second,
                              const std::function<double(double t, int which)>& strike) {
    const size_t n = static_cast<size_t>(rate * seconds);
    std::vector<float> s(n, 0.0f);
    for (int which = 0; which < 2; ++which) {
        const double start = which * second;
        for (size_t i = static_cast<size_t>(start * rate); i < n; ++i)
            s[i] += static_cast<float>(strike(double(i) / rate - start, which));
    }
    return s;
}

std::vector<float> Heartbeat(int rate) {
    return TwoStrikes(rate, 0.9, 0.28, [](double t, int which) {
        return std::sin(2.0 * kPi * 55.0 * t) * std::exp(-t * 18.0) * (which == 0 ? 0.8 : 0.55);
    });
}

std::vector<float> AmmoPickup(int rate) {
    return TwoStrikes(rate, 0.25, 0.09, [](double t, int) {
        double ring = std::sin(2.0 * kPi * 1800.0 * t) + 0.5 * std::sin(2.0 * kPi * 3100.0 * t);
        return 0.35 * ring * std::exp(-t * 60.0);
    });
}

std::vector<float> Jump(int rate) {
    const size_t n = static_cast<size_t>(rate * 0.3);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float env = static_cast<float>(std::sin(kPi * t / 0.3));
        s[i] = 0.6f * env * lp(Noise(), 0.85f);
    }
    return s;
}

std::vector<float> Footstep(int rate, int variant) {
    const size_t n = static_cast<size_t>(rate * 0.18);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float env = static_cast<float>(std::exp(-t * (40.0 + 6.0 * variant)));
        s[i] = 0.9f * env * lp(Noise(), 0.6f + 0.05f * variant) +
               0.3f * env * static_cast<float>(std::sin(2.0 * kPi * (90.0 + 10.0 * variant) * t));
    }
    return s;
}

// A stereo wind that loops without a seam: the last second is faded into the first.
std::vector<float> WindLoop(int rate) {
    const size_t n = static_cast<size_t>(rate * 6.0), fade = static_cast<size_t>(rate);
    std::vector<float> raw((n + fade) * 2);
    LowPass l1, l2, r1, r2;
    for (size_t i = 0; i < n + fade; ++i) {
        double t = double(i) / rate;
        float gust = 0.5f + 0.3f * static_cast<float>(std::sin(2.0 * kPi * t / 3.0));
        raw[2 * i] = gust * 3.0f * l2(l1(Noise(), 0.95f), 0.9f);
        raw[2 * i + 1] = gust * 3.0f * r2(r1(Noise(), 0.95f), 0.9f);
    }
    std::vector<float> s(n * 2);
    for (size_t i = 0; i < n; ++i) {
        float w = i < fade ? float(i) / fade : 1.0f;   // head fades in as the extra tail fades out
        for (int c = 0; c < 2; ++c) {
            float tail = i < fade ? raw[2 * (n + i) + c] : 0.0f;
            s[2 * i + c] = std::clamp(w * raw[2 * i + c] + (1.0f - w) * tail, -0.95f, 0.95f);
        }
    }
    return s;
}

bool Save(const char* name, const Voice& v, const std::vector<float>& samples) {
    std::vector<uint8_t> pcm = plat::FloatToPcm(samples.data(), samples.size(), v.bits);
    plat::WaveFormat format = plat::PcmFormat(v.channels, v.rate, v.bits);
    bool ok = plat::SaveSampleFile(name, plat::MakeWaveFile(format, pcm.data(), pcm.size()));
    if (ok) std::printf("%s\n", name);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    plat::SetDataRoot(argc > 1 ? std::string(argv[1]) : plat::DataRootFromEnvironment());
    plat::SeedRandom(1);
    const Voice mono22{1, 22050, 16}, mono44{1, 44100, 16}, mono8{1, 11025, 8}, stereo44{2, 44100, 16};
    bool ok = true;
    char name[64];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "sounds\\weapons\\ryko%d.wav", i);
        ok &= Save(name, mono22, Ricochet(mono22.rate, i));
    }
    ok &= Save("sounds\\weapons\\exp1.wav", mono44, Explosion(mono44.rate));
    ok &= Save("sounds\\hero\\serducho.wav", mono22, Heartbeat(mono22.rate));
    ok &= Save("sounds\\hero\\skok.wav", mono22, Jump(mono22.rate));
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof name, "sounds\\hero\\krokm%d.wav", i);
        ok &= Save(name, mono22, Footstep(mono22.rate, i));
    }
    ok &= Save("sounds\\pickup\\ammo.wav", mono8, AmmoPickup(mono8.rate));
    ok &= Save("sounds\\ambient\\wind_loop.wav", stereo44, WindLoop(stereo44.rate));
    return ok ? 0 : 1;
}
