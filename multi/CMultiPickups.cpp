// Network pickups: the items lying in a session's world, which the server
// decides and every peer shows as ordinary item instances; world items come
// back 20 s after they were taken, dropped ones go after their lifetime.
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"

#include <cstring>

using wire::Built;

// PENDING: everything below is built by the pickups' work.
int CMulti::AddPickup(const char* /*name*/, const Vec3& /*position*/, const ERotation* /*orientation*/,
                      float /*lifetime*/) {
    return kNoPickup;
}
void CMulti::TakePickup(ItemInstance* /*item*/) { NoteCall("CMulti::TakePickup"); }
void CMulti::AddItemSpawn(const ItemDescription* /*desc*/, const Vec3& /*position*/, const ERotation& /*orientation*/) {}
void CMulti::SendPickupList(uint32_t /*slot*/) {}
void CMulti::ForgetPickups() {}
void CMulti::UpdatePickups() {}
void CMulti::UpdateItemSpawns() {}
void CMulti::ReceivePickupAdded(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePickupMoved(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePickupRemoved(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePickupList(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePickupTaken(const uint8_t* /*message*/, size_t /*size*/) {}
