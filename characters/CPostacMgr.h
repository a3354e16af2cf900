// CPostacMgr: every non-player character of the running world (enemies, the
// partner, multiplayer bots). It holds the character descriptions and their
// phases read from "scripts\postacie.txt" and "scripts\postacie\*.txt", the
// table of 256 characters, the alarms they hear and see, the models kept
// loaded for them, and the tactical estimates that choose where a character
// goes next over the navigation graph.
//
// Each frame a character picks its target, looks and listens, changes phases
// with their entry actions, walks its route, shoots, calls out, is hit and
// dies; the partner can be sent to an object, a multiplayer client's bots walk
// the moves the server sends, and the characters live on in saved games.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>
#include <span>

struct BotMoveAnimRecord;
struct BotMoveRecord;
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
    // The phase's shot interval as this character fires it: the held weapon's
    // `Shoot_Delay` replaces the phase's `strzal` here, never in the shared phase.
    float fShotInterval = 0;
    // The HUD's special view writes where it drew this character's icon: shown
    // in the last frame it drew, the screen position, the colour and the
    // distance to the camera in whole metres. Nothing else reads them.
    bool bIconShown = false;
    float fIconX = 0;
    float fIconY = 0;
    uint32_t iconColor = 0;
    int32_t iconMetres = 0;
    // The saved record's reserved places: written as stored and read back,
    // with no other role.
    bool reservedFlags[6] = {};
    int32_t reservedInts[3] = {};
    float reservedFloats[5] = {};
    Vec3 vReserved{};

    // Living: neither dead nor gone.
    bool IsLiving() const { return used && !bDead && !bGhost; }
};

class CPostacMgr {
public:
    static constexpr int MAX_POSTACI = 256;

    CPostacMgr();
    ~CPostacMgr();
    CPostacMgr(const CPostacMgr&) = delete;
    CPostacMgr& operator=(const CPostacMgr&) = delete;
    // Every member back to its start value: characters deleted, descriptions
    // and phases freed, alarms cleared.
    void Reset();

    // ---- descriptions (CPostacMgrDescriptions.cpp) ----
    // "scripts\postacie.txt", then "scripts\postacie\*.txt" in case-insensitive
    // name order (a name read first wins, so the order must not depend on the
    // file system).
    void ReadDescriptions();
    void FreeDescriptions();

    // ---- the character table (CPostacMgr.cpp) ----
    void OnEnterWorld();
    void OnExitWorld();
    void DeleteAllCharacters();
    strpostac* FindCharacterByName(const char* name);
    strpostac* FindCharacterByObject(HOBJECT object);
    // The character a network id names (CPostacMgrObjects.cpp).
    strpostac* FindCharacterByNetId(uint8_t netId);
    // Every place of the table, used or not (`used` tells).
    std::span<strpostac, MAX_POSTACI> Characters() { return m_Characters; }
    std::span<const strpostac, MAX_POSTACI> Characters() const { return m_Characters; }

    // ---- the per-frame update (CPostacMgrUpdate.cpp) ----
    void Update();

    // ---- alarms (CPostacMgrAlarms.cpp) ----
    void AddAlarm(const Vec3* position, float hearingRadius, float clearLineRadius, float sightRange,
                  int32_t lifetime);
    void ClearAlarms();

    // ---- phase changes (CPostacMgrPhases.cpp, CPostacMgrObjects.cpp) ----
    // Switches to a phase and runs its entry actions in their fixed order.
    void SetFaza(strpostac* character, const char* phase, int fromNetwork);
    // The player died: every living character with a description goes to its
    // description's `smierc_gracza` phase (its `default_faza` when that is empty).
    void SetFazaOnPlayerDeath();
    // 0 when a living character of that name took the phase; non-zero when
    // there is none, or for a null or empty name or phase.
    int SetFazaByName(const char* character, const char* phase, int flags);
    // A multiplayer client follows the server's phase change.
    void SetFazaFromNetwork(strpostac* character, int32_t phaseId, const Vec3* position);
    // Script action: moves a living character by name and lets it choose anew.
    void TeleportCharacter(const char* name, const Vec3* position);

