// CBronie: the player's first-person weapons. Stand-in doing the least: the aim
// blend the mouse reads and the reset the engine asks for; the weapons come
// with the game's own work.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class CBronie {
public:
    virtual ~CBronie() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // The weapon in the player's hands: its record names its engine object.
    struct Weapon {
        HOBJECT m_hObject = nullptr;
    };

    void ResetToIdle() { NoteCall("CBronie::ResetToIdle"); }
    // A cutscene takes the weapon out of view and gives it back; its end
    // clears the weapon's action state. Stand-in members: they only note
    // themselves until the weapons exist.
    void HideWeapon() { NoteCall("CBronie::HideWeapon"); }
    void ShowWeapon() { NoteCall("CBronie::ShowWeapon"); }
    void ClearAction() { NoteCall("CBronie::ClearAction"); }
    // The weapons' drawing step at the end of the scene.
    void Render() { NoteCall("CBronie::Render"); }
    // World entry and exit and the per-frame step: no weapons yet, nothing to do.
    void OnEnterWorld() { NoteCall("CBronie::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("CBronie::OnExitWorld"); }
    void Update() { NoteCall("CBronie::Update"); }

    Weapon* m_pCurrentWeapon = nullptr;   // null: empty hands
    // The weapons are in their reload state, from the start of a reload until
    // it ends (the depth of field looks at the weapon meanwhile).
    bool IsReloading() const { return m_bReloading; }
    bool m_bReloading = false;

    // 0..1, raised while the player aims in; the mouse slows down by it.
    float m_fAimBlend = 0.0f;

    // --- what the player calls; each does the least until the weapons exist ---
    // The player died: the weapon leaves the hands.
    void ReleaseCurrentWeapon() { NoteCall("CBronie::ReleaseCurrentWeapon"); }
    void ToggleAim() { NoteCall("CBronie::ToggleAim"); }
    void SelectGroup(int /*group*/) { NoteCall("CBronie::SelectGroup"); }
    void NextWeapon() { NoteCall("CBronie::NextWeapon"); }
    void PreviousWeapon() { NoteCall("CBronie::PreviousWeapon"); }
    void Fire() { NoteCall("CBronie::Fire"); }
    void QuickMelee() { NoteCall("CBronie::QuickMelee"); }
    void HoldGrenade() { NoteCall("CBronie::HoldGrenade"); }
    void Reload() { NoteCall("CBronie::Reload"); }
    void ToggleLight() { NoteCall("CBronie::ToggleLight"); }
    // Puts the first-person weapon model at the eye with the view's turn and
    // the walking sway; with no model yet only the placement is kept.
    void PlaceWeapon(const Vec3* eye, const ERotation* view, float swayX, float swayY) {
        if (eye) m_vWeaponEye = *eye;
        if (view) m_WeaponView = *view;
        m_fSwayX = swayX;
        m_fSwayY = swayY;
    }
    bool CanAim() const { return false; }       // the weapon in hand has an aim position
    bool IsAiming() const { return false; }
    float GetSlowDown() const { return 0.0f; }  // the weapon in hand's `slow_down`
    float m_fRecoil = 0.0f;                     // the view kick of the last shot, falling back to 0
    Vec3 m_vWeaponEye{};                        // the last placement
    ERotation m_WeaponView{};
    float m_fSwayX = 0.0f, m_fSwayY = 0.0f;
};

extern CBronie Bronie;
