// The body's block of a saved game: 2252 bytes, field by field, little-endian.
// Particles, faces, sounds, the construction object and the joints are not in
// it: the body is built again from its object before the block is read.
#include "physics/ERigidBodyPhysics.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "collision/ECollisionMgr.h"
#include "physics/RigidBodyMath.h"
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"

#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

using plat::meaning::kAngleReach;
using plat::meaning::kDaySeconds;
using plat::meaning::kLongest;
using plat::meaning::kWorldReach;

// What the state's numbers can mean beyond the world's shared ranges: a mass
// (any body the game builds weighs far less), a scale per axis, and the
// magnitudes of what is made of a mass and a speed or a length (momentum,
// inertia and their inverses, forces).
constexpr double kMostMass = 1.0e9;
constexpr double kScaleReach = 1.0e4;
constexpr double kMagnitudeReach = 1.0e30;

void CheckAll(plat::NumberCheck& check, const double* v, size_t n, double reach, const char* what) {
    for (size_t i = 0; i < n; ++i) check.Real(v[i], -reach, reach, what);
}
void CheckFlag(plat::NumberCheck& check, uint8_t flag, const char* what) { check.Whole(flag, 0, 1, what); }

// What the block holds, read apart from the body so that a damaged block
// leaves the body as it was.
struct SaveBlock {
    uint8_t constructed = 0;
    ERigidBodyState state{};
    uint8_t awake = 0;
    double awakeTime = 0;
    int32_t stepCounter = 0;
    RigidBodyPhysicsParams params;
    uint8_t waitingForSilence = 0;
    double silenceTimer = 0;
    double lastAttenuation[2] = {};
    double soundPositionTimer = 0;
    uint8_t ragDollPart = 0;
    double localBoxMin[3] = {}, localBoxMax[3] = {};
    Vec3 gatherMin, gatherMax, scale;

    // Every value within what it can mean; the first that is not goes to the
    // check's fault.
    void Check(plat::NumberCheck& check) const {
        const ERigidBodyState& s = state;
        CheckFlag(check, constructed, "the constructed flag");
        check.Real(s.time, -kDaySeconds, kDaySeconds, "the state's time");
        check.Real(s.mass, 0.0, kMostMass, "the mass");
        if (check.Ok() && !(s.mass > 0)) check.Fail("the mass", "is not above 0");
        CheckAll(check, s.Ibody, 9, kMagnitudeReach, "the body inertia");
        CheckAll(check, s.Ibodyinv, 9, kMagnitudeReach, "the inverse body inertia");
        CheckAll(check, s.x, 3, kWorldReach, "the position");
        CheckAll(check, s.q, 4, kAngleReach, "the orientation");
        CheckAll(check, s.P, 3, kMagnitudeReach, "the momentum");
        CheckAll(check, s.L, 3, kMagnitudeReach, "the angular momentum");
        CheckAll(check, s.R, 9, kAngleReach, "the rotation");
        CheckAll(check, s.Iinv, 9, kMagnitudeReach, "the inverse inertia");
        CheckAll(check, s.v, 3, kLongest, "the speed");
        CheckAll(check, s.omega, 3, kMagnitudeReach, "the angular speed");
        CheckAll(check, s.force, 3, kMagnitudeReach, "the force");
        CheckAll(check, s.torque, 3, kMagnitudeReach, "the torque");
        CheckFlag(check, awake, "the awake flag");
        check.Real(awakeTime, -kDaySeconds, kDaySeconds, "the awake time");
        check.Real(params.generalValue, 0.0, kMostMass, "the mass parameter");
        check.Real(params.frictionCoef, 0.0, kWorldReach, "the friction");
        check.Real(params.jointValue, -kWorldReach, kWorldReach, "the joint value");
        check.Real(params.soundValue, -kWorldReach, kWorldReach, "the sound value");
        check.Real(params.silenceBetweenSounds, -kDaySeconds, kDaySeconds, "the silence between sounds");
        check.Real(params.collisionSoundValue, -kWorldReach, kWorldReach, "the collision sound value");
        CheckFlag(check, waitingForSilence, "the waiting-for-silence flag");
        check.Real(silenceTimer, -kDaySeconds, kDaySeconds, "the silence timer");
        CheckAll(check, lastAttenuation, 2, kWorldReach, "the last attenuation");
        check.Real(soundPositionTimer, -kDaySeconds, kDaySeconds, "the sound position timer");
        CheckFlag(check, ragDollPart, "the rag-doll part flag");
        CheckAll(check, localBoxMin, 3, kWorldReach, "the local box");
        CheckAll(check, localBoxMax, 3, kWorldReach, "the local box");
        check.Position(gatherMin, "the gathering box");
        check.Position(gatherMax, "the gathering box");
        check.Within(scale, kScaleReach, "the scale");
    }
};

