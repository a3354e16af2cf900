// Pages 2, 12, 13, 14, 15, 19 and 20: the multiplayer lobby. The player's
// profile, the host's settings, the server list with the details of each host
// that answered, and the start of hosting or joining.
#include "ui/CMenu.h"

#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CBronie.h"
#include "game/CItemMgr.h"
#include "game/PlayerStatus.h"
#include "platform/Cp1250.h"
#include "render/EFont.h"
#include "ui/Panel.h"

#include <cstdio>
#include <mutex>

namespace {

constexpr uint32_t kListColor = 0xFFC0FFFF;      // title, selected row and details
constexpr uint32_t kRowColor = 0xFF808080;       // the other rows
constexpr uint32_t kSwatchFrameColor = 0xFF808080;
constexpr int kListFont = 2;
constexpr int kDetailsFont = 1;
constexpr int kDrawnRows = 5;
// One row more than is drawn answers a click: the list has always done so.
constexpr int kClickableRows = 6;
constexpr float kRowPitch = 28.0f;
constexpr float kSwatchPitch = 46.0f;
constexpr float kSwatchSize = 32.0f;
constexpr int kLineBytes = 256;

const char* Text(const char* label) { return TextKeys.GetText(label); }

const char* ModeText(int32_t mode) {
    static constexpr const char* kModes[CMenu::kWorldLists] = {">MPM0", ">MPM1", ">MPM2", ">MPM3"};
    return Text(mode >= 0 && mode < CMenu::kWorldLists ? kModes[mode] : kModes[0]);
}

// The limit entry's text: no limit, or the table's value.
void LimitText(char (&out)[16], const int32_t* values, int32_t index) {
    if (index == 0) CopyText(out, sizeof out, Text(">MNo"));
    else std::snprintf(out, sizeof out, "%d", values[index]);
}

// What the state line of the server list says of a host's session.
const char* HostStateLabel(const strMultiSession& host) {
    const bool full = host.m_iCurrentPlayers >= host.m_iMaxPlayers;
    switch (host.m_iGameMode) {
    case 0:
        return host.m_iCurrentPlayers > 1 || host.m_bGameStarted ? ">MPClosed" : ">MPWaiting";
    case 1:
        if (host.m_bGameStarted) return ">MPClosed";
        return full ? ">MPClosedL" : ">MPWaiting";
    default:
        return full ? ">MPClosedL" : ">MPOnline";
    }
}

// A hero game takes players until it starts; a team game at any time; neither
// takes more than its maximum.
bool CanJoin(const strMultiSession& host) {
    return (!host.m_bGameStarted || host.m_iGameMode > 1) && host.m_iCurrentPlayers < host.m_iMaxPlayers;
}

// The host's session as the list holds it, copied under the list's lock;
// false when the list has no such host.
bool CopyHost(uint32_t index, strMultiSession& out) {
    const auto lock = Multi.LockTables();
    if (Multi.HostCount() <= 0 || index >= uint32_t(Multi.HostCount()) || index >= uint32_t(CMulti::kMaxHosts))
        return false;
    out = Multi.Host(int(index)).session;
    return true;
}

// The player leaves whatever the last game left in hand and in the world.
void ClearWeaponsAndItems() {
    Bronie.m_pCurrentWeapon = nullptr;
    ItemMgr.RemoveAllItems();
    Bronie.ResetWeapons();
}

// Joining starts from the profile as its file holds it, and takes the
// host's game mode as this machine's own.
void TakeProfileAndMode(CMenu& menu, const strMultiSession& host) {
    Multi.LoadPlayerProfile();
    Multi.GetPlayerProfile(&menu.m_Profile);
    Multi.SetSessionGameMode(host.m_iGameMode);
}

// The joiner's profile chosen: the menu goes, the profile is kept and the
// selected host's world starts.
void JoinSelectedHost(CMenu& menu) {
    menu.Off();
    Multi.SetPlayerProfile(&menu.m_Profile);
    Multi.SavePlayerProfile();
    Multi.JoinServer(int(menu.m_iSelectedHost));
    Multi.SetMatchWaiting();
    ClearWeaponsAndItems();
}

} // namespace

// ---- page 2, multiplayer ----

