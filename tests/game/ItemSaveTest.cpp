// The items' block of saved games: the 182-byte record byte for byte, the
// round trip, what is left out, and damaged blocks.
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "platform/Bytes.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Whether the console holds the text; a long line is split over screen lines
// of 79 characters, so the lines are searched joined.
bool ConsoleHas(const std::string& text) {
    // The lines are joined with nothing between them, so a message broken in mid-word at a screen
    // edge is still found.
    std::string all;
    for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
    return all.find(text) != std::string::npos;
}

// Gives a test two known item kinds and carries the block both ways: Saved() collects what
// SaveGame writes, and Load() feeds bytes to LoadGame and counts what it left unread. The tests
// make it as a local object, not through TEST_F, so a loop can build a new one for each case.
// ItemMgr, Engine and Console are globals that all of them share.
class ItemBlock : public test::EngineTree {
public:
    ItemBlock() {
        // Neither description names a drop mesh, so the items made from them lie as this marker;
        // it has to exist before the first AddItem.
        Write("prefabs/special/marker.x", test::TestMeshText());
        ItemDescription* rifle = ItemMgr.AddDescription();
        CopyText(rifle->Name, sizeof rifle->Name, "Rifle");
        rifle->Weapon = true;
        // A record names its kind by this number, not by name. The 7 here is the default id in
        // Record, and the medkit's 12 is what the byte test expects in its second record.
        rifle->Unique_Id = 7;
        rifle->Ammo = 30;
        ItemDescription* medkit = ItemMgr.AddDescription();
        CopyText(medkit->Name, sizeof medkit->Name, "Medkit");
        medkit->PainKiller = true;
        medkit->Unique_Id = 12;
    }

    std::vector<uint8_t> Saved() {
        std::vector<uint8_t> bytes;
        plat::ByteWriter out(bytes);
        // The expectation does not stop the helper: after a failed save the caller still gets the
        // bytes written so far.
        EXPECT_TRUE(ItemMgr.SaveGame(out));
        return bytes;
    }
    // Loads the bytes as the block; what follows it in the stream stays unread.
    bool Load(const std::vector<uint8_t>& bytes) {
        test::MemoryStream f;
        f.Writer().WriteBytes(bytes.data(), bytes.size());
        // Ten characters stand behind the block, so m_nLeft is 10 when LoadGame stops exactly
        // after the closing zero. A smaller count means it read into the next block.
        f.Writer().WriteText("next block");
        f.Rewind();
        const bool ok = ItemMgr.LoadGame(f);
        m_nLeft = 0;
        while (f.NextByte() != -1) ++m_nLeft;
        return ok;
    }

    int m_nLeft = 0;   // bytes after the block
};

// One record as the block stores it, written field by field.
struct Record {
    int32_t id = 7;
    bool hasAim = false;
    int32_t spare = 0, magazine = 0, state = 0;
    float values[7] = {};   // aim fov, dispersion, reserved, movement, scale, time since shot, lifetime
    Vec3 position{};
    ERotation orientation{};
    // These are the flags the object of a newly laid item carries, so a default Record describes a
    // rifle lying in the world with an empty magazine.
    uint32_t flags = 0x7031, flags2 = 0x22000000;

    void AppendTo(std::vector<uint8_t>& out) const {
        plat::ByteWriter w(out);
        // The mark 1 announces a record; a 0 in its place ends the block.
        w.WriteU8(1);
        w.WriteI32(id);
        w.WriteU8(hasAim ? 1 : 0);
        w.WriteI32(spare);
        w.WriteI32(magazine);
        w.WriteI32(state);
        for (float v : values) w.WriteF32(v);
        for (float v : {position.x, position.y, position.z}) w.WriteF32(v);
        // The turn is stored three times over: as quaternion, as matrix row by row, and as the
        // three axes. All of it comes from one ERotation, so the forms agree unless a test spoils
        // one.
        const ERotation& r = orientation;
        for (float v : {r.quaternion.x, r.quaternion.y, r.quaternion.z, r.quaternion.w}) w.WriteF32(v);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) w.WriteF32(r.matrix.m[row][col]);
        for (const Vec3& axis : {r.forward, r.right, r.up})
            for (float v : {axis.x, axis.y, axis.z}) w.WriteF32(v);
        w.WriteU32(flags);
        w.WriteU32(flags2);
    }
};

