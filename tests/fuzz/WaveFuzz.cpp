// A wave file as the sound manager loads it: into the wave cache and made a 2D
// sound from there, then read afresh for a 3D sound with frequency control and
// effects; both are played and mixed for a moment.
#include "audio/WaveFile.h"
#include "tests/fuzz/FuzzSound.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("sounds/fuzz.wav", data, size);
    fuzz::SoundOutput();
    {
        // A wave taken has a format its samples can be read by.
        CWaveFile wave;
        if (wave.LoadWaveFromFile("sounds\\fuzz.wav")) {
            const plat::WaveFormat& f = wave.m_Format;
            const int frame = f.channels * ((f.bitsPerSample + 7) / 8);
            if (f.formatTag != plat::kWaveFormatPcm || f.channels < 1 || f.channels > CWaveFile::kMaxChannels ||
                f.bitsPerSample < 1 || f.bitsPerSample > 32 || f.samplesPerSec < plat::kFrequencyMin ||
                f.samplesPerSec > plat::kFrequencyMax || f.blockAlign != frame)
                fuzz::Implausible("wave format: tag " + std::to_string(f.formatTag) + ", " + std::to_string(f.channels) +
                                  " channels, " + std::to_string(f.bitsPerSample) + " bits, " +
                                  std::to_string(f.samplesPerSec) + " Hz, frame " + std::to_string(f.blockAlign));
        }
    }
    SoundMgr.PreloadSound("sounds\\fuzz.wav");
    strSound* flat = SoundMgr.CreateSound2D("sounds\\fuzz.wav", true);
    SoundMgr.ClearSoundCache();
    strSound* placed = SoundMgr.CreateSound3D("sounds\\fuzz.wav", true, true);
    SoundMgr.PlaySound(flat, false);
    SoundMgr.PlaySound(placed, true);
    fuzz::Mix(1024);
    SoundMgr.ReleaseAllSounds();
    return 0;
}