void CMenu::BuildMultiplayerPage() {
    Multi.LoadPlayerProfile();
    Multi.GetPlayerProfile(&m_Profile);
    AddEntry(kButton, Text(">MPHostGame"), 150, 200, 1.0f, false, 0, false, false, false);
    AddEntry(kButton, Text(">MPJoinGame"), 150, 256, 1.0f, false, 1, false, false, false);
    AddEntry(kButton, Text(">MPSettings"), 150, 312, 1.0f, false, 2, false, false, false);
    AddEntry(kButton, Text(">MMBack"), 150, 536, 1.0f, false, 5, false, false, false);
}

void CMenu::OnMultiplayerRelease(int id) {
    switch (id) {
    case 0: GoToPage(kPageHostSettings, true); break;
    case 1: GoToPage(kPageJoin, true); break;
    case 2: GoToPage(kPagePlayerSettings, true); break;
    case 3: GoToPage(kPageMain, true); break;
    default: break;
    }
}

// ---- page 12, host settings ----

namespace {

// The name shown for a world of a mode's list ("" past its end).
const char* WorldName(const CMenu& menu, int32_t mode, int32_t index) {
    if (mode < 0 || mode >= CMenu::kWorldLists || index < 0 || index >= menu.m_WorldCounts[mode]) return "";
    return menu.m_WorldLists[mode][2 * index];
}

} // namespace

void CMenu::BuildHostSettingsPage() {
    m_iGameMode = 0;
    m_iSelectedWorld = 0;
    m_iTeamChoice = 1;
    m_iTimeLimit = m_iFragLimit = m_iScoreLimit = 0;
    // Hosting needs a world: with the mode's list empty the button stays grey.
    AddEntry(kButton, Text(">MMBack"), 150, 536, 1.0f, false, 5, false, false, false);
    AddEntry(kButton, Text(">MPChoose"), 680, 536, 1.0f, false, 0, m_WorldCounts[0] == 0, false, false);
    AddEntry(kLabel, Text(">MPMode"), 390, 256, 1.0f, false, -1, false, true, false);
    AddEntry(kButton, ModeText(0), 454, 256, 1.0f, false, -1, false, false, false);
    AddEntry(kLabel, Text(">MPLvl"), 390, 288, 1.0f, false, -1, false, true, false);
    AddEntry(kButton, WorldName(*this, 0, 0), 454, 288, 1.0f, false, -1, false, false, false);
    AddEntry(kLabel, Text(">MP17"), 390, 336, 1.0f, false, -1, false, true, false);
    AddEntry(kButton, Text(">MNo"), 454, 336, 1.0f, false, -1, true, false, false);
    AddEntry(kLabel, Text(">MP16"), 390, 368, 1.0f, false, -1, false, true, false);
    AddEntry(kButton, Text(">MNo"), 454, 368, 1.0f, false, -1, true, false, false);
    AddEntry(kLabel, Text(">MP18"), 390, 400, 1.0f, false, -1, false, true, false);
    AddEntry(kButton, Text(">MNo"), 454, 400, 1.0f, false, -1, true, false, false);
}

void CMenu::OnHostSettingsRelease(int id) {
    char text[16];
    switch (id) {
    case 0:
        GoToPage(kPageMultiplayer, true);
        break;
    case 1:
        GoToPage(m_iGameMode > 1 ? kPageHostTeam : kPageHostHero, true);
        break;
    case 3:
        m_iGameMode = (m_iGameMode + 1) % kWorldLists;
        SetEntryText(3, ModeText(m_iGameMode), false, false);
        m_iSelectedWorld = 0;
        SetEntryText(5, WorldName(*this, m_iGameMode, 0), false, false);
        if (m_iGameMode <= 1) {
            // Hero games have no limits and no teams.
            for (int limit : {7, 9, 11}) SetEntryText(limit, Text(">MNo"), false, true);
            m_iTeamChoice = 1;
            m_iTimeLimit = m_iFragLimit = m_iScoreLimit = 0;
        } else if (m_iGameMode == 2) {
            for (int limit : {7, 9, 11}) SetEntryText(limit, Text(">MNo"), false, false);
        }
        SetEntryText(1, Text(">MPChoose"), false, m_WorldCounts[m_iGameMode] == 0);
        break;
    case 5:
        if (++m_iSelectedWorld >= m_WorldCounts[m_iGameMode]) m_iSelectedWorld = 0;
        SetEntryText(5, WorldName(*this, m_iGameMode, m_iSelectedWorld), false, false);
        break;
    case 7:
        m_iTimeLimit = (m_iTimeLimit + 1) % kTimeLimits;
        LimitText(text, kTimeLimitValues, m_iTimeLimit);
        SetEntryText(7, text, false, false);
        break;
    case 9:
        m_iFragLimit = (m_iFragLimit + 1) % kScoreLimits;
        LimitText(text, kFragLimitValues, m_iFragLimit);
        SetEntryText(9, text, false, false);
        break;
    case 11:
        m_iScoreLimit = (m_iScoreLimit + 1) % kScoreLimits;
        LimitText(text, kScoreLimitValues, m_iScoreLimit);
        SetEntryText(11, text, false, false);
        break;
    default:
        break;
    }
}

