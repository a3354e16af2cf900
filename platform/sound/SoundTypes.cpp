// Sound units: hundredths of a decibel to gains, pan laws, distance rolloff.
#include "platform/sound/SoundTypes.h"

#include <algorithm>
#include <cmath>

namespace plat {

// Stateless helpers that turn the game's sound settings into numbers for mixing, and check effect
// settings against their ranges. PanToGains goes through VolumeToGain, so pan and volume share one
// decibel curve and one silence floor; the other functions stand alone. Nothing is kept between
// calls, so they may run in any order.
WaveFormat PcmFormat(int channels, int samplesPerSec, int bitsPerSample) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = static_cast<uint16_t>(channels);
    f.samplesPerSec = static_cast<uint32_t>(samplesPerSec);
    f.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
    f.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    return f;
}

const char* SoundResultName(SoundResult result) {
    // There is no default case; a value outside the enum drops to the return below the switch and
    // reads as a generic error.
    switch (result) {
    case SoundResult::Ok: return "DS_OK";
    case SoundResult::Allocated: return "DSERR_ALLOCATED";
    case SoundResult::BadFormat: return "DSERR_BADFORMAT";
    case SoundResult::BufferTooSmall: return "DSERR_BUFFERTOOSMALL";
    case SoundResult::ControlUnavailable: return "DSERR_CONTROLUNAVAIL";
    case SoundResult::InvalidCall: return "DSERR_INVALIDCALL";
    case SoundResult::InvalidParam: return "DSERR_INVALIDPARAM";
    case SoundResult::NoAggregation: return "DSERR_NOAGGREGATION";
    case SoundResult::OutOfMemory: return "DSERR_OUTOFMEMORY";
    case SoundResult::Uninitialized: return "DSERR_UNINITIALIZED";
    case SoundResult::Unsupported: return "DSERR_UNSUPPORTED";
    case SoundResult::BufferLost: return "DSERR_BUFFERLOST";
    case SoundResult::NoDriver: return "DSERR_NODRIVER";
    case SoundResult::Generic: return "DSERR_GENERIC";
    }
    return "DSERR_GENERIC";
}

float VolumeToGain(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= kVolumeMin) return 0.0f;
    if (hundredthsOfDb >= 0) return 1.0f;
    // Dividing by 2000 combines hundredths of a decibel with the 20 dB per tenfold amplitude: -600
    // is -6 dB, 10^-0.3, about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

ChannelGains PanToGains(int32_t pan) {
    ChannelGains g;
    // A full pan of 10000 becomes -10000, the silence floor, so the far side is exactly 0. A pan
    // of 0 leaves both gains at 1.
    if (pan > 0) g.left = VolumeToGain(-pan);
    if (pan < 0) g.right = VolumeToGain(pan);
    return g;
}

float InverseDistanceGain(float distance, float minDistance, float maxDistance, float rolloff) {
    float d = std::min(distance, maxDistance);
    // A zero minimum leaves here too, before it could make the quotient below 0.
    if (d <= minDistance || minDistance <= 0.0f) return 1.0f;
    float denom = minDistance + rolloff * (d - minDistance);
    // With minimum 1, maximum 10 and rolloff 1, a distance of 20 is held at 10 and gives 1 / (1 +
    // 9) = 0.1. A negative rolloff can bring the denominator to zero or below, which yields full
    // gain.
    return denom > 0.0f ? minDistance / denom : 1.0f;
}

bool ValidEchoParams(const EchoParams& p) {
    auto in = [](float v, float lo, float hi) { return v >= lo && v <= hi; };   // false for NaN
    return in(p.wetDryMix, 0, 100) && in(p.feedback, 0, 100) && in(p.leftDelay, 1, 2000) &&
           in(p.rightDelay, 1, 2000) && (p.panDelay == 0 || p.panDelay == 1);
}

bool ValidReverbParams(const ReverbParams& p) {
    // As for the echo, NaN fails both comparisons and so is rejected.
    auto in = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    return in(p.inGain, -96, 0) && in(p.reverbMix, -96, 0) && in(p.reverbTime, 0.001f, 3000) &&
           in(p.highFreqRTRatio, 0.001f, 0.999f);
}

} // namespace plat
