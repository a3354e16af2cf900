// Live items: created from descriptions and the world's objects, falling,
// thrown, touched and picked up, given by name, timed out and removed.
#include "game/CItemMgr.h"

#include "base/CallNotes.h"

CItemMgr ItemMgr;

CItemMgr::~CItemMgr() { FreeDescriptions(); }

void CItemMgr::Reset() {
    FreeDescriptions();
    m_fFrameTime = 0.0f;
    m_bWorldItemsRead = false;
    for (HOBJECT& h : m_hCache) h = nullptr;
    for (ItemInstance& item : m_Items) item = ItemInstance();
}

ItemInstance* CItemMgr::AddItem(const char*, const Vec3*, const ERotation*) { return nullptr; }
ItemInstance* CItemMgr::AddItemFromDescription(ItemDescription*, const Vec3*, const ERotation*) { return nullptr; }
void CItemMgr::SetItemTransform(ItemInstance*, const Vec3*, const ERotation*) {}
void CItemMgr::RemoveItem(int) {}
void CItemMgr::RemoveAllItems() {}
ItemInstance* CItemMgr::FindItemByObject(HOBJECT) { return nullptr; }
ItemInstance* CItemMgr::FindCarriedItemById(int32_t) { return nullptr; }
void CItemMgr::ThrowItem(ItemInstance*) {}
void CItemMgr::StartFalling(ItemInstance*) {}
void CItemMgr::UpdateFalling(ItemInstance*) {}
bool CItemMgr::CanPickUp(ItemInstance*) { return false; }
void CItemMgr::PickUp(HOBJECT) { NoteCall("CItemMgr::PickUp"); }
bool CItemMgr::GiveItem(const char*, int) {
    NoteCall("CItemMgr::GiveItem");
    return false;
}
void CItemMgr::CreateWeaponModel(ItemInstance*) {}
void CItemMgr::ReadWorldItems() {}
void CItemMgr::Update() { NoteCall("CItemMgr::Update"); }
void CItemMgr::UpdateItem(ItemInstance*) {}
void CItemMgr::OnEnterWorld() { NoteCall("CItemMgr::OnEnterWorld"); }
void CItemMgr::OnExitWorld() { NoteCall("CItemMgr::OnExitWorld"); }
int CItemMgr::CountUsed() const {
    int n = 0;
    for (const ItemInstance& item : m_Items) n += item.used ? 1 : 0;
    return n;
}
void CItemMgr::Render() { NoteCall("CItemMgr::Render"); }
