// The characters' block of a saved game: a fixed 2688-byte record per
// character, each followed by its body's skinned-mesh state, then a 0 byte.
// Pointers are never stored: the description is found again by name, the
// phase is entered again by name, the bodies are made anew and the route's
// places are looked up on the character's first update.
#include "characters/CPostacMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "base/SavedBlock.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Bytes.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr uint8_t kBlockEnd = 0;
constexpr uint8_t kLiving = 1;
constexpr uint8_t kDead = 2;
constexpr size_t kTextBytes = 64;
// The flag words written for a character without a body; a record whose
// second word is 0 has no skinned-mesh state behind it.
constexpr uint32_t kNoBodyFlags = NOINTERSECT;
constexpr uint32_t kNoBodyFlags2 = 0;
// A ghost loaded again is left out of segment queries, physics and the
// engine's step, and is seen through.
constexpr uint32_t kGhostFlags = NOINTERSECT | OF_FROZEN;
constexpr uint32_t kGhostFlags2 = DISCARD_ALL_PHYSICS | CAN_SEE_THRU | 0x40u;
static_assert(kNoBodyFlags == 128 && kGhostFlags == 0x480u && kGhostFlags2 == 0x11040u);
constexpr uint32_t kWholeWord = 0xFFFFFFFFu;

// The record's fields after the flag words, in stored order (offset 329 on):
// one list walked by the writer and the reader alike.
template <class Character, class Fields>
void VisitFields(Character& c, Fields& v) {
    const auto reserved = [&v, &c](int i) { v.Bool(c.reservedFlags[i]); };
    v.Bool(c.bOnBezier);
    v.Bool(c.bMoving);
    v.Bool(c.bChasing);
    reserved(0);
    v.Bool(c.bCanShoot);
    v.Bool(c.bObjectsCreated);
    v.Bool(c.bDead);
    v.Bool(c.bInitialized);
    v.Bool(c.bGhost);
    v.Bool(c.bWeaponPlaced);
    v.Bool(c.bHideWeapon);
    reserved(1);
    v.Bool(c.bRiding);
    v.Bool(c.bVoiceSighted);
    v.Bool(c.bLaser);
    reserved(2);
    v.Bool(c.bLeftFootLower);
    v.Bool(c.bPrevLoop);
    v.Bool(c.bPrevBot);
    reserved(3);
    v.Bool(c.bPartner);
    v.Bool(c.bWaiting);
    v.Bool(c.bPartnerRunning);
    v.Bool(c.bDoorAhead);
    v.Bool(c.bApproaching);
    reserved(4);
    v.Bool(c.bKeepFiring);
    v.Bool(c.bSuspended);
    v.Bool(c.bSeesTarget);
    reserved(5);
    v.Bool(c.bFleeing);
    v.Text(c.animBotDn);
    v.Text(c.animBotUp);
    v.F64(c.runToBezierLen);

    v.I32(c.pointIndex);
    v.U32(c.suspendCount);
    v.I32(c.surface);
    v.I32(c.reservedInts[0]);
    v.I32(c.reservedInts[1]);
    v.I32(c.placeCount);
    v.I32(c.pointCount);
    v.I32(c.reservedInts[2]);

    v.F32(c.fCameraDist);
    v.F32(c.fSegPos);
    v.F32(c.fMoveTime);
    v.F32(c.fBurstPause);
    v.F32(c.fBlendLeft);
    v.F32(c.reservedFloats[0]);
    v.F32(c.fSinceVoice);
    v.F32(c.fNodeTime);
    v.F32(c.fVoiceTimer);
    v.F32(c.fPhaseTime);
    v.F32(c.fSegLen);
    v.F32(c.fHealth);
    v.F32(c.reservedFloats[1]);
    v.F32(c.reservedFloats[2]);
    v.F32(c.fVisTimer);
    v.F32(c.fShotTimer);
    v.F32(c.fUpperTimer);
    v.F32(c.fClock);
    v.F32(c.fBotTravelled);
    v.F32(c.fBotDist);
    v.F32(c.fStepLen);
    v.F32(c.fWaitTime);
    v.F32(c.reservedFloats[3]);
    v.F32(c.fTargetDist);
    v.F32(c.fSwayB);
    v.F32(c.fSwayA);
    v.F32(c.fPitchTurn);
    v.F32(c.fYawTurn);
    v.F32(c.fWakeTimer);
    v.F32(c.fCorpseTime);

    v.Text(c.resumePhase);
    v.I32(c.botDir);
    v.I32(c.botPose);
    v.I32(c.burstCount);
    v.I32(c.runToMode);
    v.Text(c.animBase);
    v.Text(c.animDn);
    v.Text(c.animUp);
    v.Text(c.runToPhase);
    v.Text(c.runToMesh);
    v.Text(c.runToBezier);
    v.Rotation(c.rotWeapon);
    v.Rotation(c.rotTarget);

    v.Vector(c.vWeaponPos);
    v.Vector(c.vMoveDir);
    v.Vector(c.vFaceDir);
    v.Vector(c.vReserved);
    v.Vector(c.vLastPos);
    v.Vector(c.vLastFace);
    v.Vector(c.vLeftFoot);
    v.Vector(c.vRightFoot);
    v.Vector(c.vFaceDirSmooth);
    for (auto& point : c.points) v.Vector(point);
    v.Vector(c.vLookMeshPos);
    v.Vector(c.vTargetPoint);
    v.Vector(c.vEndPoint);
}

