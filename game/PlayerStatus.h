// PlayerStatus: the player's health, meters and play statistics, read and written
// directly by the game. For now only the fields the console touches; the full
// 100-byte saved record comes with the player.
#pragma once

// The record and its one global object share the name (`PlayerStatus.health`);
// say `struct PlayerStatus` where the type itself is meant.
struct PlayerStatus {
    bool m_bDead = false;
    float m_fHealth = 100.0f;   // set directly by the console variable "Health"

    // --- called by the game (stand-in until the player lands) ---
    float m_fPlayTime = 0.0f;   // seconds played in the current world
    // --- end ---
};

// Defined here rather than in a .cpp for now: a game/ source file would make a
// library named zorv_game, which the build already uses for the whole game.
inline struct PlayerStatus PlayerStatus;