// Passing false for end leaves out the closing zero, which the test of damaged blocks needs in
// order to cut a record in the middle.
std::vector<uint8_t> Block(const std::vector<Record>& records, bool end = true) {
    std::vector<uint8_t> out;
    for (const Record& r : records) r.AppendTo(out);
    if (end) out.push_back(0);
    return out;
}

TEST(ItemBlock, RecordsAreWrittenByteForByteInTableOrderThenAZero) {
    ItemBlock block;
    const Vec3 at{1.5f, -2, 300};
    const ERotation turned(0.5f, 0.25f, 0);
    ItemInstance* rifle = ItemMgr.AddItem("Rifle", &at, &turned);
    // The state is written as a number: carried appears as 1 in the expected record, in the world
    // as the default 0.
    rifle->state = ItemInstance::kStateCarried;
    rifle->hasAim = true;
    rifle->spare = 40;
    rifle->magazine = 12;
    rifle->aimFov = 0.3f;
    rifle->dispersion = 0.1f;
    rifle->reserved = 0.25f;
    rifle->movement = 0.5f;
    rifle->scale = 1.5f;
    rifle->timeSinceShot = 2;
    rifle->lifetime = 0;
    // The full mask replaces the first flag word instead of adding to it: 0x7031 becomes 0x80, not
    // 0x70B1. The second word keeps 0x22000000, which is why the expected first record does not
    // set flags2.
    Engine.SetObjectFlags(rifle->object, 0x80, 0xFFFFFFFF);
    // Held by a character: not in the block.
    ItemMgr.AddItem("Rifle", nullptr, nullptr)->state = ItemInstance::kStateHeld;
    // Lying without a world object: zero position, identity, flags 128 and 0.
    ItemInstance* medkit = ItemMgr.AddItem("Medkit", &at, &turned);
    Engine.DeleteObject(medkit->object);
    // With the pointer cleared the medkit counts as an item without an object, not as one pointing
    // at a deleted object. It was laid at a real position and turned, so the zeros expected below
    // show that both are read from the object.
    medkit->object = nullptr;
    medkit->lifetime = 150;

    Record first;
    first.hasAim = true;
    first.spare = 40;
    first.magazine = 12;
    first.state = 1;
    // The order is that of Record::values and has to match the seven floats in the block; two
    // values swapped here would look like a fault in the save.
    const float values[7] = {0.3f, 0.1f, 0.25f, 0.5f, 1.5f, 2, 0};
    std::copy(std::begin(values), std::end(values), first.values);
    first.position = at;
    first.orientation = turned;
    first.flags = 0x80;
    Record second;
    second.id = 12;
    second.values[6] = 150;
    second.flags = 0x80;
    second.flags2 = 0;

    const std::vector<uint8_t> saved = block.Saved();
    // Two records and the closing zero make 2 * 182 + 1 = 365 bytes. A third record for the held
    // rifle would give 547, and the test stops here before comparing contents.
    ASSERT_EQ(saved.size(), 2u * CItemMgr::kRecordBytes + 1);
    EXPECT_EQ(saved, Block({first, second}));
}

