// The multiplayer overlay drawn over the game after the HUD: the connection
// picture of a lost session, the time left, the team numbers, the spawn hint
// and the scoreboard.
#include "base/CallNotes.h"
#include "multi/CMulti.h"
#include "multi/MultiInternal.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using overlay::TextPtr;
using overlay::WholeScore;

namespace {

// The two values of the game mode with teams. The team icons and numbers, the scoreboard and the
// winner line exist for these two modes and are skipped in others.
constexpr int kMapControl = 2;
constexpr int kTeamPoints = 3;
constexpr unsigned kFont = 2;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kShade = 0x80808080;
// Indexed by team number, as WinnerLine does with the winner. The top byte is alpha, then red,
// green and blue, so team 0 is dark red and team 1 blue.
constexpr uint32_t kTeamColor[2] = {0xFF8E0808, 0xFF0C7FBA};
// The key-binding action that shows the scoreboard while held.
constexpr int kActionScoreboard = 69;
// Used both to measure and to create the texts of the rows. The two must agree, or the
// right-aligned names and the centred numbers shift.
constexpr float kRowTextSize = 1.1f;

float ScreenW() { return float(GameSettings.screenwidth); }
float ScreenH() { return float(GameSettings.screenheight); }

// Makes the set of quads on first use, so callers need no null check. The reference holds until
// ReleaseOverlay replaces the overlay; don't keep it past the lock.
MultiOverlay::Quads& QuadsOf(MultiOverlay& o) {
    if (!o.quads) o.quads = std::make_unique<MultiOverlay::Quads>();
    return *o.quads;
}

// The returned pointer owns the text, so assigning it to a member also lets go of the text held
// there before.
TextPtr MakeText(const char* s, float x, float y, uint32_t color, float size) {
    return TextPtr(EFont.CreateText(s, x, y, color, kFont, size));
}

void Draw(const TextPtr& text) {
    if (text) EFont.RenderText(text.get());
}

// The team numbers in the corner of their quads: the whole score in map
// control, the points in team points.
void RenderTeamNumbers(const CMulti& m, MultiOverlay& o) {
    const float sx = Sx(), sy = Sy();
    for (int team = 0; team < 2; ++team) {
        char text[MultiOverlay::kTextBytes];
        const int32_t value = m.GameMode() == kMapControl ? WholeScore(MultiInternal::TeamScore(m, team))
                                                          : MultiInternal::TeamPoints(m, team);
        std::snprintf(text, sizeof text, "%i", int(value));
        // A text is made again when its string differs from the one shown; in other frames the
        // kept text is drawn.
        if (!o.teamText[team] || std::strcmp(text, o.teamShown[team]) != 0) {
            const float w = EFont.GetTextWidth(text, kFont, 1.0f);
            // Right-aligned: the icon from CreateTeamIcons spans 896 to 992, and the number ends 8
            // units inside its right edge, at 984. A wider number grows to the left.
            const float x = (896 + 96 - 8) * sx - w;
            // Four units below the tops of the two icons, which CreateTeamIcons puts at 200 and
            // 264. Move the icons and these together.
            const float y = (team == 0 ? 204 : 268) * sy;
            o.teamText[team] = MakeText(text, x, y, kWhite, 1.0f);
            CopyText(o.teamShown[team], sizeof o.teamShown[team], text);
        }
        Draw(o.teamText[team]);
    }
}

void RenderTimeLeft(const CMulti& m, MultiOverlay& o) {
    char text[MultiOverlay::kTextBytes];
    overlay::FormatTimeLeft(MultiInternal::SecondsLeft(m), text, sizeof text);
    // FormatTimeLeft gives whole seconds, so the string, and with it the text, stays the same for
    // many frames.
    if (!o.timeText || std::strcmp(text, o.timeShown) != 0) {
        const float w = EFont.GetTextWidth(text, kFont, 1.0f);
        // The colour is fixed when the text is made; a new panel colour reaches the digits with
        // the next change of the string, while Render recolours the icon each frame.
        o.timeText = MakeText(text, (ScreenW() - w) / 2, 720 * Sy(), Panel.TextColor(), 1.0f);
        CopyText(o.timeShown, sizeof o.timeShown, text);
    }
    Draw(o.timeText);
}

// Rebuilds the rows' quads and texts for this order of slots.
void BuildScoreboard(const CMulti& m, MultiOverlay& o, const uint32_t* order, int n) {
    MultiOverlay::Quads& q = QuadsOf(o);
    const float sx = Sx(), sy = Sy(), W = ScreenW();
    const float h = 32 * sy, column = 96 * sx;
    // Set together with the rows below: RenderScoreboard compares against rowCount and the stored
    // rows to decide whether to build again.
    o.rowCount = n;
    o.rowsBuilt = true;
    // A quarter of the height that the header and n rows leave free. With a height of 768 and 7
    // players: (768 - 32 * 8) / 4 = 128. It depends on n, so the headers must be placed again as
    // well.
    o.top = (ScreenH() - 32.0f * float(n + 1)) / 4.0f;
    const float top = o.top;
    q.headers[0].Release();
    q.headers[1].Release();
    q.headers[0].Create("ico_multi_tab_frags.tga", W / 2, top - h / 2, W / 2 + column, top + h, kWhite);
    q.headers[1].Create("ico_multi_tab_deaths.tga", W / 2 + column, top - h / 2, W / 2 + 2 * column, top + h, kWhite);
    // Runs over all rows, not just the first n, so that rows of players who have left lose their
    // quads and texts.
    for (int i = 0; i < MultiOverlay::kRows; ++i) {
        MultiOverlay::Row& row = o.rows[i];
        q.rows[i][0].Release();
        q.rows[i][1].Release();
        // Assigning an empty row lets its old texts go.
        row = MultiOverlay::Row();
        if (i >= n) continue;
        const strMultiPlayer& p = m.PlayerRecord(order[i]);
        // Slot, frags and deaths are what RenderScoreboard compares to notice a change, so they
        // must be the values the texts are made from.
        row.slot = order[i];
        row.frags = p.m_iFrags;
        row.deaths = p.m_iDeaths;
        // Row 0 starts where the header pictures end, at top + h.
        const float y = top + h + h * float(i);
        const char* back = i % 2 == 0 ? "ico_multi_b1.tga" : "ico_multi_b0.tga";
        // The left strip carries the name, the right one lies under both header columns. They
        // leave 4 units free at the middle of the screen, and 2 units above each row.
        q.rows[i][0].Create(back, W / 2 - 400 * sx, y + 2 * sx, W / 2 - 2 * sx, y + h, kWhite);
        q.rows[i][1].Create(back, W / 2 + 2 * sx, y + 2 * sx, W / 2 + 2 * column, y + h, kWhite);
        char frags[16], deaths[16];
        std::snprintf(frags, sizeof frags, "%i", int(p.m_iFrags));
        std::snprintf(deaths, sizeof deaths, "%i", int(p.m_iDeaths));
        const float shadow = 2 * sx;
        // The name ends 12 units left of the middle, however long it is.
        const float nameX = W / 2 - 12 * sx - EFont.GetTextWidth(p.m_szName, kFont, kRowTextSize);
        // Centred in its column: the middle of the frags column is 48 units right of the screen's
        // middle, that of the deaths column 144.
        const float fragsX = W / 2 + column / 2 - EFont.GetTextWidth(frags, kFont, kRowTextSize) / 2;
        const float deathsX = W / 2 + column * 1.5f - EFont.GetTextWidth(deaths, kFont, kRowTextSize) / 2;
        // Each shadow is a text of its own, moved right and down, and must be drawn before the
        // white text it belongs to.
        row.nameShadow = MakeText(p.m_szName, nameX + shadow, y + shadow, kBlack, kRowTextSize);
        row.nameText = MakeText(p.m_szName, nameX, y, kWhite, kRowTextSize);
        row.fragsShadow = MakeText(frags, fragsX + shadow, y + shadow, kBlack, kRowTextSize);
        row.fragsText = MakeText(frags, fragsX, y, kWhite, kRowTextSize);
        row.deathsShadow = MakeText(deaths, deathsX + shadow, y + shadow, kBlack, kRowTextSize);
        row.deathsText = MakeText(deaths, deathsX, y, kWhite, kRowTextSize);
    }
}

void RenderScoreboard(const CMulti& m, MultiOverlay& o) {
    if (m.GameMode() != kMapControl && m.GameMode() != kTeamPoints) return;
    uint32_t order[MultiOverlay::kRows];
    const int n = overlay::ScoreboardOrder(m, order);
    // A different count settles it at once and the loop is skipped. Otherwise both sides have n
    // rows and are compared one by one, so a mere swap of places also counts.
    bool changed = n != o.rowCount;
    for (int i = 0; i < n && !changed; ++i) {
        const MultiOverlay::Row& row = o.rows[i];
        const strMultiPlayer& p = m.PlayerRecord(order[i]);
        changed = row.slot != order[i] || row.frags != p.m_iFrags || row.deaths != p.m_iDeaths;
    }
    // A missing picture must not make the rows again every frame.
    if (changed || !o.rowsBuilt) BuildScoreboard(m, o, order, n);
    MultiOverlay::Quads& q = QuadsOf(o);

    // The states set through one quad serve for all quads drawn until the restore below.
    q.headers[0].SetRenderStates(false);
    q.headers[0].Render();
    q.headers[1].Render();
    for (int i = 0; i < o.rowCount; ++i) {
        q.rows[i][0].Render();
        q.rows[i][1].Render();
    }
    // Made when the scoreboard is first shown, then kept. It covers the screen after the row quads
    // and before the texts, so it shades the rows but not the writing.
    if (!q.shade.IsCreated()) q.shade.Create("siberia_bialy.tga", 0, 0, ScreenW(), ScreenH(), kShade);
    q.shade.Render();
    q.headers[0].RestoreRenderStates();

    EFont.SetRenderStates();
    // The winner stands at the height of the header pictures, to their left. On a draw WinnerLine
    // returns false and the place stays empty.
    if (m.IsGameOver()) {
        char line[160];
        uint32_t color = kWhite;
        if (overlay::WinnerLine(m, line, sizeof line, &color)) {
            const float sx = Sx();
            EFont.DrawText(line, 122 * sx, o.top + 2 * sx, kBlack, kFont, 1.0f, false, false);
            EFont.DrawText(line, 120 * sx, o.top, color, kFont, 1.0f, false, false);
        }
    }
    for (int i = 0; i < o.rowCount; ++i) {
        const MultiOverlay::Row& row = o.rows[i];
        Draw(row.nameShadow);
        Draw(row.nameText);
        Draw(row.fragsShadow);
        Draw(row.fragsText);
        Draw(row.deathsShadow);
        Draw(row.deathsText);
    }
    EFont.RestoreRenderStates();
}

}  // namespace

