// The engine block's records, field by field. Each record lists its fields
// once, in stored order, in a function that the writer and the reader both
// walk, so the two cannot drift apart; the walk also checks the list against
// the stored layout (the slot's table of places, or the record's own field
// order and alignment), so a field added to a record and not to its list is
// caught at once.
#include "engine/EEngineSaveRecords.h"

#include "base/SavedBlock.h"

#include <cstdint>
#include <type_traits>

using plat::ByteReader;
using plat::ByteWriter;

namespace engine_save {
namespace {

// Stored width and alignment of a field: as in memory, except that pointers
// take four bytes and the Bezier state keeps the size it has always had.
template <class T>
struct Stored {
    static constexpr size_t width = sizeof(T);
    static constexpr size_t align = alignof(T);
};
template <class T>
struct Stored<T*> {
    static constexpr size_t width = 4;
    static constexpr size_t align = 4;
};
template <class T, size_t N>
struct Stored<T[N]> {
    static constexpr size_t width = N * Stored<T>::width;
    static constexpr size_t align = Stored<T>::align;
};
inline constexpr size_t kBezierBytes = 248;
template <>
struct Stored<BezierMovingState> {
    static constexpr size_t width = kBezierBytes;
};

constexpr size_t AlignUp(size_t n, size_t align) { return (n + align - 1) / align * align; }

// The base form's writer, placing each value at its offset from the start
// of the record being written.
struct Out : SavedBlockWriter {
    size_t base;

    void At(size_t offset) { out.PadTo(base + offset); }
    void End(size_t size) { out.PadTo(base + size); }
    void Value(const bool& v) { Bool(v); }
    void Value(const uint8_t& v) { U8(v); }
    void Value(const int32_t& v) { I32(v); }
    void Value(const uint32_t& v) { U32(v); }
    void Value(const float& v) { F32(v); }
    void Value(const double& v) { F64(v); }
    template <size_t N>
    void Value(const char (&text)[N]) {
        out.WriteFixedText(text, N);
    }
    template <class T, size_t N>
    void Value(const T (&values)[N]) {
        for (const T& v : values) Value(v);
    }
    template <class T>
    void Value(T* const&) {
        Zeros(4);
    }
    void Value(const Vec3& v) { Vector(v); }
    void Value(const Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Value(const ERotation& r) { Rotation(r); }
    void Value(const PESEL& p) {
        U32(p.time);
        U32(p.random);
        U32(p.index);
    }
};

// The base form's reader, storing as it reads (each record is read into one
// of its own) and taking each value from its offset from the start of the
// record being read.
struct In : SavedBlockReader {
    size_t base;

    void At(size_t offset) { in.Seek(base + offset); }
    void End(size_t size) { in.Seek(base + size); }
    void Value(bool& v) { Bool(v); }
    void Value(uint8_t& v) { U8(v); }
    void Value(int32_t& v) { I32(v); }
    void Value(uint32_t& v) { U32(v); }
    void Value(float& v) { F32(v); }
    void Value(double& v) { F64(v); }
    // A text always comes back ended, whatever the file holds.
    template <size_t N>
    void Value(char (&text)[N]) {
        in.ReadFixedText(text, N);
    }
    template <class T, size_t N>
    void Value(T (&values)[N]) {
        for (T& v : values) Value(v);
    }
    template <class T>
    void Value(T*& p) {
        in.Skip(4);
        p = nullptr;
    }
    void Value(Vec3& v) { Vector(v); }
    void Value(Quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    // Refused without a console line of its own: the engine's loader names
    // the record.
    void Value(ERotation& r) {
        uint8_t bytes[ERotation::kBytes];
        const bool read = in.ReadBytes(bytes, sizeof bytes);
        finite = finite && read && r.FromBytes(bytes);
    }
    void Value(PESEL& p) {
        U32(p.time);
        U32(p.random);
        U32(p.index);
    }
};

// The fields of a record stored as it lies in memory (no pointers in it):
// each at its own offset, which must follow the field before it with no more
// than the padding its alignment asks for.
template <class Io, class Record>
struct LaidOut {
    Io& io;
    const Record& record;
    size_t end = 0;
    bool ok = true;

