// The items' block of saved games: one 182-byte record per item lying in the
// world or carried, then a 0 byte.
#include "game/CItemMgr.h"

#include "base/Console.h"
#include "base/SaveStream.h"
#include "engine/EEngine.h"
#include "platform/Bytes.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint8_t kRecordFollows = 1;
constexpr uint8_t kBlockEnd = 0;
// The flag words written for an item without a world object.
constexpr uint32_t kNoObjectFlags = 0x80;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;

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

bool WriteRecord(FILE* stream, const ItemInstance& item) {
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
           WriteInt(stream, item.state) && WriteFloats(stream, values, 7) && WriteVector(stream, &position) &&
           WriteRotation(stream, &orientation) && WriteInt(stream, int32_t(flags)) &&
           WriteInt(stream, int32_t(flags2));
}

}  // namespace

bool CItemMgr::SaveGame(FILE* stream) {
    if (!stream) return false;
    bool ok = true;
    // Items characters hold come back with the characters.
    for (const ItemInstance& item : m_Items)
        if (item.used && item.desc &&
            (item.state == ItemInstance::kStateInWorld || item.state == ItemInstance::kStateCarried))
            ok = WriteRecord(stream, item) && ok;
    return WriteBytes(stream, &kBlockEnd, 1) && ok;
}

bool CItemMgr::LoadGame(FILE* stream) {
    if (!stream) return false;
    uint8_t bytes[kRecordBytes];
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

        plat::ByteReader in(bytes + 1, kRecordBytes - 1);
        const int32_t id = in.ReadI32();
        const bool hasAim = in.ReadBool();
        const int32_t spare = in.ReadI32();
        const int32_t magazine = in.ReadI32();
        const int32_t state = in.ReadI32();
        float values[7];
        for (float& value : values) value = in.ReadF32();
        Vec3 position;
        position.x = in.ReadF32();
        position.y = in.ReadF32();
        position.z = in.ReadF32();
        ERotation orientation;
        const bool orientationOk = orientation.FromBytes(in.Take(ERotation::kBytes).data());
        const uint32_t flags = in.ReadU32();
        const uint32_t flags2 = in.ReadU32();

        ItemDescription* desc = FindDescriptionById(id);
        if (!desc) {
            Console.PrintInt("Brak dsc ", id);
            continue;
        }
        // Items characters hold are never saved here; anything else is damage.
        if (state != ItemInstance::kStateInWorld && state != ItemInstance::kStateCarried) {
            Console.PrintInt("Items block: refused the state ", state);
            continue;
        }
        if (!orientationOk || !IsRotation(orientation) || !std::isfinite(position.x) || !std::isfinite(position.y) ||
            !std::isfinite(position.z)) {
            Console.PrintConcat2("Items block: refused a broken placement of ", desc->Name);
            continue;
        }
        ItemInstance* item = AddItemFromDescription(desc, &position, &orientation);
        if (!item) {
            Console.PrintConcat2("Nie dodano ", desc->Name);
            continue;
        }
        item->hasAim = hasAim;
        item->spare = spare > 0 ? spare : 0;
        item->magazine = magazine > 0 ? magazine : 0;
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
