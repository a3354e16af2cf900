// Which item the use key picks up: the one nearest the view's axis within reach,
// in clear sight and of use to the player; of two equally near, the later.
#include "base/TextUtils.h"
#include "game/CItemMgr.h"
#include "tests/game/CrosshairTestSupport.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/ui/PanelTestAccess.h"

#include <gtest/gtest.h>

using namespace crosshairtest;

namespace {

class PickupDetection : public CrosshairWorld {
public:
    PickupDetection() {
        coltest::MakeBox(CItemMgr::kMarkerMesh, {-4, -4, -4}, {4, 4, 4});
        coltest::CollisionScene::Install(CItemMgr::kMarkerMesh);
        Describe("Medkit")->PainKiller = true;
        Describe("Granat")->Grenade = true;
        Describe("Naboje");   // ammunition alone
        ItemMgr.m_bWorldItemsRead = true;
    }
    static ItemDescription* Describe(const char* name) {
        ItemDescription* d = ItemMgr.AddDescription();
        CopyText(d->Name, sizeof d->Name, name);
        return d;
    }
    static ItemInstance* Lay(const char* name, const Vec3& at) {
        ItemInstance* item = ItemMgr.AddItem(name, &at, nullptr);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
};

// One item in front of the eye at (0, 100, 0), which looks along +z.
TEST_F(PickupDetection, AnItemIsOfferedWithinReachNearTheAxisInSightAndOfUse) {
    struct Case {
        const char* what;
        const char* item;
        Vec3 at;
        int medkits, grenades;
        bool wall;   // a wall half way
        bool offered;
    } cases[] = {
        {"straight ahead", "Medkit", {0, kEyeY, 100}, 0, 0, false, true},
        {"at 128", "Medkit", {0, kEyeY, 128}, 0, 0, false, true},
        {"at 130", "Medkit", {0, kEyeY, 130}, 0, 0, false, false},
        {"cosine 0.914", "Medkit", {40, kEyeY, 90}, 0, 0, false, true},
        {"cosine 0.8", "Medkit", {60, kEyeY, 80}, 0, 0, false, false},
        {"behind the eye", "Medkit", {0, kEyeY, -50}, 0, 0, false, false},
        {"behind a wall", "Medkit", {0, kEyeY, 100}, 0, 0, true, false},
        {"a sixth medkit", "Medkit", {0, kEyeY, 100}, 5, 0, false, true},
        {"a seventh medkit", "Medkit", {0, kEyeY, 100}, 6, 0, false, false},
        {"a sixth grenade", "Granat", {0, kEyeY, 100}, 0, 5, false, true},
        {"a seventh grenade", "Granat", {0, kEyeY, 100}, 0, 6, false, false},
        {"ammunition alone", "Naboje", {0, kEyeY, 100}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerStatus.m_iMedkits = c.medkits;
        PlayerStatus.m_iGrenades = c.grenades;
        HOBJECT wall = c.wall ? AddBox("wall", {-50, 0, 40}, {50, 200, 50}) : nullptr;
        ItemInstance* item = Lay(c.item, c.at);
        ASSERT_NE(item, nullptr);
        PlayerTestAccess::PickupTarget() = m_hFloor;
        PlayerTestAccess::UpdatePickupDetection();
        EXPECT_EQ(PlayerTestAccess::PickupTarget(), c.offered ? item->object : nullptr);
        EXPECT_EQ(PanelTestAccess::PickupTarget(), PlayerTestAccess::PickupTarget());
        ItemMgr.RemoveItem(item->index);
        if (wall) Engine.DeleteObject(wall);
    }
}

// Two medkits exactly on the axis, one behind the other: the later in the
// item table is offered, whichever is nearer.
TEST_F(PickupDetection, OfTwoItemsInLineTheLaterInstanceWins) {
    for (bool laterIsNearer : {false, true}) {
        SCOPED_TRACE(laterIsNearer);
        ItemInstance* first = Lay("Medkit", {0, kEyeY, laterIsNearer ? 100.0f : 50.0f});
        ItemInstance* second = Lay("Medkit", {0, kEyeY, laterIsNearer ? 50.0f : 100.0f});
        ASSERT_TRUE(first && second);
        ASSERT_LT(first->index, second->index);
        PlayerTestAccess::UpdatePickupDetection();
        EXPECT_EQ(PlayerTestAccess::PickupTarget(), second->object);
        ItemMgr.RemoveAllItems();
    }
}

// Nearer the axis beats nearer the eye; a carried item is never offered.
TEST_F(PickupDetection, TheItemNearestTheAxisWinsAndCarriedOnesAreLeftOut) {
    ItemInstance* onAxis = Lay("Medkit", {0, kEyeY, 120});
    ItemInstance* offAxis = Lay("Medkit", {10, kEyeY, 40});
    ASSERT_TRUE(onAxis && offAxis);
    PlayerTestAccess::UpdatePickupDetection();
    EXPECT_EQ(PlayerTestAccess::PickupTarget(), onAxis->object);

    onAxis->state = ItemInstance::kStateCarried;
    PlayerTestAccess::UpdatePickupDetection();
    EXPECT_EQ(PlayerTestAccess::PickupTarget(), offAxis->object);
}

// The use key takes what the detection offered in the same frame.
TEST_F(PickupDetection, TheUseKeyTakesTheOfferedItem) {
    Player.TeleportTo({0, kStandY, 0});
    Frames(30);
    Lay("Medkit", {0, 100, 60});
    const int carried = PlayerStatus.m_iMedkits;
    ASSERT_LT(carried, CItemMgr::kMaxCarried);
    playertest::Hold(CPlayer::kActionUse);
    Frames(1);
    playertest::Release(CPlayer::kActionUse);
    EXPECT_EQ(PlayerStatus.m_iMedkits, carried + 1);
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
}

}  // namespace
