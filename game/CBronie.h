// CBronie: the player's first-person weapons (traced as "Bronie").
//
// A weapon is a carried item (`ItemInstance`) whose description has the Weapon
// flag. CBronie keeps 25 weapon slots (group x 5 + place), the weapon in hand
// with its first-person skinned model in front of the camera, and an action
// state that sequences shots, reloads, melee blows, switches and the hand
// grenade. Shots are tested along the view and handed to the hit routing
// (`CMainGame::BulletHit`) at once when near, else carried by a bullet streak
// the effect manager flies.
//
// Where the code lives:
//   CBronie.cpp             the per-frame update, slots, selection, switching,
//                           firing, streaks, reload, melee, cutscene hooks
//   CBronieProjectiles.cpp  rockets, grenade projectiles, the hand grenade
//   CBronieLight.cpp        laser sight and flashlight
//   CBronieSets.cpp         world entry and exit, weapon sets, the saved block
//   CBronieView.cpp         aiming, scope, depth of field, model placement, bob,
//                           sway, bullet holes
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"
#include "render/Vertices.h"

#include <cstdint>
#include <cstdio>

struct ItemDescription;
struct ItemInstance;
struct IntersectResult;

// The weapon state machine's action.
enum WeaponAction : int32_t {
    kActionNone = 0,
    kActionReload = 1,
    kActionShoot = 2,
    kActionSwitch = 3,
    kActionMelee = 4,
    kActionDraw = 5,           // "wyjmuje": a rocket launcher is drawn (and so reloaded)
    kActionGrenadeRaise = 6,   // the weapon goes down for the hand
    kActionGrenadeHold = 7,    // the pin comes out; cooking while the key is held
    kActionGrenadeThrow = 8,   // "rzuca"
    kActionGrenadeLower = 9,   // the hand goes down, the weapon comes back
};

// A weapon carried over to the next world (at a level's end).
struct RememberedWeapon {
    static constexpr int kNameBytes = 67;
    bool used = false;
    char name[kNameBytes] = "";
    int32_t magazine = 0;
    int32_t spare = 0;
};

class CBronie {
public:
    static constexpr int kGroups = 5;
    static constexpr int kPlaces = 5;
    static constexpr int kSlots = kGroups * kPlaces;
    static constexpr int kNoSlot = 99;                 // remembered current slot: none
    static constexpr int32_t kNoWeaponId = 0xFFFF;     // saved block: no weapon
    static constexpr int kBlockBytes = 400;            // the saved block
    static constexpr int kAnimBytes = 64;
    static constexpr int kLaserDust = 32;              // sprite 0 is the dot
    static constexpr int kMaxGrenadeWeapons = 6;
    static constexpr uint32_t kModelShown = 0x2091;    // first flag word of the model in hand
    static constexpr uint32_t kHiddenNoHit = 128;      // invisible, not hit
    static constexpr uint32_t kBeamFVF = kSpriteVertexFVF;
    static constexpr float kNearRange = 640.0f;        // nearer hits are resolved at once
    static constexpr float kNearRangeMulti = 10000.0f;
    static constexpr float kShotLength = 10000.0f;
    static constexpr float kStreakSpeed = 21400.0f;
    static constexpr float kBrightStreakSpeed = 3200.0f;
    static constexpr float kMeleeReach = 96.0f;
    static constexpr int kMaxHoles = 80;               // the effect manager's counted effects
    static constexpr const char* kGrenadeMesh = "prefabs\\pickup\\m26_low.x";
    static constexpr const char* kGrenadePhysics = "prefabs\\object_physics\\m26_object_physics.x";
    static constexpr const char* kGrenadeExplosion = "wybuch_emiter_granat_z";
    static constexpr const char* kLaserTexture = "spr_laser_czerwony.tga";
    static constexpr const char* kLaserDustTexture = "spr_pylek_lasera.tga";
    static constexpr const char* kFlashlightTexture = "latarka.tga";
    static constexpr const char* kHoleTexture = "spr_slad_kuli.tga";