// ---- pages 15 and 19, hosting ----

void CMenu::BuildHostHeroPage() {
    AddEntry(kButton, Text(">MMBack"), 150, 592, 1.0f, false, 5, false, false, false);
    AddEntry(kButton, Text(">MPHostGame"), 680, 592, 1.0f, false, 0, m_WorldCounts[m_iGameMode] == 0, false,
             false);
}

// The same two buttons as hosting with heroes.
void CMenu::BuildHostTeamPage() { BuildHostHeroPage(); }

void CMenu::OnHostHeroRelease(int id) {
    if (id == 0) GoToPage(kPageMain, true);
    else if (id == 1) HostGame(false);
}

void CMenu::OnHostTeamRelease(int id) {
    if (id == 0) GoToPage(kPageMain, true);
    else if (id == 1) HostGame(true);
}

void CMenu::HostGame(bool teams) {
    if (m_iGameMode < 0 || m_iGameMode >= kWorldLists) return;
    // The host button is grey without a world; nothing is hosted on an empty path.
    if (m_iSelectedWorld < 0 || m_iSelectedWorld >= m_WorldCounts[m_iGameMode]) return;

    // The world, and the player as a fresh game has it.
    Off();
    Engine.StartWorld(m_WorldLists[m_iGameMode][2 * m_iSelectedWorld + 1]);
    PlayerStatus.m_bDead = false;
    Panel.SetMissionLost(false);
    PlayerStatus.m_fHealth = PlayerStatus.m_fMaxHealth;
    ClearWeaponsAndItems();

    Multi.LoadPlayerProfile();
    Multi.GetPlayerProfile(&m_Profile);
    Multi.LoadSessionSettings();
    Multi.GetSessionSettings(&m_Session);

    // The host's own player: a hero's model, or a team and its model.
    if (teams) {
        m_Profile.m_Team = m_iTeamChoice != 0 ? 1 : 0;
        m_Profile.m_iModel = m_iTeamChoice == 1 ? 2 : 3;
    } else {
        m_Profile.m_iModel = GameSettings.m_bFirstHero ? 1 : 0;
        m_Profile.m_Team = 1;
    }
    Multi.SetPlayerProfile(&m_Profile);
    Multi.SavePlayerProfile();

    // The session it announces.
    m_Session.m_bHost = 1;
    CopyText(m_Session.m_szWorld, sizeof m_Session.m_szWorld, Engine.WorldToStart());
    m_Session.m_iGameMode = m_iGameMode;
    m_Session.m_iCurrentPlayers = 1;
    m_Session.m_bGameStarted = 0;
    if (teams) {
        m_Session.m_iMaxPlayers = 16;
        m_Session.m_bHero = 0;
        m_Session.m_iFragLimit = kFragLimitValues[m_iFragLimit];
        m_Session.m_iTimeLimit = kTimeLimitValues[m_iTimeLimit];
        m_Session.m_iScoreLimit = kScoreLimitValues[m_iScoreLimit];
    } else {
        m_Session.m_iMaxPlayers = m_iGameMode == 1 ? 8 : 2;
        m_Session.m_bHero = GameSettings.m_bFirstHero ? 1 : 0;
        m_Session.m_iFragLimit = m_Session.m_iTimeLimit = m_Session.m_iScoreLimit = 0;
    }
    Multi.SetMatchWaiting();
    Multi.SetSessionSettings(&m_Session);
    Multi.SaveSessionSettings();
}

// ---- pages 19 and 20: the team pictures ----

void CMenu::PressTeams() {
    if (PointerInside(220, 200, 480, 400)) m_iTeamChoice = 1;
    else if (PointerInside(540, 200, 800, 400)) m_iTeamChoice = 0;
}

