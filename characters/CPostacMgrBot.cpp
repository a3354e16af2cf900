// Multiplayer bots and bot phases: the lower-body walk chosen from the move
// and the target, the upper body and the idle stance, and on a client the
// bots walking the moves the server sends.
#include "characters/CPostacMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "multi/CMulti.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDirectionNames[4] = {"tyl", "lewo", "przod", "prawo"};
constexpr const char* kPoseSuffixes[5] = {"", "_kucki", "", "_kucki", "_nisko_kucki"};
constexpr int kDirBack = 0, kDirLeft = 1, kDirForward = 2, kDirRight = 3;
constexpr int kStandingWalkPose = 2;

// Walking along the look vector (or against it) within this cosine picks the
// back (or forward) cycle; between them the side cycles.
constexpr float kStraightCosine = 0.807f;
constexpr float kBlockRange = 164.0f;
constexpr float kPartnerBlockRange = 96.0f;
constexpr float kBlockCosine = 0.5f;
constexpr float kPoseTime = 2.0f;
constexpr float kBlend = 0.2f;

// Poses by the target's distance: near, middle, far. Near targets make the
// bot crouch more often; far away it mostly runs upright.
constexpr float kNearTarget = 480.0f, kMiddleTarget = 1280.0f;
constexpr int kPoseTables[3][6] = {{0, 1, 2, 2, 3, 2}, {0, 0, 1, 2, 3, 2}, {0, 0, 0, 0, 1, 2}};

// A client's bot walks on past the end of the last move it was sent, on the
// spot, for this share of the move's length before it stands: a next move
// arriving a little late then finds it still walking.
constexpr float kBotOverrun = 1.2f;

Vec3 FlatUnit(const Vec3& v) { return Normalize(Vec3{v.x, 0, v.z}); }

void StartLowerBody(strpostac& c, const char* name) {
    Engine.SetAnimationLayer2(c.hObject, name, true, kBlend);
    CopyText(c.animBotDn, sizeof c.animBotDn, name);
    c.animBase[0] = 0;
}

// A phase in which a standing bot may be set walking.
bool IsMovingPhase(const strFaza* phase) {
    return phase && (phase->loop || phase->estimate_do_gracza || phase->estimate_do_mesha[0] ||
                     phase->estimate_do_postaci[0] || phase->estimate_do_strzalu || phase->estimate_kluczy ||
                     phase->estimate_kryjowka || phase->estimate_od_gracza);
}

// What both kinds of bot move do: the bot named by the move stands where the
// server has it, turns to the player in the move's slot and heads along the
// move. Null when no bot takes the move.
strpostac* TakeBotMove(CPostacMgr& manager, uint8_t netId, const Vec3& position, const Vec3& move,
                       uint8_t targetSlot) {
    strpostac* bot = manager.FindCharacterByNetId(netId);
    if (!bot) {
        Console.PrintInt("MultiRuchBota - nie znalazlem postaci ", netId);
        return nullptr;
    }
    strpostac& c = *bot;
    if (!c.bMoving && !IsMovingPhase(c.pActFaza)) return nullptr;

    c.vPos = c.vBotStart = position;
    Engine.SetObjectPosition(c.hObject, &position);
    // A slot beyond the session's players names nobody.
    if (targetSlot == Multi.OwnSlot())
        c.hTarget = Player.Body();
    else if (targetSlot < CMulti::kMaxPlayers)
        c.hTarget = Multi.GetRemotePlayerObject(targetSlot);
    else
        c.hTarget = nullptr;

    // A move of no length says where the bot stands, not where it heads: it
    // keeps the direction it had.
    const float length = Length(move);
    if (length > 0) c.vBotDir = move * (1.0f / length);
    c.fBotDist = length;
    c.fSegPos = 0;
    c.fBotTravelled = 0;
    c.vMoveDir = c.vBotDir;
    return bot;
}

}  // namespace

void CPostacMgr::BotAnimationName(bool running, int direction, int pose, char* out, size_t capacity) {
    NoteCall("CPostacMgr::BotAnimationName");
    if (!out || !capacity) return;
    const char* gait = !running && pose > 1 ? "idzie_" : "biegnie_";
    const char* dir = direction >= 0 && direction < 4 ? kDirectionNames[direction] : kDirectionNames[kDirForward];
    const char* suffix = pose >= 0 && pose < 5 ? kPoseSuffixes[pose] : "";
    std::snprintf(out, capacity, "dol_%s%s%s", gait, dir, suffix);
}

