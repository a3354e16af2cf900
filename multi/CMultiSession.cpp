// The life of a multiplayer session: the layer's objects, hosting, finding and
// joining hosts, world entry and exit, the handlers the layer calls on its
// network thread and the order of the per-frame step.
#include "multi/CMulti.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "engine/EEngine.h"
#include "platform/Bytes.h"
#include "platform/Cp1250.h"
#include "platform/Paths.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

// {E5F29FCA-7BD2-54FA-5312-7F2C2200C723} in the byte order the layer compares.
const net::Guid CMulti::kApplicationGuid = {
    {0xCA, 0xF9, 0xF2, 0xE5, 0xD2, 0x7B, 0xFA, 0x54, 0x53, 0x12, 0x7F, 0x2C, 0x22, 0x00, 0xC7, 0x23}};

namespace {

// The session name as the layer announces it.
void ToUtf16(const char* text, char16_t* out, size_t capacity) {
    // At most capacity - 1 characters are copied, so the terminator fits: with a capacity of 4,
    // "abcdef" becomes "abc" plus the zero. A null text gives an empty name. The capacity must be
    // at least 1, because the terminator is written in every case.
    size_t n = 0;
    for (; text && text[n] && n + 1 < capacity; ++n) {
        // The cast keeps bytes above 127 from turning negative where char is signed. A code of
        // zero would end the announced name early, so it becomes a question mark.
        const uint32_t code = plat::Cp1250ToUnicode(uint8_t(text[n]));
        out[n] = code ? char16_t(code) : u'?';
    }
    out[n] = 0;
}

// A world a host names must be a world file inside the data tree.
bool IsJoinableWorld(const char* world) {
    const std::string_view name(world);
    // The length test comes first because the line below indexes the second character from the
    // end. With three characters as the minimum, there is at least one in front of the dot: "a.w"
    // has the right form, ".w" does not.
    if (name.size() < 3 || !plat::IsSafeDataName(name)) return false;
    return name[name.size() - 2] == '.' && (name.back() == 'w' || name.back() == 'W');
}

}  // namespace

CMulti::CMulti() { Reset(); }

// The layer's handlers capture this object, so both interfaces have to be closed and deleted
// before its members go away.
CMulti::~CMulti() { DeinitInterfaces(); }

