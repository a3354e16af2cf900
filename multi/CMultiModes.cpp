// Game modes and scores: map control with its three flags, team points, the
// frag, score and time limits, the end of the game, the chat lines to the HUD
// and the team head counts the session announces.
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "platform/CheckedNumbers.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using overlay::WholeScore;
using wire::Built;

namespace {

constexpr int kMapControl = 2;
constexpr int kTeamPoints = 3;

// A capture value moves this much per second for each player in the flag's range.
constexpr float kCaptureRate = 0.1f;
// A held flag gives its team this much score per second at a full capture.
constexpr float kScoreRate = 0.25f;
constexpr float kFlagSendInterval = 0.2f;
// The flag model sinks this far into the ground when neutral and climbs back as
// the capture grows; it is moved only when it would go at least this far.
constexpr float kFlagSink = 64.0f;
constexpr float kFlagMoveStep = 2.0f;
constexpr uint32_t kFlagModelFlags = 145;
constexpr uint32_t kFlagModelFlags2 = 0x20000000;
constexpr const char* kFlagNames[CMulti::kFlags] = {"mc_flag0", "mc_flag1", "mc_flag2"};
constexpr const char* kFlagNeutral = "models\\!obiekty!\\multi_flaga_neutral\\multi_flaga_neutral.x";
constexpr const char* kFlagMercs = "models\\!obiekty!\\multi_flaga_merc\\multi_flaga_merc.x";
constexpr const char* kFlagMarines = "models\\!obiekty!\\multi_flaga_marine\\multi_flaga_marine.x";

int SignOf(float v) { return v < 0.0f ? -1 : v > 0.0f ? 1 : 0; }

}  // namespace


// --- map control -----------------------------------------------------------------

void CMulti::SetUpMapControl() {
    std::lock_guard lock(m_Lock);
    m_fFlagSendTimer = 0.0f;
    for (int i = 0; i < kFlags; ++i) {
        m_hFlags[i] = nullptr;
        m_hFlagModels[i] = nullptr;
        if (IsServer()) m_fCapture[i] = 0.0f;
        m_fLastSentCapture[i] = 9999.0f;
        m_vLastFlagModelPos[i] = {};
        m_iOwnerSign[i] = -2;   // no model yet: the first update makes one
    }
    m_fTeamScore[0] = m_fTeamScore[1] = 0.0f;
    // Engine names compare without case, as the world files write them either way.
    for (int i = 0; i < kFlags; ++i) m_hFlags[i] = Engine.FindObject(kFlagNames[i]);
}

void CMulti::UpdateMapControl() {
    if (m_iGameMode != kMapControl) return;
    TraceTechs("UpdateMapControl");
    std::lock_guard lock(m_Lock);
    const float dt = m_fFrameTime;
    if (IsServer()) {
        for (int s = 0; s < kMaxPlayers; ++s) {
            const strMultiPlayer& p = m_Players[s];
            if (!p.m_bActive || !p.m_bSpawned) continue;
            for (int i = 0; i < kFlags; ++i) {
                const HOBJECT flag = m_hFlags[i];
                if (!flag || Length(p.m_vReceivedPos - flag->m_vPosition) > flag->m_fRange) continue;
                const float toward = p.m_Team ? kCaptureRate : -kCaptureRate;
                m_fCapture[i] = std::clamp(m_fCapture[i] + toward * dt, -1.0f, 1.0f);
            }
        }
        m_fFlagSendTimer += dt;
        bool changed = false;
        for (int i = 0; i < kFlags; ++i) changed |= m_fCapture[i] != m_fLastSentCapture[i];
        if (changed && m_fFlagSendTimer > kFlagSendInterval) {
            m_fFlagSendTimer = 0.0f;
            Built m(M_FLAG_STATES);
            for (int i = 0; i < kFlags; ++i) {
                m_fLastSentCapture[i] = m_fCapture[i];
                m.out.WriteF32(m_fCapture[i]);
            }
            Post(Route::All, m.bytes, m.Size(), true, false);
        }
    }
    // The flag's look follows its owner on every peer.
    for (int i = 0; i < kFlags; ++i) {
        const HOBJECT flag = m_hFlags[i];
        if (!flag) continue;
        const int sign = SignOf(m_fCapture[i]);
        if (sign == m_iOwnerSign[i]) continue;
        m_iOwnerSign[i] = sign;
        DeleteLater(m_hFlagModels[i]);
        const char* model = sign < 0 ? kFlagMercs : sign > 0 ? kFlagMarines : kFlagNeutral;
        const Vec3 at = flag->m_vPosition;
        m_hFlagModels[i] = Engine.AddObjectFromFile(OT_SKINMESH, model, kFlagModelFlags, kFlagModelFlags2, &at, nullptr);
        m_vLastFlagModelPos[i] = at;
    }
    if (IsServer()) {
        const int32_t before[2] = {WholeScore(m_fTeamScore[0]), WholeScore(m_fTeamScore[1])};
        for (int i = 0; i < kFlags; ++i) {
            if (!m_hFlags[i] || m_fCapture[i] == 0.0f) continue;
            m_fTeamScore[m_fCapture[i] > 0.0f ? 1 : 0] += kScoreRate * std::fabs(m_fCapture[i]) * dt;
        }
        if (WholeScore(m_fTeamScore[0]) != before[0] || WholeScore(m_fTeamScore[1]) != before[1]) {
            const int32_t limit = m_Session.m_iScoreLimit;
            for (float& score : m_fTeamScore) {
                if (limit > 0 && WholeScore(score) >= limit) {
                    score = float(limit);
                    m_bGameOver = true;
                }
            }
            Built m(M_TEAM_SCORES);
            m.out.WriteF32(m_fTeamScore[0]);
            m.out.WriteF32(m_fTeamScore[1]);
            Post(Route::All, m.bytes, m.Size(), true, false);
        }
    }
    // The model climbs out of the ground as the capture grows.
    for (int i = 0; i < kFlags; ++i) {
        if (!m_hFlags[i] || !m_hFlagModels[i]) continue;
        Vec3 target = m_hFlags[i]->m_vPosition;
        target.y += kFlagSink * std::fabs(m_fCapture[i]) - kFlagSink;
        if (Length(target - m_vLastFlagModelPos[i]) < kFlagMoveStep) continue;
        Engine.SetObjectPosition(m_hFlagModels[i], &target);
        m_vLastFlagModelPos[i] = target;
    }
    TraceTechs("exiting UpdateMapControl");
}

