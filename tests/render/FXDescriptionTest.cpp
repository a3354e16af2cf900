// Effect descriptions: the "afx" files as the cache reads them at world entry
// (zero defaults, keys, booleans, type words, children), name lookup, the two
// blood-drop lists and the list of live effects written when the table fills.
#include "base/TextUtils.h"
#include "render/CFX.h"
#include "tests/render/RenderTestSupport.h"

#include <string>
#include <vector>

namespace {

using rendertest::ConsoleHas;
using rendertest::RenderTree;

// Looks the entry up and hands back a reference, so the tests can read fields without a null check
// of their own. A miss is recorded as a failure, but a non-fatal one: the caller then goes on with
// a default-built entry, which is static so that the reference outlives this call.
const strFXDesc& Described(const char* name) {
    const strFXDesc* d = FX.FindDescription(name);
    EXPECT_NE(d, nullptr) << name;
    static const strFXDesc none;
    return d ? *d : none;
}

TEST(FXDescriptions, AFileSetsOnlyWhatItSaysOnAZeroedEntryWithTheIdentityOrientation) {
    RenderTree tree;
    // One key is given and nothing else, so each other value checked below has to come from how
    // the reader prepares the entry before it parses the first line.
    tree.Write("afx/spark1.afx", "Type Spark\n");
    FX.ReadAllDescriptions();
    const strFXDesc& d = Described("spark1");
    EXPECT_STREQ(d.name, "spark1");
    EXPECT_EQ(d.type, FX_SPARK);
    // Not the code defaults: zero size, black, no life.
    EXPECT_EQ(d.scale, (Vec3{0, 0, 0}));
    EXPECT_EQ(d.color, (Vec3{0, 0, 0}));
    EXPECT_EQ(d.lifeTime, 0.0f);
    EXPECT_EQ(d.spinSpeed, 0.0f);
    // Silence in the file does not mean 0 here: this field is expected as 1 in the same entry
    // whose sizes, colour and times are zero.
    EXPECT_EQ(d.objectFlags, 1u);
    // A real orientation, for meshes and turned velocities started without one.
    EXPECT_EQ(d.orientation, ERotation{});
}

TEST(FXDescriptions, EveryKeyOfAFullFileReachesItsField) {
    RenderTree tree;
    // The text mixes forms the reader has to accept: a tab instead of a blank after Vel, an empty
    // line in the middle, a lower-case key, and the word true in three spellings. The last line
    // starts with a word that is no key and must not disturb the entry.
    tree.Write("afx/Dym.afx",
               "Type Sprite\n"
               "Filename textures\\smoke puff.tga\n"
               "Scale 24.000000 24.000000 24.000000\n"
               "Scale_Rand 1 2 3\n"
               "Pos 4 5 6\n"
               "Pos_Rand 7 8\n"
               "Vel\t9 10 11\n"
               "Vel_Rand 12 13 14\n"
               "Color 0.5 0.25 1\n"
               "Hurt_Player 15\n"
               "Explosion_Power 16\n"
               "Life_Time 2.5\n"
               "Life_Time_Rand 0.5\n"
               "Gravity 296\n"
               "Grow 0.125\n"
               "Disappear_Distance 3000\n"
               "FadeIn_Time 0.25\n"
               "\n"
               "Spinning_Sprite true\n"
               "Spinning_Speed 45\n"
               "Spinning_Speed_Rand 5\n"
               "Accelerate_After 1\n"
               "Accelerate_Coef 2\n"
               "Accelerate_For 3\n"
               "move TRUE\n"
               "Fade_Out True\n"
               "Additive true\n"
               "Multiply true\n"
               "Light_Sprite true\n"
               "Use_Rotation true\n"
               "Flat_Rotation true\n"
               "Comment lines of any other word are passed over\n");
    FX.ReadAllDescriptions();
    const strFXDesc& d = Described("dym");   // found ignoring case
    EXPECT_STREQ(d.name, "Dym");
    EXPECT_EQ(d.type, FX_SPRITE);
    EXPECT_STREQ(d.file, "textures\\smoke puff.tga");   // the whole rest, blanks included
    EXPECT_EQ(d.scale, (Vec3{24, 24, 24}));
    EXPECT_EQ(d.scaleRandom, (Vec3{1, 2, 3}));
    EXPECT_EQ(d.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(d.positionRandom, (Vec3{7, 8, 0}));   // a missing number reads as 0
    EXPECT_EQ(d.velocity, (Vec3{9, 10, 11}));
    EXPECT_EQ(d.velocityRandom, (Vec3{12, 13, 14}));
    EXPECT_EQ(d.color, (Vec3{0.5f, 0.25f, 1}));
    // Thirteen single numbers are compared in one go, so the order here must match the expected
    // list. The values all differ, which makes two exchanged keys fail. The three Accelerate keys
    // land in the decelerate fields: After 1 in decelerateAfter, Coef 2 in deceleration, For 3 in
    // decelerateFor.
    const std::vector<float> floats = {d.hurtPlayer, d.explosionPower, d.lifeTime, d.lifeTimeRandom,
                                       d.gravity, d.grow, d.disappearDistance, d.fadeInTime,
                                       d.spinSpeed, d.spinSpeedRandom, d.decelerateAfter, d.deceleration,
                                       d.decelerateFor};
    EXPECT_EQ(floats, (std::vector<float>{15, 16, 2.5f, 0.5f, 296, 0.125f, 3000, 0.25f, 45, 5, 1, 2, 3}));
    // Additive and multiply are both true at once: the reader stores each key by itself and does
    // not let one switch the other off.
    for (bool b : {d.spinning, d.move, d.fadeOut, d.additive, d.multiply, d.lightSprite, d.useRotation, d.flat})
        EXPECT_TRUE(b);
    // Only code sets these.
    EXPECT_FALSE(d.limited);
    EXPECT_FALSE(d.brightTracer);
    EXPECT_FALSE(d.noHitTest);
}

// Type words and the word true match in any case. A boolean with another word, or with none,
// becomes false, so the late "Move no" undoes "Move true". An unknown type word behaves
// differently and leaves the type alone: after Sprite, "Type Fireball" still gives a sprite, while
// "Type Tracer" on a fresh entry leaves FX_NONE.
TEST(FXDescriptions, TypeWordsAndBooleans) {
    struct Case {
        const char* line;
        int32_t type;
        bool move;
    } cases[] = {
        {"Type sprite\nMove true", FX_SPRITE, true},
        {"TYPE MESH\nMove TRUE", FX_MESH, true},
        {"Type blooddrop\nMove yes", FX_BLOODDROP, false},
        {"Type Spark\nMove 1", FX_SPARK, false},
        {"Type None\nMove false", FX_NONE, false},
        {"Type Tracer\nMove", FX_NONE, false},   // no word makes a tracer
        {"Type Sprite\nType Fireball\nMove true\nMove no", FX_SPRITE, false},   // the last value holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Declared inside the loop, so each case writes its case.afx into a tree of its own.
        RenderTree tree;
        tree.Write("afx/case.afx", c.line);
        FX.ReadAllDescriptions();
        EXPECT_EQ(Described("case").type, c.type);
        EXPECT_EQ(Described("case").move, c.move);
    }
}

TEST(FXDescriptions, ChildrenLinkByNameAndANinthAfterIsIgnored) {
    RenderTree tree;
    std::string parent;
    // Line i carries the time i + 0.5 and the random part i, so slot 3 must hold 3.5 and 3. The
    // numbers tie each line to its slot and would show a surplus line that overwrote an earlier
    // child.
    for (int i = 0; i < 9; ++i) parent += "After " + std::to_string(i) + ".5 kid " + std::to_string(i) + "\n";
    // KID is written in capitals although the file is kid.afx: children are matched ignoring case,
    // as FindDescription does for its callers.
    parent += "Every 0.25 KID 0.125\nEvery 1 nobody 0\n";
    tree.Write("afx/parent.afx", parent);
    tree.Write("afx/kid.afx", "Type Spark\n");
    FX.ReadAllDescriptions();
    const strFXDesc& d = Described("parent");
    const strFXDesc* kid = FX.FindDescription("kid");
    ASSERT_NE(kid, nullptr);
    for (int j = 0; j < strFXDesc::kChildren; ++j) {
        EXPECT_EQ(d.afterTime[j], float(j) + 0.5f) << j;
        EXPECT_EQ(d.afterRandom[j], float(j)) << j;
        EXPECT_EQ(d.afterDesc[j], kid) << j;
    }
    EXPECT_EQ(d.everyPeriod[0], 0.25f);
    EXPECT_EQ(d.everyRandom[0], 0.125f);
    EXPECT_EQ(d.everyDesc[0], kid);
    // A name that matches nothing leaves its child inactive; the rest works.
    EXPECT_STREQ(d.everyName[1], "nobody");
    EXPECT_EQ(d.everyDesc[1], nullptr);
    // Two Every lines were given, so the third slot keeps an empty name.
    EXPECT_EQ(d.everyName[2][0], 0);
}

TEST(FXDescriptions, LookupNeedsANameAndTheCacheIsReadAfresh) {
    RenderTree tree;
    tree.Write("afx/a.afx", "Type Spark\n");
    tree.Write("afx/b.afx", "Type Mesh\n");
    // From here on come four things that must not become entries: a name beginning with a dot, a
    // folder whose name ends in .afx, a file inside that folder, and a file with another
    // extension.
    tree.Write("afx/.hidden.afx", "Type Mesh\n");
    tree.Write("afx/folder.afx/c.afx", "Type Mesh\n");
    tree.Write("afx/notes.txt", "Type Mesh\n");
    FX.ReadAllDescriptions();
    EXPECT_EQ(FX.FindDescription(""), nullptr);   // free entries have empty names
    EXPECT_EQ(FX.FindDescription(nullptr), nullptr);
    EXPECT_NE(FX.FindDescription("A"), nullptr);
    for (const char* skipped : {".hidden", "folder", "c", "notes"}) EXPECT_EQ(FX.FindDescription(skipped), nullptr) << skipped;

    // A file taken away is gone at the next reading; the others come back.
    plat::DeleteFile("afx\\b.afx");
    FX.ReadAllDescriptions();
    EXPECT_EQ(FX.FindDescription("b"), nullptr);
    EXPECT_EQ(Described("a").type, FX_SPARK);
}

// With 300 letters given, 255 are kept, because one byte of the buffer goes to the terminating
// zero. The console text has 255 written out, so a change of kNameBytes has to be carried into
// both messages. The file has no Type line and still gets its entry.
TEST(FXDescriptions, OverLongNamesAreCutWithAConsoleLine) {
    RenderTree tree;
    const std::string longName(300, 'k');
    tree.Write("afx/long.afx", "Filename " + longName + "\nAfter 1 " + longName + " 0\n");
    FX.ReadAllDescriptions();
    const strFXDesc& d = Described("long");
    EXPECT_EQ(std::string(d.file), longName.substr(0, strFXDesc::kNameBytes - 1));
    EXPECT_EQ(std::string(d.afterName[0]), longName.substr(0, strFXDesc::kNameBytes - 1));
    EXPECT_TRUE(ConsoleHas("Effect file name too long, cut to 255 characters"));
    EXPECT_TRUE(ConsoleHas("Effect child name too long, cut to 255 characters"));
}

TEST(FXDescriptions, AFullCacheRefusesFurtherFilesWithAConsoleLine) {
    RenderTree tree;
    // A non-empty name is what marks an entry as taken, so filling the names is enough to make the
    // cache full.
    for (strFXDesc& d : FX.m_Cache) CopyText(d.name, sizeof d.name, "taken");
    tree.Write("afx/late.afx", "Type Spark\n");
    // The single-file reader is called directly, because ReadAllDescriptions starts afresh and
    // would drop the names just put in.
    FX.ReadDescription("afx\\late.afx");
    EXPECT_TRUE(ConsoleHas("MAX_FXCACHE exceeded!"));
    EXPECT_EQ(FX.FindDescription("late"), nullptr);
    // A path that does not open, or none, does nothing.
    FX.m_Cache[5].name[0] = 0;
    FX.ReadDescription("afx\\missing.afx");
    FX.ReadDescription("");
    FX.ReadDescription(nullptr);
    EXPECT_EQ(FX.m_Cache[5].name[0], 0);
}

TEST(FXBloodDrops, ListsSkipCommentsAndEmptyLinesAndCutLongNames) {
    RenderTree tree;
    // The first list has CR LF line ends and blanks behind a name, and the second has bare line
    // feeds; neither may end up in a stored name. The line of 80 letters is kept as 63, which
    // leaves one byte of a 64-byte entry for the terminator.
    tree.Write("scripts/BloodDrops.txt",
               "// drops\r\n\r\nkrew1.tga  \r\n   \r\n//\r\nkrew2.tga\r\n" + std::string(80, 'x') + "\r\n");
    tree.Write("scripts/BloodDropsOF.txt", "plama1.tga\nplama2.tga\n// plama3.tga\n");
    FX.ReadBloodDrops();
    ASSERT_EQ(FX.m_nBloodDrops, 3);
    EXPECT_STREQ(FX.m_BloodDrops[0], "krew1.tga");
    EXPECT_STREQ(FX.m_BloodDrops[1], "krew2.tga");
    EXPECT_EQ(std::string(FX.m_BloodDrops[2]), std::string(63, 'x'));
    ASSERT_EQ(FX.m_nBloodStains, 2);
    EXPECT_STREQ(FX.m_BloodStains[1], "plama2.tga");
}

TEST(FXBloodDrops, AtMostThirtyTwoNamesAndNoDropFileMeansNoStainsEither) {
    RenderTree tree;
    std::string many;
    // Names k0 to k39 are offered and the first 32 stay, so the last one held is k31; the later
    // ones are dropped and do not replace earlier names.
    for (int i = 0; i < 40; ++i) many += "k" + std::to_string(i) + ".tga\n";
    tree.Write("scripts/BloodDrops.txt", many);
    tree.Write("scripts/BloodDropsOF.txt", "plama.tga\n");
    FX.ReadBloodDrops();
    EXPECT_EQ(FX.m_nBloodDrops, CFX::kBloodNames);
    EXPECT_STREQ(FX.m_BloodDrops[31], "k31.tga");
    EXPECT_EQ(FX.m_nBloodStains, 1);

    // The stain file is still there, but it is not read once the drop file is missing. Both counts
    // must fall to 0 and not keep the 32 and 1 of the reading before.
    plat::DeleteFile("scripts\\BloodDrops.txt");
    FX.ReadBloodDrops();
    EXPECT_EQ(FX.m_nBloodDrops, 0);
    EXPECT_EQ(FX.m_nBloodStains, 0);
}

TEST(FXList, NamesEveryRecordInSlotOrder) {
    RenderTree tree;
    // Slots without a name still write an empty line, so slot n is always found at line n + 2,
    // after the two heading lines. Slot 511 checks this far down the table.
    CopyText(FX.m_FX[1].name, sizeof FX.m_FX[1].name, "dym");
    CopyText(FX.m_FX[511].name, sizeof FX.m_FX[511].name, "iskry");
    FX.WriteFXList();
    const std::vector<std::string> lines = tree.LogLines("!FX.txt");
    ASSERT_EQ(lines.size(), 2u + CFX::MAX_FX);
    EXPECT_EQ(lines[0], "Lista FX:");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2], "");   // record 0, the sink
    EXPECT_EQ(lines[3], "dym");
    EXPECT_EQ(lines[2 + 511], "iskry");
}

TEST(FXList, AFileThatCannotBeWrittenIsSaidOnTheConsole) {
    RenderTree tree;
    // Writing a file below "!FX.txt" makes a folder of that name, so opening the list for writing
    // fails on any platform.
    tree.Write("!FX.txt/blocker", "");   // a folder stands where the file goes
    FX.WriteFXList();
    EXPECT_TRUE(ConsoleHas("nie moge pisac !FX.txt"));
}

} // namespace
