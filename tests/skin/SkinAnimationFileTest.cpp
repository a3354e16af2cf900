// Animation files: the writer's bytes, reading them back, sampling at the edge
// times, the shared link fields, backwards export and damaged files.
#include "platform/Files.h"
#include "tests/skin/SkinTestSupport.h"

#include <cmath>
#include <cstring>

using skintest::AnimationSetSource;
using skintest::Key;
using skintest::SkinTree;
using skintest::Track;

namespace {

// The callers pass raw file offsets, so a value may lie at an address its type is not aligned for;
// copying the bytes avoids a misaligned read. Nothing checks the range here: at + 4 must lie
// within b, which is why the layout test asserts the file's size first.
uint32_t U32At(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float F32At(const std::string& b, size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Reads 8 bytes, so at + 8 must lie within b. The layout test reads doubles at offsets 4 and 12,
// neither a multiple of 8, which a pointer cast could not do portably.
double F64At(const std::string& b, size_t at) {
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// A spine that moves along x, turns about y and grows over one second of 4800
// ticks, with keys at the start, the middle and the end.
AnimationSetSource Walk() {
    // Key fields are tick, x, turn in radians and scale. The two halves move at different speeds,
    // 10 units and then 20, so a sample taken from the wrong pair of keys shows up in x.
    AnimationSetSource walk;
    walk.tracks.push_back(Track("Bip01_Spine", {{0, 0, 0, 1}, {2400, 10, 0.5f, 2}, {4800, 30, 1.0f, 3}}));
    return walk;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so don't compile in a
// function that returns one. After a failed load the test therefore runs on with the returned
// animation.
strSkinAnimation LoadBack(const char* file) {
    strSkinAnimation anim;
    EXPECT_TRUE(SkinMeshAnimation.Load_Animation_From_Bin_File(file, &anim)) << file;
    return anim;
}

// Where the bone's matrix puts the point (0, 0, 1): scaled, turned about y,
// then moved along x.
Vec3 ExpectedPoint(float x, float angle, float scale) {
    // For x 5, angle 0.25 and scale 1.5 this gives about (5.371, 0, 1.453). The order matters:
    // moving before turning or scaling would change the x offset too.
    return {x + scale * std::sin(angle), 0, scale * std::cos(angle)};
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Counts the fields of the one list shared by all loaded animations, not those of a single file.
// Tests that expect an exact number need the list to be empty when they start.
int CountLinkFields() {
    int n = 0;
    for (const LinkField* link = SkinMeshAnimation.FirstLinkField(); link; link = link->pNext) ++n;
    return n;
}

TEST(SkinAnimationFile, WriterLaysOutTheTracksAsTheFormatSays) {
    SkinTree tree;
    AnimationSetSource walk;
    walk.ticksPerSecond = 30;
    walk.period = 2;
    walk.tracks.push_back(Track("Bip01", {{0, 5, 0.5f, 1}, {60, 7, 1.0f, 2}}));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("anim.bin", &walk));

    const std::string b = tree.Read("anim.bin");
    // The header is a 4-byte track count and two doubles, 20 bytes. A track's fixed part is a
    // 128-byte name, a pose of 12 + 16 + 12 bytes and a 4-byte key count, 172 in all. A key costs
    // 52 bytes: three 4-byte times, 12 for translation, 16 for rotation and 12 for scale.
    ASSERT_EQ(b.size(), 20u + 172u + 52u * 2u);
    EXPECT_EQ(U32At(b, 0), 1u);
    EXPECT_EQ(F64At(b, 4), 30.0);
    EXPECT_EQ(F64At(b, 12), 2.0);
    const size_t track = 20;
    EXPECT_EQ(std::string(b.data() + track, 5), "Bip01");
    // The name field is 128 bytes, so 5 letters leave 123 that must be zero and not left-over
    // memory.
    EXPECT_EQ(b.substr(track + 5, 123), std::string(123, '\0'));
    // The pose is the bone at the start, its rotation about y as the file holds it.
    EXPECT_EQ(F32At(b, track + 128), 5.0f);
    // A quaternion holds the sine and cosine of half the angle: the first key turns by 0.5, hence
    // 0.25. The y part is 4 bytes into the rotation and w is 12 bytes in.
    EXPECT_NEAR(F32At(b, track + 140 + 4), std::sin(0.25f), 1e-6);
    EXPECT_NEAR(F32At(b, track + 140 + 12), std::cos(0.25f), 1e-6);
    EXPECT_EQ(F32At(b, track + 156), 1.0f);
    EXPECT_EQ(U32At(b, track + 168), 2u);
    const size_t keys = track + 172;
    // The three time arrays come first, one after the other, each 8 bytes long for two keys. The
    // values follow at 24 (translations), 48 (rotations) and 80 (scales), so these offsets hold
    // for a two-key track and shift with the key count.
    for (size_t channel = 0; channel < 3; ++channel) {   // translation, rotation and scale times
        EXPECT_EQ(F32At(b, keys + channel * 8), 0.0f);
        EXPECT_EQ(F32At(b, keys + channel * 8 + 4), 60.0f);
    }
    EXPECT_EQ(F32At(b, keys + 24), 5.0f);        // translations, three floats each
    EXPECT_EQ(F32At(b, keys + 24 + 12), 7.0f);
    // Rotations (x y z w), turned from the set's stored form into the file's.
    EXPECT_NEAR(F32At(b, keys + 48 + 16 + 4), std::sin(0.5f), 1e-6);
    EXPECT_NEAR(F32At(b, keys + 48 + 16 + 12), std::cos(0.5f), 1e-6);
    // The second key's x scale: 80 bytes of times, translations and rotations, then 12 for the
    // first key's scale.
    EXPECT_EQ(F32At(b, keys + 80 + 12), 2.0f);   // scales

    strSkinAnimation anim = LoadBack("anim.bin");
    ASSERT_EQ(anim.iNumTracks, 1u);
    EXPECT_EQ(anim.dTicksPerSecond, 30.0);
    EXPECT_EQ(anim.dPeriod, 2.0);
    const strSkinAnimationTrack& t = anim.pTracks[0];
    EXPECT_STREQ(t.szName, "Bip01");
    EXPECT_EQ(t.iNumKeys, 2u);
    EXPECT_EQ(t.vPoseTranslation, (Vec3{5, 0, 0}));
    EXPECT_EQ(t.fScaleTimes[1], 60.0f);
    EXPECT_EQ(t.vTranslations[1], (Vec3{7, 0, 0}));
    EXPECT_NEAR(t.qRotations[1].y, std::sin(0.5f), 1e-6);
    EXPECT_EQ(t.vScales[1], (Vec3{2, 2, 2}));
    // Loading also ties the track to the shared field of its bone's name; sampling writes its
    // results there.
    ASSERT_NE(t.pLinkField, nullptr);
    EXPECT_STREQ(t.pLinkField->szName, "Bip01");
}

TEST(SkinAnimationFile, SamplingWrapsLoopsAndStopsAtTheEnd) {
    SkinTree tree;
    AnimationSetSource walk = Walk();
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("walk.bin", &walk));
    strSkinAnimation anim = LoadBack("walk.bin");
    // A reference, not a copy: each fill below overwrites this same field, and the checks read the
    // new values through it.
    const LinkField& link = *anim.pTracks[0].pLinkField;

    // Times are in seconds and keys in ticks, 4800 to the second. Time 0.75 is tick 3600, halfway
    // between the keys at 2400 and 4800, so x is 20, the angle 0.75 and the scale 2.5. A looping
    // layer must leave the finished flag alone, while a layer played once must write 0 or 1.
    struct Case {
        bool loop;
        double time;
        float x, angle, scale;   // expected
        uint8_t finished;        // expected; the flag starts at 7 to show what was written
    } cases[] = {
        {true, 0.25, 5, 0.25f, 1.5f, 7},     // between the first two keys
        {true, 0.5, 10, 0.5f, 2, 7},         // on a key
        {true, 2.5, 10, 0.5f, 2, 7},         // 2.5 periods wrap to half a period
        {true, 1.0, 0, 0, 1, 7},             // a whole period wraps to the start
        {true, -0.5, 30, 1.0f, 3, 7},        // before the first key: the last key
        {false, 0.75, 20, 0.75f, 2.5f, 0},
        {false, 1.0, 30, 1.0f, 3, 0},        // the end itself has not passed it
        {false, 1.01, 30, 1.0f, 3, 1},       // past the end: held there, finished
    };
    for (const Case& c : cases) {
        std::string what = (c.loop ? "loop at " : "once at ") + std::to_string(c.time);
        strAnimationLayer layer;
        layer.bLoop = c.loop;
        layer.dTime = c.time;
        layer.bFinished = 7;
        FillLinkFieldsWithMatrices(&anim, &layer);
        EXPECT_EQ(layer.bFinished, c.finished) << what;
        ExpectNear(link.vTranslation, {c.x, 0, 0}, 1e-3f, what);
        ExpectNear(link.vScale, {c.scale, c.scale, c.scale}, 1e-4f, what);
        // A quaternion and its negative are the same rotation, so the sign of y is ignored here;
        // the matrix check on the next line does catch a turn the wrong way.
        EXPECT_NEAR(std::abs(link.qRotation.y), std::sin(c.angle / 2), 1e-4) << what;
        ExpectNear(TransformCoord({0, 0, 1}, link.mMatrix), ExpectedPoint(c.x, c.angle, c.scale), 1e-3f, what);
    }
    EXPECT_FALSE(tree.ConsoleSaid("key not found"));
}

TEST(SkinAnimationFile, OneKeyHoldsAndTracksWithoutKeysAreLeftAlone) {
    SkinTree tree;
    AnimationSetSource pose;
    pose.tracks.push_back(Track("Bip01_Head", {{1200, 4, 0.3f, 2}}));
    pose.tracks.push_back(Track("Bip01_Jaw", {}));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("pose.bin", &pose));
    strSkinAnimation anim = LoadBack("pose.bin");
    ASSERT_EQ(anim.iNumTracks, 2u);
    LinkField& head = *anim.pTracks[0].pLinkField;
    LinkField& jaw = *anim.pTracks[1].pLinkField;
    // A marker value: if the fill wrote anything to the track without keys, these nines would be
    // gone.
    jaw.vTranslation = {9, 9, 9};

    // The single key sits at tick 1200, which is 0.25 seconds, so these times fall before it, on
    // it, after it and far past the period.
    for (double time : {0.0, 0.25, 0.9, 5.0}) {
        for (bool loop : {true, false}) {
            strAnimationLayer layer;
            layer.bLoop = loop;
            layer.dTime = time;
            FillLinkFieldsWithMatrices(&anim, &layer);
            ExpectNear(head.vTranslation, {4, 0, 0}, 1e-5f, std::to_string(time));
            EXPECT_NEAR(head.vScale.x, 2, 1e-5);
        }
    }
    EXPECT_EQ(jaw.vTranslation, (Vec3{9, 9, 9}));
    // The fills above must have logged this line, whereas the walk test, whose one track has keys,
    // expects no such line.
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in FillLinkFieldsWithMatrices(): key not found!"));

    // Back to the rest pose: the bone keeps its size.
    SkinMeshAnimation.ResetLinkFields();
    EXPECT_EQ(head.vTranslation, Vec3{});
    EXPECT_EQ(head.qRotation, Quat{});
    EXPECT_EQ(head.vScale, (Vec3{1, 1, 1}));
    EXPECT_EQ(head.mMatrix, Mat4{});
}

TEST(SkinAnimationFile, AFileWithoutTracksIsAnEmptyAnimation) {
    SkinTree tree;
    tree.Write("empty.bin", std::string(4, '\0'));
    strSkinAnimation anim;
    // Set away from the defaults so that the checks below prove the load resets the whole
    // animation and doesn't just fill in the tracks. The file is nothing but a zero track count:
    // with no tracks, the timing may be missing.
    anim.fYaw = 5;
    anim.dSpeed = 3;
    ASSERT_TRUE(SkinMeshAnimation.Load_Animation_From_Bin_File("empty.bin", &anim));
    EXPECT_EQ(anim.iNumTracks, 0u);
    EXPECT_EQ(anim.fYaw, 0.0f);
    EXPECT_EQ(anim.dSpeed, 1.0);
    strAnimationLayer layer;
    layer.dTime = 3;
    FillLinkFieldsWithMatrices(&anim, &layer);   // nothing to sample; the end still counts
    EXPECT_EQ(layer.bFinished, 1);
    EXPECT_EQ(CountLinkFields(), 0);

    EXPECT_FALSE(SkinMeshAnimation.Load_Animation_From_Bin_File("missing.bin", &anim));
    EXPECT_FALSE(SkinMeshAnimation.Load_Animation_From_Bin_File(nullptr, &anim));
    EXPECT_FALSE(SkinMeshAnimation.Load_Animation_From_Bin_File("empty.bin", nullptr));
    EXPECT_FALSE(tree.ConsoleSaid("ERROR"));   // a missing file is the model's to report
}

TEST(SkinAnimationFile, BoneNamesShareTheirLinkFieldInAnyCase) {
    SkinTree tree;
    AnimationSetSource a, b;
    a.tracks.push_back(Track("Bip01_Head", {{0, 1, 0, 1}}));
    b.tracks.push_back(Track("BIP01_HEAD", {{0, 2, 0, 1}}));
    b.tracks.push_back(Track("Bip01_Neck", {{0, 3, 0, 1}}));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("a.bin", &a));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("b.bin", &b));
    strSkinAnimation first = LoadBack("a.bin"), second = LoadBack("b.bin");
    EXPECT_EQ(first.pTracks[0].pLinkField, second.pTracks[0].pLinkField);
    // Three tracks were loaded, but the two spellings of the head share one field, so the neck's
    // is the second.
    EXPECT_EQ(CountLinkFields(), 2);

    LinkField* found = nullptr;
    ASSERT_TRUE(SkinMeshAnimation.FindLinkField("bip01_head", &found));
    EXPECT_EQ(found, first.pTracks[0].pLinkField);
    // Starts from a valid pointer to show that a failed search clears the result instead of
    // leaving the old one in place.
    found = first.pTracks[0].pLinkField;
    EXPECT_FALSE(SkinMeshAnimation.FindLinkField("Bip01_Pelvis", &found));
    EXPECT_EQ(found, nullptr);

    // A name that fills its whole field without an end still reads as a name.
    std::string bytes = tree.Read("a.bin");
    // Offset 20 is the first track's name, right after the header. Filling all 128 bytes leaves no
    // terminator, so the loader must end the name itself and 127 letters remain.
    std::memset(bytes.data() + 20, 'X', 128);
    tree.Write("long.bin", bytes);
    strSkinAnimation longName = LoadBack("long.bin");
    EXPECT_EQ(std::string(longName.pTracks[0].szName), std::string(127, 'X'));
    EXPECT_STREQ(longName.pTracks[0].pLinkField->szName, longName.pTracks[0].szName);
}

TEST(SkinAnimationFile, BackwardsExportPlaysTheKeysInReverse) {
    SkinTree tree;
    AnimationSetSource walk = Walk();
    walk.tracks[0].translations[2].Time = 5000;   // past the end: mirrored below 0, held at 0
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimationReversed("back.bin", &walk));
    strSkinAnimation back = LoadBack("back.bin");
    const strSkinAnimationTrack& track = back.pTracks[0];
    // A key at tick t moves to 4800 - t and the order is turned round, so times still rise. The
    // altered key would land at 4800 - 5000 = -200 and is held at 0.
    EXPECT_EQ(track.fTranslationTimes, (std::vector<float>{0, 2400, 4800}));
    EXPECT_EQ(track.fRotationTimes, (std::vector<float>{0, 2400, 4800}));
    EXPECT_EQ(track.vTranslations[0], (Vec3{30, 0, 0}));

