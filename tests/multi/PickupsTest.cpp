// Network pickups: made by the server and shown on every peer, taken once,
// world items back after 20 s, drops gone after their lifetime, room made by
// the pickup with the least time left, the whole table for a late joiner, and
// what the receivers refuse.
#include "game/CItemMgr.h"
#include "multi/CMultiMessages.h"
#include "tests/multi/MultiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using multitest::Bytes;
using multitest::kAla;

constexpr uint8_t kMedkitId = 2;
constexpr uint8_t kRifleId = 7;

// A session with two kinds of item the item manager knows by name and number.
class PickupSession : public multitest::Session {
public:
    explicit PickupSession(NetRole role) : Session(role) {
        Describe("painkiller", kMedkitId);
        Describe("AK47", kRifleId);
    }
    static void Describe(const char* name, int id) {
        ItemDescription* d = ItemMgr.AddDescription();
        CopyText(d->Name, sizeof d->Name, name);
        d->Unique_Id = id;
    }
    // One frame of the pickup steps, as the session's update runs them.
    static void Step(float dt) {
        MultiTestAccess::FrameTime() = dt;
        MultiTestAccess::UpdatePickups();
        if (Multi.IsServer()) MultiTestAccess::UpdateItemSpawns();
    }
    // Many frames of 0.1 s.
    static void Run(float seconds) {
        for (int i = 0; i < int(std::lround(seconds * 10)); ++i) Step(0.1f);
    }
    static void Receive(const Bytes& m, net::DPNID sender = 0) {
        MultiTestAccess::DispatchMessage(m.data(), m.size(), sender);
        MultiTestAccess::UpdateKolejkeOgolna();
    }
};

// A pickup record as the server writes it.
Bytes& Record(Bytes& b, uint8_t item, uint8_t slot, const Vec3& at) {
    return b.u8(item).u8(slot).zeros(2).vec(at.x, at.y, at.z).f32(0).f32(0).f32(0).f32(1);
}
Bytes Added(uint8_t item, uint8_t slot, const Vec3& at) {
    Bytes b;
    b.u8(M_PICKUP_ADDED);
    return Record(b, item, slot, at);
}

int UsedPickups() {
    int n = 0;
    for (const MultiTestAccess::strPickup& p : MultiTestAccess::Pickups()) n += p.used;
    return n;
}

// The sent messages from the oldest kept to the newest, as code and first byte.
std::vector<std::pair<uint8_t, uint8_t>> SentSince(int before) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (int back = MultiTestAccess::SentCount() - before - 1; back >= 0; --back)
        if (const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent(back))
            out.emplace_back(m->bytes[0], m->length > 1 ? m->bytes[1] : 0);
    return out;
}

using Sent = std::vector<std::pair<uint8_t, uint8_t>>;

