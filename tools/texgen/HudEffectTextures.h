// The HUD's effect and icon pictures, drawn in code: blood on the screen, the
// hit's direction, rain and snow drops on the lens, the sniper and zoom
// scopes with the range arrow and the dial, the radar disc and its pointer,
// the marks over characters and flags and the death screen. The HUD tints
// most of them by the colour it draws them in, so they are white where they
// show and carry their shape in alpha.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <vector>

namespace texgen {

std::vector<SampleTexture> HudEffectTextures();

} // namespace texgen