    CBronie();
    virtual ~CBronie() = default;
    CBronie(const CBronie&) = delete;
    CBronie& operator=(const CBronie&) = delete;
    // Every value back to its construction state (tests). Engine objects and
    // the beam buffer are let go, not deleted: the engine's reset drops them.
    void Reset();

    // --- per frame and lifecycle ---
    void Update();                       // CBronie.cpp
    void Render();                       // the laser beam (CBronie.cpp)
    void OnEnterWorld();                 // CBronieSets.cpp
    void OnExitWorld();

    // --- slots (CBronie.cpp) ---
    bool CanTakeWeapon(ItemInstance* item);
    bool TakeWeapon(ItemInstance* item);
    // Melee, spare cartridges or a loaded magazine.
    static bool IsSelectable(const ItemInstance* item);
    // The slot of a group and place; -1 outside 0..4.
    static int SlotOf(int group, int place);

    // --- selection and switching (CBronie.cpp) ---
    void SelectGroup(int group);         // 5 and above put the weapon away
    void NextWeapon();
    void PreviousWeapon();
    void UpdateWheel();
    void SwitchToLoadedWeapon();
    void UpdateSwitch();

    // --- firing (CBronie.cpp) ---
    void Fire();
    void FireShotgun();
    void FireBullet(bool firstPellet);
    // A bullet streak from start along the orientation; also the characters'.
    void FireTracer(const ItemInstance* weapon, const Vec3* start, const ERotation* direction, HOBJECT shooter);
    void UpdateAction();
    void Reload();
    void StartMelee();
    void QuickMelee();
    void MeleeHitTest();
    // The view kick of a shot (also through a scope when `always`).
    void KickView(bool always);
    // The muzzle effect of a shot: recoil, shot values, the time since the shot.
    void StartShotEffects();

    // --- cutscene and engine hooks (CBronie.cpp) ---
    void HideWeapon();
    void ShowWeapon();
    void ResetToIdle();
    void ClearAction();
    void ReleaseCurrentWeapon();
    void PlayAnimation(const char* name, bool loop);
    // The model's base-layer animation has played out (no model: true).
    bool AnimationEnded() const;
    bool IsReloading() const { return m_iAction == kActionReload; }

    // --- projectiles and the hand grenade (CBronieProjectiles.cpp) ---
    void FireProjectile();
    void LaunchRocket(const ItemInstance* weapon, const Vec3* start, const ERotation* orientation, HOBJECT owner);
    void LaunchGrenadeProjectile(const ItemInstance* weapon, const Vec3* start, const ERotation* orientation,
                                 HOBJECT owner);
    void HoldGrenade();
    void UpdateGrenade();
    void ThrowGrenade();
    // A live hand grenade at the position, pushed by the impulse, its fuse
    // burning: the own throw and the ones other players throw. Null when the
    // model could not be loaded.
    HOBJECT MakeGrenade(const Vec3& position, const Vec3& impulse);

    // --- laser and flashlight (CBronieLight.cpp) ---
    void ToggleLight();
    void UpdateLight();
    void CreateFlashlight();
    void RemoveFlashlight();
    void CreateLaser();
    void RemoveLaser();
    void UpdateLaser(const Vec3& socket, const Vec3& forward);
    void RenderLaser();

    // --- weapon sets and the saved block (CBronieSets.cpp) ---
    void GiveWeaponsOnce();
    void RestoreWeapons();
    void GimmeDefaultWeapons();
    void RememberWeapons();
    void ResetWeapons();
    void RemoveAllWeapons();
    bool Save(plat::ByteWriter& out);
    bool Load(plat::ByteReader& in);

