// Every bit of an engine object's three words: the flag word (`m_nFlags`), the
// second flag word (`m_nFlags2`) and the kind word (`m_nKind`). World files,
// saved games and the object builders of every subsystem write these numbers, so
// each bit is named once, here, with what reads it.
#pragma once
#include <cstdint>

// --- flag word (`m_nFlags`, world key "flags") ---
inline constexpr uint32_t OF_VISIBLE = 0x1;          // drawn; mirrored into the slot's m_bVisible
inline constexpr uint32_t OF_ORIENTED_SPRITE = 0x2;  // sprites: laid along their own orientation, else a billboard
inline constexpr uint32_t OF_COLLIDE = 0x4;          // gives collision geometry; turning it on recomputes a mesh's transform
inline constexpr uint32_t OF_PLAYER_TRIANGLES = 0x8; // the player collides with the mesh's triangles, not its box
inline constexpr uint32_t OF_SHADOW = 0x10;          // casts stencil shadow volumes; on a light: the light casts shadows
inline constexpr uint32_t OF_FORCED_DISPLAY = 0x20;  // characters: a phase's "force_display"
inline constexpr uint32_t NOINTERSECT = 0x80;        // segment queries skip the object
inline constexpr uint32_t OF_ALWAYS_TEST = 0x100;    // occlusion timer held at -1; sprites: visibility tested every frame
inline constexpr uint32_t OF_RAGDOLL_BOX = 0x200;    // rag dolls collide with the mesh's box
inline constexpr uint32_t OF_FROZEN = 0x400;         // the object pass skips the object's step
inline constexpr uint32_t OF_NOT_LIT = 0x800;        // not lit by lights; sprites: no depth test for the group
inline constexpr uint32_t OF_RIGID_BOX = 0x1000;     // rigid bodies collide with the mesh's box
inline constexpr uint32_t OF_SKY_STENCIL = 0x2000;   // with stencil shadows on, the sky shadow is a stencil volume
inline constexpr uint32_t OF_SKIN_SHADOWS_ONLY = 0x4000;  // casts volumes only while m_bSkinMeshShadows is on

inline constexpr uint32_t OF_DEFAULT = 13;           // visible, colliding, player triangles: ObjectDesc's default

// --- second flag word (`m_nFlags2`, world key "flag2") ---
inline constexpr uint32_t OF2_NO_SKY_LIGHT = 0x8;         // neither lit by the sky light nor casting sky volumes
inline constexpr uint32_t OF2_ALWAYS_IN_VIEW = 0x20;      // in view whenever visible, whatever its distance
inline constexpr uint32_t OF2_GONE = 0x40;                // a character's body that has gone; nothing reads it
inline constexpr uint32_t OF2_LIT_BY_ANY_LIGHT = 0x80;    // a light with it lists objects bound to another light
inline constexpr uint32_t OF2_ENEMY_BLOCKER = 0x800;      // `bEnemyBlocker`: no navigation place on it
inline constexpr uint32_t CAN_SEE_THRU = 0x1000;          // does not block line of sight
inline constexpr uint32_t OF2_PUSHED = 0x2000;            // given with an initial force
inline constexpr uint32_t OF2_SHADOW_W = 0x4000;          // shadow volume uses the "W" technique
inline constexpr uint32_t OF2_NO_OCCLUSION_TEST = 0x8000; // lights: never tested against visibility blockers
inline constexpr uint32_t DISCARD_ALL_PHYSICS = 0x10000;  // no segment query, triangles not transformed
inline constexpr uint32_t KILL_CHARACTERS = 0x20000;      // a hazard: characters inside die, bots flee
inline constexpr uint32_t OF2_NO_FOG = 0x40000;           // never fogged
inline constexpr uint32_t OF2_NO_RIGID_BODIES = 0x100000; // rigid bodies ignore the mesh
inline constexpr uint32_t KILL_PLAYER = 0x400000;         // touching kills the player
inline constexpr uint32_t OF2_NO_PROJECTOR_SHADOW = 0x2000000;  // lit by projectors, casts no projector shadow
inline constexpr uint32_t HURT_PLAYER = 0x4000000;        // touching hurts the player
inline constexpr uint32_t OF2_NO_SKY_SHADOW = 0x10000000; // no sky volume, left out of the shadow map
inline constexpr uint32_t OF2_GROUND_LIT = 0x20000000;    // lit like the ground below it
inline constexpr uint32_t OF2_STENCIL_LIGHT = 0x40000000; // lights: in view only with stencil shadows on
inline constexpr uint32_t OF2_FACE_CAMERA = 0x80000000;   // turned about the vertical axis to face the camera

// Sprite objects keep their blend and size switches in the second flag word.
inline constexpr uint32_t SPRITE_ADDITIVE = 0x1;
inline constexpr uint32_t SPRITE_MULTIPLY = 0x2;
inline constexpr uint32_t SPRITE_HIDDEN_GROUP = 0x10;
inline constexpr uint32_t SPRITE_FAR_RANGE = 0x20;        // drawn up to 16000 units, no in-front test
inline constexpr uint32_t SPRITE_GROWS = 0x400;           // size grows with distance

// --- kind word (`m_nKind`), set by the game layer ---
inline constexpr uint32_t KIND_CHARACTER = 2;             // a living character
inline constexpr uint32_t KIND_EFFECT_MESH = 4;
inline constexpr uint32_t KIND_ITEM = 8;                  // items and weapon models (tested as a bit)
inline constexpr uint32_t KIND_DEAD_CHARACTER = 16;
inline constexpr uint32_t KIND_MULTI_PLAYER = 32;         // a remote player's character
inline constexpr uint32_t KIND_AVATAR_WEAPON = 64;        // the weapon model a remote player holds
inline constexpr uint32_t KIND_PLAYER_BODY = 128;         // the player's body proxies
inline constexpr uint32_t KIND_HANDS_WEAPON = 256;        // the first-person weapon model
inline constexpr uint32_t KIND_GRENADE = 512;             // a thrown grenade
inline constexpr uint32_t KIND_INVISIBLE_IN_GAME = 0x20000;    // world key "invisible_in_game"
inline constexpr uint32_t KIND_INVISIBLE_IN_EDITOR = 0x80000;  // world key "invisible_in_edytor"
inline constexpr uint32_t KIND_NOT_WRITTEN = 0x100000;         // left out by the world writer
