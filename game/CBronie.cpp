// The player's weapons: the per-frame update, the slots, selecting and switching,
// firing bullets and streaks, reloading, melee blows and the cutscene hooks.
#include "game/CBronie.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFilters.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/CPlayerInternal.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "platform/Text.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>

namespace {

using plat::Named;

// Measured from m_fWheelPosition, about 0.39: with the position at 0, a reading of 0.5 changes the
// weapon and 0.3 does not.
constexpr float kWheelStep = kPi / 8;        // wheel travel that changes the weapon
// Progress runs from 0 (up) to 1 (down), so lowering takes about 1/8 s, a launcher a full second,
// and raising 1/4 s.
constexpr float kLowerRate = 8.0f;           // switch progress per second while lowering
constexpr float kLowerRateLauncher = 1.0f;   // a rocket launcher goes down slowly
constexpr float kRaiseRate = 4.0f;
constexpr float kTracerStart = 640.0f;       // a streak starts this far along the shot
constexpr int kShotgunPellets = 6;
// The spreads are scales for Spread, applied to each axis of a unit direction before it is
// normalised again.
constexpr float kSpreadShotgun = 0.08f;
constexpr float kSpread = 0.03f;
constexpr float kSpreadAimed = 0.015f;
constexpr float kSpreadAimedCrouched = 0.007f;
// The last argument of SetObjectFlags is a mask: with this one the whole flag word is replaced,
// with kVisible just that bit changes.
constexpr uint32_t kAllFlags = 0xFFFFFFFFu;
constexpr uint32_t kVisible = 1;
// The groups a weapon that ran dry gives way to, the heavy ones first.
constexpr int kLoadedGroupOrder[CBronie::kGroups] = {3, 2, 1, 0, 4};
constexpr const char* kDrawAnimation = "wyjmuje";

void PlayFlat(const char* sound) {
    if (Named(sound)) SoundMgr.PlaySound2D(sound, 1.0f, 0.0f);
}

HOBJECT PlayerObject() { return Player.Body(); }

// Back to the normal field of view; the projection follows once the world
// is drawn.
void NormalFieldOfView() {
    // Set even without a world, so that the next camera setup finds the right value.
    GameSettings.m_fCurrentFOV = GameSettings.FOV;
    if (Engine.WorldReady()) Camera.SetupCamera();
}

// A random value in 0..scale/2 from the program's one generator, with a random sign.
float Spread(float scale) {
    // Two numbers are drawn: the first gives the size, the low bit of the second the sign.
    float value = float(RandomInt()) * scale / 65536.0f;
    return (RandomInt() & 1) ? -value : value;
}

} // namespace

CBronie Bronie;

CBronie::CBronie() = default;

// Handles and item pointers are just forgotten here: no engine object is deleted and no model is
// hidden. To put a weapon away in a running world use ReleaseCurrentWeapon, which removes the
// laser and the flashlight as well.
void CBronie::Reset() {
    m_pBeamVB = {};
    m_bWeaponsGiven = false;
    m_hFlashlight = nullptr;
    m_iLaserTexture = 0;
    for (HOBJECT& h : m_hLaserDust) h = nullptr;
    m_bFovRefresh = false;
    m_vWeaponPosition = {};
    m_WeaponOrientation = ERotation();
    m_fFrameTime = m_fBob = m_fStandingTime = m_fMovingTime = 0.0f;
    m_szQueuedAnim[0] = 0;
    m_bQueuedAnimLoop = false;
    m_nGrenadeWeapons = 0;
    m_pNextWeapon = nullptr;
    for (int32_t& p : m_iRememberedPlace) p = 0;
    m_fSwitchProgress = m_fSwitchPhase = 0.0f;
    m_fPreviousYaw = m_fCurrentYaw = m_fSway = m_fStillTime = m_fTurningTime = 0.0f;
    m_fShotValue1 = m_fRecoilDecay = m_fShotValue3 = 0.0f;
    m_bFireHeld = false;
    m_szAnim[0] = 0;
    m_bAnimLoop = false;
    m_bAnimUnplayable = false;
    m_fWheelPosition = 0.0f;
    m_bMeleeLanded = m_bSecondBlowQueued = false;
    m_fWeaponLowered = m_fHandHidden = 0.0f;
    m_bHandShown = m_bGrenadeKeyHeld = false;
    m_hGrenadeHand = nullptr;
    for (RememberedWeapon& r : m_Remembered) r = RememberedWeapon();
    // Not 0, because 0 is a real slot: the first place of group 0.
    m_iRememberedSlot = kNoSlot;
    m_bHidden = m_bLightOn = m_bAiming = false;
    m_fAimBlend = 0.0f;
    m_pCurrentWeapon = nullptr;
    for (ItemInstance*& s : m_pSlots) s = nullptr;
    m_iAction = kActionNone;
    m_fGrenadeCooking = 0.0f;
    m_fRecoil = 0.0f;
}

