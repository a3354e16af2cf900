// The parameter records an engine object may own: its scripted action
// (`ActionParams` with its `CameraPositioningParams`), its death handling
// (`DeathParams`) and the lights it alone is lit by (`LightControlParams`).
// World files fill them line by line and saved games keep them, so every field
// keeps the width and order of the stored record; the static checks below hold
// the offsets that other code reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct ObjectSlot;

// A scripted camera position: while an action makes the camera look from
// another object, the field of view, the roll and the game's time scale move
// to these values (rates per second; a rate of 0 jumps at once).
struct CameraPositioningParams {
    uint8_t on = 0;
    float targetFov = 1.1f;          // field-of-view factor
    float fovRate = 0;
    float timeScale = 1.0f;
    float targetRoll = 0;            // radians
    float rollRate = 0;
    float depthOfFieldSize = 6.0f;   // the post-processing's circle-of-confusion size
    uint8_t unused = 0;              // read from the world file, used by nothing
    uint8_t motionBlur = 0;
};
static_assert(sizeof(CameraPositioningParams) == 32);

// What happens when an object's action runs. The defaults are those of a
// freshly made record.
struct ActionParams {
    static constexpr int kEnabled = 0;    // int: "action_general_opt", the action is enabled
    static constexpr int kDoor = 2240;    // int: "action_door", the object is a door
    static constexpr int kLadder = 2736;  // int: "action_ladder", the object is a ladder

    int32_t enabled = 0;
    int32_t playerCanStart = 0;
    int32_t partnerCanUse = 0;
    char ifSet[32] = "";
    char defaultSet[32] = "";
    char defaultUnset[32] = "";
    char destSet[32] = "";
    char destUnset[32] = "";
    char soundActivate[256] = "";
    char soundDeactivate[256] = "";
    float soundsRange = 0;
    int32_t cameraPositionOn = 0;
    char cameraPositionMesh[32] = "";
    float moving[5] = {};                 // direction x, y, z, speed, distance
    float rotation[4] = {};               // target angles about the forward, up and right axes, speed (degrees)
    char giveActionToMesh[32] = "";
    float giveActionDelay = 0;
    int32_t switchMovingOnAction = 0;
    int32_t canBeHeldUp = 0;
    char targetName[32] = "";
    char setIfPickedUp[32] = "";
    char setIfOnTarget[32] = "";
    int32_t contactTrigger = 0;
    int32_t singleUse = 0;
    char respawnCharacterName[32] = "";
    float respawnSeconds = 0;
    int32_t respawnCount = 1;
    char respawnPhase0[32] = "estimate";
    char respawnPhase1[32] = "estimate";
    char respawnDoNotIf[32] = "";
    char respawnActionAfterLast[32] = "";
    int32_t general3[3] = {};             // [0] start when stood on
    float takeHealthAway = 0;
    char displayObjective[32] = "";
    char removeObjective[32] = "";
    char displayHint[32] = "";
    char killObject[32] = "";
    char pushObject[32] = "";
    float pushForce = 0;
    int32_t switchLight = 0;
    float killDelay = 0;
    char setPhaseFor[32] = "";
    char phaseName[32] = "";
    int32_t teleportPlayerHere = 0;
    char allowPassingBlockers[32] = "";
    char forbidPassingBlockers[32] = "";
    char actionIfNotSet[32] = "";
    char activateAiAction[32] = "";
    char playMusic[128] = "";
    float rotationAcceleration = 0;
    char startWorld[128] = "";
    int32_t emitBulletHitEffects = 0;
    int32_t shakeScreen = 0;
    char runScript[256] = "";
    char consolePrint[256] = "";
    int32_t door = 0;
    int32_t doorOpensAway = 1;
    float doorAngle = 80.0f;
    float doorSpeed = 80.0f;
    float doorAutoClose = 0;
    int32_t knob = 0;
    char knobObject[32] = "";
    char knobSocket[32] = "";
    float knobAngle = 45.0f;
    float knobSpeed = 45.0f;
    int32_t enemyCanOpenDoor = 0;
    char defaultSetFX[32] = "";
    char defaultUnsetFX[32] = "";
    int32_t shoot = 0;
    char shootTarget[32] = "";
    char shootWeapon[32] = "ColtM4";
    int32_t shootBase = 10;
    int32_t shootRandom = 5;
    char defaultAnimation[32] = "";
    char destinationAnimation[32] = "";
    char partnerRunsTo[64] = "";
    char partnerUsesBezier[64] = "";
    char partnerPhaseOnTarget[64] = "estimate";
    int32_t ladder = 0;
    char teleportCharacterHere[64] = "";
    char setAnimForObject[64] = "";
    char setAnimForAnimation[64] = "";
    char startMovingOnDifferentBezier[64] = "";
    char removeJointsFor[64] = "";
    char makeObjectMoveObject[64] = "";
    char makeObjectMoveBezier[64] = "";
    int32_t directionPointerOn = 0;
    int32_t directionPointerNumber = 0;
    char voiceRusko[64] = "";
    char voiceDallan[64] = "";
    char voiceOther[64] = "";
    int32_t controlBlackout = 0;
    int32_t blackout = 0;
    int32_t switchBlinking = 0;
    CameraPositioningParams camera;
    char killCharacter[64] = "";
    char teleportObjectHere[64] = "";
    int32_t teleportWithMyRotation = 0;
    int32_t defaultAnimationLoop = 0;
    int32_t destinationAnimationLoop = 0;
    int32_t teleportMultiPartnerHere = 0;
    int32_t makeObjectMoveLoop = 0;
    char voiceEnemy[64] = "";
    int32_t actionIfAimedAndShotWithRocket = 0;
    char switchGreenPointFor[64] = "";
    char switchRedPointFor[64] = "";
    uint8_t hideIconIfInvalid = 0;
    uint8_t multiCheckPoint = 0;

