// CPostacMgr: every non-player character of the running world (enemies, the
// partner, multiplayer bots). It holds the character descriptions and their
// phases read from "scripts\postacie.txt" and "scripts\postacie\*.txt", the
// table of 256 characters, the alarms they hear and see, the models kept
// loaded for them, and the tactical estimates that choose where a character
// goes next over the navigation graph.
//
// The per-frame update, phase changes, bodies and senses, movement, shooting,
// hits and death, respawning and saves come later: their operations that
// others already call are here doing the least, each marked "least".
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>

struct ItemDescription;
struct ItemInstance;
struct IntersectResult;
struct strPath;
struct strPlace;
struct strSound;

// A list of phase names a phase may go on to (the first 8 lines count).
struct FazaList {
    static constexpr int kMax = 8;
    char entries[kMax][64] = {};
    int32_t count = 0;
    // Appends a name (cut to 63 characters) while fewer than 8 are held.
    void Append(const char* name);
};

// One phase: a state of a character's behaviour. Heap records, newest first in
// their description's list; ids are dense 0..n-1 in creation order and name a
// phase on the wire.
struct strFaza {
    int32_t id = 0;
    char name[64] = "";
    char animacja[64] = "";
    char animacja_dn[64] = "";
    char animacja_up[64] = "";
    bool instant_vis_check = false;
    bool nie_przerywaj = false;
    bool loop = false;
    bool bStatic = false;            // the key "static"
    bool obrot_do_gracza = false;
    bool exact_mesh = false;         // "estimate_dokladnie_do_mesha"
    bool ignore_partner = false;
    bool enemies_ignore_me = false;
    bool rownaj_do_podloza = false;
    bool shut_up = false;
    bool partner_death_ignored = false;
    char obrot_do_mesha[64] = "";
    bool reset_sciezki = false;
    float czas_trwania = 0;          // seconds
    bool bot = false;
    char go_to_socket[64] = "";
    bool go_to_center = false;
    char jedzie_na[64] = "";
    char jedzie_na_socket[64] = "";
    char bezier[64] = "";
    bool ghost = false;
    bool no_interpolation = false;
    bool force_display = false;
    char attach_socket[64] = "";
    char attach_mesh[256] = "";
    char set[64] = "";
    char unset[64] = "";
    char action[64] = "";
    char setfaza0[64] = "";
    char setfaza0_target[64] = "";
    char setfaza1[64] = "";
    char setfaza1_target[64] = "";
    char strzal_target[64] = "";
    char strzal_mesh[64] = "";
    char rakieta[64] = "";
    char rakieta_target[64] = "";
    bool self_delete = false;
    bool strzal_raz = false;
    bool zabij = false;
    bool odepchnij_gracza = false;
    bool patrol = false;
    bool estimate_do_gracza = false;
    bool estimate_kryjowka = false;
    bool estimate_od_gracza = false;
    bool estimate_do_strzalu = false;
    bool estimate_kluczy = false;
    bool estimate_bok = false;
    bool estimate_right = false;
    bool estimate_left = false;
    char estimate_do_mesha[64] = "";
    char estimate_do_postaci[64] = "";
    float estimate_przod = 0;
    bool poziomy_skret_do_gracza = false;
    bool pionowy_skret_do_gracza = false;
    bool strzal_slepy = false;
    bool immortal = false;
    float force_speed = 0;
    float mod_obrotu = 1.0f;
    float mod_y = 0;
    float strzal = 0;
    FazaList on_kontakt;
    FazaList on_koniec;
    FazaList on_koniec_widzi;
    float do_gracza = 0;
    FazaList on_closer;
    FazaList on_closer_widzi;
    char on_reload[64] = "";
    char on_free_left[64] = "";
    float on_free_left_chance = 0.25f;
    char on_free_right[64] = "";
    float on_free_right_chance = 0.25f;
    char on_any_hit[64] = "";
    char on_brak_jedzie[64] = "";
    float on_gracz_blizej_niz = 0;
    char on_gracz_blizej_niz_faza[64] = "";
    char on_death_activate[64] = "";
    char on_death_destroy[64] = "";
    char sound[128] = "";
    char sound_2D[128] = "";
    char print[128] = "";
    char FX[64] = "";
    char FX_socket[64] = "";
    strFaza* prev = nullptr;
    strFaza* next = nullptr;
};

