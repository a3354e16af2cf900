// The tests' look inside the characters' manager (CPostacMgr befriends it):
// its tables and the steps the game reaches only through the manager's own
// operations, for the tests that set a character up piece by piece or check
// one step. Each table is the global PostacMgr's, each step calls the global's.
#pragma once
#include "characters/CPostacMgr.h"

// Lets tests work on the one global PostacMgr below its public operations. The accessors hand out
// the manager's own tables and counters by reference, and the steps pass their arguments straight
// on, mostly with the character they act on. A test can therefore build a character in stages,
// from description to phase to character, put it in the state it wants, run one step and look at
// the character or the tables. The tables belong to the manager and outlast a single test, so
// leftovers from one test are there for the next.
struct PostacMgrTestAccess {
    // These constants must stand above the accessors: a function's return type sees only names
    // already declared in the struct, and the array types below use several of them as sizes.
    static constexpr auto kMaxAlarms = CPostacMgr::kMaxAlarms;
    static constexpr auto kMaxDescriptions = CPostacMgr::kMaxDescriptions;
    static constexpr auto kMaxHazards = CPostacMgr::kMaxHazards;
    static constexpr auto kMaxSetFazaDepth = CPostacMgr::kMaxSetFazaDepth;
    static constexpr auto kNoTargetDistance = CPostacMgr::kNoTargetDistance;
    static constexpr auto kPrecachedModels = CPostacMgr::kPrecachedModels;
    static constexpr auto kVoiceChannels = CPostacMgr::kVoiceChannels;

    // ---- State -----------------------------------------------------------------
    static strAlarm (&Alarms())[kMaxAlarms] { return PostacMgr.alarms; }
    // Returns a reference to the whole array, not a pointer to its first entry. The size stays
    // part of the type, so range-for and std::size work on the result, and a size that differs
    // from the member's own stops the code from compiling.
    static strPostacDsc (&Descriptions())[kMaxDescriptions] { return PostacMgr.descriptions; }
    static float& FrameTime() { return PostacMgr.fFrameTime; }
    static int32_t& FreeVoice() { return PostacMgr.freeVoice; }
    static HOBJECT (&Hazards())[kMaxHazards] { return PostacMgr.hazards; }
    // Writing this sets the stored depth without any nested calls, so a test can begin at a chosen
    // depth and compare with kMaxSetFazaDepth.
    static int32_t& SetFazaDepth() { return PostacMgr.m_iSetFazaDepth; }
    // Each row is a buffer of 256 characters, enough for a name of 255 and its terminator. The 256
    // is part of the type and has to match the manager's member.
    static char (&PrecachedModelNames())[kPrecachedModels][256] { return PostacMgr.precachedModelNames; }
    static HOBJECT (&PrecachedModels())[kPrecachedModels] { return PostacMgr.precachedModels; }
    static uint32_t& SuspendFrames() { return PostacMgr.suspendFrames; }
    // The array holds pointers. Clearing an entry makes the manager forget that sound and does
    // nothing to the sound itself.
    static strSound* (&VoiceSounds())[kVoiceChannels] { return PostacMgr.voiceSounds; }

