// Movies whose pictures claim times no movie can mean: the stream ends with
// an error naming the time instead of standing still waiting for a picture a
// day away; the same movie at its own rate plays whole.
#include "platform/video/MovieEncoder.h"
#include "platform/video/MovieStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using plat::video::MovieFrame;
using plat::video::MovieFormat;
using plat::video::MovieStream;

// Ten grey 64 x 48 pictures, ten a second, without sound.
std::vector<uint8_t> SmallMovie() {
    MovieFormat movie;
    movie.width = 64;
    movie.height = 48;
    movie.framesPerSecond = 10;
    movie.frames = 10;
    movie.soundChannels = 0;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(plat::video::EncodeMovie(
        movie, [](int, std::vector<uint32_t>& argb) { std::fill(argb.begin(), argb.end(), 0xFF808080u); }, {}, bytes,
        error))
        << error;
    return bytes;
}

// The picture stream's header with its time scale and rate changed: a
// picture lasts scale / rate seconds.
std::vector<uint8_t> WithPictureRate(std::vector<uint8_t> avi, uint32_t scale, uint32_t rate) {
    for (size_t at = 0; at + 40 <= avi.size(); ++at) {
        if (std::memcmp(avi.data() + at, "strh", 4) != 0 || std::memcmp(avi.data() + at + 8, "vids", 4) != 0) continue;
        for (int i = 0; i < 4; ++i) {
            avi[at + 28 + size_t(i)] = uint8_t(scale >> (8 * i));
            avi[at + 32 + size_t(i)] = uint8_t(rate >> (8 * i));
        }
        return avi;
    }
    return {};
}

TEST(MovieTimes, APictureADayAfterTheFirstEndsTheStreamWithItsTime) {
    const std::vector<uint8_t> whole = SmallMovie();
    ASSERT_FALSE(whole.empty());
    struct Case {
        const char* what;
        uint32_t scale, rate;
        int pictures;           // that come out
        const char* error;      // the stream's last error; null: it ends complete
    } cases[] = {
        {"its own rate", 1, 10, 10, nullptr},
        {"a picture every million seconds", 1000000, 1, 1, "a picture's time of 1e+06 s is not within a day of the first"},
        {"a picture every 2.1e9 s", 0x7FFFFFFFu, 1, 1, "a picture's time of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = WithPictureRate(whole, c.scale, c.rate);
        ASSERT_FALSE(bytes.empty());
        std::string error;
        auto stream = MovieStream::OpenMemory(bytes, error);
        ASSERT_TRUE(stream) << error;
        MovieFrame frame;
        int pictures = 0;
        while (stream->NextFrame(frame) && pictures < 100) {
            EXPECT_LE(frame.time, 86400.0);
            ++pictures;
        }
        EXPECT_EQ(pictures, c.pictures);
        stream->SetPosition(c.error ? 0.0 : 1000.0);
        int32_t code = 0;
        ASSERT_TRUE(stream->GetEvent(code)) << "the stream ends at once, not a day later";
        if (c.error) {
            EXPECT_EQ(code, plat::video::kEventStreamErrorStopped);
            EXPECT_EQ(stream->LastError().rfind(c.error, 0), 0u) << stream->LastError();
        } else {
            EXPECT_EQ(code, plat::video::kEventComplete);
        }
    }
}

} // namespace
