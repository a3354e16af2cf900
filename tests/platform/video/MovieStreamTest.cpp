// The movie stream over movies made by the sample encoder: pictures in order
// at their times with their colours, the sound at its rate with its tone, the
// end put on the event queue once its time is over, damaged bytes refused or
// ending the stream, and the encoder's refusals.
#include "platform/video/MovieEncoder.h"
#include "platform/video/MovieStream.h"
#include "platform/Random.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using plat::video::MovieFrame;
using plat::video::MovieFormat;
using plat::video::MovieStream;

constexpr double kPi = 3.14159265358979323846;

std::vector<uint8_t> Encode(const MovieFormat& movie, const plat::video::DrawMovieFrame& draw,
                            const std::vector<int16_t>& sound = {}) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(plat::video::EncodeMovie(movie, draw, sound, bytes, error)) << error;
    return bytes;
}

// Picture i is one flat grey, 20 levels brighter than the one before.
void Greys(int i, std::vector<uint32_t>& argb) {
    const uint32_t v = uint32_t(20 + 20 * i);
    std::fill(argb.begin(), argb.end(), 0xFF000000u | v << 16 | v << 8 | v);
}

MovieFormat SmallSilent(int frames = 10) {
    MovieFormat movie;
    movie.width = 64;
    movie.height = 48;
    movie.framesPerSecond = 10;
    movie.frames = frames;
    movie.soundChannels = 0;
    return movie;
}

int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

std::vector<int16_t> Tone(int rate, int channels, double seconds, double hz) {
    std::vector<int16_t> pcm(size_t(seconds * rate) * size_t(channels));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(12000.0 * std::sin(2.0 * kPi * hz * double(i / size_t(channels)) / rate));
    return pcm;
}

TEST(MovieStream, EveryPictureComesOutInOrderAtItsTimeAndTheEndOnceItsTimeIsOver) {
    const std::vector<uint8_t> bytes = Encode(SmallSilent(), Greys);
    test::TempTree tree;
    tree.Write("movies/clip.avi", std::string(bytes.begin(), bytes.end()));
    std::string error;
    // A data name in the game's spelling finds the file whatever its case.
    auto stream = MovieStream::OpenFile("Movies\\CLIP.avi", error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->Width(), 64);
    EXPECT_EQ(stream->Height(), 48);
    EXPECT_EQ(stream->FrameCount(), 10);
    EXPECT_NEAR(stream->FrameDuration(), 0.1, 1e-9);
    EXPECT_FALSE(stream->HasSound());

    MovieFrame frame;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(stream->NextFrame(frame)) << i;
        EXPECT_NEAR(frame.time, 0.1 * i, 1e-6);
        ASSERT_EQ(frame.argb.size(), 64u * 48u);
        const uint32_t centre = frame.argb[24 * 64 + 32];
        for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(centre, shift), 20 + 20 * i, 6) << i;
        EXPECT_EQ(centre >> 24, 0xFFu);
    }
    EXPECT_FALSE(stream->NextFrame(frame));
    int32_t code = 0;
    stream->SetPosition(0.95);   // the last picture still shows
    EXPECT_FALSE(stream->GetEvent(code));
    stream->SetPosition(1.0);
    ASSERT_TRUE(stream->GetEvent(code));
    EXPECT_EQ(code, plat::video::kEventComplete);
    stream->SetPosition(2.0);   // once only
    EXPECT_FALSE(stream->GetEvent(code));
}

TEST(MovieStream, AMissingFileIsRefusedWithItsReason) {
    test::TempTree tree;
    std::string error;
    EXPECT_FALSE(MovieStream::OpenFile("movies\\none.avi", error));
    EXPECT_EQ(error, "no such file");
}

// Zero crossings per second of the first channel over the middle of the sound.
double ToneHz(const std::vector<int16_t>& pcm, int channels, int rate) {
    const size_t frames = pcm.size() / size_t(channels);
    const size_t first = frames / 4, last = frames * 3 / 4;
    int crossings = 0;
    for (size_t i = first + 1; i < last; ++i)
        if ((pcm[(i - 1) * size_t(channels)] < 0) != (pcm[i * size_t(channels)] < 0)) ++crossings;
    return crossings / 2.0 / (double(last - first) / rate);
}