    template <class F>
    size_t OffsetOf(F& field) const {
        return size_t(reinterpret_cast<const uint8_t*>(&field) - reinterpret_cast<const uint8_t*>(&record));
    }
    template <class F>
    void operator()(F& field) {
        using Plain = std::remove_cv_t<F>;
        const size_t offset = OffsetOf(field);
        if (offset != AlignUp(end, Stored<Plain>::align)) ok = false;
        io.At(offset);
        io.Value(field);
        end = offset + sizeof(F);
    }
    // A record inside the record: its own fields, then its tail padding.
    template <class Sub, class Visit>
    void Nested(Sub& sub, Visit visit) {
        const size_t offset = OffsetOf(sub);
        if (offset != AlignUp(end, alignof(Sub))) ok = false;
        visit(*this, sub);
        if (AlignUp(end, alignof(Sub)) != offset + sizeof(Sub)) ok = false;
        end = offset + sizeof(Sub);
    }
    // The list covered the whole record.
    bool Finish() {
        if (AlignUp(end, alignof(Record)) != sizeof(Record)) ok = false;
        io.End(sizeof(Record));
        return ok;
    }
};

template <class Walk, class Camera>
void VisitCamera(Walk& v, Camera& c) {
    v(c.on);
    v(c.targetFov);
    v(c.fovRate);
    v(c.timeScale);
    v(c.targetRoll);
    v(c.rollRate);
    v(c.depthOfFieldSize);
    v(c.unused);
    v(c.motionBlur);
}

template <class Walk, class Params>
void VisitActionParams(Walk& v, Params& a) {
    v(a.enabled);
    v(a.playerCanStart);
    v(a.partnerCanUse);
    v(a.ifSet);
    v(a.defaultSet);
    v(a.defaultUnset);
    v(a.destSet);
    v(a.destUnset);
    v(a.soundActivate);
    v(a.soundDeactivate);
    v(a.soundsRange);
    v(a.cameraPositionOn);
    v(a.cameraPositionMesh);
    v(a.moving);
    v(a.rotation);
    v(a.giveActionToMesh);
    v(a.giveActionDelay);
    v(a.switchMovingOnAction);
    v(a.canBeHeldUp);
    v(a.targetName);
    v(a.setIfPickedUp);
    v(a.setIfOnTarget);
    v(a.contactTrigger);
    v(a.singleUse);
    v(a.respawnCharacterName);
    v(a.respawnSeconds);
    v(a.respawnCount);
    v(a.respawnPhase0);
    v(a.respawnPhase1);
    v(a.respawnDoNotIf);
    v(a.respawnActionAfterLast);
    v(a.general3);
    v(a.takeHealthAway);
    v(a.displayObjective);
    v(a.removeObjective);
    v(a.displayHint);
    v(a.killObject);
    v(a.pushObject);
    v(a.pushForce);
    v(a.switchLight);
    v(a.killDelay);
    v(a.setPhaseFor);
    v(a.phaseName);
    v(a.teleportPlayerHere);
    v(a.allowPassingBlockers);
    v(a.forbidPassingBlockers);
    v(a.actionIfNotSet);
    v(a.activateAiAction);
    v(a.playMusic);
    v(a.rotationAcceleration);
    v(a.startWorld);
    v(a.emitBulletHitEffects);
    v(a.shakeScreen);
    v(a.runScript);
    v(a.consolePrint);
    v(a.door);
    v(a.doorOpensAway);
    v(a.doorAngle);
    v(a.doorSpeed);
    v(a.doorAutoClose);
    v(a.knob);
    v(a.knobObject);
    v(a.knobSocket);
    v(a.knobAngle);
    v(a.knobSpeed);
    v(a.enemyCanOpenDoor);
    v(a.defaultSetFX);
    v(a.defaultUnsetFX);
    v(a.shoot);
    v(a.shootTarget);
    v(a.shootWeapon);
    v(a.shootBase);
    v(a.shootRandom);
    v(a.defaultAnimation);
    v(a.destinationAnimation);
    v(a.partnerRunsTo);
    v(a.partnerUsesBezier);
    v(a.partnerPhaseOnTarget);
    v(a.ladder);
    v(a.teleportCharacterHere);
    v(a.setAnimForObject);
    v(a.setAnimForAnimation);
    v(a.startMovingOnDifferentBezier);
    v(a.removeJointsFor);
    v(a.makeObjectMoveObject);
    v(a.makeObjectMoveBezier);
    v(a.directionPointerOn);
    v(a.directionPointerNumber);
    v(a.voiceRusko);
    v(a.voiceDallan);
    v(a.voiceOther);
    v(a.controlBlackout);
    v(a.blackout);
    v(a.switchBlinking);
    v.Nested(a.camera, [](Walk& w, auto& c) { VisitCamera(w, c); });
    v(a.killCharacter);
    v(a.teleportObjectHere);
    v(a.teleportWithMyRotation);
    v(a.defaultAnimationLoop);
    v(a.destinationAnimationLoop);
    v(a.teleportMultiPartnerHere);
    v(a.makeObjectMoveLoop);
    v(a.voiceEnemy);
    v(a.actionIfAimedAndShotWithRocket);
    v(a.switchGreenPointFor);
    v(a.switchRedPointFor);
    v(a.hideIconIfInvalid);
    v(a.multiCheckPoint);
}

template <class Walk, class Params>
void VisitDeathParams(Walk& v, Params& d) {
    v(d.enabled);
    v(d.handleDeathIf);
    v(d.killIfPlayerCloserThan);
    v(d.bulletHurts);
    v(d.explosionHurts);
    v(d.secondKindHurts);
    v(d.hitPoints);
    v(d.setWhenHit);
    v(d.unsetWhenHit);
    v(d.setWhenDead);
    v(d.unsetWhenDead);
    v(d.deleteAtDeath);
    v(d.removeJointsWhenDead);
    v(d.playDeathSound);
    v(d.soundName);
    v(d.hitAnimationOn);
    v(d.hitAnimName);
    v(d.deadAnimationOn);
    v(d.deadAnimName);
    v(d.passActionOn);
    v(d.activateObjectName);
    v(d.killOtherOn);
    v(d.destroyObjectName);
    v(d.hitGroundAnimName);
    v(d.thrownAtDeath);
    v(d.deathParams2Fourth);
    v(d.deathParams2Fifth);
    v(d.explosionPowerCoef);
    v(d.createMeshOnDeath);
    v(d.createMeshOnGroundHit);
    v(d.deathParams4);
    v(d.addSpeed);
    v(d.deathParams5);
    v(d.destroyOtherPause);
    v(d.deathParams6First);
    v(d.createdMeshName);
    v(d.createdMeshGetsValues);
    v(d.createdMeshValues);
    v(d.createdMeshDisappears);
    v(d.timeToDisappearCreatedMesh);
    v(d.consolePrint);
    v(d.fxOnHit);
    v(d.fxOnDeath);
    v(d.fxOnGroundHit);
    v(d.fxInHighestPoint);
    v(d.teleportObjectHereOnDeath);
    v(d.shakeScreen);
    v(d.killOtherIfHpLessThanObject);
    v(d.killOtherIfHpLessThanHp);
}

// The blinking: its switch (written 0 or 1, any other byte read as on), then
// its six values after the padding.
template <class Walk, class Blinking>
void VisitLightBlinking(Walk& v, Blinking& b) {
    v(b.on);
    v(b.values);
}

// The running state of the object's action, stored as it lies in memory.
template <class Walk, class State>
void VisitActionState(Walk& v, State& s) {
    v(s.giveActionPending);
    v(s.cameraPositioningUsed);
    v(s.runInProgress);
    v(s.pad0);
    v(s.timeSinceStart);
    v(s.giveActionTimer);
    v(s.running);
    v(s.atDestination);
    v(s.used);
    v(s.pad1);
    v(s.moveOffset);
    v(s.moveProgress);
    v(s.angles);
    v(s.doorTarget);
    v(s.doorAngle);
    v(s.knobAngle);
    v(s.knobMoving);
    v(s.pad2);
    v(s.autoCloseTimer);
    v(s.respawnCount);
    v(s.respawnTimer);
    v(s.shooterOn);
    v(s.shooterTimer);
    v(s.shooterTimer2);
    v(s.shotsLeft);
}

// The Bezier movement state at the offsets of its stored record, whose
// pointers and double lie where a 32-bit build put them.
template <class Io, class State>
void VisitBezier(Io& io, State& b) {
    auto at = [&io](size_t offset, auto& field) {
        io.At(offset);
        io.Value(field);
    };
    at(0, b.state);
    at(4, b.enabled);
    at(5, b.option1);
    at(6, b.option2);
    at(7, b.option3);
    at(8, b.startNode);
    at(140, b.loop);
    at(144, b.param1);
    at(148, b.flag1);
    at(152, b.param2);
    at(156, b.distanceToCalcRotation);
    at(160, b.startOrientation);
    at(176, b.stateFlags);
    at(184, b.speedChangeDone);
    at(188, b.speedChangeTotal);
    at(192, b.currentNode);
    at(200, b.pathTime);
    at(208, b.value1);
    at(212, b.value2);
    at(216, b.counter);
    at(220, b.flag2);
    at(224, b.value3);
    at(228, b.value4);
    at(232, b.triggerNode);
    at(236, b.flag3);
    at(240, b.value5);
    io.End(kBezierBytes);
}

// The slot's fields walked against the table of places: each takes the next
// place, whose width must be the field's stored width.
template <class Io>
struct SlotPlaces {
    Io& io;
    size_t next = 0;
    bool ok = true;

