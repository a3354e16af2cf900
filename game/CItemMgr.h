// CItemMgr: item kinds and live items.
//
// Every item of the game (weapons, ammunition, medkits, hand grenades) is
// described once in "scripts\items.txt"; the manager reads the file into a list
// of `ItemDescription` records at every world entry and frees it at every world
// exit. Live items are `ItemInstance` records of a fixed table of 512: items
// lying in the world as pickups, the weapons the player carries (CBronie) and
// the items characters hold. Each instance points to its description and owns
// up to two engine objects: the pickup mesh lying in the world and, for a
// carried weapon, its first-person model.
//
// Where the code lives:
//   CItemMgrDescriptions.cpp  reading "scripts\items.txt", lookups, the model cache
//   CItemMgr.cpp              creating, moving, picking up, giving and removing items
//   CItemMgrSave.cpp          the items' block of saved games
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>

struct strFXDesc;

// Up to eight effects of one kind; a shot or hit starts one of them.
struct EffectList {
    static constexpr int kMax = 8;
    // Entries may be null: a name the effect manager did not know still counts.
    const strFXDesc* entries[kMax] = {};
    int32_t count = 0;

    bool Empty() const { return count <= 0; }
    // A random entry when the list has any, else its first (null when empty).
    const strFXDesc* Pick() const;
    // Appends while fewer than kMax are held; later ones are dropped.
    void Append(const strFXDesc* fx) {
        if (count < kMax) entries[count++] = fx;
    }
};

// Surfaces of the Hit_ and Cut_ effect lists, in the order the lists are
// stored. This is not the order of the texture material codes: ask
// `ItemDescription::SurfaceList` for a material's list.
enum ItemSurface : int {
    kSurfaceConcrete = 0,
    kSurfaceSnow,
    kSurfaceWater,
    kSurfaceMetal,
    kSurfaceSand,
    kSurfaceWood,
    kSurfaceCoal,
    kSurfaceGlass,
    kSurfacePlastic,
    kSurfaceBody,
    kSurfaces
};

// Texture material codes (the hit surface's texture, "scripts\textures.txt").
inline constexpr int kMaterialConcrete = 0;
inline constexpr int kMaterialMetal = 1;
inline constexpr int kMaterialWood = 2;
inline constexpr int kMaterialSand = 3;
inline constexpr int kMaterialSnow = 4;
inline constexpr int kMaterialWater = 5;
inline constexpr int kMaterialCoal = 6;
inline constexpr int kMaterialGlass = 7;
inline constexpr int kMaterialPlastic = 8;

// One "item" block of "scripts\items.txt". Every field is zero or empty until a
// keyword sets it; the field names are the keywords.
struct ItemDescription {
    static constexpr int kNameBytes = 32;     // names, sockets, animations: 31 characters
    static constexpr int kFileBytes = 256;    // file names: 255 characters
    static constexpr int kMaxVariants = EffectList::kMax;
    static constexpr int kSoundBytes = kFileBytes;

