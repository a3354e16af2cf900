// Bitmap fonts on the recording device: the glyph map and widths rules, text
// layout and measuring, prebuilt text, the text state, the layout scaling.
#include "tests/render/RenderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace rendertest;

// A font whose grid has "ABC" in row 0, "abc" in row 1 and the code page 1250
// letter 0xB9 at the start of row 2; widths 30 31 32 for row 0, an empty line
// for row 1.
constexpr const char* kGlyphs = "ABC\nabc\n\xB9x\n";
// Each line pairs with the same line of kGlyphs, and a blank line still counts as a row. The
// loader stores 30 31 32 as 31 31 32, the blank row as 1 for 'a' and 32 for 'b', and 16 8 as 17 9.
constexpr const char* kWidths = "30 31 32\n\n16 8\n";
constexpr float kSize = 20.0f;       // glyph height
// The cell is kSize * kFactor = 10 pixels wide, and a stored width w moves the pen by 10 * w / 32.
// The positions expected in the tests below follow from this.
constexpr float kFactor = 0.5f;      // glyph width 10
// A glyph's index in the font's tables.
constexpr size_t Code(char c) { return static_cast<unsigned char>(c); }

// The members are built in the order tree, device and are destroyed the other way round, so the
// device goes while the tree still stands.
class EFontTest : public ::testing::Test {
protected:
    // The three files must be written before the loads that read them. EFont.Init finds none of
    // its own fonts here, so slot 0 is still free for LoadFont, which leaves a loaded slot alone.
    void SetUp() override {
        tree.WriteTga("misc/fonts/test.tga", 16, 16);
        tree.Write("misc/fonts/test.txt", kGlyphs);
        tree.Write("misc/fonts/test_s.txt", kWidths);
        Renderer.Init();
        EFont.Init();   // no font files in this tree: only the shared buffer
        EFont.LoadFont(0, "test.tga", "misc\\fonts\\test.txt", kSize, kFactor);
        // The widths carry no letters of their own, so the glyph file is passed again to tell
        // which letter each number belongs to.
        EFont.LoadGlyphWidths(0, "misc\\fonts\\test_s.txt", "misc\\fonts\\test.txt");
        ASSERT_TRUE(EFont.GetFont(0).m_bLoaded);
        EFont.SetRenderStates();   // the FVF the draws read their vertices with
    }
    // The shared buffer's vertices as last written.
    std::vector<TLVertex> Shared(size_t glyphs) const {
        // A glyph is two unindexed triangles, six vertices, so glyph n starts at v[6 * n]. In a
        // glyph, vertex 0 is the top left, 1 the bottom left, and 2 and 4 lie on the right edge.
        std::vector<TLVertex> v(glyphs * 6);
        // The copy starts at the front of the buffer, where the last draw put its first glyph.
        // Pass no more glyphs than that draw wrote, or the tail holds something else.
        std::memcpy(v.data(), EFont.GetSharedBuffer()->Bytes().data(), v.size() * sizeof(TLVertex));
        return v;
    }
    RenderTree tree;
    RecordingDevice device;
};

// The texture is a grid of 16 by 16 cells: u is column / 16 and v is row / 16, so 'C' in column 2
// of row 0 has u = 2 / 16. A byte that the glyph file does not name gets kMissing as its u.
TEST_F(EFontTest, GlyphMapAndWidthRules) {
    const strFont& f = EFont.GetFont(0);
    EXPECT_EQ(f.u[Code('A')], 0.0f);
    EXPECT_EQ(f.v[Code('A')], 0.0f);
    EXPECT_EQ(f.u[Code('C')], 2.0f / 16);
    EXPECT_EQ(f.v[Code('b')], 1.0f / 16);
    EXPECT_EQ(f.u[0xB9], 0.0f);
    EXPECT_EQ(f.v[0xB9], 2.0f / 16);
    EXPECT_EQ(f.u[Code('?')], strFont::kMissing);
    EXPECT_EQ(f.width[Code('A')], 31.0f) << "below 31: one more";
    EXPECT_EQ(f.width[Code('B')], 31.0f);
    EXPECT_EQ(f.width[Code('C')], 32.0f);
    EXPECT_EQ(f.width[Code('a')], 1.0f) << "an empty widths line gives the row's first glyph 0 + 1";
    // Only the first glyph of an empty widths line falls to 1; the ones after it get the full cell
    // of 32.
    EXPECT_EQ(f.width[Code('b')], 32.0f);
    EXPECT_EQ(f.width[0xB9], 17.0f);
    EXPECT_EQ(f.width[Code('x')], 9.0f);
}

