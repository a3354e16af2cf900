// Phase changes: a phase's entry actions in their fixed order, how a phase
// ends and which follows, falling asleep and waking, Bezier phases.
//
// The order of the entry actions is part of the saved game: a loaded game
// replays the phase changes, so every step below keeps its place.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgrInternal.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "platform/Text.h"
#include "render/CFX.h"
#include "ui/Panel.h"

#include <cstdio>
#include <cstring>

namespace {

using plat::Named;

constexpr float kBlendTime = 0.2f;            // seconds of cross-fade into a phase's animation
constexpr float kWaitRecheck = 0.2f;          // a waiting character looks at its phase end this often
constexpr float kBotPhaseTime = 1.0f;         // a bot phase ends after this long
constexpr float kWakeCheck = 3.0f;            // a sleeping enemy looks around this often
constexpr float kPartnerWakeCheck = 1.0f;     // and the partner this often
constexpr float kFxAbove = 32.0f;             // a phase effect starts this far above the feet
constexpr float kFxAboveWeapon = 16.0f;       // or this far above the weapon socket
constexpr float kStepAside = 160.0f;          // a following partner closer than this steps aside
constexpr float kPartnerWaitRange = 600.0f;   // closer than this it waits
constexpr float kPartnerFollowRange = 2048.0f;   // closer than this it runs after the player
constexpr float kBezierRotationDistance = 64.0f;
constexpr const char* kWaitAnimation = "czujna_nuda";
constexpr const char* kSleepAnimation = "dol_kleczy";
constexpr const char* kDodgePhase = "bot_kluczy";
constexpr const char* kEstimatePhase = "estimate";
constexpr const char* kCentreBone = "Bip01";

// A ghost is seen through, lit like the ground and casts no projector shadow;
// an attached object also carries bit 0x200000, which nothing reads.
constexpr uint32_t kGhostFlags2 = OF2_GROUND_LIT | OF2_NO_PROJECTOR_SHADOW | CAN_SEE_THRU;
constexpr uint32_t kAttachedFlags2 = kGhostFlags2 | 0x200000u;
static_assert(kGhostFlags2 == 0x22001000u && kAttachedFlags2 == 0x22201000u);
// The held weapon in sight: visible, shadowed, never hit by a segment query.
constexpr uint32_t kWeaponShown = OF_VISIBLE | OF_SHADOW | NOINTERSECT | OF_SKY_STENCIL | OF_SKIN_SHADOWS_ONLY;
static_assert(kWeaponShown == 0x6091u);
constexpr uint32_t kWholeWord = 0xFFFFFFFFu;

// Why a phase change stopped early is a trace, at the level of SetFaza's
// other early ways out.
constexpr int kExitTraceLevel = 2;

// A step trace: the text and the character's name as one console line.
void Trace(int above, const char* text, const char* name) {
    if (GameSettings.Debug > above) Console.PrintConcat2(text, name);
}

bool SameName(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }

// The character stands at a new spot: its route and place are forgotten.
void ForgetRoute(strpostac* character) {
    character->pActPlace = nullptr;
    character->pointIndex = 0;
    character->placeCount = 0;
    character->pointCount = 0;
}

float DistanceTo(const strpostac* character, HOBJECT target) {
    Vec3 at;
    Engine.GetObjectPosition(target, &at);
    return Length(at - character->vPos);
}

bool HasEstimate(const strFaza* phase) {
    return phase->estimate_do_gracza || phase->estimate_do_strzalu || phase->estimate_kryjowka ||
           phase->estimate_od_gracza || phase->estimate_kluczy || phase->estimate_bok || phase->estimate_left ||
           phase->estimate_right || Named(phase->estimate_do_mesha) || Named(phase->estimate_do_postaci) ||
           phase->estimate_przod != 0;
}

// A phase change stays on the manager's list of running changes for as long
// as it runs.
template <class Entry>
class RunningChange {
public:
    RunningChange(int32_t& depth, Entry* stack, const Entry& entry)
        : m_depth(depth) {
        stack[m_depth++] = entry;
    }
    ~RunningChange() { --m_depth; }
    RunningChange(const RunningChange&) = delete;
    RunningChange& operator=(const RunningChange&) = delete;

private:
    int32_t& m_depth;
};

// A change already running for the same character, phase and suspend count,
// or one nested deeper than the list of running changes holds, is dropped
// with a console line.
template <class Entry, size_t N>
bool RefuseRepeatedChange(const Entry (&stack)[N], int32_t depth, const Entry& entry, const char* phaseName) {
    const bool tooDeep = depth >= int32_t(N);
    bool again = false;
    for (int i = 0; i < depth && !tooDeep && !again; ++i) {
        const Entry& running = stack[i];
        again = running.character == entry.character && running.phase == entry.phase &&
                running.suspendCount == entry.suspendCount;
    }
    if (!tooDeep && !again) return false;
    char line[200];
    const char* name = phaseName ? phaseName : "";
    if (tooDeep)
        std::snprintf(line, sizeof line, "SetFaza: za gleboko, pomijam faze %s u %s", name, entry.character->name);
    else
        std::snprintf(line, sizeof line, "SetFaza: faza %s u %s juz sie zaczyna, pomijam", name, entry.character->name);
    Console.Print(line);
    return true;
}

}  // namespace