// Puts the state that belongs to one world back to its start. The interfaces, the role, the
// profile, the session and the chosen host are left alone; Shutdown clears those. Object handles
// are only set to null here, not deleted, so whatever needs them for cleaning up, such as
// DeleteCorpses in OnExitWorld, has to run first.
void CMulti::Reset() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_bGameStarted = false;
    m_fBroadcastTimer = 0.0f;
    m_fStuckTimer = 0.0f;
    m_fOwnStateTimer = 0.0f;
    m_bGameOver = false;
    m_bGameOverHandled = false;
    m_bTimeLimitActive = false;
    m_fSecondsLeft = 0.0f;
    m_bSessionLost = false;
    m_bTerminated = false;
    // The own player: dead until the first spawn, its death camera looking
    // down from nowhere in a random direction.
    m_fTimeSinceDeath = 0.0f;
    m_fTimeAlive = 0.0f;
    m_bRespawnRequested = false;
    m_bOwnAlive = false;
    m_bFirstSpawnPending = false;
    m_vDeathCamPos = {};
    {
        // Its own generator: a world's exit must not shift the game's one.
        auto component = [this] {
            // The first draw gives a size from 0 up to but not including 1, the lowest bit of a
            // second draw gives the sign. A draw of 32768 followed by an odd one yields -0.5.
            const float f = float(m_Random() % 65536u) / 65536.0f;
            return (m_Random() & 1u) ? -f : f;
        };
        // The vertical part is forced to zero or below, so the camera never looks upwards.
        Vec3 d{component(), -std::fabs(component()), component()};
        const float length = Length(d);
        // Scales the direction to length 1: (0.3, -0.4, 0) has length 0.5 and becomes (0.6, -0.8,
        // 0). Three draws close to zero would mean dividing by almost nothing, so that case looks
        // straight down instead.
        m_vDeathCamDir = length > 1e-6f ? d * (1.0f / length) : Vec3{0.0f, -1.0f, 0.0f};
    }
    m_hMultiCamera = nullptr;
    m_iOwnAnim = -1;
    m_iOwnWeapon = -1;
    m_vLastSentPos = {};
    m_LastSentYawByte = m_LastSentPitchByte = 0;
    for (strBroadcastState& b : m_LastBroadcast) b = strBroadcastState();
    m_iLastAttacker = int(kNoSlot);
    m_vLastHitPosition = {};
    // Map control and the scores.
    for (int i = 0; i < kFlags; ++i) {
        m_hFlags[i] = m_hFlagModels[i] = nullptr;
        m_fCapture[i] = 0.0f;
        m_iOwnerSign[i] = -1;
        m_fLastSentCapture[i] = 9999.0f;
        m_vLastFlagModelPos[i] = {};
    }
    m_fFlagSendTimer = 0.0f;
    m_fTeamScore[0] = m_fTeamScore[1] = 0.0f;
    m_iTeamPoints[0] = m_iTeamPoints[1] = 0;
    // The tables.
    for (strSoundEvent& e : m_SoundEvents) e = strSoundEvent();
    for (strCorpse& c : m_Corpses) c = strCorpse();
    for (strRespawnTask& t : m_RespawnTasks) t = strRespawnTask();
    for (uint32_t& r : m_RespawnRequests) r = 255;
    for (strPickup& p : m_Pickups) p = strPickup();
    for (strItemSpawn& sp : m_ItemSpawns) sp = strItemSpawn();
    for (strMultiPlayer& p : m_Players) p.Reset();
    for (int slot = 0; slot < kMaxPlayers; ++slot) {
        m_bJoinShown[slot] = false;
        for (HOBJECT& h : m_hRetired[slot]) h = nullptr;   // the world that held them is gone
    }
    // The position in this table is the animation's index in m_AnimNames, so entries must not be
    // reordered or dropped. Two names stand for two indices each: "dol_stoi" for 0 and 16,
    // "dol_kleczy" for 13 and 14.
    static const char* const kNames[kAnimations] = {
        "dol_stoi", "dol_biegnie_przod", "dol_biegnie_lewo", "dol_biegnie_prawo", "dol_biegnie_tyl",
        "dol_idzie_przod", "dol_idzie_lewo", "dol_idzie_prawo", "dol_idzie_tyl",
        "dol_idzie_przod_nisko_kucki", "dol_idzie_lewo_nisko_kucki", "dol_idzie_prawo_nisko_kucki",
        "dol_idzie_tyl_nisko_kucki", "dol_kleczy", "dol_kleczy", "dol_skacze", "dol_stoi",
    };
    for (int i = 0; i < kAnimations; ++i) m_AnimNames[i] = kNames[i];
    m_Overlay = MultiOverlay();
    ResetMessages();
}

// Returns the object to its state before any session, including the choices that survive a world's
// exit. The interfaces go first, before the lock is taken: their threads' last events need that
// lock, and closing them while holding it could wait forever. Reset takes the lock a second time,
// which the recursive mutex allows.
void CMulti::Shutdown() {
    DeinitInterfaces();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    Reset();
    m_AppDesc = {};
    m_SelectedHost = {};
    m_iGameMode = 0;
    m_bServerReady = false;
    m_bClientReady = false;
    m_bHostSelected = false;
    m_iMySlot = 0;
    m_fFrameTime = 0.0f;
    m_iLastTeamCount[0] = m_iLastTeamCount[1] = 0;
    m_IntroduceDeadlineMs = kIntroduceDeadlineMs;
    m_IdleTimeoutMs = kIdleTimeoutMs;
    m_Session = {};
    m_JoinedSession = {};
    m_Profile = {};
    m_nHosts = 0;
    for (strMultiHost& host : m_Hosts) host = {};
}

// --- program and world ---

void CMulti::OnEngineStart() {
    NoteCall("CMulti::OnEngineStart");
    TraceTechs("CMulti::OnEngineStart");
    // The client interface exists from the start of the program, because EnumHosts searches
    // through it before any world or role has been chosen.
    CreateClientInterface();
    TraceTechs("exiting CMulti::OnEngineStart");
}

void CMulti::OnEngineShutdown() {
    NoteCall("CMulti::OnEngineShutdown");
    TraceTechs("CMulti::OnEngineShutdown");
    DeinitInterfaces();
    TraceTechs("exiting CMulti::OnEngineShutdown");
}