// Only the start of the string is cut to whole pixels: (10.7, 5.2) becomes (10, 5). The pen then
// moves in fractions, so 'B' starts at 10 + 10 * 31 / 32 = 19.6875.
TEST_F(EFontTest, ImmediateTextStartsOnWholePixels) {
    device->Calls().Clear();
    EFont.DrawText("ABC", 10.7f, 5.2f, 0xFF102030, 0, 1.0f, false, false);
    EXPECT_EQ(device->Calls().Texts({CallKind::Draw}), std::vector<std::string>{"DrawPrimitive TRIANGLELIST 0 6"});
    auto v = Shared(3);
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[0].y, 5.0f);
    EXPECT_EQ(v[1].y, 25.0f);
    EXPECT_EQ(v[2].x, 20.0f);
    EXPECT_FLOAT_EQ(v[6].x, 10.0f + 10.0f * 31 / 32);
    // The offset of 'C' is the sum of the stored widths of 'A' and 'B', 31 + 31 = 62.
    EXPECT_FLOAT_EQ(v[12].x, 10.0f + 10.0f * 62 / 32);
    EXPECT_EQ(v[0].color, 0xFF102030u);
    // Cell insets of immediate text.
    EXPECT_FLOAT_EQ(v[12].u, 2.0f / 16 + 1.0f / 512);
    // Only the left and top edges are moved in, by 1 / 512. The right and bottom edges lie exactly
    // on the next cell's border.
    EXPECT_FLOAT_EQ(v[14].u, 3.0f / 16);
    EXPECT_FLOAT_EQ(v[12].v, 1.0f / 512);
    EXPECT_FLOAT_EQ(v[13].v, 1.0f / 16);
    // The stored widths 31 + 31 + 32 make 94, which is 29.375 pixels.
    EXPECT_FLOAT_EQ(EFont.GetTextWidth("ABC", 0, 1.0f), 10.0f * 94 / 32);
}

// Prebuilt text differs from DrawText in two ways: the pen keeps its fraction, and the cell insets
// are 1 / 256 on the left and 1 / 512 beyond the cell on the right. Scale 2 makes the cell 20 by
// 40 pixels.
TEST_F(EFontTest, PrebuiltTextKeepsThePenAndItsOwnInsets) {
    EText* t = EFont.CreateText("AB", 10.7f, 5.2f, 0xFFFFFFFF, 0, 2.0f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_nGlyphs, 2u);
    std::vector<TLVertex> v(12);
    // The vertices come from the text's own buffer and not from the shared one, so later DrawText
    // calls do not overwrite them.
    std::memcpy(v.data(), t->m_pVB->Bytes().data(), sizeof(TLVertex) * v.size());
    EXPECT_FLOAT_EQ(v[0].x, 10.7f);
    EXPECT_FLOAT_EQ(v[0].y, 5.2f);
    EXPECT_FLOAT_EQ(v[1].y, 5.2f + 40.0f);
    EXPECT_FLOAT_EQ(v[6].x, 10.7f + 20.0f * 31 / 32);
    EXPECT_FLOAT_EQ(v[0].u, 1.0f / 256);
    EXPECT_FLOAT_EQ(v[2].u, 1.0f / 16 + 1.0f / 512);
    device->Calls().Clear();
    EFont.RenderText(t);
    EXPECT_EQ(device->Calls().Texts({CallKind::Draw}), std::vector<std::string>{"DrawPrimitive TRIANGLELIST 0 4"});
    EFont.DeleteText(t);
    // Null is accepted by both calls, so a caller may pass on the result of a CreateText that gave
    // nothing.
    EFont.RenderText(nullptr);
    EFont.DeleteText(nullptr);
    // A string without a single known glyph still yields an object, with no glyphs and no draw,
    // and it must be deleted like any other. An empty string or an unloaded slot yields null
    // instead.
    EText* empty = EFont.CreateText("???", 0, 0, 0, 0, 1.0f);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->m_nGlyphs, 0u) << "nothing in the font";
    device->Calls().Clear();
    EFont.RenderText(empty);
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 0u);
    EFont.DeleteText(empty);
    EXPECT_EQ(EFont.CreateText("", 0, 0, 0, 0, 1.0f), nullptr);
    EXPECT_EQ(EFont.CreateText("A", 0, 0, 0, 3, 1.0f), nullptr) << "slot not loaded";
}