// --- per frame ---------------------------------------------------------------

void CBronie::Update() {
    NoteCall("CBronie::Update");
    TraceTechs("CBronie::Update");
    m_fFrameTime = Engine.GetFrameTime();
    if (!m_bWeaponsGiven) GiveWeaponsOnce();
    // Done ahead of the early returns below, so a light or laser does not linger through a scene
    // or with empty hands.
    if (!m_pCurrentWeapon || !m_bLightOn) {
        RemoveFlashlight();
        RemoveLaser();
    }
    // A scene or a script holds the camera: the weapon only waits.
    if (CutScene.IsPlaying() || Engine.CameraForced()) {
        // Only the weapon's own zoom is undone, once: a scripted view zooms the
        // field of view itself, frame by frame, and must not be put back.
        if (m_bAiming || m_fAimBlend > 0.0f) NormalFieldOfView();
        // Clearing both values makes the test above fail on the next frame, which is what limits
        // the undoing to once.
        m_bAiming = false;
        m_fAimBlend = 0.0f;
        return;
    }

    UpdateBob();
    // In the first frames of a world the wheel is only followed, so travel from before the start
    // does not change the weapon.
    if (MainGame.WorldFrame() <= CMainGame::kFrameHostHold)
        m_fWheelPosition = float(Mouse.m_Current.wheel);
    else
        UpdateWheel();

    // The range test needs the grenade actions to stay consecutive in the enumeration. It comes
    // before the empty-hands return, so a grenade can be handled without a weapon.
    if (m_iAction >= kActionGrenadeRaise && m_iAction <= kActionGrenadeLower) UpdateGrenade();
    // This too must run with empty hands, or a weapon chosen then would never be raised. It may
    // replace or clear m_pCurrentWeapon, so the weapon is read only after it.
    if (m_fSwitchPhase != 0.0f) UpdateSwitch();

    if (!m_pCurrentWeapon) {
        // An empty name makes the idle animation start on the first update that finds a weapon in
        // hand.
        m_szAnim[0] = 0;
        m_fAimBlend = 0.0f;
        GameSettings.m_fCurrentFOV = GameSettings.FOV;
        Camera.SetupCamera();
        return;
    }

    const ItemDescription* desc = m_pCurrentWeapon->desc;
    if (!m_szAnim[0]) PlayAnimation(desc->Anim_Idle, false);
    if (m_szQueuedAnim[0]) {
        // A loaded game asks for the animation that was playing when it was saved.
        char queued[kAnimBytes];
        // Copied out because the request is cleared before it is played; without a model it is
        // dropped.
        CopyText(queued, sizeof queued, m_szQueuedAnim);
        m_szQueuedAnim[0] = 0;
        if (m_pCurrentWeapon->model) PlayAnimation(queued, m_bQueuedAnimLoop);
    }
    // Advanced before UpdateAction, so this frame's time already counts towards the shoot delay.
    m_pCurrentWeapon->timeSinceShot += m_fFrameTime;
    TraceTechs("4");
    UpdateAction();
    // Comes after UpdateAction, so a blow that has just ended is not tested again, while a second
    // blow started there is tested at once.
    if (m_iAction == kActionMelee) MeleeHitTest();

    UpdateDepthOfField();
    UpdateSway();
    // In free flight the model is not hit; the scope step shows it again.
    Engine.SetObjectFlags(m_pCurrentWeapon->model, GameSettings.NoClip ? kHiddenNoHit : kModelShown, kAllFlags);
    UpdateAimBlend();
    UpdateLight();
    UpdateScope();
    m_bGrenadeKeyHeld = false;
    TraceTechs("CBronie::Update exit");
}

void CBronie::Render() {
    NoteCall("CBronie::Render");
    TraceTechs("CBronie::Render");
    const ItemDescription* desc = m_pCurrentWeapon ? m_pCurrentWeapon->desc : nullptr;
    if (desc && desc->Laser && m_bLightOn) RenderLaser();
    TraceTechs("CBronie::Render exit");
}

// --- slots ---------------------------------------------------------------------

namespace {

// Only live weapons with a description go into the slots.
bool IsWeaponItem(const ItemInstance* item) { return item && item->used && item->weapon && item->desc; }

} // namespace

bool CBronie::CanTakeWeapon(ItemInstance* item) {
    if (!IsWeaponItem(item)) return false;
    // Grenades take no slot; they are only counted against a limit.
    if (item->desc->Grenade) return m_nGrenadeWeapons < kMaxGrenadeWeapons;
    const int slot = SlotOf(item->group, item->place);
    if (slot < 0) return false;
    const ItemInstance* held = m_pSlots[slot];
    if (!held) return true;
    if (item->melee) return false;
    return held->spare < held->desc->Max_Ammo_Carried;
}

