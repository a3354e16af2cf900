// The per-frame step of every character: the hazard list, then each live
// character's fixed sequence of perception, movement, turning, shooting,
// phase end and suspension.
#include "characters/CPostacMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgrInternal.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ObjectFlags.h"
#include "game/CMainGame.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstdio>

namespace {

// After loading a saved game the world settles for this many frames before
// characters that stand on their own feet move again; riders go with their
// vehicle from the start.
constexpr uint32_t kFramesBeforeLoadedCharactersMove = 240;
// The sway phases turn full circle and start again.
constexpr float kFullCircle = 6.2831855f;
// The partner's own regeneration, health points a second, and its ceiling.
constexpr float kPartnerRegeneration = 5.0f;
constexpr float kPartnerRegenerationHard = 1.0f;
constexpr int32_t kHardDifficulty = 2;
constexpr float kPartnerHealthCeiling = 1000.0f;

void Trace(const char* text) {
    if (GameSettings.Debug > kTraceAboveDebug) Console.Print(text);
}

bool IsClient() { return Multi.IsClient(); }

// A character goes with something that carries it: the phase names what it
// rides, or it is riding already.
bool IsRiding(const strpostac& c) { return (c.pActFaza && c.pActFaza->jedzie_na[0]) || c.bRiding; }

// Whether the frame steps this character at all.
bool StepsThisFrame(const strpostac& c, bool riding) {
    if (!Multi.IsSinglePlayer()) return true;
    bool step = !SaveMgr.m_bLoadedFromSave || MainGame.WorldFrame() >= kFramesBeforeLoadedCharactersMove || riding;
    // Nobody sees a character behind a visibility blocker, so it waits there;
    // the partner keeps up with the player whatever hides it.
    if (c.hObject->m_bOccluded && !riding) step = step && c.bPartner;
    return step;
}

// The phase asks for a shot now and then: it has a shot interval as this
// character fires it (the phase's own, or the held weapon's delay that phase
// entry put in its place), or it is a bot phase whose upper body is ready.
bool PhaseShoots(const strpostac& c) {
    const strFaza* phase = c.pActFaza;
    if (!phase) return false;
    return c.fShotInterval > 0 || (phase->bot && c.fUpperTimer > 0);
}

// Something wants the shot whatever the character sees: a cutscene or a
// scripted camera, or a phase that names what it shoots at.
bool ShotWanted(const strpostac& c) {
    const strFaza* phase = c.pActFaza;
    return (c.bCanShoot && c.bSeesTarget) || Panel.IsLetterbox() || Engine.CameraForced() ||
           (phase && (phase->strzal_target[0] || phase->strzal_mesh[0]));
}

// The character's clocks run on by the frame's time; the blend and the burst
// pause run down.
void AdvanceClocks(strpostac& c, float dt) {
    c.fBlendLeft -= dt;
    c.fPhaseTime += dt;
    c.fNodeTime += dt;
    c.fUpperTimer += dt;
    c.fClock += dt;
    c.fBurstPause -= dt;
}

void AdvanceSway(float& sway, float frameTime) {
    sway += frameTime;
    if (sway > kFullCircle) sway -= kFullCircle;
}

}  // namespace

void CPostacMgr::Update() {
    NoteCall("CPostacMgr::Update");
    // Switched off, the characters freeze whole: not even the alarms age.
    if (!GameSettings.UpdateModels) return;
    TraceTechs("CPostacMgr::Update");

    // The hazard list keeps one entry null at its end.
    constexpr int kHazardsListed = kMaxHazards - 1;
    int listed = 0;
    for (int i = 0; i < kMaxObjects && listed < kHazardsListed; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed && (h->m_nFlags2 & KILL_CHARACTERS)) hazards[listed++] = h;
    }
    std::fill(hazards + listed, hazards + kMaxHazards, nullptr);

    UpdateVoiceChannels();
    fFrameTime = Engine.GetFrameTime();

    for (strpostac& c : m_Characters) {
        if (!c.used || c.bGhost) continue;
        if (!c.bInitialized) InitCharacter(&c);
        const bool riding = IsRiding(c);
        // Off the graph a character cannot walk; a rider needs no place.
        if (!c.pActPlace && !riding) {
            FindPlaceFor(&c);
            if (!c.pActPlace) continue;
        }
        if (c.hObject && StepsThisFrame(c, riding)) UpdatePostac(&c);
    }

    TraceTechs("Przed TnijAlarmy");
    TnijAlarmy();
    TraceTechs("Przed usunieciem postaci");
    for (strpostac& c : m_Characters)
        if (c.used && c.bDelete) DeleteCharacter(&c);
    TraceTechs("exiting CPostacMgr::Update()");
}