// ---- entering a phase ----------------------------------------------------------------------

// A phase change under way: the character, the phase it enters and the one it
// leaves, and the change's steps in their order. A step that answers says
// whether the change goes on.
struct CPostacMgr::strPhaseChange {
    CPostacMgr& mgr;
    strpostac* character;
    strFaza* phase;   // null when the description has no phase of that name
    const char* phaseName;
    const strFaza* old = nullptr;
    bool startRide = false;
    bool startBezier = false;
    bool handedOn = false;   // an entry action sent the character into another phase

    // One entry action, named after the key it looks at.
    struct EntryAction {
        const char* key;
        void (*run)(strPhaseChange& change);
    };
    static const EntryAction kEntryActions[];

    bool EnterRecord();
    bool LeaveOld();
    void GoToCentre();
    void RestartWalkAndSight();
    void TakeUp();
    void GoToSocket();
    void ResetPath();
    void BecomeGhost();
    void RunEntryActions();
};

void CPostacMgr::SetFaza(strpostac* character, const char* phaseName, int fromNetwork) {
    NoteCall("CPostacMgr::SetFaza");
    if (!character) return;
    // A client follows the server's phases; its own choices count only until
    // the first one arrives.
    if (Multi.IsClient() && !fromNetwork && character->pActFaza) return;
    if (!character->pDsc || character->bDead) return;

    strFaza* phase = FindPhase(character->pDsc, phaseName);
    const strSetFazaEntry entry{character, phase, character->suspendCount};
    if (RefuseRepeatedChange(m_SetFazaStack, m_iSetFazaDepth, entry, phaseName)) return;
    const RunningChange running(m_iSetFazaDepth, m_SetFazaStack, entry);

    strPhaseChange change{*this, character, phase, phaseName};
    if (!change.EnterRecord()) return;
    change.old = character->pActFaza;
    if (!change.LeaveOld()) return;
    if (phase->go_to_center) change.GoToCentre();
    change.RestartWalkAndSight();
    change.TakeUp();
    change.GoToSocket();
    if (phase->reset_sciezki) change.ResetPath();
    if (phase->ghost) {
        change.BecomeGhost();
        return;
    }
    change.RunEntryActions();
}

// The phase record takes effect for the engine and the network. False when
// there is no such phase (the character falls asleep), when the phase deletes
// its character, or while a partner runs to an object, which keeps its phase.
bool CPostacMgr::strPhaseChange::EnterRecord() {
    EngineObject.RequestLighting(character->hObject);
    character->bWaiting = false;
    if (!phase) {
        char line[200];
        std::snprintf(line, sizeof line, "Nie znaleziono fazy %s u faceta %s", phaseName ? phaseName : "",
                      character->pDsc->name);
        Console.Print(line);
        mgr.StartSuspended(character);
        return false;
    }
    Engine.SetIgnoredByEnemies(character->hObject, phase->enemies_ignore_me);
    if (Multi.IsServer()) Multi.SendCharacterPhase(character->netId, phase->id, character->vPos);
    if (phase->self_delete) {
        character->bDelete = true;   // the update deletes it at the end of the frame
        return false;
    }
    EngineObject.RequestLighting(character->hObject);
    return !character->bPartnerRunning;   // a run-to keeps its phase
}