// --- team points and head counts -------------------------------------------------

void CMulti::AddTeamPoints(int team, int change) {
    std::lock_guard lock(m_Lock);
    if (!IsServer() || m_iGameMode != kTeamPoints || team < 0 || team > 1) return;
    m_iTeamPoints[team] += change;
    const int32_t limit = m_Session.m_iScoreLimit;
    // Reaching the limit is not enough: the points must go past it.
    if (limit > 0 && m_iTeamPoints[team] > limit) {
        m_iTeamPoints[team] = limit;
        m_bGameOver = true;
    }
    Built m(M_TEAM_POINTS);
    m.out.WriteI32(m_iTeamPoints[0]);
    m.out.WriteI32(m_iTeamPoints[1]);
    Post(Route::All, m.bytes, m.Size(), true, false);
}

void CMulti::UpdateTeamHeadCounts() {
    std::lock_guard lock(m_Lock);
    int32_t count[2] = {0, 0};
    for (int s = 0; s < kMaxPlayers; ++s)
        if (m_Players[s].m_bActive) ++count[m_Players[s].m_Team ? 1 : 0];
    if (count[0] == m_iLastTeamCount[0] && count[1] == m_iLastTeamCount[1]) return;
    m_iLastTeamCount[0] = count[0];
    m_iLastTeamCount[1] = count[1];
    m_Session.m_iTeam1Players = count[1];
    m_Session.m_iTeam0Players = count[0];
    UpdateSessionDescription();
}

// --- time limit and the end of the game ------------------------------------------

void CMulti::UpdateTimeLimit() {
    std::lock_guard lock(m_Lock);
    // Counted here rather than where the time is drawn, so that a host whose
    // menu is open keeps its clients' clock going.
    if (!m_bTimeLimitActive || !m_bGameStarted) return;
    m_fSecondsLeft -= m_fFrameTime;
    if (m_fSecondsLeft < 0.0f || !std::isfinite(m_fSecondsLeft)) {
        m_fSecondsLeft = 0.0f;
        m_bGameOver = true;
    }
}

void CMulti::UpdateGameOver() {
    std::lock_guard lock(m_Lock);
    m_bGameOverHandled = true;
    m_bOwnAlive = false;
    if (m_hMultiCamera) {
        m_vDeathCamPos = m_hMultiCamera->m_vPosition;
        m_vDeathCamDir = m_hMultiCamera->m_Rotation.matrix.Row3(2);
    }
    if (IsServer()) {
        const Built m(M_GAME_OVER);
        Post(Route::All, m.bytes, m.Size(), true, false);
    }
}

// --- chat ------------------------------------------------------------------------

void CMulti::UpdateChatLines() {
    std::lock_guard lock(m_Lock);
    for (strChatLine& line : m_Chat) {
        if (!line.used) continue;
        Panel.AddMessage("ico_multi_say.tga", line.name, line.text);
        line = strChatLine();
    }
}

// --- receivers -------------------------------------------------------------------

void CMulti::ReceiveTimeLimit(const uint8_t* message, size_t size) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    const float seconds = in.ReadF32();
    if (!std::isfinite(seconds)) {
        RefuseMessage(message, size, 0, "the time left is not a number");
        return;
    }
    m_bTimeLimitActive = true;
    m_fSecondsLeft = std::max(seconds, 0.0f);
}

void CMulti::ReceiveGameOver(const uint8_t* /*message*/, size_t /*size*/) { m_bGameOver = true; }

void CMulti::ReceiveGameStarted(const uint8_t* /*message*/, size_t /*size*/) {
    m_bGameStarted = true;
    if (IsServer()) m_Session.m_bGameStarted = 1;
}

void CMulti::ReceiveFlagStates(const uint8_t* message, size_t size) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    float values[kFlags];
    for (float& v : values) v = in.ReadF32();
    if (!plat::AllFinite({values[0], values[1], values[2]})) {
        RefuseMessage(message, size, 0, "a flag's capture is not a number");
        return;
    }
    for (int i = 0; i < kFlags; ++i) m_fCapture[i] = std::clamp(values[i], -1.0f, 1.0f);
}

void CMulti::ReceiveTeamScores(const uint8_t* message, size_t size) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    const float team0 = in.ReadF32();
    const float team1 = in.ReadF32();
    if (!plat::AllFinite({team0, team1})) {
        RefuseMessage(message, size, 0, "a team's score is not a number");
        return;
    }
    m_fTeamScore[0] = team0;
    m_fTeamScore[1] = team1;
}

void CMulti::ReceiveTeamPoints(const uint8_t* message, size_t size) {
    plat::ByteReader in(message, size);
    in.Skip(1);
    m_iTeamPoints[0] = in.ReadI32();
    m_iTeamPoints[1] = in.ReadI32();
}