namespace overlay {

// Times that are not finite count as 0 and others are kept within 0 to 359999, which is 99:59:59,
// so the hours fit two digits.
void FormatTimeLeft(float seconds, char* out, size_t capacity) {
    // A whole second is shown until it has passed completely.
    const float s = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 359999.0f) : 0.0f;
    // Rounding up makes 59.2 seconds show as 01:00, and 00:00 appears when nothing is left.
    const int total = int(std::ceil(s));
    // For 3725 seconds: 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as 01:02:05.
    const int hours = total / 3600, minutes = total / 60 % 60, secs = total % 60;
    // The two-digit helper keeps one buffer per thread: copy each part out.
    char h[8], mi[8], se[8];
    CopyText(h, sizeof h, FormatTwoDigits(hours));
    CopyText(mi, sizeof mi, FormatTwoDigits(minutes));
    CopyText(se, sizeof se, FormatTwoDigits(secs));
    if (hours > 0)
        std::snprintf(out, capacity, "%s:%s:%s", h, mi, se);
    else
        std::snprintf(out, capacity, "%s:%s", mi, se);
}

// Fills out with the slots of active, introduced players, most frags first, and returns how many
// there are. Slots 0, 1 and 2 with 3, 5 and 3 frags give 1, 0, 2. Entries past the count are not
// written.
int ScoreboardOrder(const CMulti& m, uint32_t out[MultiOverlay::kRows]) {
    int n = 0;
    for (uint32_t s = 0; s < uint32_t(CMulti::kMaxPlayers); ++s)
        if (m.PlayerRecord(s).m_bActive && m.PlayerRecord(s).m_bIntroduced) out[n++] = s;
    // Equal frags keep the order of their slots.
    std::stable_sort(out, out + n,
                     [&](uint32_t a, uint32_t b) { return m.PlayerRecord(a).m_iFrags > m.PlayerRecord(b).m_iFrags; });
    return n;
}

