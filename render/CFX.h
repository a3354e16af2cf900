// CFX: the effects manager. It keeps the effect descriptions read from the
// "afx" folder at every world entry, starts live effects from descriptions,
// moves, fades, grows and expires them each frame, lets them start children
// after a delay or periodically, lets tracers, rockets, grenades and blood
// drops test the world, and batches and draws sprites and streaks.
//
// Where the code lives:
//   CFXDescriptions.cpp  descriptions, effect files, blood-drop lists, "!FX.txt"
//   CFXLive.cpp          starting and ending effects, world entry and exit
//   CFXUpdate.cpp        the per-frame update of the live effects
//   CFXDraw.cpp          sprite batches, streaks and their drawing
//   CFXSegmentHit.cpp    the segment test other components borrow
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"
#include "render/Vertices.h"

#include <cstdint>
#include <cstdio>

struct ItemDescription;

// Effect types (`strFXDesc::type`, `strFX::type`).
inline constexpr int32_t FX_NONE = 0;        // invisible carrier of children
inline constexpr int32_t FX_SPRITE = 1;      // textured quad in the sprite batches
inline constexpr int32_t FX_MESH = 2;        // an engine mesh object
inline constexpr int32_t FX_TRACER = 3;      // a bullet tracer, made only by code
inline constexpr int32_t FX_SPARK = 4;       // a point drawn as a streak along its motion
inline constexpr int32_t FX_BLOODDROP = 5;   // a falling drop that stains the floor it lands on

// Draw flags of a live effect (`strFX::drawFlags`): the description's object
// flags, with these added.
inline constexpr uint32_t FXDRAW_OWN_AXES = 0x2;       // use rotation or spinning
inline constexpr uint32_t FXDRAW_LIGHT_SPRITE = 0x800; // no depth test, grows with distance
// Blend flags (`strFX::blendFlags`).
inline constexpr uint32_t FXBLEND_ADDITIVE = 0x1;
inline constexpr uint32_t FXBLEND_MULTIPLY = 0x2;

// One effect description.
struct strFXDesc {
    static constexpr int kNameBytes = 256;
    static constexpr int kChildren = 8;   // After and Every children each

    char name[kNameBytes];
    int32_t type;
    char file[kNameBytes];        // texture of a sprite, mesh file of a mesh effect
    Vec3 position;                // start position or offset
    Vec3 positionRandom;
    Vec3 scale;                   // sprite size (x width, y height) or mesh scale
    Vec3 scaleRandom;
    Vec3 color;                   // red, green, blue, 0..1
    bool move;
    Vec3 velocity;                // units per second
    Vec3 velocityRandom;
    ERotation orientation;
    bool useRotation;
    bool spinning;
    float spinSpeed;              // degrees per second
    float spinSpeedRandom;
    float decelerateAfter;        // seconds
    float deceleration;           // speed lost per second
    float decelerateFor;          // seconds
    float lifeTime;               // seconds; negative: never ends by time
    float lifeTimeRandom;
    float gravity;
    float grow;                   // relative growth of the scale per second
    float disappearDistance;      // 1 or less: the camera's far distance
    float fadeInTime;
    float hurtPlayer;             // health per second near the effect
    float explosionPower;         // above 0.001: starting it sets off an explosion
    bool fadeOut;
    bool additive;
    bool multiply;
    bool lightSprite;
    bool limited;                 // counted against the limit of live limited effects
    bool brightTracer;
    bool noHitTest;
    int32_t hitCode;              // handed on with a tracer's hit
    bool flat;                    // lies in the horizontal plane
    const ItemDescription* weapon;   // the weapon that fired a tracer
    HOBJECT owner;                // the object that fired it, left out of its hit test
    uint32_t objectFlags;
    uint32_t objectFlags2;
    float afterTime[kChildren];
    float afterRandom[kChildren];
    char afterName[kChildren][kNameBytes];
    const strFXDesc* afterDesc[kChildren];
    float everyPeriod[kChildren];
    float everyRandom[kChildren];
    char everyName[kChildren][kNameBytes];
    const strFXDesc* everyDesc[kChildren];