TEST(ItemBlock, ARoundTripBringsBackEveryRecordInItsState) {
    ItemBlock block;
    const Vec3 at{10, 20, 30};
    const ERotation turned(1.0f, 0, 0.5f);
    ItemInstance* rifle = ItemMgr.AddItem("Rifle", &at, &turned);
    rifle->state = ItemInstance::kStateCarried;
    rifle->spare = 40;
    rifle->magazine = 3;
    rifle->hasAim = true;
    rifle->aimFov = 0.3f;
    rifle->scale = 2;
    rifle->timeSinceShot = 0.75f;
    Engine.SetObjectFlags(rifle->object, 0x80, 0xFFFFFFFF);
    ItemInstance* medkit = ItemMgr.AddItem("Medkit", &at, nullptr);
    medkit->lifetime = 42;
    const std::vector<uint8_t> saved = block.Saved();

    // Loading adds to the table, so it is emptied first; otherwise the count of 2 and the fixed
    // slots 0 and 1 below would not hold.
    ItemMgr.RemoveAllItems();
    ASSERT_TRUE(block.Load(saved));
    EXPECT_EQ(block.m_nLeft, 10);   // the next block is left alone
    ASSERT_EQ(ItemMgr.CountUsed(), 2);
    const ItemInstance& r = ItemMgr.m_Items[0];
    EXPECT_EQ(r.desc, ItemMgr.FindDescription("Rifle"));
    // The search considers carried items, so finding the rifle by its id also shows that its state
    // came back.
    EXPECT_EQ(ItemMgr.FindCarriedItemById(7), &r);
    EXPECT_EQ(r.spare, 40);
    EXPECT_EQ(r.magazine, 3);
    EXPECT_TRUE(r.hasAim);
    EXPECT_FLOAT_EQ(r.aimFov, 0.3f);
    EXPECT_FLOAT_EQ(r.scale, 2);
    EXPECT_FLOAT_EQ(r.timeSinceShot, 0.75f);
    Vec3 position;
    ERotation orientation;
    Engine.GetObjectPosition(r.object, &position);
    Engine.GetObjectRotation(r.object, &orientation);
    EXPECT_EQ(position, at);
    EXPECT_EQ(orientation, turned);
    EXPECT_EQ(r.object->m_nFlags, 0x80u);
    EXPECT_EQ(r.object->m_nFlags2, 0x22000000u);
    const ItemInstance& m = ItemMgr.m_Items[1];
    EXPECT_EQ(m.desc, ItemMgr.FindDescription("Medkit"));
    EXPECT_EQ(m.state, ItemInstance::kStateInWorld);
    EXPECT_FLOAT_EQ(m.lifetime, 42);
    // Saved again, the same bytes.
    EXPECT_EQ(block.Saved(), std::vector<uint8_t>(saved.begin(), saved.end()));
}