    // ---- hits (CPostacMgrHits.cpp) and death (CPostacMgrDeath.cpp) ----
    // A bullet: true when it hit a character's body, which takes it (dead or
    // alive); every hit raises an alarm where it landed. The damage goes by
    // the weapon and who fired it, the body zone, the difficulty and what the
    // character is; the first health threshold crossed switches its phase.
    bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode);
    // A blow: true when a character's body took it. Armour stops it; a weak
    // partner is not hurt and lets it go on (false).
    bool MeleeHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT attacker);
    // A server takes the damage a client's shot reported on a character, no
    // more than the most one bullet of that weapon can take from it.
    void ApplyNetworkHit(strpostac* character, const ItemDescription* weapon, HOBJECT shooter, uint8_t damage);
    // Hurts every character in reach with nothing between, the partner
    // excepted, less the farther it stands. A power of 0 or less does nothing.
    void HandleExplosion(const Vec3* centre, float power);
    // Kills a living character: the arguments after it are the killer's
    // position, the hit point (a Vec3) and the skinned-mesh hit (a
    // SkinMeshHit) that throws the rag doll, each may be null; the node name
    // and the last value play no part.
    void Zabij(strpostac* character, const Vec3* shooter, void* hitPoint, void* node, void* zoneHit, int);

    // ---- respawning (CPostacMgrRespawn.cpp) and precaching (CPostacMgrPrecache.cpp) ----
    // A respawner's character: made, named after the respawner, given its
    // bodies and its start phase.
    strpostac* RespawnCharacter(const char* description, const Vec3* position, const ERotation* rotation,
                                const char* startPhase, HOBJECT respawner);
    void PrecacheDescription(const char* name);

    // ---- the partner's run to an object (CPostacMgrPartner.cpp) ----
    // An object's action sends the partner to the named object, first along
    // the named Bezier path when it has one, and gives it the named phase when
    // it gets there. All three names must be given; the path may be empty.
    void PartnerRunTo(const char* object, const char* path, const char* arrivalPhase);

    // ---- a multiplayer client's bots (CPostacMgrBot.cpp) ----
    // The server's move of a bot, with its gait, direction and pose, or
    // without them; a standing bot takes one only in a phase that moves.
    void MultiRuchBota(const BotMoveAnimRecord* record);
    void ApplyBotMove(const BotMoveRecord* record);

    // ---- the characters' block of a saved game (CPostacMgrSave.cpp) ----
    // One 2688-byte record per used character that is neither deleted nor a
    // ghost, each followed by its body's skinned-mesh state, then a 0 byte.
    static constexpr int kSavedRecordBytes = 2688;
    bool Save(plat::ByteWriter& out);
    // False, with a console line, when the block is damaged or names a
    // character with a body that cannot be made again: the stream carries no
    // length to step over the body's state by.
    bool Load(plat::ByteReader& in);

    // ---- voice files (CPostacMgrVoices.cpp) ----
    static constexpr int kVoiceGroups = 4;
    // The file of a voice line: `pick` chooses within the group (modulo its
    // size). False for a bad group or pick, or a path that does not fit.
    static bool VoiceFile(int32_t soundCategory, bool altVoices, int group, int pick, char* out, size_t capacity);
    // How many lines the group has to pick from (0 for a bad group).
    static int VoiceGroupSize(int32_t soundCategory, int group);

    // ---- debug drawing (CPostacMgrDebug.cpp) ----
    // The path lines while the settings' character-path switch is on, then
    // the labels while "DebugCharacters" is on.
    void RenderDebug();
    // Where a label goes on the screen: the point through view and projection
    // onto the 1024 x 768 layout, times the settings' scale factors. False
    // for a point behind the camera.
    static bool ProjectLabel(const Vec3& point, const Mat4& view, const Mat4& projection, float scaleX,
                             float scaleY, float* x, float* y);