// Returns false on a draw or in a mode without teams; out is then an empty string and color is
// left as it was.
bool WinnerLine(const CMulti& m, char* out, size_t capacity, uint32_t* color) {
    out[0] = 0;
    int32_t score[2];
    if (m.GameMode() == kMapControl) {
        score[0] = WholeScore(MultiInternal::TeamScore(m, 0));
        score[1] = WholeScore(MultiInternal::TeamScore(m, 1));
        // The exact scores are compared, not the whole ones, so two teams that show the same
        // number can still have a winner. The choice of team1 below uses the exact scores for the
        // same reason.
        if (MultiInternal::TeamScore(m, 0) == MultiInternal::TeamScore(m, 1)) return false;
    } else if (m.GameMode() == kTeamPoints) {
        score[0] = MultiInternal::TeamPoints(m, 0);
        score[1] = MultiInternal::TeamPoints(m, 1);
        if (score[0] == score[1]) return false;
    } else {
        return false;
    }
    const bool team1 = m.GameMode() == kMapControl ? MultiInternal::TeamScore(m, 1) > MultiInternal::TeamScore(m, 0)
                                                   : score[1] > score[0];
    const int winner = team1 ? 1 : 0;
    // Each text key lookup may share a buffer: copy them out before formatting.
    char team[64], wins[64], label[64];
    CopyText(team, sizeof team, TextKeys.GetText(team1 ? ">MP05" : ">MP06"));
    CopyText(wins, sizeof wins, TextKeys.GetText(">MP07"));
    CopyText(label, sizeof label, TextKeys.GetText(">MP04"));
    std::snprintf(out, capacity, "%s %s! %s: %i", team, wins, label, int(score[winner]));
    // The caller may pass null when it has no use for the colour.
    if (color) *color = kTeamColor[winner];
    return true;
}

}  // namespace overlay