// On true the item was accepted. An empty slot keeps the pointer itself, so the item must outlive
// its stay there; a filled slot takes just the rounds in the item's magazine and goes on pointing
// to the old weapon.
bool CBronie::TakeWeapon(ItemInstance* item) {
    if (!IsWeaponItem(item)) return false;
    if (item->desc->Grenade) {
        if (m_nGrenadeWeapons >= kMaxGrenadeWeapons) return false;
        ++m_nGrenadeWeapons;
        return true;
    }
    const int slot = SlotOf(item->group, item->place);
    if (slot < 0) return false;
    ItemInstance* held = m_pSlots[slot];
    if (!held) {
        m_pSlots[slot] = item;
        return true;
    }
    // A second melee weapon of the same place has no rounds to give.
    if (item->melee) return false;
    const ItemDescription* desc = held->desc;
    if (held == m_pCurrentWeapon || held->magazine > 0) {
        // The weapon is in use: what the new one holds goes to the spare.
        if (held->spare >= desc->Max_Ammo_Carried) return false;
        held->spare += item->magazine;
    } else {
        // An empty weapon lying in its slot is loaded from it first.
        const int32_t total = held->spare + item->magazine;
        // With an Ammo of 30, a spare of 5 and 30 rounds found make 35: 30 are loaded and 5 stay
        // spare. A total of 20 is loaded whole and leaves no spare.
        if (total > desc->Ammo) {
            held->magazine = desc->Ammo;
            held->spare = total - desc->Ammo;
        } else {
            held->magazine = total;
            held->spare = 0;
        }
    }
    // Rounds above the limit are lost: a spare of 80 plus 30 with a limit of 90 ends at 90.
    held->spare = std::min(held->spare, desc->Max_Ammo_Carried);
    return true;
}

// An empty magazine with spare rounds still qualifies, since the first Fire reloads it.
// SwitchToLoadedWeapon is stricter and wants a loaded magazine.
bool CBronie::IsSelectable(const ItemInstance* item) {
    return item && (item->melee || item->spare > 0 || item->magazine > 0);
}

// The place varies fastest, so counting slots upwards walks through one group before the next.
// Anything out of range gives -1, which callers test before indexing.
int CBronie::SlotOf(int group, int place) {
    if (group < 0 || group >= kGroups || place < 0 || place >= kPlaces) return -1;
    return group * kPlaces + place;
}

// --- selection and switching -------------------------------------------------

void CBronie::SelectGroup(int group) {
    // A choice is refused, not queued, while a switch runs, another action holds the weapon or the
    // weapon is hidden. Otherwise this only sets up the switch; UpdateSwitch carries it out over
    // the next frames.
    if (m_fSwitchPhase != 0.0f || (m_pCurrentWeapon && m_iAction != kActionNone) || m_bHidden) return;
    if (m_bLightOn) {
        RemoveLaser();
        RemoveFlashlight();
        m_bLightOn = false;
    }
    if (group >= kGroups) {
        // Put away: lowered with nothing to raise after it.
        m_fSwitchPhase = 1.0f;
        m_fSwitchProgress = 0.0f;
        m_iAction = kActionSwitch;
        // A null next weapon tells UpdateSwitch to end with empty hands.
        m_pNextWeapon = nullptr;
        return;
    }
    if (group < 0) return;
    m_bAiming = false;
    m_fAimBlend = 0.0f;
    NormalFieldOfView();

    // From the place last chosen in the group; the same group again moves on.
    int first = m_iRememberedPlace[group];
    // With place 1 remembered and a weapon of this group in hand, the search begins at place 2 and
    // wraps round through the modulo.
    if (m_pCurrentWeapon && m_pCurrentWeapon->group == group) ++first;
    for (int i = 0; i < kPlaces; ++i) {
        const int place = (first + i) % kPlaces;
        ItemInstance* weapon = m_pSlots[group * kPlaces + place];
        // If the group holds no other usable weapon the loop runs out and the weapon in hand
        // stays, though its aim has already been dropped.
        if (!weapon || weapon == m_pCurrentWeapon || !IsSelectable(weapon)) continue;
        m_pNextWeapon = weapon;
        m_fSwitchPhase = 1.0f;
        m_iAction = kActionSwitch;
        // With empty hands there is nothing to lower.
        m_fSwitchProgress = m_pCurrentWeapon ? 0.0f : 1.0f;
        m_iRememberedPlace[group] = place;
        return;
    }
}

