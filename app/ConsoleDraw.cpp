// The console's frame step: the newest lines drawn in the top-left corner, and
// the cheats a multiplayer session switches off.
#include "base/Console.h"

#include "base/GameSettings.h"
#include "multi/CMulti.h"
#include "render/EFont.h"

#include <cstring>
#include <mutex>

void Console::Render() {
    const int n = numconsolelines > kLines ? kLines : numconsolelines;
    if (n >= 1) {
        // The lines are copied under the lock and drawn outside it: the console
        // lock stays innermost and is never held across device calls.
        char lines[kLines][kLineBytes];
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            std::memcpy(lines, m_Lines[kLines - n], sizeof lines[0] * size_t(n));
        }
        const int h = int(21.0f * GameSettings.m_fScaleY);
        EFont.SetRenderStates();
        for (int i = 0; i < n; ++i) {
            const float y = float(i * h);
            EFont.DrawText(lines[i], 3.0f, y + 1.0f, kShadowColor, 0, 1.0f, false, false);
            EFont.DrawText(lines[i], 2.0f, y, kTextColor, 0, 1.0f, false, false);
        }
        EFont.RestoreRenderStates();
    }

    // In a multiplayer session the cheats cannot stay on.
    if (!Multi.IsSinglePlayer()) {
        GameSettings.NoClip = false;
        GameSettings.m_bWireframe = false;
        if (Multi.GameMode() > 1) GameSettings.God = false;
    }
}