void Refuse(const std::string& fault) {
    RefuseRecord("ERigidBodyPhysics::LoadGame", "the saved game", "a body's block", fault, "block");
}

// Reads the block apart from any body and checks it: false, with a console
// line, for a block cut short or holding values no body can take.
bool ParseSaveBlock(plat::ByteReader& in, SaveBlock& block) {
    block.constructed = in.ReadU8();
    block.state.Read(in);
    block.awake = in.ReadU8();
    block.awakeTime = in.ReadF64();
    block.stepCounter = in.ReadI32();
    const std::span<const uint8_t> params = in.Take(RigidBodyPhysicsParams::kBytes);
    if (in.Ok()) block.params.FromBytes(params.data());
    block.waitingForSilence = in.ReadU8();
    block.silenceTimer = in.ReadF64();
    block.lastAttenuation[0] = in.ReadF64();
    block.lastAttenuation[1] = in.ReadF64();
    block.soundPositionTimer = in.ReadF64();
    block.ragDollPart = in.ReadU8();
    in.ReadF64s(block.localBoxMin, 3);
    in.ReadF64s(block.localBoxMax, 3);
    block.gatherMin = plat::ReadVector<Vec3>(in);
    block.gatherMax = plat::ReadVector<Vec3>(in);
    block.scale = plat::ReadVector<Vec3>(in);
    if (!in.Ok()) {
        Refuse("the block ends early");
        return false;
    }
    plat::NumberCheck check;
    block.Check(check);
    if (!check.Ok()) {
        Refuse(check.Fault());
        return false;
    }
    return true;
}

}   // namespace

void ERigidBodyPhysics::WriteSaveBlock(plat::ByteWriter& out) const {
    out.WriteU8(m_bConstructed);
    m_State.Write(out);
    out.WriteU8(m_bAwake);
    out.WriteF64(m_dAwakeTime);
    out.WriteI32(m_iStepCounter);
    uint8_t params[RigidBodyPhysicsParams::kBytes];
    m_Params.ToBytes(params);
    out.WriteBytes(params, sizeof params);
    out.WriteU8(m_bWaitingForSilence);
    out.WriteF64(m_dSilenceTimer);
    out.WriteF64(m_dLastAttenuation[0]);
    out.WriteF64(m_dLastAttenuation[1]);
    out.WriteF64(m_dSoundPositionTimer);
    out.WriteU8(m_bRagDollPart);
    out.WriteF64s(m_vLocalBoxMin, 3);
    out.WriteF64s(m_vLocalBoxMax, 3);
    plat::WriteVector(out, m_vGatherMin);
    plat::WriteVector(out, m_vGatherMax);
    plat::WriteVector(out, m_vScale);
}

bool ERigidBodyPhysics::CheckSaveBlock(plat::ByteReader& in) {
    SaveBlock block;
    return ParseSaveBlock(in, block);
}

bool ERigidBodyPhysics::ReadSaveBlock(plat::ByteReader& in) {
    SaveBlock block;
    if (!ParseSaveBlock(in, block)) return false;

    // The finder and the exclusions are made again around the loaded state by
    // the next collision query.
    if (m_pFinder) CollisionMgr.RemoveFinder(m_pFinder);
    m_pFinder = nullptr;
    m_iNumExcluded = 0;
    m_bExcludedPending = 1;

    // The saved constructed flag is not taken over: whether the body holds its
    // particles and construction object is decided by its own construction.
    m_State = block.state;
    m_bAwake = block.awake;
    m_dAwakeTime = block.awakeTime;
    m_iStepCounter = block.stepCounter;
    m_Params = block.params;
    m_bWaitingForSilence = block.waitingForSilence;
    m_dSilenceTimer = block.silenceTimer;
    m_dLastAttenuation[0] = block.lastAttenuation[0];
    m_dLastAttenuation[1] = block.lastAttenuation[1];
    m_dSoundPositionTimer = block.soundPositionTimer;
    m_bRagDollPart = block.ragDollPart;
    rb::Copy(m_vLocalBoxMin, block.localBoxMin);
    rb::Copy(m_vLocalBoxMax, block.localBoxMax);
    m_vGatherMin = block.gatherMin;
    m_vGatherMax = block.gatherMax;
    m_vScale = block.scale;
    return true;
}

void ERigidBodyPhysics::SaveGame(plat::ByteWriter& out) const { WriteSaveBlock(out); }

bool ERigidBodyPhysics::LoadGame(plat::ByteReader& stream) {
    // The block's bytes, or as many as are left: a short block is refused by
    // the block's reader.
    plat::ByteReader in(stream.Take(std::min(stream.Remaining(), size_t(kSaveBlockBytes))));
    return ReadSaveBlock(in);
}
