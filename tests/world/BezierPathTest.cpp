// The Bezier paths themselves: points on a segment, lengths and arc-length
// tables, the ".bzr" reader and writer, the editing operations and the path
// queries, on small path files written into the test tree.
#include "tests/engine/EngineTestSupport.h"
#include "world/BezierMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using test::EngineTree;

// Searches the console's lines one at a time, so a text that runs on from one line into the next
// is not found. Pass a single message or a piece of one.
bool ConsoleHas(const std::string& text) {
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) return true;
    return false;
}

// Counts lines, not occurrences: a line that holds the text twice still counts once. The tests use
// it to show that a message was printed once for a segment and not repeated.
int ConsoleCount(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) ++n;
    return n;
}

// Uses the non-fatal checks, so a wrong x still lets y and z be reported, with the case's name
// beside them.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A tree with one path file, read.
class PathTree : public EngineTree {
public:
    // The base class is built first, so the tree is there when the file is written. The write
    // takes a forward slash and the load the game's backslash; both must lead to the same file.
    explicit PathTree(const std::string& text) {
        Write("worlds/trasa.bzr", text);
        loaded = BezierMgr.LoadNodes("worlds\\trasa.bzr");
    }
    // The load's result is kept because a gtest ASSERT returns from its function and cannot stand
    // in a constructor; a test that depends on the file asserts this itself.
    bool loaded = false;
};

// Must match the printed message letter for letter, double space and stars included, because it is
// searched for as a plain substring.
constexpr const char* kZeroLengthError = "ERROR: BezierMgr.cpp  *** Bezier Curve Is Not Finish and Length == 0 !!! ***";

// A straight segment of 300 units along x (control points at the thirds) into
// an end node, and a curved one beside it.
constexpr const char* kTwoSegments =
    "bezier_node prosty\nnr 1\npos 0 0 0\nksztalt1 100 0 0\nksztalt2 200 0 0\nnext_in_path_nr 2\n\n"
    "bezier_node koniec\nnr 2\npos 300 0 0\n\n"
    "bezier_node luk\nnr 3\npos 0 0 1000\nksztalt1 0 400 1000\nksztalt2 300 400 1000\nnext_in_path_nr 4\n\n"
    "bezier_node luk_koniec\nnr 4\npos 300 0 1000\n";

// With the arc's control points, the formula below gives 1200 / 8 = 150 for x and 2400 / 8 = 300
// for y, so the middle of the curve is (150, 300, 1000).
TEST(BezierCurve, PointsClampOutsideTheSegmentAndFollowTheCubic) {
    PathTree tree(kTwoSegments);
    ASSERT_TRUE(tree.loaded);
    const BezierNode* arc = BezierMgr.FindNode("luk");
    ASSERT_NE(arc, nullptr);
    // B(0.5) = (P0 + 3 K1 + 3 K2 + P1) / 8.
    const Vec3 middle{(0 + 0 + 900 + 300) / 8.0f, (0 + 1200 + 1200 + 0) / 8.0f, 1000};
    // The curve's parameter is t / d: 500 of 1000 and 0.5 of 1 must give the same point. The
    // ratios -0.1 and 2 lie outside 0 .. 1 and must clamp to the two ends, not run on along the
    // cubic.
    struct Case {
        double t, d;
        Vec3 expected;
        const char* what;
    } const cases[] = {
        {-0.1, 1, {0, 0, 1000}, "before the start: the node"},
        {2, 1, {300, 0, 1000}, "past the end: the next node"},
        {500, 1000, middle, "half of d"},
        {0.5, 1, middle, "half with d = 1"},
        {0, 1, {0, 0, 1000}, "the start"},
        {1, 1, {300, 0, 1000}, "the end"},
    };
    for (const Case& c : cases) {
        Vec3 p;
        BezierMgr.GetCurvePoint(arc, c.t, c.d, &p);
        ExpectNear(p, c.expected, 1e-3f, c.what);
    }
    // A node without a next node is its own curve.
    Vec3 p;
    // Compared exactly, because there is no cubic to evaluate here and so no rounding: the result
    // has to be the node's own position.
    BezierMgr.GetCurvePoint(BezierMgr.FindNode("koniec"), 0.5, 1, &p);
    EXPECT_EQ(p, (Vec3{300, 0, 0}));
}