void WriteRotation(plat::ByteWriter& out, const ERotation& r) {
    uint8_t bytes[ERotation::kBytes];
    r.ToBytes(bytes);
    out.WriteBytes(bytes, sizeof bytes);
}

// A text field is its text, its terminator and zeros to the field's end,
// never what the array held after the terminator.
struct RecordWriter : SavedBlockWriter {
    void Bool(bool b) { out.WriteBool(b); }
    void Text(const char (&text)[kTextBytes]) { out.WriteFixedText(text, kTextBytes); }
    void Rotation(const ERotation& r) { WriteRotation(out, r); }
};

struct RecordReader : SavedBlockReader {
    void Bool(bool& b) { Put(b, in.ReadBool()); }
    // Always terminated within the field, whatever the bytes.
    void Text(char (&text)[kTextBytes]) {
        char read[kTextBytes];
        in.ReadFixedText(read, kTextBytes);
        if (store) CopyText(text, kTextBytes, read);
    }
    // An orientation that is not all finite numbers keeps the one the
    // character was made with.
    void Rotation(ERotation& r) {
        uint8_t bytes[ERotation::kBytes];
        ERotation value;
        if (in.ReadBytes(bytes, sizeof bytes) && value.FromBytes(bytes)) Put(r, value);
    }
};

// The first fields of a record: what the character is made from.
struct RecordHead {
    uint8_t type = 0;
    char description[kTextBytes] = "";
    Vec3 position{};
    ERotation rotation;
    bool placed = false;   // position and orientation are finite numbers
    char name[kTextBytes] = "";
    char phase[kTextBytes] = "";
    uint32_t flags = 0;
    uint32_t flags2 = 0;
};

RecordHead ReadHead(plat::ByteReader& in) {
    RecordHead head;
    head.type = in.ReadU8();
    in.ReadFixedText(head.description, kTextBytes);
    head.position.x = in.ReadF32();
    head.position.y = in.ReadF32();
    head.position.z = in.ReadF32();
    const bool rotationRead = head.rotation.FromBytes(in.Take(ERotation::kBytes).data());
    head.placed = rotationRead && std::isfinite(head.position.x) && std::isfinite(head.position.y) &&
                  std::isfinite(head.position.z);
    in.ReadFixedText(head.name, kTextBytes);
    in.ReadFixedText(head.phase, kTextBytes);
    head.flags = in.ReadU32();
    head.flags2 = in.ReadU32();
    return head;
}

bool Saved(const strpostac& c) { return c.used && !c.bDelete && !c.bGhost; }