void CMulti::Render() {
    NoteCall("CMulti::Render");
    if (IsSinglePlayer()) return;
    // Held through the whole drawing, because CreateTeamIcons, CreateConnectionQuad and
    // ReleaseOverlay replace the quads and texts under the same lock.
    std::lock_guard lock(m_Lock);
    MultiOverlay& o = m_Overlay;
    MultiOverlay::Quads& q = QuadsOf(o);
    const bool teams = m_iGameMode == kMapControl || m_iGameMode == kTeamPoints;

    // Needed even when the connection picture itself is not drawn: the time and team quads rely on
    // these states too.
    q.connection.SetRenderStates(false);
    if (m_bSessionLost) q.connection.Render();
    if (m_bTimeLimitActive) {
        q.time.SetColor(Panel.TextColor());
        q.time.Render();
    }
    if (teams) {
        q.teams[0].Render();
        q.teams[1].Render();
    }
    q.connection.RestoreRenderStates();

    // Texts come after the quads, so the numbers lie on top of their icons.
    EFont.SetRenderStates();
    if (m_bTimeLimitActive) RenderTimeLeft(*this, o);
    if (teams) RenderTeamNumbers(*this, o);
    // Before the first spawn: how to come into the game.
    if (!IsOwnPlayerAlive() && m_bGameStarted && !PlayerStatus.m_bDead)
        EFont.DrawText(TextKeys.GetText(">G11"), 512 * Sx(), 400 * Sy(), kWhite, kFont, 1.0f, true, false);
    EFont.RestoreRenderStates();

    // Last, so the scoreboard covers the rest of the overlay, and after the restore, since it sets
    // and restores states of its own.
    if (CmdMgr.IsActionDown(kActionScoreboard, 0) || m_bGameOver) RenderScoreboard(*this, o);
}

void CMulti::CreateTeamIcons() {
    std::lock_guard lock(m_Lock);
    MultiOverlay::Quads& q = QuadsOf(m_Overlay);
    const float sx = Sx(), sy = Sy();
    q.time.Release();
    // Centred on 512. RenderTimeLeft writes at 720, inside this picture.
    q.time.Create("ico_multi_tab_time.tga", 448 * sx, 700 * sy, 576 * sx, 776 * sy, Panel.TextColor());
    q.teams[0].Release();
    q.teams[1].Release();
    const char* icons[2] = {nullptr, nullptr};
    if (m_iGameMode == kMapControl) {
        icons[0] = "ico_multi_flag_mercs.tga";
        icons[1] = "ico_multi_flag_marines.tga";
    } else if (m_iGameMode == kTeamPoints) {
        icons[0] = "ico_multi_points_mercs.tga";
        icons[1] = "ico_multi_points_marines.tga";
    }
    // In modes without teams both quads stay released, and Render does not draw them.
    if (!icons[0]) return;
    q.teams[0].Create(icons[0], 896 * sx, 200 * sy, 992 * sx, 248 * sy, kWhite);
    q.teams[1].Create(icons[1], 896 * sx, 264 * sy, 992 * sx, 312 * sy, kWhite);
}

void CMulti::CreateConnectionQuad() {
    std::lock_guard lock(m_Lock);
    MultiOverlay::Quads& q = QuadsOf(m_Overlay);
    const float w = 128 * Sx(), h = 64 * Sy();
    // The top edge lies half the picture's height below the middle of the screen: with 768 and 64
    // it runs from 416 to 480.
    const float x = (ScreenW() - w) / 2, y = (ScreenH() + h) / 2;
    q.connection.Release();
    q.connection.Create("ico_multi_connection.tga", x, y, x + w, y + h, kWhite);
}

// The time and team texts come back by themselves when next drawn; the icons need CreateTeamIcons
// and CreateConnectionQuad again.
void CMulti::ReleaseOverlay() {
    std::lock_guard lock(m_Lock);
    // The quads let their buffers go as they are destroyed, the texts with their owners.
    m_Overlay = MultiOverlay();
}