// The phase's clock starts; a sleeping character, or one about to fall
// asleep, goes no further.
bool CPostacMgr::strPhaseChange::LeaveOld() {
    character->fPhaseTime = 0;
    character->bRiding = false;
    // A shooting phase left for another keeps the fire going (the interval is
    // the one this character fired at in the old phase).
    if (old && !old->bot) character->bKeepFiring = old->strzal_raz || character->fShotInterval != 0;
    if (GameSettings.Debug > 1 && MainGame.WorldFrame() > 150) {
        char line[200];
        std::snprintf(line, sizeof line, "SetFaza: %s %s", character->name, phaseName);
        Console.Print(line);
    }
    if (character->bSuspended) {
        // It keeps its old phase until it wakes.
        if (GameSettings.Debug > 2) Console.Print("wychodze z SetFaza, bo Suspended");
        return false;
    }
    if (old && old->on_kontakt.count > 0) character->suspendCount = 0;
    if (character->suspendCount > mgr.suspendFrames) {
        Trace(2, "suspend postaci ", character->name);
        mgr.StartSuspended(character);
        return false;
    }
    Engine.SetObjectFlags(character->hObject, phase->force_display ? OF_FORCED_DISPLAY : 0, OF_FORCED_DISPLAY);
    return true;
}

// The body may have walked away from the record in its animation: the
// character takes the place its root bone got to, on the ground.
void CPostacMgr::strPhaseChange::GoToCentre() {
    Trace(2, " chce do Center", "");
    Vec3 centre = character->vPos;
    Engine.GetBonePosition(character->hObject, kCentreBone, &centre);
    character->surface = mgr.ProbeGround(&centre);
    // The phase starts its animation without a blend from now on.
    phase->no_interpolation = true;
    character->vPos = centre;
    Engine.SetObjectPosition(character->hObject, &centre);
    ForgetRoute(character);
    mgr.FindPlaceFor(character);
}

// A Bezier walk stops (the phase may start its own at the end of the change),
// the feet and the sight are looked at afresh, and the route starts over.
void CPostacMgr::strPhaseChange::RestartWalkAndSight() {
    startBezier = Named(phase->bezier);
    if (character->bOnBezier) mgr.StopBezier(character);
    startRide = Named(phase->jedzie_na);
    mgr.UpdateFootsteps(character);
    Trace(2, "w srodku SetFaza dla ", character->name);

    character->bChasing = false;
    character->fVisTimer = 0;
    character->bSeesTarget = mgr.UpdateVisibility(character);
    if (!character->pActPlace && !startRide) mgr.FindPlaceFor(character);
    character->pointIndex = 0;
    character->placeCount = 0;
    character->pointCount = 0;
}

// The phase becomes the character's and its animation starts.
void CPostacMgr::strPhaseChange::TakeUp() {
    // The bot's walk and upper body carry on only between bot phases.
    if (old) {
        character->bPrevBot = old->bot;
        character->bPrevLoop = old->loop;
        if (!(character->bPrevBot && character->bPrevLoop)) character->animBotDn[0] = 0;
        if (!character->bPrevBot) {
            character->botPose = -1;
            character->animBotUp[0] = 0;
        }
    }
    character->pActFaza = phase;
    if (!phase->bot) mgr.StartPhaseAnimation(character, phase->loop);
}

// The character stands at the socket the phase names, on the ground.
void CPostacMgr::strPhaseChange::GoToSocket() {
    if (!Named(phase->go_to_socket)) return;
    Trace(2, " chce do socketa ", phase->go_to_socket);
    Vec3 at;
    if (Engine.GetSocketPosition(character->hObject, phase->go_to_socket, &at, nullptr)) {
        character->surface = mgr.ProbeGround(&at);
        character->vPos = at;
        Engine.SetObjectPosition(character->hObject, &at);
        ForgetRoute(character);
        if (GameSettings.Debug > 2) Console.Print("Jest socket OK");
        mgr.FindPlaceFor(character);
    } else if (GameSettings.Debug > 1) {
        Console.Print("Socketa nie znaleziono!");
    }
}

