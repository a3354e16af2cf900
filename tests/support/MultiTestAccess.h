// The multiplayer session's insides for the tests (CMulti befriends it): the
// session's state a test sets up or looks at, and the steps of its update,
// its handlers and its send primitives a test runs one by one. Everything
// else goes through the session's public face.
#pragma once
#include "multi/CMulti.h"

// Opens the private side of the one global session, Multi, to tests. The nested types and
// constants are re-exported under this struct's name, the state accessors return references to
// Multi's own members, and the steps forward their arguments unchanged. There is no state here:
// what a test writes through an accessor is what the next step reads, and it stays in Multi for
// later tests until something writes it again. A usual test puts the session into a known state,
// fills in the members it needs, runs one step and then looks at the members or at the recorded
// messages.
struct MultiTestAccess {
    // ---- Records and constants ------------------------------------------------
    using Route = CMulti::Route;
    using strSentMessage = CMulti::strSentMessage;
    using strQueuedMessage = CMulti::strQueuedMessage;
    using strChatLine = CMulti::strChatLine;
    using strPickup = CMulti::strPickup;
    using strItemSpawn = CMulti::strItemSpawn;
    using strCorpse = CMulti::strCorpse;
    using strRespawnTask = CMulti::strRespawnTask;
    using strShotHit = CMulti::strShotHit;
    using strSoundEvent = CMulti::strSoundEvent;
    // These are compile-time copies of the session's constants, so a test can size an array or
    // write a static_assert with them. They follow the session's values by themselves; turning one
    // of them into a run-time value in CMulti stops this struct from compiling.
    static constexpr int kPickups = CMulti::kPickups;
    static constexpr int kNoPickup = CMulti::kNoPickup;
    static constexpr uint32_t kRefusalFoldMs = CMulti::kRefusalFoldMs;
    static constexpr uint32_t kIntroduceDeadlineMs = CMulti::kIntroduceDeadlineMs;
    static constexpr float kMessagesPerSecond = CMulti::kMessagesPerSecond;
    static constexpr float kMessageBurst = CMulti::kMessageBurst;
    static constexpr float kShotBurst = CMulti::kShotBurst;
    // Returns the session's own object by reference, so nothing is copied and the result stays
    // valid after the call.
    static const net::Guid& ApplicationGuid() { return CMulti::kApplicationGuid; }
    // The index goes straight into the table with no range check here, so the caller keeps it
    // between zero and the table's last entry.
    static const char* PlayerModel(int model) { return CMulti::kPlayerModels[model]; }