void CBronie::NextWeapon() {
    NoteCall("CBronie::NextWeapon");
    if (m_pCurrentWeapon && m_iAction != kActionNone) return;
    // Takes the current reading as the new origin, or the same turn of the wheel would call this
    // again on the next frame.
    m_fWheelPosition = float(Mouse.m_Current.wheel);
    m_bAiming = false;
    m_fAimBlend = 0.0f;
    NormalFieldOfView();
    if (m_pCurrentWeapon) {
        m_iAction = kActionNone;
        PlayAnimation(m_pCurrentWeapon->desc->Anim_Idle, true);
    }
    // Empty hands start at -1, so the first step looks at slot 0.
    const int start = m_pCurrentWeapon ? m_pCurrentWeapon->group * kPlaces + m_pCurrentWeapon->place : -1;
    for (int step = 1; step <= kSlots; ++step) {
        ItemInstance* weapon = m_pSlots[(start + step + kSlots) % kSlots];
        if (!weapon || weapon == m_pCurrentWeapon || !IsSelectable(weapon)) continue;
        // A new group is entered from its first place. The walk comes from below, so SelectGroup,
        // searching from place 0, arrives at the same weapon that was found here.
        if (!m_pCurrentWeapon || weapon->group != m_pCurrentWeapon->group) m_iRememberedPlace[weapon->group] = 0;
        m_bFovRefresh = true;
        SelectGroup(weapon->group);
        return;
    }
}

void CBronie::PreviousWeapon() {
    NoteCall("CBronie::PreviousWeapon");
    if (m_pCurrentWeapon && m_iAction != kActionNone) return;
    m_bAiming = false;
    m_fAimBlend = 0.0f;
    NormalFieldOfView();
    m_fWheelPosition = float(Mouse.m_Current.wheel);
    if (m_pCurrentWeapon) {
        m_iAction = kActionNone;
        PlayAnimation(m_pCurrentWeapon->desc->Anim_Idle, true);
    }
    // Empty hands start at slot 1, so the first step back looks at slot 0. If the search finds
    // nothing, slot 1 itself is the fallback, and it may be null.
    const int start = m_pCurrentWeapon ? m_pCurrentWeapon->group * kPlaces + m_pCurrentWeapon->place : SlotOf(0, 1);
    int slot = start;
    bool found = false;
    // Stops one step short of a full round, so the start slot is not a candidate.
    for (int step = 1; step < kSlots && !found; ++step) {
        const int candidate = (start - step + kSlots) % kSlots;
        const ItemInstance* weapon = m_pSlots[candidate];
        if (weapon && weapon != m_pCurrentWeapon && IsSelectable(weapon)) {
            slot = candidate;
            found = true;
        }
    }
    // With nothing else to take, the weapon in hand is lowered and drawn again.
    m_pNextWeapon = m_pSlots[slot];
    m_fSwitchPhase = 1.0f;
    m_iAction = kActionSwitch;
    m_fSwitchProgress = m_pCurrentWeapon ? 0.0f : 1.0f;
    // Guarded by found, because the fallback slot can be empty and m_pNextWeapon null.
    if (found) m_iRememberedPlace[m_pNextWeapon->group] = m_pNextWeapon->place;
}

void CBronie::UpdateWheel() {
    const float wheel = float(Mouse.m_Current.wheel);
    // The position moves on only when a change is accepted. A turn made during a reload therefore
    // stays pending and takes effect once the action ends, while one made during the lowering is
    // dropped when UpdateSwitch reads the wheel afresh.
    if (wheel - kWheelStep > m_fWheelPosition)
        NextWeapon();
    else if (m_fWheelPosition > wheel + kWheelStep)
        PreviousWeapon();
}

void CBronie::SwitchToLoadedWeapon() {
    // Reload comes here when magazine and spare are both empty; its action is then kActionNone, as
    // this test requires.
    if (m_pCurrentWeapon && m_iAction != kActionNone) return;
    m_bAiming = false;
    m_fAimBlend = 0.0f;
    NormalFieldOfView();
    for (int group : kLoadedGroupOrder) {
        for (int place = 0; place < kPlaces; ++place) {
            ItemInstance* weapon = m_pSlots[group * kPlaces + place];
            if (!weapon || weapon == m_pCurrentWeapon || weapon->magazine <= 0) continue;
            m_pNextWeapon = weapon;
            m_fSwitchPhase = 1.0f;
            m_fSwitchProgress = 0.0f;
            m_iAction = kActionSwitch;
            return;
        }
    }
    // Nothing else is loaded, so the empty weapon is put away.
    if (m_pCurrentWeapon) {
        m_pNextWeapon = nullptr;
        m_fSwitchPhase = 1.0f;
        m_fSwitchProgress = 0.0f;
        m_iAction = kActionSwitch;
    }
}