// A record whose values no game can have written is refused whole with one
// line naming the block and the record; the records around it load.
TEST(ItemBlock, DoubtfulRecordsAreRefusedWithALineAndTheRestLoads) {
    Record good;
    good.magazine = 5;
    // Copies the good record and changes the copy, so a case differs from a loadable record just
    // in what its lambda sets.
    auto with = [&good](auto change) {
        Record r = good;
        change(r);
        return r;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Record record;
        const char* said;
    };
    // Id 99 lies within 0 .. 255 but belongs to no description, so it gets a different line from
    // 70000 and -1. The quaternion's 8e37 is a finite number, yet no component of a unit
    // quaternion exceeds 1, so testing for finite values alone would let it through.
    const Case cases[] = {
        {with([](Record& r) { r.id = 99; }), "record 1: the item's id names no item"},
        {with([](Record& r) { r.id = 70000; }), "record 1: the item's id 70000 is not within 0 .. 255"},
        {with([](Record& r) { r.id = -1; }), "the item's id -1 is not within"},
        {with([](Record& r) { r.state = 2; }), "the state 2 is not within 0 .. 1"},
        {with([](Record& r) { r.state = -4; }), "the state -4 is not within"},
        {with([](Record& r) { r.spare = -7; }), "the spare cartridges -7 is not within"},
        {with([](Record& r) { r.magazine = 2000000000; }), "the cartridges in the magazine 2e+09 is not within"},
        {with([nan](Record& r) { r.values[0] = nan; }), "the aim's field of view is not a finite number"},
        {with([inf](Record& r) { r.values[1] = -inf; }), "the dispersion is not a finite number"},
        {with([](Record& r) { r.values[4] = -2; }), "the scale -2 is not within"},
        {with([](Record& r) { r.values[5] = 3.4e38f; }), "the time since the last shot 3.4e+38 is not within"},
        {with([](Record& r) { r.values[6] = -1; }), "the lifetime -1 is not within"},
        {with([](Record& r) { r.position.x = -2.1e10f; }), "the position -2.1e+10 is not within -1e+09 .. 1e+09"},
        {with([inf](Record& r) { r.position.y = inf; }), "the position is not a finite number"},
        {with([nan](Record& r) { r.orientation.quaternion.x = nan; }), "the orientation is not a turn"},
        {with([](Record& r) { r.orientation.quaternion.y = 8e37f; }), "the orientation is not a turn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // The table and the console are shared, so a new world per case keeps the count at 1 and
        // stops an earlier case's line from matching.
        ItemBlock block;
        // A refused record does not fail the load. Its 182 bytes are still consumed, so the good
        // record behind it starts at the right byte and 10 bytes remain at the end.
        EXPECT_TRUE(block.Load(Block({c.record, good})));
        EXPECT_EQ(block.m_nLeft, 10);
        EXPECT_EQ(ItemMgr.CountUsed(), 1) << "only the good record";
        EXPECT_TRUE(ConsoleHas("ERROR in saved game: the items' block, record 1: ")) << test::EngineTree::Line(0);
        EXPECT_TRUE(ConsoleHas(c.said)) << test::EngineTree::Line(0);
        // The 5 can come from the record alone: a new rifle starts with 30 cartridges and a
        // default Record holds 0.
        EXPECT_EQ(ItemMgr.m_Items[0].magazine, 5) << "the good record behind it came in whole";
    }
    // The ends of the ranges are values a game writes.
    ItemBlock block;
    const Record edge = with([](Record& r) {
        r.id = 7;
        r.spare = 1000000;
        r.state = 1;
        r.values[5] = 1.0e6f;
        r.position = {1.0e8f, 1.0e8f, 1.0e8f};   // where a carried item's object is parked
    });
    EXPECT_TRUE(block.Load(Block({edge, good})));
    EXPECT_EQ(ItemMgr.CountUsed(), 2);
    EXPECT_FALSE(ConsoleHas("ERROR"));
}

TEST(ItemBlock, ADamagedBlockStopsWithALineKeepingWhatCameBefore) {
    Record good;
    std::vector<uint8_t> cut = Block({good, good}, false);
    // Two records of 182 bytes are cut from 364 to 232, leaving the second its mark and 49 bytes
    // more. Load appends ten characters, which still do not fill it up.
    cut.resize(CItemMgr::kRecordBytes + 50);
    std::vector<uint8_t> badMark = Block({good});
    // The 7 goes in before the closing zero, where the loader expects a mark of 1 or 0.
    badMark.insert(badMark.end() - 1, 7);

    struct Case {
        std::vector<uint8_t> bytes;
        const char* said;
    };
    const Case cases[] = {
        {cut, "a record is cut short"},
        {badMark, "record mark 7"},
    };
    for (const Case& c : cases) {
        ItemBlock block;
        // False is kept for a block whose structure is broken, unlike a record with doubtful
        // values; the record read before the break stays in the table.
        EXPECT_FALSE(block.Load(c.bytes)) << c.said;
        EXPECT_TRUE(ConsoleHas(c.said)) << c.said;
        EXPECT_EQ(ItemMgr.CountUsed(), 1) << c.said;
    }
    // An empty block, and a stream that ends before its zero, load nothing and fail nothing.
    ItemBlock block;
    EXPECT_TRUE(block.Load({0}));
    EXPECT_EQ(block.m_nLeft, 10);
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
    // LoadGame is called directly because Load() always puts text behind the bytes and so cannot
    // offer an empty stream.
    test::MemoryStream empty;
    EXPECT_TRUE(ItemMgr.LoadGame(empty));
}

TEST(ItemBlock, AFullTableSaysWhichItemItCouldNotAdd) {
    ItemBlock block;
    for (int i = 0; i < CItemMgr::MAX_ITEMS; ++i) ItemMgr.AddItem("Medkit", nullptr, nullptr)->state = 2;
    Record good;
    // Lack of room is not damage: the load succeeds, the line gives the name found through id 7,
    // and the count stays at the maximum.
    EXPECT_TRUE(block.Load(Block({good})));
    EXPECT_TRUE(ConsoleHas("Nie dodano Rifle"));
    EXPECT_EQ(ItemMgr.CountUsed(), CItemMgr::MAX_ITEMS);
}

}  // namespace
