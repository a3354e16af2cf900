// What a dead player leaves: the painkiller and the weapon it carried lie
// where they come to rest on the ground below its body, found by the probe
// a falling item makes, on every peer alike.
#include "game/CItemMgr.h"
#include "multi/CMulti.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MeshShapes.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/SentMessages.h"

#include <gtest/gtest.h>

namespace {

class DropWorld : public test::EngineTree {
public:
    DropWorld() {
        EngineTestAccess::FrameTime() = 0.02f;
        for (const char* name : {"painkiller", "HKMP7"}) {
            ItemDescription* d = ItemMgr.AddDescription();
            CopyText(d->Name, sizeof d->Name, name);
            d->Unique_Id = name[0] == 'p' ? 20 : 5;
        }
        WriteMesh(MultiTestAccess::PlayerModel(0));
    }
    // A solid box from lo to hi, as the still world.
    HOBJECT Solid(const char* file, const Vec3& lo, const Vec3& hi) {
        Write(file, meshtest::BoxX(lo, hi));
        return Engine.AddObjectFromFile(OT_MESH, file, OF_DEFAULT, 0, nullptr, nullptr);
    }
};

}  // namespace

TEST(DeadPlayersDrops, ComeToRestOnTheGroundBelowTheBody) {
    struct Case {
        const char* what;
        Vec3 feet;       // the dead player's feet as the server last knew them
        float ground;    // the floor's top under them
    };
    const Case cases[] = {
        {"standing on the floor", {100, -4, 50}, 0},
        {"on a floor far below", {100, 300, 50}, 0},
        {"on a step whose top is above its last known feet", {-150, -30, 40}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropWorld world;
        world.Solid("floor.x", Vec3{-300, -60, -300}, Vec3{300, c.ground, 300});
        MultiTestAccess::SetRole(NetRole::Server);
        MultiTestAccess::GameMode() = 2;
        strMultiPlayer& dead = MultiTestAccess::Players()[1];
        dead.m_bActive = dead.m_bIntroduced = dead.m_bSpawned = 1;
        dead.m_Dpnid = 101;
        dead.m_iWeapon = 5;
        dead.m_vReceivedPos = c.feet;
        uint8_t death[21] = {M_PLAYER_KILLED, 16, 1};
        std::memcpy(death + 5, &c.feet, 12);
        MultiTestAccess::DispatchMessage(death, sizeof death, 101);
        MultiTestAccess::UpdateKolejkeOgolna();
        MultiTestAccess::UpdateCorpses();

        int drops = 0;
        for (const MultiTestAccess::strPickup& p : MultiTestAccess::Pickups()) {
            if (!p.used) continue;
            ++drops;
            EXPECT_FLOAT_EQ(p.position.x, c.feet.x);
            EXPECT_FLOAT_EQ(p.position.z, c.feet.z);
            EXPECT_NEAR(p.position.y, c.ground + CItemMgr::kRestAbove, 1e-3f);
        }
        EXPECT_EQ(drops, 2);
        // The others are told the place on the ground.
        const MultiTestAccess::strSentMessage* added = test::LastSentOf(M_PICKUP_ADDED);
        ASSERT_NE(added, nullptr);
        EXPECT_NEAR(test::VecAt(added->bytes, 5).y, c.ground + CItemMgr::kRestAbove, 1e-3f);
        MultiTestAccess::DeleteCorpses(-1);
    }
}
