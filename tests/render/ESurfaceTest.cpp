// Off-screen pictures: names, scaling, the bitmap round trip, drawing.
#include "platform/image/BmpWriter.h"
#include "render/ESurface.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

// A picture whose left half is one colour and right half another.
std::string TwoColourBmp(uint32_t width, uint32_t height, uint32_t left, uint32_t right) {
    // The encoder is fed four bytes a pixel, blue first, with rows of width * 4 bytes, and writes
    // 24 bits a pixel, so the 255 in the fourth byte does not reach the file.
    std::vector<uint8_t> bgra;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // With an odd width the middle column takes the right colour, since width / 2 rounds
            // down.
            uint32_t c = x < width / 2 ? left : right;
            bgra.insert(bgra.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255});
        }
    std::vector<uint8_t> out;
    EXPECT_TRUE(plat::EncodeBmp(bgra.data(), width, height, width * 4, 24, out));
    // Built from iterators because the picture contains zero bytes, at which a C string would end.
    return std::string(out.begin(), out.end());
}

// The pixels come row by row, so (x, y) is at y * width + x. The tests mask with 0xFFFFFF because
// the top byte carries no colour in this format.
std::vector<uint32_t> Pixels(Device& device, const ESurface& s) {
    std::vector<uint32_t> px;
    EXPECT_EQ(device.ReadSurface(s.GetSurface(), px), Result::Ok);
    return px;
}

TEST(ESurface, RefusesNamesOutsideThePlainSet) {
    RenderTree tree;
    RecordingDevice device;
    // The picture exists, so "c:ok.bmp" is turned down for its form and not for want of a file,
    // and the plain name loads at the end.
    tree.Write("ok.bmp", TwoColourBmp(4, 4, 0xFF0000, 0x0000FF));
    ESurface s;
    for (const char* name : {"my picture.bmp", "c:ok.bmp", "..\\..\\ok.bmp"}) EXPECT_EQ(s.Load(name, 4, 4), -1) << name;
    EXPECT_EQ(s.GetSurface(), nullptr);
    // The log holds just the three refused names, in the order they were tried.
    EXPECT_EQ(tree.LogLines("!error.txt"),
              (std::vector<std::string>{"my picture.bmp", "c:ok.bmp", "..\\..\\ok.bmp"}));
    EXPECT_EQ(s.Load("ok.bmp", 4, 4), 0);
}

TEST(ESurface, PictureIsScaledToTheAskedSize) {
    RenderTree tree;
    RecordingDevice device(1024, 768);
    tree.Write("menu/loading.bmp", TwoColourBmp(1024, 768, 0xFF0000, 0x00FF00));
    ESurface s;
    ASSERT_EQ(s.Load("menu\\loading.bmp", 640, 480), 0);
    const SurfaceDesc& d = s.GetSurface()->GetDesc();
    EXPECT_EQ(d.width, 640u);
    EXPECT_EQ(d.height, 480u);
    EXPECT_EQ(d.format, Format::X8R8G8B8) << "the back buffer's format";
    EXPECT_EQ(d.pool, Pool::SystemMem);
    // The source rectangle covers the scaled picture, while the image info keeps the size found in
    // the file.
    EXPECT_EQ(s.GetSourceRect().right, 640);
    EXPECT_EQ(s.GetSourceRect().bottom, 480);
    EXPECT_EQ(s.GetImageInfo().width, 1024u);
    auto px = Pixels(*device, s);
    // Row 100, columns 10 and 630: both are far from the seam at column 320, where scaling may mix
    // the two colours.
    EXPECT_EQ(px[100 * 640 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[100 * 640 + 630] & 0xFFFFFF, 0x00FF00u);
}

TEST(ESurface, SaveAndLoadRoundTrip) {
    RenderTree tree;
    RecordingDevice device;
    tree.Write("pic.bmp", TwoColourBmp(8, 6, 0x336699, 0xCC8811));
    // Writing a file into it makes the save folder, which has to be there before Save is called.
    tree.Write("save/.keep", "");
    ESurface a;
    ASSERT_EQ(a.Load("pic.bmp", 8, 6), 0);
    a.Save("save\\thumb.bmp");
    EXPECT_TRUE(ConsoleHas("Save OK"));
    ASSERT_TRUE(tree.Exists("save/thumb.bmp"));

    ESurface b;
    ASSERT_EQ(b.Load("save\\thumb.bmp", 8, 6), 0);
    auto pa = Pixels(*device, a), pb = Pixels(*device, b);
    ASSERT_EQ(pa.size(), pb.size());
    for (size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i] & 0xFFFFFF, pb[i] & 0xFFFFFF) << i;
    // Compared with the colour first written, too: if red and blue were swapped the same way in
    // both surfaces, the loop above would not notice, but 0x336699 would read 0x996633.
    EXPECT_EQ(pb[0] & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(pb[7] & 0xFFFFFF, 0xCC8811u);

    ESurface empty;
    empty.Save("save\\none.bmp");   // nothing to save, nothing said
    EXPECT_FALSE(tree.Exists("save/none.bmp"));
}

// A good load comes first so there is a picture to lose. The failed one drops it, so DrawAt has
// nothing to copy and does not show the old picture.
TEST(ESurface, FailedLoadDrawsNothing) {
    RenderTree tree;
    RecordingDevice device;
    tree.Write("pic.bmp", TwoColourBmp(8, 8, 0xFF, 0xFF));
    ESurface s;
    ASSERT_EQ(s.Load("pic.bmp", 8, 8), 0);
    EXPECT_EQ(s.Load("missing.bmp", 8, 8), -1);
    EXPECT_EQ(s.GetSurface(), nullptr) << "a failed load leaves no surface";
    device->Calls().Clear();
    s.DrawAt(0, 0);
    EXPECT_EQ(device->Calls().Count(CallKind::UpdateSurface), 0u);
}

// The copy takes the stored rectangle as it is: a picture that does not fit
// the back buffer at its place is refused by the device and nothing of it is
// drawn.
TEST(ESurface, APictureThatDoesNotFitTheBackBufferIsNotDrawn) {
    // The width and height are what Load is asked to scale to; the file itself is 64 by 64 in each
    // case. The place plus the size must not pass 320 by 240: 300 + 20 just fits, 300 + 64 = 364
    // does not.
    struct Case {
        const char* what;
        int width, height, x, y;
        bool drawn;
    } cases[] = {
        {"fits at the corner", 320, 240, 0, 0, true},
        {"fits inside", 20, 40, 300, 200, true},
        {"wider than the screen", 400, 200, 0, 0, false},
        {"taller than the screen", 200, 300, 0, 0, false},
        {"hanging over the right edge", 64, 64, 300, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTree tree;
        RecordingDevice device(320, 240);
        tree.Write("big.bmp", TwoColourBmp(64, 64, 0xFF, 0xFF00));
        ESurface s;
        ASSERT_EQ(s.Load("big.bmp", c.width, c.height), 0);
        // Cleared after the load, so only the copy made by DrawAt is counted.
        device->Calls().Clear();
        s.DrawAt(c.x, c.y);
        // The device notes a copy only once it has taken it.
        EXPECT_EQ(device->Calls().Count(CallKind::UpdateSurface), c.drawn ? 1u : 0u);
    }
}

} // namespace
