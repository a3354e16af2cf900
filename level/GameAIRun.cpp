// The level scripts while a world runs: choosing the world's level, its sounds,
// the per-frame evaluation of its actions and the actions engine objects run by
// name.
//
// An action has no memory of having run: it runs again on every frame on which
// its conditions hold. Scripts make one fire once by unsetting, within the
// action, a flag that it tests.
#include "level/GameAI.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "render/ERenderer.h"

#include <cstring>

namespace {

constexpr int kSoundKind = 8;                 // Engine.Precache: a sound
constexpr float kMinDistance = 1.0f;          // distance conditions at or below it are not set
constexpr float kMinCounterLimit = 0.001f;    // counter conditions at or below it are not set
constexpr float kKillAllTargetRange = 3000.0f;

// A ".wav" anywhere in the name, ASCII case ignored.
bool NamesWave(const char* file) { return ContainsNoCase(file, ".wav"); }

// Straight-line distance from the camera to the named object; false when no
// object has the name.
bool CameraDistanceTo(const char* object, float* distance) {
    HOBJECT h = Engine.FindObject(object, false);
    if (!h) return false;
    Vec3 camera{}, position{};
    Camera.GetPosition(&camera);
    Engine.GetObjectPosition(h, &position);
    *distance = Length(position - camera);
    return true;
}

// The first character in use of that name decides; a ghost that is still
// alive is passed over.
bool CharacterIsDead(const char* name) {
    for (const strpostac& c : PostacMgr.Characters()) {
        if (!c.used || CompareNoCase(c.name, name) != 0) continue;
        if (c.bDead) return true;
        if (!c.bGhost) return false;
    }
    return false;
}

bool Mortal(const strpostac& c) { return c.pActFaza && !c.pActFaza->immortal; }

void KillEveryone() {
    for (strpostac& c : PostacMgr.Characters()) {
        if (!c.used || c.bDead || c.bGhost || c.bPartner || !Mortal(c)) continue;
        if (c.fTargetDist < kKillAllTargetRange) PostacMgr.Zabij(&c, nullptr, nullptr, nullptr, nullptr, 0);
    }
}

void DeleteEveryone() {
    for (strpostac& c : PostacMgr.Characters())
        if (c.used && !c.bDead && !c.bPartner && Mortal(c)) c.bDelete = true;
}

void KillCharacter(const char* name) {
    const bool debug = GameSettings.Debug != 0;
    if (debug) Console.PrintConcat2("Zabijam z AI postac ", name);
    strpostac* c = PostacMgr.FindCharacterByName(name);
    if (!c) {
        if (debug) Console.Print("NIE znaleziona");
        return;
    }
    if (debug) Console.Print("Znaleziona");
    PostacMgr.Zabij(c, nullptr, nullptr, nullptr, nullptr, 0);
}

void RunObjectAction(const char* name) {
    switch (Multi.Role()) {
    case NetRole::Single: Engine.RunObjectActionByName(name, false); break;
    case NetRole::Server: EngineObject.TriggerActionByName(name); break;   // the clients are told too
    default: break;                                                       // a client waits for the server's
    }
}

}  // namespace

void GameAI::SetupLevel() {
    NoteCall("GameAI::SetupLevel");
    m_pCurrentLevel = nullptr;
    Renderer.SetNoWaterSpecular(false);
    if (Multi.IsSinglePlayer()) {
        Console.Print("GameAI ustawia Dallan");
        GameSettings.m_bFirstHero = false;
    }
    strai* level = m_pLevels;
    while (level && CompareNoCase(level->world, Engine.CurrentWorld()) != 0) level = level->next;
    if (!level) return;
    if (level->mainHero) {
        Console.Print("GameAI ustawia Rusko");
        GameSettings.m_bFirstHero = true;
    }
    CopyText(GameSettings.runworld, sizeof GameSettings.runworld, level->world);
    Engine.SetWorldTitle(level->title);
    GameSettings.LightPowerMultiplier = level->lightPowerMultiplier;
    Renderer.SetNoWaterSpecular(level->noWaterSpecular);
    m_pCurrentLevel = level;
}

void GameAI::PrecacheSounds() {
    NoteCall("GameAI::PrecacheSounds");
    if (!m_pCurrentLevel) return;
    for (const strakcje* a = m_pCurrentLevel->actions; a; a = a->next) {
        if (a->music[0] && a->music[0] != '*' && NamesWave(a->music)) Engine.Precache(a->music, kSoundKind);
        if (a->sound[0]) Engine.Precache(a->sound, kSoundKind);
    }
    m_bEnabled = false;
}