    // ---- State -------------------------------------------------------------------
    // The session.
    static auto& GameMode() { return Multi.m_iGameMode; }
    // Each state accessor returns auto&, so its type follows the member's declaration. A caller
    // that wants to watch or change the member must also bind a reference: "auto& started =
    // GameStarted()" sees later changes, while "auto started = GameStarted()" is a copy frozen at
    // that moment.
    static auto& GameStarted() { return Multi.m_bGameStarted; }
    static auto& GameOver() { return Multi.m_bGameOver; }
    static auto& SessionLost() { return Multi.m_bSessionLost; }
    static auto& ServerReady() { return Multi.m_bServerReady; }
    static auto& ClientReady() { return Multi.m_bClientReady; }
    static auto& HostSelected() { return Multi.m_bHostSelected; }
    static auto& Terminated() { return Multi.m_bTerminated; }
    static auto& MySlot() { return Multi.m_iMySlot; }
    // The steps below take no time argument and no wrapper sets one, so a test that depends on a
    // certain frame length writes it here before it runs the step.
    static auto& FrameTime() { return Multi.m_fFrameTime; }
    static auto& Session() { return Multi.m_Session; }
    static auto& JoinedSession() { return Multi.m_JoinedSession; }
    static auto& Profile() { return Multi.m_Profile; }
    static auto& Players() { return Multi.m_Players; }
    static auto& HostCount() { return Multi.m_nHosts; }
    // The table and HostCount() are separate members. Filling an entry here leaves the count as it
    // was, so a test that makes up a host list by hand sets both.
    static auto& Hosts() { return Multi.m_Hosts; }
    static auto& SelectedHost() { return Multi.m_SelectedHost; }
    static auto& DPServer() { return Multi.m_pDPServer; }
    // This is a reference to the member that holds the client, not to the client itself. Kept
    // across StartClient or StopClient, it shows what the session holds at the time of reading.
    static auto& DPClient() { return Multi.m_pDPClient; }
    static auto& NameColors() { return Multi.m_NameColors; }
    // Remote players.
    static auto& JoinShown() { return Multi.m_bJoinShown; }
    static auto& Retired() { return Multi.m_hRetired; }
    static auto& AnimNames() { return Multi.m_AnimNames; }
    static auto& StuckTimer() { return Multi.m_fStuckTimer; }
    static auto& SoundEvents() { return Multi.m_SoundEvents; }
    // Combat.
    static auto& OwnAlive() { return Multi.m_bOwnAlive; }
    static auto& LastAttacker() { return Multi.m_iLastAttacker; }
    static auto& LastHitPosition() { return Multi.m_vLastHitPosition; }
    static auto& TimeSinceDeath() { return Multi.m_fTimeSinceDeath; }
    static auto& DeathCamPos() { return Multi.m_vDeathCamPos; }
    static auto& DeathCamDir() { return Multi.m_vDeathCamDir; }
    static auto& MultiCamera() { return Multi.m_hMultiCamera; }
    static auto& RespawnRequests() { return Multi.m_RespawnRequests; }
    static auto& RespawnTasks() { return Multi.m_RespawnTasks; }
    static auto& Corpses() { return Multi.m_Corpses; }
    // Pickups.
    static auto& Pickups() { return Multi.m_Pickups; }
    static auto& ItemSpawns() { return Multi.m_ItemSpawns; }
    // Game modes, scores and the overlay.
    static auto& TimeLimitActive() { return Multi.m_bTimeLimitActive; }
    static auto& SecondsLeft() { return Multi.m_fSecondsLeft; }
    static auto& LastTeamCount() { return Multi.m_iLastTeamCount; }
    static auto& GameOverHandled() { return Multi.m_bGameOverHandled; }
    static auto& Flags() { return Multi.m_hFlags; }
    static auto& FlagModels() { return Multi.m_hFlagModels; }
    static auto& Capture() { return Multi.m_fCapture; }
    static auto& OwnerSign() { return Multi.m_iOwnerSign; }
    static auto& LastSentCapture() { return Multi.m_fLastSentCapture; }
    static auto& TeamScore() { return Multi.m_fTeamScore; }
    static auto& TeamPoints() { return Multi.m_iTeamPoints; }
    static auto& Overlay() { return Multi.m_Overlay; }
    // Wire messages: the chat lines, the queue, the shot being put together
    // and what was sent (SentCount messages since the last Reset).
    static auto& Chat() { return Multi.m_Chat; }
    static auto& Queue() { return Multi.m_Queue; }
    static auto& Shot() { return Multi.m_Shot; }
    static auto& SentCount() { return Multi.m_nSent; }
    // The result points to const, so a test can read a recorded message but not change it. The
    // argument is handed to the session as it is; leaving it out passes 0.
    static const strSentMessage* LastSent(int back = 0) { return Multi.LastSent(back); }
    // The guard's clocks; its deadlines, which tests may shorten.
    static auto& LastHeardMs() { return Multi.m_LastHeardMs; }
    // This is the deadline held in the session, not the constant kIntroduceDeadlineMs above. A
    // test can lower it to avoid a long wait and compare with the constant afterwards; the
    // constant itself can't be changed.
    static auto& IntroduceDeadlineMs() { return Multi.m_IntroduceDeadlineMs; }
    static auto& IdleTimeoutMs() { return Multi.m_IdleTimeoutMs; }

