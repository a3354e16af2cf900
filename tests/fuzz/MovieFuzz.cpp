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
    for (int i = 0; i < 300 && stream->NextFrame(frame); ++i) stream->ReadSound(sound, 1024);
    stream->SetPosition(frame.time + 1.0);
    int32_t code = 0;
    while (stream->GetEvent(code)) {
    }
    return 0;
}