void CMenu::DrawTeamPictures() {
    const bool left = m_iTeamChoice == 1;
    DrawPicture(m_Pictures[left ? kPicMarineLit : kPicMarine], 0, 0, 512, 512, 0xFFFFFFFF);
    DrawPicture(m_Pictures[left ? kPicMerc : kPicMercLit], 512, 0, 1024, 512, 0xFFFFFFFF);
}

void CMenu::DrawTeamTexts() {
    // The counts are those of the host chosen in the server list.
    strMultiSession host;
    if (!CopyHost(m_iSelectedHost, host)) host.m_iTeam1Players = host.m_iTeam0Players = 0;
    char line[kLineBytes];
    DrawShadowedText(Text(">MP08"), 512, 148, kColorPageText, 1.0f, true, false);
    DrawShadowedText(Text(">MPSStat"), 240, 416, kColorPageText, 0.9f, false, false);
    std::snprintf(line, sizeof line, "%s: %i", Text(">MP05"), host.m_iTeam1Players);
    DrawShadowedText(line, 240, 436, kColorPageText, 0.9f, false, false);
    std::snprintf(line, sizeof line, "%s: %i", Text(">MP06"), host.m_iTeam0Players);
    DrawShadowedText(line, 240, 456, kColorPageText, 0.9f, false, false);
}

// ---- page 13, join ----

void CMenu::BuildJoinPage() {
    m_iFirstHost = m_iSelectedHost = 0;
    // The search waits its two seconds without the lock: the answers come in
    // on the network thread, which takes it.
    Multi.EnumHosts(nullptr);
    Multi.LoadPlayerProfile();
    Multi.GetPlayerProfile(&m_Profile);
    Multi.LoadSessionSettings();
    Multi.GetSessionSettings(&m_Session);
    AddEntry(kButton, Text(">MMBack"), 150, 536, 1.0f, false, 5, false, false, false);
    AddEntry(kButton, Text(">MPJoin"), 680, 536, 1.0f, false, 0, false, false, false);
    AddEntry(kButton, Text(">MPRefresh"), 680, 168, 1.0f, false, -1, false, false, false);
}

void CMenu::OnJoinRelease(int id) {
    if (id == 0) {
        GoToPage(kPageMultiplayer, true);
        return;
    }
    if (id == 2) {
        Multi.EnumHosts(nullptr);
        m_iFirstHost = m_iSelectedHost = 0;
        return;
    }
    if (id != 1) return;

    strMultiSession host;
    if (!CopyHost(m_iSelectedHost, host) || !CanJoin(host)) return;
    if (host.m_iGameMode > 1) {
        GoToPage(kPageJoinTeam, true);
        return;
    }
    TakeProfileAndMode(*this, host);
    if (host.m_iGameMode == 0) {
        // Two heroes: the joiner plays the one the host did not choose.
        m_Profile.m_Team = 1;
        GameSettings.m_bFirstHero = !host.m_bHero;
        m_Profile.m_iModel = host.m_bHero ? 0 : 1;
    } else {
        GameSettings.m_bFirstHero = false;
        m_Profile.m_iModel = 2;
        m_Profile.m_Team = 1;
        Multi.SetMatchWaiting();
    }
    JoinSelectedHost(*this);
}

void CMenu::PressServerList() {
    const auto lock = Multi.LockTables();
    const uint32_t count = Multi.HostCount() > 0 ? uint32_t(Multi.HostCount()) : 0;
    for (uint32_t i = 0; i < uint32_t(kClickableRows) && m_iFirstHost + i < count; ++i) {
        const float top = 200.0f + kRowPitch * float(i);
        if (PointerInside(220, top, 804, top + kRowPitch)) m_iSelectedHost = m_iFirstHost + i;
    }
}

