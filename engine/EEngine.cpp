// The engine object table: creation, deletion, lookup and the per-object
// accessors.
#include "engine/EEngine.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/ELight.h"
#include "engine/EMesh.h"
#include "engine/EMeshSocketsMgr.h"
#include "engine/EProjector.h"
#include "engine/Env.h"
#include "engine/GameView.h"
#include "engine/LightTables.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "render/CFX.h"
#include "render/ERenderer.h"
#include "render/SpriteMgr.h"
#include "skin/ESkinMesh.h"
#include "world/BezierMgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Keeps the engine's objects in one fixed table whose index ranges belong to object types, and
// gives the rest of the program handles that point straight into it. AddObject takes a free slot,
// fills in defaults, builds the typed object and then registers it; DeleteObject undoes this and
// removes references other slots and the engine hold. Setters write the slot first and then pass
// the value to the mesh, skin, sprite, light or projector behind it, since some of these read the
// slot back. Handles are raw pointers to reusable slots, so a handle kept past a deletion may
// later name another object.
EEngine Engine;

// Each counter is one past the highest used slot of its range, so loops can stop there instead of
// at the range's end. AddObject raises them and ShrinkEndCounter lowers them. With slots 0, 1 and
// 4 of a range used, the counter stands 5 past the range's first slot.
int32_t g_nMeshSlotsEnd = kMeshSlotsFirst;
int32_t g_nSkinSlotsEnd = kSkinSlotsFirst;
int32_t g_nLightSlotsEnd = kLightSlotsFirst;
int32_t g_nSpriteSlotsEnd = kSpriteSlotsFirst;

namespace {
// Puts a slot back to its state of construction. The slot is large: copying from
// one empty slot kept for the purpose spares building a temporary each time
// (GCC 12 also fails to compile the temporary's assignment when optimising).
void ClearSlot(ObjectSlot& slot) {
    static const ObjectSlot kEmptySlot{};
    slot = kEmptySlot;
}
} // namespace

