// The engine's block of a saved game: every world object in slot order with
// its records, the rigid body's and the skinned mesh's blocks, then the
// direction pointer. Loading reads and checks the whole block before it
// touches the world, so a damaged or cut-short block changes nothing; saving
// reads its own block back through the same checks, so a save the game could
// not load again is never handed on as good.
#include "engine/EEngine.h"

#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngineSaveRecords.h"
#include "engine/EMesh.h"
#include "objects/EEngineObject.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "world/BezierMgr.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace engine_save;
using plat::ByteReader;
using plat::ByteWriter;

namespace {

// The slot, the trigger node's number, the orientation and the scale.
constexpr size_t kHeadBytes = kSlotBytes + 4 + ERotation::kBytes + 12;
// The skinned mesh's block: a fixed part, a part per node, then the word that
// says whether the rag doll's block follows.
constexpr size_t kSkinFixedBytes = 652;
constexpr size_t kSkinNodeBytes = 301;
constexpr size_t kTrailerBytes = 4 + 12;
constexpr float kDegrees = 0.017453292f;

EMesh* MeshOf(HOBJECT h) { return h->m_nType == OT_MESH ? static_cast<EMesh*>(h->pObject) : nullptr; }

using plat::meaning::kDaySeconds;
using plat::meaning::kLongest;
// An angle in degrees: as many turns as kAngleReach gives in radians.
constexpr double kDegreesReach = plat::meaning::kAngleReach * 57.29577951308232;
// A clock of the running game (an action's time since it started, a path's
// pass): it runs as long as the session, which may outlast a day; a float
// still counts it to the second.
constexpr double kSessionSeconds = 1.0e7;

// ---------------------------------------------------------------- writing

// The optional record behind its presence byte.
template <class Record, class Write>
void WriteOptional(ByteWriter& out, const Record* record, Write write) {
    out.WriteU8(record ? 1 : 0);
    if (record) write(out, *record);
}

// The records of one object up to its rigid body's parameters.
bool WriteObjectRecords(EEngine& engine, HOBJECT h, std::vector<uint8_t>& bytes) {
    ByteWriter out(bytes);
    out.WriteU8(1);
    bool laidOut = WriteSlot(out, *h);
    // The node the object travels from, by number (paths are read again with the world).
    const BezierNode* pathNode = static_cast<const BezierNode*>(h->m_Bezier.triggerNode);
    out.WriteI32(pathNode ? pathNode->nr : -1);
    ERotation rotation;
    engine.GetObjectRotation(h, &rotation);
    uint8_t rotationBytes[ERotation::kBytes];
    rotation.ToBytes(rotationBytes);
    out.WriteBytes(rotationBytes, sizeof rotationBytes);
    Vec3 scale;
    engine.GetObjectScale(h, &scale.x, &scale.y, &scale.z);
    plat::WriteVector(out, scale);

    WriteOptional(out, h->pLightBlinking, WriteLightBlinking);
    WriteOptional(out, h->pObjectSound, WriteObjectSound);
    out.WriteU8(h->pFXName ? 1 : 0);
    if (h->pFXName) out.WriteFixedText(h->pFXName, kFXNameBytes);
    WriteOptional(out, h->pActionParams, [&laidOut](ByteWriter& o, const ActionParams& a) {
        laidOut = WriteActionParams(o, a) && laidOut;
    });
    WriteOptional(out, h->pDeathParams, [&laidOut](ByteWriter& o, const DeathParams& d) {
        laidOut = WriteDeathParams(o, d) && laidOut;
    });
    if (h->m_nType == OT_MESH) {
        RigidBodyPhysicsParams params;
        engine.GetRigidBodyParams(h, &params);
        uint8_t paramBytes[RigidBodyPhysicsParams::kBytes];
        params.ToBytes(paramBytes);
        out.WriteBytes(paramBytes, sizeof paramBytes);
    }
    return laidOut && out.Ok();
}

bool WriteObject(EEngine& engine, HOBJECT h, ByteWriter& stream) {
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeadBytes + 8192);
    const bool recordsOk = WriteObjectRecords(engine, h, bytes);
    if (!WriteBytes(stream, bytes.data(), int(bytes.size()))) return false;
    if (h->m_nType == OT_MESH) RigidBodySimulation.SaveGame(h, stream);

