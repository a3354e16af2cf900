// Network pickups: the items lying in a session's world, which the server
// decides and every peer shows as ordinary item instances; world items come
// back 20 s after they were taken, dropped ones go after their lifetime.
#include "base/CallNotes.h"
#include "multi/CMulti.h"
#include "multi/MultiInternal.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "game/CItemMgr.h"
#include "platform/Bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using wire::Built;

namespace {

// Pickups with more time than this are never chosen to make room.
constexpr float kNeverEvicted = 9999990.0f;
// What a world item's pickup is offered with; it never runs out, being from a spawn.
constexpr float kSpawnLifetime = 60.0f;
// One list stays within what a peer takes in one message.
constexpr int kListRecords = 127;

// Lets the item manager's instance of a pickup go, when it still has one.
void RemoveInstance(MultiInternal::Pickup& pickup) {
    if (pickup.instance && pickup.instance->used) ItemMgr.RemoveItem(pickup.instance->index);
    pickup.instance = nullptr;
}

void FreePickup(MultiInternal::Pickup& pickup) {
    RemoveInstance(pickup);
    pickup = MultiInternal::Pickup();
}

// The spawns whose pickup lived in the slot wait for their next one.
void UnlinkSpawns(CMulti& multi, int slot) {
    for (MultiInternal::ItemSpawn& spawn : MultiInternal::ItemSpawns(multi)) {
        if (!spawn.used || !spawn.present || spawn.pickup != slot) continue;
        spawn.pickup = MultiInternal::kNoPickup;
        spawn.present = false;
        spawn.timer = 0.0f;
    }
}

// The 32 bytes of a pickup: item number, slot, two unused, position, quaternion.
void WriteRecord(plat::ByteWriter& out, const MultiInternal::Pickup& pickup, int slot) {
    out.WriteU8(pickup.item);
    out.WriteU8(uint8_t(slot));
    out.WriteZeros(2);
    plat::WriteVector(out, pickup.position);
    const Quat& q = pickup.orientation.quaternion;
    out.WriteF32(q.x);
    out.WriteF32(q.y);
    out.WriteF32(q.z);
    out.WriteF32(q.w);
}

struct PickupRecord {
    uint8_t item = 0;
    uint8_t slot = 0;
    Vec3 position{};
    Quat orientation;
};

PickupRecord ReadRecord(const uint8_t* record) {
    plat::ByteReader in(record, wire::kPickupRecordBytes);
    PickupRecord r;
    r.item = in.ReadU8();
    r.slot = in.ReadU8();
    in.Skip(2);
    r.position = plat::ReadVector<Vec3>(in);
    r.orientation.x = in.ReadF32();
    r.orientation.y = in.ReadF32();
    r.orientation.z = in.ReadF32();
    r.orientation.w = in.ReadF32();
    return r;
}

// A pickup the server announced: a free slot takes the item number, a used
// one keeps its own; the place and orientation are taken either way. An item
// this side has no description of is refused.
void TakeAnnounced(CMulti& multi, const uint8_t* record) {
    const PickupRecord r = ReadRecord(record);
    if (!ItemMgr.FindDescriptionById(r.item)) {
        char line[96];
        std::snprintf(line, sizeof line, "Pickup %u refused: no item has the number %u", unsigned(r.slot),
                      unsigned(r.item));
        Console.Print(line);
        return;
    }
    MultiInternal::Pickup& p = MultiInternal::PickupInSlot(multi, r.slot);
    if (!p.used) {
        p.used = true;
        p.item = r.item;
    }
    p.spawnPosition = r.position;
    p.position = r.position;
    p.orientation.SetQuaternion(r.orientation);
}

}  // namespace

