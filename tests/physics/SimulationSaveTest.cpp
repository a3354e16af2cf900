// The physics block of an engine object in a saved game: its layout, its round
// trip, the skip for an object that has no body to take it, and damaged blocks.
#include "tests/physics/SimulationSupport.h"

#include "platform/Bytes.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using simtest::SimScene;

// One present byte and 4272 bytes of content: 2252 for the body, four history states of 504 each
// and 4 for the last code. The offsets used in these tests follow from this: the states start at 1
// + 2252 = 2253 and the code at 2253 + 2016 = 4269.
constexpr size_t kBlock = 1 + ERigidBodySimulation::kSaveContentBytes;   // 4273

// Gives the exact bytes SaveGame writes for the object, and an empty string if it writes none.
std::string Saved(HOBJECT h) {
    test::MemoryStream f;
    RigidBodySimulation.SaveGame(h, f);
    std::string bytes = f.String();
    return bytes;
}

// Two digits per byte in stream order. It stops at the end of the string, so a block that is too
// short gives a shorter text and fails the comparison instead of reading past the end.
std::string Hex(const std::string& bytes, size_t at, size_t n) {
    std::string out;
    char two[4];
    for (size_t i = at; i < at + n && i < bytes.size(); ++i) {
        std::snprintf(two, sizeof two, "%02x", unsigned(uint8_t(bytes[i])));
        out += two;
    }
    return out;
}

// A crate with its body, its history and last code set to known values.
ERigidBodySlot* Prepared(SimScene& scene, HOBJECT* out) {
    HOBJECT crate = scene.AddCrate("crate", {10, 100, -20});
    ERigidBodySlot* slot = SimScene::GiveBody(crate);
    if (!slot) return nullptr;
    // Each state gets its own time and torque, so states that are swapped or shifted in the block
    // can be told apart.
    for (int k = 0; k < 4; ++k) {
        slot->History[k] = slot->pBody->m_State;
        slot->History[k].time = 0.5 * (k + 1);   // 0.5, 1, 1.5, 2
        slot->History[k].torque[2] = -2.0 * (k + 1);
    }
    slot->iLastResult = ERigidBodySimulation::kContactsResolved;
    *out = crate;
    return slot;
}

TEST(SimulationSave, AnObjectWithoutBodyWritesOneZeroByteAndReadsIt) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    // Even an object without a body takes one byte, so the reader can tell that nothing follows. A
    // null object writes nothing at all.
    EXPECT_EQ(Saved(crate), std::string(1, '\0'));
    EXPECT_EQ(Saved(nullptr), "");

    // The length is given because the text starts with a zero byte, at which a plain literal would
    // end. The Z stands behind the block and must be the next byte read, which shows that loading
    // took exactly its own bytes.
    test::MemoryStream f(std::string("\0Z", 2));
    EXPECT_TRUE(RigidBodySimulation.LoadGame(crate, f));
    EXPECT_EQ(f.NextByte(), 'Z');
}

TEST(SimulationSave, ABodysBlockHoldsItsBodyItsFourHistoryStatesAndItsLastCode) {
    SimScene scene;
    HOBJECT crate = nullptr;
    ERigidBodySlot* slot = Prepared(scene, &crate);
    ASSERT_NE(slot, nullptr);
    const std::string bytes = Saved(crate);
    ASSERT_EQ(bytes.size(), kBlock);
    EXPECT_EQ(bytes[0], '\1');

    std::vector<uint8_t> body;
    plat::ByteWriter writer(body);
    // The body writes its block on its own here, and the saved game must hold the same bytes right
    // after the present byte.
    slot->pBody->WriteSaveBlock(writer);
    ASSERT_EQ(body.size(), ERigidBodyPhysics::kSaveBlockBytes);
    EXPECT_EQ(bytes.compare(1, body.size(), std::string(body.begin(), body.end())), 0);

    // Each state starts with its time and ends with its torque's z.
    const size_t states[4] = {2253, 2757, 3261, 3765};
    // Doubles with the low byte first: 0.5 is 3fe0000000000000 in hex, so it is stored as
    // 000000000000e03f. The torques -2, -4, -6 and -8 read the same way.
    const char* times[4] = {"000000000000e03f", "000000000000f03f", "000000000000f83f", "0000000000000040"};
    const char* torques[4] = {"00000000000000c0", "00000000000010c0", "00000000000018c0", "00000000000020c0"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Hex(bytes, states[k], 8), times[k]);
        // A state is 504 bytes long, so its last double starts at 504 - 8 = 496.
        EXPECT_EQ(Hex(bytes, states[k] + 496, 8), torques[k]);
    }
    EXPECT_EQ(Hex(bytes, 4269, 4), "02000000");
}

