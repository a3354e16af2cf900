// What the multiplayer overlay keeps between frames: the connection, time and
// team quads, the team numbers, the spawn hint and the scoreboard's rows.
#pragma once

struct MultiOverlay {
};