// A character description: model, weapon, health, sockets, behaviour switches
// and its phases.
struct strPostacDsc {
    static constexpr int kHealthPhases = 8;
    static constexpr uint32_t kLaserRed = 0x00400000;
    static constexpr uint32_t kLaserGreen = 0x00004000;

    bool used = false;
    char name[64] = "";
    bool precached = false;
    bool partner = false;
    bool weak = false;
    bool hide_weapon = false;
    bool zbrojny = false;
    bool silent = false;
    bool burst = false;
    float head_shot_multiplier = 10.0f;
    int32_t sound_category = 0;
    char model[256] = "";
    float corpse_disappear_time = 0;
    bool nie_wyrzucaj_apteczki = false;
    char weapon[128] = "";
    char socket_breath[64] = "";
    char socket_eyes[64] = "";
    char socket_gogle[64] = "";
    char gogle[64] = "";
    char smierc_gracza[64] = "";
    char health_detect_faza[kHealthPhases][64] = {};
    float health_detect_threshold[kHealthPhases] = {};
    int32_t health_detect_count = 0;
    char default_faza[64] = "";
    strFaza* phases = nullptr;       // head of the phase list, newest first
    int32_t next_phase_id = 0;
    bool force_full_death_physics = false;
    char socket_weapon[64] = "";
    char socket_blik[64] = "";
    char laser[64] = "";
    uint32_t laser_colour = 0;
    float HP = 0;
    float odleglosc_kontaktu = 640.0f;
    float kat_kontaktu = 0;          // radians (degrees in the script)
    bool deaf = false;
    bool nie_patrz_na_gracza = false;
    bool nie_zostawiaj_gana = false;
    bool nonsolid = false;
    bool destroy_on_death = false;
};

// A noise or a sighting characters react to: an alarm record (the bare name
// would clash with the C library's alarm()).
struct strAlarm {
    bool used = false;
    Vec3 position{};
    float hearingRadius = 0;     // nearer than this: heard
    float clearLineRadius = 0;   // nearer than this with nothing between: heard
    float sightRange = 0;        // nearer, in front and nothing between: seen
    int32_t lifetime = 0;        // character updates left, plus one
};

// A live character.
struct strpostac {
    static constexpr int kRoutePlaces = 33;
    static constexpr int kPoints = 100;

    bool used = false;
    strPostacDsc* pDsc = nullptr;
    strSound* pSound = nullptr;
    bool bInitialized = false;
    bool bObjectsCreated = false;
    bool bFleeing = false;
    HOBJECT hTarget = nullptr;
    Vec3 vTargetPoint{};
    bool bPartner = false;
    bool bWeak = false;
    bool bWaiting = false;
    float fWaitTime = 0;
    uint8_t netId = 0;
    bool bHideWeapon = false;
    bool bLaser = false;
    int32_t laserSlot = 0;
    char name[64] = "";              // given by its respawner (the respawner's name) or a saved game
    Vec3 vPos{};                     // feet
    ERotation rotTarget;
    ERotation rotCurrent;
    Vec3 vMoveDir{};
    Vec3 vFaceDir{};
    Vec3 vFaceDirSmooth{};
    Vec3 vLeftFoot{};
    Vec3 vRightFoot{};
    float fStepLen = 0;
    HOBJECT hObject = nullptr;       // the body
    HOBJECT hAttached = nullptr;     // a world object attached by a phase
    HOBJECT hGoggles = nullptr;
    ItemInstance* pWeapon = nullptr;
    Vec3 vWeaponPos{};
    ERotation rotWeapon;
    bool bWeaponPlaced = false;
    strFaza* pActFaza = nullptr;
    float fPhaseTime = 0;
    float fBlendLeft = 0;
    bool bKeepFiring = false;
    char attachedName[256] = "";
    char animBase[64] = "";
    char animDn[64] = "";
    char animUp[64] = "";
    float fHealth = 0;
    uint32_t suspendCount = 0;
    bool bSuspended = false;
    char resumePhase[64] = "";
    float fWakeTimer = 0;
    float fPitchTurn = 0;
    float fYawTurn = 0;
    float fSwayA = 0;
    float fSwayB = 0;
    bool bRiding = false;
    bool bMoving = false;
    float fMoveTime = 0;
    bool bOnBezier = false;
    bool bCanShoot = false;
    bool bDead = false;
    bool bGhost = false;
    float fCorpseTime = 0;
    bool bDelete = false;
    bool bSeesTarget = false;
    bool bChasing = false;
    float fTargetDist = 0;
    float fCameraDist = 0;
    bool bApproaching = false;
    float fVisTimer = 0;
    float fShotTimer = 0;
    strPath* pActPath = nullptr;
    strPlace* pActPlace = nullptr;
    int32_t placeCount = 0;
    strPlace* places[kRoutePlaces] = {};
    int32_t pointCount = 0;
    int32_t pointIndex = 0;
    Vec3 points[kPoints] = {};
    float fSegLen = 0;
    float fSegPos = 0;
    strPlace* pGoalPlace = nullptr;
    Vec3 vEndPoint{};
    Vec3 vLookMeshPos{};
    char animBotUp[64] = "";
    char animBotDn[64] = "";
    bool bPrevBot = false;
    bool bPrevLoop = false;
    int32_t botPose = -1;
    int32_t botDir = -1;
    float fNodeTime = 0;
    float fUpperTimer = 0;
    Vec3 vLastPos{};
    Vec3 vLastFace{};
    bool bPartnerRunning = false;
    bool bDoorAhead = false;
    char runToMesh[64] = "";
    char runToBezier[64] = "";
    char runToPhase[64] = "";
    double runToBezierLen = 0;
    int32_t runToMode = -1;
    bool bLeftFootLower = false;
    int32_t surface = 0;
    bool bVoiceSighted = false;
    float fVoiceTimer = 0;
    float fSinceVoice = 0;
    Vec3 vBotDir{};
    Vec3 vBotStart{};
    float fBotDist = 0;
    float fBotTravelled = 0;
    int32_t burstCount = 0;
    float fBurstPause = 0;
    float fClock = 0;                // seconds since it was respawned