TEST(SimulationSave, ABlockReadBackRestoresTheBodyItsHistoryAndItsObject) {
    SimScene scene;
    HOBJECT crate = nullptr;
    ERigidBodySlot* slot = Prepared(scene, &crate);
    ASSERT_NE(slot, nullptr);
    const std::string bytes = Saved(crate);

    // Everything moves on after the save.
    slot->pBody->m_State.x[1] = 500;
    slot->pBody->m_State.P[0] = 7;
    slot->History[2].time = 9;
    slot->iLastResult = ERigidBodySimulation::kMovedFree;
    const Vec3 away{0, 500, 0};
    Engine.SetObjectPosition(crate, &away, false);

    test::MemoryStream f(bytes + "Z");
    EXPECT_TRUE(RigidBodySimulation.LoadGame(crate, f));
    EXPECT_EQ(f.NextByte(), 'Z');
    // Saving again and comparing the whole block covers every saved field at once, not only those
    // changed above.
    EXPECT_EQ(Saved(crate), bytes);
    EXPECT_EQ(slot->iLastResult, ERigidBodySimulation::kContactsResolved);
    // Loading also moves the engine object back from 500 to the body's place, so the caller need
    // not do it.
    EXPECT_NEAR(crate->m_vPosition.y, 100.0f, 1e-4);
}

TEST(SimulationSave, ABlockForAnObjectWithoutBodyIsSkippedWithFourLines) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("skrzynia", {0, 100, 0});
    // The filler is no meaningful body. With nothing to load it into, the content is passed over
    // whole, and the stream still stands at the Z afterwards.
    const std::string block = std::string(1, '\1') + std::string(ERigidBodySimulation::kSaveContentBytes, '\xAB');
    test::MemoryStream f(block + "Z");
    EXPECT_FALSE(RigidBodySimulation.LoadGame(crate, f));
    EXPECT_EQ(f.NextByte(), 'Z');
    EXPECT_EQ(SimScene::Line(3), "ERROR in ERigidBodySimulation::LoadGame()");
    EXPECT_EQ(SimScene::Line(2), "obiekt <skrzynia> ma zapisana fizyke i musze ja odczytac, ale");
    EXPECT_EQ(SimScene::Line(1), "fizyka dla niego nie jest zainicjowana i");
    EXPECT_EQ(SimScene::Line(0), "nie mam dokad zapisac tych parametrow!");
}

// The replacements carry explicit lengths where they are built, since the codes contain zero
// bytes.
struct DamageCase {
    const char* name;
    size_t at;          // offset of the damaged bytes in the block
    std::string with;   // what they become
};

TEST(SimulationSave, DamagedBlocksAreRefusedAndTheStreamStaysAligned) {
    const DamageCase cases[] = {
        {"a last code of 3", 4269, std::string("\3\0\0\0", 4)},
        {"a last code of 6", 4269, std::string("\6\0\0\0", 4)},
        {"a negative last code", 4269, std::string("\xff\xff\xff\xff", 4)},
        {"a present byte of 2", 0, std::string("\2", 1)},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimScene scene;
        HOBJECT crate = nullptr;
        ERigidBodySlot* slot = Prepared(scene, &crate);
        ASSERT_NE(slot, nullptr);
        std::string bytes = Saved(crate);
        bytes.replace(c.at, c.with.size(), c.with);
        // Changed after saving, so that values taken from the block would show: it holds 0.5 and
        // 100, not 9 and 500. The damaged code lies at the very end, so the loader has to check
        // the whole block before it changes the body or the history.
        slot->History[0].time = 9;
        slot->pBody->m_State.x[1] = 500;

        test::MemoryStream f(bytes + "Z");
        EXPECT_FALSE(RigidBodySimulation.LoadGame(crate, f));
        // After a refusal the full block has still been consumed, even with a present byte of 2,
        // so whatever follows in the saved game can be read.
        EXPECT_EQ(f.NextByte(), 'Z');
        EXPECT_NE(SimScene::Line(0).find("crate"), std::string::npos) << SimScene::Line(0);
        // Nothing was taken over.
        EXPECT_EQ(slot->History[0].time, 9.0);
        EXPECT_EQ(slot->pBody->m_State.x[1], 500.0);
        EXPECT_EQ(slot->iLastResult, ERigidBodySimulation::kContactsResolved);
    }
}

