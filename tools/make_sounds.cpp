// Synthesises the sample sound effects (the weapons' shots, reloads and the
// blade's swish among them), the sample voice line and every line of the
// heroes' comments on the fight and the enemies' shouts into a data tree:
//   make_sounds [DATA_FOLDER]     (default: $ZORV_DATA, else the current folder)
// Every sound is made from oscillators, noise and envelopes, so the tree needs
// no recorded media.
#include "characters/CPostacMgr.h"
#include "game/HeroChatter.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/sound/SampleMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <set>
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

// One blast's character: how long it rings on, how fast its body and its
// crack die away, how dark and how loud its rumble is and how loud the crack.
struct Blast {
    double seconds;
    double decay;
    double crackDecay;
    float darkness;   // low-pass amounts of the rumble's two stages
    float depth;
    float rumbleGain;
    float crackGain;
};

// The first is the plain explosion; the others vary it so that explosions
// one after another do not all sound the same: a sharper near one, a long
// deep one, a short dull one and a far rolling one.
constexpr Blast kBlasts[] = {
    {2.2, 2.2, 30.0, 0.96f, 0.9f, 6.0f, 0.5f},
    {1.6, 3.0, 45.0, 0.93f, 0.85f, 4.5f, 0.8f},
    {2.8, 1.6, 22.0, 0.975f, 0.93f, 7.5f, 0.35f},
    {1.4, 3.6, 60.0, 0.97f, 0.92f, 6.5f, 0.25f},
    {3.0, 1.3, 18.0, 0.98f, 0.94f, 8.5f, 0.2f},
};

std::vector<float> Explosion(int rate, const Blast& blast) {
    const size_t n = static_cast<size_t>(rate * blast.seconds);
    std::vector<float> s(n);
    LowPass body, rumble;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float attack = static_cast<float>(std::min(1.0, t / 0.004));
        float env = attack * static_cast<float>(std::exp(-t * blast.decay));
        float crack = static_cast<float>(std::exp(-t * blast.crackDecay)) * Noise();
        float low = rumble(body(Noise(), blast.darkness), blast.depth) * blast.rumbleGain;
        s[i] = std::clamp(env * (blast.crackGain * crack + low), -0.95f, 0.95f);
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

// The ground a step lands on: how fast it dies away, how dark its noise is,
// the pitch of its knock and of any ring.
struct Ground {
    double decay;
    float darkness;   // low-pass amount of the noise, 0..1
    double knockHz;
    float knock;
    double ringHz;    // 0: no ring
    float ring;
};

constexpr Ground kMetal{22.0, 0.35f, 140.0, 0.20f, 1250.0, 0.18f};
constexpr Ground kWood{34.0, 0.70f, 210.0, 0.45f, 0.0, 0.0f};
constexpr Ground kSnow{18.0, 0.88f, 60.0, 0.10f, 0.0, 0.0f};
// Gear rattling on the body with each step, over a dull step.
constexpr Ground kGear{30.0, 0.25f, 80.0, 0.25f, 3400.0, 0.06f};
// Ice: a short, bright crunch with a faint glassy ring.
constexpr Ground kIce{40.0, 0.15f, 180.0, 0.15f, 2600.0, 0.08f};

std::vector<float> Footstep(int rate, int variant, const Ground& g) {
    const size_t n = static_cast<size_t>(rate * 0.2);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float env = static_cast<float>(std::exp(-t * (g.decay + 3.0 * variant)));
        float noise = lp(Noise(), std::min(0.95f, g.darkness + 0.01f * variant));
        float knock = g.knock * static_cast<float>(std::sin(2.0 * kPi * (g.knockHz + 6.0 * variant) * t));
        float ring = g.ringHz > 0 ? g.ring * static_cast<float>(std::sin(2.0 * kPi * (g.ringHz + 25.0 * variant) * t)) : 0.0f;
        s[i] = std::clamp(env * (0.9f * noise + knock + ring), -0.95f, 0.95f);
    }
    return s;
}

// A heavy landing: a low thud with a short scuff.
std::vector<float> Landing(int rate) {
    const size_t n = static_cast<size_t>(rate * 0.4);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float thud = static_cast<float>(std::sin(2.0 * kPi * 55.0 * t) * std::exp(-t * 12.0));
        float scuff = static_cast<float>(std::exp(-t * 30.0)) * lp(Noise(), 0.7f);
        s[i] = std::clamp(0.8f * thud + 0.6f * scuff, -0.95f, 0.95f);
    }
    return s;
}