    // The code defaults with no owner.
    strFXDesc() {
        owner = nullptr;
        Reset();
    }
    // Every field to its code default except the owner, which stays.
    void Reset();
    // Every field zero and the orientation the identity: what an entry of the
    // cache holds before its file is read.
    void Clear();
};

// One live effect. Fields marked (callers) may be written by other components
// after a start returned the record; the rest belong to CFX.
struct strFX {
    static constexpr int kChildren = strFXDesc::kChildren;
    static constexpr int kSocketBytes = 64;

    char name[strFXDesc::kNameBytes];
    bool active;
    HOBJECT meshObject;           // the engine mesh of a mesh effect
    int32_t slot;                 // index in the live table; CFX::RemoveFX takes it
    uint32_t frames;              // updates survived
    HOBJECT attached;             // the object it was started on
    char socket[kSocketBytes];    // socket on that object; empty for none (a copy)
    bool follow;                  // follows the object (socket) each frame
    int32_t type;
    uint8_t ownerByte;            // multiplayer slot of whoever started it; 16 none (callers)
    int32_t effectId;             // multiplayer id of a rocket; 0 none (callers)
    Vec3 position;                // (callers)
    Vec3 velocity;                // (callers)
    Vec3 scale;
    Vec3 color;
    Vec3 forward, up, right;      // drawing axes
    Vec3 history[3];              // positions at the last three updates, newest first
    ERotation orientation;        // (callers)
    bool useRotation;
    bool replaceable;             // may be ended early to make room (each update)
    float lifeFraction;           // life left / life time while replaceable
    bool spinning;
    float spinSpeed;              // radians per second
    float spinAngle;              // radians, within -2 pi .. 2 pi
    float lifeTime;               // seconds at start; negative never expires
    float lifeLeft;
    float gravity, grow, disappearDistance, fadeInTime;
    bool move, fadeOut, additive, multiply, lightSprite, limited, noHitTest;
    int32_t hitCode;
    bool flat;
    bool visible;                 // a sprite is drawn only while set
    bool lightVisible;            // the last line-of-sight test of a light sprite
    float hurtPlayer, explosionPower;
    float decelerateAfter, deceleration, decelerateFor;
    float lightCheckTimer;
    int32_t texture;              // texture id of a sprite or blood drop, 0 none
    uint32_t drawFlags;
    uint32_t blendFlags;
    uint32_t packedColor;         // as drawn, 0xAARRGGBB (callers: object blinking)
    Vec3 size;                    // sprite width and height
    Vec3 drawPosition;            // (callers)
    float cameraDistance;
    float range;
    bool rocket, grenade;         // flies as a rocket or a grenade (callers)
    bool brightTracer;
    float wobblePhase[2];
    float stroboTimer;
    const ItemDescription* weapon;   // (callers)
    HOBJECT owner;                   // left out of its hit tests (callers)
    float everyPeriod[kChildren];
    float everyRandom[kChildren];
    const strFXDesc* everyDesc[kChildren];
    float everyTimer[kChildren];
    float afterTimer[kChildren];
    const strFXDesc* afterDesc[kChildren];   // cleared once that child started

    strFX() { Clear(); }
    // Every field zero, the orientation the identity: a free record.
    void Clear();
};

class CFX {
public:
    static constexpr int MAX_FX = 512;          // live records; record 0 is the sink
    static constexpr int MAX_FXCACHE = 1024;    // cached descriptions
    static constexpr int MAX_LIMITED = 80;      // live limited effects at once
    static constexpr int kBloodNames = 32;
    static constexpr int kBloodNameBytes = 64;  // 63 characters and the terminator
    static constexpr int kGroups = 1024;        // sprite groups, one per texture id
    static constexpr int kGroupItems = 127;     // sprites one group draws per frame
    static constexpr int kMaxStreaks = 64;
    static constexpr int kStreakVertices = 18;