// The phase drives the switch: 1 lowers, -1 raises, 0 means no switch. Progress climbs to 1, the
// weapons are exchanged there, and it falls back to 0.
void CBronie::UpdateSwitch() {
    m_bAiming = false;
    m_fAimBlend = 0.0f;
    if (m_fSwitchPhase != 1.0f) {
        // At 0.02 s a frame this takes off 0.08, so raising lasts 13 frames.
        m_fSwitchProgress -= kRaiseRate * m_fFrameTime;
        if (m_fSwitchProgress <= 0.0f) {
            m_fSwitchProgress = 0.0f;
            m_fSwitchPhase = 0.0f;
        }
        return;
    }
    const bool launcher = m_pCurrentWeapon && m_pCurrentWeapon->desc->Rocket_Launcher;
    m_fSwitchProgress += (launcher ? kLowerRateLauncher : kLowerRate) * m_fFrameTime;
    // At 0.02 s a frame an ordinary weapon gains 0.16 and passes 1 on the seventh frame. A switch
    // from empty hands starts at 1 and passes it on its first frame.
    if (m_fSwitchProgress <= 1.0f) return;

    // Down: the old weapon goes out of sight and the next one comes up.
    m_fSwitchProgress = 1.0f;
    m_fSwitchPhase = -1.0f;
    // Hidden before the pointer is replaced. When a launcher switches to itself, the same model is
    // shown again a few lines below.
    if (m_pCurrentWeapon) Engine.SetObjectFlags(m_pCurrentWeapon->model, kHiddenNoHit, kAllFlags);
    m_pCurrentWeapon = m_pNextWeapon;
    m_pNextWeapon = nullptr;
    if (!m_pCurrentWeapon) {
        // Put away: nothing is left to raise, so the switch is over. Left on
        // "switch", the empty hands would refuse the grenade until a weapon is
        // drawn again.
        m_fSwitchProgress = 0.0f;
        // The phase is still -1 here; the next update takes the progress below 0 and so clears the
        // phase.
        m_iAction = kActionNone;
        return;
    }
    ItemInstance* weapon = m_pCurrentWeapon;
    const ItemDescription* desc = weapon->desc;
    Engine.SetObjectFlags(weapon->model, kModelShown, kAllFlags);
    PlayAnimation(desc->Anim_Idle, true);
    Panel.ShowWeaponSlots();
    // The action is free again while the weapon still rises, but Fire and SelectGroup also test
    // the phase and wait until it is 0.
    m_iAction = kActionNone;
    m_fWheelPosition = float(Mouse.m_Current.wheel);
    if (desc->Rocket_Launcher) {
        // A launcher is drawn instead of raised, and every draw takes a rocket
        // from the spare, also into a tube already loaded.
        m_fSwitchPhase = 0.0f;
        m_fSwitchProgress = 0.0f;
        PlayAnimation(kDrawAnimation, false);
        // Takes over from the phase as the thing that blocks firing; UpdateAction ends it with the
        // animation.
        m_iAction = kActionDraw;
        PlayFlat(desc->Reload_Sound);
        if (weapon->magazine == 0) weapon->magazine = 1;
        if (weapon->spare > 0) --weapon->spare;
    }
    // The next weapon-state message carries the new weapon.
    Multi.ResendOwnWeapon();
}

// --- firing --------------------------------------------------------------------

void CBronie::Fire() {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon || m_bHidden || m_fSwitchPhase != 0.0f) return;
    // Has to be set again on each frame the trigger is held, because UpdateAction clears it. It is
    // set before the refusals below, so a held trigger also counts during a blow.
    m_bFireHeld = true;
    const ItemDescription* desc = weapon->desc;
    if (weapon->melee && m_iAction == kActionMelee) {
        m_bSecondBlowQueued = true;
        return;
    }
    // Relies on the enumeration order: drawing and each action numbered after it refuse a shot.
    if (m_iAction == kActionReload || m_iAction == kActionMelee || m_iAction >= kActionDraw) return;
    if (weapon->melee) {
        StartMelee();
        return;
    }
    if (m_iAction == kActionShoot) {
        // A single-shot weapon waits for its animation and its delay, the others for the delay
        // alone: a Shoot_Delay of 0.1 allows at most ten shots a second.
        if (desc->Single_Shot && !AnimationEnded()) return;
        if (weapon->timeSinceShot < desc->Shoot_Delay) return;
    }
    if (!Named(desc->Shoot_Socket)) return;
    if (weapon->magazine <= 0) {
        // Reload refuses unless the action is kActionNone, so a burst that ran dry must be ended
        // first.
        m_iAction = kActionNone;
        Reload();
        return;
    }
    // Emptied before the first bullet, with SendShot after the last, so hits from an earlier shot
    // are not left in the list.
    Multi.ClearShotHits();
    if (m_fAimBlend <= 0.2f) {
        // Tested before the magazine is reduced, so 1 means this shot is the last round.
        const bool last = weapon->magazine == 1 && Named(desc->Anim_Last_Bullet_Shoot);
        PlayAnimation(last ? desc->Anim_Last_Bullet_Shoot : desc->Anim_Shoot,
                      !(desc->Single_Shot || desc->Rocket_Launcher));
    }
    m_iAction = kActionShoot;
    --weapon->magazine;
    PlayFlat(desc->Shoot_Sound);
    if (weapon->shotgun) {
        FireShotgun();
    } else if (desc->Rocket_Launcher || desc->Grenade_Launcher) {
        FireProjectile();
    } else {
        FireBullet(true);
        ++PlayerStatus.m_iShots[0];
        ++PlayerStatus.m_iShots[1];
    }
    if (!Multi.IsSinglePlayer()) Multi.SendShot();
}