bool WriteCharacter(plat::ByteWriter& stream, const strpostac& c) {
    uint8_t record[CPostacMgr::kSavedRecordBytes];
    plat::ByteWriter out(record, sizeof record);
    // The reader knows a body's state follows from the second flag word
    // alone, so a body whose word is 0 is written without its state.
    const ESkinMesh* skin = SkinMeshOf(c.hObject);
    uint32_t flags = kNoBodyFlags, flags2 = kNoBodyFlags2;
    if (skin) {
        Engine.GetObjectFlags(c.hObject, &flags);
        Engine.GetObjectFlags2(c.hObject, &flags2);
    }
    out.WriteU8(c.bDead ? kDead : kLiving);
    out.WriteFixedText(c.pDsc ? c.pDsc->name : "", kTextBytes);
    plat::WriteVector(out, c.vPos);
    WriteRotation(out, c.rotCurrent);
    out.WriteFixedText(c.name, kTextBytes);
    out.WriteFixedText(c.pActFaza ? c.pActFaza->name : "", kTextBytes);
    out.WriteU32(flags);
    out.WriteU32(flags2);
    RecordWriter fields{{out}};
    VisitFields(c, fields);
    if (!out.Ok() || out.Size() != sizeof record) return false;
    if (!WriteBytes(stream, record, int(sizeof record))) return false;
    return !skin || flags2 == kNoBodyFlags2 || skin->SaveGame(stream);
}

// What a record's numbers can mean: a position, a point of the route or a
// direction within the world's reach; a time, a length or a timer finite and
// within a long game's reach (they grow while the character lives); the
// route's counts within its arrays and its index within its points; a flag 0
// or 1; an orientation a finite turn.
constexpr double kLongestValue = 1.0e9;

struct RecordCheck : RecordReader {
    plat::NumberCheck check;
    void Bool(bool& b) {
        const uint8_t byte = in.ReadU8();
        check.Whole(byte, 0, 1, "a flag");
        Put(b, byte != 0);
    }
    void F32(float& x) {
        const float value = in.ReadF32();
        check.Real(value, -kLongestValue, kLongestValue, "a time, length or timer");
        Put(x, value);
    }
    void F64(double& x) {
        const double value = in.ReadF64();
        check.Real(value, -kLongestValue, kLongestValue, "the length along the path");
        Put(x, value);
    }
    void Vector(Vec3& v) {
        Vec3 value;
        value.x = in.ReadF32();
        value.y = in.ReadF32();
        value.z = in.ReadF32();
        check.Position(value, "a point or direction");
        Put(v, value);
    }
    void Rotation(ERotation& r) {
        uint8_t bytes[ERotation::kBytes];
        ERotation value;
        if (!in.ReadBytes(bytes, sizeof bytes) || !value.FromBytes(bytes)) check.Fail("an orientation", "is not a finite turn");
        else Put(r, value);
    }
};

// The record's fields after its head checked on a scratch character: the
// first fault, empty when the record can be taken.
std::string CheckFields(const uint8_t* bytes, size_t size) {
    auto scratch = std::make_unique<strpostac>();
    RecordCheck fields{{{plat::ByteReader(bytes, size), true}}, {}};
    VisitFields(*scratch, fields);
    plat::NumberCheck& check = fields.check;
    check.Count(scratch->pointCount, strpostac::kPoints, "the route's point count");
    check.Count(scratch->placeCount, strpostac::kRoutePlaces, "the route's place count");
    // In 64 bits: a count of -2^31 must not overflow on its way to the refusal.
    check.Count(scratch->pointIndex, std::max<int64_t>(int64_t(scratch->pointCount) - 1, 0), "the index into the route");
    if (!fields.in.Ok()) check.Fail("the record", "ends early");
    return check.Fault();
}

// The head's own checks: the record's type, the position within the world's
// reach and a finite orientation.
std::string CheckHead(const RecordHead& head) {
    plat::NumberCheck check;
    check.Position(head.position, "the position");
    if (!head.placed) check.Fail("the orientation", "is not a finite turn");
    return check.Fault();
}

void Refuse(const char* why, const char* who) {
    char line[256];
    std::snprintf(line, sizeof line, "Characters block refused: %s%s", why, who ? who : "");
    Console.Print(line);
}

}  // namespace

bool CPostacMgr::Save(plat::ByteWriter& stream) {
    bool ok = true;
    for (const strpostac& c : m_Characters)
        if (Saved(c)) ok = WriteCharacter(stream, c) && ok;
    return WriteBytes(stream, &kBlockEnd, 1) && ok;
}