// With the control points at 100 and 200 the cubic reduces to x = 300 t, so distance grows evenly
// with the parameter. Entry k of the table must then be k / 500, for example 0.5 at entry 250.
TEST(BezierCurve, StraightSegmentMeasuresItsDistanceAndMapsArcLinearly) {
    PathTree tree(kTwoSegments);
    const BezierNode* straight = BezierMgr.FindNode("prosty");
    ASSERT_NE(straight, nullptr);
    EXPECT_NEAR(straight->length, 300.0, 1e-3);
    for (int k = 0; k <= 500; ++k) EXPECT_NEAR(straight->arcTable[k], k / 500.0, 1e-3) << "entry " << k;
    EXPECT_EQ(BezierMgr.FindNode("koniec")->length, 0.0);   // no next node
    EXPECT_FALSE(ConsoleHas(kZeroLengthError));
}

TEST(BezierCurve, CurvedTableIsMonotoneAndGivesEvenSteps) {
    PathTree tree(kTwoSegments);
    BezierNode* arc = BezierMgr.FindNode("luk");
    ASSERT_NE(arc, nullptr);
    // The straight line between the two ends is 300 long, so a curve that bows away from it has to
    // be longer.
    EXPECT_GT(arc->length, 300.0);
    // The ends are compared exactly: distance 0 and the full length have to map onto the nodes
    // themselves, with no gap left by rounding.
    EXPECT_EQ(arc->arcTable[0], 0.0);
    EXPECT_EQ(arc->arcTable[500], 1.0);
    // Equal neighbours are allowed, but a falling entry would make an object step backwards while
    // its distance grows.
    for (int k = 1; k <= 500; ++k) EXPECT_GE(arc->arcTable[k], arc->arcTable[k - 1]) << "entry " << k;
    // The table is what makes equal distances give equal steps on the curve,
    // where equal parameter steps do not.
    double previous = 0;
    BezierPathPoint a;
    BezierMgr.EvaluatePath(arc, &previous, &a);
    // Stops short of the length, since past the end of an open path the distance is set to 0 and
    // the point stays at the last node, which would spoil the last step.
    for (double d = 20; d < arc->length - 1; d += 20) {
        // EvaluatePath writes to the distance it is given, so it gets a copy and the loop's own
        // counter stays untouched.
        double distance = d;
        BezierPathPoint b;
        BezierMgr.EvaluatePath(arc, &distance, &b);
        // Measures the straight line between two points that lie 20 apart along the curve. On a
        // bend that is slightly less than 20, which the tolerance has to cover.
        EXPECT_NEAR(Length(b.position - a.position), 20.0f, 0.2f) << "at " << d;
        a = b;
    }
}