// One shell costs one round of the magazine but adds six to each shot counter. Only pellet 0 is
// marked as the first, so the shot's origin is reported once.
void CBronie::FireShotgun() {
    for (int pellet = 0; pellet < kShotgunPellets; ++pellet) {
        FireBullet(pellet == 0);
        ++PlayerStatus.m_iShots[0];
        ++PlayerStatus.m_iShots[1];
    }
}

// Runs once per pellet. The recoil values are assigned, not added up, so six pellets kick no
// harder than one bullet.
void CBronie::StartShotEffects() {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon) return;
    const ItemDescription* desc = weapon->desc;
    if (weapon->model) FX.AddFX(desc->Player_Shoot_FX.Pick(), weapon->model, desc->Shoot_Socket, true);
    m_fRecoil = std::min(desc->HitBack, 1.0f);
    m_fShotValue1 = 0.5f;
    m_fRecoilDecay = 1.0f;
    m_fShotValue3 = 2.0f;
    // Restarts the delay that Fire and UpdateAction measure.
    weapon->timeSinceShot = 0.0f;
}

void CBronie::KickView(bool always) {
    // The kick shrinks to 0 as the pitch nears -kPi/2, the direction it pushes in. At a level view
    // it is about 0.31; aiming and crouching together leave a fifth of that.
    float kick = (float(Mouse.m_Current.pitch) + kPi / 2) * 0.2f;
    if (m_fAimBlend > 0.05f) kick *= 0.5f;
    if (Player.IsCrouching()) kick *= 0.4f;
    const float d = RandomFloat(kick) * 0.04f;
    // A scope holds the view still, unless the shot kicks through it anyway.
    if (!always && IsScoped()) return;
    Mouse.m_Current.pitch -= d;
    if (RandomInt() & 1)
        Mouse.m_Current.yaw -= d;
    else
        Mouse.m_Current.yaw += d;
}

void CBronie::FireBullet(bool firstPellet) {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon || m_bHidden) return;
    const ItemDescription* desc = weapon->desc;
    const float nearRange = Multi.IsSinglePlayer() ? kNearRange : kNearRangeMulti;

    StartShotEffects();
    KickView(false);

    // A model without the muzzle socket shoots from the eye.
    Vec3 eye;
    Camera.GetPosition(&eye);
    Vec3 muzzle = eye;
    Engine.GetSocketPosition(weapon->model, desc->Shoot_Socket, &muzzle, nullptr);
    Renderer.AddStrobo(&muzzle);

    Vec3 direction;
    Camera.GetDirection(&direction);
    // A shotgun keeps its wide spread even when aimed. For other weapons the aim must be more than
    // half way in before the spread narrows, and crouching helps only then.
    float spread = kSpread;
    if (weapon->shotgun)
        spread = kSpreadShotgun;
    else if (m_fAimBlend > 0.5f)
        spread = Player.IsCrouching() ? kSpreadAimedCrouched : kSpreadAimed;
    const Vec3 scatter{Spread(spread), Spread(spread), Spread(spread)};
    if (!IsScoped()) direction = Normalize(direction + scatter);

    // The target lies on the line from the eye, but the shot is turned to run from the muzzle to
    // it, so bullets converge on the point looked at although the barrel is off to the side.
    const Vec3 aim = eye + direction * kShotLength;
    ERotation shot;
    shot.SetDirection(aim - muzzle);
    if (!Multi.IsSinglePlayer() && firstPellet)
        Multi.SetShotOrigin(muzzle, shot, uint8_t(desc->Unique_Id), uint8_t(Multi.OwnSlot()), 0);

    // The query holds the addresses of muzzle and aim, so both must stay alive and unchanged until
    // Intersect returns.
    IntersectQuery query;
    query.m_pStart = &muzzle;
    query.m_pEnd = &aim;
    query.m_pFilter = FilterExcludePlayer;
    query.m_hUser = PlayerObject();
    IntersectResult hit;
    // The distance is taken from the muzzle. A hit beyond the near range is not applied here, even
    // though the test found it.
    if (IntersectSegment.Intersect(&query, &hit) && hit.m_bHit && Length(hit.m_vPoint - muzzle) < nearRange) {
        MainGame.BulletHit(desc, &hit, PlayerObject(), 0);
        return;
    }
    // Farther hits are met by a streak the effects fly.
    if (!Multi.IsSinglePlayer()) return;
    const Vec3 start = muzzle + shot.forward * kTracerStart;
    FireTracer(weapon, &start, &shot, PlayerObject());
}