void CMulti::OnEngineInitialized() {
    NoteCall("CMulti::OnEngineInitialized");
    TraceTechs("CMulti::OnEngineInitialized");
    TraceTechs("exiting CMulti::OnEngineInitialized");
}

void CMulti::OnEngineTerm() {
    NoteCall("CMulti::OnEngineTerm");
    TraceTechs("CMulti::OnEngineTerm");
    TraceTechs("exiting CMulti::OnEngineTerm");
}

// Picks the role for the new world. Hosting wins over a selected host, which is why JoinServer
// clears m_bHost; with neither set, no session is started and the role is left as it was.
void CMulti::OnEnterWorld() {
    NoteCall("CMulti::OnEnterWorld");
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_iLastTeamCount[0] = m_iLastTeamCount[1] = 0;
        m_bSessionLost = false;
        m_bFirstSpawnPending = true;
    }
    TraceTechs("CMulti::OnEnterWorld");
    // Records that a start was attempted, not that it succeeded: StartServer and StartClient
    // return nothing, and the icons, the camera and map control are set up either way.
    bool started = false;
    if (m_Session.m_bHost) {
        Console.Print("Starting server");
        StartServer();
        started = true;
    } else if (m_bHostSelected) {
        Console.Print("Starting client");
        StartClient();
        started = true;
    }
    if (started) {
        CreateTeamIcons();
        ReadMultiCamera();
        SetUpMapControl();
    }
    if (!IsSinglePlayer()) {
        CreateConnectionQuad();
        PrecachePlayerModels();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_bGameOverHandled = false;
        m_bGameOver = false;
        m_iTeamPoints[0] = m_iTeamPoints[1] = 0;
    }
    TraceTechs("exiting CMulti::OnEnterWorld");
}

void CMulti::PrecachePlayerModels() {
    for (const char* model : kPlayerModels) Engine.Precache(model, 16);
}

// The order matters. StopServer needs the server role still in place, since DisconnectPlayer posts
// the departures only as a server. Corpses, pickups and the overlay are released while their
// tables still hold them, and Reset wipes those tables last.
void CMulti::OnExitWorld() {
    NoteCall("CMulti::OnExitWorld");
    StopServer();
    StopClient();
    SetRole(NetRole::Single);
    DeleteCorpses(-1);
    ForgetPickups();
    ReleaseOverlay();
    Reset();
    TraceTechs("CMulti::OnExitWorld");
    TraceTechs("exiting CMulti::OnExitWorld");
}

// One gameplay frame of the session, in its fixed order. The network thread
// takes the lock for every handler, so the main thread holds it for the
// whole step.
void CMulti::Update() {
    NoteCall("CMulti::Update");
    if (IsSinglePlayer()) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    TraceTechs("CMulti::Update");
    // Comes before the other steps so that none of them works on players of a session that has
    // already ended.
    ApplyTermination();
    if (IsServer()) DropSilentPlayers();
    if (m_bGameOver && !m_bGameOverHandled) UpdateGameOver();
    // Read once and shared by the steps below. UpdateGameOver above still runs with the previous
    // frame's value in m_fFrameTime.
    m_fFrameTime = Engine.GetFrameTime();
    m_fTimeSinceDeath += m_fFrameTime;
    if (m_bOwnAlive) m_fTimeAlive += m_fFrameTime;
    UpdateTimeLimit();
    UpdateJoiningAndLeaving();
    UpdateOwnState();
    UpdatePlacingAvatars();
    UpdateGrenadeThrows();
    UpdateOwnAnimation();
    UpdateAvatarAnimations();
    if (IsServer()) UpdateStateBroadcast();
    UpdatePickups();
    UpdateMapControl();
    if (!m_bOwnAlive) UpdateRespawnInput();
    if (IsServer()) UpdateZadaniaRespawnu();
    TraceTechs("Update 10");
    UpdateCorpses();
    UpdateRespawnTasks();
    TraceTechs("Update 20");
    UpdateSoundEvents();
    TraceTechs("Update 30");
    UpdateKolejkeOgolna();
    TraceTechs("Update 40");
    if (IsServer()) UpdateItemSpawns();
    TraceTechs("Update 50");
    if (m_bOwnAlive && !m_bGameOver) CheckPlayerStuck();
    TraceTechs("Update 60");
    UpdateChatLines();
    TraceTechs("Update 70");
    if (IsServer() && m_iGameMode > 1) UpdateTeamHeadCounts();
    TraceTechs("exiting CMulti::Update");
}

