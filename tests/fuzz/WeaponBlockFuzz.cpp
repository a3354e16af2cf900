// The weapons' block of a saved game read as the save manager reads it, after
// the items' block has brought back a rifle and a rocket launcher. A refused
// block must leave the weapons as they were; a taken one must leave only
// carried items in hand and in the slots, an action the state machine knows,
// the queued animation ended within its field, and save a whole block again.
#include "base/Console.h"
#include "base/TextUtils.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "WeaponBlock: %s\n", what);
    std::abort();
}

std::string Saved() {
    test::MemoryStream f;
    Bronie.Save(f);
    return f.String();
}

bool Load(const uint8_t* data, size_t size) {
    test::MemoryStream f;
    f.Writer().WriteBytes(data, size);
    f.Rewind();
    const bool ok = Bronie.Load(f);
    return ok;
}

// A carried weapon of the items' block, put into its slot.
void Carry(const char* name, int32_t id, int group, int index) {
    ItemDescription* d = ItemMgr.AddDescription();
    CopyText(d->Name, sizeof d->Name, name);
    d->Unique_Id = id;
    d->Weapon = true;
    d->Category = group;
    ItemInstance& item = ItemMgr.m_Items[index];
    item.used = true;
    item.index = index;
    item.state = ItemInstance::kStateCarried;
    item.desc = d;
    item.weapon = true;
    item.group = group;
    Bronie.m_pSlots[group * CBronie::kPlaces] = &item;
}

bool CarriedOrNone(const ItemInstance* item) {
    if (!item) return true;
    const ItemInstance* first = &ItemMgr.m_Items[0];
    return item >= first && item < first + CItemMgr::MAX_ITEMS && item->used &&
           item->state == ItemInstance::kStateCarried;
}

// The weapons a block gave hold what a game writes: finite values within
// the world's reach, times 0 or more, a count of grenade weapons within the
// slots.
void Plausible() {
    auto within = [](const char* what, double value, double low, double high) {
        if (!fuzz::Within(value, low, high)) fuzz::Implausible(std::string("weapons' block: ") + what + " " + std::to_string(value));
    };
    const CBronie& b = Bronie;
    within("grenade weapons", b.m_nGrenadeWeapons, 0, CBronie::kSlots);
    for (float v : {b.m_fCurrentYaw, b.m_fAimBlend, b.m_fSway, b.m_fShotValue1, b.m_fSwitchProgress, b.m_fSwitchPhase,
                    b.m_fPreviousYaw, b.m_fWheelPosition, b.m_fRecoil, b.m_fShotValue3, b.m_fRecoilDecay, b.m_fBob})
        within("a view value", v, -1.0e6, 1.0e6);
    for (float v : {b.m_fStandingTime, b.m_fMovingTime, b.m_fStillTime, b.m_fTurningTime}) within("a time", v, 0, 1.0e9);
    for (float v : {b.m_vWeaponPosition.x, b.m_vWeaponPosition.y, b.m_vWeaponPosition.z})
        within("the weapon's position", v, -1.0e6, 1.0e6);
    if (!b.m_WeaponOrientation.AllFinite()) fuzz::Implausible("weapons' block: an orientation not all finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    Carry("ColtM4", 7, 3, 0);
    Carry("rlauncher", 12, 4, 1);
    Bronie.m_pCurrentWeapon = Bronie.m_pSlots[15];
    const std::string before = Saved();

    if (!Load(data, size)) {
        if (Saved() != before) Finding("a refused block changed the weapons");
    } else {
        if (!CarriedOrNone(Bronie.m_pCurrentWeapon) || !CarriedOrNone(Bronie.m_pNextWeapon))
            Finding("a weapon in hand or next that is no carried item");
        for (const ItemInstance* slot : Bronie.m_pSlots)
            if (!CarriedOrNone(slot)) Finding("a slot holding no carried item");
        if (Bronie.m_iAction < kActionNone || Bronie.m_iAction > kActionGrenadeLower) Finding("an unknown action");
        if (!std::memchr(Bronie.m_szQueuedAnim, '\0', sizeof Bronie.m_szQueuedAnim))
            Finding("the queued animation does not end within its field");
        for (int32_t place : Bronie.m_iRememberedPlace)
            if (place < 0 || place >= CBronie::kPlaces) Finding("a remembered place outside its group");
        if (Saved().size() != size_t(CBronie::kBlockBytes)) Finding("the loaded weapons save no whole block");
        Plausible();
    }
    Bronie.Reset();
    ItemMgr.Reset();
    return 0;
}