void CPostacMgr::strPhaseChange::ResetPath() {
    character->pActPlace = nullptr;
    character->pActPath = nullptr;
    PathMgr.FindPathAndPlaceFor(character);
}

// Final: the character is not updated any more.
void CPostacMgr::strPhaseChange::BecomeGhost() {
    if (GameSettings.Debug > 2) Console.Print("wychodze z SetFaza, bo bGhost");
    character->bGhost = true;
    Engine.SetObjectFlags(character->hObject, NOINTERSECT, kWholeWord);
    Engine.SetObjectFlags2(character->hObject, kGhostFlags2, kWholeWord);
}

// ---- the entry actions, in their fixed order -----------------------------------------------

const CPostacMgr::strPhaseChange::EntryAction CPostacMgr::strPhaseChange::kEntryActions[] = {
    {"obrot_do_mesha",
     [](strPhaseChange& e) {
         if (Named(e.phase->obrot_do_mesha))
             if (HOBJECT mesh = Engine.FindObject(e.phase->obrot_do_mesha))
                 Engine.GetObjectPosition(mesh, &e.character->vLookMeshPos);
     }},
    {"hide_weapon",
     [](strPhaseChange& e) {
         const strpostac* c = e.character;
         if (c->pWeapon && c->pWeapon->object)
             Engine.SetObjectFlags(c->pWeapon->object, c->pDsc->hide_weapon ? NOINTERSECT : kWeaponShown,
                                   kWholeWord);
     }},
    {"attach_mesh",
     [](strPhaseChange& e) {
         strpostac* c = e.character;
         const strFaza* phase = e.phase;
         if (c->hAttached && SameName(phase->attach_mesh, c->attachedName)) return;   // it stays
         if (c->hAttached) Engine.LinkObjectBySocket(c->hAttached, false, nullptr, nullptr);
         c->hAttached = nullptr;
         if (Named(phase->attach_mesh) && Named(phase->attach_socket)) {
             if (HOBJECT attached = Engine.FindObject(phase->attach_mesh)) {
                 // Linked to this body by handle: another object may share the character's name.
                 Engine.LinkObjectBySocket(attached, c->hObject, phase->attach_socket);
                 Engine.SetObjectFlags2(attached, kAttachedFlags2, kWholeWord);
                 c->hAttached = attached;
             }
         }
         CopyText(c->attachedName, sizeof c->attachedName, phase->attach_mesh);
     }},
    {"strzal_raz",
     [](strPhaseChange& e) {
         e.character->fShotTimer = 0;
         if (e.phase->strzal_raz && !e.phase->bot) e.mgr.StrzalWlasciwy(e.character);
     }},
    // The weapon sets the pace of fire for this character only: written into
    // the phase record, shared by every character of the description, one
    // character's weapon would set everyone's pace, and a weapon without a
    // pause would stop the phase shooting for all of them.
    {"strzal",
     [](strPhaseChange& e) {
         strpostac* c = e.character;
         c->bCanShoot = false;
         c->fShotInterval = e.phase->strzal;
         if (e.phase->strzal > 0 || e.phase->bot) {
             if (c->pWeapon && c->pWeapon->desc) c->fShotInterval = c->pWeapon->desc->Shoot_Delay;
             e.mgr.UpdateCanShoot(c);
         }
     }},
    {"FX",
     [](strPhaseChange& e) {
         const strpostac* c = e.character;
         const strFaza* phase = e.phase;
         if (!Named(phase->FX)) return;
         Vec3 at = c->vPos + Vec3{0, kFxAbove, 0};
         Vec3 socket;
         if (Named(phase->FX_socket)) {
             if (Engine.GetSocketPosition(c->hObject, phase->FX_socket, &socket, nullptr)) at = socket;
         } else if (Named(c->pDsc->socket_weapon)) {
             if (Engine.GetSocketPosition(c->hObject, c->pDsc->socket_weapon, &socket, nullptr))
                 at = socket + Vec3{0, kFxAboveWeapon, 0};
         }
         FX.AddFXByName(phase->FX, &at, nullptr);
     }},
    // A patrol that does not get going hands the character on to its default
    // phase, and the rest of this phase's actions are dropped.
    {"patrol",
     [](strPhaseChange& e) {
         if (!e.phase->patrol) return;
         strpostac* c = e.character;
         e.mgr.LaunchPatrol(c);
         if (!c->bMoving && std::strcmp(e.phaseName, c->pDsc->default_faza) != 0) {
             e.mgr.SetFaza(c, c->pDsc->default_faza, 0);
             e.handedOn = true;
         }
     }},
    {"rakieta",
     [](strPhaseChange& e) {
         if (Named(e.phase->rakieta)) e.mgr.FireRocket(e.character, e.phase->rakieta, e.phase->rakieta_target);
     }},
    {"estimate", [](strPhaseChange& e) { e.mgr.StartPhase(e.character, e.phase); }},
    {"set",
     [](strPhaseChange& e) {
         if (Named(e.phase->set)) GameAI.SetVariable(e.phase->set, e.character->hObject);
     }},
    {"unset",
     [](strPhaseChange& e) {
         if (Named(e.phase->unset)) GameAI.UnsetVariable(e.phase->unset, e.character->hObject);
     }},
    {"action",
     [](strPhaseChange& e) {
         if (!Named(e.phase->action)) return;
         if (Multi.IsServer())
             EngineObject.TriggerActionByName(e.phase->action);
         else if (Multi.IsSinglePlayer())
             Engine.RunObjectActionByName(e.phase->action, false);
     }},
    {"odepchnij_gracza",
     [](strPhaseChange& e) {
         if (e.phase->odepchnij_gracza) e.mgr.HitPlayer(e.character);
     }},
    {"sound",
     [](strPhaseChange& e) {
         if (!Named(e.phase->sound)) return;
         e.mgr.PlayCharacterSound(e.character, e.phase->sound);
         Trace(2, " Sound: ", e.phase->sound);
     }},
    {"sound_2D",
     [](strPhaseChange& e) {
         if (!Named(e.phase->sound_2D)) return;
         SoundMgr.PlaySound2D(e.phase->sound_2D, 1.0f, 0.0f);
         Trace(2, " Sound2D: ", e.phase->sound_2D);
     }},
    {"setfaza0",
     [](strPhaseChange& e) {
         if (Named(e.phase->setfaza0)) e.mgr.SetFazaByName(e.phase->setfaza0_target, e.phase->setfaza0, 0);
     }},
    {"setfaza1",
     [](strPhaseChange& e) {
         if (Named(e.phase->setfaza1)) e.mgr.SetFazaByName(e.phase->setfaza1_target, e.phase->setfaza1, 0);
     }},
    {"jedzie_na",
     [](strPhaseChange& e) {
         if (e.startRide) e.mgr.UpdateJazde(e.character);
     }},
    {"bezier",
     [](strPhaseChange& e) {
         if (e.startBezier) e.mgr.StartBezier(e.character);
     }},
    {"print",
     [](strPhaseChange& e) {
         if (Named(e.phase->print)) Console.Print(e.phase->print);
     }},
    {"zabij",
     [](strPhaseChange& e) {
         if (e.phase->zabij) e.mgr.Zabij(e.character, nullptr, nullptr, nullptr, nullptr, 0);
     }},
};