void CPostacMgr::UpdatePostac(strpostac* character) {
    NoteCall("CPostacMgr::UpdatePostac");
    if (!character || !character->hObject) return;
    strpostac& c = *character;
    // Only a living character falls asleep, and only one that stands on its
    // own feet: riders and Bezier walkers stay awake.
    bool suspendable = !c.bDead;
    c.fCameraDist = Length(Camera.m_vPosition - c.vPos);
    if (!c.pDsc || c.bGhost) return;

    // A corpse only keeps its goggles on and lies until it goes.
    if (c.bDead) {
        if (c.hGoggles) UpdateGoggles(&c);
        UpdateCorpse(&c);
        return;
    }

    if (GameSettings.Debug > kTraceAboveDebug) {
        Console.PrintConcat2("UpdatePostac ", c.name);
        if (c.bPartnerRunning) Console.Print("Partner running");
    }

    const float dt = fFrameTime;
    AdvanceClocks(c, dt);
    if (c.pActFaza && c.pActFaza->rownaj_do_podloza) c.surface = ProbeGround(&c.vPos);
    if (c.pDsc->partner && !c.pDsc->weak) RegenerateHealth(&c);

    if (!UpdateAwakeWithPhase(c)) return;
    if (!UpdateSenses(c)) return;
    Trace("przed BotUpdate");
    if ((c.pActFaza && c.pActFaza->bot) || c.bPartnerRunning) BotUpdate(&c);
    if (!UpdateCarriers(c, suspendable)) return;

    AdvanceSway(c.fSwayB, dt);
    AdvanceSway(c.fSwayA, dt);

    Trace("przed skretami");
    UpdateTurns(&c);
    Trace("przed kontaktem");
    c.fMoveTime += dt;
    if (!UpdateMovement(c)) return;

    // Wounds close slowly up to half of the character's health.
    if (c.fHealth < c.pDsc->HP * 0.5f) c.fHealth += dt;

    Trace("przed ganami");
    UpdateWeapons(&c);
    UpdateShotAndPhaseEnd(c);
    UpdateSleepOrVoice(c, suspendable);
}

// A sleeping character's step is its sleep; a character without a phase says
// so every frame until the fallback takes. False when the step ends there.
bool CPostacMgr::UpdateAwakeWithPhase(strpostac& c) {
    if (c.bSuspended) {
        UpdateSuspended(&c);
        Trace("wychodze, bo suspended");
        UpdateWeapons(&c);
        return false;
    }
    if (!c.pActFaza && !c.bPartnerRunning) {
        char line[160];
        std::snprintf(line, sizeof line, "Postac %s nie ma fazy!", c.pDsc->name);
        Console.Print(line);
        ++c.suspendCount;
        FallbackPhase(&c);
        Trace("wychodze, bo !pActFaza");
        UpdateWeapons(&c);
        return false;
    }
    return true;
}

// Sight of the target; a phase that waits for the target to come closer than
// its distance starts its next phase, and the step ends (false).
bool CPostacMgr::UpdateSenses(strpostac& c) {
    if (!c.hTarget) c.fVisTimer = 0;
    Trace("przed sprawdzeniem widzenia");
    c.bSeesTarget = UpdateVisibility(&c);

    if (const strFaza* phase = c.pActFaza;
        phase && phase->on_gracz_blizej_niz > 1 && phase->on_gracz_blizej_niz > c.fTargetDist) {
        SetFaza(&c, phase->on_gracz_blizej_niz_faza, 0);
        UpdateWeapons(&c);
        return false;
    }
    return true;
}