// All four points of the segment coincide. A share of a total length of 0 would be 0 / 0, which is
// not a number, so the table needs fixed contents: 0 up to entry 499 and 1 at entry 500.
TEST(BezierCurve, ZeroLengthSegmentIsReportedAndGetsAFlatTable) {
    PathTree tree("bezier_node a\nnr 1\npos 5 5 5\nksztalt1 5 5 5\nksztalt2 5 5 5\nnext_in_path_nr 2\n"
                  "bezier_node b\nnr 2\npos 5 5 5\n");
    const BezierNode* a = BezierMgr.FindNode("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->length, 0.0);
    EXPECT_EQ(ConsoleCount(kZeroLengthError), 1);   // b has no next node and is no error
    // A fatal check here, so that a wrong table stops at its first bad entry and does not print
    // hundreds of failures.
    for (int k = 0; k < 500; ++k) ASSERT_EQ(a->arcTable[k], 0.0) << "entry " << k;
    EXPECT_EQ(a->arcTable[500], 1.0);
}

// --- the path file ---

TEST(BezierFile, ReaderTakesEveryKeyInAnyCase) {
    // Node 7 names node 8 before that one has been read, so links can only be made once the nodes
    // are there. The unknown key near its end must not disturb the lines or the node after it.
    PathTree tree(
        "pos 9 9 9\n"   // before the first node: nobody's
        "BEZIER_NODE Wezel Pierwszy\nNR 7\nPos 1 2 3\nksztalt1 4 5 6\nKSZTALT2 7 8 9\nfixed_rotation 10 20 30\n"
        "interpolation_rotation 40 50 60\ndont_follow 1\nemit_bomb 3\ngameai_set zmienna jedna\n"
        "gameai_unset druga\ngive_action_to_mesh lampa\nblocker 1\ndont_render 0\npause_in_node 2\n"
        "pause_pause_time 2.5\nvalues 1 2\nnext_in_path_nr 8\nnieznany_klucz 1 2 3\n"
        "bezier_node drugi\nnr 8\nvalues 1 2 3 4 5 6\ndont_follow 0\n");
    ASSERT_TRUE(tree.loaded);
    // The name is the rest of the line, space included, and is found whatever its case.
    const BezierNode* n = BezierMgr.FindNode("wezel pierwszy");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->nr, 7);
    EXPECT_EQ(n->pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(n->ksztalt1, (Vec3{4, 5, 6}));
    EXPECT_EQ(n->ksztalt2, (Vec3{7, 8, 9}));
    EXPECT_EQ(n->fixed_rotation, (Vec3{10, 20, 30}));
    EXPECT_EQ(n->interpolation_rotation, (Vec3{40, 50, 60}));
    EXPECT_EQ(n->dont_follow, 1);
    // The file gives 3, but the node holds 1: the flag is stored as on or off. The same goes for
    // pause_in_node, given as 2.
    EXPECT_EQ(n->emit_bomb, 1);
    EXPECT_STREQ(n->gameai_set, "zmienna jedna");
    EXPECT_STREQ(n->gameai_unset, "druga");
    EXPECT_STREQ(n->give_action_to_mesh, "lampa");
    EXPECT_EQ(n->blocker, 1);
    EXPECT_EQ(n->dont_render, 0);
    EXPECT_EQ(n->pause_in_node, 1);
    EXPECT_FLOAT_EQ(n->pause_pause_time, 2.5f);
    // A short values line fills the rest with 0.
    const float values[] = {1, 2, 0, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(n->values[i], values[i]) << i;
    const BezierNode* second = BezierMgr.FindNode("DRUGI");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(n->nextInPath, second);
    // The line has six numbers for five places; the sixth is dropped and the fifth stays 5.
    EXPECT_EQ(second->values[4], 5.0f);
    // This node has no next_in_path_nr line, so it looks for number 0, and the two nodes here are
    // 7 and 8.
    EXPECT_EQ(second->nextInPath, nullptr);
    EXPECT_EQ(BezierMgr.FindNodeByNr(8), second);
    EXPECT_EQ(BezierMgr.FindNodeByNr(9), nullptr);
    EXPECT_EQ(BezierMgr.FindNode(""), nullptr);
}

TEST(BezierFile, LinksByNumberAndNames) {
    PathTree tree(
        "bezier_node samotny\nnr 3\npos 10 0 0\n"           // no next_in_path_nr: goes on to number 0
        "bezier_node zly_numer\nnr 4\npos 20 0 0\nnext_in_path_nr 99\n"
        "bezier_node zero\nnr 5\npos 30 0 0\nnext_in_path_nr 0\n"
        "bezier_node dubel\nnr 6\npos 1 1 1\nnext_in_path_nr 3\n"
        "bezier_node Dubel\nnr 7\npos 2 2 2\nnext_in_path_nr 3\n");
    // Number 99 belongs to no node, which leaves the link null: the path simply ends here.
    EXPECT_EQ(BezierMgr.FindNode("zly_numer")->nextInPath, nullptr);
    // No node has number 0: both links by default end their paths.
    EXPECT_EQ(BezierMgr.FindNode("samotny")->nextInPath, nullptr);
    EXPECT_EQ(BezierMgr.FindNode("zero")->nextInPath, nullptr);
    // Either of the two nodes of this name would pass, since both go on to number 3. The check
    // after it tells them apart by number.
    EXPECT_EQ(BezierMgr.FindNode("dubel")->nextInPath, BezierMgr.FindNode("samotny"));
    // The node read last is found first.
    EXPECT_EQ(BezierMgr.FindNode("DUBEL")->nr, 7);
}

// Both numbers default to 0: a node without a next_in_path_nr line goes on to
// the first node in list order without an nr line, which may be itself.
TEST(BezierFile, ANodeWithoutItsNextNumberGoesOnToANodeWithoutANumber) {
    // Only the first node lacks an nr line, so it alone has number 0, and the three links that ask
    // for 0 all lead to it, its own included.
    PathTree tree(
        "bezier_node bez_numeru\npos 0 0 0\nksztalt1 0 0 0\nksztalt2 0 0 0\n"
        "bezier_node samotny\nnr 3\npos 300 0 0\nksztalt1 200 0 0\nksztalt2 100 0 0\n"
        "bezier_node zero\nnr 5\npos 30 0 0\nnext_in_path_nr 0\n");
    ASSERT_TRUE(tree.loaded);
    const BezierNode* unnumbered = BezierMgr.FindNode("bez_numeru");
    const BezierNode* alone = BezierMgr.FindNode("samotny");
    EXPECT_EQ(alone->nextInPath, unnumbered);
    // The control points at 200 and 100 lie at the thirds of the way back from x = 300 to x = 0,
    // so this is a straight segment of 300.
    EXPECT_NEAR(alone->length, 300.0, 0.01);
    EXPECT_EQ(BezierMgr.FindNode("zero")->nextInPath, unnumbered);
    // The unnumbered node goes on to itself: a segment of length 0.
    EXPECT_EQ(unnumbered->nextInPath, unnumbered);
    EXPECT_EQ(unnumbered->length, 0.0);
    // Just the self-link is reported; the other two segments start away from the unnumbered node
    // and have a length.
    EXPECT_EQ(ConsoleCount(kZeroLengthError), 1);
}

TEST(BezierFile, OverLongTextsAreRefusedWithALine) {
    // Both texts are longer than the fields that would hold them, the name by the limit for names
    // and the other by the limit for texts, so two different messages are expected.
    const std::string longName(120, 'n');
    const std::string longText(130, 't');
    PathTree tree("bezier_node " + longName + "\nnr 1\npos 1 2 3\ngameai_set " + longText +
                  "\ngameai_unset krotka\n");
    ASSERT_TRUE(tree.loaded);
    EXPECT_TRUE(ConsoleHas("node name too long"));
    EXPECT_TRUE(ConsoleHas("line too long"));
    // Looked up by number, since a node whose name was refused has none to be found by.
    const BezierNode* n = BezierMgr.FindNodeByNr(1);
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->name, "");   // the block still makes its node, unnamed
    EXPECT_EQ(n->pos, (Vec3{1, 2, 3}));
    // The text is left out altogether, not cut to fit: a shortened variable name could be that of
    // another variable. The short line after it is still taken.
    EXPECT_STREQ(n->gameai_set, "");
    EXPECT_STREQ(n->gameai_unset, "krotka");
}

TEST(BezierFile, MissingFileAddsNothingAndKeepsTheNodes) {
    PathTree tree("bezier_node stary\n");
    // A file that is not there and a null name both give false and leave the list as it was.
    EXPECT_FALSE(BezierMgr.LoadNodes("worlds\\brak.bzr"));
    EXPECT_FALSE(BezierMgr.LoadNodes(nullptr));
    EXPECT_NE(BezierMgr.FindNode("stary"), nullptr);
    // A second file adds its nodes beside the first file's.
    tree.Write("worlds/druga.bzr", "bezier_node nowy\n");
    EXPECT_TRUE(BezierMgr.LoadNodes("worlds\\druga.bzr"));
    EXPECT_NE(BezierMgr.FindNode("stary"), nullptr);
    EXPECT_NE(BezierMgr.FindNode("nowy"), nullptr);
}

// Everything the file holds of every node, by name, with the next node's name.
std::string Describe() {
    std::string out;
    for (const BezierNode* n = BezierMgr.FirstNode(); n; n = n->next) {
        char line[1024];
        // Neither nr nor next_in_path_nr is printed, because saving renumbers the nodes and the
        // text must compare equal afterwards. The link is told by the next node's name instead.
        std::snprintf(line, sizeof line,
                      "%s pos %g %g %g k1 %g %g %g k2 %g %g %g fix %g %g %g int %g %g %g flags %d%d%d%d%d "
                      "pause %g values %g %g %g %g %g set %s unset %s action %s next %s\n",
                      n->name, n->pos.x, n->pos.y, n->pos.z, n->ksztalt1.x, n->ksztalt1.y, n->ksztalt1.z,
                      n->ksztalt2.x, n->ksztalt2.y, n->ksztalt2.z, n->fixed_rotation.x, n->fixed_rotation.y,
                      n->fixed_rotation.z, n->interpolation_rotation.x, n->interpolation_rotation.y,
                      n->interpolation_rotation.z, n->dont_follow, n->emit_bomb, n->blocker, n->dont_render,
                      n->pause_in_node, n->pause_pause_time, n->values[0], n->values[1], n->values[2], n->values[3],
                      n->values[4], n->gameai_set, n->gameai_unset, n->give_action_to_mesh,
                      n->nextInPath ? n->nextInPath->name : "-");
        // The list has the node read last at its head, so each line goes in front of those before
        // it.
        out = line + out;   // in file order
    }
    return out;
}

// The nodes a, b and c form a closed loop, and ogon leads into it at a from outside. The numbers
// 10 to 40 differ from the 1 to 4 that saving gives, so a save that kept the old ones would show.
constexpr const char* kLoop =
    "bezier_node a\nnr 10\npos 0 0 0\nksztalt1 100 50 0\nksztalt2 200 -50 0\nvalues 100 5 0.5 0 7\n"
    "gameai_set przejazd\nblocker 1\nnext_in_path_nr 20\n"
    "bezier_node b\nnr 20\npos 300 0 0\nksztalt1 300 0 100\nksztalt2 300 0 200\npause_in_node 1\n"
    "pause_pause_time 1.25\nfixed_rotation 0 90 0\ngive_action_to_mesh lampa\nnext_in_path_nr 30\n"
    "bezier_node c\nnr 30\npos 300 0 300\nksztalt1 200 0 200\nksztalt2 100 0 100\ndont_follow 1\nemit_bomb 1\n"
    "dont_render 1\ngameai_unset przejazd\nnext_in_path_nr 10\n"
    "bezier_node ogon\nnr 40\npos -50 0 0\nksztalt1 -40 0 0\nksztalt2 -10 0 0\nnext_in_path_nr 10\n";

TEST(BezierFile, ReadSaveReadKeepsThePaths) {
    PathTree tree(kLoop);
    const std::string first = Describe();
    ASSERT_EQ(BezierMgr.SaveNodes("worlds\\kopia.bzr"), 1);
    // Renumbered 1, 2, 3 ... in list order: the newest node first.
    EXPECT_EQ(BezierMgr.FindNode("ogon")->nr, 1);
    // Read first, a is last in the list and gets 4; between them c gets 2 and b gets 3.
    EXPECT_EQ(BezierMgr.FindNode("a")->nr, 4);
    const std::string saved = tree.Read("worlds/kopia.bzr");
    EXPECT_NE(saved.find("bezier_node ogon\nnr 1\npos -50.000000 0.000000 0.000000\n"), std::string::npos) << saved;
    // These are a's last lines in the file. Its link was to number 20 and must now be 3, the new
    // number of b; a link left at 20 would lead nowhere when read back.
    EXPECT_NE(saved.find("values 100.000000 5.000000 0.500000 0.000000 7.000000\nnext_in_path_nr 3\n\n"),
              std::string::npos);

    // A load adds to the nodes already there. Without this the four saved nodes would stand beside
    // the four old ones, with the same names and numbers.
    BezierMgr.DeleteAllNodes();
    ASSERT_TRUE(BezierMgr.LoadNodes("worlds\\kopia.bzr"));
    // Read back, the list runs the other way round.
    std::string again;
    for (const BezierNode* n = BezierMgr.FirstNode(); n; n = n->next) again += n->name;
    EXPECT_EQ(again, "abcogon");
    // Same paths, described in list order of the first read.
    std::string reversed;
    {
        // Describe gives file order, which is now ogon, c, b, a, while the first text ran a, b, c,
        // ogon. The lines are cut apart and joined from the back to compare the two.
        std::string lines = Describe(), out;
        size_t at = 0;
        std::vector<std::string> parts;
        while (at < lines.size()) {
            const size_t end = lines.find('\n', at);
            // Keeps the line feed with its line. Each described line ends in one, so the search
            // before this finds an end while any text is left.
            parts.push_back(lines.substr(at, end - at + 1));
            at = end + 1;
        }
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) reversed += *it;
    }
    EXPECT_EQ(reversed, first);
    EXPECT_NEAR(BezierMgr.GetPathLength("a"), BezierMgr.FindNode("a")->length + BezierMgr.FindNode("b")->length +
                                                  BezierMgr.FindNode("c")->length,
                1e-9);
}

