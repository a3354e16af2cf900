// Game modes and scores: map control with its three flags, team points, the
// frag, score and time limits, the end of the game, the chat lines to the HUD
// and the team head counts the session announces.
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"

#include <cstring>

using wire::Built;

// PENDING: everything below is built by the game modes' work.
void CMulti::AddTeamPoints(int /*team*/, int /*change*/) {}
void CMulti::SetUpMapControl() {}
void CMulti::UpdateGameOver() {}
void CMulti::UpdateTimeLimit() {}
void CMulti::UpdateMapControl() {}
void CMulti::UpdateChatLines() {}
void CMulti::UpdateTeamHeadCounts() {}
void CMulti::ReceiveTimeLimit(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveGameOver(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveGameStarted(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveFlagStates(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveTeamScores(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceiveTeamPoints(const uint8_t* /*message*/, size_t /*size*/) {}