void CPostacMgr::strPhaseChange::RunEntryActions() {
    for (const EntryAction& action : kEntryActions) {
        action.run(*this);
        if (handedOn) return;
    }
    Trace(2, "Wychodze z SetFaza ", character->name);
}

// ---- following and estimates ---------------------------------------------------------------

void CPostacMgr::StartPhase(strpostac* character, strFaza* phase) {
    NoteCall("CPostacMgr::StartPhase");
    if (!character || !phase) return;

    auto wait = [character] {
        character->bMoving = false;
        character->bWaiting = true;
        character->fWaitTime = 0;
        if (!SameName(character->animBase, kWaitAnimation)) {
            Engine.SetAnimation(character->hObject, kWaitAnimation, true, kBlendTime);
            CopyText(character->animBase, sizeof character->animBase, kWaitAnimation);
            character->animUp[0] = 0;
            character->animDn[0] = 0;
        }
    };
    // A path toward the target; waiting when it leads nowhere.
    auto follow = [this, character, &wait] {
        EstimateDoGraczaPos(character);
        StartPath(character);
        if (character->placeCount > 1) {
            character->bWaiting = false;
            BotUpdateWWezleBiegu(character, true, false);
        } else {
            wait();
        }
    };
    auto stepAside = [this, character] {
        EstimateKluczy(character);
        StartPath(character);
        if (character->bMoving) {
            character->bWaiting = false;
            BotUpdateWWezleBiegu(character, true, true);
        }
    };

    // The partner between bot phases keeps near whoever it follows.
    HOBJECT target = character->hTarget;
    if (character->bPartner && phase->bot && !character->bPartnerRunning && target) {
        if (target->m_nKind & KIND_CHARACTER) {
            character->fTargetDist = DistanceTo(character, target);
            if (character->fTargetDist < kStepAside) {
                stepAside();
                return;
            }
            if (character->fTargetDist > kPartnerFollowRange && !GameSettings.m_bFirstHero) {
                follow();
                return;
            }
        } else if (IsPlayerBody(target)) {
            character->fTargetDist = DistanceTo(character, target);
            if (character->fTargetDist < kStepAside)
                stepAside();
            else if (character->fTargetDist < kPartnerWaitRange)
                wait();
            else if (character->fTargetDist < kPartnerFollowRange)
                follow();
            else
                wait();
            return;
        }
    }

    if (HasEstimate(phase)) {
        LaunchEstimated(character);
        if (character->bSuspended && !phase->bot) {
            if (GameSettings.Debug > kExitTraceLevel)
                Console.PrintConcat3("Wychodze z SetFaza: ", character->name, " bo Suspended.");
            return;
        }
    }
    if (phase->bot && character->bMoving && BotUpdateWWezleBiegu(character, true, false) &&
        GameSettings.Debug > kExitTraceLevel)
        Console.PrintConcat3("Wychodze z SetFaza: ", character->name, " bo BotUpdateWWezleBiegu.");
}

