// The player's weapons: the per-frame update, the slots, selecting and switching,
// firing bullets and streaks, reloading, melee blows and the cutscene hooks.
#include "game/CBronie.h"

#include "base/CallNotes.h"
#include "game/CItemMgr.h"

CBronie Bronie;

CBronie::CBronie() = default;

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
    m_fWheelPosition = 0.0f;
    m_bMeleeLanded = m_bSecondBlowQueued = false;
    m_fWeaponLowered = m_fHandHidden = 0.0f;
    m_bHandShown = m_bGrenadeKeyHeld = false;
    m_hGrenadeHand = nullptr;
    for (RememberedWeapon& r : m_Remembered) r = RememberedWeapon();
    m_iRememberedSlot = kNoSlot;
    m_bHidden = m_bLightOn = m_bAiming = false;
    m_fAimBlend = 0.0f;
    m_pCurrentWeapon = nullptr;
    for (ItemInstance*& s : m_pSlots) s = nullptr;
    m_iAction = kActionNone;
    m_fGrenadeCooking = 0.0f;
    m_fRecoil = 0.0f;
}

void CBronie::Update() { NoteCall("CBronie::Update"); }
void CBronie::Render() { NoteCall("CBronie::Render"); }

bool CBronie::CanTakeWeapon(ItemInstance*) { return false; }
bool CBronie::TakeWeapon(ItemInstance*) { return false; }
bool CBronie::IsSelectable(const ItemInstance* item) {
    return item && (item->melee || item->spare > 0 || item->magazine > 0);
}
int CBronie::SlotOf(int group, int place) {
    if (group < 0 || group >= kGroups || place < 0 || place >= kPlaces) return -1;
    return group * kPlaces + place;
}

void CBronie::SelectGroup(int) { NoteCall("CBronie::SelectGroup"); }
void CBronie::NextWeapon() { NoteCall("CBronie::NextWeapon"); }
void CBronie::PreviousWeapon() { NoteCall("CBronie::PreviousWeapon"); }
void CBronie::UpdateWheel() {}
void CBronie::SwitchToLoadedWeapon() {}
void CBronie::UpdateSwitch() {}

void CBronie::Fire() { NoteCall("CBronie::Fire"); }
void CBronie::FireShotgun() {}
void CBronie::FireBullet(bool) {}
void CBronie::FireTracer(const ItemInstance*, const Vec3*, const ERotation*, HOBJECT) {}
void CBronie::UpdateAction() {}
void CBronie::Reload() { NoteCall("CBronie::Reload"); }
void CBronie::StartMelee() {}
void CBronie::QuickMelee() { NoteCall("CBronie::QuickMelee"); }
void CBronie::MeleeHitTest() {}
void CBronie::KickView(bool) {}
void CBronie::StartShotEffects() {}

void CBronie::HideWeapon() { NoteCall("CBronie::HideWeapon"); }
void CBronie::ShowWeapon() { NoteCall("CBronie::ShowWeapon"); }
void CBronie::ResetToIdle() { NoteCall("CBronie::ResetToIdle"); }
void CBronie::ClearAction() {
    NoteCall("CBronie::ClearAction");
    m_iAction = kActionNone;
}
void CBronie::ReleaseCurrentWeapon() { NoteCall("CBronie::ReleaseCurrentWeapon"); }
void CBronie::PlayAnimation(const char*, bool) {}
bool CBronie::AnimationEnded() const { return true; }
