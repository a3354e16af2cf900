// Effect files and blood-drop lists with damaged lines: a number that is not
// one, or that no effect could mean, refuses its line with one console line
// naming the file and the line, and nothing of that line is stored; the
// file's other lines, and the sample effects, are read as before.
#include "base/TextUtils.h"
#include "render/CFX.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using rendertest::RenderTree;

// The console's screen lines, oldest first, joined again where a long line
// was split over several.
std::string ConsoleText() {
    std::string text;
    // The lines are joined with nothing between them, so a message that was split in the middle of
    // a word can be found again.
    for (int i = 0; i < Console.kLines; ++i) text += Console.GetLine(i);
    return text;
}

// Whether the console's last refusal from the context is this one (the line
// from "ERROR in" up to its "refused").
std::string LastRefusal(const std::string& context) {
    const std::string text = ConsoleText();
    // The search runs from the end because earlier refusals may still be on the console. The
    // context is only the start of a name, so "CFX::" matches each function of that class.
    const size_t at = text.rfind("ERROR in " + context);
    if (at == std::string::npos) return "";
    const size_t end = text.find(" refused", at);
    // The 8 is the length of " refused", so the word itself is kept in the result. An empty result
    // means there was no refusal, which the tests of good files rely on.
    return end == std::string::npos ? text.substr(at) : text.substr(at, end + 8 - at);
}

TEST(FXDescriptionNumbers, ALineWithANumberNoEffectCanMeanIsRefusedAndTheRestOfTheFileRead) {
    // Here untouched is given the effect as read and tells whether the field of the damaged line
    // still has the value it had before that line.
    struct Case {
        const char* what;
        const char* line;     // the file's third line
        const char* refusal;  // what the console says of it, after "line 3: "
        std::function<bool(const strFXDesc&)> untouched;
    };
    const Case cases[] = {
        {"a life time of 1e30", "Life_Time 1e30", "Life_Time 1e+30 is not within -86400 .. 86400; line refused",
         [](const strFXDesc& d) { return d.lifeTime == 2.0f; }},
        {"a position out of the world", "Pos 1 2 3e38", "Pos 3e+38 is not within -1e+06 .. 1e+06; line refused",
         [](const strFXDesc& d) { return d.position == Vec3{}; }},
        {"a position of -2.1e9", "Pos -2.1e9 0 0", "Pos -2.1e+09 is not within",
         [](const strFXDesc& d) { return d.position == Vec3{}; }},
        {"a scale that is not a number", "Scale 24 nan 24", "Scale is not a number; line refused",
         [](const strFXDesc& d) { return d.scale == Vec3{}; }},
        {"a negative spread", "Vel_Rand -5 0 0", "Vel_Rand -5 is not within 0 .. 1e+06; line refused",
         [](const strFXDesc& d) { return d.velocityRandom == Vec3{}; }},
        {"a colour of junk", "Color 0.5 junk 1", "Color is not a number",
         [](const strFXDesc& d) { return d.color == Vec3{}; }},
        {"an infinite gravity", "Gravity inf", "Gravity is not a number",
         [](const strFXDesc& d) { return d.gravity == 0.0f; }},
        {"a gravity past any float", "Gravity 1e999", "Gravity 1.79769e+308 is not within",
         [](const strFXDesc& d) { return d.gravity == 0.0f; }},
        {"an explosion of 1e9", "Explosion_Power 1e9", "Explosion_Power 1e+09 is not within 0 .. 10000",
         [](const strFXDesc& d) { return d.explosionPower == 0.0f; }},
        {"a negative disappear distance", "Disappear_Distance -100", "Disappear_Distance -100 is not within",
         [](const strFXDesc& d) { return d.disappearDistance == 0.0f; }},
        {"a spin of 1e12 degrees a second", "Spinning_Speed 1e12", "Spinning_Speed 1e+12 is not within",
         [](const strFXDesc& d) { return d.spinSpeed == 0.0f; }},
        {"a child after 4.29e9 s", "After 4.29e9 iskra 0", "child's time 4.29e+09 is not within 0 .. 86400",
         [](const strFXDesc& d) { return d.afterName[0][0] == 0 && d.afterTime[0] == 0.0f; }},
        {"a child with a negative spread", "Every 0.5 iskra -1", "child's spread -1 is not within",
         [](const strFXDesc& d) { return d.everyName[0][0] == 0 && d.everyPeriod[0] == 0.0f; }},
        {"a child's time of junk", "Every soon iskra 0", "child's time is not a number",
         [](const strFXDesc& d) { return d.everyName[0][0] == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTree tree;
        // Good lines stand on both sides of the damaged one: Type and Life_Time before it, Grow
        // after it. The effect is then looked up by its file name without the extension.
        tree.Write("afx/zepsuty.afx", std::string("Type Sprite\nLife_Time 2\n") + c.line + "\nGrow 0.5\n");
        FX.ReadAllDescriptions();
        const strFXDesc* d = FX.FindDescription("zepsuty");
        ASSERT_NE(d, nullptr) << "the file itself is read";
        EXPECT_EQ(d->type, FX_SPRITE);
        EXPECT_EQ(d->grow, 0.5f) << "the line after the refused one is read";
        EXPECT_TRUE(c.untouched(*d)) << "nothing of the refused line is stored";
        // rfind with position 0 matches only at the start, so this asks whether the refusal begins
        // with the expected text. Some refusals in the table are therefore cut short.
        EXPECT_EQ(LastRefusal("CFX::ReadDescription").rfind(
                      std::string("ERROR in CFX::ReadDescription: afx\\zepsuty.afx, line 3: ") + c.refusal, 0),
                  0u)
            << LastRefusal("CFX::ReadDescription");
    }
}

// The counterpart of the test above: values at the limits or unusual in sign must pass. The limits
// belong to the range, so a position of exactly 1e6 is taken; scale, life time and damage may be
// negative, a period may be 0, and a colour part may exceed 1.
TEST(FXDescriptionNumbers, EveryKeyTakesTheWholeRangeItCanMean) {
    RenderTree tree;
    tree.Write("afx/brzeg.afx",
               "Pos -1e6 1e6 0\n"
               "Vel 0 0 -1e6\n"
               "Scale -2 1 1\n"
               "Life_Time -1\n"
               "Accelerate_Coef -9\n"
               "Hurt_Player -5\n"
               "Spinning_Speed -400\n"
               "Disappear_Distance 0\n"
               "Every 0 iskra 0\n"
               "Color 2 0 1\n"
               "Move false\n"
               "Pos_Rand\n");   // an empty vector reads 0
    FX.ReadAllDescriptions();
    const strFXDesc* d = FX.FindDescription("brzeg");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->position, (Vec3{-1e6f, 1e6f, 0}));
    EXPECT_EQ(d->velocity, (Vec3{0, 0, -1e6f}));
    EXPECT_EQ(d->scale, (Vec3{-2, 1, 1}));
    EXPECT_EQ(d->lifeTime, -1.0f);
    // Accelerate_Coef is stored under the name deceleration with its sign unchanged.
    EXPECT_EQ(d->deceleration, -9.0f);
    EXPECT_EQ(d->hurtPlayer, -5.0f);
    EXPECT_EQ(d->spinSpeed, -400.0f);
    EXPECT_STREQ(d->everyName[0], "iskra");
    EXPECT_EQ(d->color, (Vec3{2, 0, 1}));
    // This is what rules out a silent loss: a field left at zero could look right, but a refused
    // line would have left its message.
    EXPECT_EQ(LastRefusal("CFX::ReadDescription"), "");
}

TEST(FXDescriptionNumbers, TheSampleEffectsAreReadWithoutARefusal) {
    RenderTree tree;
    // The path is set by the build. The files are copied into the test's own tree and read there,
    // not in the source folder.
    const std::filesystem::path data = ZORV_SOURCE_DATA_DIR;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(data / "afx"))
        if (e.path().extension() == ".afx") {
            tree.Write("afx/" + e.path().filename().string(), test::ReadWholeFile(e.path()));
            ++files;
        }
    for (const char* list : {"scripts/BloodDrops.txt", "scripts/BloodDropsOF.txt"})
        tree.Write(list, test::ReadWholeFile(data / list));
    FX.ReadAllDescriptions();
    int read = 0;
    // A cache slot with an empty name is unused, so counting the named ones gives the number of
    // effects read, which must match the files copied.
    for (const strFXDesc& d : FX.m_Cache) read += d.name[0] != 0;
    EXPECT_EQ(read, files);
    // No separate read of the blood lists is made here, so ReadAllDescriptions is expected to fill
    // them as well.
    EXPECT_GT(FX.m_nBloodDrops, 0);
    EXPECT_GT(FX.m_nBloodStains, 0);
    // The short context takes in refusals from the effect reader and from the blood lists alike.
    EXPECT_EQ(LastRefusal("CFX::"), "");
}