void CMenu::DrawServerList() {
    const float sx = GameSettings.m_fScaleX;
    const float sy = GameSettings.m_fScaleY;

    // What the list shows, copied under its lock: the network thread may be
    // adding answers meanwhile. The names came from other machines, so each
    // is taken within its own bounds.
    int rows = 0;
    char names[kDrawnRows][net::kSessionNameChars];
    strMultiSession selected;
    bool hasSelected = false;
    uint32_t count = 0;
    {
        const auto lock = Multi.LockTables();
        count = Multi.HostCount() > 0 ? uint32_t(Multi.HostCount()) : 0;
        if (count > uint32_t(CMulti::kMaxHosts)) count = CMulti::kMaxHosts;
        for (; rows < kDrawnRows && m_iFirstHost + uint32_t(rows) < count; ++rows)
            plat::Utf16ToCp1250(Multi.Host(int(m_iFirstHost + uint32_t(rows))).sessionName, names[rows],
                                sizeof names[rows]);
        if (m_iSelectedHost < count) {
            selected = Multi.Host(int(m_iSelectedHost)).session;
            hasSelected = true;
        }
    }

    EFont.SetRenderStates();
    EFont.DrawText(Text(">MPSList"), 200 * sx, 168 * sy, kListColor, kListFont, 1.0f, false, false);
    EFont.RestoreRenderStates();
    DrawPanel(m_Pictures[kPicPanel], 200, 200, 824, 350);
    if (count == 0) return;
    DrawPanel(m_Pictures[kPicPanel], 200, 370, 824, 480);

    EFont.SetRenderStates();
    for (int i = 0; i < rows; ++i) {
        const uint32_t color = m_iFirstHost + uint32_t(i) == m_iSelectedHost ? kListColor : kRowColor;
        EFont.DrawText(names[i], 220 * sx, (200 + kRowPitch * float(i)) * sy, color, kListFont, 1.0f, false, false);
    }
    if (hasSelected) {
        char world[strMultiSession::kWorldBytes];
        CopyText(world, sizeof world, selected.m_szWorld);
        const bool teams = selected.m_iGameMode > 1;
        char lines[4][kLineBytes];
        if (teams)
            std::snprintf(lines[0], kLineBytes, "%s %s.", Text(">MPGType"), ModeText(selected.m_iGameMode));
        else
            std::snprintf(lines[0], kLineBytes, "%s %s. %s %s.", Text(">MPGType"), ModeText(selected.m_iGameMode),
                          Text(">MPSPlaying"), Text(selected.m_bHero ? ">Rusko" : ">Dallan"));
        if (teams)
            std::snprintf(lines[1], kLineBytes, "%s: %i. %s: %i (%s %i).", Text(">MP05"), selected.m_iTeam1Players,
                          Text(">MP06"), selected.m_iTeam0Players, Text(">MPMax"), selected.m_iMaxPlayers);
        else
            std::snprintf(lines[1], kLineBytes, "%s %i (%s %i).", Text(">MPPlayers"), selected.m_iCurrentPlayers,
                          Text(">MPMax"), selected.m_iMaxPlayers);
        // The world's name from our own list for that mode; the last pair
        // naming the host's world file wins.
        const char* worldName = Text(">Unknown");
        const int32_t mode = selected.m_iGameMode;
        if (mode >= 0 && mode < kWorldLists)
            for (int32_t w = 0; w < m_WorldCounts[mode]; ++w)
                if (CompareNoCase(m_WorldLists[mode][2 * w + 1], world) == 0) worldName = m_WorldLists[mode][2 * w];
        std::snprintf(lines[2], kLineBytes, "%s %s", Text(">MPMap"), worldName);
        std::snprintf(lines[3], kLineBytes, "%s %s", Text(">MPSStat"), Text(HostStateLabel(selected)));
        for (int i = 0; i < 4; ++i)
            EFont.DrawText(lines[i], 220 * sx, (370.0f + 24.0f * float(i)) * sy, kListColor, kDetailsFont, 1.0f,
                           false, false);
    }
    EFont.RestoreRenderStates();
}

// ---- page 20, joining with a team ----

void CMenu::BuildJoinTeamPage() {
    AddEntry(kButton, Text(">MMBack"), 150, 592, 1.0f, false, 5, false, false, false);
    AddEntry(kButton, Text(">MPJoinGame"), 680, 592, 1.0f, false, 0, false, false, false);
}

void CMenu::OnJoinTeamRelease(int id) {
    if (id == 0) {
        GoToPage(kPageMain, true);
        return;
    }
    if (id != 1) return;
    strMultiSession host;
    if (!CopyHost(m_iSelectedHost, host)) return;
    TakeProfileAndMode(*this, host);
    if (host.m_iGameMode != 2 && host.m_iGameMode != 3) return;
    GameSettings.m_bFirstHero = false;
    m_Profile.m_Team = m_iTeamChoice != 0 ? 1 : 0;
    m_Profile.m_iModel = m_iTeamChoice == 1 ? 2 : 3;
    Multi.SetMatchWaiting();
    JoinSelectedHost(*this);
}