    char Name[kNameBytes] = "";   // "item <name>"
    int32_t Unique_Id = 0;        // saved games, weapon slots, multiplayer; 0..15 also index the model cache
    bool Weapon = false;
    bool Single_Shot = false;     // the shot animation does not loop; the next shot waits for its end
    bool Lethal = false;
    float Hit = 0.0f;             // damage of the player's bullet, and of every bullet in multiplayer
    float Enemy_Hit = 0.0f;       // damage of a character's bullet
    float Partner_Hit = 0.0f;     // damage of the partner's bullet to characters
    float slow_down = 0.0f;       // taken from the player's running speed
    bool Has_Aim = false;         // set by Aim_Pos: the weapon can aim
    float Aim_Fov = 0.0f;         // field of view taken away at full aim
    float dispersion = 0.0f;      // spread of characters firing it
    float HitBack = 0.0f;         // recoil per shot, at most 1
    bool Laser = false;
    bool Latarka = false;                   // flashlight
    bool Snajper_Celownik = false;          // sniper scope
    bool Super_Snajper_Celownik = false;    // the second scope
    bool Bright_Bullet = false;             // slow, bright streak
    char Light_Socket[kNameBytes] = "";
    char Drop_Object[kFileBytes] = "";      // mesh of the item lying in the world
    // Hero-specific keys ("Rusko_..." / "Dallan_..."): only the played hero's.
    char Object[kFileBytes] = "";           // first-person skinned model
    char Top_Icon[kFileBytes] = "";         // the weapon grid's icon
    char Ammo_Icon[kFileBytes] = "";        // pickup messages and the ammunition display
    int32_t Ammo = 0;                       // magazine size; a new item's magazine
    int32_t Max_Ammo_Carried = 0;           // cap of the spare cartridges
    char Anim_Shoot[kNameBytes] = "";
    char Anim_Last_Bullet_Shoot[kNameBytes] = "";
    char Anim_Idle[kNameBytes] = "";
    char Anim_Hit[kNameBytes] = "";         // melee blow; without it the weapon cannot strike
    char Anim_Hit2[kNameBytes] = "";
    char Anim_Reload[kNameBytes] = "";
    char Anim_Aim[kNameBytes] = "";
    EffectList Enemy_Shoot_FX;              // muzzle effects of characters firing it
    EffectList Player_Shoot_FX;             // muzzle effects of the player's shots
    EffectList Player_After_Shoot_FX;       // after the player's shot sequence ends
    char Shoot_Sound_Enemy[kMaxVariants][kSoundBytes] = {};
    int32_t Shoot_Sound_Enemy_Count = 0;
    char Shoot_Sound[kSoundBytes] = "";
    char Shoot_Socket[kNameBytes] = "";     // muzzle; without it the weapon cannot fire
    float Shoot_Delay = 0.0f;               // seconds between two shots
    char Reload_Sound[kSoundBytes] = "";
    char Socket_Hit[kNameBytes] = "";       // aims the melee hit test
    EffectList Hit_FX[kSurfaces];           // bullet impacts, in ItemSurface order
    EffectList Cut_FX[kSurfaces];           // melee impacts; coal, glass and plastic stay empty
    bool PainKiller = false;                // medkit
    bool Shotgun = false;                   // six pellets a shot
    bool Melee = false;
    bool Rocket_Launcher = false;
    bool Grenade_Launcher = false;
    bool Grenade = false;                   // hand grenade
    int32_t Category = 0;                   // weapon group 0..4
    int32_t Place = 0;                      // place in the group 0..4
    Vec3 Carried_Pos{};                     // model offset from the camera: right, up, forward
    Vec3 Aim_Pos{};                         // the same at full aim
    float Movement = 0.0f;                  // how much the walking sway moves the model
    float Scale = 0.0f;                     // the model's third scale factor (times 0.1)

    ItemDescription* m_pNewer = nullptr;    // list links; the manager's head is the newest
    ItemDescription* m_pOlder = nullptr;

    // The Hit_ (or, for a melee blow, Cut_) list of a texture material code:
    // 0 and unknown codes concrete, 1 metal, 2 wood, 3 sand, 4 snow, 5 water,
    // 6 coal, 7 glass, 8 plastic; a melee blow on coal, glass or plastic takes
    // the concrete list.
    const EffectList& SurfaceList(int material, bool melee) const;
    const EffectList& BodyHits() const { return Hit_FX[kSurfaceBody]; }
    // The sound of a shot fired by a character or a shooting object: one of
    // the Shoot_Sound_Enemy files at random, else Shoot_Sound (maybe empty).
    const char* EnemyShotSound() const;
};

// One live item. Zeroed when free.
struct ItemInstance {
    static constexpr int kStateInWorld = 0;
    static constexpr int kStateCarried = 1;
    static constexpr int kStateHeld = 2;   // by a character; not saved

    bool used = false;
    bool weapon = false;         // copies of the description
    bool hasAim = false;
    float aimFov = 0.0f;
    float dispersion = 0.0f;
    int32_t index = 0;           // own index 0..511
    int32_t state = kStateInWorld;
    bool falling = false;
    Vec3 velocity{};             // fall velocity, units per update
    HOBJECT object = nullptr;    // pickup mesh lying in the world, kind 8
    HOBJECT model = nullptr;     // first-person model of a carried weapon, kind 256
    ItemDescription* desc = nullptr;   // never null while used
    int32_t magazine = 0;        // cartridges loaded
    int32_t spare = 0;           // cartridges carried besides
    bool medkit = false;
    bool shotgun = false;
    bool melee = false;
    int32_t group = 0;
    int32_t place = 0;
    float timeSinceShot = 0.0f;
    float reserved = 0.0f;       // kept in saved games
    Vec3 carriedPos{};
    Vec3 aimPos{};
    float movement = 0.0f;
    float scale = 0.0f;
    float lifetime = 0.0f;       // seconds before it disappears; 0 = for ever
};