TEST(BezierFile, SaveThatCannotWriteLeavesNothing) {
    PathTree tree(kLoop);
    // The folder does not exist, and saving must not create it.
    EXPECT_EQ(BezierMgr.SaveNodes("brak_folderu\\kopia.bzr"), 0);
    EXPECT_FALSE(tree.Exists("brak_folderu"));
    // Writing a file below this name turns katalog.bzr into a folder, so no file can be put in its
    // place.
    tree.Write("worlds/katalog.bzr/plik", "");   // a folder where the file would go
    EXPECT_EQ(BezierMgr.SaveNodes("worlds\\katalog.bzr"), 0);
    // The save's temporary file must be gone after the failure as well.
    EXPECT_FALSE(tree.Exists("worlds/katalog.bzr.tmp"));
    // A path that climbs out of the data tree is refused.
    EXPECT_EQ(BezierMgr.SaveNodes("..\\poza.bzr"), 0);
}

// --- editing ---

TEST(BezierEdit, DeleteLinkReverseAndSetAlongThePath) {
    PathTree tree(kLoop);
    BezierNode* a = BezierMgr.FindNode("a");
    BezierNode* b = BezierMgr.FindNode("b");
    BezierNode* c = BezierMgr.FindNode("c");
    // Copied first, because the reversal overwrites the control points of b and c.
    const Vec3 aK1 = a->ksztalt1, aK2 = a->ksztalt2, bK1 = b->ksztalt1, bK2 = b->ksztalt2;

    // The closed loop a b c opens at a and runs c b a, each segment's control
    // points taken from the one it reverses, swapped.
    BezierMgr.ReversePath(a);
    EXPECT_EQ(a->nextInPath, nullptr);
    EXPECT_EQ(b->nextInPath, a);
    EXPECT_EQ(c->nextInPath, b);
    // The segment a to b had (100, 50, 0) and (200, -50, 0). Run from b to a it is the same curve
    // only if b takes them in the opposite order.
    EXPECT_EQ(b->ksztalt1, aK2);
    EXPECT_EQ(b->ksztalt2, aK1);
    EXPECT_EQ(c->ksztalt1, bK2);
    EXPECT_EQ(c->ksztalt2, bK1);
    EXPECT_EQ(BezierMgr.FindNode("ogon")->nextInPath, a);   // not on the chain

    BezierMgr.FindNode("c")->values[2] = 42;
    // Copies c's entry 2 to the nodes that follow it, b and a. The node ogon leads into the path
    // but does not follow c, so its 0 stays.
    BezierMgr.SetValueAlongPath(c, 2);
    EXPECT_EQ(b->values[2], 42.0f);
    EXPECT_EQ(a->values[2], 42.0f);
    EXPECT_EQ(BezierMgr.FindNode("ogon")->values[2], 0.0f);
    BezierMgr.SetValueAlongPath(c, 5);   // no such value: nothing

    BezierMgr.LinkNodes(a, c);
    EXPECT_EQ(a->nextInPath, c);
    // LinkNodes puts the control points at 0.333 and 0.666 of the straight way: 300 * 0.333 = 99.9
    // and 300 * 0.666 = 199.8. With this tolerance an exact third, 100, would fail.
    ExpectNear(a->ksztalt1, Vec3{99.9f, 0, 99.9f}, 1e-3f, "a third of the way");
    ExpectNear(a->ksztalt2, Vec3{199.8f, 0, 199.8f}, 1e-3f, "two thirds of the way");
    // A node is not linked to itself; the link it had stays.
    BezierMgr.LinkNodes(a, a);
    EXPECT_EQ(a->nextInPath, c);

    // This node was never put in the manager's list, so deleting it has to be turned down.
    BezierNode stranger;
    EXPECT_FALSE(BezierMgr.DeleteNode(&stranger));
    EXPECT_FALSE(BezierMgr.DeleteNode(nullptr));
    EXPECT_TRUE(BezierMgr.DeleteNode(c));
    // The delete also clears the links that led to the node; otherwise a's path would go on into a
    // node that is gone.
    EXPECT_EQ(a->nextInPath, nullptr);
    EXPECT_EQ(BezierMgr.FindNode("c"), nullptr);
}