    bytes.clear();
    ByteWriter out(bytes);
    bool lightControlOk = true;
    WriteOptional(out, h->pLightControlParams, [&lightControlOk](ByteWriter& o, const LightControlParams& p) {
        lightControlOk = WriteLightControlParams(o, p);
    });
    if (!WriteBytes(stream, bytes.data(), int(bytes.size()))) return false;
    if (ESkinMesh* skin = SkinMeshOf(h); skin && !skin->SaveGame(stream)) return false;
    return recordsOk && lightControlOk;
}

// ---------------------------------------------------------------- reading

// One saved object as read and checked, before anything of it is applied.
struct SavedObject {
    ObjectSlot slot;   // the stored fields; pointers null
    int32_t pathNodeNr = -1;   // the number of the path node the object travels from; -1: none
    ERotation rotation;
    Vec3 scale{1, 1, 1};
    std::unique_ptr<LightBlinking> blinking;
    std::unique_ptr<ObjectSound> sound;
    bool hasFX = false;
    char fxName[kFXNameBytes] = "";
    std::unique_ptr<ActionParams> action;
    std::unique_ptr<DeathParams> death;
    RigidBodyPhysicsParams rigidBody;        // meshes only
    std::vector<uint8_t> physicsBlock;       // meshes only: present byte and body block
    std::unique_ptr<LightControlParams> lightControl;
    std::vector<uint8_t> skinBlock;          // skinned meshes only
};

struct SavedBlock {
    std::vector<std::unique_ptr<SavedObject>> objects;
    int32_t directionPointer = 0;
    Vec3 directionPointerPosition{};
};

// What the world takes from an object's saved numbers as positions, lengths,
// speeds, times, angles and counts, checked against what each can mean (the
// records' reading has already refused any number that is not finite).
void CheckSlotNumbers(const SavedObject& o, plat::NumberCheck& c) {
    const ObjectSlot& s = o.slot;
    c.Position(s.m_vPosition, "position");
    c.Position(s.m_vBasePosition, "base position");
    c.Position(s.m_vLastPosition, "last position");
    c.Position(s.m_vA, "first corner");
    c.Position(s.m_vB, "second corner");
    c.Position(s.m_vLastLitPosition, "last lit position");
    c.Position(s.m_vLastLitPositionOfObject, "last lit position of the object");
    c.Position(s.m_vLastLightingTestPosition, "last lighting test position");
    c.Position(s.m_vLaser[0], "laser's start");
    c.Position(s.m_vLaser[1], "laser's end");
    c.Within(s.m_Action.moveOffset, kLongest, "action's offset");
    c.Within(s.m_vVelocity, kLongest, "velocity");
    c.Within(s.m_vLastLitDirection, kLongest, "last lit direction");
    c.Within(o.scale, kLongest, "scale");
    c.Within(s.m_vDiffuse, kLongest, "light's colour");
    c.Real(s.m_fRange, -kLongest, kLongest, "range");
    c.Real(s.m_fPower, -kLongest, kLongest, "light's power");
    c.Real(s.m_fCone, -kDegreesReach, kDegreesReach, "cone");
    c.Real(s.m_fSurfaceDistance, -kLongest, kLongest, "surface distance");
    c.Real(s.m_fHalfConeCos, -1, 1, "half cone's cosine");
    c.Real(s.m_fMaxDistance, -kLongest, kLongest, "distance of its motion");
    c.Real(s.m_fElapsed, -kSessionSeconds, kSessionSeconds, "time of its motion");
    c.Real(s.m_fDisappearRange, -kLongest, kLongest, "disappear range");
    c.Real(s.m_fKillCountdown, -kDaySeconds, kDaySeconds, "kill countdown");
    c.Count(s.m_nLitCount, MAX_LIT_OBJECTS, "count of lit objects");
    const ActionState& a = s.m_Action;
    c.Real(a.moveProgress, -kLongest, kLongest, "action's progress");
    for (float angle : a.angles) c.Real(angle, -kDegreesReach, kDegreesReach, "action's angle");
    c.Real(a.doorTarget, -kDegreesReach, kDegreesReach, "door's target angle");
    c.Real(a.doorAngle, -kDegreesReach, kDegreesReach, "door's angle");
    c.Real(a.knobAngle, -kDegreesReach, kDegreesReach, "knob's angle");
    for (float t : {a.timeSinceStart, a.giveActionTimer, a.autoCloseTimer, a.respawnTimer, a.shooterTimer,
                    a.shooterTimer2})
        c.Real(t, -kSessionSeconds, kSessionSeconds, "action's timer");
    const BezierMovingState& b = s.m_Bezier;
    c.Real(b.pathTime, -kLongest, kLongest, "distance along its path");
    c.Real(b.distanceToCalcRotation, -kLongest, kLongest, "path's look-ahead");
    for (float t : {b.param2, b.speedChangeDone, b.speedChangeTotal, b.value2, b.value5})
        c.Real(t, -kSessionSeconds, kSessionSeconds, "path's time");
    c.Real(b.value1, -kLongest, kLongest, "speed along its path");
    if (o.sound) c.NonNegative(o.sound->range, kLongest, "sound's range");
    // The world file's blinking line takes each value within the world's reach.
    if (o.blinking)
        for (float value : o.blinking->values) c.Real(value, -kLongest, kLongest, "blinking's value");
    if (o.action) {
        const ActionParams& p = *o.action;
        c.NonNegative(p.soundsRange, kLongest, "action's sound range");
        for (int i = 0; i < 3; ++i) c.Real(p.moving[i], -kLongest, kLongest, "action's direction");
        c.Real(p.moving[3], -kLongest, kLongest, "action's speed");
        c.Real(p.moving[4], -kLongest, kLongest, "action's distance");
        for (int i = 0; i < 3; ++i) c.Real(p.rotation[i], -kDegreesReach, kDegreesReach, "action's rotation");
        c.Real(p.rotation[3], -kDegreesReach, kDegreesReach, "action's rotation speed");
        c.Real(p.rotationAcceleration, -kDegreesReach, kDegreesReach, "action's rotation acceleration");
        for (float t : {p.giveActionDelay, p.respawnSeconds, p.killDelay, p.doorAutoClose})
            c.Real(t, -kDaySeconds, kDaySeconds, "action's delay");
        for (float angle : {p.doorAngle, p.doorSpeed, p.knobAngle, p.knobSpeed})
            c.Real(angle, -kDegreesReach, kDegreesReach, "door's or knob's angle");
        c.Real(p.pushForce, -kLongest, kLongest, "action's push");
    }
    if (o.death) {
        const DeathParams& d = *o.death;
        c.Real(d.killIfPlayerCloserThan, -kLongest, kLongest, "death's distance");
        c.Within(Vec3{d.addSpeed[0], d.addSpeed[1], d.addSpeed[2]}, kLongest, "death's added speed");
        for (float t : {d.destroyOtherPause, d.timeToDisappearCreatedMesh})
            c.Real(t, -kDaySeconds, kDaySeconds, "death's delay");
    }
}