// A world item on the server, taken by the server's own player or by a
// client: gone from the server's world, announced gone to the clients, and
// offered again at its place 20 s later.
TEST(Pickups, AWorldItemTakenOnTheServerGoesAndComesBackAfter20Seconds) {
    enum Taker { kHostTakes, kClientTakes };
    for (Taker taker : {kHostTakes, kClientTakes}) {
        SCOPED_TRACE(taker == kHostTakes ? "host takes" : "client takes");
        PickupSession session(NetRole::Server);
        const Vec3 at{120, 8, -40};
        Multi.AddItemSpawn(ItemMgr.FindDescription("AK47"), at, ERotation());
        const int slot = MultiTestAccess::ItemSpawns()[0].pickup;
        ASSERT_EQ(slot, 0);
        EXPECT_TRUE(MultiTestAccess::Pickups()[slot].fromSpawn);
        // The instance comes with the next frame.
        EXPECT_EQ(ItemMgr.CountUsed(), 0);
        PickupSession::Step(0.1f);
        ItemInstance* shown = MultiTestAccess::Pickups()[slot].instance;
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->desc, ItemMgr.FindDescription("AK47"));

        const int before = MultiTestAccess::SentCount();
        if (taker == kHostTakes) {
            Multi.TakePickup(shown);
            EXPECT_FALSE(MultiTestAccess::Pickups()[slot].used);
            // The item manager keeps what the player took.
            EXPECT_TRUE(shown->used);
        } else {
            PickupSession::Receive(Bytes().u8s({M_PICKUP_TAKEN, 1, uint8_t(slot)}), kAla);
            EXPECT_TRUE(MultiTestAccess::Pickups()[slot].removed);
            PickupSession::Step(0.1f);
            EXPECT_FALSE(shown->used);
            EXPECT_FALSE(MultiTestAccess::Pickups()[slot].used);
        }
        EXPECT_EQ(SentSince(before), (Sent{{M_PICKUP_REMOVED, uint8_t(slot)}}));
        const MultiTestAccess::strItemSpawn& spawn = MultiTestAccess::ItemSpawns()[0];
        EXPECT_FALSE(spawn.present);
        EXPECT_EQ(spawn.pickup, MultiTestAccess::kNoPickup);

        PickupSession::Run(19.7f);
        EXPECT_EQ(UsedPickups(), 0);
        PickupSession::Run(0.5f);
        EXPECT_TRUE(spawn.present);
        ASSERT_NE(spawn.pickup, MultiTestAccess::kNoPickup);
        const MultiTestAccess::strPickup& back = MultiTestAccess::Pickups()[spawn.pickup];
        EXPECT_TRUE(back.used && back.fromSpawn);
        EXPECT_EQ(back.item, kRifleId);
        EXPECT_EQ(back.position, at);
        const MultiTestAccess::strSentMessage* added = test::LastSentOf(M_PICKUP_ADDED);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->bytes[1], kRifleId);
        EXPECT_EQ(added->bytes[2], uint8_t(spawn.pickup));
        EXPECT_EQ(test::VecAt(added->bytes, 5), at);
        EXPECT_NE(back.instance, nullptr);
    }
}

// On a client: an announced pickup appears with the next frame; taking it
// tells the server; one another player took goes when the server says so.
TEST(Pickups, AClientShowsAnnouncedPickupsAndTellsTheServerWhatItTakes) {
    PickupSession session(NetRole::Client);
    const Vec3 at{10, 20, 30};
    PickupSession::Receive(Added(kMedkitId, 4, at));
    PickupSession::Receive(Added(kRifleId, 200, at));
    EXPECT_EQ(ItemMgr.CountUsed(), 0);
    PickupSession::Step(0.1f);
    ItemInstance* medkit = MultiTestAccess::Pickups()[4].instance;
    ItemInstance* rifle = MultiTestAccess::Pickups()[200].instance;
    ASSERT_TRUE(medkit && rifle);
    EXPECT_EQ(medkit->desc, ItemMgr.FindDescription("painkiller"));
    EXPECT_EQ(ItemMgr.CountUsed(), 2);

    Multi.TakePickup(medkit);
    const MultiTestAccess::strSentMessage* taken = test::LastSentOf(M_PICKUP_TAKEN);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(multitest::SentBytes(*taken), (std::vector<uint8_t>{M_PICKUP_TAKEN, 1, 4}));
    EXPECT_EQ(taken->route, MultiTestAccess::Route::Server);
    EXPECT_FALSE(MultiTestAccess::Pickups()[4].used);

    PickupSession::Receive(Bytes().u8s({M_PICKUP_REMOVED, 200}));
    EXPECT_TRUE(MultiTestAccess::Pickups()[200].removed);
    PickupSession::Step(0.1f);
    EXPECT_FALSE(rifle->used);
    EXPECT_FALSE(MultiTestAccess::Pickups()[200].used);
    // An item that is no pickup tells nobody anything.
    const int sent = MultiTestAccess::SentCount();
    Multi.TakePickup(medkit);
    Multi.TakePickup(nullptr);
    EXPECT_EQ(MultiTestAccess::SentCount(), sent);
}

