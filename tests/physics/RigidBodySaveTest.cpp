// The body's stored bytes: the 504-byte state and the 2252-byte block of a
// saved game, their layout, round trips, and the refusal of damaged blocks.
#include "collision/ECollisionMgr.h"
#include "platform/Bytes.h"
#include "tests/app/AppTestSupport.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <cmath>
#include <ostream>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

using physicstest::LoadF32;
using physicstest::LoadF64;
using physicstest::LoadU32;
using physicstest::MakeFreeBody;
using physicstest::PhysicsScene;

// Every double of the state a different value: its position in the record.
ERigidBodyState NumberedState() {
    ERigidBodyState s;
    double* d = reinterpret_cast<double*>(&s);
    // The record is filled as 63 doubles in a row, 63 * 8 = 504 bytes: the first, the time,
    // becomes 1.25 and the last, the torque's third component, 63.25. Quarters are exact in a
    // double, so the tests may compare with ==.
    for (int i = 0; i < 63; ++i) d[i] = i + 1 + 0.25;
    return s;
}

std::vector<uint8_t> StateBytes(const ERigidBodyState& s) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    s.Write(out);
    return bytes;
}

TEST(RigidBodyStateBytesTest, TheStateIsItsDoublesInFieldOrder) {
    // The state starts zeroed, so the sum at the end counts just the fourteen values set here.
    // Each goes to a different field, often to an element past the first, which ties down the
    // field's length as well as its start.
    ERigidBodyState s{};
    s.time = 1.0;
    s.mass = 2.0;
    s.Ibody[8] = 3.0;
    s.Ibodyinv[0] = 4.0;
    s.x[1] = 5.0;
    s.q[3] = 6.0;
    s.P[0] = 7.0;
    s.L[2] = 8.0;
    s.R[4] = 9.0;
    s.Iinv[0] = 10.0;
    s.v[2] = 11.0;
    s.omega[1] = 12.0;
    s.force[1] = 13.0;
    s.torque[2] = 14.0;
    const std::vector<uint8_t> bytes = StateBytes(s);
    ASSERT_EQ(bytes.size(), 504u);

    // 1.0 as little-endian IEEE double.
    const std::vector<uint8_t> one = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), one);
    // Each offset is the field's start plus 8 bytes per element. Ibody starts at 16, so its
    // element 8 lies at 16 + 64 = 80, and Ibodyinv follows at 88.
    const struct {
        size_t offset;
        double value;
    } fields[] = {{8, 2.0},    {16 + 8 * 8, 3.0}, {88, 4.0},   {160 + 8, 5.0},  {184 + 24, 6.0},
                  {216, 7.0},  {240 + 16, 8.0},   {264 + 32, 9.0}, {336, 10.0}, {408 + 16, 11.0},
                  {432 + 8, 12.0}, {456 + 8, 13.0}, {480 + 16, 14.0}};
    double sum = 0;
    for (const auto& f : fields) EXPECT_EQ(LoadF64(bytes, f.offset), f.value) << f.offset;
    // All 63 doubles are added up: 1 + 2 + ... + 14 = 105.
    for (size_t at = 0; at < bytes.size(); at += 8) sum += LoadF64(bytes, at);
    EXPECT_EQ(sum, 105.0);   // nothing else is written
}

TEST(RigidBodyStateBytesTest, AStateReadsBackBitIdenticalAndAShortReadChangesNothing) {
    const ERigidBodyState s = NumberedState();
    const std::vector<uint8_t> bytes = StateBytes(s);
    ERigidBodyState back{};
    plat::ByteReader in(bytes.data(), bytes.size());
    back.Read(in);
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);

    // With 503 bytes the mass, at bytes 8 to 15, is there in full and only the last torque is cut.
    // That 42 survives shows that Read stores nothing from a partial record.
    ERigidBodyState untouched{};
    untouched.mass = 42;
    plat::ByteReader shortIn(bytes.data(), bytes.size() - 1);
    untouched.Read(shortIn);
    EXPECT_FALSE(shortIn.Ok());
    EXPECT_EQ(untouched.mass, 42.0);
    EXPECT_EQ(untouched.time, 0.0);
}