// Reads the block from the stream into memory, checking every value that the
// world would take as an index, a count, a size, a text or a position. The
// first fault ends the read with one console line.
class BlockScan {
public:
    // who: the start of the console line a refusal prints.
    BlockScan(ByteReader& stream, const char* who) : m_pStream(stream), m_pWho(who) {}

    bool Read(SavedBlock& block) {
        m_pBlock = &block;
        for (;;) {
            uint8_t marker = 0;
            if (!ReadBytes(m_pStream, &marker, 1)) return Refuse("the block ends before its end mark");
            if (marker == 0) break;
            if (marker != 1) return Refuse("an object's mark is neither 0 nor 1");
            if (block.objects.size() >= size_t(kMaxObjects)) return Refuse("it holds more objects than the table");
            auto object = std::make_unique<SavedObject>();
            if (!ReadObject(*object)) return false;
            block.objects.push_back(std::move(object));
        }
        std::vector<uint8_t> trailer;
        if (!Take(kTrailerBytes, trailer)) return Refuse("it ends inside the direction pointer");
        ByteReader in(trailer);
        block.directionPointer = in.ReadI32();
        block.directionPointerPosition = plat::ReadVector<Vec3>(in);
        plat::NumberCheck pointer;
        pointer.Position(block.directionPointerPosition, "the direction pointer's position");
        if (!pointer.Ok()) return Refuse(pointer.Fault().c_str());
        return true;
    }

private:
    bool ReadObject(SavedObject& o) {
        ++m_nObject;
        std::vector<uint8_t> head;
        if (!Take(kHeadBytes, head)) return Refuse("it ends inside an object's record");
        ByteReader in(head);
        if (!ReadSlot(in, o.slot)) return Refuse("a number or an orientation in the object's record is not finite");
        o.pathNodeNr = in.ReadI32();
        uint8_t rotationBytes[ERotation::kBytes];
        in.ReadBytes(rotationBytes, sizeof rotationBytes);
        if (!o.rotation.FromBytes(rotationBytes)) return Refuse("the object's orientation is not a number");
        o.scale = plat::ReadVector<Vec3>(in);
        if (!CheckSlot(o)) return false;

        if (!Optional(kLightBlinkingBytes, o.blinking, ReadLightBlinking, "blinking")) return false;
        if (!Optional(kObjectSoundBytes, o.sound, ReadObjectSound, "sound")) return false;
        const int present = Presence("effect name");
        if (present < 0) return false;
        if (present) {
            std::vector<uint8_t> name;
            if (!Take(kFXNameBytes, name)) return Refuse("it ends inside an effect name");
            ByteReader text(name);
            text.ReadFixedText(o.fxName, sizeof o.fxName);
            o.hasFX = true;
        }
        if (!Optional(kActionParamsBytes, o.action, ReadActionParams, "action")) return false;
        if (!Optional(kDeathParamsBytes, o.death, ReadDeathParams, "death")) return false;
        plat::NumberCheck numbers;
        CheckSlotNumbers(o, numbers);
        if (!numbers.Ok()) return Refuse(("the object's " + numbers.Fault()).c_str());
        if (o.slot.m_nType == OT_MESH && !ReadMeshBody(o)) return false;
        if (!Optional(kLightControlBytes, o.lightControl, ReadLightControlParams, "light control")) return false;
        if (o.slot.m_nType == OT_SKINMESH && !ReadSkinBlock(o)) return false;
        return true;
    }