// The end of the session, recorded by the network thread, done here on the
// main thread, which alone may touch engine objects.
void CMulti::ApplyTermination() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The flag is raised by OnClientEvent and used up here, so the cleanup runs once per
    // termination. m_bSessionLost stays set, and SendToServer goes on dropping messages until the
    // next world entry clears it.
    if (!m_bTerminated) return;
    m_bTerminated = false;
    for (strMultiPlayer& p : m_Players) {
        if (p.m_bActive && p.m_bIntroduced) {
            DeleteLater(p.m_hCharacter);
            DeleteLater(p.m_hWeaponModel);
            DeleteLater(p.m_hGoggles);
        }
        p.m_bActive = 0;
        p.m_bIntroduced = 0;
    }
}

// The role is kept twice, here and in GameView. Changing it through this method keeps the two
// equal.
void CMulti::SetRole(NetRole role) {
    m_Role = role;
    GameView.netRole = role;
}

// --- the layer's objects ---

void CMulti::InitInterfaces(NetRole role) {
    // This also sets the role back to Single, so a caller sets its new role afterwards, as
    // StartServer and StartClient do. It closes interfaces, so it must not be called with the lock
    // held. The server pointer is stored only after Initialize succeeds; a null pointer afterwards
    // is how callers learn of a failure.
    DeinitInterfaces();
    if (role == NetRole::Server) {
        auto* server = new net::Server;
        if (server->Initialize([this](net::Event& e) { OnServerEvent(e); })) {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            m_pDPServer = server;
        } else {
            delete server;
            Console.Print("*** Server interface could not be created");
        }
    } else if (role == NetRole::Client) {
        CreateClientInterface();
    }
}

void CMulti::CreateClientInterface() {
    // An existing client is kept, so callers need not check for one first.
    if (m_pDPClient) return;
    auto* client = new net::Client;
    if (client->Initialize([this](net::Event& e) { OnClientEvent(e); })) {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_pDPClient = client;
    } else {
        delete client;
        Console.Print("*** Client interface could not be created");
    }
}

// The handlers read the interface pointers on the network thread under the
// lock, so they change under it; the layer's objects are closed and deleted
// without it: their threads' last events take it.
void CMulti::DeinitInterfaces() {
    net::Server* server = nullptr;
    net::Client* client = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        std::swap(server, m_pDPServer);
        std::swap(client, m_pDPClient);
    }
    // The members were already set to null under the lock, so a handler running during the close
    // sees no interface, and a second call finds nothing to do.
    if (server) server->Close();
    if (client) client->Close();
    delete server;
    delete client;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    SetRole(NetRole::Single);
    m_bServerReady = false;
}

uint16_t CMulti::SessionPort() {
    float value = 0.0f;
    // The upper limit leaves room for the next port, which EnumHosts uses: 65534 + 1 still fits in
    // 16 bits, while 65535 + 1 would wrap to 0. An unset or out-of-range NetPort gives the
    // default, and a fraction is cut off, so 3000.7 means 3000.
    if (Console.GetVariable("NetPort", &value) && value >= 1.0f && value <= 65534.0f) return uint16_t(value);
    return net::kDefaultSessionPort;
}