class RigidBodySaveTest : public ::testing::Test {
protected:
    RigidBodySaveTest() {
        // A body with every saved field set to a value of its own.
        MakeFreeBody(saved);
        // The numbers make no physical sense, but they stay within the limits ReadSaveBlock checks
        // (the mass is 2.25, the position starts at 21.25), so the block still loads. New limits
        // there must keep admitting them.
        saved.m_State = NumberedState();
        saved.m_bAwake = 1;
        saved.m_dAwakeTime = 3.5;
        // Four different bytes, so that a swapped byte order shows.
        saved.m_iStepCounter = 0x01020304;
        saved.m_Params.bodyKind = 1;
        saved.m_Params.generalValue = 12.5f;
        std::snprintf(saved.m_Params.szSoundFileName, sizeof saved.m_Params.szSoundFileName, "sounds\\roll.wav");
        // An entry far down the list, so that a block holding just the first names would be
        // noticed.
        std::snprintf(saved.m_Params.szDisableCollisionWith[24], 32, "last");
        saved.m_bWaitingForSilence = 1;
        saved.m_dSilenceTimer = 0.75;
        saved.m_dLastAttenuation[0] = 20;
        saved.m_dLastAttenuation[1] = 45;
        saved.m_dSoundPositionTimer = 0.125;
        saved.m_bRagDollPart = 1;
        rb::Set(saved.m_vLocalBoxMin, -11, -12, -13);
        rb::Set(saved.m_vLocalBoxMax, 11, 12, 13);
        saved.m_vGatherMin = {-1.5f, -2.5f, -3.5f};
        saved.m_vGatherMax = {1.5f, 2.5f, 3.5f};
        saved.m_vScale = {2, 3, 4};
    }
    // The bytes also serve as the measure of equality: two bodies count as the same when they
    // write the same block. What the block leaves out, such as the finder, has to be checked on
    // its own.
    static std::vector<uint8_t> Block(const ERigidBodyPhysics& body) {
        std::vector<uint8_t> bytes;
        plat::ByteWriter out(bytes);
        body.WriteSaveBlock(out);
        return bytes;
    }

    // Declared before the body, so the scene is constructed first and destroyed last.
    PhysicsScene scene;
    ERigidBodyPhysics saved;
};

// The fields follow one another without padding, so after the flag in byte 0 the state's doubles
// begin at the odd offset 1. It ends at 1 + 504 = 505, where the awake flag stands. The parameters
// fill 518 to 2133.
TEST_F(RigidBodySaveTest, TheBlockHoldsEveryFieldAtItsOffset) {
    const std::vector<uint8_t> b = Block(saved);
    ASSERT_EQ(b.size(), ERigidBodyPhysics::kSaveBlockBytes);
    EXPECT_EQ(b[0], 1);                                  // constructed
    EXPECT_EQ(LoadF64(b, 1), 1.25);                      // state: time
    EXPECT_EQ(LoadF64(b, 1 + 496), 63.25);               // state: last torque
    EXPECT_EQ(b[505], 1);                                // awake
    EXPECT_EQ(LoadF64(b, 506), 3.5);
    EXPECT_EQ(LoadU32(b, 514), 0x01020304u);
    EXPECT_EQ(LoadU32(b, 518), 1u);                      // parameters: type
    EXPECT_EQ(LoadF32(b, 522), 12.5f);                   // parameters: mass
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[518 + 156])), "sounds\\roll.wav");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[518 + 685 + 24 * 32])), "last");
    EXPECT_EQ(b[2134], 1);                               // waiting for silence
    EXPECT_EQ(LoadF64(b, 2135), 0.75);
    EXPECT_EQ(LoadF64(b, 2143), 20.0);
    EXPECT_EQ(LoadF64(b, 2151), 45.0);
    EXPECT_EQ(LoadF64(b, 2159), 0.125);
    EXPECT_EQ(b[2167], 1);                               // rag-doll part
    // The local box is six doubles, 2168 to 2215. The gather box and the scale after it are
    // floats: 2216 + 6 * 4 = 2240, and the scale's three end the block at 2252.
    EXPECT_EQ(LoadF64(b, 2168), -11.0);
    EXPECT_EQ(LoadF64(b, 2184), -13.0);
    EXPECT_EQ(LoadF64(b, 2192), 11.0);
    EXPECT_EQ(LoadF32(b, 2216), -1.5f);
    EXPECT_EQ(LoadF32(b, 2228), 1.5f);
    EXPECT_EQ(LoadF32(b, 2240), 2.0f);
    EXPECT_EQ(LoadF32(b, 2248), 4.0f);
}