// ---- animation -----------------------------------------------------------------------------

void CPostacMgr::StartPhaseAnimation(strpostac* character, bool loop) {
    NoteCall("CPostacMgr::StartPhaseAnimation");
    if (!character) return;
    const strFaza* phase = character->pActFaza;
    if (!phase || character->bSuspended || phase->bot) return;
    HOBJECT body = character->hObject;
    if (!body || body->m_nType != OT_SKINMESH) return;
    const float blend = phase->no_interpolation ? 0.0f : kBlendTime;
    // A looped animation that already plays goes on undisturbed, unless the
    // phase rides a Bezier path, which starts it over.
    auto restart = [&](const char* playing, const char* wanted) {
        return !(loop && SameName(playing, wanted) && !Named(phase->bezier));
    };

    if (Named(phase->animacja) && Engine.HasAnimation(body, phase->animacja)) {
        if (restart(character->animBase, phase->animacja)) Engine.SetAnimation(body, phase->animacja, loop, blend);
        if (!SameName(phase->animacja, character->animBase)) character->fBlendLeft = blend;
        CopyText(character->animBase, sizeof character->animBase, phase->animacja);
        character->animUp[0] = 0;
        character->animDn[0] = 0;
        character->botDir = -1;
        character->botPose = -1;
        return;
    }
    if (Named(phase->animacja_up)) {
        if (restart(character->animUp, phase->animacja_up))
            Engine.SetAnimationLayer1(body, phase->animacja_up, true, blend);
        CopyText(character->animUp, sizeof character->animUp, phase->animacja_up);
    }
    if (Named(phase->animacja_dn)) {
        if (restart(character->animDn, phase->animacja_dn))
            Engine.SetAnimationLayer2(body, phase->animacja_dn, true, blend);
        CopyText(character->animDn, sizeof character->animDn, phase->animacja_dn);
        // Not a pose or direction of the bot walk: the next walk frame sets its own.
        character->botDir = 999;
        character->botPose = 999;
    }
    character->animBase[0] = 0;
}