    // Put back before the forward export; with the key still at 5000 the two files would not
    // mirror each other.
    walk.tracks[0].translations[2].Time = 4800;
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("walk.bin", &walk));
    strSkinAnimation forward = LoadBack("walk.bin");
    const LinkField& link = *track.pLinkField;
    for (double time : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        strAnimationLayer layer;
        // Forward at 0.8 is tick 3840, 0.6 of the way from 10 to 30, so x is 22; backwards at 0.2
        // is tick 960, 0.4 of the way from 30 to 10, also 22. This relies on the layer not looping
        // by default, since a loop would wrap 1.0 to the start.
        layer.dTime = 1.0 - time;
        FillLinkFieldsWithMatrices(&forward, &layer);
        // Both animations drive the same bone and so the same field. The forward result must be
        // copied before the second fill overwrites it.
        LinkField expected = link;
        layer.dTime = time;
        FillLinkFieldsWithMatrices(&back, &layer);
        std::string what = "at " + std::to_string(time);
        ExpectNear(link.vTranslation, expected.vTranslation, 1e-3f, what);
        ExpectNear(link.vScale, expected.vScale, 1e-4f, what);
        EXPECT_NEAR(std::abs(link.qRotation.y), std::abs(expected.qRotation.y), 1e-4) << what;
    }
}

