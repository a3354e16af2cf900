// Pictures of real numbers (.dds of half and single floats): one infinity or
// NaN anywhere, in any level, refuses the picture with one line naming the
// file; the largest finite values are kept as they are.
#include "tests/platform/image/ImageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace imgtest;
using plat::Image;

// The bytes of a number repeated: four of a float's bits, two of a half's.
Bytes F32(uint32_t bits, size_t times = 1) {
    Bytes b;
    for (size_t i = 0; i < times; ++i) Put32(b, bits);
    return b;
}
Bytes F16(uint32_t bits, size_t times = 1) {
    Bytes b;
    for (size_t i = 0; i < times; ++i) Put16(b, bits);
    return b;
}
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) Append(out, p);
    return out;
}

DdsHeader Floats(uint32_t fourCC, uint32_t w, uint32_t h, uint32_t mips = 1) {
    DdsHeader d;
    d.width = w;
    d.height = h;
    d.Mips(mips);
    d.pfFlags = 0x4;
    d.fourCC = fourCC;
    return d;
}

constexpr uint32_t kR32F = 114, kA32B32G32R32F = 116, kG16R16F = 112, kA16B16G16R16F = 113;
constexpr uint32_t kOne = 0x3F800000u, kHalfOne = 0x3C00u;

TEST(DdsRealNumbers, AnInfinityOrANanRefusesThePictureWithOneLine) {
    struct Case {
        const char* what;
        Bytes file;
    };
    const Case cases[] = {
        {"a NaN in R32F", DdsFile(Floats(kR32F, 1, 1), F32(0x7FC00000u))},
        {"minus infinity last of four", DdsFile(Floats(kR32F, 2, 2), Join({F32(kOne, 3), F32(0xFF800000u)}))},
        {"a NaN in the second level", DdsFile(Floats(kR32F, 2, 2, 2), Join({F32(kOne, 4), F32(0x7FC00001u)}))},
        {"an infinity in a colour", DdsFile(Floats(kA32B32G32R32F, 1, 1), Join({F32(kOne, 2), F32(0x7F800000u), F32(kOne)}))},
        {"a half infinity", DdsFile(Floats(kG16R16F, 2, 2), Join({F16(kHalfOne, 7), F16(0x7C00u)}))},
        {"a half NaN", DdsFile(Floats(kA16B16G16R16F, 2, 2), Join({F16(kHalfOne, 4), F16(0xFE01u), F16(kHalfOne, 11)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCatcher log;
        Image img;
        EXPECT_FALSE(Load(c.file, img, 0, "textures\\niebo.dds"));
        EXPECT_TRUE(img.Empty());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0], "Image textures\\niebo.dds: DDS picture of real numbers holds an infinity or a NaN");
    }
}

TEST(DdsRealNumbers, TheLargestFiniteNumbersAreKept) {
    const Bytes singles = Join({F32(0x7F7FFFFFu), F32(0xFF7FFFFFu), F32(0x00000001u), F32(0x80000000u)});
    const Bytes halves = Join({F16(0x7BFFu), F16(0xFBFFu), F16(0x0001u), F16(0x8000u)});
    for (const auto& [fourCC, payload] : {std::pair{kR32F, singles}, std::pair{kG16R16F, halves}}) {
        LogCatcher log;
        Image img;
        ASSERT_TRUE(Load(DdsFile(Floats(fourCC, 2, fourCC == kR32F ? 2 : 1), payload), img)) << fourCC;
        EXPECT_EQ(img.pixels, payload);
        EXPECT_TRUE(log.Lines().empty());
    }
}

} // namespace