TEST_F(RigidBodySaveTest, ABlockReadsBackBitIdentical) {
    const std::vector<uint8_t> bytes = Block(saved);
    ERigidBodyPhysics loaded;
    // The target starts asleep and with another state, so what matches afterwards must have come
    // from the block.
    MakeFreeBody(loaded, 3, 1, 1, 1, /*awake=*/false);
    plat::ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.ReadSaveBlock(in));
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(Block(loaded), bytes);
    EXPECT_TRUE(loaded.IsAwake());
    EXPECT_EQ(std::memcmp(&loaded.m_State, &saved.m_State, sizeof saved.m_State), 0);
}

TEST_F(RigidBodySaveTest, LoadingThroughAStreamDropsTheFinderAndTheResolvedExclusions) {
    test::MemoryStream stream;
    saved.SaveGame(stream);
    EXPECT_EQ(long(stream.Bytes().size()), 2252);
    stream.Rewind();

    ERigidBodyPhysics loaded;
    MakeFreeBody(loaded);
    const Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    loaded.m_pFinder = CollisionMgr.AddBoxFinder(&lo, &hi);
    // These are the opposite of what a load must leave behind. The block holds neither the finder
    // nor the count, so LoadGame itself has to reset them.
    loaded.m_iNumExcluded = 3;
    loaded.m_bExcludedPending = 0;
    EXPECT_TRUE(loaded.LoadGame(stream));
    EXPECT_EQ(loaded.m_pFinder, nullptr);
    EXPECT_EQ(loaded.m_iNumExcluded, 0);
    EXPECT_EQ(loaded.m_bExcludedPending, 1);
    EXPECT_EQ(Block(loaded), Block(saved));
}

TEST_F(RigidBodySaveTest, TextFieldsOfTheParametersAreEndedWhateverTheBlockHolds) {
    std::vector<uint8_t> bytes = Block(saved);
    const size_t field = 518 + offsetof(RigidBodyPhysicsParams, szGiveActionTo);
    // All 32 bytes of the field are filled, leaving no terminator. The reader has to put one in
    // the last byte, which leaves 31 letters.
    std::memset(&bytes[field], 'A', 32);
    ERigidBodyPhysics loaded;
    MakeFreeBody(loaded);
    plat::ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.ReadSaveBlock(in));
    EXPECT_EQ(std::strlen(loaded.m_Params.szGiveActionTo), 31u);
    EXPECT_STREQ(loaded.m_Params.szJointObjectSocket, "");
}

