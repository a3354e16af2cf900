// CutScene: the in-engine film player. Scene scripts ("scripts\cutscenes\*.txt")
// are read once at the game's start into scene and phase records; a running
// scene carries the camera and its actors on the sockets of a guide skinned
// mesh, fires the timed events of its phases and draws the fades over the
// picture. The game's own camera, player, weapons and HUD hold back while
// IsPlaying() is true.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectFlags.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "render/ERect.h"

#include <cstdint>

struct strFX;
struct ItemDescription;
struct IntersectResult;

// Sizes shared by the records and the player.
inline constexpr int kCutSceneActors = 32;

// One timed shot, blood spurt or effect of an actor, from one of its sockets.
struct strCutSceneShot {
    uint8_t done;
    char socket[64];
    int32_t actor;
    float time;
};
struct strCutSceneFX {
    uint8_t done;
    char socket[64];
    int32_t actor;
    float time;
    char effect[64];
};
struct strCutSceneKill {
    uint8_t done;
    int32_t victim;
    int32_t killer;
    float time;
};
// A world object carried by a guide socket for the whole phase.
struct strCutSceneMesh {
    char object[64];
    char socket[64];
};
// A world object carried by an actor's socket for the whole phase.
struct strCutSceneAttach {
    char object[64];
    int32_t actor;
    char socket[64];
};
struct strCutSceneVoice {
    char file[128];
    char socket[128];
    uint8_t done;
    float time;
};
struct strCutSceneSubtitle {
    char key[64];   // the text key without its leading '>'
    float time;
    uint8_t done;
};
// A fade or flash: used or not, its start and its length in phase seconds.
struct strCutSceneOverlay {
    uint8_t on;
    float start;
    float duration;
};

// One timed segment of a scene. The done bytes are playback state, cleared
// whenever the phase is entered.
struct strphase {
    static constexpr int kMaxMeshes = 10;
    static constexpr int kMaxShots = 64;
    static constexpr int kMaxBlood = 8;
    static constexpr int kMaxKills = 16;
    static constexpr int kMaxFX = 128;
    static constexpr int kMaxAttach = 16;
    static constexpr int kMaxVoices = 8;
    static constexpr int kMaxSubtitles = 16;
    static constexpr int kMaxTextureAnims = 8;
    static constexpr int kAnimLayers = 4;   // base, "_gora", "_dol", "_twarz"
    static constexpr float kNoKillTime = 10000000.0f;
    static constexpr float kMinTimeSpeed = 0.1f;
    // Texture animation kinds, in the order the phase start applies them.
    enum TextureAnimKind { kAnimStop = 0, kAnimPause = 1, kAnimPlay = 2, kTextureAnimKinds = 3 };

    char name[64];
    char next_phase[64];
    char music[128];
    uint8_t quit;
    Vec3 position;   // of the guide ("pos_x", "pos_y", "pos_z")
    char socket_camera[64];
    char socket_actor[kCutSceneActors][64];
    char anim_actor[kAnimLayers][kCutSceneActors][64];
    char anim[64];   // of the guide
    strCutSceneMesh meshes[kMaxMeshes];
    int32_t numMeshes;
    strCutSceneShot shots[kMaxShots];
    int32_t numShots;
    strCutSceneShot blood[kMaxBlood];
    int32_t numBlood;
    strCutSceneKill kills[kMaxKills];
    int32_t numKills;
    strCutSceneFX fx[kMaxFX];
    int32_t numFX;
    strCutSceneAttach attach[kMaxAttach];
    int32_t numAttach;
    strCutSceneVoice voices[kMaxVoices];
    int32_t numVoices;
    strCutSceneSubtitle subtitles[kMaxSubtitles];
    int32_t numSubtitles;
    char textureAnims[kTextureAnimKinds][kMaxTextureAnims][64];
    int32_t numTextureAnims[kTextureAnimKinds];
    int32_t disable_shadow_for;   // kCutSceneActors: every actor casts its shadow
    strCutSceneOverlay fade_in, fade_out, flash_in, flash_out;
    uint8_t black;
    char on_screen[451];
    float time;         // length in phase seconds
    float Time_Speed;   // the game's time scale meanwhile
    strphase* next;
};

// One scene: its guide, its actors and their weapons, its phases (newest
// first) and what happens when it ends.
struct strscene {
    char name[64];
    char model[128];   // the guide's skinned mesh
    // A model file to create (the text holds "models" or "prefabs") or the
    // name of an object of the world.
    char actor[kCutSceneActors][128];
    char bron[kCutSceneActors][64];   // item description of each actor's weapon
    char first_phase[192];
    char world_on_end[128];
    char scene_on_end[128];
    char action_on_end[64];
    uint8_t quit_on_end;
    strphase* phases;
    strscene* next;
};