    // Living: neither dead nor gone.
    bool IsLiving() const { return used && !bDead && !bGhost; }
};

class CPostacMgr {
public:
    static constexpr int MAX_POSTACI = 256;
    static constexpr int kMaxDescriptions = 128;
    static constexpr int kMaxAlarms = 36;
    static constexpr int kMaxHazards = 256;
    static constexpr int kPrecachedModels = 8;
    static constexpr float kNoTargetDistance = 99999997952.0f;

    CPostacMgr();
    ~CPostacMgr();
    CPostacMgr(const CPostacMgr&) = delete;
    CPostacMgr& operator=(const CPostacMgr&) = delete;
    // Every member back to its start value: characters deleted, descriptions
    // and phases freed, alarms cleared.
    void Reset();

    // ---- descriptions and phases (CPostacMgrDescriptions.cpp) ----
    // "scripts\postacie.txt", then "scripts\postacie\*.txt" in case-insensitive
    // name order (a name read first wins, so the order must not depend on the
    // file system).
    void ReadDescriptions();
    // One script file; a file that does not open is skipped silently.
    void ReadDescriptionFile(const char* path);
    // The reader proper, on an open file (the fuzz target and tests use it).
    void ReadDescriptionsFrom(FILE* file);
    strPostacDsc* NewDescription();
    strPostacDsc* FindDescription(const char* name);
    strFaza* NewPhase(strPostacDsc* description);
    static strFaza* FindPhase(strPostacDsc* description, const char* name);
    void FreeDescriptions();
    int CountDescriptions() const;

    // ---- the character table (CPostacMgr.cpp) ----
    void OnEnterWorld();
    void OnExitWorld();
    strpostac* NewCharacter(strPostacDsc* description);
    strpostac* NewCharacterByDescription(const char* name);
    strpostac* CreateCharacter(const char* description, const Vec3* position, const ERotation* rotation);
    void DeleteAllCharacters();
    strpostac* DeleteCharacter(strpostac* character);
    strpostac* FindCharacterByName(const char* name);
    strpostac* FindCharacterByObject(HOBJECT object);
    strpostac* FindCharacterByDescription(const char* name);
    void HitPlayer(strpostac* character);
    int CountCharacters() const;

    // ---- alarms (CPostacMgrAlarms.cpp) ----
    void AddAlarm(const Vec3* position, float hearingRadius, float clearLineRadius, float sightRange,
                  int32_t lifetime);
    void ClearAlarms();
    void TnijAlarmy();
    bool HearsAlarm(strpostac* character);

    // ---- precaching (CPostacMgrPrecache.cpp) ----
    void PrecacheDescription(const char* name);
    void PrecacheModel(const char* file);
    void ReleasePrecachedModels();
    // The voice folder and file pattern of a sound category under the
    // alternative-voices option ("voices\EnemyRM" and "voices\EnemyRM\*.wav").
    static void VoiceFolder(int32_t soundCategory, bool altVoices, char* folder, size_t folderSize,
                            char* pattern, size_t patternSize);

