// The player's weapons on the effects' test tree (camera at the origin looking
// along +Z, far distance 10000, real objects and segment queries): a weapon
// model at the origin whose mesh carries a muzzle and a light socket there,
// weapon kinds described in code and carried items put into the slots; and
// the weapons' saved block written to and read from a stream.
#pragma once
#include "base/TextUtils.h"
#include "engine/EMeshSocketsMgr.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "tests/app/AppTestSupport.h"
#include "tests/render/FXTestSupport.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace weapontest {

inline constexpr const char* kModel = "gun.x";
inline constexpr const char* kMuzzle = "lufa";
inline constexpr const char* kLight = "swiatlo";
inline constexpr uint32_t kModelFlags2 = 0x2200D040;

class WeaponTree : public fxtest::FXTree {
public:
    WeaponTree() {
        Write("scripts/mesh_sockets/gun.txt", "mesh_filename gun.x\nsocket lufa 0 0 0\nsocket swiatlo 0 0 0\n");
        MeshSocketsMgr.Init();
        // The model in hand is never hit by the weapon's own tests, nor does
        // it stop a look (flags as the item manager gives weapon models).
        m_hModel = Add(OT_MESH, kModel, CBronie::kModelShown);
        Engine.SetObjectFlags2(m_hModel, kModelFlags2, 0xFFFFFFFFu);
    }

    // A weapon kind with the test model's sockets and a five-round magazine.
    static ItemDescription* Describe(const char* name, int32_t id) {
        ItemDescription* d = ItemMgr.AddDescription();
        CopyText(d->Name, sizeof d->Name, name);
        d->Unique_Id = id;
        d->Weapon = true;
        d->Ammo = 5;
        d->Max_Ammo_Carried = 100;
        CopyText(d->Shoot_Socket, sizeof d->Shoot_Socket, kMuzzle);
        CopyText(d->Light_Socket, sizeof d->Light_Socket, kLight);
        return d;
    }

    // A carried item of that kind in the slot (group x 5 + place), showing the test model.
    ItemInstance* Carry(ItemDescription* desc, int slot, int32_t magazine, int32_t spare) {
        const int index = m_nItems++;
        ItemInstance& item = ItemMgr.m_Items[index];
        item.used = true;
        item.index = index;
        item.state = ItemInstance::kStateCarried;
        item.desc = desc;
        item.weapon = true;
        item.group = slot / CBronie::kPlaces;
        item.place = slot % CBronie::kPlaces;
        item.magazine = magazine;
        item.spare = spare;
        item.model = m_hModel;
        Bronie.m_pSlots[slot] = &item;
        return &item;
    }

    ItemInstance* InHand(ItemDescription* desc, int slot, int32_t magazine, int32_t spare) {
        ItemInstance* item = Carry(desc, slot, magazine, spare);
        Bronie.m_pCurrentWeapon = item;
        return item;
    }

    // A solid wall across the view whose near face is `distance` in front of the camera.
    static HOBJECT WallAt(float distance) { return AddAt(OT_MESH, {0, 0, distance + 40.0f}); }

    HOBJECT m_hModel = nullptr;

private:
    int m_nItems = 0;
};

// A rifle (group 3) and a rocket launcher (group 4) described, and the marker
// mesh given items lie as until they are taken.
class ArmedTree : public WeaponTree {
public:
    ArmedTree() {
        WriteMesh(CItemMgr::kMarkerMesh);
        m_pRifle = Describe("ColtM4", 7);
        m_pRifle->Category = 3;
        m_pRifle->Ammo = 30;
        m_pLauncher = Describe("rlauncher", 12);
        m_pLauncher->Category = 4;
    }
    ItemDescription* m_pRifle = nullptr;
    ItemDescription* m_pLauncher = nullptr;
};

// The weapons' block as saved to a stream.
inline std::vector<uint8_t> SavedBlock() {
    test::MemoryStream f;
    EXPECT_TRUE(Bronie.Save(f));
    const std::string bytes = f.String();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Loads the bytes as a saved game's stream; false when the block was refused.
inline bool LoadBlock(const std::vector<uint8_t>& bytes) {
    test::MemoryStream f(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const bool ok = Bronie.Load(f);
    return ok;
}

// The live effects of that name.
inline int Live(const char* name) { return fxtest::CountNamed(name); }

}  // namespace weapontest
