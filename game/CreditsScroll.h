// The credits as they rise up the screen, at the end of the campaign and on the
// menu's information page alike: the lines of MainGame's credits table, one
// below the other in one column, starting just below the screen and rising at
// a steady speed for as long as they are shown. Each screen draws a line its
// own way (its font, its render states).
#pragma once
#include "base/GameSettings.h"
#include "game/CMainGame.h"

#include <cstdint>

namespace credits {

inline constexpr float kStart = 768.0f;          // design units: the first line's top, just below the screen
inline constexpr float kSpeed = 16.0f;           // design units a second
inline constexpr float kLineStep = 32.0f;        // design units from one line's top to the next
inline constexpr float kAboveScreen = -64.0f;    // pixels: a line this far up is gone
inline constexpr float kColumn = 740.0f;         // design units: the lines are centred on it
inline constexpr uint32_t kColor = 0xFFBDDCF2;

// Calls drawLine(line, top) for each line with text whose top, in design units
// (`offset` is the first line's), is on the screen; then the list rises by
// what it rises in `seconds`, and keeps rising after its last line.
template <class DrawLine>
void DrawRising(float& offset, float seconds, DrawLine drawLine) {
    const float sy = Sy();
    for (int i = 0; i < CMainGame::kCreditsLines; ++i) {
        const char* line = MainGame.GetCreditsLine(i);
        const float top = offset + kLineStep * float(i);
        const float pixels = top * sy;
        if (!line[0] || pixels < kAboveScreen || pixels > 768.0f * sy) continue;
        drawLine(line, top);
    }
    offset -= kSpeed * seconds;
}

} // namespace credits