    // ---- place lookups and tactical estimates (CPostacMgrEstimates.cpp) ----
    strPlace* FindPlaceFor(strpostac* character);
    void LaunchEstimated(strpostac* character);
    void StartPath(strpostac* character);
    bool FallbackPhase(strpostac* character);
    const char* RandomOnKoniec(strpostac* character);
    const char* RandomOnKoniecWidzi(strpostac* character);
    const char* RandomOnCloser(strpostac* character);
    const char* RandomOnCloserWidzi(strpostac* character);
    bool IsLineBlocked(const Vec3* point, HOBJECT object);
    bool IsSideFree(strpostac* character, int side);
    bool IsLeftFree(strpostac* character);
    bool IsRightFree(strpostac* character);
    void LaunchPatrol(strpostac* character);
    void EstimatePrzod(strpostac* character);
    void EstimateDoMesha(strpostac* character);
    void EstimateDoPostaci(strpostac* character);
    void EstimateDoGracza(strpostac* character);
    void EstimateDoGraczaPos(strpostac* character);
    void EstimateKryjowka(strpostac* character);
    void EstimateBok(strpostac* character, int maxPlaces);
    void EstimateOdGracza(strpostac* character);
    void EstimateDoStrzalu(strpostac* character);
    void EstimateDoStrzaluSciezkami(strpostac* character);
    bool EstimateKluczy(strpostac* character);
    void EstimateKroczek(strpostac* character, int side);
    void EstimateLeft(strpostac* character) { EstimateKroczek(character, -1); }
    void EstimateRight(strpostac* character) { EstimateKroczek(character, +1); }
    bool EstimateUcieczkaWBok(strpostac* character, int side);

    // ---- later: the least until the characters are built (CPostacMgrLeast.cpp) ----
    // least: keeps the phase found by name (no entry actions, no animations).
    void SetFaza(strpostac* character, const char* phase, int flags);
    // least: the named character takes the phase as SetFaza does.
    void SetFazaByName(const char* character, const char* phase, int flags);
    // least: marks the character suspended, waking into `resumePhase`.
    void StartSuspended(strpostac* character);
    // least: chooses nothing.
    void ChooseTarget(strpostac* character);
    // least: leaves the point where it is.
    void ProbeGround(Vec3* point);
    // least: noted only (death comes with the characters' hits).
    void Zabij(strpostac* character, const Vec3* position, void*, void*, void*, int);
    // least: noted only.
    void TeleportCharacter(const char* name, const Vec3* position);
    // least: noted only.
    void PartnerRunTo(const char* object, const char* path, const char* arrivalPhase);
    // least: the request is kept (the last one and how many came) and nobody
    // is made: characters without bodies would stand in the respawner's way.
    strpostac* RespawnCharacter(const char* description, const Vec3* position, const ERotation* rotation,
                                const char* startPhase, HOBJECT respawner);
    // least: no character takes a bullet or a blow.
    bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode);
    bool MeleeHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT attacker);
    // least: no character takes damage from an explosion.
    void HandleExplosion(const Vec3* centre, float power);
    // least: nothing drawn.
    void RenderDebug();
    // The player died: every living character with a description goes to its
    // description's `smierc_gracza` phase (its `default_faza` when that is empty).
    void SetFazaOnPlayerDeath();
    // least: the frame time is kept, characters marked for deletion are
    // deleted and the alarms age (the rest of the character update comes later).
    void Update();

    // The respawn requests received: how many, and what the last one asked for.
    struct RespawnRequest {
        char description[64] = "";
        Vec3 position{};
        ERotation rotation;
        char startPhase[64] = "";
        HOBJECT respawner = nullptr;
    };
    int32_t m_nRespawnRequests = 0;
    RespawnRequest m_LastRespawn;

    // The manager's tables.
    HOBJECT hazards[kMaxHazards] = {};
    HOBJECT precachedModels[kPrecachedModels] = {};
    char precachedModelNames[kPrecachedModels][256] = {};
    uint32_t suspendDistance = 36000;
    uint32_t suspendFrames = 3;
    strAlarm alarms[kMaxAlarms];
    strPostacDsc descriptions[kMaxDescriptions];
    strpostac m_Characters[MAX_POSTACI];
    float fFrameTime = 0;
    strSound* voiceSounds[3] = {};
    int32_t freeVoice = 0;
};

extern CPostacMgr PostacMgr;