namespace {

constexpr const char* kDefaultProjectorTexture = "latarka.tga";
// From this frame of the game's world-entry counter on, an object's effect is
// started as soon as it is named; before that the object behaviour starts it.
constexpr uint32_t kFXStartFrame = 150;

// Returns the counter's address so that callers can change it in place. Lights and projectors
// share a range and therefore a counter; an unknown type gives null.
int32_t* EndCounterOfType(int32_t type) {
    switch (type) {
    case OT_MESH: return &g_nMeshSlotsEnd;
    case OT_SKINMESH: return &g_nSkinSlotsEnd;
    case OT_LIGHT:
    case OT_PROJECTOR: return &g_nLightSlotsEnd;
    case OT_SPRITE: return &g_nSpriteSlotsEnd;
    default: return nullptr;
    }
}

// Accepts null, unlike LightOf and MeshOf below, which read the slot at once and need a handle
// that was checked before.
bool Used(HOBJECT h) { return h && h->m_bUsed; }

ELight* LightOf(HOBJECT h) { return h->m_nType == OT_LIGHT ? static_cast<ELight*>(h->pObject) : nullptr; }
EMesh* MeshOf(HOBJECT h) { return h->m_nType == OT_MESH ? static_cast<EMesh*>(h->pObject) : nullptr; }

// Object, socket and animation names hold 63 characters.
void CopyName(char (&dest)[ObjectSlot::kNameBytes], const char* src) { CopyText(dest, sizeof dest, src ? src : ""); }

// The buffer has the full name size whatever the text's length. The slot that takes it owns it and
// must give it back through FreeText, which matches the array form of new.
char* NewNameBuffer(const char* text) {
    char* buffer = new char[ObjectSlot::kNameBytes];
    CopyText(buffer, ObjectSlot::kNameBytes, text ? text : "");
    return buffer;
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void FreeText(char*& text) {
    delete[] text;
    text = nullptr;
}

// Clamps and then cuts the fraction: 1.0 gives 255, 0.5 gives 127 (from 127.5), and a negative
// value gives 0. Not-a-number fails both comparisons and gives 0 too.
uint8_t ToByte(float unit) {
    float v = unit * 255.0f;
    return v >= 255.0f ? 255 : v > 0.0f ? static_cast<uint8_t>(v) : 0;
}

}  // namespace

// The range is half-open: end is the first slot of the next type's range, which is why the table
// order must stay meshes, skinned meshes, lights with projectors, sprites. Either output may be
// null, and an unknown type leaves both untouched.
bool SlotRangeOfType(int32_t type, int* first, int* end) {
    int f = 0, e = 0;
    switch (type) {
    case OT_MESH: f = kMeshSlotsFirst, e = kSkinSlotsFirst; break;
    case OT_SKINMESH: f = kSkinSlotsFirst, e = kLightSlotsFirst; break;
    case OT_LIGHT:
    case OT_PROJECTOR: f = kLightSlotsFirst, e = kSpriteSlotsFirst; break;
    case OT_SPRITE: f = kSpriteSlotsFirst, e = kMaxObjects; break;
    default: return false;
    }
    if (first) *first = f;
    if (end) *end = e;
    return true;
}

// Range and power are the same defaults that StartSlot gives a slot, and the scale is 1 so that an
// object described without one keeps its size.
void ObjectDesc::Reset() {
    type = OT_MESH;
    flags = OF_DEFAULT;
    flags2 = 0;
    kind = 0;
    fileName[0] = 0;
    secondName[0] = 0;
    position = Vec3{};
    scale = Vec3{1, 1, 1};
    rotation = ERotation(0, 0, 0);
    range = 320.0f;
    power = 2.0f;
    reserved[0] = 0;
    reserved[1] = -1.0f;
    reserved[2] = 0;
    fov = 1.5707964f;
    disappearRange = 0;
}

EEngine::EEngine() {
    for (int i = 0; i < kMaxObjects; ++i) m_Objects[i].m_nLightIndex = kNoLight;
}

// Returns the engine to its state before a world or window existed. The counters and flags are set
// by hand here, so a new member of that kind needs its own line.
void EEngine::Reset() {
    // Objects are deleted properly before the slots are wiped: ClearSlot only overwrites the
    // pointers and would lose the meshes, sounds and text buffers they own.
    for (int i = 0; i < kMaxObjects; ++i) DeleteObject(&m_Objects[i]);
    for (ObjectSlot& s : m_Objects) {
        ClearSlot(s);
        s.m_nLightIndex = kNoLight;
    }
    m_nObjects = 0;
    g_nMeshSlotsEnd = kMeshSlotsFirst;
    g_nSkinSlotsEnd = kSkinSlotsFirst;
    g_nLightSlotsEnd = kLightSlotsFirst;
    g_nSpriteSlotsEnd = kSpriteSlotsFirst;
    m_bInitialized = false;
    m_hWnd = nullptr;
    m_bKeyboardCreated = m_bWorldLoaded = m_bQuit = m_bSwitchingWorld = false;
    m_WorldToStart[0] = m_szCurrentWorld[0] = m_szWorldTitle[0] = 0;
    m_bWorldReady = m_bCameraForced = false;
    m_hCameraFrom = m_hCameraAt = nullptr;
    m_nCameraFromFlags = 0;
    m_bScreenshotKey = false;
    m_nFrame = 0;
    m_fClockStart = m_fLastTime = 0;
    m_fFrameTime = m_fFPS = m_fFpsWindowTime = 0;
    m_nFpsWindowFrames = 0;
    m_bFirstUpdateDone = false;
    m_fTotalTime = 0;
    m_bSkipping = false;
    m_nScreenshots = 0;
    m_nProjectorDebugLines = 0;
    m_bBezierWorldLoaded = 0;
}

// --- creation, deletion, lookup ---

namespace {

// The first free slot of the type's range; a console line and null for an
// unknown type or a full range.
HOBJECT FindFreeSlot(ObjectSlot (&objects)[kMaxObjects], int32_t type) {
    // The search starts from the range's beginning, so holes left by deletions are filled before
    // the end counter has to grow.
    int first = 0, end = 0;
    if (!SlotRangeOfType(type, &first, &end)) {
        Console.PrintInt("AddObject: unknown object type ", type);
        return nullptr;
    }
    HOBJECT h = nullptr;
    for (int i = first; i < end && !h; ++i)
        if (!objects[i].m_bUsed) h = &objects[i];
    if (!h) {
        Console.Print("*** Over Objects Limit!");
        TraceTechs("Over objects limit!");
    }
    return h;
}

// The slot as every type starts it: identity, file name and the defaults.
void StartSlot(HOBJECT h, int index, const ObjectDesc* desc) {
    // Wipes what the slot held, so everything that must differ from the empty state is set after
    // this line.
    ClearSlot(*h);
    h->m_nIndex = index;
    h->m_nLaserIndex = kNoLaser;
    // A long name is reported but does not stop the creation; the copy below is bounded by the
    // slot's buffer.
    if (std::strlen(desc->fileName) > 126) {
        Console.Print("AddObject FileName>126");
        TraceTechs("AddObject FileName>126");
    }
    CopyText(h->m_szFileName, sizeof h->m_szFileName, desc->fileName);
    h->m_nLightIndex = kNoLight;
    // An identity made of the time, a random number and the slot index. Two objects made in the
    // same millisecond still differ by index, and FindObjectByPesel uses it to find an object
    // without its handle.
    h->m_Pesel = PESEL{plat::Milliseconds(), uint32_t(plat::Random()), uint32_t(index)};
    h->m_nType = desc->type;
    // From here the slot counts as taken, so a creation that fails must go through FreeFailedSlot
    // to make it available again.
    h->m_bUsed = 1;
    h->m_bWorldObject = 0;
    h->m_nIndexCopy = index;
    h->m_Bezier.option1 = 1;
    h->m_Bezier.option3 = 1;
    h->m_Bezier.distanceToCalcRotation = 64.0f;
    h->m_fSurfaceDistance = 1.0f;
    h->m_fPower = 2.0f;
    h->m_fRange = 320.0f;
    h->m_vDiffuse = Vec3{1, 1, 1};
}

// An object that could not be made leaves its slot empty again.
void FreeFailedSlot(HOBJECT h) {
    ClearSlot(*h);
    h->m_nLightIndex = kNoLight;
}

// Prints the line with the file name, empties the slot and returns false, so a creation function
// can end with a single return. The caller deletes its half-made object first, because the slot
// does not point to it yet.
bool Failed(HOBJECT h, const char* line, const ObjectDesc* desc) {
    Console.PrintConcat2(line, desc->fileName);
    FreeFailedSlot(h);
    return false;
}

// The mesh loads first and is stored in the slot only on success. After that MeshOf finds it,
// which SetObjectPosition relies on to build the transform.
bool CreateMeshObject(EEngine& engine, HOBJECT h, const ObjectDesc* desc) {
    auto* mesh = new EMesh;
    mesh->m_hObject = h;
    if (!mesh->Create(desc->fileName)) {
        delete mesh;
        return Failed(h, "Mesh Nie Created! ", desc);
    }
    h->pObject = mesh;
    h->m_fRange = mesh->m_fRadius;
    // The flags go in before the placement below, because whether the collision's world vertices
    // are made depends on the collide flag. AddObject writes the same values again later.
    h->m_nFlags = desc->flags;
    h->m_nFlags2 = desc->flags2;
    // Turned, scaled and then placed with one transform: nothing else in
    // the world changes meanwhile, so the finders' lists come out as three
    // transforms would leave them.
    h->m_Rotation = desc->rotation;
    // The mesh keeps its own copy of the starting orientation, so the slot's rotation has to be
    // set before this.
    mesh->m_qBaseOrientation = h->m_Rotation.quaternion;
    mesh->SetScaleValues(desc->scale);
    engine.SetObjectPosition(h, &desc->position, false);
    return true;
}

bool CreateProjectorObject(EEngine& engine, HOBJECT h, const ObjectDesc* desc) {
    // The projection is made from the slot's cone and range.
    h->m_fCone = desc->fov;
    auto* projector = new EProjector;
    // An empty file name selects the default texture; the failure line still prints the name as it
    // was given.
    if (!projector->Create(h, desc->fileName[0] ? desc->fileName : kDefaultProjectorTexture)) {
        delete projector;
        return Failed(h, "Projector Nie Created! ", desc);
    }
    h->pObject = projector;
    h->m_bHasLitList = 1;
    h->m_bLightOn = 1;
    // Runs after pObject is set, so the projector is found and recalculated, and before the finder
    // is made, which takes the position and rotation from the slot.
    engine.SetObjectPositionAndRotation(h, &desc->position, &desc->rotation, false);
    // The finder covers the whole cone the projector lights.
    h->pLightFinder = CollisionMgr.AddProjectorFinder(&h->m_vPosition, &h->m_Rotation, h->m_fRange, h->m_fCone);
    return true;
}

bool CreateSkinMeshObject(EEngine& engine, HOBJECT h, const ObjectDesc* desc) {
    auto* skin = new ESkinMesh;
    skin->m_hObject = h;
    // Success is read from m_bCreated rather than from a return value.
    skin->Create(desc->fileName);
    if (!skin->m_bCreated) {
        delete skin;
        return Failed(h, "SkinMesh Nie Created! ", desc);
    }
    h->pObject = skin;
    h->m_fRange = skin->m_fRadius;
    h->m_nFlags = desc->flags;
    engine.SetObjectPositionAndRotation(h, &desc->position, &desc->rotation, false);
    return true;
}

bool CreateSpriteObject(EEngine& engine, HOBJECT h, const ObjectDesc* desc) {
    SpriteMgr.AddSprite(h, desc);
    // The sprite manager reports its result through the slot: both pointers must be set, as
    // SetSpriteRecord does, or the creation counts as failed.
    if (!h->pSpriteRecord || !h->pObject) {
        TraceTechs("Engine detects sprite failed!");
        FreeFailedSlot(h);
        return false;
    }
    engine.SetObjectPositionAndRotation(h, &desc->position, &desc->rotation, false);
    return true;
}

bool CreateLightObject(EEngine& engine, HOBJECT h, const ObjectDesc* desc) {
    auto* light = new ELight;
    h->pObject = light;
    h->m_bHasLitList = 1;
    h->m_bLightOn = 1;
    // Power and range replace the slot defaults before Create, which is given only the slot.
    h->m_fPower = desc->power;
    h->m_fRange = desc->range;
    light->Create(h);
    engine.SetObjectPositionAndRotation(h, &desc->position, &desc->rotation, false);
    return true;
}

// Makes the type's object in the started slot; false, the slot empty again,
// when it cannot be made.
bool CreateTypedObject(EEngine& engine, HOBJECT h, const ObjectDesc* desc) {
    switch (desc->type) {
    case OT_MESH: return CreateMeshObject(engine, h, desc);
    case OT_PROJECTOR: return CreateProjectorObject(engine, h, desc);
    case OT_SKINMESH: return CreateSkinMeshObject(engine, h, desc);
    case OT_SPRITE: return CreateSpriteObject(engine, h, desc);
    case OT_LIGHT: return CreateLightObject(engine, h, desc);
    default: return true;
    }
}

}  // namespace

// Returns null for a missing description, an unknown type, a full range or a failed creation. The
// object count and end counter are touched only after the object exists, so these failures have
// nothing to take back.
HOBJECT EEngine::AddObject(const ObjectDesc* desc) {
    if (!desc) return nullptr;
    TraceTechs("EEngine::AddObject");
    HOBJECT h = FindFreeSlot(m_Objects, desc->type);
    if (!h) return nullptr;

    const int index = int(h - m_Objects);
    StartSlot(h, index, desc);
    if (!CreateTypedObject(*this, h, desc)) return nullptr;

    // Written here for all types in one place, although some of the creation functions have set
    // part of them already.
    h->m_nFlags = desc->flags;
    h->m_nKind = desc->kind;
    h->m_nFlags2 = desc->flags2;
    h->m_fDisappearRange = desc->disappearRange;
    // The lit tables of lights and projectors are made by the lights when they
    // first fill them; most lights never need all of them.

    ++m_nObjects;
    int32_t* endCounter = EndCounterOfType(desc->type);
    // The counter pointer cannot be null here: FindFreeSlot has already turned away types without
    // a range. If the counter was 4 and slot 6 was taken, it becomes 7; filling a hole below it
    // changes nothing.
    if (*endCounter < index + 1) *endCounter = index + 1;

    // Registration comes last, when the object is placed and its flags are final. Lights,
    // projectors and sprites are not registered here.
    if (desc->type == OT_MESH || desc->type == OT_SKINMESH) {
        CollisionMgr.AddMesh(h);
        IntersectSegment.Register(h);
    }
    TraceTechs("exiting Engine::AddObject");
    return h;
}

// A shortcut that fills a description and passes it to AddObject. A null position or scale leaves
// the description's own default, and a null file becomes an empty name.
HOBJECT EEngine::AddObjectFromFile(int32_t type, const char* file, uint32_t flags, uint32_t flags2,
                                   const Vec3* position, const Vec3* scale) {
    ObjectDesc desc;
    desc.type = type;
    CopyText(desc.fileName, sizeof desc.fileName, file ? file : "");
    desc.flags = flags;
    desc.flags2 = flags2;
    if (position) desc.position = *position;
    if (scale) desc.scale = *scale;
    return AddObject(&desc);
}

// Must run before the slot's effect name is freed: RemoveLiveFX recognises the running effect by
// comparing names and would otherwise leave it playing.
void EEngine::ReleaseSlotRecords(HOBJECT h) {
    ReleaseObjectSound(h);
    delete h->pLightBlinking;
    h->pLightBlinking = nullptr;
    RemoveLiveFX(h);
}

// Stops the sound before releasing it and then frees the record. The record can exist without a
// playing sound, so its handle is tested separately.
void EEngine::ReleaseObjectSound(HOBJECT h) {
    if (!h->pObjectSound) return;
    if (strSound* sound = h->pObjectSound->handle) {
        SoundMgr.StopSound(sound);
        SoundMgr.ReleaseSound(sound);
    }
    delete h->pObjectSound;
    h->pObjectSound = nullptr;
}

namespace {

void TraceDeletion(HOBJECT h) {
    if (!GameSettings.raporttechs) return;
    char line[256];
    std::snprintf(line, sizeof line, "Delete object, Type==%i, name==%s", h->m_nType, h->m_szFileName);
    TraceTechs(line);
}

// The bodies and joints, the light finder, the names waiting for a link and
// the parameter records the slot owns.
void ReleaseBodiesAndParams(HOBJECT h, int32_t type) {
    if (type == OT_MESH && h->pPhysicsBody) {
        RigidBodySimulation.RemoveObject(h->pPhysicsBody);
    }
    // An object without a body may hold joined bodies at its sockets: no joint
    // may keep a handle of a deleted object.
    RigidBodySimulation.RemoveObjectJoints(h);
    h->pPhysicsBody = h->pPhysicsBody2 = nullptr;
    FreeText(h->pPendingLinkObject);
    FreeText(h->pPendingLinkSocket);
    if (h->pLightFinder) {
        CollisionMgr.RemoveFinder(static_cast<CollisionFinder*>(h->pLightFinder));
    }
    h->pLightFinder = nullptr;
    FreeText(h->pFXName);
    // The lit tables belong to lights and projectors and are made late, so a slot may reach this
    // without having them.
    FreeLitTables(h);
    delete h->pLightControlParams;
    delete h->pActionParams;
    delete h->pDeathParams;
    h->pLightControlParams = nullptr;
    h->pActionParams = nullptr;
    h->pDeathParams = nullptr;
}

// Objects hung on a socket of the deleted one come loose.
void UnlinkSocketChildren(ObjectSlot (&objects)[kMaxObjects], HOBJECT h) {
    for (int i = 0; i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = objects[i];
        if (s.m_bUsed && s.m_bSocketLinked && s.m_hSocketParent == h) {
            s.m_bSocketLinked = 0;
            s.m_hSocketParent = nullptr;
        }
    }
}

// pObject is untyped, so the stored type decides which class is deleted, and a wrong type would
// run the wrong destructor. Sprites belong to their manager, which is asked to remove them
// instead.
void DestroyTypedObject(HOBJECT h, int32_t type) {
    switch (type) {
    case OT_MESH: delete static_cast<EMesh*>(h->pObject); break;
    case OT_PROJECTOR: {
        auto* projector = static_cast<EProjector*>(h->pObject);
        projector->Destroy();
        delete projector;
        break;
    }
    case OT_LIGHT: {
        auto* light = static_cast<ELight*>(h->pObject);
        light->Destroy();
        delete light;
        break;
    }
    case OT_SPRITE: SpriteMgr.RemoveSprite(h); break;
    case OT_SKINMESH: {
        auto* skin = static_cast<ESkinMesh*>(h->pObject);
        skin->Destroy();
        delete skin;
        break;
    }
    default: break;
    }
    h->pObject = nullptr;
    h->pSpriteRecord = nullptr;
}

// The deleted object leaves every lit list at once, so no list holds a
// handle to a slot that may be reused before the light rebuilds it.
void LeaveLitLists(ObjectSlot (&objects)[kMaxObjects], HOBJECT h) {
    for (int i = kLightSlotsFirst; i < g_nLightSlotsEnd; ++i) {
        ObjectSlot& light = objects[i];
        if (!light.m_bUsed) continue;
        bool listed = false;
        for (HOBJECT& lit : light.m_LitObjects)
            if (lit == h) lit = nullptr, listed = true;
        if (listed) {
            EngineObject.RebuildLitList(&light);
        }
    }
}

// No object keeps the index of a deleted light as its own.
void ForgetLightIndex(ObjectSlot (&objects)[kMaxObjects], int index) {
    for (int i = 0; i < g_nSkinSlotsEnd; ++i)
        if (objects[i].m_nLightIndex == index) objects[i].m_nLightIndex = kNoLight;
}

// The type's end counter drops past the free slots at the end of its range.
void ShrinkEndCounter(ObjectSlot (&objects)[kMaxObjects], int32_t type, int index) {
    int first = 0;
    SlotRangeOfType(type, &first, nullptr);
    if (int32_t* end = EndCounterOfType(type); end && *end == index + 1)
        while (*end > first && !objects[*end - 1].m_bUsed) --*end;
}

}  // namespace

// Takes the object apart from the outside in: attached records, bodies and finders, children, the
// typed object, then registrations and references. The order matters because the later steps still
// read the slot, which is wiped only at the end.
void EEngine::DeleteObject(HOBJECT h) {
    // An empty slot is no deletion: shutdown sweeps the whole table.
    if (!Used(h)) return;
    NoteCall("EEngine::DeleteObject");
    TraceDeletion(h);
    const int32_t type = h->m_nType;
    const int index = h->m_nIndex;

    ReleaseSlotRecords(h);
    ReleaseBodiesAndParams(h, type);
    if (type == OT_MESH || type == OT_SKINMESH) UnlinkSocketChildren(m_Objects, h);
    DestroyTypedObject(h, type);

    // Unregistered before the lit lists are rebuilt below, so a rebuild does not run while the
    // collision manager still knows the object.
    if (type != OT_SPRITE) {
        CollisionMgr.RemoveObject(h);
        IntersectSegment.Unregister(h);
    }
    // The lit-list, light-index and end-counter steps that follow expect the slot to be free
    // already.
    h->m_bUsed = 0;
    h->m_fRange = 0;

    if (type == OT_MESH || type == OT_SKINMESH) LeaveLitLists(m_Objects, h);
    if (type == OT_LIGHT || type == OT_PROJECTOR) ForgetLightIndex(m_Objects, index);
    ShrinkEndCounter(m_Objects, type, index);

    // Handles the engine itself holds must not outlive the object: a later
    // object in this slot would otherwise get the forced camera's saved flags.
    if (m_hCameraFrom == h) {
        m_hCameraFrom = nullptr;
        m_nCameraFromFlags = 0;
    }
    if (m_hCameraAt == h) m_hCameraAt = nullptr;
    if (Env.m_hSky == h) Env.m_hSky = nullptr;

    ClearSlot(*h);
    h->m_nLightIndex = kNoLight;
    --m_nObjects;
    TraceTechs("DeleteObject exit");
}

// With all unset, meshes, skinned meshes and sprites go only when marked as world objects, but
// lights and projectors go regardless. Static meshes and lights have their own passes first; the
// last pass sweeps the whole table for the rest.
void EEngine::DeleteWorldObjects(bool all) {
    NoteCall("EEngine::DeleteWorldObjects");
    TraceTechs("DeleteWorldObjects 1");
    for (int i = kMeshSlotsFirst; i < kSkinSlotsFirst; ++i)
        if (m_Objects[i].m_bUsed && (all || m_Objects[i].m_bWorldObject)) DeleteObject(&m_Objects[i]);
    TraceTechs("DeleteWorldObjects 2");
    for (int i = kLightSlotsFirst; i < kSpriteSlotsFirst; ++i)
        if (m_Objects[i].m_bUsed) DeleteObject(&m_Objects[i]);
    TraceTechs("DeleteWorldObjects 3");
    for (int i = 0; i < kMaxObjects; ++i)
        if (m_Objects[i].m_bUsed && (all || m_Objects[i].m_bWorldObject)) DeleteObject(&m_Objects[i]);
    TraceTechs("DeleteWorldObjects exit");
}

// The search ignores letter case and the lowest slot wins when names repeat. Sprites are not
// searched, unnamed objects are skipped, and an empty name finds nothing rather than the first
// unnamed object.
HOBJECT EEngine::FindObject(const char* name, bool typedOnly) {
    if (!name || !*name) return nullptr;
    for (int i = 0; i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = m_Objects[i];
        if (!s.m_bUsed || !s.m_szName[0]) continue;
        if (typedOnly && s.m_nType != OT_MESH && s.m_nType != OT_LIGHT && s.m_nType != OT_SKINMESH &&
            s.m_nType != OT_PROJECTOR)
            continue;
        if (CompareNoCase(s.m_szName, name) == 0) return &s;
    }
    return nullptr;
}

// Compares the whole identity, so an object that later took the same slot is not mistaken for the
// one wanted. Sprites are left out, as in FindObject.
HOBJECT EEngine::FindObjectByPesel(uint32_t time, uint32_t random, uint32_t index) {
    const PESEL wanted{time, random, index};
    for (int i = 0; i < kSpriteSlotsFirst; ++i)
        if (m_Objects[i].m_bUsed && m_Objects[i].m_Pesel == wanted) return &m_Objects[i];
    return nullptr;
}

void EEngine::GetObjectPesel(HOBJECT h, uint32_t* time, uint32_t* random, uint32_t* index) {
    if (!h) return;
    if (time) *time = h->m_Pesel.time;
    if (random) *random = h->m_Pesel.random;
    if (index) *index = h->m_Pesel.index;
}

void EEngine::SetObjectName(HOBJECT h, const char* name) {
    if (!h || !name) return;
    CopyName(h->m_szName, name);
}

// The kinds are compared as whole values, not as bits: 3 matches none of the cases and does
// nothing.
void EEngine::Precache(const char* name, int kind) {
    if (!name) return;
    // Makes the object and deletes it at once, so that the loading happens now. A failed creation
    // gives null, which DeleteObject ignores.
    auto addAndDrop = [&](int32_t type) { DeleteObject(AddObjectFromFile(type, name, OF_DEFAULT, 0, nullptr, nullptr)); };
    switch (kind) {
    case 1: Renderer.GetTextureID(name); break;
    case 2: addAndDrop(OT_SPRITE); break;
    case 4: addAndDrop(OT_MESH); break;
    case 8: SoundMgr.PreloadSound(name); break;
    case 16: addAndDrop(OT_SKINMESH); break;
    default: break;
    }
}

// --- placement ---

void EEngine::ApplyPosition(HOBJECT h) {
    const Vec3& p = h->m_vPosition;
    // The mesh takes its position from its object when it rebuilds its transform.
    if (EMesh* mesh = MeshOf(h)) mesh->UpdateTransform();
    if (EProjector* projector = ProjectorOf(h)) {
        // The projector has to be drawn again after a move, so its drawn mark is taken back;
        // ApplyRotation does the same.
        h->m_bProjectorDrawn = 0;
        projector->Recalculate();
    }
    if (ESkinMesh* skin = SkinMeshOf(h)) skin->SetPosition(&p);
    if (h->m_nType == OT_SPRITE) SpriteMgr.SetPosition(h, &p);
    if (ELight* light = LightOf(h)) light->SetPosition(p);
    if (strFX* fx = LiveFX(h)) fx->position = fx->drawPosition = p;
    // Comes last, so that the engine object code sees the typed object already in its new place.
    EngineObject.OnObjectMoved(h);
}

// The counterpart of ApplyPosition for turning. It does not report the change to EngineObject;
// SetObjectRotation does that itself, and a turn with a move is reported by the move.
void EEngine::ApplyRotation(HOBJECT h) {
    const ERotation& r = h->m_Rotation;
    if (EMesh* mesh = MeshOf(h)) mesh->SetRotation(r);
    if (EProjector* projector = ProjectorOf(h)) {
        h->m_bProjectorDrawn = 0;
        projector->Recalculate();
    }
    if (ESkinMesh* skin = SkinMeshOf(h)) skin->SetRotation(&r);
    if (h->m_nType == OT_SPRITE) SpriteMgr.SetRotation(h, &r);
    if (strFX* fx = LiveFX(h)) fx->orientation = r;
    if (ELight* light = LightOf(h)) light->SetRotation(r);
}

// With keepStart false the base position moves along, as when an object is first placed; with true
// the object moves away from a base that stays where it was.
void EEngine::SetObjectPosition(HOBJECT h, const Vec3* position, bool keepStart) {
    if (!h || !position) return;
    h->m_vPosition = *position;
    if (!keepStart) h->m_vBasePosition = *position;
    ApplyPosition(h);
}

// Turns first and moves second. Either pointer may be null: without a rotation this is a plain
// move, and without a position SetObjectPosition returns at once.
void EEngine::SetObjectPositionAndRotation(HOBJECT h, const Vec3* position, const ERotation* rotation,
                                           bool keepStart) {
    if (!h) return;
    EMesh* mesh = MeshOf(h);
    if (rotation) {
        h->m_Rotation = *rotation;
        // A mesh turned and moved at once makes its transform and tables once,
        // with the move; the rest of the turn is as ApplyRotation makes it.
        if (mesh && position) {
            // Hands the mesh its new rotation without a rebuild; the transform is then made once
            // by UpdateTransform when SetObjectPosition runs below.
            mesh->TurnBeforeMove(h->m_Rotation);
            if (strFX* fx = LiveFX(h)) fx->orientation = h->m_Rotation;
        } else {
            ApplyRotation(h);
        }
    }
    SetObjectPosition(h, position, keepStart);
}

// Skinned meshes and sprites hold their own position, so the slot's copy is refreshed from them
// before it is returned. This getter therefore changes the slot.
void EEngine::GetObjectPosition(HOBJECT h, Vec3* out) {
    if (!h || !out) return;
    if (ESkinMesh* skin = SkinMeshOf(h)) h->m_vPosition = skin->m_vPosition;
    if (h->m_nType == OT_SPRITE) SpriteMgr.GetPosition(h, &h->m_vPosition);
    *out = h->m_vPosition;
}

// The slot is written before ApplyRotation, which reads it from there.
void EEngine::SetObjectRotation(HOBJECT h, const ERotation* rotation) {
    if (!h || !rotation) return;
    h->m_Rotation = *rotation;
    ApplyRotation(h);
    EngineObject.OnObjectMoved(h);
}

void EEngine::GetObjectRotation(HOBJECT h, ERotation* out) {
    if (!h || !out) return;
    if (ESkinMesh* skin = SkinMeshOf(h)) h->m_Rotation = skin->m_Rotation;
    *out = h->m_Rotation;
}

void EEngine::SetObjectScale(HOBJECT h, float x, float y, float z) {
    if (!h) return;
    if (EMesh* mesh = MeshOf(h)) mesh->SetScale(Vec3{x, y, z});
    if (ESkinMesh* skin = SkinMeshOf(h)) { const Vec3 s{x, y, z}; skin->SetScale(&s); }
    if (h->m_nType == OT_SPRITE) {
        const Vec3 s{x, y, z};
        SpriteMgr.SetScale(h, &s);
    }
}

// Types without a scale, such as lights and projectors, report 1, 1, 1. Each output may be null.
void EEngine::GetObjectScale(HOBJECT h, float* x, float* y, float* z) {
    if (!h) return;
    Vec3 s{1, 1, 1};
    if (const EMesh* mesh = MeshOf(h)) s = mesh->m_vScale;
    if (ESkinMesh* skin = SkinMeshOf(h)) s = skin->m_vScale;
    if (h->m_nType == OT_SPRITE) SpriteMgr.GetScale(h, &s);
    if (x) *x = s.x;
    if (y) *y = s.y;
    if (z) *z = s.z;
}

// --- words ---

void EEngine::SetObjectFlags(HOBJECT h, uint32_t value, uint32_t mask) {
    if (!h) return;
    const uint32_t before = h->m_nFlags;
    h->m_nFlags = (before & ~mask) | (value & mask);
    const bool visible = (h->m_nFlags & OF_VISIBLE) != 0;
    // m_bVisible mirrors the visible bit, so the bit has to be changed through this method for the
    // two to agree.
    h->m_bVisible = visible ? 1 : 0;
    // Collision switched on: the collision's world vertices must be the
    // current transform's (they are not made while it is off).
    if (EMesh* mesh = MeshOf(h); mesh && !(before & OF_COLLIDE) && (h->m_nFlags & OF_COLLIDE))
        mesh->CollisionSwitchedOn();
    if (h->m_nType == OT_SPRITE) SpriteMgr.SetObjectFlags(h, h->m_nFlags);
    // For a light, being visible means being switched on, so hiding it turns it off.
    if (ELight* light = LightOf(h)) {
        h->m_bLightOn = visible ? 1 : 0;
        light->SwitchOn(visible);
    }
    // Done after the new flags are in the slot, so the segment test works with the current ones.
    IntersectSegment.Refresh(h);
}

void EEngine::GetObjectFlags(HOBJECT h, uint32_t* out) {
    if (h && out) *out = h->m_nFlags;
}

// Masked in the same way as SetObjectFlags, but these bits have no effect on visibility, collision
// or the light switch here.
void EEngine::SetObjectFlags2(HOBJECT h, uint32_t value, uint32_t mask) {
    if (!h) return;
    h->m_nFlags2 = (h->m_nFlags2 & ~mask) | (value & mask);
    if (h->m_nType == OT_SPRITE) SpriteMgr.SetSpriteFlags(h, h->m_nFlags2);
    IntersectSegment.Refresh(h);
}

void EEngine::GetObjectFlags2(HOBJECT h, uint32_t* out) {
    if (h && out) *out = h->m_nFlags2;
}

void EEngine::SetObjectKind(HOBJECT h, uint32_t value, uint32_t mask) {
    if (h) h->m_nKind = (h->m_nKind & ~mask) | (value & mask);
}

void EEngine::GetObjectKind(HOBJECT h, uint32_t* out) {
    if (h && out) *out = h->m_nKind;
}

void EEngine::SetDisappearRange(HOBJECT h, float range) {
    if (h) h->m_fDisappearRange = range;
}

void EEngine::GetDisappearRange(HOBJECT h, float* out) {
    if (h && out) *out = h->m_fDisappearRange;
}

// --- lights and projectors ---

void EEngine::SetLightRange(HOBJECT h, float range) {
    if (!h || (h->m_nType != OT_LIGHT && h->m_nType != OT_PROJECTOR)) return;
    h->m_fRange = range;
    if (EProjector* projector = ProjectorOf(h)) projector->Recalculate();
    EngineObject.RebuildLitList(h);
}

// Follows the same steps as SetLightRange, since the cone also decides what is lit.
void EEngine::SetLightCone(HOBJECT h, float cone) {
    if (!h || (h->m_nType != OT_LIGHT && h->m_nType != OT_PROJECTOR)) return;
    h->m_fCone = cone;
    if (EProjector* projector = ProjectorOf(h)) projector->Recalculate();
    EngineObject.RebuildLitList(h);
}

void EEngine::SetLightPower(HOBJECT h, float power) {
    if (h) h->m_fPower = power;
}

void EEngine::SetSurfaceDistance(HOBJECT h, float distance) {
    if (h && h->m_nType == OT_PROJECTOR) h->m_fSurfaceDistance = distance;
}

void EEngine::SetProjectorCone(HOBJECT h, float cone) {
    EProjector* projector = h ? ProjectorOf(h) : nullptr;
    if (!projector) return;
    h->m_fCone = cone;
    projector->Recalculate();
}

void EEngine::SetProjectorTexture(HOBJECT h, const char* name) {
    if (EProjector* projector = h ? ProjectorOf(h) : nullptr) projector->SetTexture(name);
}

// Clears the output even when the handle is null or no projector, so the caller gets an empty
// string and not old text.
void EEngine::GetProjectorTexture(HOBJECT h, char* out, int capacity) {
    if (!out || capacity < 1) return;
    EProjector* projector = h ? ProjectorOf(h) : nullptr;
    CopyText(out, size_t(capacity), projector ? projector->m_szTexture : "");
}

// Accepts the powers of two from 16 to 2048 and ignores other sizes: 512 is met in the doubling
// loop, 500 is not.
void EEngine::SetProjectorShadowMapSize(HOBJECT h, int size) {
    EProjector* projector = h ? ProjectorOf(h) : nullptr;
    if (!projector) return;
    // A new size reaches the map when it is next drawn: targets of the old
    // size go now.
    for (int allowed = 16; allowed <= 2048; allowed *= 2)
        if (size == allowed) projector->SetShadowMapSize(size);
}

int EEngine::GetProjectorShadowMapSize(HOBJECT h) {
    EProjector* projector = h ? ProjectorOf(h) : nullptr;
    return projector ? projector->m_nShadowMapSize : 0;
}

void EEngine::SetSpriteColor(HOBJECT h, float alpha, float red, float green, float blue) {
    if (!h || h->m_nType != OT_SPRITE) return;
    SpriteMgr.SetColor(h, uint32_t(ToByte(alpha)) << 24 | uint32_t(ToByte(red)) << 16 |
                              uint32_t(ToByte(green)) << 8 | ToByte(blue));
}

// --- attached records ---

void EEngine::SetObjectSound(HOBJECT h, const char* file, float range, const char* variable) {
    if (!h) return;
    ReleaseObjectSound(h);
    if (!file || !*file) return;
    auto* sound = new ObjectSound;
    CopyText(sound->file, sizeof sound->file, file);
    sound->range = range;
    CopyText(sound->variable, sizeof sound->variable, variable ? variable : "");
    h->pObjectSound = sound;
}

void EEngine::GetObjectSound(HOBJECT h, char* file, int fileCapacity, float* range, char* variable,
                             int variableCapacity) {
    const ObjectSound* sound = h ? h->pObjectSound : nullptr;
    if (file && fileCapacity > 0) CopyText(file, size_t(fileCapacity), sound ? sound->file : "");
    if (range) *range = sound ? sound->range : 0.0f;
    if (variable && variableCapacity > 0) CopyText(variable, size_t(variableCapacity), sound ? sound->variable : "");
}

// The slot keeps the name so that GetLightmapTexture can return it, while the mesh is given the
// same text to load. A null name clears both.
void EEngine::SetLightmapTexture(HOBJECT h, const char* name) {
    if (!h || h->m_nType != OT_MESH) return;
    CopyText(h->m_szLightmapTexture, sizeof h->m_szLightmapTexture, name ? name : "");
    // The mesh takes the texture's id: the passes that light surfaces leave a
    // lightmapped one out, its light being in its lightmap.
    if (auto* mesh = static_cast<EMesh*>(h->pObject)) mesh->SetLightmapTexture(h->m_szLightmapTexture);
}

const char* EEngine::GetLightmapTexture(HOBJECT h) {
    return h && h->m_nType == OT_MESH ? h->m_szLightmapTexture : "";
}

// The running effect is removed before the name changes, because LiveFX recognises it by the old
// name. The buffer has a fixed size and is kept from one name to the next.
void EEngine::SetObjectFX(HOBJECT h, const char* name) {
    if (!h) return;
    RemoveLiveFX(h);
    if (!name || !*name) {
        FreeText(h->pFXName);
        return;
    }
    if (!h->pFXName) h->pFXName = new char[ObjectSlot::kFXNameBytes];
    CopyText(h->pFXName, ObjectSlot::kFXNameBytes, name);
    if (GameView.worldFrame >= kFXStartFrame) {
        strFX* fx = FX.AddFXByName(h->pFXName, &h->m_vPosition, nullptr);
        // Record 0 is the sink of a start that did not happen.
        h->pLiveFX = fx && fx->active ? fx : nullptr;
    }
}

const char* EEngine::GetObjectFX(HOBJECT h) { return h ? h->pFXName : nullptr; }

// The effect system may end an effect and use its record for another one, so the stored pointer is
// not enough: the record must be active and still carry the slot's effect name. Otherwise the
// object counts as having no running effect.
strFX* EEngine::LiveFX(HOBJECT h) {
    strFX* fx = h ? h->pLiveFX : nullptr;
    if (!fx || !fx->active || !h->pFXName || CompareNoCase(fx->name, h->pFXName) != 0) return nullptr;
    return fx;
}

// Stops the effect only when LiveFX confirms that the record is still this object's; the pointer
// is dropped in both cases.
void EEngine::RemoveLiveFX(HOBJECT h) {
    if (!h) return;
    if (strFX* fx = LiveFX(h)) FX.RemoveFX(fx->slot);
    h->pLiveFX = nullptr;
}

// An existing record is overwritten in place, and a null or, outside the editor, disabled one
// frees it. A null pointer in the slot thus means no action.
void EEngine::SetActionParams(HOBJECT h, const ActionParams* params) {
    if (!h) return;
    // The editor keeps disabled records too, so they can be edited and saved.
    if (params && (params->enabled || GameSettings.m_bEditorMode)) {
        if (!h->pActionParams) h->pActionParams = new ActionParams;
        *h->pActionParams = *params;
    } else {
        delete h->pActionParams;
        h->pActionParams = nullptr;
    }
}

ActionParams EEngine::GetActionParams(HOBJECT h) { return h && h->pActionParams ? *h->pActionParams : ActionParams{}; }

// The slot owns a copy, so the caller's record need not live on. Null takes the blinking away.
void EEngine::SetLightBlinking(HOBJECT h, const LightBlinking* blinking) {
    if (!h) return;
    delete h->pLightBlinking;
    h->pLightBlinking = blinking ? new LightBlinking(*blinking) : nullptr;
}

// These parameters are for objects that control lights, so a light itself is refused. A disabled
// record is dropped even in the editor, unlike in SetActionParams.
void EEngine::SetLightControlParams(HOBJECT h, const LightControlParams* params) {
    if (!h || h->m_nType == OT_LIGHT) return;
    if (params && params->enabled) {
        if (!h->pLightControlParams) h->pLightControlParams = new LightControlParams;
        *h->pLightControlParams = *params;
    } else {
        delete h->pLightControlParams;
        h->pLightControlParams = nullptr;
    }
}

LightControlParams EEngine::GetLightControlParams(HOBJECT h) {
    return h && h->pLightControlParams ? *h->pLightControlParams : LightControlParams{};
}

// --- sockets, bones, animation ---

void EEngine::LinkObjectBySocket(HOBJECT h, bool link, const char* objectName, const char* socketName) {
    if (!h) return;
    if (!link) {
        h->m_bSocketLinked = 0;
        h->m_hSocketParent = nullptr;
        return;
    }
    const char* object = objectName ? objectName : "";
    const char* socket = socketName ? socketName : "";
    // These two lines only warn on the console; the names are still used, cut to the 63 characters
    // a name buffer holds.
    if (std::strlen(object) > 60) Console.Print("!!! 1");
    if (std::strlen(socket) > 60) Console.Print("!!! 2");
    if (!m_bWorldLoaded) {
        // The parent may come later in the world file: resolved at world entry.
        FreeText(h->pPendingLinkObject);
        FreeText(h->pPendingLinkSocket);
        h->pPendingLinkObject = NewNameBuffer(object);
        h->pPendingLinkSocket = NewNameBuffer(socket);
        return;
    }
    HOBJECT parent = FindObject(object, false);
    if (parent) {
        Vec3 where;
        // A parent that exists must have the socket, or the old link stays as it was. A parent
        // that does not exist is not checked: the object is marked linked with a null parent and
        // keeps the names.
        if (!GetSocketPosition(parent, socket, &where, nullptr)) {
            Console.PrintConcat4("Tie: ", object, " nie ma socketa ", socket);
            return;
        }
    }
    h->m_bSocketLinked = 1;
    h->m_hSocketParent = parent;
    CopyName(h->m_szParentObject, object);
    CopyName(h->m_szParentSocket, socket);
}

// Links to a handle the caller already has. Unlike the form with names, it neither waits for the
// world to load nor checks that the parent has the socket.
void EEngine::LinkObjectBySocket(HOBJECT child, HOBJECT parent, const char* socket) {
    if (!child) return;
    child->m_bSocketLinked = 1;
    child->m_hSocketParent = parent;
    CopyName(child->m_szParentSocket, socket);
    if (parent) CopyName(child->m_szParentObject, parent->m_szName);
}

// The names can still be filled after an unlink, which clears only the mark and the parent handle;
// go by linked.
void EEngine::GetObjectSocketLink(HOBJECT h, bool* linked, char* objectName, int objectCapacity, char* socketName,
                                  int socketCapacity) {
    if (!h) return;
    if (linked) *linked = h->m_bSocketLinked != 0;
    if (objectName && objectCapacity > 0) CopyText(objectName, size_t(objectCapacity), h->m_szParentObject);
    if (socketName && socketCapacity > 0) CopyText(socketName, size_t(socketCapacity), h->m_szParentSocket);
}

// Must run after m_bWorldLoaded is set: before that LinkObjectBySocket would only store the names
// again.
void EEngine::ResolveSocketLinks() {
    NoteCall("EEngine::ResolveSocketLinks");
    for (int i = 0; i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = m_Objects[i];
        if (!s.m_bUsed || !s.pPendingLinkObject) continue;
        // The names are copied out before the slot's texts are freed, because LinkObjectBySocket
        // needs them afterwards and may itself free or replace those fields.
        char object[ObjectSlot::kNameBytes], socket[ObjectSlot::kNameBytes];
        CopyText(object, sizeof object, s.pPendingLinkObject);
        CopyText(socket, sizeof socket, s.pPendingLinkSocket ? s.pPendingLinkSocket : "");
        FreeText(s.pPendingLinkObject);
        FreeText(s.pPendingLinkSocket);
        LinkObjectBySocket(&s, true, object, socket);
    }
}

// A static mesh's socket has a position of its own but turns with the object, so the object's
// rotation is returned; a skinned mesh gives both from its skeleton. On failure the outputs are
// left untouched.
bool EEngine::GetSocketPosition(HOBJECT h, const char* socket, Vec3* out, ERotation* outRotation) {
    if (!h || !socket) return false;
    if (h->m_nType == OT_MESH) {
        Vec3 p;
        if (!MeshSocketsMgr.GetSocketPosition(h, socket, &p)) return false;
        if (out) *out = p;
        if (outRotation) *outRotation = h->m_Rotation;
        return true;
    }
    if (ESkinMesh* skin = SkinMeshOf(h)) {
        Vec3 p;
        ERotation r;
        if (!skin->GetSocketPositionAndRotation(socket, &p, &r)) return false;
        if (out) *out = p;
        if (outRotation) *outRotation = r;
        return true;
    }
    return false;
}

bool EEngine::GetBonePosition(HOBJECT h, const char* bone, Vec3* out) {
    ESkinMesh* skin = h ? SkinMeshOf(h) : nullptr;
    return skin && bone && skin->GetNodePosition(bone, out);
}

// The box is updated after the nodes because it has to fit the pose they have just been given.
void EEngine::UpdateSkinMeshMatrices(HOBJECT h) {
    if (ESkinMesh* skin = h ? SkinMeshOf(h) : nullptr) {
        skin->UpdateNodeMatrices();
        skin->UpdateBoundingBox();
    }
}

namespace {

// Records the animation in the slot and starts it on the given layer.
void StartAnimation(HOBJECT h, const char* name, bool loop, float blend, int layer) {
    ESkinMesh* skin = h ? SkinMeshOf(h) : nullptr;
    if (!skin || !name) return;
    CopyName(h->m_szAnimation, name);
    h->m_bAnimationLoops = loop ? 1 : 0;
    switch (layer) {
    case 0: skin->SetAnimation(name, loop, blend); break;
    case 1: skin->SetUpperBodyAnimation(name, loop, blend); break;
    case 2: skin->SetLowerBodyAnimation(name, loop, blend); break;
    default: skin->SetFaceAnimation(name, loop, blend); break;
    }
}

}  // namespace

bool EEngine::SetAnimation(HOBJECT h, const char* name, bool loop, float blend) {
    NoteCall("EEngine::SetAnimation");
    StartAnimation(h, name, loop, blend, 0);
    return false;
}
bool EEngine::SetAnimationLayer1(HOBJECT h, const char* name, bool loop, float blend) {
    NoteCall("EEngine::SetAnimationLayer1");
    StartAnimation(h, name, loop, blend, 1);
    return false;
}
bool EEngine::SetAnimationLayer2(HOBJECT h, const char* name, bool loop, float blend) {
    NoteCall("EEngine::SetAnimationLayer2");
    StartAnimation(h, name, loop, blend, 2);
    return false;
}
bool EEngine::SetAnimationLayer3(HOBJECT h, const char* name, bool loop, float blend) {
    StartAnimation(h, name, loop, blend, 3);
    return false;
}

// An object without a skeleton counts as finished, so code that waits for the end of an animation
// does not wait on it for ever.
bool EEngine::IsAnimationFinished(HOBJECT h) {
    ESkinMesh* skin = h ? SkinMeshOf(h) : nullptr;
    return skin ? skin->IsAnimationFinished() : true;
}

// A null handle has no animation, but an object that is no skinned mesh answers true, whatever the
// name.
bool EEngine::HasAnimation(HOBJECT h, const char* name) {
    if (!h) return false;
    ESkinMesh* skin = SkinMeshOf(h);
    return skin ? (name && skin->HasAnimation(name)) : true;
}

// An object without a body gets one first, so a mesh that stood still can be pushed. The flag
// matters only in that case.
void EEngine::PutForceToObject(HOBJECT h, const Vec3* force, bool flag) {
    if (!h || !force || h->m_nType != OT_MESH) return;
    if (!h->pPhysicsBody) RecreatePhysics(h, flag);
    if (GameSettings.Debug) Console.PrintConcat2("PutForceToObject ", h->m_szName);
    // The impulse acts 16 units above the object's position, not at the position itself.
    const double point[3] = {h->m_vPosition.x, h->m_vPosition.y + 16.0, h->m_vPosition.z};
    const double impulse[3] = {force->x, force->y, force->z};
    RigidBodySimulation.ApplyImpulse(h, point, impulse);
}

// Replaces the body: the old one leaves the simulation before the new one is made from the slot,
// so the object is not simulated twice. World objects keep their own body parameters unless flag
// is set.
void EEngine::RecreatePhysics(HOBJECT h, bool flag) {
    if (!h || h->m_nType != OT_MESH) return;
    if (flag || !h->m_bWorldObject) {
        // A plain loose body that the player's walk does not push.
        RigidBodyPhysicsParams params;
        params.bodyKind = 1;
        params.generalSwitch = 0;
        // The parameters must be set before AddObject below, which gets nothing but the handle.
        SetRigidBodyParams(h, &params);
    }
    if (h->pPhysicsBody) {
        RigidBodySimulation.RemoveObject(h->pPhysicsBody);
        h->pPhysicsBody = nullptr;
    }
    h->pPhysicsBody = RigidBodySimulation.AddObject(h);
}

// --- Bezier movement ---

void EEngine::SetBezierMoving(HOBJECT h, bool enabled, const char* startNode, int32_t loop, float param1, bool flag,
                              float param2, bool option1, bool option2, bool option3, float distanceToCalcRotation) {
    NoteCall("EEngine::SetBezierMoving");
    if (!h) return;
    BezierMovingState& b = h->m_Bezier;
    b.enabled = enabled;
    CopyText(b.startNode, sizeof b.startNode, startNode ? startNode : "");
    b.loop = loop;
    b.param1 = param1;
    b.flag1 = flag;
    b.param2 = param2;
    b.option1 = option1;
    b.option2 = option2;
    b.option3 = option3;
    b.distanceToCalcRotation = distanceToCalcRotation;
}

void EEngine::GetBezierMoving(HOBJECT h, bool* enabled, char* startNode, int startNodeCapacity, int32_t* loop,
                              float* param1, bool* flag, float* param2, bool* option1, bool* option2, bool* option3,
                              float* distanceToCalcRotation) {
    if (!h) return;
    const BezierMovingState& b = h->m_Bezier;
    if (enabled) *enabled = b.enabled;
    if (startNode && startNodeCapacity > 0) CopyText(startNode, size_t(startNodeCapacity), b.startNode);
    if (loop) *loop = b.loop;
    if (param1) *param1 = b.param1;
    if (flag) *flag = b.flag1;
    if (param2) *param2 = b.param2;
    if (option1) *option1 = b.option1;
    if (option2) *option2 = b.option2;
    if (option3) *option3 = b.option3;
    if (distanceToCalcRotation) *distanceToCalcRotation = b.distanceToCalcRotation;
}

namespace {

using BezierState = BezierMovingState;

// The running part of the movement that both a start and a stop clear.
void ClearBezierRun(BezierState& b) {
    b.stateFlags[BezierState::kMoving] = 0;
    b.stateFlags[BezierState::kSlowing] = 0;
    b.stateFlags[BezierState::kAtBlocker] = 0;
    b.stateFlags[BezierState::kSpeeding] = 0;
    b.pathTime = 0;
    b.value1 = 0;
    b.value2 = 0;
    b.counter = 0;
    b.flag2 = 0;
    b.value3 = 0;
    b.value4 = 0;
    b.triggerNode = nullptr;
    b.flag3 = 0;
    b.value5 = 0;
}

// The ramp timer of a speed change that turns the other one round part-way:
// the same fraction of the new time.
float ReachedTime(const BezierState& b, float time) {
    return b.speedChangeTotal > 0 ? time * b.speedChangeDone / b.speedChangeTotal : 0.0f;
}

}  // namespace

// Does nothing if the movement is disabled or the start node is not found, and a movement already
// running then goes on. Otherwise it begins again from the start node.
void EEngine::StartBezierMoving(HOBJECT h) {
    NoteCall("EEngine::StartBezierMoving");
    if (!h || !h->m_Bezier.enabled) return;
    BezierNode* start = BezierMgr.FindNode(h->m_Bezier.startNode);
    if (!start) return;
    BezierState& b = h->m_Bezier;
    // The orientation at the start is kept, since the object's rotation may change along the path.
    b.startOrientation = h->m_Rotation.quaternion;
    ClearBezierRun(b);
    b.state = 0;
    b.stateFlags[BezierState::kStarted] = 0;
    b.stateFlags[BezierState::kMoving] = 1;
    b.currentNode = start;
}

void EEngine::StopBezierMoving(HOBJECT h) {
    NoteCall("EEngine::StopBezierMoving");
    if (!h) return;
    ClearBezierRun(h->m_Bezier);
    h->m_Bezier.state = 0;
    // Without a current node the object has no path to go on with; the settings stay, so it can be
    // started again.
    h->m_Bezier.currentNode = nullptr;
}

int EEngine::GetBezierMovingState(HOBJECT h) { return h ? h->m_Bezier.state : 0; }

// A slow-down of no time holds the object at once.
void EEngine::SlowDownBezierMoving(HOBJECT h, float time) {
    if (!h) return;
    BezierState& b = h->m_Bezier;
    if (b.stateFlags[BezierState::kSlowing]) return;
    // Has to be worked out before the next line overwrites the old total, which ReachedTime
    // divides by.
    b.speedChangeDone = b.stateFlags[BezierState::kSpeeding] ? ReachedTime(b, time) : time;
    b.speedChangeTotal = time;
    b.stateFlags[BezierState::kSpeeding] = 0;
    b.stateFlags[BezierState::kSlowing] = 1;
    b.state = 2;
}

// From a slow-down, running or ended, the ramp goes on from the fraction
// reached (a held object ramps up from nothing); from full speed it starts at
// its end, which is full speed at once.
void EEngine::SpeedUpBezierMoving(HOBJECT h, float time) {
    if (!h) return;
    BezierState& b = h->m_Bezier;
    // An object held at a blocker goes on only if option3 allows it; when it does, the mark is
    // cleared and the ramp starts as usual.
    if (b.stateFlags[BezierState::kAtBlocker] && !b.option3) return;
    b.stateFlags[BezierState::kAtBlocker] = 0;
    if (b.stateFlags[BezierState::kSpeeding]) return;
    b.speedChangeDone = b.stateFlags[BezierState::kSlowing] ? ReachedTime(b, time) : time;
    b.speedChangeTotal = time;
    b.stateFlags[BezierState::kSlowing] = 0;
    b.stateFlags[BezierState::kSpeeding] = 1;
    b.state = 3;
}

void EEngine::SetBezierOption3(HOBJECT h, bool flag) {
    if (h) h->m_Bezier.option3 = flag;
}

// Every used object below the sprites starts its fade ramp again. Of the
// typed objects there, only static meshes carry one.
void EEngine::RestartObjectTimers() {
    NoteCall("EEngine::RestartObjectTimers");
    for (int i = 0; i < kSpriteSlotsFirst; ++i) {
        ObjectSlot& s = m_Objects[i];
        // Only the fade is restarted; the mesh and its slot keep the rest of their state.
        if (s.m_bUsed && s.m_nType == OT_MESH && s.pObject) static_cast<EMesh*>(s.pObject)->RestartFade();
    }
}

// --- what other components set on an object ---

void EEngine::SetObjectPesel(HOBJECT h, uint32_t time, uint32_t random, uint32_t index) {
    if (h) h->m_Pesel = PESEL{time, random, index};
}

// Setting the rotation also turns on its use, so a slot that never had this call goes without one.
void EEngine::SetObjectBaseRotation(HOBJECT h, const ERotation* rotation) {
    if (!h || !rotation) return;
    h->m_BaseRotation = *rotation;
    h->m_bUseBaseRotation = 1;
}

void EEngine::SetWorldObject(HOBJECT h, bool worldObject) {
    if (h) h->m_bWorldObject = worldObject ? 1 : 0;
}

// The laser follows the mine: both are switched together, so clearing the mine also puts the laser
// out.
void EEngine::SetLandMine(HOBJECT h, bool mine) {
    if (!h) return;
    h->m_bLandMine = mine ? 1 : 0;
    h->m_bLaserOn = h->m_bLandMine;
}

void EEngine::SetGreenPoint(HOBJECT h, bool on) {
    if (h) h->m_bGreenPoint = on ? 1 : 0;
}

void EEngine::SetRedPoint(HOBJECT h, bool on) {
    if (h) h->m_bRedPoint = on ? 1 : 0;
}

void EEngine::SetPlayerBody(HOBJECT h, bool playerBody) {
    if (h) h->m_bPlayerBody = playerBody ? 1 : 0;
}

void EEngine::SetObjectSide(HOBJECT h, bool playerSide) {
    if (h) h->m_bSide = playerSide ? 1 : 0;
}

void EEngine::SetThrower(HOBJECT h, uint8_t slot, int32_t id) {
    if (!h) return;
    h->m_bThrower = slot;
    h->m_nThrowerId = id;
}

// Just stores the time; nothing is deleted here when it runs out.
void EEngine::SetKillCountdown(HOBJECT h, float seconds) {
    if (h) h->m_fKillCountdown = seconds;
}

void EEngine::SetObjectOccluded(HOBJECT h, bool occluded) {
    if (h) h->m_bOccluded = occluded ? 1 : 0;
}

void EEngine::SetOcclusionTimer(HOBJECT h, float seconds) {
    if (h) h->m_fOcclusionTimer = seconds;
}

void EEngine::SetLastPositionX(HOBJECT h, float x) {
    if (h) h->m_vLastPosition.x = x;
}

void EEngine::SetCameraDistance(HOBJECT h, float distance) {
    if (h) h->m_fCameraDistance = distance;
}

// Sweeps the whole table, free slots included, so no mark from the last frame is left for an
// object that takes a slot now.
void EEngine::ClearCountedThisFrame() {
    for (ObjectSlot& s : m_Objects) s.m_bCountedThisFrame = 0;
}

void EEngine::SetCountedThisFrame(HOBJECT h) {
    if (h) h->m_bCountedThisFrame = 1;
}

// The mark makes repeated calls for one object count once. After ClearLightCounted the next call
// counts again, so three calls, a clear and one more call add 2.
void EEngine::CountLightPass(HOBJECT h) {
    if (!h || h->m_bLightCounted) return;
    ++h->m_nLightPasses;
    h->m_bLightCounted = 1;
}

void EEngine::ClearLightCounted(HOBJECT h) {
    if (h) h->m_bLightCounted = 0;
}

void EEngine::SetProjectorDrawn(HOBJECT h) {
    if (h) h->m_bProjectorDrawn = 1;
}

void EEngine::SetIgnoredByEnemies(HOBJECT h, bool ignored) {
    if (h) h->m_bIgnoredByEnemies = ignored ? 1 : 0;
}

// The slot holds the pointer, but the body belongs to the simulation: for a mesh, DeleteObject
// removes it there and does not delete it here.
void EEngine::SetPhysicsBody(HOBJECT h, void* body) {
    if (h) h->pPhysicsBody = body;
}

void EEngine::SetConstructionBody(HOBJECT h, void* body) {
    if (h) h->pPhysicsBody2 = body;
}

// Both pointers name the same record, so code that tests pObject also works for sprites.
// CreateSpriteObject checks the two to see whether the sprite was made.
void EEngine::SetSpriteRecord(HOBJECT h, void* record) {
    if (!h) return;
    h->pSpriteRecord = record;
    h->pObject = record;
}

void EEngine::SetRespawnPath(HOBJECT h, void* path, void* place) {
    if (!h) return;
    h->pRespawnPath = path;
    h->pRespawnPlace = place;
}

// Stores the pause and its length in the running part of the movement, so a start or a stop
// cancels it.
void EEngine::PauseBezierAtNode(HOBJECT h, float seconds) {
    if (!h) return;
    h->m_Bezier.flag3 = 1;
    h->m_Bezier.value5 = seconds;
}

// While this mark is set, SpeedUpBezierMoving refuses to go on unless option3 is set. A start or a
// stop clears it as well.
void EEngine::SetBezierAtBlocker(HOBJECT h) {
    if (h) h->m_Bezier.stateFlags[BezierMovingState::kAtBlocker] = 1;
}

void EEngine::SetBezierStarted(HOBJECT h) {
    if (h) h->m_Bezier.stateFlags[BezierMovingState::kStarted] = 1;
}

void EEngine::SetWorldTitle(const char* title) { CopyText(m_szWorldTitle, sizeof m_szWorldTitle, title); }