// Names with control bytes are refused because they would later be used as file names and shown as
// text; 0x7F counts as one too, and so does the escape byte in the second list.
TEST(FXBloodDropNames, ALineOfControlBytesIsRefusedAndTheOthersKept) {
    RenderTree tree;
    tree.Write("scripts/BloodDrops.txt", std::string("krew1.tga\n\x01\x02\x7f\x03.tga\nkrew2.tga\n"));
    tree.Write("scripts/BloodDropsOF.txt", std::string("plama1.tga\nplama\x1b[2J.tga\n"));
    FX.ReadBloodDrops();
    ASSERT_EQ(FX.m_nBloodDrops, 2);
    EXPECT_STREQ(FX.m_BloodDrops[0], "krew1.tga");
    EXPECT_STREQ(FX.m_BloodDrops[1], "krew2.tga");
    ASSERT_EQ(FX.m_nBloodStains, 1);
    EXPECT_STREQ(FX.m_BloodStains[0], "plama1.tga");
    // The whole console is searched because two refusals are expected, one for each list, and
    // LastRefusal would give only the newer.
    const std::string text = ConsoleText();
    EXPECT_NE(text.find("ERROR in CFX::ReadBloodDrops: scripts\\BloodDrops.txt, line 2: the name holds a control "
                        "character; line refused"),
              std::string::npos);
    EXPECT_NE(text.find("ERROR in CFX::ReadBloodDrops: scripts\\BloodDropsOF.txt, line 2: the name holds a control "
                        "character; line refused"),
              std::string::npos);
}

} // namespace