    using StreakVertex = ColourVertex;
    using SpriteVertex = ::SpriteVertex;
    static constexpr uint32_t kStreakFVF = kColourVertexFVF;
    static constexpr uint32_t kSpriteFVF = kSpriteVertexFVF;

    // The sprites of one texture id collected in a frame (group 0: no texture).
    struct SpriteGroup {
        int itemCount = 0;
        int quadCount = 0;
        strFX* items[kGroupItems + 1] = {};
        plat::gfx::Ref<plat::gfx::VertexBuffer> buffer;   // made on first use, kept for the run
        int blendKind = 3;   // 0 additive, 1 multiply, 2 normal, 3 none yet
    };

    CFX();
    ~CFX();
    CFX(const CFX&) = delete;
    CFX& operator=(const CFX&) = delete;
    // Back to the state of a fresh program: no descriptions, no live effects,
    // no buffers (tests).
    void Reset();

    // --- descriptions (CFXDescriptions.cpp) ---
    // The cached description of that name ignoring case; null for none or an
    // empty name.
    const strFXDesc* FindDescription(const char* name) const;
    // Clears the cache, reads every "afx\*.afx", links children and reads the
    // blood-drop lists.
    void ReadAllDescriptions();
    // One effect file into the first free cache entry.
    void ReadDescription(const char* path);
    void LinkChildDescriptions();
    void ReadBloodDrops();
    // "!FX.txt": the names of the live records, written when the table is full.
    void WriteFXList();

    // --- starting and ending (CFXLive.cpp) ---
    // Starts one effect. Null for a null description; record 0, which holds
    // nothing, when nothing started; else the new record.
    strFX* AddFX(const strFXDesc* desc, HOBJECT attach = nullptr, const char* socket = nullptr,
                 bool follow = false);
    // The named description at an offset and orientation; null, with a
    // console line, when no description has that name.
    strFX* AddFXByName(const char* name, const Vec3* position, const ERotation* orientation);
    strFX* AddFXAt(const strFXDesc* desc, const Vec3* position, const ERotation* orientation);
    strFX* AddFXAttached(const char* name, HOBJECT attach, const char* socket, bool follow);
    // A bullet streak flying from start with the given velocity, drawn along
    // the orientation, for every shooter (the player, characters, shooting
    // objects, cutscene actors): its hit goes to the game's hit routing with
    // the weapon and the owner. Null or record 0 as AddFX.
    strFX* AddTracer(const Vec3& start, const Vec3& velocity, const ERotation& orientation,
                     const ItemDescription* weapon, HOBJECT owner, bool bright);
    // Ends the effect in that slot (deleting its mesh object); a slot outside
    // the table or a free one does nothing.
    void RemoveFX(int slot);
    void RemoveAllFX();
    // World entry: descriptions read, live table cleared, streak buffer made.
    void OnEnterWorld();
    // World exit: streak buffer released, every live effect ended.
    void OnExitWorld();
    // Effects are not part of a saved game: both do nothing.
    void Save(plat::ByteWriter&) {}
    void Load(plat::ByteReader&) {}
    // Live records in use.
    int CountLive() const;

    // Tests the segment a -> b against the world's objects, leaving out ignore1
    // (the player's body when null), ignore2, ladders and killed objects, and on
    // request effect meshes, characters and dead characters. Segments shorter
    // than 1 (sum of the axis distances) never hit. On a hit, a becomes the hit
    // point and b the surface normal. (CFXSegmentHit.cpp)
    bool FindSegmentHit(Vec3* a, Vec3* b, HOBJECT ignore1, bool skipEffects, HOBJECT ignore2, bool skipCharacters,
                        bool skipDead);

    // --- per frame (CFXUpdate.cpp) ---
    void Update();
    // The impact a rocket or grenade makes on a surface: a random one of the
    // weapon's list for the hit texture's material when that list has any,
    // else the weapon's first concrete one; null without a weapon.
    const strFXDesc* ProjectileImpact(const ItemDescription* weapon, uint32_t textureId) const;