TEST(MovieStream, TheSoundComesOutAsSixteenBitPcmAtItsRateWithItsTone) {
    struct Case {
        int rate, channels;
        double hz;
    };
    for (const Case c : {Case{44100, 2, 1000.0}, Case{32000, 1, 440.0}, Case{48000, 2, 750.0}}) {
        SCOPED_TRACE(c.rate);
        MovieFormat movie = SmallSilent(10);   // one second
        movie.soundRate = c.rate;
        movie.soundChannels = c.channels;
        std::string error;
        auto stream = MovieStream::OpenMemory(Encode(movie, Greys, Tone(c.rate, c.channels, 1.0, c.hz)), error);
        ASSERT_TRUE(stream) << error;
        ASSERT_TRUE(stream->HasSound());
        EXPECT_EQ(stream->SoundRate(), c.rate);
        EXPECT_EQ(stream->SoundChannels(), c.channels);

        // Read in small pieces, as the player tops its ring up, with the
        // pictures taken out between them.
        std::vector<int16_t> pcm, piece(size_t(1000 * c.channels));
        MovieFrame frame;
        int pictures = 0;
        for (;;) {
            const size_t got = stream->ReadSound(piece.data(), 1000);
            pcm.insert(pcm.end(), piece.begin(), piece.begin() + ptrdiff_t(got * size_t(c.channels)));
            const bool more = stream->NextFrame(frame);
            pictures += more;
            if (!got && !more) break;
        }
        EXPECT_EQ(pictures, 10);
        // The encoder's frames of 1152 samples round the second up; its delay
        // moves the tone, not its pitch.
        const size_t frames = pcm.size() / size_t(c.channels);
        EXPECT_GE(frames, size_t(c.rate) - 1152);
        EXPECT_LE(frames, size_t(c.rate) + 3 * 1152);
        EXPECT_NEAR(ToneHz(pcm, c.channels, c.rate), c.hz, c.hz * 0.01);
        // The tone's strength over the middle: a sine of 12000 has an RMS of 8485.
        double squares = 0.0;
        for (size_t i = frames / 4; i < frames * 3 / 4; ++i) {
            const double v = pcm[i * size_t(c.channels)];
            squares += v * v;
        }
        EXPECT_NEAR(std::sqrt(squares / double(frames / 2)), 8485.0, 400.0);
    }
}

TEST(MovieStream, DamagedBytesAreRefusedOrEndTheStreamWithoutHanging) {
    MovieFormat movie = SmallSilent(10);
    movie.soundChannels = 2;
    const std::vector<uint8_t> whole = Encode(movie, Greys, Tone(44100, 2, 1.0, 1000.0));
    ASSERT_GT(whole.size(), 2000u);
    plat::SeedRandom(7);
    std::vector<uint8_t> noise(4000);
    for (uint8_t& b : noise) b = uint8_t(plat::Random());
    std::vector<uint8_t> scrambledMiddle = whole;
    // Past the headers, among the pictures and the sound.
    const size_t from = whole.size() * 6 / 10;
    for (size_t i = from; i < from + 300; ++i) scrambledMiddle[i] = uint8_t(plat::Random());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool opens;
        int fewestPictures, mostPictures;
    };
    const Case cases[] = {
        {"nothing", {}, false, 0, 0},
        {"noise", noise, false, 0, 0},
        {"the header cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 100), false, 0, 0},
        {"cut after half", std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2)), true, 1,
         9},
        {"noise in the middle", scrambledMiddle, true, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto stream = MovieStream::OpenMemory(c.bytes, error);
        ASSERT_EQ(bool(stream), c.opens) << error;
        if (!stream) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        MovieFrame frame;
        int pictures = 0;
        int16_t sound[2048];
        while (stream->NextFrame(frame) && pictures < 100) {
            ++pictures;
            stream->ReadSound(sound, 1024);
        }
        EXPECT_GE(pictures, c.fewestPictures);
        EXPECT_LE(pictures, c.mostPictures);
        // The stream ends one way or the other: its end or an error.
        stream->SetPosition(1000.0);
        int32_t code = 0;
        ASSERT_TRUE(stream->GetEvent(code));
        EXPECT_TRUE(code == plat::video::kEventComplete || code == plat::video::kEventErrorAbort ||
                    code == plat::video::kEventStreamErrorStopped)
            << code;
    }
}

TEST(MovieEncoder, RefusesWhatItCannotWrite) {
    struct Case {
        const char* what;
        int width, height, fps, frames, rate, channels;
    };
    const Case cases[] = {
        {"odd width", 65, 48, 10, 1, 44100, 0},        {"too small", 8, 8, 10, 1, 44100, 0},
        {"no pictures", 64, 48, 10, 0, 44100, 0},      {"no rate", 64, 48, 0, 1, 44100, 0},
        {"a rate MP2 lacks", 64, 48, 10, 1, 22050, 2}, {"three channels", 64, 48, 10, 1, 44100, 3},
    };
    for (const Case& c : cases) {
        MovieFormat movie{c.width, c.height, c.fps, c.frames, c.rate, c.channels};
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(plat::video::EncodeMovie(movie, Greys, {}, out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

} // namespace
