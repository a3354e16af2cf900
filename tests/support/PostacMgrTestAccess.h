// The tests' look inside the characters' manager: its tables and the steps
// the game reaches only through the manager's own operations, for the tests
// that set a character up piece by piece or check one step. Each table is a
// reference to the global PostacMgr's, each step calls the global's.
#pragma once
#include "characters/CPostacMgr.h"

#include <utility>

// A step of the manager, called on the global with the arguments as given.
#define ZORV_POSTAC_TEST_STEP(name)                          \
    template <class... Args>                                 \
    static decltype(auto) name(Args&&... args) {             \
        return PostacMgr.name(std::forward<Args>(args)...);  \
    }

struct PostacMgrTestAccess {
    // The angle helpers take braced vectors, which a forwarding step cannot.
    static float HorizontalAngle(const Vec3& a, const Vec3& b) { return CPostacMgr::HorizontalAngle(a, b); }
    static float VerticalAngle(const Vec3& a, const Vec3& b) { return CPostacMgr::VerticalAngle(a, b); }
    static float HeadingOfDirection(const Vec3& direction) { return CPostacMgr::HeadingOfDirection(direction); }

    static constexpr auto kMaxAlarms = CPostacMgr::kMaxAlarms;
    static constexpr auto kMaxDescriptions = CPostacMgr::kMaxDescriptions;
    static constexpr auto kMaxHazards = CPostacMgr::kMaxHazards;
    static constexpr auto kMaxSetFazaDepth = CPostacMgr::kMaxSetFazaDepth;
    static constexpr auto kNoTargetDistance = CPostacMgr::kNoTargetDistance;
    static constexpr auto kPrecachedModels = CPostacMgr::kPrecachedModels;
    static constexpr auto kVoiceChannels = CPostacMgr::kVoiceChannels;

    static inline auto& alarms = PostacMgr.alarms;
    static inline auto& descriptions = PostacMgr.descriptions;
    static inline auto& fFrameTime = PostacMgr.fFrameTime;
    static inline auto& freeVoice = PostacMgr.freeVoice;
    static inline auto& hazards = PostacMgr.hazards;
    static inline auto& m_iSetFazaDepth = PostacMgr.m_iSetFazaDepth;
    static inline auto& precachedModelNames = PostacMgr.precachedModelNames;
    static inline auto& precachedModels = PostacMgr.precachedModels;
    static inline auto& suspendFrames = PostacMgr.suspendFrames;
    static inline auto& voiceSounds = PostacMgr.voiceSounds;

