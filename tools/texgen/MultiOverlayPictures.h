// The multiplayer overlay's pictures: the lost-connection sign, the clock
// under the time left, the team quads of the flag and team-points games (a
// flag or a star in the team's colour), the scoreboard's column heads and its
// two row backings. The clock is tinted with the HUD's text colour, so it is
// white; the rest is drawn in its own colours.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <cstdint>
#include <vector>

namespace texgen {

// The teams' colours, as the flags show them too.
constexpr uint32_t kMercsRed = 0xFF8E0808;
constexpr uint32_t kMarinesBlue = 0xFF0C7FBA;

// Every picture under "misc/".
std::vector<SampleTexture> MultiOverlayPictures();

} // namespace texgen
