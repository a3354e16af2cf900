// The multiplayer overlay drawn over the game after the HUD: the connection
// picture of a lost session, the time left, the team numbers, the spawn hint
// and the scoreboard.
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"

#include <cstring>

using wire::Built;

// PENDING: everything below is built by the overlay's work.
void CMulti::Render() { NoteCall("CMulti::Render"); }
void CMulti::CreateTeamIcons() {}
void CMulti::CreateConnectionQuad() {}
void CMulti::ReleaseOverlay() {}
