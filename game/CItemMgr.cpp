// Live items: created from descriptions and the world's objects, falling,
// thrown, touched and picked up, given by name, timed out and removed.
#include "game/CItemMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/ObjectFilters.h"
#include "game/CBronie.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/PlayerStatus.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodySimulation.h"
#include "ui/Panel.h"

#include <cmath>
#include <cstdio>

CItemMgr ItemMgr;

namespace {

constexpr uint32_t kItemFlags = 0x7031;
constexpr uint32_t kItemFlags2 = 0x22000000;
constexpr uint32_t kModelFlags = 0x2180;
constexpr uint32_t kModelFlags2 = 0x2200D040;
// A taken item's objects: invisible and never hit.
constexpr uint32_t kTakenFlags = 0x80;
constexpr uint32_t kAllBits = 0xFFFFFFFFu;
// Where given items are made before they are picked up at once.
constexpr float kFarAway = 100000000.0f;
// Pickup sounds start once the world's first frames have passed.
constexpr uint32_t kFirstPickupSoundFrame = 152;
// A thrown item gets each impulse component up to this size, either way, and
// is pushed this far above its position.
constexpr float kThrowImpulse = 64.0f;
constexpr float kThrowLift = 16.0f;
// A thrown item's body: the item-throwing kind, without the general switch,
// moved by explosions.
constexpr int32_t kThrownBodyKind = 1;

// Whether the segment reaches its end without hitting the still world; the
// item's own object never stops it.
SegmentHit FirstStaticHit(const Vec3& from, const Vec3& to, HOBJECT user) {
    return IntersectSegment.FirstHit(
        from, to, {.m_pFilter = FilterStaticWorld, .m_hUser = user, .m_bCoarseFar = 1, .m_fCoarseDistance = 1.0f});
}

// Strict overlap on one axis of two intervals given by centre and half size.
bool Overlaps(float a, float halfA, float b, float halfB) { return std::fabs(a - b) < halfA + halfB; }

}  // namespace

CItemMgr::~CItemMgr() { FreeDescriptions(); }

void CItemMgr::Reset() {
    FreeDescriptions();
    m_fFrameTime = 0.0f;
    m_bWorldItemsRead = false;
    for (HOBJECT& h : m_hCache) h = nullptr;
    for (ItemInstance& item : m_Items) item = ItemInstance();
}

// --- creating and removing ---

ItemInstance* CItemMgr::AddItem(const char* name, const Vec3* position, const ERotation* orientation) {
    ItemDescription* desc = FindDescription(name);
    if (!desc) {
        Console.PrintConcat3("AddItem ", name ? name : "", " failed - no item description!");
        return nullptr;
    }
    return AddItemFromDescription(desc, position, orientation);
}

ItemInstance* CItemMgr::AddItemFromDescription(ItemDescription* desc, const Vec3* position,
                                               const ERotation* orientation) {
    if (!desc) return nullptr;
    ItemInstance* item = nullptr;
    for (int i = 0; i < MAX_ITEMS && !item; ++i)
        if (!m_Items[i].used) item = &m_Items[i];
    if (!item) {
        Console.Print("MAX_ITEMS exceeded!");
        return nullptr;
    }

    *item = ItemInstance();
    item->used = true;
    item->index = int32_t(item - m_Items);
    item->desc = desc;
    item->weapon = desc->Weapon;
    item->hasAim = desc->Has_Aim;
    item->aimFov = desc->Aim_Fov;
    item->dispersion = desc->dispersion;
    item->medkit = desc->PainKiller;
    item->shotgun = desc->Shotgun;
    item->melee = desc->Melee;
    item->group = desc->Category;
    item->place = desc->Place;
    item->carriedPos = desc->Carried_Pos;
    item->aimPos = desc->Aim_Pos;
    item->movement = desc->Movement;
    item->scale = desc->Scale;
    item->magazine = desc->Ammo;

    ObjectDesc object;
    object.type = OT_MESH;
    CopyText(object.fileName, sizeof object.fileName, desc->Drop_Object[0] ? desc->Drop_Object : kMarkerMesh);
    object.flags = kItemFlags;
    object.flags2 = kItemFlags2;
    if (position) object.position = *position;
    if (orientation) object.rotation = *orientation;
    // A mesh the engine cannot load leaves the item without a world object:
    // a carried weapon needs none.
    item->object = Engine.AddObject(&object);
    Engine.SetObjectKind(item->object, KIND_ITEM, kAllBits);
    return item;
}

void CItemMgr::SetItemTransform(ItemInstance* item, const Vec3* position, const ERotation* orientation) {
    if (!item || !position || !orientation) return;
    Engine.SetObjectPositionAndRotation(item->object, position, orientation);
}

void CItemMgr::RemoveItem(int index) {
    if (index < 0 || index >= MAX_ITEMS) return;
    ItemInstance& item = m_Items[index];
    Engine.DeleteObject(item.object);
    Engine.DeleteObject(item.model);
    item = ItemInstance();
}

void CItemMgr::RemoveAllItems() {
    for (int i = 0; i < MAX_ITEMS; ++i)
        if (m_Items[i].used) RemoveItem(i);
}