// Drops run out on the server alone; a world item's pickup never does.
TEST(Pickups, DropsGoAfterTheirLifetimeWhileWorldItemsStay) {
    struct Case {
        const char* what;
        NetRole role;
        bool fromSpawn;
        float seconds;
        bool stays;
    };
    const Case cases[] = {
        {"a drop before its time", NetRole::Server, false, 59.8f, true},
        {"a drop after 60 s", NetRole::Server, false, 60.2f, false},
        {"a world item after 10 min", NetRole::Server, true, 600.0f, true},
        {"a client waits for the server", NetRole::Client, false, 120.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickupSession session(c.role);
        int slot = 3;
        if (c.role == NetRole::Server && c.fromSpawn) {
            Multi.AddItemSpawn(ItemMgr.FindDescription("AK47"), Vec3{}, ERotation());
            slot = MultiTestAccess::ItemSpawns()[0].pickup;
        } else if (c.role == NetRole::Server) {
            slot = Multi.AddPickup("AK47", Vec3{}, nullptr, 60.0f);
        } else {
            PickupSession::Receive(Added(kRifleId, uint8_t(slot), Vec3{}));
        }
        ASSERT_NE(slot, MultiTestAccess::kNoPickup);
        PickupSession::Step(0.0f);
        ItemInstance* shown = MultiTestAccess::Pickups()[slot].instance;
        ASSERT_NE(shown, nullptr);
        const int before = MultiTestAccess::SentCount();
        PickupSession::Run(c.seconds);
        EXPECT_EQ(MultiTestAccess::Pickups()[slot].used, c.stays);
        EXPECT_EQ(shown->used, c.stays);
        EXPECT_EQ(SentSince(before), (c.stays ? Sent{} : Sent{{M_PICKUP_REMOVED, uint8_t(slot)}}));
    }
}

// With all 256 slots in use the pickup with the least time left makes room,
// announced gone before the new one; an unknown item costs nothing.
TEST(Pickups, TheNextPickupOfAFullTableTakesTheSlotWithTheLeastTimeLeft) {
    struct Case {
        const char* name;
        float shortest;   // the time left of slot 37; the others have 100 s and more
        int slot;
    };
    const Case cases[] = {
        {"AK47", 10.0f, 37},
        {"painkiller", 0.5f, 37},
        {"Bazooka", 10.0f, MultiTestAccess::kNoPickup},   // no such item: nothing goes
        {nullptr, 10.0f, MultiTestAccess::kNoPickup},
        {"AK47", 9999995.0f, 0},                 // slot 0 has the least then
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "null") + " " + std::to_string(c.shortest));
        PickupSession session(NetRole::Server);
        for (int i = 0; i < MultiTestAccess::kPickups; ++i)
            ASSERT_EQ(Multi.AddPickup("painkiller", Vec3{float(i), 0, 0}, nullptr, i == 37 ? c.shortest : 100.0f + i),
                      i);
        // A world item whose pickup is the one to go must come back on its own.
        MultiTestAccess::strItemSpawn& spawn = MultiTestAccess::ItemSpawns()[5];
        spawn.used = spawn.present = true;
        CopyText(spawn.name, sizeof spawn.name, "painkiller");
        spawn.pickup = c.slot == MultiTestAccess::kNoPickup ? 37 : c.slot;
        PickupSession::Step(0.0f);
        ItemInstance* oldest = MultiTestAccess::Pickups()[c.slot == MultiTestAccess::kNoPickup ? 37 : c.slot].instance;
        ASSERT_NE(oldest, nullptr);

        const int before = MultiTestAccess::SentCount();
        const Vec3 at{-1, -2, -3};
        EXPECT_EQ(Multi.AddPickup(c.name, at, nullptr, 60.0f), c.slot);
        EXPECT_EQ(UsedPickups(), MultiTestAccess::kPickups);
        if (c.slot == MultiTestAccess::kNoPickup) {
            EXPECT_EQ(MultiTestAccess::SentCount(), before);
            EXPECT_TRUE(oldest->used);
            EXPECT_TRUE(spawn.present);
            continue;
        }
        const uint8_t item = uint8_t(ItemMgr.FindDescription(c.name)->Unique_Id);
        EXPECT_EQ(SentSince(before), (Sent{{M_PICKUP_REMOVED, uint8_t(c.slot)}, {M_PICKUP_ADDED, item}}));
        EXPECT_EQ(test::LastSentOf(M_PICKUP_ADDED)->bytes[2], uint8_t(c.slot));
        EXPECT_FALSE(oldest->used);
        const MultiTestAccess::strPickup& made = MultiTestAccess::Pickups()[c.slot];
        EXPECT_EQ(made.position, at);
        EXPECT_EQ(made.timeLeft, 60.0f);
        EXPECT_EQ(made.instance, nullptr);
        EXPECT_FALSE(made.fromSpawn);
        EXPECT_FALSE(spawn.present);
        EXPECT_EQ(spawn.pickup, MultiTestAccess::kNoPickup);
    }
}