    // The values of the stored slot that the world takes as indices or
    // positions, and the object's own orientation and scale.
    bool CheckSlot(const SavedObject& o) {
        const ObjectSlot& s = o.slot;
        int first = 0, end = 0;
        if (!SlotRangeOfType(s.m_nType, &first, &end)) return Refuse("an object's type is unknown");
        if (s.m_nIndex < first || s.m_nIndex >= end) return Refuse("an object lies outside its type's slots");
        const bool lightIndexOk = (s.m_nLightIndex >= kLightSlotsFirst && s.m_nLightIndex < kSpriteSlotsFirst) ||
                                  s.m_nLightIndex == kNoLight;
        if (!lightIndexOk) return Refuse("an object's light index is not a light's slot");
        if (s.m_nAmbientIndex < 0 || s.m_nAmbientIndex > 3 || s.m_nFogIndex < 0 || s.m_nFogIndex > 3)
            return Refuse("an object's ambient or fog setting is not 0 to 3");
        // An object the world already has must be of the kind saved.
        HOBJECT live = Engine.FindObjectByPesel(s.m_Pesel.time, s.m_Pesel.random, s.m_Pesel.index);
        if (live && live->m_nType != s.m_nType) return Refuse("an object's PESEL names a live object of another type");
        return true;
    }

    // -1 (refused) for a presence byte other than 0 or 1.
    int Presence(const char* what) {
        uint8_t present = 0;
        if (!ReadBytes(m_pStream, &present, 1)) {
            char why[96];
            std::snprintf(why, sizeof why, "it ends before the %s record's presence byte", what);
            Refuse(why);
            return -1;
        }
        if (present > 1) {
            char why[96];
            std::snprintf(why, sizeof why, "the %s record's presence byte is %d", what, int(present));
            Refuse(why);
            return -1;
        }
        return present;
    }

    template <class Record>
    bool Optional(size_t size, std::unique_ptr<Record>& record, bool (*read)(ByteReader&, Record&), const char* what) {
        const int present = Presence(what);
        if (present <= 0) return present == 0;
        std::vector<uint8_t> bytes;
        record = std::make_unique<Record>();
        if (!Take(size, bytes)) {
            char why[96];
            std::snprintf(why, sizeof why, "it ends inside the %s record", what);
            return Refuse(why);
        }
        ByteReader from(bytes);
        if (!read(from, *record)) {
            char why[96];
            std::snprintf(why, sizeof why, "the %s record holds a number that is not finite", what);
            return Refuse(why);
        }
        return true;
    }