bool CPostacMgr::Load(plat::ByteReader& stream) {
    uint8_t record[kSavedRecordBytes];
    int recordNumber = 0;
    for (;;) {
        if (!ReadBytes(stream, record, 1)) {
            Refuse("the block ends before its closing 0 byte", nullptr);
            return false;
        }
        if (record[0] == kBlockEnd) break;
        TraceTechs("*** czytam postac");
        if (record[0] != kLiving && record[0] != kDead) {
            char line[64];
            std::snprintf(line, sizeof line, "Characters block refused: record type %d", int(record[0]));
            Console.Print(line);
            return false;
        }
        if (!ReadBytes(stream, record + 1, kSavedRecordBytes - 1)) {
            Refuse("a record is cut short", nullptr);
            return false;
        }
        ++recordNumber;
        plat::ByteReader in(record, sizeof record);
        const RecordHead head = ReadHead(in);
        std::string fault = CheckHead(head);
        if (fault.empty()) fault = CheckFields(record + in.Position(), sizeof record - in.Position());
        if (!fault.empty()) {
            char where[24];
            std::snprintf(where, sizeof where, "record %d", recordNumber);
            // Without a body nothing follows the record: it alone is left out.
            // A body's state behind it has a length only that body knows.
            const bool bodyFollows = head.flags2 != kNoBodyFlags2;
            RefuseRecord("saved game", "the characters' block", where, fault, bodyFollows ? "block" : "character");
            if (bodyFollows) return false;
            continue;
        }

        strpostac* c = CreateCharacter(head.description, &head.position, &head.rotation);
        if (!c) {
            TraceTechs("Postaci nie stworzono");
            // A character saved without a body has nothing behind its record
            // and is simply left out; one with a body is followed by its
            // skinned-mesh state, whose length only that body knows.
            if (head.flags2 != kNoBodyFlags2) {
                Refuse("a character with a body cannot be made again: ", head.description);
                return false;
            }
            continue;
        }
        TraceTechs("Postac stworzona");

        // Named before its bodies are made, so that the body carries its
        // name as a respawned character's does.
        TraceTechs("Przed FirstUpdate");
        CopyText(c->name, sizeof c->name, head.name);
        InitCharacter(c);
        Engine.SetObjectPositionAndRotation(c->hObject, &head.position, &head.rotation);
        // The phase, with all its entry actions, comes before the rest of the
        // record, which then lays the saved values over what entering it set.
        SetFaza(c, head.phase, 0);
        Engine.SetObjectFlags(c->hObject, head.flags, kWholeWord);
        Engine.SetObjectFlags2(c->hObject, head.flags2, kWholeWord);

        RecordReader fields{{plat::ByteReader(record + in.Position(), sizeof record - in.Position()), true}};
        VisitFields(*c, fields);
        // The beams went with the running game and the sight's slot is not
        // saved: the beam is put on again below, as a respawn puts it.
        const bool laser = c->bLaser;
        c->bLaser = false;

        if (head.flags2 != kNoBodyFlags2) {
            ESkinMesh* skin = SkinMeshOf(c->hObject);
            if (!skin) {
                Refuse("the body of a character cannot be made again: ", c->name);
                return false;
            }
            if (!skin->LoadGame(stream)) {
                Refuse("the skinned-mesh state of a character is damaged: ", c->name);
                return false;
            }
        }
        // On the body's bones as they were saved.
        if (laser) AddLaserSight(c);
        if (c->hObject) {
            Engine.SetObjectKind(c->hObject, KIND_CHARACTER, kWholeWord);
            if (c->bGhost) {
                Engine.SetObjectFlags(c->hObject, kGhostFlags, kWholeWord);
                Engine.SetObjectFlags2(c->hObject, kGhostFlags2, kWholeWord);
            }
            if (head.type == kDead) Engine.SetObjectKind(c->hObject, KIND_DEAD_CHARACTER, kWholeWord);
        }
    }
    TraceTechs("Po czytaniu postaci");
    ClearAlarms();
    return true;
}