bool CPostacMgr::IsAnimationDone(strpostac* character) {
    NoteCall("CPostacMgr::IsAnimationDone");
    if (!character) return true;
    return !character->animBase[0] || Engine.IsAnimationFinished(character->hObject);
}

// ---- the end of a phase --------------------------------------------------------------------

void CPostacMgr::CheckPhaseEnd(strpostac* character) {
    NoteCall("CPostacMgr::CheckPhaseEnd");
    if (!character) return;
    strFaza* phase = character->pActFaza;
    if (!phase || character->bDead || (phase->loop && !character->bWaiting)) return;

    bool ended;
    if (phase->czas_trwania > 0) {
        ended = character->fPhaseTime > phase->czas_trwania;
    } else if (character->bWaiting) {
        character->fWaitTime += fFrameTime;
        ended = character->fWaitTime >= kWaitRecheck;
        if (ended) character->fWaitTime = 0;
    } else if (SameName(phase->name, kEstimatePhase)) {
        ended = true;
    } else if (phase->bot) {
        ended = character->fPhaseTime > kBotPhaseTime;
    } else {
        ended = IsAnimationDone(character);
    }
    if (!ended) return;
    if (GameSettings.Debug > 2 && MainGame.WorldFrame() > 150)
        Console.PrintConcat2("Koniec animacji postaci ", character->name);

    // Each side gets a draw of its own.
    const float a = RandomFloat(1.0f);
    const float b = RandomFloat(1.0f);
    const bool inReach = phase->do_gracza > 1 && character->fTargetDist <= phase->do_gracza;
    const char* next;
    if (Named(phase->on_free_left) && b < phase->on_free_left_chance && IsLeftFree(character))
        next = phase->on_free_left;
    else if (Named(phase->on_free_right) && a < phase->on_free_right_chance && IsRightFree(character))
        next = phase->on_free_right;
    else if (phase->on_closer_widzi.count > 0 && inReach && character->bSeesTarget)
        next = RandomOnCloserWidzi(character);
    else if (phase->on_closer.count > 0 && inReach)
        next = RandomOnCloser(character);
    else if (phase->on_koniec_widzi.count > 0 && character->bSeesTarget)
        next = RandomOnKoniecWidzi(character);
    else if (phase->on_koniec.count > 0)
        next = RandomOnKoniec(character);
    else {
        FallbackPhase(character);
        return;
    }
    SetFaza(character, next, 0);
}

// ---- sleeping far away ---------------------------------------------------------------------

void CPostacMgr::StartSuspended(strpostac* character) {
    NoteCall("CPostacMgr::StartSuspended");
    if (!character || character->bGhost || character->bDead || Panel.IsLetterbox() || character->bSuspended) return;
    const strFaza* phase = character->pActFaza;
    // A partner among bot phases would rather dodge about than doze off, half the time.
    if (character->bPartner && phase && phase->bot && !phase->estimate_kluczy && RandomInt() % 2 == 0) {
        SetFaza(character, kDodgePhase, 0);
        return;
    }
    character->bSuspended = true;
    Engine.SetAnimationLayer2(character->hObject, kSleepAnimation, true, kBlendTime);
    character->animBase[0] = 0;
    if (GameSettings.Debug) Console.PrintConcat2(character->name, " przechodzi do bSuspended");
    // Without a phase the phase it was to wake into stays.
    if (phase) CopyText(character->resumePhase, sizeof character->resumePhase, phase->name);
    character->fWakeTimer = 0;
}