// What carries the character this frame: the partner's own run, a vehicle, a
// Bezier path, or the route over the graph. What rides or follows a Bezier
// path may not fall asleep. False when the character lost the graph: it looks
// for it again and stands still meanwhile (a cutscene places its actors itself).
bool CPostacMgr::UpdateCarriers(strpostac& c, bool& suspendable) {
    if (c.bPartnerRunning) {
        Trace("przed PartnerUpdateRunTo");
        PartnerUpdateRunTo(&c);
        return true;
    }
    if (c.pActFaza && c.pActFaza->jedzie_na[0]) {
        Trace("przed UpdateJazde");
        UpdateJazde(&c);
        suspendable = false;
    }
    if (c.bOnBezier) {
        Trace("przed UpdateBezier");
        UpdateBezier(&c);
        suspendable = false;
    }
    if (!c.pActPlace && !c.bRiding && !c.bOnBezier && !Panel.IsLetterbox()) {
        Trace("przed FindPlaceFor");
        FindPlaceFor(&c);
        Trace("wychodze, bo !pActPlace");
        UpdateWeapons(&c);
        return false;
    }
    return true;
}

// Movement: what rides or follows a Bezier path is carried, not walked. False
// when a contact phase took over, which ends the step.
bool CPostacMgr::UpdateMovement(strpostac& c) {
    if (!c.bPartnerRunning) {
        if (CheckContact(&c)) {
            Trace("wychodze, bo bOnKontakt");
            UpdateWeapons(&c);
            return false;
        }
        Trace("przed ruchem");
        if (!c.bRiding && !c.bOnBezier) {
            // A client's bots follow the server's moves.
            if (IsClient())
                UpdateBotMove(&c);
            else
                UpdatePathMove(&c);
        }
    }

    Trace("przed obrotem");
    if (!c.bRiding && !c.bOnBezier) UpdateRotation(&c);

    if (!c.bRiding && !c.bOnBezier) {
        Vec3 position = c.vPos;
        if (c.pActFaza) position.y += c.pActFaza->mod_y;
        // The partner keeps its feet on the ground wherever its route runs.
        if (c.bPartner) ProbeGround(&position);
        Trace("przed SetPosition");
        SetPosition(&c, &position, &c.rotCurrent);
    }
    return true;
}

// Shooting, hazards and the phase's end.
void CPostacMgr::UpdateShotAndPhaseEnd(strpostac& c) {
    Trace("przed strzalem");
    if (PhaseShoots(c) && ShotWanted(c)) UpdateStrzal(&c);
    if (!c.bDead && !c.bOnBezier && !c.bDelete && !c.bGhost && !c.bRiding) CheckHazards(&c);
    if ((c.pActFaza && !c.pActFaza->loop && !c.bPartnerRunning) || c.bWaiting) {
        Trace("przed sprawdzeniem konca animacji");
        CheckPhaseEnd(&c);
    }
}

// Far from its target a character falls asleep after a few frames; a phase
// waiting for contact stays awake to meet it, and so does everyone while a
// script holds the camera. One that stays awake may shout.
void CPostacMgr::UpdateSleepOrVoice(strpostac& c, bool suspendable) {
    if (c.fTargetDist > float(suspendDistance) && suspendable) ++c.suspendCount;
    if (HasContactPhases(&c)) suspendable = false;
    if (Engine.CameraForced()) {
        suspendable = false;
        c.suspendCount = 0;
    }

    if (suspendable && !c.bPartnerRunning && c.suspendCount > suspendFrames) {
        StartSuspended(&c);
        Trace("wychodze, bo StartSuspended");
    } else {
        UpdateVoice(&c);
        if (GameSettings.Debug > kTraceAboveDebug) Console.PrintConcat2("wychodze, z UpdatePostac ", c.name);
    }
}

void CPostacMgr::RegenerateHealth(strpostac* character) {
    NoteCall("CPostacMgr::RegenerateHealth");
    if (!character || character->fHealth >= kPartnerHealthCeiling) return;
    const float rate = GameSettings.Difficulty >= kHardDifficulty ? kPartnerRegenerationHard : kPartnerRegeneration;
    character->fHealth = std::min(character->fHealth + rate * fFrameTime, kPartnerHealthCeiling);
}

void CPostacMgr::UpdateWeapons(strpostac* character) {
    NoteCall("CPostacMgr::UpdateWeapons");
    if (!character) return;
    if (character->hGoggles) UpdateGoggles(character);
    UpdatePozycjeGanow(character);
    if (character->bLaser) UpdateLaser(character);
}