void CBronie::FireTracer(const ItemInstance* weapon, const Vec3* start, const ERotation* direction, HOBJECT shooter) {
    if (!weapon || !weapon->desc || !start || !direction || !Multi.IsSinglePlayer()) return;
    const ItemDescription* desc = weapon->desc;
    const float speed = desc->Bright_Bullet ? kBrightStreakSpeed : kStreakSpeed;
    FX.AddTracer(*start, direction->forward * speed, *direction, desc, shooter, desc->Bright_Bullet);
    // The player's own shot has already lit its muzzle in FireBullet; other shooters get their
    // flash here.
    if (shooter != PlayerObject()) Renderer.AddStrobo(start);
}

// --- ends of actions, reload, melee --------------------------------------------

void CBronie::UpdateAction() {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon) return;
    const ItemDescription* desc = weapon->desc;

    if (m_iAction == kActionDraw) {
        if (AnimationEnded()) {
            m_iAction = kActionNone;
            PlayAnimation(desc->Anim_Idle, true);
        }
        return;
    }
    if (desc->Rocket_Launcher && m_iAction == kActionShoot) {
        // A launcher is reloaded by lowering it and drawing it again.
        m_bAiming = false;
        if (AnimationEnded()) {
            if (weapon->spare > 0) {
                m_fSwitchPhase = 1.0f;
                m_fSwitchProgress = 0.0f;
                m_iAction = kActionSwitch;
                // The next weapon is the one in hand, so UpdateSwitch lowers it and then goes
                // through its launcher branch to draw it again.
                m_pNextWeapon = weapon;
                --weapon->spare;
                weapon->magazine = 1;
            } else {
                // PreviousWeapon returns at once while an action is running, so this has to come
                // first.
                m_iAction = kActionNone;
                PreviousWeapon();
            }
        }
        return;
    }
    // Firing ends on the first update without a Fire call before it, and then only when the same
    // waits as in Fire have passed.
    if (!m_bFireHeld && m_iAction == kActionShoot) {
        const bool animationDone = !desc->Single_Shot || AnimationEnded();
        if (animationDone && weapon->timeSinceShot >= desc->Shoot_Delay) {
            if (m_fAimBlend == 0.0f) PlayAnimation(desc->Anim_Idle, true);
            m_iAction = kActionNone;
            if (weapon->magazine == 0 && !weapon->melee)
                Reload();
            else if (weapon->model)
                FX.AddFX(desc->Player_After_Shoot_FX.Pick(), weapon->model, desc->Shoot_Socket, false);
        }
    }
    // Reload has already moved the rounds; only the animation is ended here.
    if (m_iAction == kActionReload && AnimationEnded()) {
        m_iAction = kActionNone;
        PlayAnimation(desc->Anim_Idle, true);
    }
    if (m_iAction != kActionMelee) {
        m_bFireHeld = false;
        return;
    }

    if (!AnimationEnded()) {
        m_bFireHeld = false;
        return;
    }
    // Which blow is running is told by the animation's name alone, so a chain stops after
    // Anim_Hit2 as long as the two names differ.
    const bool firstBlow = CompareNoCase(m_szAnim, desc->Anim_Hit) == 0;
    // A melee weapon goes on with the fire button, a firearm with the melee key; a click stored
    // during the first blow serves as well.
    const bool wanted = (m_bFireHeld && weapon->melee) ||
                        (!weapon->melee && CmdMgr.IsActionDown(PlayerInternal::kActionMelee, 0)) || m_bSecondBlowQueued;
    if (firstBlow && Named(desc->Anim_Hit2) && wanted) {
        // Rearmed so that the second blow can land a hit of its own.
        m_bMeleeLanded = false;
        m_bSecondBlowQueued = false;
        PlayAnimation(desc->Anim_Hit2, false);
        return;
    }
    m_iAction = kActionNone;
    PlayAnimation(desc->Anim_Idle, true);
    m_bFireHeld = false;
}

void CBronie::Reload() {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon || m_iAction != kActionNone) return;
    const ItemDescription* desc = weapon->desc;
    // A partly filled magazine without spare rounds is left as it is. Only when both are empty
    // does the code go on, to look for another weapon.
    if (weapon->melee || weapon->magazine >= desc->Ammo || (weapon->spare <= 0 && weapon->magazine > 0)) return;
    m_bAiming = false;
    if (weapon->spare <= 0) {
        SwitchToLoadedWeapon();
        return;
    }
    m_iAction = kActionReload;
    // With an Ammo of 30, 12 loaded and 10 spare, min(10, 18) moves 10 and leaves 22 loaded and
    // none spare. The rounds move at the start, so a reload cut short still counts.
    const int32_t moved = std::min(weapon->spare, desc->Ammo - weapon->magazine);
    if (moved > 0) {
        weapon->spare -= moved;
        weapon->magazine += moved;
    }
    PlayAnimation(desc->Anim_Reload, false);
    PlayFlat(desc->Reload_Sound);
}

void CBronie::StartMelee() {
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon || m_iAction != kActionNone || !Named(weapon->desc->Anim_Hit)) return;
    m_bSecondBlowQueued = false;
    m_bAiming = false;
    m_bMeleeLanded = false;
    m_iAction = kActionMelee;
    PlayAnimation(weapon->desc->Anim_Hit, false);
}