void CMulti::StartServer() {
    TraceTechs("CMulti::StartServer");
    InitInterfaces(NetRole::Server);
    if (!m_pDPServer) Console.Print("*** Server interface not initialized");

    m_AppDesc = {};
    m_AppDesc.flags = net::kClientServer;
    m_AppDesc.application = kApplicationGuid;
    m_AppDesc.maxPlayers = kMaxPlayers;
    ToUtf16(m_Session.m_szName, m_AppDesc.sessionName, net::kSessionNameChars);
    // The session travels in the reserved bytes of the description. A searching client reads it
    // back from there in OnClientEvent, so Write and Read must agree on the layout.
    m_Session.Write(m_AppDesc.reserved);
    m_AppDesc.reservedSize = strMultiSession::kBytes;
    char line[Console.kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "Setting up server \"%s\" on %s", m_Session.m_szName, m_Session.m_szWorld);
    Console.Print(line);

    net::Address device;
    device.port = SessionPort();
    // This test also covers a server interface that could not be created. On failure the role
    // stays Single, as InitInterfaces left it, and no slot is filled.
    if (!m_pDPServer || !m_pDPServer->Host(m_AppDesc, device)) {
        Console.Print("m_pDPServer->Host(...) FAILED!");
        WriteLog("m_pDPServer->Host(...) FAILED!");
        return;
    }

    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        SetRole(NetRole::Server);
        m_iMySlot = 0;
        m_bServerReady = true;
        strMultiPlayer& own = m_Players[0];
        // The copy brings the profile's object handles along, so they are cleared straight after
        // it; the slot gets its own character further down.
        own = m_Profile;
        own.m_hCharacter = own.m_hWeaponModel = own.m_hGoggles = nullptr;
        own.m_bActive = own.m_bIntroduced = 1;
        // An id of 0 marks the player without a connection: SendToPlayer skips it, and
        // FindSlotByDpnid answers 0 with slot 0.
        own.m_Dpnid = 0;
        own.m_Rotation = kIdentityRotation;
        own.m_iFrags = own.m_iDeaths = 0;
        m_Profile.m_bActive = m_Profile.m_bIntroduced = 1;
        m_Profile.m_hCharacter = m_Profile.m_hWeaponModel = m_Profile.m_hGoggles = nullptr;
        m_Profile.m_iFrags = m_Profile.m_iDeaths = 0;
        // So that the first team count is announced.
        m_iLastTeamCount[0] = m_iLastTeamCount[1] = 255;
        // The limit is given in minutes and counted down in seconds, so 15 becomes 900. Zero means
        // no limit, and the countdown stays off.
        if (m_Session.m_iTimeLimit != 0) {
            m_bTimeLimitActive = true;
            m_fSecondsLeft = float(m_Session.m_iTimeLimit) * 60.0f;
        }
    }
    // The host plays through an avatar of its own that it never sees: the
    // others' avatars are placed and judged alike, this one included.
    CreatePlayerCharacter(0);
    if (HOBJECT own = m_Players[0].m_hCharacter) {
        Engine.SetObjectFlags(own, 0, 0x15);
        Engine.SetObjectFlags2(own, 0x20000240, 0xFFFFFFFFu);
    }
    Console.Print("Server up and running");
    TraceTechs("exiting CMulti::StartServer");
}

void CMulti::StartClient() {
    TraceTechs("CMulti::StartClient");
    InitInterfaces(NetRole::Client);
    // The role is set before the connection is tried and stays Client when it fails;
    // m_bSessionLost then tells that there is no server behind it. This client's slot is not known
    // yet when the method ends: it arrives in the message that HandlePlayerSlotMessage reads.
    SetRole(NetRole::Client);
    if (!m_pDPClient) {
        TraceTechs("exiting CMulti::StartClient 0");
        Console.Print("Client interface not initialized!");
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_bSessionLost = true;
        return;
    }
    net::ApplicationDesc desc;
    desc.application = kApplicationGuid;
    if (!m_pDPClient->Connect(desc, m_SelectedHost)) {
        TraceTechs("exiting CMulti::StartClient 2");
        Console.Print("Connect failed!");
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_bSessionLost = true;
        return;
    }
    char line[Console.kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "Connected to server \"%s\"", m_JoinedSession.m_szName);
    Console.Print(line);
    TraceTechs("exiting CMulti::StartClient");
}

void CMulti::StopServer() {
    // The loop stands before the check for a server, so it empties the player table on a client as
    // well. The lock is taken per slot, which lets the network thread's handlers in between two
    // players.
    for (uint32_t slot = 0; slot < kMaxPlayers; ++slot) {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (!m_Players[slot].m_bActive) continue;
        // Closing the session below ends every connection at once.
        m_Players[slot].m_Dpnid = 0;
        DisconnectPlayer(slot);
    }
    if (!m_pDPServer) return;
    net::Server* server = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        std::swap(server, m_pDPServer);
    }
    // Closed without the lock, as in DeinitInterfaces, because the last events of the layer's
    // threads want to take it.
    server->Close();
    delete server;
    m_bServerReady = false;
    m_bClientReady = false;
    // Starting the server removed the client interface, so a new one is made for the next search
    // for hosts.
    CreateClientInterface();
}