ItemInstance* CItemMgr::FindItemByObject(HOBJECT object) {
    if (!object) return nullptr;
    for (ItemInstance& item : m_Items)
        if (item.used && item.object == object) return &item;
    return nullptr;
}

ItemInstance* CItemMgr::FindCarriedItemById(int32_t id) {
    for (ItemInstance& item : m_Items)
        if (item.used && item.state == ItemInstance::kStateCarried && item.desc && item.desc->Unique_Id == id)
            return &item;
    return nullptr;
}

int CItemMgr::CountUsed() const {
    int n = 0;
    for (const ItemInstance& item : m_Items) n += item.used ? 1 : 0;
    return n;
}

void CItemMgr::CreateWeaponModel(ItemInstance* item) {
    if (!item || item->model || !item->desc) return;
    const ItemDescription& desc = *item->desc;
    if (!ContainsNoCase(desc.Object, "models")) return;
    item->model = Engine.AddObjectFromFile(OT_SKINMESH, desc.Object, kModelFlags, kModelFlags2, nullptr, nullptr);
    if (!item->model) return;
    Engine.SetObjectScale(item->model, 0.1f, 0.1f, 0.1f * item->scale);
    Engine.SetObjectKind(item->model, KIND_HANDS_WEAPON, kAllBits);
}

// --- moving ---

void CItemMgr::ThrowItem(ItemInstance* item) {
    if (!item || !item->object) return;
    if (!Multi.IsSinglePlayer()) {
        // In multiplayer the item only drops straight down.
        StartFalling(item);
        return;
    }
    HOBJECT object = item->object;
    const Vec3 impulse{RandomSpread(kThrowImpulse), RandomSpread(kThrowImpulse), RandomSpread(kThrowImpulse)};
    if (object->pPhysicsBody) {
        RigidBodySimulation.RemoveObject(object->pPhysicsBody);
        Engine.SetPhysicsBody(object, nullptr);
    }
    RigidBodyPhysicsParams params;
    params.bodyKind = kThrownBodyKind;
    params.generalSwitch = 0;
    params.reactAfterExplosion = 1;
    // Built as a box: the physics keeps its own rules for the bodies of
    // thrown items.
    params.bAsBox = 1;
    Engine.SetRigidBodyParams(object, &params);
    Engine.SetPhysicsBody(object, RigidBodySimulation.AddObject(object));
    Vec3 point;
    Engine.GetObjectPosition(object, &point);
    point.y += kThrowLift;
    RigidBodySimulation.ApplyImpulseFloat(object, &point, &impulse);
}

void CItemMgr::StartFalling(ItemInstance* item) {
    if (!item) return;
    item->falling = true;
    item->velocity = Vec3{};
}

// The velocity is added once per update, not scaled by the frame time, so an
// item falls faster at a higher frame rate; the game has always fallen so.
void CItemMgr::UpdateFalling(ItemInstance* item) {
    if (!item || item->index < 0 || item->index >= MAX_ITEMS || !item->used || !item->object) return;
    item->velocity.y -= m_fFrameTime * kFallGravity;
    Vec3 from;
    Engine.GetObjectPosition(item->object, &from);
    const Vec3 to = from + item->velocity;
    const SegmentHit hit = FirstStaticHit(from, to, item->object);
    if (hit.m_bHit) {
        const Vec3 rest{hit.m_vPoint.x, hit.m_vPoint.y + kRestAbove, hit.m_vPoint.z};
        Engine.SetObjectPosition(item->object, &rest);
        item->falling = false;
        return;
    }
    Engine.SetObjectPosition(item->object, &to);
}

// --- taking ---

bool CItemMgr::CanPickUp(ItemInstance* item) {
    if (!item || !item->object || !item->desc) return false;
    Vec3 eye, at;
    Camera.GetPosition(&eye);
    Engine.GetObjectPosition(item->object, &at);
    if (FirstStaticHit(eye, at, item->object).m_bHit) return false;
    if (item->weapon) return Bronie.CanTakeWeapon(item);
    if (item->medkit) return PlayerStatus.m_iMedkits < kMaxCarried;
    if (item->desc->Grenade) return PlayerStatus.m_iGrenades < kMaxCarried;
    return false;   // ammunition alone is not taken by walking over it
}

void CItemMgr::PickUp(HOBJECT object) {
    ItemInstance* item = FindItemByObject(object);
    if (!item) return;
    if (!Multi.IsSinglePlayer() && (!Multi.IsOwnPlayerInPlay() || PlayerStatus.m_bDead)) return;
    const ItemDescription& desc = *item->desc;

    if (item->weapon) {
        if (!Bronie.TakeWeapon(item)) return;
        Panel.ShowPickup(desc.Ammo_Icon, item->magazine);
    }
    if (item->medkit) {
        if (PlayerStatus.m_iMedkits >= kMaxCarried) return;
        ++PlayerStatus.m_iMedkits;
    }
    if (desc.Grenade) {
        if (PlayerStatus.m_iGrenades >= kMaxCarried) return;
        ++PlayerStatus.m_iGrenades;
    }
    if (MainGame.WorldFrame() > kFirstPickupSoundFrame) SoundMgr.PlaySound2D(kPickupSound, 1.0f, 0.0f);
    Multi.TakePickup(item);
    Engine.SetObjectFlags(item->object, kTakenFlags, kAllBits);
    Engine.SetObjectFlags(item->model, kTakenFlags, kAllBits);
    item->lifetime = 0.0f;

    if (!item->weapon) {
        RemoveItem(item->index);
        return;
    }
    // A second copy of a carried weapon gave its cartridges to the first.
    for (const ItemInstance& other : m_Items)
        if (other.used && &other != item && other.state == ItemInstance::kStateCarried && other.desc == item->desc) {
            RemoveItem(item->index);
            return;
        }
    item->state = ItemInstance::kStateCarried;
}