    // The rigid body's parameters, then the simulation's block, whose size
    // its present byte gives.
    bool ReadMeshBody(SavedObject& o) {
        std::vector<uint8_t> params;
        if (!Take(RigidBodyPhysicsParams::kBytes, params)) return Refuse("it ends inside a mesh's body parameters");
        o.rigidBody.FromBytes(params.data());
        const RigidBodyPhysicsParams& r = o.rigidBody;
        plat::NumberCheck body;
        for (float value : {r.generalValue, r.frictionCoef, r.jointValue, r.soundValue, r.collisionSoundValue})
            body.Real(value, -kLongest, kLongest, "mesh's body value");
        body.Real(r.silenceBetweenSounds, -kDaySeconds, kDaySeconds, "mesh's silence between sounds");
        if (!body.Ok()) return Refuse(("the " + body.Fault()).c_str());
        if (!Take(1, o.physicsBlock)) return Refuse("it ends before a mesh's physics block");
        if (o.physicsBlock[0] > 1) return Refuse("a mesh's physics block has a present byte other than 0 or 1");
        if (o.physicsBlock[0] == 1 && !Take(ERigidBodySimulation::kSaveContentBytes, o.physicsBlock))
            return Refuse("it ends inside a mesh's physics block");
        // The body checks its block as its loader will, so that a block it
        // would refuse is refused here, before any object has changed.
        if (!ERigidBodySimulation::CheckSavedBlock(o.physicsBlock.data(), o.physicsBlock.size(), o.slot.m_szName))
            return Refuse("a mesh's physics block is damaged");
        return true;
    }

    // The skinned mesh's block, whose size the node count of the instance it
    // will be read into gives; checked against that instance as its loader
    // will check it.
    bool ReadSkinBlock(SavedObject& o) {
        SkinTarget target;
        if (!TargetOf(o.slot, &target))
            return Refuse("the node count of a skinned mesh's block cannot be known (its model is not loaded)");
        const size_t size = kSkinFixedBytes + kSkinNodeBytes * size_t(target.nodes) + 4;
        if (!Take(size, o.skinBlock)) return Refuse("it ends inside a skinned mesh's block");
        const uint32_t ragDoll = plat::LoadU32(o.skinBlock.data() + size - 4);
        if (ragDoll > 1) return Refuse("a skinned mesh's rag doll word is neither 0 nor 1");
        if (ragDoll == 1) {
            std::vector<uint8_t> ragDollBlock;
            if (!ECharacterRagDoll::ReadBlock(m_pStream, ragDollBlock)) return Refuse("a rag doll's block is damaged");
            o.skinBlock.insert(o.skinBlock.end(), ragDollBlock.begin(), ragDollBlock.end());
        }
        if (!ESkinMesh::CheckSavedBlock(o.skinBlock.data(), o.skinBlock.size(), target.nodes, target.created))
            return Refuse("a skinned mesh's block is damaged");
        return true;
    }

    // What the loader's instance will be: its node count and created flag.
    struct SkinTarget {
        uint32_t nodes = 0;
        bool created = false;
    };

    // The live skinned mesh matched by PESEL; else the instance the load
    // makes again, of the model of the first saved object of that PESEL (the
    // later ones are laid over it) as the skinned-mesh manager holds it.
    bool TargetOf(const ObjectSlot& s, SkinTarget* target) const {
        HOBJECT live = Engine.FindObjectByPesel(s.m_Pesel.time, s.m_Pesel.random, s.m_Pesel.index);
        if (ESkinMesh* skin = live ? SkinMeshOf(live) : nullptr) {
            target->nodes = skin->m_pNodes ? skin->m_iNumNodes : 0;
            target->created = skin->m_bCreated;
            return true;
        }
        const char* model = s.m_szFileName;
        for (const auto& earlier : m_pBlock->objects)
            if (earlier->slot.m_Pesel == s.m_Pesel && earlier->slot.m_nType == s.m_nType) {
                model = earlier->slot.m_szFileName;
                break;
            }
        for (const ESkinMeshBase* base : SkinMeshMgr.m_tSkinMeshes)
            if (base && base->m_bCreated && CompareNoCase(base->m_szPath, model) == 0) {
                // An instance that cannot be created is not made again, and
                // its block is not read into anything.
                target->nodes = uint32_t(base->m_iNumFrames);
                target->created = true;
                return true;
            }
        return false;
    }