    // ---- Steps -----------------------------------------------------------------
    static float HorizontalAngle(const Vec3& a, const Vec3& b) { return CPostacMgr::HorizontalAngle(a, b); }
    // This, HorizontalAngle and HeadingOfDirection are static and take their vectors by const
    // reference, so they can be checked with plain numbers and no character at all.
    static float VerticalAngle(const Vec3& a, const Vec3& b) { return CPostacMgr::VerticalAngle(a, b); }
    static float HeadingOfDirection(const Vec3& direction) { return CPostacMgr::HeadingOfDirection(direction); }
    // The name is written to the caller's buffer, and capacity is that buffer's full size. For
    // "char name[64]" pass sizeof(name), which is 64; sizeof of a pointer would give the pointer's
    // size instead.
    static void BotAnimationName(bool running, int direction, int pose, char* out, size_t capacity) {
        CPostacMgr::BotAnimationName(running, direction, pose, out, capacity);
    }
    static void BotUpdate(strpostac* character) { PostacMgr.BotUpdate(character); }
    // Unlike BotUpdate this returns a bool, handed on so that a test can check the outcome
    // directly.
    static bool BotUpdateWWezleBiegu(strpostac* character, bool refresh, bool walk) {
        return PostacMgr.BotUpdateWWezleBiegu(character, refresh, walk);
    }
    // The eye is a separate argument, so a test can look from a chosen point without moving the
    // character there.
    static bool CanSee(const Vec3* eye, strpostac* character, HOBJECT target) {
        return PostacMgr.CanSee(eye, character, target);
    }
    static bool CheckContact(strpostac* character) { return PostacMgr.CheckContact(character); }
    static void CheckHazards(strpostac* character) { PostacMgr.CheckHazards(character); }
    static void CheckPhaseEnd(strpostac* character) { PostacMgr.CheckPhaseEnd(character); }
    static void ChooseTarget(strpostac* character) { PostacMgr.ChooseTarget(character); }
    static int CountCharacters() { return PostacMgr.CountCharacters(); }
    static int CountDescriptions() { return PostacMgr.CountDescriptions(); }
    static strpostac* CreateCharacter(const char* description, const Vec3* position, const ERotation* rotation) {
        return PostacMgr.CreateCharacter(description, position, rotation);
    }
    static void CreateObjects(strpostac* character, bool isStatic) { PostacMgr.CreateObjects(character, isStatic); }
    static strpostac* DeleteCharacter(strpostac* character) { return PostacMgr.DeleteCharacter(character); }
    // Of the Estimate steps, EstimateKluczy and EstimateUcieczkaWBok return a bool. The others
    // return nothing, so a test looks for their effect in the state they leave behind.
    static void EstimateBok(strpostac* character, int maxPlaces) { PostacMgr.EstimateBok(character, maxPlaces); }
    static void EstimateDoGraczaPos(strpostac* character) { PostacMgr.EstimateDoGraczaPos(character); }
    static void EstimateDoStrzaluSciezkami(strpostac* character) { PostacMgr.EstimateDoStrzaluSciezkami(character); }
    static bool EstimateKluczy(strpostac* character) { return PostacMgr.EstimateKluczy(character); }
    static void EstimateKryjowka(strpostac* character) { PostacMgr.EstimateKryjowka(character); }
    static void EstimateLeft(strpostac* character) { PostacMgr.EstimateLeft(character); }
    static void EstimateRight(strpostac* character) { PostacMgr.EstimateRight(character); }
    static bool EstimateUcieczkaWBok(strpostac* character, int side) {
        return PostacMgr.EstimateUcieczkaWBok(character, side);
    }
    static bool FallbackPhase(strpostac* character) { return PostacMgr.FallbackPhase(character); }
    static strpostac* FindCharacterByDescription(const char* name) {
        return PostacMgr.FindCharacterByDescription(name);
    }
    // Asks the manager by name, while FindPhase is static and searches the description it is
    // given. Used in turn, the first result is the second call's argument, and the phase found can
    // go to StartPhase.
    static strPostacDsc* FindDescription(const char* name) { return PostacMgr.FindDescription(name); }
    static strFaza* FindPhase(strPostacDsc* description, const char* name) {
        return CPostacMgr::FindPhase(description, name);
    }
    static strPlace* FindPlaceFor(strpostac* character) { return PostacMgr.FindPlaceFor(character); }
    static void FireRocket(strpostac* character, const char* socket, const char* target) {
        PostacMgr.FireRocket(character, socket, target);
    }
    static float GetTargetDistance(strpostac* character) { return PostacMgr.GetTargetDistance(character); }
    static float GetTargetPitch(strpostac* character) { return PostacMgr.GetTargetPitch(character); }
    static float GetTargetYaw(strpostac* character) { return PostacMgr.GetTargetYaw(character); }
    static bool HearsAlarm(strpostac* character) { return PostacMgr.HearsAlarm(character); }
    static void HitPlayer(strpostac* character) { PostacMgr.HitPlayer(character); }
    static void InitCharacter(strpostac* character) { PostacMgr.InitCharacter(character); }
    static bool IsLeftFree(strpostac* character) { return PostacMgr.IsLeftFree(character); }
    // Takes a point and an object but no character, so a test can check a line with nothing more
    // than a world to look in.
    static bool IsLineBlocked(const Vec3* point, HOBJECT object) { return PostacMgr.IsLineBlocked(point, object); }
    static bool IsRightFree(strpostac* character) { return PostacMgr.IsRightFree(character); }
    static bool IsTargetBehind(strpostac* character) { return PostacMgr.IsTargetBehind(character); }
    static void LaunchEstimated(strpostac* character) { PostacMgr.LaunchEstimated(character); }
    static void LaunchPatrol(strpostac* character) { PostacMgr.LaunchPatrol(character); }
    // Starts from a description the test already holds, for instance one from NewDescription with
    // phases added by NewPhase. NewCharacterByDescription starts from a name instead.
    static strpostac* NewCharacter(strPostacDsc* description) { return PostacMgr.NewCharacter(description); }
    static strpostac* NewCharacterByDescription(const char* name) { return PostacMgr.NewCharacterByDescription(name); }
    static strPostacDsc* NewDescription() { return PostacMgr.NewDescription(); }
    static strFaza* NewPhase(strPostacDsc* description) { return PostacMgr.NewPhase(description); }
    static bool OpenDoorAhead(const Vec3* from, const Vec3* to, bool partner) {
        return PostacMgr.OpenDoorAhead(from, to, partner);
    }
    static void PartnerUpdateRunTo(strpostac* character) { PostacMgr.PartnerUpdateRunTo(character); }
    static void PlayCharacterSound(strpostac* character, const char* file) {
        PostacMgr.PlayCharacterSound(character, file);
    }
    static void PlayVoice(strpostac* character, int group) { PostacMgr.PlayVoice(character, group); }
    static void PrecacheModel(const char* file) { PostacMgr.PrecacheModel(file); }
    // The point is passed by non-const pointer, so the manager may change it. A test that needs
    // the starting point afterwards keeps a copy.
    static int ProbeGround(Vec3* point) { return PostacMgr.ProbeGround(point); }
    // This and the three functions after it return text. A test compares the characters, not the
    // pointers.
    static const char* RandomOnCloser(strpostac* character) { return PostacMgr.RandomOnCloser(character); }
    static const char* RandomOnCloserWidzi(strpostac* character) { return PostacMgr.RandomOnCloserWidzi(character); }
    static const char* RandomOnKoniec(strpostac* character) { return PostacMgr.RandomOnKoniec(character); }
    static const char* RandomOnKoniecWidzi(strpostac* character) { return PostacMgr.RandomOnKoniecWidzi(character); }
    static void ReadDescriptionFile(const char* path) { PostacMgr.ReadDescriptionFile(path); }
    static void ReleasePrecachedModels() { PostacMgr.ReleasePrecachedModels(); }
    static bool SeesTarget(strpostac* character) { return PostacMgr.SeesTarget(character); }
    // Goes through the manager's method rather than writing the character's fields. The position
    // and orientation are pointers to const, so the test's own values stay as they were.
    static void SetPosition(strpostac* character, const Vec3* position, const ERotation* orientation) {
        PostacMgr.SetPosition(character, position, orientation);
    }
    static void StartBezier(strpostac* character) { PostacMgr.StartBezier(character); }
    static bool StartFlee(strpostac* character) { return PostacMgr.StartFlee(character); }
    // The phase is given by pointer, so a test can start exactly the one it found or made, without
    // waiting for the character's behaviour to choose it.
    static void StartPhase(strpostac* character, strFaza* phase) { PostacMgr.StartPhase(character, phase); }
    static void StartPhaseAnimation(strpostac* character, bool loop) { PostacMgr.StartPhaseAnimation(character, loop); }
    static void StartSuspended(strpostac* character) { PostacMgr.StartSuspended(character); }
    static int StrzalWlasciwy(strpostac* character) { return PostacMgr.StrzalWlasciwy(character); }
    static void TnijAlarmy() { PostacMgr.TnijAlarmy(); }
    static void UpdateBezier(strpostac* character) { PostacMgr.UpdateBezier(character); }
    static void UpdateBotMove(strpostac* character) { PostacMgr.UpdateBotMove(character); }
    static void UpdateCanShoot(strpostac* character) { PostacMgr.UpdateCanShoot(character); }
    static void UpdateCorpse(strpostac* character) { PostacMgr.UpdateCorpse(character); }
    // Among the steps whose names begin with Update, this one returns a float and UpdateVisibility
    // a bool; the rest return nothing.
    static float UpdateFootsteps(strpostac* character) { return PostacMgr.UpdateFootsteps(character); }
    static void UpdateGoggles(strpostac* character) { PostacMgr.UpdateGoggles(character); }
    static void UpdateJazde(strpostac* character) { PostacMgr.UpdateJazde(character); }
    static void UpdateLaser(strpostac* character) { PostacMgr.UpdateLaser(character); }
    static void UpdatePathMove(strpostac* character) { PostacMgr.UpdatePathMove(character); }
    static void UpdatePostac(strpostac* character) { PostacMgr.UpdatePostac(character); }
    static void UpdatePozycjeGanow(strpostac* character) { PostacMgr.UpdatePozycjeGanow(character); }
    static void UpdateRotation(strpostac* character) { PostacMgr.UpdateRotation(character); }
    static void UpdateStrzal(strpostac* character) { PostacMgr.UpdateStrzal(character); }
    static void UpdateSuspended(strpostac* character) { PostacMgr.UpdateSuspended(character); }
    static void UpdateTurns(strpostac* character) { PostacMgr.UpdateTurns(character); }
    static bool UpdateVisibility(strpostac* character) { return PostacMgr.UpdateVisibility(character); }
    static void UpdateVoice(strpostac* character) { PostacMgr.UpdateVoice(character); }
    // Takes no character, unlike UpdateVoice: it is one call for the manager, and the table to
    // look at afterwards is VoiceSounds().
    static void UpdateVoiceChannels() { PostacMgr.UpdateVoiceChannels(); }
    // The distance is an argument, so a test can try near and far values without placing a camera.
    static float VoiceEchoDelay(float cameraDistance) { return CPostacMgr::VoiceEchoDelay(cameraDistance); }
    // Fills two separate buffers, each followed by its own size. Keep the pairs together: with a
    // folder of 256 characters and a pattern of 64, swapping the sizes would allow 256 characters
    // into the buffer of 64.
    static void VoiceFolder(int32_t soundCategory, bool altVoices, char* folder, size_t folderSize, char* pattern,
                            size_t patternSize) {
        CPostacMgr::VoiceFolder(soundCategory, altVoices, folder, folderSize, pattern, patternSize);
    }
    static void WakeUp(strpostac* character) { PostacMgr.WakeUp(character); }
};