void CPostacMgr::UpdateSuspended(strpostac* character) {
    NoteCall("CPostacMgr::UpdateSuspended");
    if (!character || character->bGhost || character->bDead || Panel.IsLetterbox()) return;
    if (!character->hTarget) {
        character->fVisTimer = 0;
        character->bSeesTarget = UpdateVisibility(character);
        return;
    }
    character->bCanShoot = false;

    // It keeps facing its target while it sleeps.
    Vec3 target;
    Engine.GetObjectPosition(character->hTarget, &target);
    Vec3 level = target - character->vPos;
    level.y = 0;
    if (Length(level) > 0) {
        level = Normalize(level);
        character->rotCurrent.SetDirection(level);
        character->vFaceDir = level;
        character->vMoveDir = level;
        Engine.SetObjectRotation(character->hObject, &character->rotCurrent);
    }

    character->fWakeTimer += fFrameTime;
    if (character->fWakeTimer < (character->bPartner ? kPartnerWakeCheck : kWakeCheck)) return;
    character->fWakeTimer = 0;
    character->fVisTimer = 0;
    character->bSeesTarget = UpdateVisibility(character);
    if (character->fTargetDist > float(suspendDistance)) return;
    // Like falling asleep, waking is told only with the debug level on.
    if (RandomInt() % 4 == 0) {
        if (GameSettings.Debug) Console.PrintConcat2(character->name, " budzi sie z bSuspended - los");
        WakeUp(character);
    } else if (character->bSeesTarget) {
        if (GameSettings.Debug) Console.PrintConcat2(character->name, " budzi sie z bSuspended");
        WakeUp(character);
    }
}

void CPostacMgr::WakeUp(strpostac* character) {
    NoteCall("CPostacMgr::WakeUp");
    if (!character || character->bGhost || character->bDead || character->fTargetDist >= float(suspendDistance))
        return;
    character->suspendCount = 0;
    character->bSuspended = false;
    // A copy: a phase that cannot be found puts it to sleep again, which rewrites the name.
    char phase[sizeof character->resumePhase];
    CopyText(phase, sizeof phase, character->resumePhase[0] ? character->resumePhase : kEstimatePhase);
    SetFaza(character, phase, 0);
}

// ---- Bezier phases -------------------------------------------------------------------------

void CPostacMgr::StartBezier(strpostac* character) {
    NoteCall("CPostacMgr::StartBezier");
    if (!character || !character->pActFaza) return;
    Engine.SetBezierMoving(character->hObject, true, character->pActFaza->bezier, 1, 0.0f, false, 0.0f, true, false,
                           true, kBezierRotationDistance);
    Engine.StartBezierMoving(character->hObject);
    character->bOnBezier = true;
}

void CPostacMgr::StopBezier(strpostac* character) {
    NoteCall("CPostacMgr::StopBezier");
    if (!character) return;
    Engine.StopBezierMoving(character->hObject);
    character->bOnBezier = false;
}

void CPostacMgr::UpdateBezier(strpostac* character) {
    NoteCall("CPostacMgr::UpdateBezier");
    if (!character) return;
    Engine.GetObjectPosition(character->hObject, &character->vPos);
    if (Engine.GetBezierMovingState(character->hObject) != 0) return;
    // The path's end: back onto the graph, and on to the phase that follows.
    StopBezier(character);
    character->pActPath = nullptr;
    character->pActPlace = nullptr;
    PathMgr.FindPathAndPlaceFor(character);
    if (character->pActFaza) SetFaza(character, character->pActFaza->on_koniec.entries[0], 0);
}

bool CPostacMgr::HasContactPhases(strpostac* character) {
    NoteCall("CPostacMgr::HasContactPhases");
    return character && character->pActFaza && character->pActFaza->on_kontakt.count > 0;
}

// ---- the player's death --------------------------------------------------------------------

void CPostacMgr::SetFazaOnPlayerDeath() {
    NoteCall("CPostacMgr::SetFazaOnPlayerDeath");
    for (strpostac& c : m_Characters) {
        if (!c.IsLiving() || !c.pDsc) continue;
        SetFaza(&c, c.pDsc->smierc_gracza[0] ? c.pDsc->smierc_gracza : c.pDsc->default_faza, 0);
    }
}
