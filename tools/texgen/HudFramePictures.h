// The pictures of the HUD's frame and status for both heroes: the health panel
// with its gauge in two parts, the ammunition panel, the use, use-refused and
// pickup icons, the medkit pips, the battery with its level and the grenade
// pip, and the event icons of multiplayer messages. The game tints them with
// the hero's HUD colour, most of them at twice the texture's brightness, so the
// shapes are mid grey (0x80, full tint once doubled) on a clear background.
#pragma once
#include "tools/texgen/SampleTextures.h"

#include <vector>

namespace texgen {

// The gauge pictures are 256 rows tall; the full-health row and the empty
// one of the first and the second hero.
constexpr int kGaugeTopFirstHero = 48;
constexpr int kGaugeTopSecondHero = 49;
constexpr int kGaugeBottom = 243;
// The grey the tinted shapes are drawn in.
constexpr uint32_t kHudGrey = 0xFF808080;

std::vector<SampleTexture> HudFramePictures();

} // namespace texgen
