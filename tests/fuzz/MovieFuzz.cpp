// A movie file as the movie player reads it: opened through the data tree,
// every picture and the sound taken out in turn as the player takes them, and
// the end asked for once the pictures have run out.
#include "platform/video/MovieStream.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("movies/fuzz.avi", data, size);
    std::string error;
    auto stream = plat::video::MovieStream::OpenFile("movies\\fuzz.avi", error);
    if (!stream) return 0;
    plat::video::MovieFrame frame;
    int16_t sound[2 * 1024];
    // A damaged file may claim many pictures; a few hundred show the reader's
    // every path.
    // A movie taken has a size a picture can have, and each picture a time
    // within a day of the first, not before the one before it.
    const int width = stream->Width(), height = stream->Height();
    if (width < 1 || height < 1 || width > plat::video::MovieStream::kMaxSide || height > plat::video::MovieStream::kMaxSide)
        fuzz::Implausible("movie size " + std::to_string(width) + " x " + std::to_string(height));
    if (stream->FrameCount() > 86400LL * 240)
        fuzz::Implausible("movie picture count " + std::to_string(stream->FrameCount()));
    double last = 0.0;
    for (int i = 0; i < 300 && stream->NextFrame(frame); ++i) {
        if (!fuzz::Within(frame.time, last, 86400.0))
            fuzz::Implausible("movie picture " + std::to_string(i) + " at " + std::to_string(frame.time) + " s");
        if (frame.argb.size() != size_t(width) * size_t(height))
            fuzz::Implausible("movie picture " + std::to_string(i) + " of " + std::to_string(frame.argb.size()) + " pixels");
        last = frame.time;
        stream->ReadSound(sound, 1024);
    }
    stream->SetPosition(frame.time + 1.0);
    int32_t code = 0;
    while (stream->GetEvent(code)) {
    }
    return 0;
}