    // --- the weapon view (CBronieView.cpp) ---
    void ToggleAim();
    void UpdateAimBlend();               // aim blend and field of view
    void UpdateDepthOfField();
    void UpdateScope();
    void UpdateBob();
    void UpdateSway();
    // Called by the player's camera after it is placed each frame.
    void PlaceWeapon(const Vec3* eye, const ERotation* view, float swayX, float swayY);
    void HoleSurfaceHit(const ItemDescription* weapon, const IntersectResult* hit);
    void AddBulletHole(const Vec3* point, const Vec3* normal);
    bool CanAim() const;                 // the weapon in hand has an aim position
    bool IsAiming() const { return m_bAiming; }
    float GetSlowDown() const;           // the weapon in hand's `slow_down`
    bool IsScoped() const;               // a sniper scope of the weapon in hand is in use

    // --- members (read by the player, mouse, HUD, renderer) ---
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pBeamVB;   // 6 vertices
    bool m_bWeaponsGiven = false;
    HOBJECT m_hFlashlight = nullptr;
    int32_t m_iLaserTexture = 0;
    HOBJECT m_hLaserDust[kLaserDust] = {};
    bool m_bFovRefresh = false;
    Vec3 m_vWeaponPosition{};
    ERotation m_WeaponOrientation;
    float m_fFrameTime = 0.0f;
    float m_fBob = 0.0f;                 // 0..0.8
    float m_fStandingTime = 0.0f;
    float m_fMovingTime = 0.0f;
    char m_szQueuedAnim[kAnimBytes] = "";   // started by the next update (a loaded game)
    bool m_bQueuedAnimLoop = false;
    int32_t m_nGrenadeWeapons = 0;       // items both weapon and grenade taken
    ItemInstance* m_pNextWeapon = nullptr;
    int32_t m_iRememberedPlace[kGroups] = {};
    float m_fSwitchProgress = 0.0f;      // 0..1
    float m_fSwitchPhase = 0.0f;         // 0 none, 1 lowering, -1 raising
    float m_fPreviousYaw = 0.0f;
    float m_fCurrentYaw = 0.0f;
    float m_fSway = 0.0f;                // -0.07..0.07
    float m_fStillTime = 0.0f;
    float m_fTurningTime = 0.0f;
    float m_fShotValue1 = 0.0f;          // saved, not otherwise read
    float m_fRecoilDecay = 0.0f;         // recoil lost per second
    float m_fShotValue3 = 0.0f;          // saved, not otherwise read
    bool m_bFireHeld = false;
    char m_szAnim[kAnimBytes] = "";      // the last animation started on the model
    bool m_bAnimLoop = false;
    // The last animation asked for could not be played (no name, or the model
    // lacks it): whatever waits for its end does not wait for ever.
    bool m_bAnimUnplayable = false;
    float m_fWheelPosition = 0.0f;
    bool m_bMeleeLanded = false;
    bool m_bSecondBlowQueued = false;
    float m_fWeaponLowered = 0.0f;       // 0..1, for the grenade hand
    float m_fHandHidden = 0.0f;          // 1: the hand is below the view
    bool m_bHandShown = false;
    bool m_bGrenadeKeyHeld = false;
    HOBJECT m_hGrenadeHand = nullptr;
    RememberedWeapon m_Remembered[kSlots];
    int32_t m_iRememberedSlot = kNoSlot;
    bool m_bHidden = false;              // hidden by a cutscene
    bool m_bLightOn = false;
    bool m_bAiming = false;
    float m_fAimBlend = 0.0f;            // 0..1; the mouse slows down by it
    ItemInstance* m_pCurrentWeapon = nullptr;   // null: empty hands
    ItemInstance* m_pSlots[kSlots] = {};
    int32_t m_iAction = kActionNone;
    float m_fGrenadeCooking = 0.0f;      // 0..1
    float m_fRecoil = 0.0f;              // 0..1, the view kick falling back to 0

private:
    // --- projectiles, light and sets helpers ---
    // Fills the beam's two triangles between the socket and the end.
    void FillBeam(const Vec3& socket, const Vec3& end, float length);
    // Gives the remembered weapons back; true when any record was used.
    bool GiveRememberedWeapons();
};

extern CBronie Bronie;
