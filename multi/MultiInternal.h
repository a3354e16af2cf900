// What the session's own source files share beyond its public face: the
// records of its private tables and the state the helpers of those files read
// (CMulti befriends this struct). No other folder includes it.
#pragma once
#include "multi/CMulti.h"

struct MultiInternal {
    using Budget = CMulti::strBudget;
    using Pickup = CMulti::strPickup;
    using ItemSpawn = CMulti::strItemSpawn;
    static constexpr int kNoPickup = CMulti::kNoPickup;

    // The pickups by slot and the world items' spawns.
    static Pickup& PickupInSlot(CMulti& multi, int slot) { return multi.m_Pickups[slot]; }
    static ItemSpawn (&ItemSpawns(CMulti& multi))[CMulti::kItemSpawns] { return multi.m_ItemSpawns; }

    // The scores of the team modes, team 0 or 1, and the time limit's seconds left.
    static float TeamScore(const CMulti& multi, int team) { return multi.m_fTeamScore[team]; }
    static int32_t TeamPoints(const CMulti& multi, int team) { return multi.m_iTeamPoints[team]; }
    static float SecondsLeft(const CMulti& multi) { return multi.m_fSecondsLeft; }
};
