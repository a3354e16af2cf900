// An Ogg Vorbis music file as the music player plays it: opened (stream
// headers, a ring of the file's channels at 44100 Hz), started, its ring refilled
// as the output mixes, then the rest of the piece decoded as the refills would
// take it, and the piece started again from its first audio page.
#include "audio/MusicStreamer.h"
#include "audio/OggDecoder.h"
#include "platform/sound/SoundBuffer.h"
#include "tests/fuzz/FuzzSound.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Mixes a little and tops the ring up, as the player's thread does every 20 ms.
void PlayFor(CMusicStreamer& music, int rounds) {
    for (int i = 0; i < rounds && music.IsPlaying(); ++i) {
        fuzz::Mix(1024);
        music.Refill();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("music/fuzz.ogg", data, size);
    // Refilled here instead of by the player's own thread, so that a run repeats.
    CMusicStreamer music(&fuzz::SoundOutput(), false);
    if (music.Open("music\\fuzz.ogg")) {
        // A piece taken plays mono or stereo at 44100 Hz, whatever its header's rate.
        const int channels = music.Decoder()->GetChannels();
        const int rate = int(music.Buffer()->Format().samplesPerSec);
        if (channels < 1 || channels > 2 || rate != CMusicStreamer::kRingRate)
            fuzz::Implausible("music of " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
        music.Play(1.0, 0.0, true);
        PlayFor(music, 4);
        int16_t frames[2048];
        COggDecoder& decoder = *music.Decoder();
        while (!decoder.IsEnd() && decoder.Read(frames, sizeof frames) > 0) {
        }
        music.Play(0.5, -1.0, false);
        PlayFor(music, 2);
    }
    music.Close();
    return 0;
}