    int32_t IntAt(int offset) const {
        int32_t v = 0;
        if (offset >= 0 && size_t(offset) + 4 <= sizeof(ActionParams))
            std::memcpy(&v, reinterpret_cast<const uint8_t*>(this) + offset, 4);
        return v;
    }
};
static_assert(offsetof(ActionParams, door) == ActionParams::kDoor);
static_assert(offsetof(ActionParams, ladder) == ActionParams::kLadder);
static_assert(offsetof(ActionParams, camera) == 3400);
static_assert(sizeof(ActionParams) == 3780);

// How an object takes hits and what happens when it dies.
struct DeathParams {
    static constexpr int kEnabled = 0;    // byte: "death_params_1", death parameters enabled

    uint8_t enabled = 0;
    char handleDeathIf[32] = "";
    float killIfPlayerCloserThan = 0;
    uint8_t bulletHurts = 1;
    uint8_t explosionHurts = 1;
    uint8_t secondKindHurts = 1;
    float hitPoints = 1.0f;
    char setWhenHit[32] = "";
    char unsetWhenHit[32] = "";
    char setWhenDead[32] = "";
    char unsetWhenDead[32] = "";
    uint8_t deleteAtDeath = 1;
    uint8_t removeJointsWhenDead = 0;
    uint8_t playDeathSound = 0;
    char soundName[256] = "";
    uint8_t hitAnimationOn = 0;
    char hitAnimName[32] = "";
    uint8_t deadAnimationOn = 0;
    char deadAnimName[32] = "";
    uint8_t passActionOn = 0;
    char activateObjectName[32] = "";
    uint8_t killOtherOn = 0;
    char destroyObjectName[32] = "";
    char hitGroundAnimName[32] = "";
    uint8_t thrownAtDeath = 0;
    uint8_t deathParams2Fourth = 0;
    uint8_t deathParams2Fifth = 0;
    float explosionPowerCoef = 1.0f;
    char createMeshOnDeath[256] = "";
    char createMeshOnGroundHit[256] = "";
    uint8_t deathParams4 = 0;
    float addSpeed[3] = {0, 64.0f, 0};
    uint8_t deathParams5 = 0;
    float destroyOtherPause = 0;
    uint8_t deathParams6First = 0;
    char createdMeshName[32] = "";
    uint8_t createdMeshGetsValues = 0;
    float createdMeshValues[3] = {};      // the third is an angle in degrees
    uint8_t createdMeshDisappears = 0;
    float timeToDisappearCreatedMesh = 0;
    char consolePrint[256] = "";
    char fxOnHit[32] = "";
    char fxOnDeath[32] = "";
    char fxOnGroundHit[32] = "";
    char fxInHighestPoint[32] = "";
    char teleportObjectHereOnDeath[64] = "";
    uint8_t shakeScreen = 0;
    char killOtherIfHpLessThanObject[64] = "";
    float killOtherIfHpLessThanHp = 0;

    void Reset() { *this = DeathParams{}; }
};
static_assert(offsetof(DeathParams, soundName) == 179 && offsetof(DeathParams, createMeshOnDeath) == 608);
static_assert(offsetof(DeathParams, consolePrint) == 1200);
static_assert(sizeof(DeathParams) == 1720);

// The lights by which an object alone is lit: 32 named slots whose handles the
// engine finds from the names when the world is entered.
struct LightControlParams {
    static constexpr int kLights = 32;
    static constexpr int kNameBytes = 32;

    uint8_t enabled = 0;
    uint8_t secondSwitch = 0;
    char names[kLights][kNameBytes] = {};
    ObjectSlot* handles[kLights] = {};
};
static_assert(offsetof(LightControlParams, names) == 2 && sizeof(LightControlParams::names) == 1024);
