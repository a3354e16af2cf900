// Makes the sample movie in a data tree:
//   make_movie [DATA_FOLDER]     (default: $ZORV_DATA, else the current folder)
// "movies\intro.avi": two seconds of colour bars at 320 x 240 and 25 pictures a
// second with a 1 kHz tone, MPEG-4 Part 2 pictures and MP2 sound.
#include "platform/Paths.h"
#include "platform/sound/SampleMedia.h"
#include "platform/video/MovieEncoder.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Full-strength bars, left to right: white, yellow, cyan, green, magenta,
// red, blue, black.
constexpr uint32_t kBars[8] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u,
                               0xFFFF00FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF000000u};

void DrawBars(const plat::video::MovieFormat& movie, std::vector<uint32_t>& argb) {
    for (int y = 0; y < movie.height; ++y)
        for (int x = 0; x < movie.width; ++x)
            argb[size_t(y) * size_t(movie.width) + size_t(x)] = kBars[x * 8 / movie.width];
}

// A tone at half strength, faded in and out over 10 ms so it starts and
// stops without a click.
std::vector<int16_t> Tone(const plat::video::MovieFormat& movie, double hz) {
    const size_t frames = size_t(movie.frames) * size_t(movie.soundRate) / size_t(movie.framesPerSecond);
    const double fade = 0.01 * movie.soundRate;
    std::vector<int16_t> pcm(frames * size_t(movie.soundChannels));
    for (size_t i = 0; i < frames; ++i) {
        const double edge = std::min(1.0, std::min(double(i), double(frames - 1 - i)) / fade);
        const double wave = std::sin(2.0 * kPi * hz * double(i) / movie.soundRate);
        const auto v = int16_t(std::lround(0.5 * 32767.0 * edge * wave));
        for (int c = 0; c < movie.soundChannels; ++c) pcm[i * size_t(movie.soundChannels) + size_t(c)] = v;
    }
    return pcm;
}

} // namespace

int main(int argc, char** argv) {
    plat::SetDataRoot(argc > 1 ? std::string(argv[1]) : plat::DataRootFromEnvironment());
    const plat::video::MovieFormat movie;   // 320 x 240, 25 a second, 50 pictures, 44.1 kHz stereo
    std::vector<uint8_t> avi;
    std::string error;
    if (!plat::video::EncodeMovie(
            movie, [&movie](int, std::vector<uint32_t>& argb) { DrawBars(movie, argb); }, Tone(movie, 1000.0), avi,
            error) ||
        !plat::SaveSampleFile("movies\\intro.avi", avi)) {
        std::fprintf(stderr, "make_movie: movies\\intro.avi failed %s\n", error.c_str());
        return 1;
    }
    std::printf("movies\\intro.avi (%zu bytes, %d pictures)\n", avi.size(), movie.frames);
    return 0;
}