// The class and its one global object share the name (`CutScene.StartScene`);
// say `class CutScene` where the type itself is meant.
class CutScene {
public:
    static constexpr int kMaxEndlessFX = 256;   // at most kMaxEndlessFX - 1 are kept
    static constexpr int kMaxLineChars = 256;
    static constexpr float kTracerSpeed = 4400.0f;
    static constexpr float kShotSoundRange = 3072.0f;
    static constexpr float kHitSoundRange = 1024.0f;
    static constexpr int kPellets = 6;
    static constexpr float kPelletSpread = 0.05f;   // radians, each way
    // Flag words of what a scene creates (0x260 and 0x20000220 hold bits
    // that are only carried) and of a shown or hidden actor.
    static constexpr uint32_t kGuideFlags = OF_ALWAYS_TEST | NOINTERSECT;   // 0x180: hidden
    static constexpr uint32_t kGuideFlags2 = 0x260;
    static constexpr uint32_t kActorFlags = OF_ALWAYS_TEST;
    static constexpr uint32_t kActorFlags2 = 0x20000220;
    // 0x2191: drawn with its shadows, tested every frame, out of segment tests.
    static constexpr uint32_t kShownActorFlags = OF_SKY_STENCIL | OF_ALWAYS_TEST | NOINTERSECT | OF_SHADOW | OF_VISIBLE;
    static constexpr uint32_t kShownActorFlags2 = OF2_NO_OCCLUSION_TEST | OF2_ALWAYS_IN_VIEW;   // 0x8020
    static constexpr uint32_t kHiddenActorFlags = OF_ALWAYS_TEST | NOINTERSECT;                 // exactly 0x180
    // What a borrowed actor keeps when the scene gives it back: hidden and out
    // of segment tests (exactly 0x80).
    static constexpr uint32_t kReturnedActorFlags = NOINTERSECT;
    // The key bindings that end a scene at once (E and Escape by default).
    static constexpr int kActionUse = 18;
    static constexpr int kActionMenu = 11;
    static constexpr const char* kGuideName = "prowadnica";
    static constexpr const char* kBlackTexture = "menu_black.tga";
    static constexpr const char* kWhiteTexture = "siberia_bialy.tga";
    static constexpr const char* kBloodEffect = "z_emiter_dymek_krew";
    static constexpr const char* kHitEffect = "krew0";

    CutScene() = default;
    virtual ~CutScene();
    CutScene(const CutScene&) = delete;
    CutScene& operator=(const CutScene&) = delete;
    // Every record freed, the overlays released and every value back to its
    // start, without touching the world.
    void Reset();

    // --- scripts (level/CutSceneScripts.cpp) ---
    void Init();
    void Release();
    // Every "scripts\cutscenes\*.txt" in name order (ASCII case ignored), so
    // the scene read last, which wins over an earlier one of its name, is the
    // same on every machine.
    void LoadScripts();
    void ParseScript(const char* path);
    strscene* FindScene(const char* name) const;
    strphase* FindPhase(const strscene* scene, const char* name) const;
    void DeleteScenes();
    const strscene* FirstScene() const { return m_pScenes; }

    // --- playback (level/CutScene.cpp, level/CutSceneEvents.cpp) ---
    bool IsPlaying() const { return m_pScene && m_pPhase; }
    void StartScene(const char* name);
    void EnterPhase(const char* name);
    void Update();
    void LeavePhase();
    void EndScene();
    // The name of the phase playing; "" when no scene plays.
    const char* GetPhaseName() const { return IsPlaying() ? m_pPhase->name : ""; }
    // True when the hit object is one of the scene's actors: the cutscene
    // answers the hit with blood and a sound. The shooter and the hit code of
    // the game's dispatch are not needed here.
    bool BulletHit(const ItemDescription* weapon, const IntersectResult* hit, HOBJECT shooter, int hitCode);

    // The timed events; each returns false when it could not run now and is
    // to be tried again on the next frame.
    bool FireShot(int actor, const char* socket);
    void LaunchTracer(HOBJECT actor, const ItemDescription* weapon, const Vec3* position, const ERotation* rotation);
    bool StartBlood(int actor, const char* socket);
    bool KillActor(int victim, int killer);
    bool StartFX(int actor, const char* socket, const char* effect);
    bool PlayVoice(const char* file, const char* socket);

    // --- drawing (level/CutSceneRender.cpp) ---
    void OnEnterWorld();
    void OnExitWorld();
    void Render();
    // The overlay level of the phase at its current time: 0..255 in the shared
    // colour, and whether the black and the white overlay are drawn.
    struct OverlayLevels {
        int level = 0;
        bool black = false;
        bool white = false;
    };
    OverlayLevels ComputeOverlays() const;

    // --- state ---
    HOBJECT m_hGuide = nullptr;
    HOBJECT m_hActors[kCutSceneActors] = {};
    uint8_t m_bBorrowed[kCutSceneActors] = {};
    Vec3 m_vBorrowedPosition[kCutSceneActors] = {};
    ERotation m_BorrowedRotation[kCutSceneActors] = {};
    strFX* m_EndlessFX[kMaxEndlessFX] = {};
    int32_t m_nEndlessFX = 0;
    ERect m_BlackRect;
    ERect m_WhiteRect;
    ERect m_PictureRect;
    strscene* m_pScenes = nullptr;
    strscene* m_pScene = nullptr;   // null when no scene plays
    strphase* m_pPhase = nullptr;
    float m_fPhaseTime = 0;
    Vec3 m_vAttachPosition[strphase::kMaxAttach] = {};
    ERotation m_AttachRotation[strphase::kMaxAttach] = {};

private:
    // Script reading (level/CutSceneScripts.cpp).
    // number: the line's number in the file, named by a refused line's console line.
    void ParseLine(const char* line, const char* path, int number = 0);
    // Playback steps (level/CutScene.cpp).
    void CreateGuideAndActors(const strscene* scene);
    void StartActorAnimations(const strphase* phase);
    void PlaceCameraAndActors();
    void PlaceMeshes();
    void RunEvents();
    void PlaceAttachments();
    void ReleaseActors();
    // How a scene ends: played out (every end action), replaced or cut short
    // on itself (its "scene_on_end" passed over, the other end actions
    // considered), or left with its world (no end action: the world is being
    // torn down, and another world or scene started now would outlive it).
    enum class SceneEnd { Played, WithoutNextScene, WithoutEndActions };
    void EndSceneWith(SceneEnd how);
    // Actor N, or null for none or an index outside the table.
    HOBJECT ActorAt(int n) const { return n >= 0 && n < kCutSceneActors ? m_hActors[n] : nullptr; }
};

extern class CutScene CutScene;