void CMulti::StopClient() {
    if (!m_pDPClient) return;
    TraceTechs("CMulti::StopClient");
    net::Client* client = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        std::swap(client, m_pDPClient);
    }
    // The client is replaced rather than reused, so the next search or connection starts with a
    // fresh object.
    client->Close();
    delete client;
    m_bClientReady = false;
    CreateClientInterface();
    TraceTechs("exiting CMulti::StopClient");
}

// --- finding and joining hosts ---

void CMulti::EnumHosts(const char* hostName) {
    // There is no client interface while this program hosts. The introduced players are then
    // disconnected and a client is created before the search.
    if (!m_pDPClient) {
        Console.Print("!Client");
        for (uint32_t slot = 0; slot < kMaxPlayers; ++slot) {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            if (m_Players[slot].m_bActive && m_Players[slot].m_bIntroduced) DisconnectPlayer(slot);
        }
        CreateClientInterface();
    }
    Console.Print("EnumHosts");
    {
        // The list is emptied under the lock because OnClientEvent appends to it on the network
        // thread. This method returns no hosts itself; the answers fill m_Hosts as they arrive.
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_nHosts = 0;
        for (strMultiHost& host : m_Hosts) host = {};
    }
    char name[256] = "";
    CopyText(name, sizeof name, hostName);
    if (m_pDPClient)
        m_pDPClient->EnumHosts(kApplicationGuid, name, uint16_t(SessionPort() + 1), kEnumTimeoutMs);
    Console.Print("exiting EnumHosts");
}

void CMulti::ForgetSelectedHost() {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_bHostSelected = false;
}

void CMulti::JoinServer(int index) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The index is checked against the whole table, not against m_nHosts. An entry beyond the
    // hosts found has an empty address, since EnumHosts blanks the table, and is turned down by
    // the last test.
    if (index < 0 || index >= kMaxHosts || !m_Hosts[index].address.host[0]) return;
    const strMultiHost& host = m_Hosts[index];
    if (!IsJoinableWorld(host.session.m_szWorld)) {
        Console.PrintConcat3("The host's world \"", host.session.m_szWorld, "\" is no world of ours, not joined");
        return;
    }
    // OnEnterWorld reads these two flags to choose the role, and StartClient connects to
    // m_SelectedHost, so all of this must be set before the world is started. The session is
    // copied because the next search overwrites m_Hosts.
    m_Session.m_bHost = 0;
    m_bHostSelected = true;
    m_SelectedHost = host.address;
    m_JoinedSession = host.session;
    Engine.StartWorld(m_JoinedSession.m_szWorld);
    m_bClientReady = true;
    m_iGameMode = m_JoinedSession.m_iGameMode;
    char line[Console.kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "Joining to server \"%s\" on %s", m_JoinedSession.m_szName,
                  m_JoinedSession.m_szWorld);
    Console.Print(line);
}

// --- the handlers on the network thread ---

// A received message is handled from a copy of at most kMaxReceived bytes,
// whose length goes with it.
void CMulti::DispatchReceived(const net::Event& event, net::DPNID sender) {
    uint8_t copy[kMaxReceived];
    const size_t size = event.size < sizeof copy ? event.size : sizeof copy;
    // An empty message has no type byte to dispatch on. The length handed on is the one after the
    // cut, so a handler that checks it stays within the copy.
    if (!event.data || size == 0) return;
    std::memcpy(copy, event.data, size);
    DispatchMessage(copy, size, sender);
}