// A damaged block: a console line, false, and the body as it was.
struct DamageCase {
    const char* what;
    size_t offset;        // where a value is overwritten
    double value;         // written as a double there (NaN, infinity, 0)
    size_t keep;          // bytes of the block left (a cut block)
    const char* fault;    // what the console line says was wrong
};
// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DamagedBlockTest : public RigidBodySaveTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBlockTest, IsRefusedAndTheBodyKeepsItsState) {
    const DamageCase c = GetParam();
    std::vector<uint8_t> bytes = Block(saved);
    // Offset 0 means that nothing is overwritten, so a case cannot damage byte 0. The copy goes
    // through memcpy because offsets such as 161 are not aligned for a double.
    if (c.offset) std::memcpy(&bytes[c.offset], &c.value, sizeof c.value);
    bytes.resize(c.keep);

    ERigidBodyPhysics loaded;
    MakeFreeBody(loaded, 3, 1, 1, 1, /*awake=*/false);
    const Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    loaded.m_pFinder = CollisionMgr.AddBoxFinder(&lo, &hi);
    // Taken before the load, so that a field changed ahead of the refusal shows up in the
    // comparison.
    const std::vector<uint8_t> before = Block(loaded);

    test::MemoryStream stream;
    stream.Writer().WriteBytes(bytes.data(), bytes.size());
    stream.Rewind();
    EXPECT_FALSE(loaded.LoadGame(stream)) << c.what;
    EXPECT_EQ(Block(loaded), before) << c.what;
    // A load that succeeds drops the finder, so one still present shows that the refusal came
    // before that step.
    EXPECT_NE(loaded.m_pFinder, nullptr) << c.what;
    // The console's screen wraps the long line: its last rows end with it.
    const std::string shown = PhysicsScene::Line(2) + PhysicsScene::Line(1) + PhysicsScene::Line(0);
    const std::string line = std::string("ERROR in ERigidBodyPhysics::LoadGame: the saved game, a body's block: ") +
                             c.fault + "; block refused";
    // This must stop the test: with less text than expected, the unsigned subtraction below would
    // wrap around and substr would throw.
    ASSERT_GE(shown.size(), line.size()) << c.what;
    EXPECT_EQ(shown.substr(shown.size() - line.size()), line) << c.what;
}

constexpr const char* kCut = "the block ends early";
// A NaN compares false with every limit, so a test for "below the minimum or above the maximum"
// lets it through. It needs the separate check for finite numbers that these cases expect.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// State offsets are written as 1 plus the offset in the record, so the position is at 1 + 160.
// Values such as 1e32 are finite and must be caught by the range, whose message quotes them. A
// mass of 0 lies on the range's lower end and has a message of its own, while -3 is reported as
// out of range. The wording is compared exactly, so a changed limit or message must be changed
// here too.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedBlockTest,
    ::testing::Values(DamageCase{"cut by one byte", 0, 0, 2251, kCut},
                      DamageCase{"empty", 0, 0, 0, kCut},
                      DamageCase{"position not a number", 1 + 160, kNaN, 2252, "the position is not a finite number"},
                      DamageCase{"position at 1e32", 1 + 160, 1e32, 2252, "the position 1e+32 is not within -1e+06 .. 1e+06"},
                      DamageCase{"momentum infinite", 1 + 216, kInf, 2252, "the momentum is not a finite number"},
                      DamageCase{"mass zero", 1 + 8, 0.0, 2252, "the mass is not above 0"},
                      DamageCase{"mass negative", 1 + 8, -3.0, 2252, "the mass -3 is not within 0 .. 1e+09"},
                      DamageCase{"mass 1e20", 1 + 8, 1e20, 2252, "the mass 1e+20 is not within 0 .. 1e+09"},
                      DamageCase{"speed beyond the world", 1 + 408, 2e9, 2252, "the speed 2e+09 is not within -1e+06 .. 1e+06"},
                      DamageCase{"awake time not a number", 506, kNaN, 2252, "the awake time is not a finite number"},
                      DamageCase{"awake time 4.29e9 s", 506, 4.29e9, 2252, "the awake time 4.29e+09 is not within -86400 .. 86400"},
                      DamageCase{"local box infinite", 2192, -kInf, 2252, "the local box is not a finite number"},
                      DamageCase{"local box at -1e300", 2192, -1e300, 2252, "the local box -1e+300 is not within -1e+06 .. 1e+06"}));

}   // namespace