// Unlike the path through Fire, this lets a firearm strike too, provided its description names a
// hit animation.
void CBronie::QuickMelee() {
    NoteCall("CBronie::QuickMelee");
    ItemInstance* weapon = m_pCurrentWeapon;
    if (!weapon || m_iAction != kActionNone || !Named(weapon->desc->Anim_Hit)) return;
    m_bAiming = false;
    m_bMeleeLanded = false;
    m_iAction = kActionMelee;
    PlayAnimation(weapon->desc->Anim_Hit, false);
}

void CBronie::MeleeHitTest() {
    ItemInstance* weapon = m_pCurrentWeapon;
    // Called on each frame of a blow, but one blow hurts at most once.
    if (!weapon || m_bMeleeLanded) return;
    Vec3 socket;
    if (!Engine.GetSocketPosition(weapon->model, weapon->desc->Socket_Hit, &socket, nullptr)) {
        Console.Print("No hit socket");
        return;
    }
    Vec3 eye;
    Camera.GetPosition(&eye);
    // The socket gives only the direction; the reach is measured from the eye, whatever the length
    // of the model's arm.
    const Vec3 end = eye + Normalize(socket - eye) * kMeleeReach;
    IntersectQuery query;
    query.m_pStart = &eye;
    query.m_pEnd = &end;
    query.m_pFilter = FilterExcludeSelfAndLadders;
    query.m_hUser = PlayerObject();
    IntersectResult hit;
    if (!IntersectSegment.Intersect(&query, &hit) || !hit.m_bHit) return;
    MainGame.MeleeHit(weapon->desc, &hit, PlayerObject());
    // Set only on a hit, so a blow that meets nothing is tried again next frame as the socket
    // swings on.
    m_bMeleeLanded = true;
}

// --- cutscene and engine hooks -------------------------------------------------

void CBronie::HideWeapon() {
    NoteCall("CBronie::HideWeapon");
    if (!m_pCurrentWeapon) return;
    // While set, Fire, FireBullet and SelectGroup refuse to work.
    m_bHidden = true;
    Engine.SetObjectFlags(m_pCurrentWeapon->model, 0, kVisible);
    if (m_bLightOn) ToggleLight();
}

void CBronie::ShowWeapon() {
    NoteCall("CBronie::ShowWeapon");
    // Does nothing unless HideWeapon came first, so it cannot reveal a model hidden for another
    // reason.
    if (!m_bHidden || !m_pCurrentWeapon) return;
    m_bHidden = false;
    Engine.SetObjectFlags(m_pCurrentWeapon->model, kVisible, kVisible);
}

void CBronie::ResetToIdle() {
    if (!m_pCurrentWeapon) return;
    m_iAction = kActionNone;
    PlayAnimation(m_pCurrentWeapon->desc->Anim_Idle, true);
}

// Unlike ResetToIdle, this works with empty hands and leaves the running animation alone.
void CBronie::ClearAction() {
    NoteCall("CBronie::ClearAction");
    m_iAction = kActionNone;
}

// Puts the weapon away at once, without the lowering. It stays in its slot and can be selected
// again.
void CBronie::ReleaseCurrentWeapon() {
    NoteCall("CBronie::ReleaseCurrentWeapon");
    if (!m_pCurrentWeapon) return;
    RemoveLaser();
    RemoveFlashlight();
    Engine.SetObjectFlags(m_pCurrentWeapon->model, 0, kVisible);
    m_pCurrentWeapon = nullptr;
    m_bAiming = false;
    m_pNextWeapon = nullptr;
    m_fAimBlend = 0.0f;
    m_fSwitchProgress = 0.0f;
}

void CBronie::PlayAnimation(const char* name, bool loop) {
    if (!m_pCurrentWeapon) return;
    HOBJECT model = m_pCurrentWeapon->model;
    // Remembered for AnimationEnded: an action whose animation is missing counts as finished,
    // instead of waiting for an end that never comes.
    m_bAnimUnplayable = !Named(name) || (model && !Engine.HasAnimation(model, name));
    // An empty name leaves the previous animation and its name in place.
    if (!Named(name)) return;
    // A caller may pass m_szAnim itself, which must not be copied onto itself. The name is kept
    // even without a model, because UpdateAction tells the blows apart by it.
    if (name != m_szAnim) CopyText(m_szAnim, sizeof m_szAnim, name);
    m_bAnimLoop = loop;
    if (m_pCurrentWeapon->model) Engine.SetAnimation(m_pCurrentWeapon->model, m_szAnim, loop, 0.0f);
}

// True when there is nothing to wait for, so that actions also end for a weapon without a model.
bool CBronie::AnimationEnded() const {
    return !m_pCurrentWeapon || !m_pCurrentWeapon->model || m_bAnimUnplayable ||
           Engine.IsAnimationFinished(m_pCurrentWeapon->model);
}