void CMulti::OnServerEvent(net::Event& event) {
    // Held for the whole event. SendToPlayer and DisconnectPlayer take the lock again, which works
    // because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    switch (event.type) {
    case net::EventType::IndicateConnect:
        // Folded: connections can come faster than anyone reads.
        if (FirstFreeSlot() >= kNoSlot) {
            LogRefusal(0, kRefusalFull, "Client tried to connect, but too many players already!");
            event.refuse = true;
        } else if (m_bGameOver) {
            LogRefusal(0, kRefusalOver, "Client tried to connect, but the game is over!");
            event.refuse = true;
        }
        break;
    case net::EventType::CreatePlayer: {
        const uint32_t slot = FirstFreeSlot();
        if (slot >= kNoSlot) {
            // Connected between the check and now: turned away all the same.
            if (m_pDPServer) m_pDPServer->DestroyClient(event.player);
            break;
        }
        strMultiPlayer& p = m_Players[slot];
        // The slot is taken from now on, but the player is not yet introduced: SendToOthers passes
        // it over, and DisconnectPlayer does not lower the player count for it.
        p.m_bActive = 1;
        p.m_Dpnid = event.player;
        p.m_iFrags = p.m_iDeaths = 0;
        NoteSlotTaken(slot);
        // The new connection learns its slot and its id.
        uint8_t message[9];
        // Nine bytes: the type, the slot in bytes 1 to 4 and the id in bytes 5 to 8. The length
        // passed to SendToPlayer leaves out the type byte, hence 8, and HandlePlayerSlotMessage
        // refuses fewer than 9 in total.
        message[0] = 1;
        plat::StoreU32(message + 1, slot);
        plat::StoreU32(message + 5, event.player);
        SendToPlayer(slot, message, 8, true);
        break;
    }
    case net::EventType::DestroyPlayer: {
        // An id of 0 must not reach FindSlotByDpnid, which would answer with slot 0 and make the
        // host disconnect its own player.
        const uint32_t slot = event.player ? FindSlotByDpnid(event.player) : kNoSlot;
        if (slot >= kNoSlot) break;
        // The connection is already gone: nothing left to close.
        m_Players[slot].m_Dpnid = 0;
        DisconnectPlayer(slot);
        break;
    }
    case net::EventType::Receive:
        DispatchReceived(event, event.player);
        break;
    default:
        break;
    }
}

void CMulti::OnClientEvent(net::Event& event) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    switch (event.type) {
    case net::EventType::EnumHostsResponse: {
        // The last entry of the table is never filled: with room for 10 hosts, the ninth is the
        // last one stored and later answers are dropped.
        if (m_nHosts + 1 >= kMaxHosts || !event.desc || !event.sender) break;
        if (event.desc->application != kApplicationGuid) break;
        // An answer may carry fewer bytes than a full session. The rest then stays zero, and Read
        // gets a buffer of full size in each case.
        uint8_t reserved[strMultiSession::kBytes] = {};
        const uint32_t size = event.desc->reservedSize < sizeof reserved ? event.desc->reservedSize
                                                                         : uint32_t(sizeof reserved);
        std::memcpy(reserved, event.desc->reserved, size);
        strMultiHost host;
        const char* why = "";
        if (!host.session.Read(reserved, &why)) {
            Console.PrintConcat3("A host's answer refused: ", why, "");
            break;
        }
        host.address = *event.sender;
        // The address comes from outside this class and is later read as text, so its end is
        // forced here; the session name below is treated the same way.
        host.address.host[sizeof host.address.host - 1] = 0;
        std::memcpy(host.sessionName, event.desc->sessionName, sizeof host.sessionName);
        host.sessionName[net::kSessionNameChars - 1] = 0;
        m_Hosts[m_nHosts++] = host;
        break;
    }
    // The sender is passed on as 0, the id that FindSlotByDpnid turns into slot 0, the server's
    // own.
    case net::EventType::Receive:
        // A client hears only the server.
        DispatchReceived(event, 0);
        break;
    case net::EventType::TerminateSession:
        Console.Print("Session terminated");
        // Only flags are set here, since this thread must not touch engine objects. This one stops
        // SendToServer at once; the next makes ApplyTermination remove the avatars in the next
        // frame.
        m_bSessionLost = true;
        m_bTerminated = true;
        break;
    default:
        break;
    }
}

void CMulti::HandlePlayerSlotMessage(const uint8_t* message, size_t size) {
    if (!message || size < 9 || !IsClient()) return;
    // Read as a signed number, so 0xFFFFFFFF becomes -1 and is refused by the range test before it
    // can index the player table.
    const int32_t slot = int32_t(plat::LoadU32(message + 1));
    if (slot < 0 || slot >= kMaxPlayers) {
        Console.Print("*** Player introducing with too big index!");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_iMySlot = slot;
    // The id goes into the profile before the profile is copied over the slot, so the slot
    // receives it too.
    m_Profile.m_Dpnid = plat::LoadU32(message + 5);
    m_Profile.m_bActive = 1;
    strMultiPlayer& own = m_Players[slot];
    own = m_Profile;
    own.m_hCharacter = own.m_hWeaponModel = own.m_hGoggles = nullptr;
    own.m_Rotation = kIdentityRotation;
}