    // Appends the next n bytes.
    bool Take(size_t n, std::vector<uint8_t>& into) {
        const size_t at = into.size();
        into.resize(at + n);
        return ReadBytes(m_pStream, into.data() + at, int(n));
    }

    bool Refuse(const char* why) {
        char line[256];
        if (m_nObject > 0)
            std::snprintf(line, sizeof line, "%s at object %d: %s", m_pWho, m_nObject, why);
        else
            std::snprintf(line, sizeof line, "%s: %s", m_pWho, why);
        Console.Print(line);
        return false;
    }

    ByteReader& m_pStream;
    const char* m_pWho;
    const SavedBlock* m_pBlock = nullptr;   // the objects read so far
    int m_nObject = 0;
};

// ---------------------------------------------------------------- applying

// A saved object the world no longer has, made again with its PESEL.
HOBJECT Recreate(EEngine& engine, const SavedObject& o) {
    const ObjectSlot& s = o.slot;
    ObjectDesc desc;
    desc.type = s.m_nType;
    CopyText(desc.fileName, sizeof desc.fileName, s.m_szFileName);
    desc.flags = s.m_nFlags;
    desc.flags2 = s.m_nFlags2;
    desc.kind = s.m_nKind;
    desc.range = s.m_fRange;
    desc.position = s.m_vPosition;
    desc.rotation = o.rotation;
    desc.scale = o.scale;
    desc.disappearRange = s.m_fDisappearRange;
    HOBJECT h = engine.AddObject(&desc);
    if (!h) return nullptr;
    h->m_bWorldObject = 1;
    h->m_Pesel = s.m_Pesel;
    return h;
}

// The live object the saved one stands for: matched by PESEL, or made again.
HOBJECT MatchOrCreate(EEngine& engine, const SavedObject& o) {
    const ObjectSlot& s = o.slot;
    HOBJECT h = engine.FindObjectByPesel(s.m_Pesel.time, s.m_Pesel.random, s.m_Pesel.index);
    if (!h) {
        h = Recreate(engine, o);
        if (!h) {
            Console.PrintConcat2("Load: Nie powiodlo sie dodanie obiektu ", s.m_szFileName);
            return nullptr;
        }
    } else if (h->m_bLoaded) {
        char line[128];
        std::snprintf(line, sizeof line, "Juz jest obiekt PESEL! \"%s\"", s.m_szName);
        Console.Print(line);
    }
    // Two saved objects of one PESEL and different types: the second is not
    // laid over the first.
    if (h->m_nType != s.m_nType) return nullptr;
    h->m_bLoaded = 1;
    return h;
}

// The slot's saved state; everything else of the live slot stays.
void RestoreSlotFields(EEngine& engine, HOBJECT h, const ObjectSlot& s) {
    engine.SetObjectFlags(h, s.m_nFlags, 0xFFFFFFFFu);
    engine.SetObjectFlags2(h, s.m_nFlags2, 0xFFFFFFFFu);
    engine.SetObjectKind(h, s.m_nKind, 0xFFFFFFFFu);
    h->m_bPlayerBody = s.m_bPlayerBody;
    h->m_bLightOn = s.m_bLightOn;
    h->m_bRedPoint = s.m_bRedPoint;
    h->m_bGreenPoint = s.m_bGreenPoint;
    h->m_nAmbientIndex = s.m_nAmbientIndex;
    h->m_nFogIndex = s.m_nFogIndex;
    h->m_nLightIndex = s.m_nLightIndex;
    h->m_bVisibleLastFrame = s.m_bVisibleLastFrame;
    h->m_vLastPosition = s.m_vLastPosition;
    CopyText(h->m_szName, sizeof h->m_szName, s.m_szName);
    // The action's guard against recursion is not part of the saved state.
    const uint8_t runInProgress = h->m_Action.runInProgress;
    h->m_Action = s.m_Action;
    h->m_Action.runInProgress = runInProgress;
    h->m_fRange = s.m_fRange;
    h->m_fPower = s.m_fPower;
    h->m_fCone = s.m_fCone;
    h->m_fSurfaceDistance = s.m_fSurfaceDistance;
    h->m_fHalfConeCos = s.m_fHalfConeCos;
    h->m_vDiffuse = s.m_vDiffuse;
    h->m_nLightPasses = s.m_nLightPasses;
    CopyText(h->m_szFileName, sizeof h->m_szFileName, s.m_szFileName);
    h->m_vBasePosition = s.m_vBasePosition;
    h->m_vPosition = s.m_vPosition;
    h->m_vA = s.m_vA;
    h->m_vB = s.m_vB;
    h->m_Rotation = s.m_Rotation;
    h->m_BaseRotation = s.m_BaseRotation;
    h->m_bUseBaseRotation = s.m_bUseBaseRotation;
    h->m_bLinearMotion = s.m_bLinearMotion;
    h->m_vVelocity = s.m_vVelocity;
    h->m_fMaxDistance = s.m_fMaxDistance;
    h->m_fElapsed = s.m_fElapsed;
    h->m_bStopAtEnd = s.m_bStopAtEnd;
    h->m_bStopped = s.m_bStopped;
    h->m_fDisappearRange = s.m_fDisappearRange;
    h->m_fHP = s.m_fHP;
    h->m_fKillCountdown = s.m_fKillCountdown;
    h->m_bRemoteKill = s.m_bRemoteKill;
    h->m_bKilled = s.m_bKilled;
    h->m_bSide = s.m_bSide;
    h->m_bIgnoredByEnemies = s.m_bIgnoredByEnemies;
    h->m_Bezier = s.m_Bezier;
    // The path's start node is found again by name, the node the object
    // travels from by its number (ApplyObject).
    h->m_Bezier.currentNode = h->m_Bezier.enabled ? BezierMgr.FindNode(h->m_Bezier.startNode) : nullptr;
    h->m_Bezier.triggerNode = nullptr;
    h->m_bLaserOn = s.m_bLaserOn;
    h->m_vLaser[0] = s.m_vLaser[0];
    h->m_vLaser[1] = s.m_vLaser[1];
    h->m_fOcclusionTimer = 0;
    h->m_bGroundTestDone = 0;
    h->m_bProjectorDrawn = 0;
    h->m_nLaserIndex = kNoLaser;
}