// --- queries ---

TEST(BezierQuery, PathLengthPointsAndUnknownNames) {
    PathTree tree(kLoop);
    const BezierNode* a = BezierMgr.FindNode("a");
    const double loop = a->length + BezierMgr.FindNode("b")->length + BezierMgr.FindNode("c")->length;
    EXPECT_NEAR(BezierMgr.GetPathLength("A"), loop, 1e-9);   // each node of the loop once
    // The walk enters the loop at a and ends on coming back to it, so ogon's own segment is added
    // once to one lap.
    EXPECT_NEAR(BezierMgr.GetPathLength("ogon"), loop + BezierMgr.FindNode("ogon")->length, 1e-9);
    EXPECT_EQ(BezierMgr.GetPathLength("brak"), 0.0);
    EXPECT_EQ(BezierMgr.GetPathLength(nullptr), 0.0);

    // Filled with 7 so that an output left unwritten is noticed.
    Vec3 position{7, 7, 7}, direction{7, 7, 7};
    BezierMgr.GetPathPoint("a", 0, &position, &direction, 64);
    EXPECT_EQ(position, a->pos);
    EXPECT_NEAR(Length(direction), 1.0f, 1e-5f);
    // The curve leaves a toward its first control point (100, 50, 0), a direction whose unit x is
    // about 0.89.
    EXPECT_GT(direction.x, 0.5f);   // toward b

    // On c's dont_follow segment the direction stays the untouched forward axis.
    BezierMgr.GetPathPoint("c", 10, &position, &direction, 64);
    ExpectNear(direction, Vec3{0, 0, 1}, 1e-6f, "dont_follow");

    // Filled again, because the calls before wrote good values. An unknown path must overwrite
    // both, with the origin and the forward axis.
    position = direction = Vec3{7, 7, 7};
    BezierMgr.GetPathPoint("brak", 10, &position, &direction, 64);
    EXPECT_EQ(position, (Vec3{0, 0, 0}));
    EXPECT_EQ(direction, (Vec3{0, 0, 1}));
}