bool CItemMgr::GiveItem(const char* name, int amount) {
    NoteCall("CItemMgr::GiveItem");
    ItemDescription* desc = FindDescription(name);
    if (!desc) return false;

    ItemInstance* item = nullptr;
    for (ItemInstance& carried : m_Items)
        if (carried.used && carried.state == ItemInstance::kStateCarried && carried.desc == desc) {
            item = &carried;
            break;
        }
    if (item) {
        if (item->spare >= desc->Max_Ammo_Carried || item->melee) return true;
        item->spare += amount;
    } else {
        const Vec3 far{kFarAway, kFarAway, kFarAway};
        item = AddItemFromDescription(desc, &far, &kIdentityRotation);
        if (!item) return false;
        PickUp(item->object);
        // Taken and used up (a medkit, a grenade, ammunition), or merged.
        if (!item->used) return true;
        if (item->state != ItemInstance::kStateCarried) {
            // Refused: the record must not stay behind far away, nor reach a save.
            RemoveItem(item->index);
            return false;
        }
        item->spare = amount;
        CreateWeaponModel(item);
    }
    if (item->spare > desc->Max_Ammo_Carried) item->spare = desc->Max_Ammo_Carried;
    return true;
}

// --- the world's items ---

void CItemMgr::ReadWorldItems() {
    m_bWorldItemsRead = true;
    TraceTechs("CItemMgr::ReadWorldItems");
    for (int i = kMeshSlotsFirst; i < kSkinSlotsFirst; ++i) {
        HOBJECT object = Engine.GetObject(i);
        if (!object->m_bUsed || !object->m_bWorldObject) continue;
        ItemDescription* desc = m_pDescriptions;
        while (desc && !(desc->Drop_Object[0] && CompareNoCase(desc->Drop_Object, object->m_szFileName) == 0))
            desc = desc->m_pOlder;
        if (!desc) continue;
        if (Multi.IsSinglePlayer()) {
            AddItemFromDescription(desc, &object->m_vPosition, &object->m_Rotation);
        } else if (Multi.IsServer() && !desc->Grenade_Launcher) {
            Multi.AddItemSpawn(desc, object->m_vPosition, object->m_Rotation);
        }
        Engine.DeleteObject(object);
    }
    TraceTechs("exiting CItemMgr::ReadWorldItems");
}

void CItemMgr::Update() {
    NoteCall("CItemMgr::Update");
    TraceTechs("CItemMgr::Update");
    if (!m_bWorldItemsRead) ReadWorldItems();
    m_fFrameTime = Engine.GetFrameTime();
    for (ItemInstance& item : m_Items)
        if (item.used) UpdateItem(&item);
    TraceTechs("CItemMgr::Update exit");
}

void CItemMgr::UpdateItem(ItemInstance* item) {
    if (item->falling) UpdateFalling(item);

    if (item->state == ItemInstance::kStateInWorld && item->object) {
        Vec3 at;
        Engine.GetObjectPosition(item->object, &at);
        const Vec3& body = Player.Position();
        const Vec3& half = PlayerInternal::BoxHalf();
        const bool touching = Overlaps(at.x, kTouchHalfX, body.x, half.x) &&
                              Overlaps(at.y, kTouchHalfY, body.y, half.y) &&
                              Overlaps(at.z, kTouchHalfZ, body.z, half.z);
        if (touching && CanPickUp(item)) PickUp(item->object);
        if (!item->used) return;
    }

    if (item->state == ItemInstance::kStateCarried && !item->model) CreateWeaponModel(item);

    if (item->lifetime > 0.0f) {
        item->lifetime -= m_fFrameTime;
        if (item->lifetime <= 0.0f) RemoveItem(item->index);
    }
}

void CItemMgr::Render() { NoteCall("CItemMgr::Render"); }

void CItemMgr::OnEnterWorld() {
    NoteCall("CItemMgr::OnEnterWorld");
    m_bWorldItemsRead = false;
    ReadItems();
    // While a saved game is being loaded the world's items wait for the
    // first update.
    if (!SaveMgr.m_bBlocksLoading) ReadWorldItems();
    CacheObjects();
}

void CItemMgr::OnExitWorld() {
    NoteCall("CItemMgr::OnExitWorld");
    ReleaseCache();
    RemoveAllItems();
    FreeDescriptions();
}