// The typed object follows the restored position and orientation. A mesh
// turned by its action keeps its base orientation, which the action's angles
// are laid over again; a skinned mesh's placement comes with its own block.
void ApplyPlacement(EEngine& engine, HOBJECT h) {
    if (EMesh* mesh = MeshOf(h)) {
        const float* angles = h->m_Action.angles;
        if (angles[0] != 0 || angles[1] != 0 || angles[2] != 0) mesh->UpdateTransform();
        else mesh->SetRotation(h->m_Rotation);
        return;
    }
    if (h->m_nType == OT_SKINMESH) return;
    const Vec3 position = h->m_vPosition;
    const ERotation rotation = h->m_Rotation;
    engine.SetObjectPositionAndRotation(h, &position, &rotation, true);
}

// A mesh's rigid body made again from the saved parameters, its saved state
// read into it, and a door turned to its saved angle.
void RestoreMeshBody(EEngine& engine, HOBJECT h, const SavedObject& o) {
    if (h->pPhysicsBody) {
        RigidBodySimulation.RemoveObject(h->pPhysicsBody);
        h->pPhysicsBody = nullptr;
    }
    EMesh* mesh = MeshOf(h);
    if (mesh) {
        mesh->SetRigidBodyParams(&o.rigidBody);
        h->pPhysicsBody = RigidBodySimulation.AddObject(h);
    } else {
        Console.Print("Engine.Load: OT_MESH nie ma h->Object");
    }
    ByteReader physics(o.physicsBlock);
    RigidBodySimulation.LoadGame(h, physics);
    // The body placed its object from its own state; the slot keeps the
    // saved values themselves.
    const ObjectSlot& s = o.slot;
    h->m_vPosition = s.m_vPosition;
    h->m_vBasePosition = s.m_vBasePosition;
    h->m_Rotation = s.m_Rotation;
    if (mesh) mesh->SetRotation(s.m_Rotation);
    if (h->pActionParams && h->pActionParams->door) {
        ERotation door = h->m_BaseRotation;
        door.RotateAxisAngle(Vec3{0, -1, 0}, h->m_Action.doorAngle * kDegrees);
        engine.SetObjectRotation(h, &door);
    }
    if (mesh) mesh->UpdateTransform();
}

