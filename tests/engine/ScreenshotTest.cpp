// The screenshot: which "zq_screenNNNN.bmp" of the data tree it takes (a
// device on the recording back end), the last one again when every name is
// taken, and on OpenGL a bitmap of the back buffer as it was drawn.
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/RequireGl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Puts marker files into a test tree, calls Engine.SaveScreenshot once and judges the result by
// reading the tree back. ShotName serves both the files put there and the ones looked for; it pads
// to four digits, so 7 gives zq_screen0007.bmp. The first three tests look at names and the
// leading "BM", while the OpenGL one decodes header and pixels through U32At. The outcome depends
// on the global g_pD3DInterface, so it has to be set, or known to be null, before the call.
std::string ShotName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "zq_screen%04d.bmp", n);
    return name;
}

// Gives 0 when fewer than four bytes are left, so a short file fails a comparison instead of being
// read past its end. The copy also copes with unaligned offsets such as 18 and 22.
uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST(Screenshot, TakesTheFirstFreeNameAndLeavesTheOthersAlone) {
    struct Case {
        const char* what;
        std::vector<int> taken;
        int expected;
    } cases[] = {
        {"an empty tree", {}, 0},
        {"a gap is filled", {0, 1, 3}, 2},
        {"the last free name", {}, 999},   // every name below it is taken (filled in below)
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Here expected doubles as a marker: 0 to 998 are taken, which leaves 999 as the only free
        // name of the thousand.
        if (c.expected == 999)
            for (int n = 0; n < 999; ++n) c.taken.push_back(n);
        test::ShellTree tree;
        test::ShellTree::InitRecordingDevice();
        ASSERT_NE(g_pD3DInterface, nullptr);
        for (int n : c.taken) tree.Write(ShotName(n), "old");

        Engine.SaveScreenshot();

        ASSERT_TRUE(tree.Exists(ShotName(c.expected)));
        EXPECT_EQ(tree.Read(ShotName(c.expected)).substr(0, 2), "BM");
        // Collects the names allowed to exist. For the gap case that is 0, 1, 2 and 3, so the
        // other 996 must be missing.
        std::set<int> written(c.taken.begin(), c.taken.end());
        for (int n : c.taken) EXPECT_EQ(tree.Read(ShotName(n)), "old") << ShotName(n);
        written.insert(c.expected);
        for (int n = 0; n < 1000; ++n)
            if (!written.count(n)) EXPECT_FALSE(tree.Exists(ShotName(n))) << ShotName(n);
        EXPECT_FALSE(tree.Exists(ShotName(c.expected) + ".tmp"));
    }
}

// When all 1000 names exist, the last one is used again.
TEST(Screenshot, EveryNameTakenReusesTheLast) {
    test::ShellTree tree;
    test::ShellTree::InitRecordingDevice();
    ASSERT_NE(g_pD3DInterface, nullptr);
    for (int n = 0; n < 1000; ++n) tree.Write(ShotName(n), "old");

    Engine.SaveScreenshot();

    EXPECT_EQ(tree.Read(ShotName(999)).substr(0, 2), "BM");
    for (int n : {0, 500, 998}) EXPECT_EQ(tree.Read(ShotName(n)), "old") << ShotName(n);
    EXPECT_FALSE(tree.Exists("zq_screen1000.bmp"));
    EXPECT_FALSE(tree.Exists(ShotName(999) + ".tmp"));
}

TEST(Screenshot, WithoutADeviceNothingIsWritten) {
    test::ShellTree tree;
    // No device is made here, so this also needs earlier tests to have left the global null.
    ASSERT_EQ(g_pD3DInterface, nullptr);
    Engine.SaveScreenshot();
    EXPECT_FALSE(tree.Exists(ShotName(0)));
    EXPECT_EQ(EngineTestAccess::Screenshots(), 1);   // the request is still counted
}

// ---- OpenGL ---------------------------------------------------------------------

// The drawing globals point at the test's device while it lives.
struct DeviceInGlobals {
    // Keeps a plain pointer, so the device must outlive this object; declaring it after the device
    // ensures that.
    explicit DeviceInGlobals(plat::gfx::Device* device) {
        g_pD3DInterface = device;
        device->GetBackBuffer(0, g_pMainRenderTarget);
    }
    ~DeviceInGlobals() {
        g_pMainRenderTarget = nullptr;
        g_pD3DInterface = nullptr;
    }
};

TEST(ScreenshotOnOpenGL, TheBitmapIsTheBackBufferTopRowFirstAtItsSize) {
    using namespace plat::gfx;
    test::AppTree tree;
    gfxtest::GlDevice gl(96, 64);
    REQUIRE_GL(gl);
    // Red everywhere, then blue in the top-left quarter.
    constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;
    ASSERT_EQ(gl.device->Clear(kClearTarget, kRed, 1.0f, 0), Result::Ok);
    // The viewport limits the next Clear to 48 by 32 pixels; without it blue would cover the whole
    // target.
    ASSERT_EQ(gl.device->SetViewport(Viewport{0, 0, 48, 32, 0.0f, 1.0f}), Result::Ok);
    ASSERT_EQ(gl.device->Clear(kClearTarget, kBlue, 1.0f, 0), Result::Ok);
    DeviceInGlobals globals(gl.device.get());

    Engine.SaveScreenshot();

    ASSERT_TRUE(tree.Exists(ShotName(0)));
    const std::string bmp = tree.Read(ShotName(0));
    // 54 is the 14-byte file header plus the 40-byte info header, which the reads below rely on.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const uint32_t width = U32At(bmp, 18), height = U32At(bmp, 22);
    EXPECT_EQ(width, 96u);
    EXPECT_EQ(height, 64u);
    // The bit count is a 16-bit field, so the cast drops the two bytes of the field after it.
    EXPECT_EQ(uint16_t(U32At(bmp, 28)), 24);
    // Rows are padded to a multiple of four bytes: 96 * 3 = 288 needs none, so the file has 54 +
    // 288 * 64 = 18486 bytes.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    ASSERT_EQ(bmp.size(), 54 + rowBytes * height);

    // Pixel counts per quarter; the file's rows run bottom-up.
    int blue[2][2] = {}, red[2][2] = {};
    for (uint32_t fileRow = 0; fileRow < height; ++fileRow) {
        const uint32_t y = height - 1 - fileRow;
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(bmp.data()) + 54 + fileRow * rowBytes + x * 3;
            const int top = y < height / 2 ? 1 : 0, left = x < width / 2 ? 1 : 0;
            // Pixels are stored blue, green, red, so p[0] is blue and p[2] is red.
            if (p[0] > 200 && p[1] < 50 && p[2] < 50) ++blue[top][left];
            if (p[2] > 200 && p[1] < 50 && p[0] < 50) ++red[top][left];
        }
    }
    // 1536 pixels; four such quarters make up all 96 * 64 = 6144, so no pixel may have another
    // colour.
    const int quarter = 48 * 32;
    EXPECT_EQ(blue[1][1], quarter);
    EXPECT_EQ(red[1][0], quarter);
    EXPECT_EQ(red[0][1], quarter);
    EXPECT_EQ(red[0][0], quarter);
}

} // namespace