// A bullet striking the body: a dull, short smack.
std::vector<float> BodyHit(int rate, int variant) {
    const size_t n = static_cast<size_t>(rate * 0.25);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float env = static_cast<float>(std::exp(-t * (25.0 + 5.0 * variant)));
        s[i] = std::clamp(env * (1.2f * lp(Noise(), 0.8f) +
                                 0.4f * static_cast<float>(std::sin(2.0 * kPi * (120.0 + 20.0 * variant) * t))),
                          -0.95f, 0.95f);
    }
    return s;
}

// A crate striking something: a short hollow knock of wood, two body modes
// of the box under a dull click.
std::vector<float> CrateKnock(int rate) {
    const size_t n = static_cast<size_t>(rate * 0.18);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        float body = static_cast<float>(0.55 * std::sin(2.0 * kPi * 170.0 * t) * std::exp(-t * 28.0) +
                                        0.30 * std::sin(2.0 * kPi * 415.0 * t) * std::exp(-t * 45.0));
        float click = static_cast<float>(std::exp(-t * 260.0)) * lp(Noise(), 0.6f);
        s[i] = std::clamp(body + 0.9f * click, -0.95f, 0.95f);
    }
    return s;
}

// The second hero's special: a rising shimmer.
std::vector<float> Special(int rate) {
    const size_t n = static_cast<size_t>(rate * 1.2);
    std::vector<float> s(n);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / rate;
        phase += 2.0 * kPi * (300.0 + 700.0 * t) / rate;
        float env = static_cast<float>(std::sin(kPi * t / 1.2));
        s[i] = 0.4f * env * static_cast<float>(std::sin(phase) + 0.3 * std::sin(3.0 * phase));
    }
    return s;
}

// A latch: a sharp metal click ringing briefly, for the door handle.
float LatchClick(double t) {
    if (t < 0) return 0.0f;
    const double ring = std::sin(2.0 * kPi * 2300.0 * t) + 0.6 * std::sin(2.0 * kPi * 3700.0 * t);
    return static_cast<float>(0.35 * ring * std::exp(-t * 70.0)) +
           (t < 0.004 ? 0.5f * Noise() * static_cast<float>(1.0 - t / 0.004) : 0.0f);
}

// A hinge creaking: a rough tone whose pitch wanders as the leaf turns, its
// roughness from pulses of noise at the tone's own rate.
struct Creak {
    double phase = 0.0;
    LowPass grit;
    float operator()(double hz, int rate) {
        phase += 2.0 * kPi * hz / rate;
        const float pulse = static_cast<float>(std::pow(0.5 + 0.5 * std::sin(phase), 6.0));
        return pulse * (0.5f + 0.6f * grit(Noise(), 0.55f)) - 0.08f;
    }
};

// The door opening: the handle's latch, then the hinge creaking for a second
// and a half as the leaf swings, rising in pitch and fading.
std::vector<float> DoorOpening(int rate) {
    const size_t n = static_cast<size_t>(rate * 2.2);
    std::vector<float> s(n);
    Creak creak;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double swing = t - 0.5;   // the leaf starts once the handle is down
        float hinge = 0.0f;
        if (swing > 0 && swing < 1.6) {
            const double hz = 38.0 + 30.0 * swing + 9.0 * std::sin(2.0 * kPi * 1.3 * swing);
            const float env = static_cast<float>(std::min(1.0, swing / 0.15) * std::exp(-swing * 1.1));
            hinge = 0.45f * env * creak(hz, rate);
        }
        s[i] = std::clamp(LatchClick(t) + hinge, -0.95f, 0.95f);
    }
    return s;
}

