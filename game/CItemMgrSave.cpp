// The items' block of saved games: one 182-byte record per item lying in the
// world or carried, then a 0 byte.
#include "game/CItemMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "engine/EEngine.h"
#include "platform/Bytes.h"

#include <cmath>
#include <cstdio>
#include <span>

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

bool WriteRecord(plat::ByteWriter& stream, const ItemInstance& item) {
    Vec3 position{};
    ERotation orientation;
    uint32_t flags = kNoObjectFlags, flags2 = 0;
    if (item.object) {
        Engine.GetObjectPosition(item.object, &position);
        Engine.GetObjectRotation(item.object, &orientation);
        Engine.GetObjectFlags(item.object, &flags);
        Engine.GetObjectFlags2(item.object, &flags2);
    }
    const float values[] = {item.aimFov,   item.dispersion,    item.reserved, item.movement,
                            item.scale,    item.timeSinceShot, item.lifetime};
    return WriteBytes(stream, &kRecordFollows, 1) && WriteInt(stream, item.desc->Unique_Id) &&
           WriteBool(stream, item.hasAim) && WriteInt(stream, item.spare) && WriteInt(stream, item.magazine) &&
           WriteInt(stream, item.state) && WriteFloats(stream, values, 7) && WriteSavedVector(stream, &position) &&
           WriteRotation(stream, &orientation) && WriteInt(stream, int32_t(flags)) &&
           WriteInt(stream, int32_t(flags2));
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
        plat::ByteReader bytesIn(bytes + 1, kRecordBytes - 1);
        plat::CheckedByteReader in(bytesIn);
        const int32_t id = in.I32(0, kLargestId, "the item's id");
        const bool hasAim = in.Bool("the aim flag");
        const int32_t spare = in.I32(0, kMostCartridges, "the spare cartridges");
        const int32_t magazine = in.I32(0, kMostCartridges, "the cartridges in the magazine");
        const int32_t state = in.I32(ItemInstance::kStateInWorld, ItemInstance::kStateCarried, "the state");
        float values[7];
        values[0] = in.F32(0, kLargestFactor, "the aim's field of view");
        values[1] = in.F32(0, kLargestFactor, "the dispersion");
        values[2] = in.F32(-kLargestFactor, kLargestFactor, "the reserved value");
        values[3] = in.F32(0, kLargestFactor, "the movement factor");
        values[4] = in.F32(0, kLargestFactor, "the scale");
        values[5] = in.F32(0, kLongestTime, "the time since the last shot");
        values[6] = in.F32(0, plat::meaning::kDaySeconds, "the lifetime");
        const Vec3 position = in.Within<Vec3>(kParkedReach, "the position");
        ERotation orientation;
        const std::span<const uint8_t> rotationBytes = bytesIn.Take(ERotation::kBytes);
        if (rotationBytes.size() != ERotation::kBytes || !orientation.FromBytes(rotationBytes.data()) ||
            !IsRotation(orientation))
            in.Check().Fail("the orientation", "is not a turn");
        const uint32_t flags = bytesIn.ReadU32();
        const uint32_t flags2 = bytesIn.ReadU32();

        char where[24];
        std::snprintf(where, sizeof where, "record %d", record);
        if (!in.Ok()) {
            RefuseRecord("saved game", "the items' block", where, in.Fault(), "item");
            continue;
        }
        ItemDescription* desc = FindDescriptionById(id);
        if (!desc) {
            in.Check().Fail("the item's id", "names no item of \"scripts\\items.txt\"");
            RefuseRecord("saved game", "the items' block", where, in.Fault(), "item");
            continue;
        }
        ItemInstance* item = AddItemFromDescription(desc, &position, &orientation);
        if (!item) {
            Console.PrintConcat2("Nie dodano ", desc->Name);
            continue;
        }
        item->hasAim = hasAim;
        item->spare = spare;
        item->magazine = magazine;
        item->state = state;
        item->aimFov = values[0];
        item->dispersion = values[1];
        item->reserved = values[2];
        item->movement = values[3];
        item->scale = values[4];
        item->timeSinceShot = values[5];
        item->lifetime = values[6];
        Engine.SetObjectFlags(item->object, flags, kAllBits);
        Engine.SetObjectFlags2(item->object, flags2, kAllBits);
    }
}
