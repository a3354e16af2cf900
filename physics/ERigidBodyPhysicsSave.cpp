// The body's block of a saved game: 2252 bytes, field by field, little-endian.
// Particles, faces, sounds, the construction object and the joints are not in
// it: the body is built again from its object before the block is read.
#include "physics/ERigidBodyPhysics.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "collision/ECollisionMgr.h"
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"

#include <algorithm>
#include <span>
#include <string>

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

// The block's fields in stored order (see base/SavedBlock.h). Every double
// and vector names the range it must lie in; the writer passes the ranges by.
template <class Walk, class Body>
void Fields(Walk& walk, Body& b) {
    walk.Unstored(b.m_bConstructed, "the constructed flag");
    auto& s = b.m_State;
    walk.Real(s.time, -kDaySeconds, kDaySeconds, "the state's time");
    walk.Mass(s.mass);
    walk.Reals(s.Ibody, 9, kMagnitudeReach, "the body inertia");
    walk.Reals(s.Ibodyinv, 9, kMagnitudeReach, "the inverse body inertia");
    walk.Reals(s.x, 3, kWorldReach, "the position");
    walk.Reals(s.q, 4, kAngleReach, "the orientation");
    walk.Reals(s.P, 3, kMagnitudeReach, "the momentum");
    walk.Reals(s.L, 3, kMagnitudeReach, "the angular momentum");
    walk.Reals(s.R, 9, kAngleReach, "the rotation");
    walk.Reals(s.Iinv, 9, kMagnitudeReach, "the inverse inertia");
    walk.Reals(s.v, 3, kLongest, "the speed");
    walk.Reals(s.omega, 3, kMagnitudeReach, "the angular speed");
    walk.Reals(s.force, 3, kMagnitudeReach, "the force");
    walk.Reals(s.torque, 3, kMagnitudeReach, "the torque");
    walk.Flag(b.m_bAwake, "the awake flag");
    walk.Real(b.m_dAwakeTime, -kDaySeconds, kDaySeconds, "the awake time");
    walk.I32(b.m_iStepCounter);
    walk.Params(b.m_Params);
    walk.Flag(b.m_bWaitingForSilence, "the waiting-for-silence flag");
    walk.Real(b.m_dSilenceTimer, -kDaySeconds, kDaySeconds, "the silence timer");
    walk.Reals(b.m_dLastAttenuation, 2, kWorldReach, "the last attenuation");
    walk.Real(b.m_dSoundPositionTimer, -kDaySeconds, kDaySeconds, "the sound position timer");
    walk.Flag(b.m_bRagDollPart, "the rag-doll part flag");
    walk.Reals(b.m_vLocalBoxMin, 3, kWorldReach, "the local box");
    walk.Reals(b.m_vLocalBoxMax, 3, kWorldReach, "the local box");
    walk.Vector(b.m_vGatherMin, kWorldReach, "the gathering box");
    walk.Vector(b.m_vGatherMax, kWorldReach, "the gathering box");
    walk.Vector(b.m_vScale, kScaleReach, "the scale");
}

struct Writer : SavedBlockWriter {
    void Unstored(uint8_t flag, const char*) { U8(flag); }
    void Flag(uint8_t flag, const char*) { U8(flag); }
    void Real(double x, double, double, const char*) { F64(x); }
    void Mass(double x) { F64(x); }
    void Reals(const double* v, size_t n, double, const char*) { out.WriteF64s(v, n); }
    void Params(const RigidBodyPhysicsParams& params) {
        uint8_t bytes[RigidBodyPhysicsParams::kBytes];
        params.ToBytes(bytes);
        out.WriteBytes(bytes, sizeof bytes);
    }
    void Vector(const Vec3& v, double, const char*) { plat::WriteVector(out, v); }
};

// Every value within what it can mean; the first that is not goes to the
// check's fault.
struct Reader : SavedBlockReader {
    void Flag(uint8_t& flag, const char* what) {
        const uint8_t value = in.ReadU8();
        check.Whole(value, 0, 1, what);
        Put(flag, value);
    }
    // Checked, but not taken over: whether the body holds its particles and
    // construction object is decided by its own construction.
    void Unstored(uint8_t&, const char* what) { check.Whole(in.ReadU8(), 0, 1, what); }
    void Real(double& x, double lo, double hi, const char* what) {
        const double value = in.ReadF64();
        check.Real(value, lo, hi, what);
        Put(x, value);
    }
    void Mass(double& mass) {
        const double value = in.ReadF64();
        check.Real(value, 0.0, kMostMass, "the mass");
        if (check.Ok() && !(value > 0)) check.Fail("the mass", "is not above 0");
        Put(mass, value);
    }
    void Reals(double* v, size_t n, double reach, const char* what) {
        for (size_t i = 0; i < n; ++i) Real(v[i], -reach, reach, what);
    }
    void Params(RigidBodyPhysicsParams& params) {
        const std::span<const uint8_t> bytes = in.Take(RigidBodyPhysicsParams::kBytes);
        RigidBodyPhysicsParams value;
        if (in.Ok()) value.FromBytes(bytes.data());
        check.Real(value.generalValue, 0.0, kMostMass, "the mass parameter");
        check.Real(value.frictionCoef, 0.0, kWorldReach, "the friction");
        check.Real(value.jointValue, -kWorldReach, kWorldReach, "the joint value");
        check.Real(value.soundValue, -kWorldReach, kWorldReach, "the sound value");
        check.Real(value.silenceBetweenSounds, -kDaySeconds, kDaySeconds, "the silence between sounds");
        check.Real(value.collisionSoundValue, -kWorldReach, kWorldReach, "the collision sound value");
        if (store) params = value;
    }
    void Vector(Vec3& v, double reach, const char* what) {
        Vec3 value = plat::ReadVector<Vec3>(in);
        check.Within(value, reach, what);
        Put(v, value);
    }
};

void Refuse(const std::string& fault) {
    RefuseRecord("ERigidBodyPhysics::LoadGame", "the saved game", "a body's block", fault, "block");
}

}   // namespace

void ERigidBodyPhysics::WriteSaveBlock(plat::ByteWriter& out) const {
    Writer writer{{out}};
    Fields(writer, *this);
}

bool ERigidBodyPhysics::CheckSaveBlock(plat::ByteReader& in) {
    // Nothing is stored while checking: the walk needs a body only for the
    // places its fields would go.
    ERigidBodyPhysics scratch;
    Reader check{{in}};
    Fields(check, scratch);
    in = check.in;
    if (!check.Ok()) {
        Refuse(check.in.Ok() ? check.Fault() : "the block ends early");
        return false;
    }
    return true;
}

bool ERigidBodyPhysics::ReadSaveBlock(plat::ByteReader& in) {
    plat::ByteReader checked = in;
    if (!CheckSaveBlock(checked)) return false;

    // The finder and the exclusions are made again around the loaded state by
    // the next collision query.
    if (m_pFinder) CollisionMgr.RemoveFinder(m_pFinder);
    m_pFinder = nullptr;
    m_iNumExcluded = 0;
    m_bExcludedPending = 1;

    Reader store{{in, true}};
    Fields(store, *this);
    in = store.in;
    return true;
}

void ERigidBodyPhysics::SaveGame(plat::ByteWriter& out) const { WriteSaveBlock(out); }

bool ERigidBodyPhysics::LoadGame(plat::ByteReader& stream) {
    // The block's bytes, or as many as are left: a short block is refused by
    // the block's reader.
    plat::ByteReader in(stream.Take(std::min(stream.Remaining(), size_t(kSaveBlockBytes))));
    return ReadSaveBlock(in);
}