class CItemMgr {
public:
    static constexpr int MAX_ITEMS = 512;
    static constexpr int kCacheSlots = 16;     // ids 0..15 keep a model loaded
    static constexpr int kRecordBytes = 182;   // one item of the saved block
    // Half extents of the box that touches the player.
    static constexpr float kTouchHalfX = 24.0f, kTouchHalfY = 16.0f, kTouchHalfZ = 24.0f;
    static constexpr float kFallGravity = 60.0f;    // per second, on a per-update velocity
    static constexpr float kRestAbove = 4.0f;        // a fallen item rests this far above the ground
    static constexpr int kMaxCarried = 6;            // medkits, grenades
    static constexpr const char* kItemsFile = "scripts\\items.txt";
    static constexpr const char* kMarkerMesh = "prefabs\\special\\marker.x";
    static constexpr const char* kPickupSound = "sounds\\pickup\\ammo.wav";

    CItemMgr() = default;
    virtual ~CItemMgr();
    CItemMgr(const CItemMgr&) = delete;
    CItemMgr& operator=(const CItemMgr&) = delete;
    // Frees the descriptions and puts every value back to its start (tests).
    // Engine objects are not touched: the engine's own reset drops them.
    void Reset();

    // --- descriptions (CItemMgrDescriptions.cpp) ---
    // Reads "scripts\items.txt" into the list (a missing file leaves it empty).
    void ReadItems();
    // The same from an open text stream (fuzzing, tests).
    void ReadItemsFrom(FILE* file);
    // A zeroed description put at the head of the list (the reader, tests).
    ItemDescription* AddDescription();
    // Newest first, the name compared ignoring ASCII case; null for none.
    ItemDescription* FindDescription(const char* name);
    ItemDescription* FindDescriptionById(int32_t id);
    void FreeDescriptions();
    void CacheObjects();
    void ReleaseCache();

    // --- live items (CItemMgr.cpp) ---
    ItemInstance* AddItem(const char* name, const Vec3* position, const ERotation* orientation);
    ItemInstance* AddItemFromDescription(ItemDescription* desc, const Vec3* position, const ERotation* orientation);
    void SetItemTransform(ItemInstance* item, const Vec3* position, const ERotation* orientation);
    void RemoveItem(int index);
    void RemoveAllItems();
    ItemInstance* FindItemByObject(HOBJECT object);
    bool IsItemObject(HOBJECT object) { return FindItemByObject(object) != nullptr; }
    ItemInstance* FindCarriedItemById(int32_t id);
    void ThrowItem(ItemInstance* item);
    void StartFalling(ItemInstance* item);
    void UpdateFalling(ItemInstance* item);
    bool CanPickUp(ItemInstance* item);
    // The player takes the item lying as this world object.
    void PickUp(HOBJECT object);
    // Gives the player an item by description name (the weapon sets, `Gimme`).
    // True when the player now has it.
    bool GiveItem(const char* name, int amount);
    void CreateWeaponModel(ItemInstance* item);
    void ReadWorldItems();
    void Update();
    void UpdateItem(ItemInstance* item);
    void Render();     // items are drawn as engine objects: nothing to do
    void OnEnterWorld();
    void OnExitWorld();
    // Live records in use (the harness report).
    int CountUsed() const;

    // --- the items' block of saved games (CItemMgrSave.cpp) ---
    bool SaveGame(plat::ByteWriter& out);
    bool LoadGame(plat::ByteReader& in);

    float m_fFrameTime = 0.0f;
    bool m_bWorldItemsRead = false;
    HOBJECT m_hCache[kCacheSlots] = {};
    ItemDescription* m_pDescriptions = nullptr;   // newest first
    ItemInstance m_Items[MAX_ITEMS];
};

extern CItemMgr ItemMgr;