    const SlotFieldPlace* Take(size_t width) {
        if (next >= std::size(slot_layout::kPlaces)) {
            ok = false;
            return nullptr;
        }
        const SlotFieldPlace* place = &slot_layout::kPlaces[next++];
        if (place->width != width) ok = false;
        return place;
    }
    template <class F>
    void operator()(F& field) {
        if (const SlotFieldPlace* place = Take(Stored<std::remove_cv_t<F>>::width)) {
            io.At(place->offset);
            io.Value(field);
        }
    }
    // A record inside the slot, read or written from its own place.
    template <class Sub, class Visit>
    void Nested(Sub& sub, Visit visit) {
        const SlotFieldPlace* place = Take(Stored<std::remove_cv_t<Sub>>::width);
        if (!place) return;
        const size_t base = io.base;
        io.base = base + place->offset;
        visit(sub);
        io.base = base;
    }
    bool Finish() {
        io.End(kSlotBytes);
        return ok && next == std::size(slot_layout::kPlaces);
    }
};

template <class Walk, class Slot>
void VisitSlot(Walk& v, Slot& s) {
    v(s.m_bUsed);
    v(s.m_nIndex);
    v(s.m_bPlayerBody);
    v(s.m_bOccluded);
    v(s.m_fOcclusionTimer);
    v(s.m_fLightUpdateTimer);
    v(s.m_bLandMine);
    v(s.m_bInFront);
    v(s.m_bVisible);
    v(s.m_bThrower);
    v(s.m_nThrowerId);
    v(s.m_bLightOn);
    v(s.m_bRedPoint);
    v(s.m_bGreenPoint);
    v(s.pLightBlinking);
    v(s.m_BlinkState);
    v(s.m_bApprovedLight);
    v(s.m_bCountedThisFrame);
    v(s.m_nAmbientIndex);
    v(s.m_nFogIndex);
    v(s.m_nLightIndex);
    v(s.pPhysicsBody);
    v(s.pPhysicsBody2);
    v(s.pObjectSound);
    v(s.m_bVisibleLastFrame);
    v(s.m_vLastPosition);
    v(s.m_bGroundTestDone);
    v(s.m_bHasLitList);
    v(s.m_nIndexCopy);
    v(s.m_Pesel);
    v(s.m_szName);
    v(s.pFXName);
    v(s.pLiveFX);
    v(s.pRespawnPlace);
    v(s.pRespawnPath);
    v(s.m_bLoaded);
    v(s.m_bLightCounted);
    v(s.m_bPrepared);
    v(s.pActionParams);
    v.Nested(s.m_Action, [&v](auto& state) {
        LaidOut<decltype(v.io), std::remove_cv_t<std::remove_reference_t<decltype(state)>>> fields{v.io, state};
        VisitActionState(fields, state);
        v.ok = fields.Finish() && v.ok;
    });
    v(s.pDeathParams);
    v(s.pVideoMesh);
    v(s.pShadowMesh);
    v(s.m_fCameraDistance);
    v(s.m_fPlayerDistance);
    v(s.m_fRange);
    v(s.m_fPower);
    v(s.m_fCone);
    v(s.m_fSurfaceDistance);
    v(s.m_fHalfConeCos);
    v(s.m_bProjectorDrawn);
    v(s.m_vDiffuse);
    v(s.m_nLightPasses);
    v(s.pLightFinder);
    v(s.pLightOptSkin);
    v(s.pLightOpt);
    v(s.m_LitObjects);
    v(s.m_nLitCount);
    v(s.m_vLastLitPosition);
    v(s.m_vLastLitDirection);
    v(s.pLightControlParams);
    v(s.m_vLastLitPositionOfObject);
    v(s.m_vLastLightingTestPosition);
    v(s.m_bDeleteMe);
    v(s.m_szAnimation);
    v(s.m_bAnimationLoops);
    v(s.m_szFileName);
    v(s.m_szLightmapTexture);
    v(s.pSpriteRecord);
    v(s.m_nType);
    v(s.m_nFlags);
    v(s.m_nFlags2);
    v(s.m_nKind);
    v(s.m_bWorldObject);
    v(s.m_vBasePosition);
    v(s.m_vPosition);
    v(s.m_vA);
    v(s.m_vB);
    v(s.m_Rotation);
    v(s.m_BaseRotation);
    v(s.m_bUseBaseRotation);
    v(s.m_bSocketLinked);
    v(s.m_hSocketParent);
    v(s.m_szParentSocket);
    v(s.m_szParentObject);
    v(s.pObject);
    v(s.m_bLinearMotion);
    v(s.m_vVelocity);
    v(s.m_fMaxDistance);
    v(s.m_fElapsed);
    v(s.m_bStopAtEnd);
    v(s.m_bStopped);
    v(s.m_fDisappearRange);
    v(s.m_fHP);
    v(s.m_fKillCountdown);
    v(s.m_bRemoteKill);
    v(s.m_bKilled);
    v(s.m_bSide);
    v(s.m_bIgnoredByEnemies);
    v.Nested(s.m_Bezier, [&v](auto& bezier) { VisitBezier(v.io, bezier); });
    v(s.pPendingLinkObject);
    v(s.pPendingLinkSocket);
    v(s.m_bLaserOn);
    v(s.m_nLaserIndex);
    v(s.m_vLaser);
}

// The looping sound: its sound handle, file, range and variable.
template <class Io, class Sound>
void VisitObjectSound(Io& io, Sound& s) {
    io.At(0);
    io.Value(s.handle);
    io.At(4);
    io.Value(s.file);
    io.At(260);
    io.Value(s.range);
    io.At(264);
    io.Value(s.variable);
    io.End(kObjectSoundBytes);
}

// The lights' names, then their handles, which a 32-bit build put after two
// bytes of padding.
template <class Io, class Params>
void VisitLightControl(Io& io, Params& p) {
    io.At(0);
    io.Value(p.enabled);
    io.At(1);
    io.Value(p.secondSwitch);
    io.At(2);
    io.Value(p.names);
    io.At(1028);
    io.Value(p.handles);
    io.End(kLightControlBytes);
}

// A record stored as it lies in memory, through its field list.
template <class Io, class Record, class Visit>
bool WalkLaidOut(Io io, Record& record, Visit visit) {
    LaidOut<Io, std::remove_cv_t<Record>> fields{io, record};
    visit(fields, record);
    return fields.Finish();
}

// Leaves the caller's reader where the record ends: whether every value was
// there and every number and orientation finite.
bool Finish(In& io, ByteReader& in) {
    in = io.in;
    return io.Ok();
}

}  // namespace

bool WriteSlot(ByteWriter& out, const ObjectSlot& slot) {
    Out io{{out}, out.Size()};
    SlotPlaces<Out> places{io};
    VisitSlot(places, slot);
    return places.Finish() && out.Ok();
}

bool ReadSlot(ByteReader& in, ObjectSlot& slot) {
    In io{{in, true}, in.Position()};
    SlotPlaces<In> places{io};
    VisitSlot(places, slot);
    const bool laidOut = places.Finish();
    return Finish(io, in) && laidOut;
}

bool WriteObjectSound(ByteWriter& out, const ObjectSound& sound) {
    Out io{{out}, out.Size()};
    VisitObjectSound(io, sound);
    return out.Ok();
}

bool ReadObjectSound(ByteReader& in, ObjectSound& sound) {
    In io{{in, true}, in.Position()};
    VisitObjectSound(io, sound);
    return Finish(io, in);
}

bool WriteLightBlinking(ByteWriter& out, const LightBlinking& blinking) {
    return WalkLaidOut(Out{{out}, out.Size()}, blinking, [](auto& v, auto& b) { VisitLightBlinking(v, b); }) &&
           out.Ok();
}

bool ReadLightBlinking(ByteReader& in, LightBlinking& blinking) {
    In io{{in, true}, in.Position()};
    const bool laidOut = WalkLaidOut<In&>(io, blinking, [](auto& v, auto& b) { VisitLightBlinking(v, b); });
    return Finish(io, in) && laidOut;
}

bool WriteActionParams(ByteWriter& out, const ActionParams& params) {
    return WalkLaidOut(Out{{out}, out.Size()}, params, [](auto& v, auto& p) { VisitActionParams(v, p); }) && out.Ok();
}

bool ReadActionParams(ByteReader& in, ActionParams& params) {
    In io{{in, true}, in.Position()};
    const bool laidOut = WalkLaidOut<In&>(io, params, [](auto& v, auto& p) { VisitActionParams(v, p); });
    return Finish(io, in) && laidOut;
}

bool WriteDeathParams(ByteWriter& out, const DeathParams& params) {
    return WalkLaidOut(Out{{out}, out.Size()}, params, [](auto& v, auto& p) { VisitDeathParams(v, p); }) && out.Ok();
}

bool ReadDeathParams(ByteReader& in, DeathParams& params) {
    In io{{in, true}, in.Position()};
    const bool laidOut = WalkLaidOut<In&>(io, params, [](auto& v, auto& p) { VisitDeathParams(v, p); });
    return Finish(io, in) && laidOut;
}

bool WriteLightControlParams(ByteWriter& out, const LightControlParams& params) {
    Out io{{out}, out.Size()};
    VisitLightControl(io, params);
    return out.Ok();
}

bool ReadLightControlParams(ByteReader& in, LightControlParams& params) {
    In io{{in, true}, in.Position()};
    VisitLightControl(io, params);
    return Finish(io, in);
}

}  // namespace engine_save