TEST(BezierQuery, ClosedPathWrapsAndOpenPathEnds) {
    PathTree tree(kLoop);
    BezierNode* a = BezierMgr.FindNode("a");
    const double loop = BezierMgr.GetPathLength("a");
    // The distance is read and written back: a walk past the end of the lap takes one lap off and
    // sets end. After five laps and 10 units, four laps and 10 remain, yet the point is still the
    // one 10 units in.
    struct Case {
        double distance;
        bool end;
        double after;
        const char* current;
    } const cases[] = {
        {10, false, 10, "a"},
        {loop + 10, true, 10, "a"},             // a lap on: wrapped
        {5 * loop + 10, true, 4 * loop + 10, "a"},   // wrapped by one lap only
        {-5, false, 0, "a"},                    // taken as 0
    };
    for (const Case& c : cases) {
        double d = c.distance;
        BezierPathPoint p;
        BezierMgr.EvaluatePath(a, &d, &p);
        EXPECT_EQ(p.end, c.end) << c.distance;
        EXPECT_NEAR(d, c.after, 1e-6) << c.distance;
        ASSERT_NE(p.current, nullptr);
        EXPECT_STREQ(p.current->name, c.current) << c.distance;
        // Set anew for each case, since EvaluatePath may write to it.
        double tenIn = 10;
        BezierPathPoint q;
        BezierMgr.EvaluatePath(a, &tenIn, &q);
        // The case of -5 is left out: taken as 0 it stands at a itself, not ten units on.
        if (c.distance > 0) ExpectNear(p.position, q.position, 1e-3f, "ten units into a lap");
    }
}

