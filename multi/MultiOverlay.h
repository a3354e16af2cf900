// What the multiplayer overlay keeps between frames: the connection, time and
// team quads, the team numbers, the spawn hint and the scoreboard's rows.
#pragma once
#include "render/EFont.h"
#include "render/ERect.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace overlay {

// A prebuilt text owned by the overlay: let go with the font's own call.
struct TextDeleter {
    void operator()(EText* text) const { EFont.DeleteText(text); }
};
using TextPtr = std::unique_ptr<EText, TextDeleter>;

// The whole part of a team score, safe for any float a peer may have sent.
inline int32_t WholeScore(float score) {
    if (!std::isfinite(score)) return 0;
    return int32_t(std::clamp(score, -1.0e9f, 1.0e9f));
}

// The time left as the overlay shows it: "MM:SS", or "HH:MM:SS" from an hour on.
void FormatTimeLeft(float seconds, char* out, size_t capacity);

}  // namespace overlay

struct MultiOverlay {
    static constexpr int kRows = 16;
    static constexpr int kTextBytes = 64;
    static constexpr uint32_t kNoSlot = 16;

    // The quads sit behind a pointer: a quad can be neither copied nor moved,
    // and a session's reset puts a fresh overlay in place. Made at world entry.
    struct Quads {
        ERect connection;          // the lost session's picture
        ERect time;                // under the time left
        ERect teams[2];            // team 0 then team 1: flags in map control, points in team points
        ERect headers[2];          // the scoreboard's frags and deaths columns
        ERect rows[kRows][2];      // each row's two backgrounds
        ERect shade;               // grey over the whole screen behind the scoreboard's texts
    };
    std::unique_ptr<Quads> quads;

    overlay::TextPtr timeText;
    char timeShown[kTextBytes] = "";
    overlay::TextPtr teamText[2];
    char teamShown[2][kTextBytes] = {};

    // One scoreboard row as last built: whose it is and what it shows.
    struct Row {
        uint32_t slot = kNoSlot;
        int32_t frags = 0;
        int32_t deaths = 0;
        overlay::TextPtr nameText, nameShadow, fragsText, fragsShadow, deathsText, deathsShadow;
    };
    Row rows[kRows];
    int rowCount = 0;
    bool rowsBuilt = false;       // the rows above are the ones on screen
    float top = 0.0f;             // pixels
};

class CMulti;

namespace overlay {

// The scoreboard's slots: the active and introduced players, most frags
// first, equal frags in slot order. Returns how many.
int ScoreboardOrder(const CMulti& multi, uint32_t out[MultiOverlay::kRows]);
// The game-over line naming the winning team and its score, with the team's
// colour; false (and an empty line) on a draw or outside the team modes.
bool WinnerLine(const CMulti& multi, char* out, size_t capacity, uint32_t* color);

}  // namespace overlay