TEST(SkinAnimationFile, WriterRefusesWhatItCannotWrite) {
    SkinTree tree;
    AnimationSetSource noSet = Walk();
    noSet.hasSet = false;
    AnimationSetSource noAnimations;
    AnimationSetSource unevenKeys = Walk();
    // Leaves two scales beside three translations and rotations. A track stores one key count for
    // all three channels, so the format can't express this.
    unevenKeys.tracks[0].scales.pop_back();
    AnimationSetSource walk = Walk();

    struct Case {
        const char* file;
        AnimationSetSource* source;
        const char* line;
    } cases[] = {
        {"a.bin", &noSet, "ERROR: pAnimationSet==NULL"},
        {"b.bin", &noAnimations, "ERROR: there's no animations!"},
        {"c.bin", &unevenKeys, "ERROR: number of animation keys is wrong!"},
        {"nowhere\\d.bin", &walk, "ERROR: problems with file: nowhere\\d.bin"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SkinMeshAnimation.ExportAnimation(c.file, c.source)) << c.line;
        EXPECT_TRUE(tree.ConsoleSaid(c.line)) << c.line;
        EXPECT_FALSE(plat::FileExists(c.file)) << c.line;   // nothing half-written is left
    }
    EXPECT_FALSE(SkinMeshAnimation.ExportAnimation("e.bin", nullptr));
    EXPECT_FALSE(SkinMeshAnimation.ExportAnimation(nullptr, &walk));
}

