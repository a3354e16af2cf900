// What the HUD's source files share: the fonts it draws with and the small
// colour sums its elements repeat (the layout factors are base/GameSettings.h's).
#pragma once
#include "base/GameSettings.h"
#include "render/EFont.h"

#include <cmath>
#include <cstdint>

namespace panel_detail {

inline constexpr unsigned kHandFont = 1;   // pickup numbers, prompts
inline constexpr unsigned kNeatFont = 2;   // everything else
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kOpaqueBlack = 0xFF000000;

// A message's brightness for its fade f (0..1): bright for most of its life,
// dropping quickly at the end.
inline uint32_t FadeBrightness(float f) {
    if (f <= 0.0f) return 0;
    return uint32_t(255.0f * std::sqrt(std::sqrt(f > 1.0f ? 1.0f : f)));
}
// b in all four bytes: white fading to transparent black.
inline uint32_t Grey(uint32_t b) { return b << 24 | b << 16 | b << 8 | b; }
inline uint32_t Rgb(uint32_t color) { return color & 0x00FFFFFFu; }

// Deletes a prebuilt text and forgets it.
inline void DropText(EText*& text) {
    if (text) EFont.DeleteText(text);
    text = nullptr;
}

} // namespace panel_detail