// An unknown character takes no room: in "A?B" the 'B' stands at 9.6875, right after 'A', and the
// measured width is that of "AB", 19.375. Drawing and measuring have to agree on this, or aligned
// text would shift.
TEST_F(EFontTest, MissingGlyphsAreSkippedWithoutAdvance) {
    EFont.DrawText("A?B", 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    auto v = Shared(2);
    EXPECT_FLOAT_EQ(v[6].x, 10.0f * 31 / 32);
    EXPECT_FLOAT_EQ(EFont.GetTextWidth("A?B", 0, 1.0f), 10.0f * 62 / 32);
    // Cleared once for the four calls below, so the single count at the end covers unknown glyphs,
    // the empty string, null and a slot with no font.
    device->Calls().Clear();
    EFont.DrawText("???", 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    EFont.DrawText("", 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    EFont.DrawText(nullptr, 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    EFont.DrawText("A", 0, 0, 0xFFFFFFFF, 8, 1.0f, false, false);
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 0u);
    EXPECT_EQ(EFont.GetTextWidth("A", 8, 1.0f), 0.0f);
}

// 'C' has the full width of 32, so each glyph moves the pen by exactly 10 pixels. Of 300
// characters 255 are drawn, which makes 510 triangles, while the measured width counts 254 of
// them: 2540 pixels.
TEST_F(EFontTest, AtMost255GlyphsAString) {
    std::string text(300, 'C');
    device->Calls().Clear();
    EFont.DrawText(text.c_str(), 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    EXPECT_EQ(device->Calls().Texts({CallKind::Draw}), std::vector<std::string>{"DrawPrimitive TRIANGLELIST 0 510"});
    EXPECT_FLOAT_EQ(EFont.GetTextWidth(text.c_str(), 0, 1.0f), 254 * 10.0f);
    EXPECT_FLOAT_EQ(Shared(255)[254 * 6].x, 254 * 10.0f) << "the last glyph stands at the measured width";
}

TEST_F(EFontTest, AlignmentUsesTheMeasuredWidth) {
    // The coefficient scales both sides of the cell: 10 by 20 becomes 15 by 30. It is set before
    // measuring because the measured width takes it in as well.
    GameSettings.FontSizeCoef = 1.5f;
    const float width = EFont.GetTextWidth("CC", 0, 1.0f);
    EXPECT_FLOAT_EQ(width, 2 * 15.0f);
    // The first flag centres the text on x: the pen starts at 100 - 30 / 2 = 85 and the right
    // edge, vertex 10, falls at 115. The second flag, used further down, right-aligns it, so that
    // edge falls on 100.
    EFont.DrawText("CC", 100.0f, 0, 0xFFFFFFFF, 0, 1.0f, true, false);
    auto v = Shared(2);
    EXPECT_EQ(v[0].x, 85.0f);
    EXPECT_EQ(v[10].x, 115.0f) << "the middle of the string lies on x";
    EXPECT_EQ(v[1].y, 30.0f);
    EFont.DrawText("CC", 100.0f, 0, 0xFFFFFFFF, 0, 1.0f, false, true);
    EXPECT_EQ(Shared(2)[10].x, 100.0f);
}

TEST_F(EFontTest, WidthsBeyondTheScreenPutTheTextOffIt) {
    // Four glyphs 1e8 times their size right-aligned at x = 100: the pen
    // starts 3.9e9 pixels to the left, beyond what an int holds.
    const float scale = 1.0e8f;
    // Four advances of 9.6875 at scale 1e8 give 3.875e9, while a 32-bit int ends near 2.147e9.
    const float width = EFont.GetTextWidth("AAAA", 0, scale);
    EXPECT_FLOAT_EQ(width, 4 * 10.0f * 31.0f / 32 * scale);
    device->Calls().Clear();
    EFont.DrawText("AAAA", 100.0f, 0, 0xFFFFFFFF, 0, scale, false, true);
    EXPECT_EQ(device->Calls().Texts({CallKind::Draw}), std::vector<std::string>{"DrawPrimitive TRIANGLELIST 0 8"});
    // The start is cut to a whole pixel as a float. Going through an int would be undefined for
    // this value, and the text could land back on the screen.
    EXPECT_EQ(Shared(4)[0].x, std::trunc(100.0f - width));
}

// A widths line is taken whole or not at all. The slot is loaded already, so a refused row keeps
// the widths that SetUp gave it, while the good rows of the same file replace theirs.
TEST_F(EFontTest, AWidthsLineNoCellCanMeanIsRefusedAndItsGlyphsKeepTheirs) {
    struct Case {
        const char* what;
        const char* widths;   // the file's first line: the widths of A, B and C
        const char* refusal;  // the console's words after "line 1: "
    };
    // The last number is held at the largest int before it is checked, so the message shows
    // 2.14748e+09 and not the digits in the file.
    const Case cases[] = {
        {"wider than the cell", "30 2000000000 32", "glyph width 2e+09 is not within 0 .. 32"},
        {"negative", "30 -4 32", "glyph width -4 is not within 0 .. 32"},
        {"junk", "30 wide 32", "glyph width is not a number"},
        {"past any int", "99999999999", "glyph width 2.14748e+09 is not within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Write("misc/fonts/bad_s.txt", std::string(c.widths) + "\n\n7\n");
        EFont.LoadGlyphWidths(0, "misc\\fonts\\bad_s.txt", "misc\\fonts\\test.txt");
        const strFont& f = EFont.GetFont(0);
        EXPECT_EQ(f.width[Code('A')], 31.0f) << "the refused row keeps its widths";
        EXPECT_EQ(f.width[Code('C')], 32.0f);
        EXPECT_EQ(f.width[0xB9], 8.0f) << "the rows after it are read";
        std::string text;
        // A long message is split over several screen lines, so they are joined without a
        // separator before the search.
        for (int i = 0; i < Console.kLines; ++i) text += Console.GetLine(i);
        const std::string start =
            std::string("ERROR in EFont::LoadGlyphWidths: misc\\fonts\\bad_s.txt, line 1: ") + c.refusal;
        // Messages of earlier cases are still on the console, so the search runs from the end to
        // find the newest.
        const size_t at = text.rfind(start);
        ASSERT_NE(at, std::string::npos) << text;
        // The first semicolon after the message's start must open "; line refused". This also
        // checks the end of a message whose expected text in the table stops early.
        EXPECT_EQ(text.find("; line refused", at), text.find(';', at));
    }
}

// Where char is signed, 0xB9 is -71 and would index in front of the tables. As an unsigned byte it
// is 185 and finds row 2. In "\xB9x" the escape ends at the 'x', which is no hex digit, so the
// string has two characters.
TEST_F(EFontTest, HighBytesIndexTheTableUnsigned) {
    EFont.DrawText("\xB9", 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    auto v = Shared(1);
    EXPECT_FLOAT_EQ(v[0].v, 2.0f / 16 + 1.0f / 512);
    EXPECT_FLOAT_EQ(EFont.GetTextWidth("\xB9x", 0, 1.0f), 10.0f * (17 + 9) / 32);
}

TEST_F(EFontTest, TextStateAndItsEmptyRestore) {
    device->Calls().Clear();
    EFont.SetRenderStates();
    uint32_t value = 0;
    device->GetSamplerState(0, SamplerState::MagFilter, &value);
    EXPECT_EQ(value, kTexfNone);
    device->GetSamplerState(1, SamplerState::MipFilter, &value);
    EXPECT_EQ(value, kTexfNone);
    EXPECT_EQ(device->GetRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device->GetRenderState(RenderState::AlphaTestEnable), 0u);
    EXPECT_EQ(device->GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(device->GetRenderState(RenderState::CullMode), kCullNone);
    EXPECT_EQ(device->GetFVF(), 0x144u);
    device->GetTextureStageState(3, TextureStageState::ColorOp, &value);
    EXPECT_EQ(value, kTopDisable);
    EFont.SetFiltering(true);
    device->GetSamplerState(1, SamplerState::MinFilter, &value);
    EXPECT_EQ(value, kTexfLinear);
    // RestoreRenderStates is expected to make no device call at all, so the text state stays set
    // until the next drawer sets its own.
    size_t calls = device->Calls().All().size();
    EFont.RestoreRenderStates();
    EXPECT_EQ(device->Calls().All().size(), calls);
}

// Loading into a loaded slot changes nothing, so the size stays 20 and not 99; Release has to come
// first. Release also puts kMissing back into the glyph table.
TEST_F(EFontTest, ReleaseUnloadsAndALoadedSlotIsKept) {
    EFont.LoadFont(0, "other.tga", "misc\\fonts\\test.txt", 99.0f, 1.0f);
    EXPECT_EQ(EFont.GetFont(0).m_fSize, kSize) << "a loaded slot is left alone";
    EFont.Release();
    EXPECT_FALSE(EFont.IsLoaded());
    EXPECT_FALSE(EFont.GetFont(0).m_bLoaded);
    EXPECT_EQ(EFont.GetFont(0).u[Code('A')], strFont::kMissing);
    device->Calls().Clear();
    EFont.DrawText("ABC", 0, 0, 0xFFFFFFFF, 0, 1.0f, false, false);
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 0u);
}

TEST_F(EFontTest, FailedFontsStayUnloadedWithTraceLines) {
    // Set before the loads, since the lines looked for below are written while they run. Slot 1
    // fails for want of a glyph file and slot 2 for want of a texture; slot 0 is already taken.
    GameSettings.raporttechs = true;
    EFont.LoadFont(1, "test.tga", "misc\\fonts\\none.txt", kSize, kFactor);
    EFont.LoadFont(2, "none.tga", "misc\\fonts\\test.txt", kSize, kFactor);
    EXPECT_FALSE(EFont.GetFont(1).m_bLoaded);
    EXPECT_FALSE(EFont.GetFont(2).m_bLoaded);
    auto lines = tree.LogLines("!techs.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: No description file!"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: Find font texture failed!"), lines.end());
}

// The three fonts laid out for the screen size: sizes scale with the width.
TEST(EFontInit, SizesFollowTheLayoutScale) {
    // This test does without the fixture because Init itself must find the three fonts, so their
    // files have to exist before it runs.
    RenderTree tree;
    RecordingDevice device(800, 600);
    for (const char* name : {"system", "hand", "neat"}) {
        tree.WriteTga(std::string("misc/fonts/") + name + ".tga", 16, 16);
        tree.Write(std::string("misc/fonts/") + name + ".txt", kGlyphs);
        tree.Write(std::string("misc/fonts/") + name + "_s.txt", kWidths);
    }
    GameSettings.screenwidth = 800;
    GameSettings.screenheight = 600;
    // The scale must be set before Init, which stores the scaled size in the font: 800 / 1024 =
    // 0.78125 turns 20 into 15.625 and 33 into 25.78125. The width factor is not scaled.
    GameSettings.m_fScaleX = 800.0f / 1024.0f;
    GameSettings.m_fScaleY = 600.0f / 768.0f;
    Renderer.Init();
    EFont.Init();
    ASSERT_TRUE(EFont.IsLoaded());
    EXPECT_FLOAT_EQ(EFont.GetFont(0).m_fSize, 20.0f * 800 / 1024);
    EXPECT_FLOAT_EQ(EFont.GetFont(0).m_fWidthFactor, 0.55f);
    EXPECT_FLOAT_EQ(EFont.GetFont(1).m_fSize, 33.0f * 800 / 1024);
    EXPECT_FLOAT_EQ(EFont.GetFont(2).m_fWidthFactor, 0.5f);
    EXPECT_EQ(EFont.GetFont(2).width[Code('A')], 31.0f);
    // A 1024-grid width of 512 is half the screen at any size.
    EXPECT_FLOAT_EQ(512.0f * GameSettings.m_fScaleX, 400.0f);
    // 'C' fills the whole cell, so its width is size times factor: 15.625 * 0.55 = 8.59375.
    EXPECT_FLOAT_EQ(EFont.GetTextWidth("C", 0, 1.0f), 20.0f * 800 / 1024 * 0.55f);
}

// The fonts the build makes into data/ load and know every printable byte.
TEST(EFontInit, SampleFontsLoad) {
    RenderTree tree;
    RecordingDevice device;
    tree.CopySampleFonts();
    GameSettings.m_fScaleX = 1.0f;
    Renderer.Init();
    EFont.Init();
    for (unsigned slot = 0; slot < 3; ++slot) {
        const strFont& f = EFont.GetFont(slot);
        ASSERT_TRUE(f.m_bLoaded) << slot;
        for (int c = 0x21; c < 0x7F; ++c) {
            EXPECT_LE(f.u[c], 1.0f) << slot << " byte " << c;
            // The first glyph of an empty widths line would get 1, so a larger value is asked for.
            EXPECT_GT(f.width[c], 1.0f) << slot << " byte " << c;
        }
        EXPECT_EQ(f.u[0x41], 1.0f / 16);   // 'A': column 1 of row 4
        EXPECT_EQ(f.v[0x41], 4.0f / 16);
        EXPECT_LE(f.u[0xB9], 1.0f) << "the Polish letters are there";
        EXPECT_GT(EFont.GetTextWidth("Zorv", slot, 1.0f), 0.0f);
    }
    EXPECT_FALSE(Engine.QuitRequested());
}

} // namespace