    // ---- Steps -------------------------------------------------------------------
    // This program's part in a session, GameView's copy with it.
    static void SetRole(NetRole role) { Multi.SetRole(role); }
    // The sent messages are counted from the last Reset, so a test reads SentCount() and
    // LastSent() before calling this, not after.
    static void Reset() { Multi.Reset(); }
    static void Shutdown() { Multi.Shutdown(); }
    static void InitInterfaces(NetRole role) { Multi.InitInterfaces(role); }
    static void StartServer() { Multi.StartServer(); }
    static void StartClient() { Multi.StartClient(); }
    static void StopClient() { Multi.StopClient(); }
    // The network layer's handlers.
    static void OnServerEvent(net::Event& event) { Multi.OnServerEvent(event); }
    // The event is passed by non-const reference, so the handler works on the test's own object
    // and anything it writes there can be checked after the call.
    static void OnClientEvent(net::Event& event) { Multi.OnClientEvent(event); }
    // Takes no sender, unlike DispatchMessage, so a test needs only the raw bytes and their size.
    static void HandlePlayerSlotMessage(const uint8_t* message, size_t size) {
        Multi.HandlePlayerSlotMessage(message, size);
    }
    // Players and the send primitives.
    static void SendToAll(const uint8_t* message, uint32_t payloadLength, bool guaranteed, bool highPriority) {
        // The payload length is passed on as given and is not worked out from the message, so the
        // caller states it correctly for the buffer it hands over.
        Multi.SendToAll(message, payloadLength, guaranteed, highPriority);
    }
    // Addresses a player by slot, while the message handlers below name the sender by network id.
    // FindSlotByDpnid leads from one to the other.
    static void SendToPlayer(uint32_t slot, const uint8_t* message, uint32_t payloadLength, bool guaranteed) {
        Multi.SendToPlayer(slot, message, payloadLength, guaranteed);
    }
    static void SendToServer(const uint8_t* message, uint32_t payloadLength, bool guaranteed) {
        Multi.SendToServer(message, payloadLength, guaranteed);
    }
    static uint32_t FirstFreeSlot() { return Multi.FirstFreeSlot(); }
    static uint32_t FindSlotByDpnid(net::DPNID id) { return Multi.FindSlotByDpnid(id); }
    static void DisconnectPlayer(uint32_t slot) { Multi.DisconnectPlayer(slot); }
    // Wire messages.
    static void DispatchMessage(const uint8_t* message, size_t size, net::DPNID sender) {
        Multi.DispatchMessage(message, size, sender);
    }
    // Takes the same arguments as DispatchMessage, so one made-up message can be tried both ways:
    // handled directly, or put in the queue first and looked at through Queue().
    static void QueueMessage(const uint8_t* message, size_t size, net::DPNID sender) {
        Multi.QueueMessage(message, size, sender);
    }
    static void UpdateKolejkeOgolna() { Multi.UpdateKolejkeOgolna(); }
    static void ResetMessages() { Multi.ResetMessages(); }
    // The two conversions are static members of CMulti and need no session set up. A byte has 256
    // values, so angles sent through it and back can land on at most 256 different results; a test
    // of the round trip compares with a tolerance, not for equality.
    static uint8_t AngleToByte(float angle) { return CMulti::AngleToByte(angle); }
    static float ByteToAngle(uint8_t value) { return CMulti::ByteToAngle(value); }
    static void SendImpulse(HOBJECT object, const Vec3& point, const Vec3& impulse) {
        Multi.SendImpulse(object, point, impulse);
    }
    // Calls this one handler without going through DispatchMessage, so a test can choose the exact
    // bytes and size it receives, a shortened message included.
    static void ReceivePlayerLeft(const uint8_t* message, size_t size) { Multi.ReceivePlayerLeft(message, size); }
    // Remote players, in the order the update runs them.
    static void UpdateJoiningAndLeaving() { Multi.UpdateJoiningAndLeaving(); }
    static void UpdateOwnState() { Multi.UpdateOwnState(); }
    static void UpdatePlacingAvatars() { Multi.UpdatePlacingAvatars(); }
    static void UpdateGrenadeThrows() { Multi.UpdateGrenadeThrows(); }
    static void UpdateOwnAnimation() { Multi.UpdateOwnAnimation(); }
    static void UpdateAvatarAnimations() { Multi.UpdateAvatarAnimations(); }
    static void UpdateStateBroadcast() { Multi.UpdateStateBroadcast(); }
    static void UpdateSoundEvents() { Multi.UpdateSoundEvents(); }
    // Combat.
    static void AddCorpse(uint32_t slot, const Vec3& position) { Multi.AddCorpse(slot, position); }
    static void DeleteCorpses(int slot) { Multi.DeleteCorpses(slot); }
    static void QueueRespawnRequest(uint32_t slot) { Multi.QueueRespawnRequest(slot); }
    static void UpdateRespawnInput() { Multi.UpdateRespawnInput(); }
    // Not a second name for UpdateRespawnTasks: the two wrappers call different session methods,
    // so a test has to pick the one it means.
    static void UpdateZadaniaRespawnu() { Multi.UpdateZadaniaRespawnu(); }
    static void UpdateCorpses() { Multi.UpdateCorpses(); }
    static void UpdateRespawnTasks() { Multi.UpdateRespawnTasks(); }
    // Pickups.
    static void SendPickupList(uint32_t slot) { Multi.SendPickupList(slot); }
    static void UpdatePickups() { Multi.UpdatePickups(); }
    static void UpdateItemSpawns() { Multi.UpdateItemSpawns(); }
    // Game modes, scores and the overlay.
    static void CreateTeamIcons() { Multi.CreateTeamIcons(); }
    static void SetUpMapControl() { Multi.SetUpMapControl(); }
    static void CreateConnectionQuad() { Multi.CreateConnectionQuad(); }
    static void ReleaseOverlay() { Multi.ReleaseOverlay(); }
    // Runs the session's own method for changing a score. Writing to TeamPoints() instead sets the
    // stored number and runs no session code, which suits preparing a score but not testing how
    // one changes.
    static void AddTeamPoints(int team, int change) { Multi.AddTeamPoints(team, change); }
    static void UpdateGameOver() { Multi.UpdateGameOver(); }
    static void UpdateTimeLimit() { Multi.UpdateTimeLimit(); }
    static void UpdateMapControl() { Multi.UpdateMapControl(); }
    static void UpdateChatLines() { Multi.UpdateChatLines(); }
    static void UpdateTeamHeadCounts() { Multi.UpdateTeamHeadCounts(); }
};