TEST(SkinAnimationFile, TruncatedAndLyingFilesAreRefused) {
    SkinTree tree;
    AnimationSetSource two;
    two.tracks.push_back(Track("Bip01", {{0, 1, 0, 1}, {4800, 2, 0, 1}}));
    two.tracks.push_back(Track("Bip01_Spine", {{0, 1, 0, 1}}));
    ASSERT_TRUE(SkinMeshAnimation.ExportAnimation("good.bin", &two));
    const std::string good = tree.Read("good.bin");
    // The first track has two keys (172 + 104 bytes), the second has one (172 + 52). The cut
    // points and patched offsets below are built from these sizes.
    ASSERT_EQ(good.size(), 20u + 172 + 104 + 172 + 52);

    // Patches a fresh copy, so good stays intact for the other cases.
    auto withU32 = [&](size_t at, uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    // The count at 20 + 168 is the first track's and the one at 20 + 172 + 104 + 168 the second's.
    // Raising the latter from 1 to 2 asks for 104 bytes where 52 remain. The huge key count times
    // 52 doesn't fit in 32 bits, so a size check done in 32 bits could wrap round and let it
    // through.
    struct Case {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"inside the track count", good.substr(0, 3)},
        {"inside the timing", good.substr(0, 12)},
        {"after the timing", good.substr(0, 20)},
        {"inside a name", good.substr(0, 20 + 60)},
        {"inside the keys", good.substr(0, 20 + 172 + 30)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"more tracks than bytes", withU32(0, 3)},
        {"a huge track count", withU32(0, 0xFFFFFFFFu)},
        {"a huge key count", withU32(20 + 168, 0x7FFFFFFFu)},
        {"a key count one too many", withU32(20 + 172 + 104 + 168, 2)},
    };
    for (const Case& c : cases) {
        tree.Write("anim/bad.bin", c.bytes);
        strSkinAnimation anim;
        EXPECT_FALSE(SkinMeshAnimation.Load_Animation_From_Bin_File("anim\\bad.bin", &anim)) << c.why;
        EXPECT_EQ(anim.iNumTracks, 0u) << c.why;
        EXPECT_TRUE(anim.pTracks.empty()) << c.why;
        // Holds even where the first track is whole and the failure comes in the second, as in the
        // file that is one byte short: a refused file must leave no bone names in the shared list.
        EXPECT_EQ(CountLinkFields(), 0) << c.why;
    }
    // One line for each file, naming it and where it failed.
    const std::string line = "ERROR in ESkinMeshAnimation::Load_Animation_From_Bin_File(): anim\\bad.bin, ";
    EXPECT_TRUE(tree.ConsoleSaid(line + "header: the record ends early; file refused")) << tree.ConsoleText();
    EXPECT_TRUE(tree.ConsoleSaid(line + "track 1 (\"Bip01\"): key count counts more entries than the bytes left hold"));
    const std::string console = tree.ConsoleText();
    size_t lines = 0;
    for (size_t at = console.find(line); at != std::string::npos; at = console.find(line, at + 1)) ++lines;
    // The same path is used for all the cases, so the count of matching lines must equal the count
    // of files; a file reported twice or not at all breaks it.
    EXPECT_EQ(lines, std::size(cases));
}

} // namespace