// The door closing: a short creak falling in pitch, the leaf striking its
// frame with a heavy low thud, and the latch snapping home with it.
std::vector<float> DoorClosing(int rate) {
    const size_t n = static_cast<size_t>(rate * 1.6);
    std::vector<float> s(n);
    Creak creak;
    LowPass body;
    constexpr double kStrike = 0.7;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        float hinge = 0.0f;
        if (t < kStrike) {
            const float env = static_cast<float>(std::min(1.0, t / 0.1) * (1.0 - t / kStrike));
            hinge = 0.35f * env * creak(60.0 - 25.0 * t, rate);
        }
        const double after = t - kStrike;
        float slam = 0.0f;
        if (after >= 0) {
            const float thud = static_cast<float>(std::sin(2.0 * kPi * 70.0 * after) * std::exp(-after * 9.0));
            const float rattle = static_cast<float>(std::exp(-after * 25.0)) * body(Noise(), 0.75f);
            slam = 0.8f * thud + 0.9f * rattle;
        }
        s[i] = std::clamp(hinge + slam + LatchClick(after - 0.01), -0.95f, 0.95f);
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

// The laser tripwire burning out: a whine falling from 2 kHz to 150 Hz over
// half a second through crackling sparks, then a dull pop.
std::vector<float> LaserBurnOut(int rate) {
    const size_t n = static_cast<size_t>(rate * 0.8);
    std::vector<float> s(n);
    double phase = 0.0;
    LowPass pop;
    constexpr double kFall = 0.5;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        float whine = 0.0f, sparks = 0.0f;
        if (t < kFall) {
            phase += 2.0 * kPi * (2000.0 * std::pow(150.0 / 2000.0, t / kFall)) / rate;
            whine = static_cast<float>(0.35 * std::sin(phase) * (1.0 - t / kFall));
            // Sparks: noise let through in short irregular bursts.
            const bool burst = std::sin(2.0 * kPi * 37.0 * t) * std::sin(2.0 * kPi * 11.0 * t) > 0.3;
            sparks = burst ? 0.3f * Noise() : 0.0f;
        }
        const double after = t - kFall;
        const float thump = after >= 0 ? static_cast<float>(std::exp(-after * 20.0)) * pop(Noise(), 0.85f) * 2.5f : 0.0f;
        s[i] = std::clamp(whine + sparks + thump, -0.95f, 0.95f);
    }
    return s;
}

// A cask bursting: a sharp crack of splitting wood, then its staves knocking
// on the floor one after another, each quieter.
std::vector<float> CaskBurst(int rate) {
    const size_t n = static_cast<size_t>(rate * 1.1);
    std::vector<float> s(n, 0.0f);
    LowPass crack;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        s[i] = static_cast<float>(std::exp(-t * 40.0)) * crack(Noise(), 0.3f) * 1.2f;
    }
    const double knocks[] = {0.18, 0.31, 0.47, 0.66};
    for (size_t k = 0; k < std::size(knocks); ++k) {
        const double loud = 0.6 / double(k + 1), hz = 190.0 + 35.0 * double(k);
        for (size_t i = static_cast<size_t>(knocks[k] * rate); i < n; ++i) {
            const double t = double(i) / rate - knocks[k];
            s[i] += static_cast<float>(loud * std::sin(2.0 * kPi * hz * t) * std::exp(-t * 30.0));
        }
    }
    for (float& v : s) v = std::clamp(v, -0.95f, 0.95f);
    return s;
}

// A generator's hum that loops without a seam: a 50 Hz tone with its
// harmonics and a beat once a second, every part a whole number of cycles in
// the two seconds the file lasts.
std::vector<float> GeneratorHum(int rate) {
    const size_t n = static_cast<size_t>(rate * 2.0);
    std::vector<float> s(n);
    const struct {
        double hz;
        double level;
    } parts[] = {{50.0, 0.30}, {100.0, 0.22}, {150.0, 0.12}, {200.0, 0.08}, {300.0, 0.05}, {1200.0, 0.015}};
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double v = 0.0;
        for (const auto& p : parts) v += p.level * std::sin(2.0 * kPi * p.hz * t);
        const double beat = 0.85 + 0.15 * std::sin(2.0 * kPi * 1.0 * t);
        s[i] = static_cast<float>(std::clamp(v * beat, -0.95, 0.95));
    }
    return s;
}