    ZORV_POSTAC_TEST_STEP(BotAnimationName)
    ZORV_POSTAC_TEST_STEP(BotUpdate)
    ZORV_POSTAC_TEST_STEP(BotUpdateWWezleBiegu)
    ZORV_POSTAC_TEST_STEP(CanSee)
    ZORV_POSTAC_TEST_STEP(CheckContact)
    ZORV_POSTAC_TEST_STEP(CheckHazards)
    ZORV_POSTAC_TEST_STEP(CheckPhaseEnd)
    ZORV_POSTAC_TEST_STEP(ChooseTarget)
    ZORV_POSTAC_TEST_STEP(CountCharacters)
    ZORV_POSTAC_TEST_STEP(CountDescriptions)
    ZORV_POSTAC_TEST_STEP(CreateCharacter)
    ZORV_POSTAC_TEST_STEP(CreateObjects)
    ZORV_POSTAC_TEST_STEP(DeleteCharacter)
    ZORV_POSTAC_TEST_STEP(EstimateBok)
    ZORV_POSTAC_TEST_STEP(EstimateDoGraczaPos)
    ZORV_POSTAC_TEST_STEP(EstimateDoStrzaluSciezkami)
    ZORV_POSTAC_TEST_STEP(EstimateKluczy)
    ZORV_POSTAC_TEST_STEP(EstimateKryjowka)
    ZORV_POSTAC_TEST_STEP(EstimateLeft)
    ZORV_POSTAC_TEST_STEP(EstimateRight)
    ZORV_POSTAC_TEST_STEP(EstimateUcieczkaWBok)
    ZORV_POSTAC_TEST_STEP(FallbackPhase)
    ZORV_POSTAC_TEST_STEP(FindCharacterByDescription)
    ZORV_POSTAC_TEST_STEP(FindDescription)
    ZORV_POSTAC_TEST_STEP(FindPhase)
    ZORV_POSTAC_TEST_STEP(FindPlaceFor)
    ZORV_POSTAC_TEST_STEP(FireRocket)
    ZORV_POSTAC_TEST_STEP(GetTargetDistance)
    ZORV_POSTAC_TEST_STEP(GetTargetPitch)
    ZORV_POSTAC_TEST_STEP(GetTargetYaw)
    ZORV_POSTAC_TEST_STEP(HearsAlarm)
    ZORV_POSTAC_TEST_STEP(HitPlayer)
    ZORV_POSTAC_TEST_STEP(InitCharacter)
    ZORV_POSTAC_TEST_STEP(IsLeftFree)
    ZORV_POSTAC_TEST_STEP(IsLineBlocked)
    ZORV_POSTAC_TEST_STEP(IsRightFree)
    ZORV_POSTAC_TEST_STEP(IsTargetBehind)
    ZORV_POSTAC_TEST_STEP(LaunchEstimated)
    ZORV_POSTAC_TEST_STEP(LaunchPatrol)
    ZORV_POSTAC_TEST_STEP(NewCharacter)
    ZORV_POSTAC_TEST_STEP(NewCharacterByDescription)
    ZORV_POSTAC_TEST_STEP(NewDescription)
    ZORV_POSTAC_TEST_STEP(NewPhase)
    ZORV_POSTAC_TEST_STEP(OpenDoorAhead)
    ZORV_POSTAC_TEST_STEP(PartnerUpdateRunTo)
    ZORV_POSTAC_TEST_STEP(PlayCharacterSound)
    ZORV_POSTAC_TEST_STEP(PlayVoice)
    ZORV_POSTAC_TEST_STEP(PrecacheModel)
    ZORV_POSTAC_TEST_STEP(ProbeGround)
    ZORV_POSTAC_TEST_STEP(RandomOnCloser)
    ZORV_POSTAC_TEST_STEP(RandomOnCloserWidzi)
    ZORV_POSTAC_TEST_STEP(RandomOnKoniec)
    ZORV_POSTAC_TEST_STEP(RandomOnKoniecWidzi)
    ZORV_POSTAC_TEST_STEP(ReadDescriptionFile)
    ZORV_POSTAC_TEST_STEP(ReleasePrecachedModels)
    ZORV_POSTAC_TEST_STEP(SeesTarget)
    ZORV_POSTAC_TEST_STEP(SetPosition)
    ZORV_POSTAC_TEST_STEP(StartBezier)
    ZORV_POSTAC_TEST_STEP(StartFlee)
    ZORV_POSTAC_TEST_STEP(StartPhase)
    ZORV_POSTAC_TEST_STEP(StartPhaseAnimation)
    ZORV_POSTAC_TEST_STEP(StartSuspended)
    ZORV_POSTAC_TEST_STEP(StrzalWlasciwy)
    ZORV_POSTAC_TEST_STEP(TnijAlarmy)
    ZORV_POSTAC_TEST_STEP(UpdateBezier)
    ZORV_POSTAC_TEST_STEP(UpdateBotMove)
    ZORV_POSTAC_TEST_STEP(UpdateCanShoot)
    ZORV_POSTAC_TEST_STEP(UpdateCorpse)
    ZORV_POSTAC_TEST_STEP(UpdateFootsteps)
    ZORV_POSTAC_TEST_STEP(UpdateGoggles)
    ZORV_POSTAC_TEST_STEP(UpdateJazde)
    ZORV_POSTAC_TEST_STEP(UpdateLaser)
    ZORV_POSTAC_TEST_STEP(UpdatePathMove)
    ZORV_POSTAC_TEST_STEP(UpdatePostac)
    ZORV_POSTAC_TEST_STEP(UpdatePozycjeGanow)
    ZORV_POSTAC_TEST_STEP(UpdateRotation)
    ZORV_POSTAC_TEST_STEP(UpdateStrzal)
    ZORV_POSTAC_TEST_STEP(UpdateSuspended)
    ZORV_POSTAC_TEST_STEP(UpdateTurns)
    ZORV_POSTAC_TEST_STEP(UpdateVisibility)
    ZORV_POSTAC_TEST_STEP(UpdateVoice)
    ZORV_POSTAC_TEST_STEP(UpdateVoiceChannels)
    ZORV_POSTAC_TEST_STEP(VoiceEchoDelay)
    ZORV_POSTAC_TEST_STEP(VoiceFolder)
    ZORV_POSTAC_TEST_STEP(WakeUp)
};

#undef ZORV_POSTAC_TEST_STEP