void ApplyObject(EEngine& engine, const SavedObject& o) {
    const ObjectSlot& s = o.slot;
    HOBJECT h = MatchOrCreate(engine, o);
    if (!h) return;   // its records were all read: the next object follows
    RestoreSlotFields(engine, h, s);
    h->m_Bezier.triggerNode = o.pathNodeNr == -1 ? nullptr : BezierMgr.FindNodeByNr(o.pathNodeNr);
    ApplyPlacement(engine, h);

    engine.SetLightBlinking(h, o.blinking.get());
    h->m_BlinkState[0] = s.m_BlinkState[0];
    h->m_BlinkState[1] = s.m_BlinkState[1];
    if (o.sound) engine.SetObjectSound(h, o.sound->file, o.sound->range, o.sound->variable);
    else engine.SetObjectSound(h, nullptr, 0, nullptr);
    if (o.hasFX) engine.SetObjectFX(h, o.fxName);
    if (o.action) engine.SetActionParams(h, o.action.get());
    if (o.death) {
        engine.SetDeathParams(h, o.death.get());
        // Setting the record fills the hit points; a hurt object keeps its own.
        h->m_fHP = s.m_fHP;
    }
    if (h->m_nType == OT_MESH) RestoreMeshBody(engine, h, o);
    if (o.lightControl) {
        engine.SetLightControlParams(h, o.lightControl.get());
        EngineObject.ResolveLightControl(h);
    }
    engine.LinkObjectBySocket(h, s.m_bSocketLinked != 0, s.m_szParentObject, s.m_szParentSocket);
    // Unlinking keeps the parent's names; an unlinked object takes back the
    // ones it was saved with, so a load leaves nothing of the game before it.
    if (!s.m_bSocketLinked) {
        CopyText(h->m_szParentObject, sizeof h->m_szParentObject, s.m_szParentObject);
        CopyText(h->m_szParentSocket, sizeof h->m_szParentSocket, s.m_szParentSocket);
    }
    if (ESkinMesh* skin = SkinMeshOf(h)) {
        engine.SetAnimation(h, s.m_szAnimation, s.m_bAnimationLoops != 0, 0.0f);
        ByteReader skinBlock(o.skinBlock);
        skin->LoadGame(skinBlock);
    }
}

void ApplyBlock(EEngine& engine, const SavedBlock& block) {
    for (ObjectSlot& slot : engine.Objects()) slot.m_bLoaded = 0;
    for (const auto& object : block.objects) ApplyObject(engine, *object);
    // World objects the saved game does not hold are gone in it; objects the
    // game made while running are not the world's and stay.
    for (ObjectSlot& slot : engine.Objects())
        if (slot.m_bUsed && slot.m_bWorldObject && !slot.m_bLoaded) engine.DeleteObject(&slot);
    // The byte marks the match only while it runs.
    for (ObjectSlot& slot : engine.Objects()) slot.m_bLoaded = 0;
    EngineObject.m_nDirectionPointer = block.directionPointer;
    EngineObject.m_vDirectionPointer = block.directionPointerPosition;
    // Joints whose partner got its body later in the load.
    RigidBodySimulation.AddMissingJoints();
    engine.RestartObjectTimers();
    IntersectSegment.RegisterAll();
}

}  // namespace

bool EEngine::Save(ByteWriter& stream) {
    // The block is made on its own and read back through the load's own
    // checks before a byte of it reaches the save: a block the game could
    // not load again fails the save instead of replacing a good one.
    std::vector<uint8_t> bytes;
    ByteWriter scratch(bytes);
    bool whole = true;
    for (ObjectSlot& slot : m_Objects) {
        if (!slot.m_bUsed || !slot.m_bWorldObject) continue;
        if (!WriteObject(*this, &slot, scratch)) {
            Console.PrintConcat2("Engine.Save: object not written whole: ", slot.m_szName);
            whole = false;
            break;
        }
    }
    scratch.WriteU8(0);
    scratch.WriteI32(EngineObject.m_nDirectionPointer);
    plat::WriteVector(scratch, EngineObject.m_vDirectionPointer);
    whole = whole && scratch.Ok();
    if (whole) {
        ByteReader back(bytes);
        SavedBlock block;
        whole = BlockScan(back, "Engine.Save: the block would not load back").Read(block) && back.Remaining() == 0;
    }
    if (!whole) return false;
    stream.WriteBytes(bytes.data(), bytes.size());
    return stream.Ok();
}

bool EEngine::Load(ByteReader& stream) {
    SavedBlock block;
    if (!BlockScan(stream, "Engine.Load: saved game refused").Read(block)) return false;
    ApplyBlock(*this, block);
    return true;
}