int CMulti::AddPickup(const char* name, const Vec3& position, const ERotation* orientation, float lifetime) {
    std::lock_guard lock(m_Lock);
    // Known first: an item nobody can show must not cost another pickup its slot.
    const ItemDescription* desc = ItemMgr.FindDescription(name);
    if (!desc) return kNoPickup;

    int slot = kNoPickup;
    int evict = kNoPickup;
    float least = kNeverEvicted;
    for (int i = 0; i < kPickups; ++i) {
        if (!m_Pickups[i].used) {
            slot = i;
            break;
        }
        if (m_Pickups[i].timeLeft < least) {
            least = m_Pickups[i].timeLeft;
            evict = i;
        }
    }
    if (slot == kNoPickup) {
        if (evict == kNoPickup) return kNoPickup;
        // The oldest drop makes room; every peer lets it go before the new one comes.
        FreePickup(m_Pickups[evict]);
        UnlinkSpawns(*this, evict);
        Built removed(M_PICKUP_REMOVED);
        removed.out.WriteU8(uint8_t(evict));
        Post(Route::Others, removed.bytes, removed.Size(), true, false, 0);
        slot = evict;
    }

    strPickup& p = m_Pickups[slot];
    p = strPickup();
    p.used = true;
    p.item = uint8_t(desc->Unique_Id);
    p.spawnPosition = position;
    p.position = position;
    if (orientation) p.orientation = *orientation;
    p.timeLeft = lifetime;

    Built added(M_PICKUP_ADDED);
    WriteRecord(added.out, p, slot);
    Post(Route::Others, added.bytes, added.Size(), true, false, 0);
    return slot;
}

void CMulti::TakePickup(ItemInstance* item) {
    NoteCall("CMulti::TakePickup");
    if (IsSinglePlayer() || !item) return;
    std::lock_guard lock(m_Lock);
    int slot = kNoPickup;
    for (int i = 0; i < kPickups && slot == kNoPickup; ++i)
        if (m_Pickups[i].instance == item) slot = i;
    if (slot == kNoPickup) return;
    // The item manager has the instance now: only the record goes.
    m_Pickups[slot] = strPickup();
    if (IsClient()) {
        Built taken(M_PICKUP_TAKEN);
        taken.out.WriteU8(uint8_t(OwnSlot()));
        taken.out.WriteU8(uint8_t(slot));
        Post(Route::Server, taken.bytes, taken.Size(), true, false);
    } else if (IsServer()) {
        UnlinkSpawns(*this, slot);
        Built removed(M_PICKUP_REMOVED);
        removed.out.WriteU8(uint8_t(slot));
        Post(Route::Others, removed.bytes, removed.Size(), true, false, 0);
    }
}

void CMulti::AddItemSpawn(const ItemDescription* desc, const Vec3& position, const ERotation& orientation) {
    if (!desc) return;
    std::lock_guard lock(m_Lock);
    for (strItemSpawn& spawn : m_ItemSpawns) {
        if (spawn.used) continue;
        const int slot = AddPickup(desc->Name, position, &orientation, kSpawnLifetime);
        if (slot == kNoPickup) return;
        spawn = strItemSpawn();
        spawn.used = true;
        spawn.present = true;
        CopyText(spawn.name, sizeof spawn.name, desc->Name);
        spawn.position = position;
        spawn.orientation = orientation;
        spawn.pickup = slot;
        m_Pickups[slot].fromSpawn = true;
        return;
    }
}

void CMulti::SendPickupList(uint32_t slot) {
    if (!IsServer()) return;
    std::lock_guard lock(m_Lock);
    // Only what lies in the world: a pickup on its way out would never be
    // taken back from the newcomer.
    int live[kPickups];
    int count = 0;
    for (int i = 0; i < kPickups; ++i) {
        const strPickup& p = m_Pickups[i];
        if (p.used && !p.removed && p.instance) live[count++] = i;
    }
    int sent = 0;
    do {
        const int n = std::min(count - sent, kListRecords);
        Built list(M_PICKUP_LIST);
        list.out.WriteU8(uint8_t(n));
        for (int k = 0; k < n; ++k) WriteRecord(list.out, m_Pickups[live[sent + k]], live[sent + k]);
        Post(Route::Player, list.bytes, list.Size(), true, false, slot);
        sent += n;
    } while (sent < count);
}

