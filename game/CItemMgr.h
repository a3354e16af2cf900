// CItemMgr: the live items of the world and the player's inventory. For now only
// the hand-out the console calls; there are no item descriptions yet, so nothing
// is given.
#pragma once
#include "base/CallNotes.h"
#include "base/TextUtils.h"
#include "engine/ObjectSlot.h"

struct strFXDesc;

// An item kind of "scripts\items.txt". For now only its name, the two damage
// values the player's hit code reads and what a shooting world object or a
// cutscene's shot reads; the rest comes with the items' own work.
struct ItemDescription {
    static constexpr int kMaxVariants = 8;
    static constexpr int kSoundBytes = 256;

    char Name[64] = "";
    float Hit = 0.0f;         // damage to a player (multiplayer)
    float Enemy_Hit = 0.0f;   // damage to a character or, in single player, to the player
    bool Rocket_Launcher = false;   // firing launches a rocket
    // Sounds of others firing it, one at random; else the one shot sound.
    char Shoot_Sound_Enemy[kMaxVariants][kSoundBytes] = {};
    int Shoot_Sound_Enemy_Count = 0;
    char Shoot_Sound[kSoundBytes] = "";
    // Muzzle effects of others firing it, one at random.
    const strFXDesc* Enemy_Shoot_FX[kMaxVariants] = {};
    int Enemy_Shoot_FX_Count = 0;
    float Shoot_Delay = 0.0f;       // seconds between two shots
    // Impact effects by the hit surface's material (0 concrete, 1 metal, 2 wood,
    // 3 sand, 4 snow, 5 water, 6 coal, 7 glass, 8 plastic), up to eight each;
    // the first concrete one is the default.
    static constexpr int kMaterials = 9;
    const strFXDesc* Hit_FX[kMaterials][kMaxVariants] = {};
    int Hit_FX_Count[kMaterials] = {};
    // Effects of a hit on a body, one at random.
    const strFXDesc* Hit_Body_FX[kMaxVariants] = {};
    int Hit_Body_FX_Count = 0;
    bool Shotgun = false;         // a shot fires six pellets
    bool Bright_Bullet = false;   // its tracer is the bright one
};

class CItemMgr {
public:
    static constexpr int kMaxName = 64;

    virtual ~CItemMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset() { *this = CItemMgr(); }

    // Gives the player an item by description name. For now it only notes the
    // request and gives nothing.
    bool GiveItem(const char* name, int amount) {
        (void)amount;
        CopyText(m_szLastRequested, sizeof m_szLastRequested, name);
        return false;
    }

    // World entry and exit, the per-frame step and the items' drawing: there
    // are no live items yet, so they do nothing.
    void OnEnterWorld() { NoteCall("CItemMgr::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CItemMgr::OnExitWorld"); }
    void Update() { NoteCall("CItemMgr::Update"); }
    void Render() { NoteCall("CItemMgr::Render"); }

    char m_szLastRequested[kMaxName] = "";

    // The description of that name, ignoring case; null for none. Nothing reads
    // "scripts\items.txt" yet, so the table holds only what was put in it.
    static constexpr int kMaxDescriptions = 64;
    ItemDescription* FindDescription(const char* name) {
        if (!name || !*name) return nullptr;
        for (int i = 0; i < m_nDescriptions && i < kMaxDescriptions; ++i)
            if (CompareNoCase(m_Descriptions[i].Name, name) == 0) return &m_Descriptions[i];
        return nullptr;
    }
    ItemDescription m_Descriptions[kMaxDescriptions];
    int m_nDescriptions = 0;

    // The player picks up the item lying as this world object (nothing yet).
    void PickUp(HOBJECT) { NoteCall("CItemMgr::PickUp"); }
};

// Defined here rather than in a .cpp for now: a game/ source file would make a
// library named zorv_game, which the build already uses for the whole game.
inline CItemMgr ItemMgr;
