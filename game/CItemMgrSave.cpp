// The items' block of saved games: one 182-byte record per item lying in the
// world or carried, then a 0 byte.
#include "game/CItemMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/SavedBlockRanges.h"
#include "engine/EEngine.h"
#include "platform/Bytes.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>

namespace {

constexpr uint8_t kRecordFollows = 1;
constexpr uint8_t kBlockEnd = 0;
// The flag words written for an item without a world object.
constexpr uint32_t kNoObjectFlags = 0x80;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
// What a record's numbers can mean: an id travels as one byte, cartridges and
// the item's factors are 0 or more, a time since the last shot grows while
// the weapon is not fired (years of play at most).
constexpr int32_t kLargestId = 255;
constexpr int32_t kMostCartridges = 1000000;
constexpr double kLargestFactor = 1.0e6;
constexpr double kLongestTime = 1.0e9;
// A position: within the world's reach, or the far place (1e8 along every
// axis) where a carried item's object is parked out of sight.
constexpr double kParkedReach = 1.0e9;

// A saved orientation is a turn: a unit quaternion, and a matrix and axes of
// unit rows. Anything else would give the item's mesh a world matrix of
// enormous or endless numbers.
bool IsRotation(const ERotation& r) {
    constexpr float kSlack = 0.01f;
    const Quat& q = r.quaternion;
    if (std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) > kSlack) return false;
    for (const auto& row : r.matrix.m)
        for (float v : row)
            if (!(std::fabs(v) <= 1.0f + kSlack)) return false;
    for (const Vec3& axis : {r.forward, r.right, r.up})
        if (std::fabs(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z - 1.0f) > kSlack) return false;
    return true;
}

// One record after its mark: the item's own values, its id, and its world
// object's place and flag words.
template <class Item>
struct ItemRecord {
    Item& item;
    int32_t id = 0;
    Vec3 position{};
    ERotation orientation{};
    uint32_t flags = kNoObjectFlags, flags2 = 0;
};

// The record's fields in stored order, each with what it can mean: one list
// walked by the writer and the checking reader alike.
template <class Walk, class Record>
void ItemFields(Walk& walk, Record& r) {
    walk.Whole(r.id, 0, kLargestId, "the item's id");
    walk.Flag(r.item.hasAim, "the aim flag");
    walk.Whole(r.item.spare, 0, kMostCartridges, "the spare cartridges");
    walk.Whole(r.item.magazine, 0, kMostCartridges, "the cartridges in the magazine");
    walk.Whole(r.item.state, ItemInstance::kStateInWorld, ItemInstance::kStateCarried, "the state");
    walk.Real(r.item.aimFov, 0, kLargestFactor, "the aim's field of view");
    walk.Real(r.item.dispersion, 0, kLargestFactor, "the dispersion");
    walk.Real(r.item.reserved, -kLargestFactor, kLargestFactor, "the reserved value");
    walk.Real(r.item.movement, 0, kLargestFactor, "the movement factor");
    walk.Real(r.item.scale, 0, kLargestFactor, "the scale");
    walk.Real(r.item.timeSinceShot, 0, kLongestTime, "the time since the last shot");
    walk.Real(r.item.lifetime, 0, plat::meaning::kDaySeconds, "the lifetime");
    walk.Within(r.position, kParkedReach, "the position");
    walk.Turn(r.orientation, "the orientation");
    walk.U32(r.flags);
    walk.U32(r.flags2);
}

struct ItemWriter : RangedBlockWriter {
    void Turn(const ERotation& r, const char* what) { Rotation(r, what); }
};

struct ItemReader : RangedBlockReader {
    void Turn(ERotation& r, const char* what) {
        const std::span<const uint8_t> bytes = in.Take(ERotation::kBytes);
        ERotation value;
        if (bytes.size() != ERotation::kBytes || !value.FromBytes(bytes.data()) || !IsRotation(value))
            check.Fail(what, "is not a turn");
        else Put(r, value);
    }
};

bool WriteRecord(plat::ByteWriter& stream, const ItemInstance& item) {
    ItemRecord<const ItemInstance> record{item, item.desc->Unique_Id};
    if (item.object) {
        Engine.GetObjectPosition(item.object, &record.position);
        Engine.GetObjectRotation(item.object, &record.orientation);
        Engine.GetObjectFlags(item.object, &record.flags);
        Engine.GetObjectFlags2(item.object, &record.flags2);
    }
    ItemWriter writer{{{stream}}};
    writer.out.WriteU8(kRecordFollows);
    ItemFields(writer, record);
    return stream.Ok();
}

}  // namespace

bool CItemMgr::SaveGame(plat::ByteWriter& stream) {
    bool ok = true;
    // Items characters hold come back with the characters.
    for (const ItemInstance& item : m_Items)
        if (item.used && item.desc &&
            (item.state == ItemInstance::kStateInWorld || item.state == ItemInstance::kStateCarried))
            ok = WriteRecord(stream, item) && ok;
    return WriteBytes(stream, &kBlockEnd, 1) && ok;
}

bool CItemMgr::LoadGame(plat::ByteReader& stream) {
    uint8_t bytes[kRecordBytes];
    int record = 0;
    for (;;) {
        if (!ReadBytes(stream, bytes, 1) || bytes[0] == kBlockEnd) return true;   // the block's end
        if (bytes[0] != kRecordFollows) {
            Console.PrintInt("Items block damaged: record mark ", bytes[0]);
            return false;
        }
        if (!ReadBytes(stream, bytes + 1, kRecordBytes - 1)) {
            Console.Print("Items block damaged: a record is cut short");
            return false;
        }

        ++record;
        char where[24];
        std::snprintf(where, sizeof where, "record %d", record);
        // Checked whole into a scratch item first; the item is made only
        // from a record that passes.
        ItemInstance scratch;
        ItemRecord<ItemInstance> checked{scratch};
        ItemReader check{{{plat::ByteReader(bytes + 1, kRecordBytes - 1), true}}};
        ItemFields(check, checked);
        if (!check.Ok()) {
            RefuseRecord("saved game", "the items' block", where, check.Fault(), "item");
            continue;
        }
        ItemDescription* desc = FindDescriptionById(checked.id);
        if (!desc) {
            RefuseRecord("saved game", "the items' block", where, "the item's id names no item of \"scripts\\items.txt\"",
                         "item");
            continue;
        }
        ItemInstance* item = AddItemFromDescription(desc, &checked.position, &checked.orientation);
        if (!item) {
            Console.PrintConcat2("Nie dodano ", desc->Name);
            continue;
        }
        ItemRecord<ItemInstance> r{*item};
        ItemReader store{{{plat::ByteReader(bytes + 1, kRecordBytes - 1), true}}};
        ItemFields(store, r);
        Engine.SetObjectFlags(item->object, r.flags, kAllBits);
        Engine.SetObjectFlags2(item->object, r.flags2, kAllBits);
    }
}