bool CPostacMgr::BotUpdateWWezleBiegu(strpostac* character, bool refresh, bool walk) {
    NoteCall("CPostacMgr::BotUpdateWWezleBiegu");
    if (!character) return true;
    strpostac& c = *character;
    if (c.bPartnerRunning) c.bWaiting = false;
    if (c.bWaiting || !c.pActFaza) return true;
    if (!c.animBotDn[0] || !c.animBotUp[0]) refresh = true;
    if (!c.bFleeing && !c.bPartnerRunning && StartFlee(&c)) return false;

    const bool running = c.bPartnerRunning;
    if (!c.hTarget && !running && !refresh) return true;

    // L: from the target to the bot; M: where the bot goes; R: the right hand
    // of a bot looking along L.
    Vec3 look = FlatUnit(c.hTarget ? c.vPos - c.hTarget->m_vPosition : c.vFaceDir);
    if (c.bPartner && (!c.hTarget || Player.IsPlayerObject(c.hTarget))) look = -FlatUnit(c.vFaceDir);
    const int next = c.pointIndex + 1 < strpostac::kPoints ? c.pointIndex + 1 : strpostac::kPoints - 1;
    const Vec3 toNext = c.points[next] - c.vPos;
    const Vec3 move = FlatUnit(running ? c.vMoveDir : toNext);
    const Vec3 right = ERotation(look).right;

    if (!running && !c.bFleeing && c.pointIndex != 0) {
        bool blocked = false;
        for (const strpostac& o : m_Characters) {
            if (!o.IsLiving()) continue;
            const Vec3 to = o.vPos - c.vPos;
            if (Length(to) < kBlockRange && Dot(FlatUnit(to), move) >= kBlockCosine) blocked = true;
        }
        if (!blocked && c.bPartner && c.pActFaza->bot) {
            const Vec3 toPlayer{Player.Position().x - c.vPos.x, 0, Player.Position().z - c.vPos.z};
            if (Length(toPlayer) < kPartnerBlockRange && Dot(Normalize(toPlayer), move) > kBlockCosine) blocked = true;
        }
        if (blocked) {
            c.bMoving = false;
            FindPlaceFor(&c);
            SetFaza(&c, "bot_stoi", 0);
            return true;
        }
    }

    int direction = kDirForward;
    if (!running && !c.bFleeing) {
        const float along = Dot(look, move);
        if (along > kStraightCosine)
            direction = kDirBack;   // walking away from the target it faces
        else if (along < -kStraightCosine)
            direction = kDirForward;
        else
            direction = Dot(move, right) > 0 ? kDirLeft : kDirRight;
    }
    if (direction != c.botDir) refresh = true;
    c.botDir = direction;

    if (c.fNodeTime > kPoseTime || c.botPose < 0) {
        c.fNodeTime = 0;
        if (c.botPose < 0 || RandomInt() % 2 == 0) {
            const int r = RandomInt();
            const int table = c.fTargetDist < kNearTarget ? 0 : c.fTargetDist < kMiddleTarget ? 1 : 2;
            const int pose = running ? 0 : kPoseTables[table][r % 6];
            if (pose != c.botPose) refresh = true;
            c.botPose = pose;
        }
    }
    if (walk) {
        if (c.botPose != kStandingWalkPose) refresh = true;
        c.botPose = kStandingWalkPose;
    }

    if (refresh) {
        char name[64];
        BotAnimationName(running, c.botDir, c.botPose, name, sizeof name);
        StartLowerBody(c, name);
    }
    if (Multi.IsServer())
        Multi.SendBotMoveAnim(c.netId, c.botPose, direction, c.vPos, toNext, Multi.PlayerIndexOfObject(c.hTarget));
    return false;
}

void CPostacMgr::BotUpdate(strpostac* character) {
    NoteCall("CPostacMgr::BotUpdate");
    if (!character || character->bWaiting) return;
    strpostac& c = *character;
    const bool trace = GameSettings.Debug > 3;
    if (trace) Console.Print("BotUpdate");
    if (c.fUpperTimer >= 0) {
        const char* upper = c.bSeesTarget ? "gora_bron_oko" : "gora_bron_n";
        if (std::strcmp(upper, c.animBotUp) != 0) {
            Engine.SetAnimationLayer1(c.hObject, upper, true, kBlend);
            CopyText(c.animBotUp, sizeof c.animBotUp, upper);
            c.fUpperTimer = -kBlend;
            c.animBase[0] = 0;
        }
        if (!c.bFleeing) StartFlee(&c);
    }
    if (!c.bMoving) {
        const char* lower = c.botPose == 0 || c.botPose == kStandingWalkPose ? "dol_stoi" : "dol_kleczy";
        if (std::strcmp(lower, c.animBotDn) != 0) StartLowerBody(c, lower);
    }
    if (trace) Console.Print("wychodze z BotUpdate");
}

void CPostacMgr::MultiRuchBota(const BotMoveAnimRecord* record) {
    NoteCall("CPostacMgr::MultiRuchBota");
    if (!record) return;
    strpostac* bot = TakeBotMove(*this, record->netId, record->position, record->move, record->targetSlot);
    if (!bot) return;
    strpostac& c = *bot;
    c.botPose = record->pose;
    c.botDir = record->direction;
    // The same walk goes on; only a new gait, direction or pose starts again.
    char name[64];
    BotAnimationName(false, c.botDir, c.botPose, name, sizeof name);
    if (std::strcmp(name, c.animBotDn) != 0) {
        Engine.SetAnimationLayer2(c.hObject, name, true, kBlend);
        CopyText(c.animBotDn, sizeof c.animBotDn, name);
    }
    c.bMoving = true;
}

void CPostacMgr::ApplyBotMove(const BotMoveRecord* record) {
    NoteCall("CPostacMgr::ApplyBotMove");
    if (!record) return;
    if (strpostac* bot = TakeBotMove(*this, record->netId, record->position, record->move, record->targetSlot))
        bot->bMoving = true;
}

void CPostacMgr::UpdateBotMove(strpostac* character) {
    NoteCall("CPostacMgr::UpdateBotMove");
    if (!character || !character->IsLiving() || !character->bMoving) return;
    strpostac& c = *character;
    // The planted foot's slide: the route limits of a walk over the graph do
    // not hold for a move the server sent.
    UpdateFootsteps(&c);
    const float step = c.fStepLen;
    c.fSegPos = std::min(c.fSegPos + step, c.fBotDist);
    c.fBotTravelled += step;
    c.vPos = c.vBotStart + c.vMoveDir * c.fSegPos;
    if (c.fBotTravelled <= kBotOverrun * c.fBotDist) return;

    c.bMoving = false;
    c.animDn[0] = 0;
    if (c.pActFaza && c.pActFaza->bot)
        StartLowerBody(c, c.botPose == 0 || c.botPose == kStandingWalkPose ? "dol_stoi" : "dol_kleczy");
}