// The open path is 300 long and the walk asks for 1000. The distance goes back to 0, while the
// point stays at the far end and does not jump to the start with it.
TEST(BezierQuery, PastAnOpenPathsEndTheObjectStandsAtItsLastNode) {
    PathTree tree(kTwoSegments);
    double d = 1000;
    BezierPathPoint p;
    BezierMgr.EvaluatePath(BezierMgr.FindNode("prosty"), &d, &p);
    EXPECT_TRUE(p.end);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(p.position, (Vec3{300, 0, 0}));
    EXPECT_STREQ(p.current->name, "koniec");
}

// Two nodes at one spot lead to each other. Taking off laps of length 0 would never bring 50 down,
// so the walk must notice this and end with the distance at 0.
TEST(BezierQuery, ClosedPathOfZeroLengthEndsTheWalk) {
    PathTree tree("bezier_node p\nnr 1\npos 4 4 4\nksztalt1 4 4 4\nksztalt2 4 4 4\nnext_in_path_nr 2\n"
                  "bezier_node q\nnr 2\npos 4 4 4\nksztalt1 4 4 4\nksztalt2 4 4 4\nnext_in_path_nr 1\n");
    EXPECT_EQ(ConsoleCount(kZeroLengthError), 2);
    double d = 50;
    BezierPathPoint p;
    BezierMgr.EvaluatePath(BezierMgr.FindNode("p"), &d, &p);
    EXPECT_TRUE(p.end);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(p.position, (Vec3{4, 4, 4}));
    EXPECT_EQ(BezierMgr.GetPathLength("p"), 0.0);
    Vec3 position, direction;
    BezierMgr.GetPathPoint("q", 5, &position, &direction, 64);
    EXPECT_EQ(position, (Vec3{4, 4, 4}));
    // A path without length has no direction of its own, so the forward axis is given.
    EXPECT_EQ(direction, (Vec3{0, 0, 1}));
}

}  // namespace