private:
    friend struct PostacMgrTestAccess;   // the tests' look inside (tests/support/PostacMgrTestAccess.h)

    static constexpr int kMaxDescriptions = 128;
    static constexpr int kMaxAlarms = 36;
    static constexpr int kMaxHazards = 256;
    static constexpr int kPrecachedModels = 8;
    static constexpr float kNoTargetDistance = 99999997952.0f;

    // ---- descriptions and phases (CPostacMgrDescriptions.cpp) ----
    // One script file; a file that does not open is skipped silently.
    void ReadDescriptionFile(const char* path);
    // The reader proper, on an open file (the fuzz target and tests use it).
    void ReadDescriptionsFrom(FILE* file, const char* path = "");
    strPostacDsc* NewDescription();
    strPostacDsc* FindDescription(const char* name);
    strFaza* NewPhase(strPostacDsc* description);
    static strFaza* FindPhase(strPostacDsc* description, const char* name);
    // The phase a "faza" line opens: a new one, or the one of that name
    // already in the description.
    strFaza* OpenPhase(strPostacDsc& description, const char* phaseName);
    int CountDescriptions() const;

    // ---- the character table (CPostacMgr.cpp) ----
    strpostac* NewCharacter(strPostacDsc* description);
    strpostac* NewCharacterByDescription(const char* name);
    strpostac* CreateCharacter(const char* description, const Vec3* position, const ERotation* rotation);
    strpostac* DeleteCharacter(strpostac* character);
    strpostac* FindCharacterByDescription(const char* name);
    void HitPlayer(strpostac* character);
    int CountCharacters() const;

    // ---- alarms (CPostacMgrAlarms.cpp) ----
    void TnijAlarmy();
    bool HearsAlarm(strpostac* character);

    // ---- precaching (CPostacMgrPrecache.cpp) ----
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
    // The ground point on the way to `target`, a little short of it.
    Vec3 ChaseGoal(const strpostac* character, const Vec3& target);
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

    // ---- bodies and senses (CPostacMgrObjects.cpp) ----
    // First update: the engine objects of the character (body, goggles, weapon).
    void InitCharacter(strpostac* character);
    void CreateObjects(strpostac* character, bool isStatic);
    // Sets `hTarget`: the nearest opponent, or the player's body.
    void ChooseTarget(strpostac* character);
    bool CanSee(const Vec3* eye, strpostac* character, HOBJECT target);
    // The timed sight test; the caller stores its result in `bSeesTarget`.
    bool UpdateVisibility(strpostac* character);
    bool SeesTarget(strpostac* character);
    float GetTargetDistance(strpostac* character);
    bool IsTargetBehind(strpostac* character);
    // Angles between two directions taken horizontally (the sign gives the
    // side) and between their slopes; the sine is clamped to [-1, 1].
    static float HorizontalAngle(const Vec3& a, const Vec3& b);
    static float VerticalAngle(const Vec3& a, const Vec3& b);
    // The heading of a direction's horizontal part in [0, 2 pi).
    static float HeadingOfDirection(const Vec3& direction);
    float GetTargetYaw(strpostac* character);
    float GetTargetPitch(strpostac* character);
    // The character's one 3D sound: the previous one stops.
    void PlayCharacterSound(strpostac* character, const char* file);

    // ---- bot animation (CPostacMgrBot.cpp) ----
    // The lower-body walk: direction from the target and the move, a pose by
    // distance; true when it did nothing more (waiting, blocked, fleeing...).
    bool BotUpdateWWezleBiegu(strpostac* character, bool refresh, bool walk);
    // The upper body of a bot and its idle lower body.
    void BotUpdate(strpostac* character);
    // "dol_" + gait + direction + pose suffix, e.g. "dol_biegnie_tyl".
    static void BotAnimationName(bool running, int direction, int pose, char* out, size_t capacity);

    // ---- the per-frame update (CPostacMgrUpdate.cpp) ----
    void UpdatePostac(strpostac* character);
    // The step's stages in their order; those that answer say whether the step goes on.
    bool UpdateAwakeWithPhase(strpostac& c);
    bool UpdateSenses(strpostac& c);
    bool UpdateCarriers(strpostac& c, bool& suspendable);
    bool UpdateMovement(strpostac& c);
    void UpdateShotAndPhaseEnd(strpostac& c);
    void UpdateSleepOrVoice(strpostac& c, bool suspendable);
    // Partner health: +5 a second (+1 from difficulty 2), at most 1000.
    void RegenerateHealth(strpostac* character);
    // Goggles, weapon placement and the laser, at several exits of the step.
    void UpdateWeapons(strpostac* character);

    // ---- phase changes (CPostacMgrPhases.cpp) ----
    // A phase change under way: SetFaza's steps and its table of entry actions.
    struct strPhaseChange;
    void StartPhase(strpostac* character, strFaza* phase);
    void StartPhaseAnimation(strpostac* character, bool loop);
    bool IsAnimationDone(strpostac* character);
    void CheckPhaseEnd(strpostac* character);
    void StartSuspended(strpostac* character);
    void UpdateSuspended(strpostac* character);
    void WakeUp(strpostac* character);
    void StartBezier(strpostac* character);
    void StopBezier(strpostac* character);
    void UpdateBezier(strpostac* character);
    bool HasContactPhases(strpostac* character);

    // ---- movement (CPostacMgrMovement.cpp) ----
    // How far to move this frame, from the planted foot; steps make dust and sound.
    float UpdateFootsteps(strpostac* character);
    void UpdatePathMove(strpostac* character);
    // At a waypoint: whatever makes the walk stop here.
    bool WalkInterrupted(strpostac& c);
    // True when a closed door lies on the segment (which the partner, or an
    // enemy the door lets through, opens).
    bool OpenDoorAhead(const Vec3* from, const Vec3* to, bool partner);
    bool CheckContact(strpostac* character);
    void UpdateRotation(strpostac* character);
    void UpdateTurns(strpostac* character);
    void SetPosition(strpostac* character, const Vec3* position, const ERotation* orientation);
    void UpdatePozycjeGanow(strpostac* character);
    void UpdateJazde(strpostac* character);
    // Puts the point onto the ground below it; the surface code, 0 on no hit.
    int ProbeGround(Vec3* point);
    bool StartFlee(strpostac* character);

    // ---- hits (CPostacMgrHits.cpp) ----
    // A hazard object kills a character inside it; the partner is put beside
    // the player instead.
    void CheckHazards(strpostac* character);

    // ---- death (CPostacMgrDeath.cpp) ----
    // A corpse goes when its time is up and its target is not standing near it.
    void UpdateCorpse(strpostac* character);

    // ---- respawning (CPostacMgrRespawn.cpp) ----
    // The laser sight's beam, from the socket the description names up 4
    // units in its colour (the laser manager aims it each frame): false, and
    // nothing changed, without such a socket on the body or a free beam.
    bool AddLaserSight(strpostac* character);

    // ---- voices and goggles (CPostacMgrVoices.cpp) ----
    static constexpr int kVoiceChannels = 3;
    // Once a frame before the characters: ended lines free their channels.
    void UpdateVoiceChannels();
    // A character's shouts on seeing its target, at the end of its step.
    void UpdateVoice(strpostac* character);
    // A line of the group (0 first sighting, 1 repeated, 2 wounded, 3 the
    // fourth) on the free channel, if there is one.
    void PlayVoice(strpostac* character, int group);
    // World exit: every channel stopped and emptied.
    void ReleaseVoices();
    // The goggles onto the description's `socket_gogle`; a missing socket is
    // said on the console.
    void UpdateGoggles(strpostac* character);
    // The echo delay of a line, in milliseconds, from the speaker's distance to the camera.
    static float VoiceEchoDelay(float cameraDistance);

    // ---- debug drawing (CPostacMgrDebug.cpp) ----
    void DrawPathPoints(strpostac* character);
    void DrawCharacterLabels();
    // A character that gets a label: living, its body a skinned mesh drawn this frame.
    static bool HasLabel(const strpostac& character);

    // ---- shooting (CPostacMgrShoot.cpp) ----
    // Each frame of a shooting phase: waits out the animation blend, the shot
    // interval and a burst's pause, then fires.
    void UpdateStrzal(strpostac* character);
    // Fires one shot when everything allows it (weapon, rounds, sight, no
    // flinch): sound, muzzle flash and the bullet, or six shotgun pellets.
    // 1 when it fired, else 0.
    int StrzalWlasciwy(strpostac* character);
    // The bullets of the phase's shot, or six shotgun pellets, from the muzzle along the aim.
    void FireBullets(strpostac& c, const strFaza* phase, const ItemInstance& held, const ItemDescription& weapon,
                     const Vec3& muzzle, ERotation aim);
    // Sets `bCanShoot`: only so many enemies fire at once (difficulty + 2);
    // a nearer one takes the right from the farthest; the partner always may.
    void UpdateCanShoot(strpostac* character);
    // A phase's rocket from the body's socket, at a character or an object
    // when one is named.
    void FireRocket(strpostac* character, const char* socket, const char* target);
    // The multiplayer server's test of one character bullet; always false.
    bool NetworkShotHit(const Vec3* muzzle, const ERotation* aim, const ItemDescription* weapon,
                        strpostac* character);
    // Points the laser sight's beam along the swayed aim up to the first hit.
    void UpdateLaser(strpostac* character);

    // ---- the partner's run to an object (CPostacMgrPartner.cpp) ----
    // Each frame of the run: the Bezier part, or a walk over the graph.
    void PartnerUpdateRunTo(strpostac* character);
    void PartnerRunAlongPath(strpostac* character);
    void PartnerRunAlongBezier(strpostac* character);
    // A closed door on the way ahead is opened for the partner.
    void DoorAhead(const Vec3& from, const Vec3& to);
    // A running partner's shooting phase looks at once and checks whether it may shoot.
    void LookAndAim(strpostac& c);
    // The walk of a leg starts on the first segment of the route just filled.
    void StartRunToWalk(strpostac& c, bool refreshFeet);
    // A walk's next segment, from the point at `pointIndex` to the next one:
    // the character stands `carried` along it (at most its length) and faces
    // along it (CPostacMgrMovement.cpp).
    void EnterSegment(strpostac* character, float carried);

    // ---- a multiplayer client's bots (CPostacMgrBot.cpp) ----
    // Each frame on a client: the bot walks along the last move it was sent.
    void UpdateBotMove(strpostac* character);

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
    // The phase changes running now, outermost first: a phase naming another
    // character, a patrol or an estimate falling back nest inside the change
    // that asked for them. A change already running for the same character,
    // phase and suspend count would only start the same chain again (two
    // characters setting each other, a phase setting its own character) and
    // is dropped with a console line; a failed estimate raises the count, so
    // its fallbacks go on until the character falls asleep. Deeper than
    // kMaxSetFazaDepth nothing is entered.
    struct strSetFazaEntry {
        const strpostac* character = nullptr;
        const strFaza* phase = nullptr;
        uint32_t suspendCount = 0;
    };
    static constexpr int kMaxSetFazaDepth = 32;
    int32_t m_iSetFazaDepth = 0;
    strSetFazaEntry m_SetFazaStack[kMaxSetFazaDepth] = {};
    strSound* voiceSounds[kVoiceChannels] = {};
    int32_t freeVoice = 0;
};

extern CPostacMgr PostacMgr;