TEST(SimulationSave, AStreamEndingInsideTheBlockIsRefused) {
    SimScene scene;
    HOBJECT crate = nullptr;
    ERigidBodySlot* slot = Prepared(scene, &crate);
    ASSERT_NE(slot, nullptr);
    const std::string bytes = Saved(crate);
    // Cut before the present byte, right after it, between the body and the history, and one byte
    // before the end.
    for (size_t keep : {size_t(0), size_t(1), size_t(2253), kBlock - 1}) {
        SCOPED_TRACE(keep);
        test::MemoryStream f(bytes.substr(0, keep));
        EXPECT_FALSE(RigidBodySimulation.LoadGame(crate, f));
        EXPECT_NE(SimScene::Line(0).find("ends"), std::string::npos) << SimScene::Line(0);
        EXPECT_EQ(slot->History[0].time, 0.5);
    }
}

// The check a saved game's first reading runs over a whole block in memory:
// it refuses what the loader refuses and takes what it takes, without a body.
TEST(SimulationSave, TheCheckOfAWholeBlockGivesTheLoadersVerdict) {
    // Overwrites eight bytes in place, so the block keeps its length and only the value is at
    // fault. The clock fills offsets 2 to 9 and the mass follows at 10.
    const auto putF64 = [](std::string& b, size_t at, double d) {
        std::vector<uint8_t> bytes;
        plat::ByteWriter(bytes).WriteF64(d);
        b.replace(at, bytes.size(), reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        bool taken;
    };
    const Case cases[] = {
        {"a body's block as saved", [](std::string&) {}, true},
        {"an object without a body", [](std::string& b) { b.assign(1, '\0'); }, true},
        {"a present byte of 2", [](std::string& b) { b[0] = 2; }, false},
        {"a last code of 3", [](std::string& b) { b.replace(4269, 4, std::string("\3\0\0\0", 4)); }, false},
        {"a clock that is not a number",
         [&](std::string& b) { putF64(b, 2, std::numeric_limits<double>::quiet_NaN()); }, false},
        {"a body without mass", [&](std::string& b) { putF64(b, 10, 0.0); }, false},
        {"one byte short", [](std::string& b) { b.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimScene scene;
        HOBJECT crate = nullptr;
        ERigidBodySlot* slot = Prepared(scene, &crate);
        ASSERT_NE(slot, nullptr);
        std::string bytes = Saved(crate);
        c.change(bytes);
        // A static call on plain memory: it needs neither the object nor its slot, and the name
        // serves only for the message.
        EXPECT_EQ(ERigidBodySimulation::CheckSavedBlock(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                       "crate"),
                  c.taken);
        if (!c.taken) EXPECT_NE(SimScene::Line(0).find("saved physics of <crate> refused"), std::string::npos);
        test::MemoryStream f(bytes);
        // The loader gets the same bytes and must agree, so a rule changed in one of the two fails
        // here until the other follows.
        EXPECT_EQ(RigidBodySimulation.LoadGame(crate, f), c.taken);
    }

    // A block is one whole block: bytes past what its present byte says are
    // not part of it.
    const std::string absentAndMore("\0Z", 2);
    // The loader accepts these two bytes and leaves the Z in the stream, but the check is given
    // the block's size and demands that the block fill it exactly.
    EXPECT_FALSE(ERigidBodySimulation::CheckSavedBlock(reinterpret_cast<const uint8_t*>(absentAndMore.data()),
                                                       absentAndMore.size(), "crate"));
}

}  // namespace