    // --- drawing (CFXDraw.cpp) ---
    // Collects the sprite effects into their groups and writes their quads.
    void UpdateSprites();
    // Streaks, then the sprite batches.
    void Render();
    // The streaks of the live sparks and tracers (end of Update).
    void BuildStreaks();
    void CreateStreakBuffer();
    void ReleaseStreakBuffer();

    // --- state ---
    char m_BloodDrops[kBloodNames][kBloodNameBytes] = {};
    int m_nBloodDrops = 0;
    char m_BloodStains[kBloodNames][kBloodNameBytes] = {};
    int m_nBloodStains = 0;
    strFX m_FX[MAX_FX];
    // Streaks.
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pStreakVB;
    int m_nStreaks = 0;
    bool m_bStreaks = false;   // a spark or tracer lived this frame
    SpriteGroup m_Groups[kGroups];
    float m_fFrameTime = 0;
    strFXDesc m_Cache[MAX_FXCACHE];
    int m_nRendered = 0;       // updated this frame, less the sprites not drawn
    int m_nLimited = 0;        // live limited effects

private:
    // Record 0 cleared, for a start that started nothing (CFXLive.cpp).
    strFX* Sink();
    // The named description; null for no name, and with a console line for a
    // name no description has.
    const strFXDesc* FindNamedOrSay(const char* name) const;
    // The slot a new effect takes: a free one, else the replaceable effect
    // nearest its end; 0 for none.
    int TakeSlot();
    // The phases of AddFX, in order (CFXLive.cpp). AdmitFX: null with the
    // slot to take, or the sink for an effect refused (switched off, over
    // the limit, a sprite without a file, no slot left).
    strFX* AdmitFX(const strFXDesc& desc, int* slot);
    // The record cleared and named, attached and switched on.
    void StartRecord(strFX& fx, int slot, const strFXDesc& desc, HOBJECT attach, const char* socket, bool follow);
    // The description's flags and settings.
    static void CopyDescription(strFX& fx, const strFXDesc& desc);
    // Life, spin, position, size and velocity, with their random parts, and the colour.
    static void RollMotion(strFX& fx, const strFXDesc& desc);
    // Carried into the frame of the object it is attached to, or of its socket.
    static void PlaceOnObject(strFX& fx, HOBJECT attach);
    // The timers of the effects it starts after a time and every so often.
    static void ArmChildren(strFX& fx, const strFXDesc& desc);
    // Set-up of a started effect by its type: texture, drawing flags or the
    // engine mesh object.
    void SetUpByType(strFX& fx, const strFXDesc& desc);
    // The explosion an effect sets off as it starts.
    void Explode(const strFX& fx);
    // 0xAARRGGBB with the alpha byte taken from red, each byte cut to 0..255.
    static uint32_t PackColor(const Vec3& color);
    // |v| along the forward axis of (the look along v, then the turn): how a
    // velocity or an offset is carried into another frame. Zero stays zero.
    static Vec3 TurnedAlong(const Vec3& v, const Quat& turn);

    // One effect's frame (CFXUpdate.cpp). False when it ended, or when its
    // record now holds another effect (a child took its slot).
    bool UpdateEffect(strFX& fx);
    void FollowAttached(strFX& fx);
    bool RocketStep(strFX& fx);
    bool GrenadeStep(strFX& fx);
    void Decelerate(strFX& fx);
    bool TracerStep(strFX& fx);
    // True when the drop landed: it has ended then, and left its stain on a floor.
    bool BloodDropStep(strFX& fx);
    void SpinStep(strFX& fx);
    void LightVisibilityStep(strFX& fx);
    void Fade(strFX& fx);
    bool ChildrenAllowed(const strFX& fx) const;
    // Starts the Every and After children that are due; false as UpdateEffect.
    bool StartDueChildren(strFX& fx);
    strFX* StartChild(const strFX& parent, const strFXDesc& child);
};

extern CFX FX;