void GameAI::Update() {
    NoteCall("GameAI::Update");
    if (!m_bEnabled || !m_pCurrentLevel || MainGame.WorldFrame() < kFirstUpdateFrame) return;
    m_fFrameTime = Engine.GetFrameTime();
    // Counters count seconds of play, but not while a cutscene is skipped.
    if (!Engine.Skipping())
        for (strzmienne* v = m_pZmienne; v; v = v->next)
            if (v->isCounter) v->value += m_fFrameTime;
    // Newest first: an action later in a file, and the files read last, run
    // first; later steps are reached through their chains only.
    for (strakcje* a = m_pCurrentLevel->actions; a; a = a->next)
        if (a->name[0] && !a->editorOnly) EvaluateAction(a);
}

void GameAI::ActivateAction(const char* name) {
    NoteCall("GameAI::ActivateAction");
    if (!m_pCurrentLevel || !name || MainGame.WorldFrame() < kFirstActivateFrame) return;
    for (strakcje* a = m_pCurrentLevel->actions; a; a = a->next)
        if (a->name[0] && CompareNoCase(a->name, name) == 0) EvaluateAction(a);
}

void GameAI::OnExitWorld() {
    NoteCall("GameAI::OnExitWorld");
    // Setters and unsetters stay as they are: they are only ever read back.
    UnsetVariable("failed");
    UnsetVariable("C_rozjechany");
}

bool GameAI::ConditionPasses(const strakcje* s, bool* present) const {
    *present = true;
    if (s->ifSet[0]) return IsVariableSet(s->ifSet);
    if (s->ifNotSet[0]) {
        const strzmienne* v = FindVariable(s->ifNotSet);
        return v && !v->set;
    }
    // What these would test is unknown: they never pass.
    if (s->ifSeenByHostile || s->ifActionHostile) return false;
    if (s->hostileNearer > kMinDistance) return false;
    if (s->meshNearer > kMinDistance) {
        float d = 0;
        return CameraDistanceTo(s->meshName, &d) && d < s->meshNearer;
    }
    if (s->meshFarther > kMinDistance) {
        float d = 0;
        return CameraDistanceTo(s->meshName, &d) && d > s->meshFarther;
    }
    // A counter condition on a counter that does not exist is not taken as
    // present: the tests below decide.
    if (s->counterAbove > kMinCounterLimit)
        if (const strzmienne* v = FindVariable(s->counterName)) return v->value > s->counterAbove;
    if (s->counterBelow > kMinCounterLimit)
        if (const strzmienne* v = FindVariable(s->counterName)) return v->value < s->counterBelow;
    if (s->ifPlayerSeenBy[0] || s->ifPlayerHas[0]) return false;
    if (s->ifDead[0]) return CharacterIsDead(s->ifDead);
    if (s->ifShot[0] || s->ifAction[0]) return false;
    *present = false;
    return true;
}

bool GameAI::RunEffects(const strakcje* s) {
    if (s->startLevel[0]) {
        Engine.StartWorld(s->startLevel);
        return false;   // nothing after it in the chain
    }
    if (s->set[0]) SetVariable(s->set, nullptr);
    if (s->unset[0]) UnsetVariable(s->unset, nullptr);
    if (s->phase[0])
        if (strpostac* c = PostacMgr.FindCharacterByName(s->phaseCharacter)) PostacMgr.SetFaza(c, s->phase, 0);
    if (s->music[0]) MainGame.PlayMusic(std::strcmp(s->music, "*") == 0 ? nullptr : s->music);
    if (s->sound[0]) SoundMgr.PlaySound2D(s->sound, 1.0f, 0.0f);
    if (s->ambientSound[0]) MainGame.PlayAmbient(std::strcmp(s->ambientSound, "*") == 0 ? nullptr : s->ambientSound);
    if (s->print[0]) Console.Print(s->print);
    if (s->killAll) KillEveryone();
    if (s->deleteAll) DeleteEveryone();
    if (s->objectAction[0]) RunObjectAction(s->objectAction);
    // Also for a name no object has: the death handler ignores a null object.
    if (s->killObject[0]) EngineObject.HandleDeath(Engine.FindObject(s->killObject, false), nullptr, nullptr);
    if (s->killCharacter[0]) KillCharacter(s->killCharacter);
    if (s->cutscene[0]) CutScene.StartScene(s->cutscene);
    return true;
}

void GameAI::EvaluateAction(strakcje* step) {
    while (step) {
        bool condition = false;
        const bool passes = ConditionPasses(step, &condition);
        if (condition && !passes) return;
        if (!condition && !RunEffects(step)) return;
        step = step->nextStep;
    }
}
