// Writing sample movies: pictures and a sound track encoded by libavcodec's
// own encoders (MPEG-4 Part 2 pictures, MP2 sound) into an AVI file image.
// Used by the tool that authors the sample movie and by tests; the game only
// plays movies.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::video {

struct MovieFormat {
    int width = 320;          // even, 16 to 2048
    int height = 240;
    int framesPerSecond = 25;
    int frames = 50;
    int soundRate = 44100;    // a rate MP2 takes: 32000, 44100 or 48000
    int soundChannels = 2;    // 1 or 2; 0: no sound track
};

// Draws picture `index` (A8R8G8B8, width x height, top row first).
using DrawMovieFrame = std::function<void(int index, std::vector<uint32_t>& argb)>;

// Encodes movie.frames pictures and the interleaved 16-bit `sound` (as many
// sample frames as given; silence when it runs short of the pictures) into
// the bytes of an AVI file. False with the reason in `error`.
bool EncodeMovie(const MovieFormat& movie, const DrawMovieFrame& draw, const std::vector<int16_t>& sound,
                 std::vector<uint8_t>& out, std::string& error);

} // namespace plat::video