void CMulti::ForgetPickups() {
    std::lock_guard lock(m_Lock);
    // The item manager lets every item go with the world itself.
    for (strPickup& p : m_Pickups) p = strPickup();
    for (strItemSpawn& spawn : m_ItemSpawns) spawn = strItemSpawn();
}

void CMulti::UpdatePickups() {
    std::lock_guard lock(m_Lock);
    for (int i = 0; i < kPickups; ++i) {
        strPickup& p = m_Pickups[i];
        if (!p.used || p.removed) {
            FreePickup(p);
            continue;
        }
        if (!p.instance) {
            const ItemDescription* desc = ItemMgr.FindDescriptionById(p.item);
            ItemInstance* item = desc ? ItemMgr.AddItem(desc->Name, &p.position, &p.orientation) : nullptr;
            if (!item) {
                FreePickup(p);
                continue;
            }
            ItemMgr.SetItemTransform(item, &p.position, &p.orientation);
            ItemMgr.ThrowItem(item);
            p.instance = item;
        }
        p.timeLeft -= m_fFrameTime;
        if (IsServer() && p.timeLeft < 0.0f && !p.fromSpawn) {
            FreePickup(p);
            Built removed(M_PICKUP_REMOVED);
            removed.out.WriteU8(uint8_t(i));
            Post(Route::Others, removed.bytes, removed.Size(), true, false, 0);
        }
    }
}

void CMulti::UpdateItemSpawns() {
    std::lock_guard lock(m_Lock);
    for (strItemSpawn& spawn : m_ItemSpawns) {
        if (!spawn.used || spawn.present) continue;
        spawn.timer += m_fFrameTime;
        if (spawn.timer < kPickupReturn) continue;
        const int slot = AddPickup(spawn.name, spawn.position, &spawn.orientation, kSpawnLifetime);
        if (slot == kNoPickup) continue;
        spawn.present = true;
        spawn.pickup = slot;
        m_Pickups[slot].fromSpawn = true;
    }
}

void CMulti::ReceivePickupAdded(const uint8_t* message, size_t size) {
    if (size < 1 + wire::kPickupRecordBytes) return;
    TakeAnnounced(*this, message + 1);
}

void CMulti::ReceivePickupMoved(const uint8_t* message, size_t size) {
    if (size < 1 + wire::kPickupRecordBytes) return;
    const PickupRecord r = ReadRecord(message + 1);
    strPickup& p = m_Pickups[r.slot];
    p.spawnPosition = r.position;
    p.orientation.SetQuaternion(r.orientation);
}

void CMulti::ReceivePickupRemoved(const uint8_t* message, size_t size) {
    if (size < 2) return;
    m_Pickups[message[1]].removed = true;
}

void CMulti::ReceivePickupList(const uint8_t* message, size_t size) {
    if (size < 2) return;
    const size_t count = message[1];
    for (size_t k = 0; k < count; ++k) {
        const size_t at = 2 + k * wire::kPickupRecordBytes;
        if (at + wire::kPickupRecordBytes > size) return;
        TakeAnnounced(*this, message + at);
    }
}

void CMulti::ReceivePickupTaken(const uint8_t* message, size_t size) {
    if (size < 3 || !IsServer()) return;
    const uint8_t taker = message[1];
    const uint8_t slot = message[2];
    strPickup& p = m_Pickups[slot];
    if (!p.used || p.removed) {
        char line[96];
        std::snprintf(line, sizeof line, "Player %u took pickup %u, which lies nowhere: ignored", unsigned(taker),
                      unsigned(slot));
        Console.Print(line);
        return;
    }
    // The server's own instance goes with the next update.
    p.removed = true;
    Built removed(M_PICKUP_REMOVED);
    removed.out.WriteU8(slot);
    Post(Route::Others, removed.bytes, removed.Size(), true, false, 0, taker);
    UnlinkSpawns(*this, slot);
}