// A two-pole resonator: one formant of a vowel.
struct Resonator {
    double y1 = 0.0, y2 = 0.0;
    double operator()(double in, double hz, double width, int rate) {
        const double r = std::exp(-kPi * width / rate);
        const double y = (1.0 - r) * in + 2.0 * r * std::cos(2.0 * kPi * hz / rate) * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// One sound of speech: the two formants of its vowel, Hz (0: a pause), and how long it lasts.
struct Syllable {
    double f1, f2;
    double seconds;
};

// A man saying syllables: a voiced buzz whose pitch falls from `pitch` by
// `fall` Hz through the line, shaped into vowels by two formants, each opened
// by a breath of a consonant; a pause where the formants are 0.
std::vector<float> Speak(int rate, const std::vector<Syllable>& line, double pitch, double fall) {
    double total = 0.0;
    for (const Syllable& syllable : line) total += syllable.seconds;
    std::vector<float> s;
    s.reserve(static_cast<size_t>(rate * total) + 1);
    Resonator first, second;
    LowPass breath;
    double phase = 0.0, start = 0.0;
    for (const Syllable& syllable : line) {
        const size_t count = static_cast<size_t>(rate * syllable.seconds);
        for (size_t i = 0; i < count; ++i) {
            const double local = double(i) / rate, t = start + local;
            if (syllable.f1 <= 0) {
                s.push_back(0.0f);
                continue;
            }
            phase += (pitch - fall * t / total + 4.0 * std::sin(2.0 * kPi * 5.0 * t)) / rate;
            phase -= std::floor(phase);
            const double buzz = phase < 0.12 ? 1.0 : -0.12 / 0.88;   // a narrow pulse with no lasting offset
            const double envelope = std::min(1.0, local / 0.03) * std::min(1.0, (syllable.seconds - local) / 0.05);
            const double voiced = first(buzz, syllable.f1, 90.0, rate) + 0.6 * second(buzz, syllable.f2, 120.0, rate);
            const double consonant = local < 0.04 ? 0.1 * breath(Noise(), 0.2f) * (1.0 - local / 0.04) : 0.0;
            s.push_back(static_cast<float>(envelope * voiced + consonant));
        }
        start += syllable.seconds;
    }
    // The formants' gain depends on their frequencies: the loudest moment is
    // brought to a level that leaves headroom.
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : s) v *= 0.8f / peak;
    return s;
}

// The sample line of the power plate, with a pause in the middle.
std::vector<float> SpokenLine(int rate) {
    return Speak(rate,
                 {{730, 1090, 0.20}, {270, 2290, 0.15}, {570, 840, 0.24}, {0, 0, 0.14},
                  {530, 1840, 0.17}, {300, 870, 0.20}, {660, 1700, 0.16}, {730, 1090, 0.30}},
                 125.0, 30.0);
}

// The shape of a short spoken line: how many syllables (at least `syllables`,
// up to `moreSyllables` more), how long in all (`seconds` plus up to `span`),
// the voice's lowest pitch (up to 19 Hz more) and its fall through the line.
struct LineShape {
    unsigned syllables, moreSyllables;
    double seconds, span;
    double pitch, fall;
};

// A short line of vowels picked by the voice file's name, so that every file
// says something of its own.
std::vector<float> ShortLine(int rate, const LineShape& shape, unsigned nameHash) {
    static constexpr double kVowels[][2] = {{730, 1090}, {270, 2290}, {570, 840}, {530, 1840},
                                            {300, 870},  {660, 1700}, {440, 1020}, {390, 1990}};
    unsigned state = nameHash;
    auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    const unsigned syllables = shape.syllables + next(shape.moreSyllables + 1);
    const double seconds = shape.seconds + shape.span * double(next(100)) / 99.0;
    std::vector<Syllable> line;
    for (unsigned i = 0; i < syllables; ++i) {
        const double* vowel = kVowels[next(std::size(kVowels))];
        line.push_back({vowel[0], vowel[1], seconds / syllables});
    }
    return Speak(rate, line, shape.pitch + double(next(20)), shape.fall);
}

// A hero's short remark on the fight: two to four syllables, 0.3 to 0.6 s in
// all, the main hero's voice lower than the second hero's.
std::vector<float> Remark(int rate, bool mainHero, unsigned nameHash) {
    const LineShape shape{2, 2, 0.3, 0.3, mainHero ? 100.0 : 140.0, mainHero ? 20.0 : 35.0};
    return ShortLine(rate, shape, nameHash);
}

// An enemy's shout: one to three syllables, 0.25 to 0.5 s, a strained voice
// falling fast; the alternative sets (folders ending in N) are higher still.
std::vector<float> Shout(int rate, bool alternative, unsigned nameHash) {
    const LineShape shape{1, 2, 0.25, 0.25, alternative ? 210.0 : 160.0, 50.0};
    return ShortLine(rate, shape, nameHash);
}

// FNV-1a of a name, to give each voice file its own words.
unsigned NameHash(const char* name) {
    unsigned h = 2166136261u;
    for (const char* c = name; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    return h;
}

// A gunshot: a noise crack over a low thump, its body darker and longer the
// heavier the weapon.
struct Shot {
    double seconds;
    double decay;
    float darkness;
    float thumpHz;
    float crackGain;
};

constexpr Shot kPistolShot{0.35, 14.0, 0.6f, 90.0f, 0.9f};
constexpr Shot kHeavyPistolShot{0.5, 10.0, 0.75f, 70.0f, 0.9f};
constexpr Shot kRifleShot{0.45, 12.0, 0.7f, 80.0f, 1.0f};
constexpr Shot kShotgunShot{0.7, 7.0, 0.85f, 55.0f, 0.8f};
constexpr Shot kSniperShot{0.9, 5.0, 0.8f, 60.0f, 1.0f};
constexpr Shot kLauncherShot{0.8, 5.0, 0.93f, 45.0f, 0.4f};

std::vector<float> Gunshot(int rate, const Shot& shot) {
    const size_t n = static_cast<size_t>(rate * shot.seconds);
    std::vector<float> s(n);
    LowPass body;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const float env = static_cast<float>(std::exp(-t * shot.decay));
        const float crack = static_cast<float>(std::exp(-t * 60.0)) * Noise() * shot.crackGain;
        const float thump = static_cast<float>(std::sin(2.0 * kPi * shot.thumpHz * t) * std::exp(-t * 25.0));
        s[i] = std::clamp(env * (0.6f * body(Noise(), shot.darkness) + 0.5f * thump) + crack, -0.95f, 0.95f);
    }
    return s;
}

// A reload: metal clicks at the given times, each a short bright ring.
std::vector<float> Clicks(int rate, double seconds, std::initializer_list<double> at, double hz) {
    const size_t n = static_cast<size_t>(rate * seconds);
    std::vector<float> s(n, 0.0f);
    for (double start : at)
        for (size_t i = static_cast<size_t>(start * rate); i < n; ++i) {
            const double t = double(i) / rate - start;
            if (t > 0.08) break;
            s[i] += static_cast<float>(0.45 * std::exp(-t * 70.0) *
                                       (std::sin(2.0 * kPi * hz * t) + 0.4 * std::sin(2.0 * kPi * hz * 2.7 * t))) +
                    0.15f * static_cast<float>(std::exp(-t * 200.0)) * Noise();
        }
    for (float& v : s) v = std::clamp(v, -0.95f, 0.95f);
    return s;
}

// A blade through the air: band-limited noise swelling and fading.
std::vector<float> Swish(int rate) {
    const size_t n = static_cast<size_t>(rate * 0.3);
    std::vector<float> s(n);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const float env = static_cast<float>(std::sin(kPi * t / 0.3));
        s[i] = 0.7f * env * (Noise() - lp(Noise(), 0.8f));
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
    ok &= Save("sounds\\weapons\\exp1.wav", mono44, Explosion(mono44.rate, kBlasts[0]));
    ok &= Save("sounds\\hero\\serducho.wav", mono22, Heartbeat(mono22.rate));
    ok &= Save("sounds\\hero\\skok.wav", mono22, Jump(mono22.rate));
    // Footsteps by ground: equipment (cement, sand and the rest), metal, wood,
    // snow; ten of each, the game alternating 1..5 and 6..10.
    const struct {
        const char* stem;
        const Ground* ground;
    } steps[] = {{"ekwip", &kGear}, {"krokm", &kMetal}, {"krokd", &kWood}, {"kroks", &kSnow}};
    for (const auto& step : steps) {
        for (int i = 1; i <= 10; ++i) {
            std::snprintf(name, sizeof name, "sounds\\hero\\%s%d.wav", step.stem, i);
            ok &= Save(name, mono22, Footstep(mono22.rate, i, *step.ground));
        }
    }
    ok &= Save("sounds\\hero\\spad.wav", mono22, Landing(mono22.rate));
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof name, "sounds\\hero\\wcialo%d.wav", i);
        ok &= Save(name, mono22, BodyHit(mono22.rate, i));
    }
    ok &= Save("sounds\\hero\\DallanSpecial.wav", mono22, Special(mono22.rate));
    ok &= Save("sounds\\pickup\\ammo.wav", mono8, AmmoPickup(mono8.rate));
    ok &= Save("sounds\\ambient\\wind_loop.wav", stereo44, WindLoop(stereo44.rate));
    ok &= Save("sounds\\physics\\stuk_skrzyni.wav", mono22, CrateKnock(mono22.rate));
    // Made last, so the generator's sequence leaves the sounds above as they were.
    ok &= Save("sounds\\doors\\drzwi_otwarcie.wav", mono22, DoorOpening(mono22.rate));
    ok &= Save("sounds\\doors\\drzwi_zamkniecie.wav", mono22, DoorClosing(mono22.rate));
    // The things that live and die on the way to the door, again after the
    // others. Sounds placed in the world are mono, as 3D sounds must be.
    ok &= Save("sounds\\objects\\laser_zgon.wav", mono22, LaserBurnOut(mono22.rate));
    ok &= Save("sounds\\objects\\beczka_peka.wav", mono22, CaskBurst(mono22.rate));
    ok &= Save("sounds\\objects\\generator_szum.wav", mono22, GeneratorHum(mono22.rate));
    ok &= Save("voices\\Rusko\\plyta_zasilanie.wav", mono22, SpokenLine(mono22.rate));
    // The other explosions, one of which an effect's blast plays at random;
    // made last again, so every file above stays as it was.
    for (int i = 2; i <= 5; ++i) {
        std::snprintf(name, sizeof name, "sounds\\weapons\\exp%d.wav", i);
        ok &= Save(name, mono44, Explosion(mono44.rate, kBlasts[i - 1]));
    }
    // The weapons' shots, reloads and blade, made last for the same reason.
    const struct {
        const char* name;
        const Shot* shot;
    } shots[] = {{"strzal_pistolet", &kPistolShot},   {"strzal_pistolet_ciezki", &kHeavyPistolShot},
                 {"strzal_karabin", &kRifleShot},     {"strzal_strzelba", &kShotgunShot},
                 {"strzal_snajper", &kSniperShot},    {"strzal_wyrzutnia", &kLauncherShot}};
    for (const auto& shot : shots) {
        std::snprintf(name, sizeof name, "sounds\\weapons\\%s.wav", shot.name);
        ok &= Save(name, mono22, Gunshot(mono22.rate, *shot.shot));
    }
    ok &= Save("sounds\\weapons\\przeladowanie_pistolet.wav", mono22, Clicks(mono22.rate, 0.6, {0.05, 0.4}, 2400));
    ok &= Save("sounds\\weapons\\przeladowanie_karabin.wav", mono22, Clicks(mono22.rate, 0.8, {0.05, 0.45, 0.65}, 1900));
    ok &= Save("sounds\\weapons\\przeladowanie_strzelba.wav", mono22, Clicks(mono22.rate, 0.6, {0.05, 0.3}, 1300));
    ok &= Save("sounds\\weapons\\przeladowanie_wyrzutnia.wav", mono22, Clicks(mono22.rate, 1.0, {0.1, 0.7}, 900));
    ok &= Save("sounds\\weapons\\ciecie.wav", mono22, Swish(mono22.rate));
    // Every line of both heroes' comment tables, once each (a table names
    // some lines twice); made last, so every file above stays as it was.
    std::set<std::string> voices;
    for (bool mainHero : {true, false}) {
        for (int slot = 0; slot < HeroChatter::kSlots; ++slot) {
            char voice[64];
            if (!HeroChatter::VoiceFile(mainHero, slot, voice, sizeof voice)) return 1;
            if (!voices.insert(voice).second) continue;
            ok &= Save(voice, mono22, Remark(mono22.rate, mainHero, NameHash(voice)));
        }
    }
    // The enemies' shouts of the usual voice set and of sound category 2's
    // own set, each with its alternative (N) folder: every line the groups
    // name, once.
    for (int32_t category : {3, 2}) {
        for (bool alternative : {false, true}) {
            for (int group = 0; group < CPostacMgr::kVoiceGroups; ++group) {
                for (int pick = 0; pick < CPostacMgr::VoiceGroupSize(category, group); ++pick) {
                    char voice[128];
                    if (!CPostacMgr::VoiceFile(category, alternative, group, pick, voice, sizeof voice)) return 1;
                    if (!voices.insert(voice).second) continue;
                    ok &= Save(voice, mono22, Shout(mono22.rate, alternative, NameHash(voice)));
                }
            }
        }
    }
    // Other players' footsteps pick a number 0..9 and may walk on ice: each
    // ground's step 0, and ice's own 0..10; made last, as the others.
    for (const auto& step : steps) {
        std::snprintf(name, sizeof name, "sounds\\hero\\%s0.wav", step.stem);
        ok &= Save(name, mono22, Footstep(mono22.rate, 0, *step.ground));
    }
    for (int i = 0; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "sounds\\hero\\krokl%d.wav", i);
        ok &= Save(name, mono22, Footstep(mono22.rate, i, kIce));
    }
    return ok ? 0 : 1;
}