// ---- page 14, player settings ----

namespace {

const char* SpeedText(int32_t speed) { return Text(speed >= 1 ? ">MPSpeed1" : ">MPSpeed0"); }

} // namespace

void CMenu::BuildPlayerSettingsPage() {
    Multi.LoadPlayerProfile();
    Multi.GetPlayerProfile(&m_Profile);
    Multi.LoadSessionSettings();
    Multi.GetSessionSettings(&m_Session);
    if (m_Profile.m_iLobbyChoice > 1) m_Profile.m_iLobbyChoice = 1;
    char name[strMultiPlayer::kNameBytes];
    char sessionName[strMultiSession::kNameBytes];
    CopyText(name, sizeof name, m_Profile.m_szName);
    CopyText(sessionName, sizeof sessionName, m_Session.m_szName);
    AddEntry(kButton, Text(">MMBack"), 150, 536, 1.0f, false, 5, false, false, false);
    AddEntry(kLabel, Text(">MPNName"), 390, 247.6f, 1.0f, false, -1, false, true, false);
    AddEntry(kField, name, 406, 247.6f, 1.0f, false, -1, false, false, false);
    AddEntry(kLabel, Text(">MPSName"), 390, 284, 1.0f, false, -1, false, true, false);
    AddEntry(kField, sessionName, 406, 284, 1.0f, false, -1, false, false, false);
    AddEntry(kButton, SpeedText(m_Profile.m_iLobbyChoice), 250, 340, 1.0f, false, -1, false, false, false);
    AddEntry(kLabel, Text(">MPColor"), 250, 376.4f, 1.0f, false, -1, false, false, false);
}

void CMenu::OnPlayerSettingsRelease(int id) {
    if (id == 0) {
        // The names are edited in the fields and kept only now.
        Multi.LoadPlayerProfile();
        Multi.GetPlayerProfile(&m_Profile);
        Multi.LoadSessionSettings();
        Multi.GetSessionSettings(&m_Session);
        CopyText(m_Profile.m_szName, sizeof m_Profile.m_szName, GetEntryText(2));
        CopyText(m_Session.m_szName, sizeof m_Session.m_szName, GetEntryText(4));
        Multi.SetSessionSettings(&m_Session);
        Multi.SaveSessionSettings();
        Multi.SetPlayerProfile(&m_Profile);
        Multi.SavePlayerProfile();
        GoToPage(kPageMultiplayer, true);
    } else if (id == 5) {
        Multi.LoadPlayerProfile();
        Multi.GetPlayerProfile(&m_Profile);
        m_Profile.m_iLobbyChoice = m_Profile.m_iLobbyChoice >= 1 ? 0 : 1;
        SetEntryText(5, SpeedText(m_Profile.m_iLobbyChoice), false, false);
        Multi.SetPlayerProfile(&m_Profile);
        Multi.SavePlayerProfile();
    }
}

void CMenu::PressColorSwatches() {
    int hit = -1;
    for (int k = 0; k < CMulti::kNameColors; ++k) {
        const float left = 240.0f + kSwatchPitch * float(k);
        if (PointerInside(left, 420, left + kSwatchSize, 420 + kSwatchSize)) hit = k;
    }
    if (hit < 0) return;
    // Held down, the button stays on the swatch for many frames: the profile
    // is written once, when the colour changes.
    Multi.LoadPlayerProfile();
    Multi.GetPlayerProfile(&m_Profile);
    if (m_Profile.m_iColor == hit) return;
    m_Profile.m_iColor = hit;
    Multi.SetPlayerProfile(&m_Profile);
    Multi.SavePlayerProfile();
}

void CMenu::DrawColorSwatches() {
    ERect& white = m_Pictures[kPicWhite];
    for (int k = 0; k < CMulti::kNameColors; ++k) {
        const float left = 240.0f + kSwatchPitch * float(k);
        if (k == m_Profile.m_iColor)
            DrawPicture(white, left - 8, 412, left + kSwatchSize + 8, 420 + kSwatchSize + 8, kSwatchFrameColor);
        DrawPicture(white, left, 420, left + kSwatchSize, 420 + kSwatchSize, Multi.GetNameColor(k));
    }
}
