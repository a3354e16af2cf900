// PlayerStatus: the player's health, special meter, carried medkits and grenades,
// objective point and play statistics. The HUD, weapons, items, characters,
// saved games and multiplayer read and write it directly. Saved games keep its
// 100 bytes as they lie in memory, so the layout below is a file format.
#pragma once
#include "platform/math/Math.h"

#include <cstddef>
#include <cstdint>

// The record and its one global object share the name (`PlayerStatus.m_fHealth`);
// say `struct PlayerStatus` where the type itself is meant.
struct PlayerStatus {
    static constexpr int kBytes = 100;
    static constexpr int kMaxCarried = 6;   // medkits and grenades
    // Index of a statistics pair: this world, this game.
    static constexpr int kWorld = 0;
    static constexpr int kGame = 1;

    bool m_bDead = false;
    uint8_t m_Padding[3] = {};
    float m_fHealth = 100.0f;
    float m_fHealthCap = 100.0f;     // health regenerates up to this
    float m_fMaxHealth = 100.0f;
    float m_fSpecial = 1.0f;         // the special meter, 0..1
    int32_t m_iMedkits = 3;
    int32_t m_iGrenades = 3;
    Vec3 m_vObjective{};             // the current objective point
    float m_fPlayTime = 0.0f;        // seconds in the current world
    int32_t m_iShots[2] = {};        // shots fired by the player
    int32_t m_iHits[2] = {};         // the player's shots that hit a character
    int32_t m_iShotKills[2] = {};    // characters killed by the player's gunfire
    int32_t m_iKills[2] = {};        // characters killed by the player by any means
    int32_t m_iHeadShots[2] = {};
    int32_t m_iMeleeHits[2] = {};
    int32_t m_iMedkitsUsed[2] = {};

    // Zeroes the play time and the world half of every statistics pair.
    void ClearWorldStatistics();
    // Every value back to its start (full health, three medkits and grenades,
    // no statistics).
    void Reset();

    // The stored form: the fields in order, little-endian, the padding as zeros.
    void ToBytes(uint8_t out[kBytes]) const;
    // False, leaving the record unchanged, for a value no game can have made:
    // a health, cap, maximum, meter, objective or play time that is not a
    // finite number, or a negative count.
    bool FromBytes(const uint8_t in[kBytes]);
};

static_assert(sizeof(PlayerStatus) == PlayerStatus::kBytes);
static_assert(offsetof(PlayerStatus, m_bDead) == 0 && offsetof(PlayerStatus, m_fHealth) == 4);
static_assert(offsetof(PlayerStatus, m_fHealthCap) == 8 && offsetof(PlayerStatus, m_fMaxHealth) == 12);
static_assert(offsetof(PlayerStatus, m_fSpecial) == 16 && offsetof(PlayerStatus, m_iMedkits) == 20);
static_assert(offsetof(PlayerStatus, m_iGrenades) == 24 && offsetof(PlayerStatus, m_vObjective) == 28);
static_assert(offsetof(PlayerStatus, m_fPlayTime) == 40 && offsetof(PlayerStatus, m_iShots) == 44);
static_assert(offsetof(PlayerStatus, m_iHits) == 52 && offsetof(PlayerStatus, m_iShotKills) == 60);
static_assert(offsetof(PlayerStatus, m_iKills) == 68 && offsetof(PlayerStatus, m_iHeadShots) == 76);
static_assert(offsetof(PlayerStatus, m_iMeleeHits) == 84 && offsetof(PlayerStatus, m_iMedkitsUsed) == 92);

extern struct PlayerStatus PlayerStatus;