// A player who joins late gets every pickup lying in the world, at most 127
// to a list.
TEST(Pickups, ALateJoinerGetsEveryPickupInListsOf127) {
    struct Case {
        int pickups;
        std::vector<int> lists;
    };
    const Case cases[] = {{0, {0}}, {1, {1}}, {127, {127}}, {128, {127, 1}}, {200, {127, 73}}, {256, {127, 127, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pickups);
        PickupSession session(NetRole::Server);
        for (int i = 0; i < c.pickups; ++i)
            Multi.AddPickup(i % 2 ? "AK47" : "painkiller", Vec3{float(i), 1, 2}, nullptr, 60.0f);
        PickupSession::Step(0.0f);
        const int before = MultiTestAccess::SentCount();
        MultiTestAccess::SendPickupList(2);
        ASSERT_EQ(MultiTestAccess::SentCount() - before, int(c.lists.size()));
        int first = 0;
        for (size_t k = 0; k < c.lists.size(); ++k) {
            const MultiTestAccess::strSentMessage* list = MultiTestAccess::LastSent(int(c.lists.size() - 1 - k));
            EXPECT_EQ(list->bytes[0], M_PICKUP_LIST);
            EXPECT_EQ(list->route, MultiTestAccess::Route::Player);
            EXPECT_EQ(list->slot, 2u);
            EXPECT_EQ(list->bytes[1], c.lists[k]);
            if (c.lists[k] > 0) {
                // The list's first record: item number, slot and place.
                EXPECT_EQ(list->bytes[2], first % 2 ? kRifleId : kMedkitId);
                EXPECT_EQ(list->bytes[3], uint8_t(first));
                EXPECT_EQ(test::VecAt(list->bytes, 6), (Vec3{float(first), 1, 2}));
            }
            first += c.lists[k];
        }
    }
}

// A pickup taken a moment ago is not offered to a newcomer.
TEST(Pickups, APickupOnItsWayOutIsNotListed) {
    PickupSession session(NetRole::Server);
    Multi.AddPickup("AK47", Vec3{}, nullptr, 60.0f);
    Multi.AddPickup("AK47", Vec3{}, nullptr, 60.0f);
    PickupSession::Step(0.0f);
    PickupSession::Receive(Bytes().u8s({M_PICKUP_TAKEN, 1, 0}), kAla);
    MultiTestAccess::SendPickupList(2);
    const MultiTestAccess::strSentMessage* list = test::LastSentOf(M_PICKUP_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->bytes[1], 1);
    EXPECT_EQ(list->bytes[3], 1);
}

// A list of 127 records, as big as one goes, fills 127 slots on a client.
TEST(Pickups, AClientTakesAFullList) {
    PickupSession session(NetRole::Client);
    Bytes list;
    list.u8(M_PICKUP_LIST).u8(127);
    for (int i = 0; i < 127; ++i) Record(list, kRifleId, uint8_t(128 + i), Vec3{float(i), 0, 0});
    PickupSession::Receive(list);
    EXPECT_EQ(UsedPickups(), 127);
    EXPECT_EQ(MultiTestAccess::Pickups()[254].position, (Vec3{126, 0, 0}));
    EXPECT_FALSE(MultiTestAccess::Pickups()[127].used);
    PickupSession::Step(0.1f);
    EXPECT_EQ(ItemMgr.CountUsed(), 127);
}

// What a client takes of the server's pickup messages, and what it refuses.
TEST(Pickups, AClientsReceiversTakeOnlyKnownItemsWithinTheirSlots) {
    struct Case {
        const char* what;
        Bytes message;
        std::vector<int> used;      // the slots in use afterwards
        uint8_t item3;              // slot 3's item number afterwards (it starts as a medkit)
        const char* line;           // the console line, when one is expected
    };
    const Vec3 far{500, 0, 0};
    Bytes list2;
    list2.u8(M_PICKUP_LIST).u8(2);
    Record(Record(list2, kRifleId, 9, far), 99, 10, far);
    Bytes shortList;
    shortList.u8(M_PICKUP_LIST).u8(3);
    Record(Record(shortList, kRifleId, 9, far), kRifleId, 10, far);
    const Case cases[] = {
        {"a new pickup", Added(kRifleId, 255, far), {3, 255}, kMedkitId, nullptr},
        {"an unknown item", Added(99, 8, far), {3}, kMedkitId, "Pickup 8 refused: no item has the number 99"},
        {"a used slot keeps its item", Added(kRifleId, 3, far), {3}, kMedkitId, nullptr},
        {"an unknown item for a used slot", Added(99, 3, far), {3}, kMedkitId,
         "Pickup 3 refused: no item has the number 99"},
        {"a list with an unknown item", list2, {3, 9}, kMedkitId, "Pickup 10 refused: no item has the number 99"},
        {"a list shorter than counted", shortList, {3}, kMedkitId, nullptr},
        {"a short message", Bytes().u8(M_PICKUP_ADDED).zeros(20), {3}, kMedkitId, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickupSession session(NetRole::Client);
        PickupSession::Receive(Added(kMedkitId, 3, Vec3{}));
        PickupSession::Receive(c.message);
        std::vector<int> used;
        for (int i = 0; i < MultiTestAccess::kPickups; ++i)
            if (MultiTestAccess::Pickups()[i].used) used.push_back(i);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(MultiTestAccess::Pickups()[3].item, c.item3);
        if (c.line) EXPECT_TRUE(test::ConsoleHasLine(c.line)) << c.line;
        // What was taken moved to the message's place; what was refused did not.
        const bool moved = c.line == nullptr && c.used.size() > 1;
        if (moved) {
            EXPECT_EQ(MultiTestAccess::Pickups()[c.used[1]].position, far);
            EXPECT_EQ(MultiTestAccess::Pickups()[c.used[1]].spawnPosition, far);
        }
        PickupSession::Step(0.1f);
        EXPECT_EQ(ItemMgr.CountUsed(), int(c.used.size()));
    }
}

// The server takes a client's word only for its own slot and a pickup that
// lies in the world.
TEST(Pickups, TheServerTakesATakingOnlyForAPickupLyingInTheWorld) {
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
        bool taken;
        const char* line;
    };
    const Case cases[] = {
        {"a live pickup", {M_PICKUP_TAKEN, 1, 5}, true, nullptr},
        {"a free slot", {M_PICKUP_TAKEN, 1, 6}, false, "Player 1 took pickup 6, which lies nowhere: ignored"},
        {"one already taken", {M_PICKUP_TAKEN, 1, 4}, false, "Player 1 took pickup 4, which lies nowhere: ignored"},
        {"another player's slot", {M_PICKUP_TAKEN, 2, 5}, false, nullptr},
        {"too short", {M_PICKUP_TAKEN, 1}, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickupSession session(NetRole::Server);
        for (int i = 0; i < 6; ++i) Multi.AddPickup("AK47", Vec3{}, nullptr, 60.0f);
        PickupSession::Step(0.0f);
        PickupSession::Receive(Bytes().u8s({M_PICKUP_TAKEN, 1, 4}), kAla);
        PickupSession::Step(0.0f);
        ASSERT_FALSE(MultiTestAccess::Pickups()[4].used);
        const int before = MultiTestAccess::SentCount();
        Bytes m;
        m.v = c.message;
        PickupSession::Receive(m, kAla);
        EXPECT_EQ(MultiTestAccess::Pickups()[5].removed, c.taken);
        EXPECT_EQ(SentSince(before), (c.taken ? Sent{{M_PICKUP_REMOVED, 5}} : Sent{}));
        if (c.line) EXPECT_TRUE(test::ConsoleHasLine(c.line)) << c.line;
    }
}

}  // namespace
