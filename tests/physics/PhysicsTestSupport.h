// Shared pieces of the rigid-body tests: a scene with the engine table, the
// collision manager and the console in a temporary data tree, the box prefab
// as a mesh made in code, bodies built in code without any engine object, and
// little-endian reads of stored bytes.
#pragma once
#include "base/CallNotes.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/RigidBodyMath.h"
#include "tests/collision/CollisionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace physicstest {

inline constexpr const char* kBoxPrefab = "prefabs\\special\\rigidbody_box.x";

// The engine table, collision manager and console of a fresh data tree, with
// the simulation's awake count at 0.
class PhysicsScene : public coltest::CollisionScene {
public:
    PhysicsScene() { RigidBodySimulation.m_iNumAwake = 0; }
    ~PhysicsScene() { RigidBodySimulation.m_iNumAwake = 0; }

    // The box prefab: a closed unit cube centred on the origin, faces outwards;
    // `inward` turns every face round.
    static void MakeBoxPrefab(bool inward = false) {
        coltest::Model& model = coltest::MakeBox(kBoxPrefab, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        if (inward) {
            uint32_t* indices = model.mesh->Indices();
            for (uint32_t f = 0; f < model.mesh->GetNumFaces(); ++f) std::swap(indices[f * 3 + 1], indices[f * 3 + 2]);
        }
        Install(kBoxPrefab);
    }

    // A mesh object of a box model from `min` to `max`, with a rigid-body record.
    static HOBJECT AddBodyObject(const char* name, const Vec3& min, const Vec3& max, const Vec3& position,
                                 const RigidBodyPhysicsParams& params, const Vec3& scale = {1, 1, 1},
                                 const ERotation& rotation = ERotation{}) {
        const std::string model = std::string(name) + ".x";
        coltest::MakeBox(model, min, max);
        HOBJECT h = AddMesh(model.c_str(), position, OF_VISIBLE | OF_COLLIDE | OF_PLAYER_TRIANGLES, 0, rotation, scale);
        if (!h) return nullptr;
        Engine.SetObjectName(h, name);
        Engine.SetRigidBodyParams(h, &params);
        return h;
    }

    // Console line counted back from the newest (0 = the newest).
    static std::string Line(int back) { return Console.GetLine(Console::kLines - 1 - back); }
    static bool ScreenHas(const std::string& text) {
        for (int i = 0; i < Console::kLines; ++i)
            if (Console.GetLine(i) == text) return true;
        return false;
    }
};

// The calls components note while one of these lives.
class CallWatch {
public:
    CallWatch() {
        Calls().clear();
        SetCallObserver([](const char* call) { Calls().push_back(call); });
    }
    ~CallWatch() { SetCallObserver(nullptr); }
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static int Count(const std::string& call) {
        int n = 0;
        for (const std::string& c : Calls()) n += c == call ? 1 : 0;
        return n;
    }
};

// A box record of this mass.
inline RigidBodyPhysicsParams BoxParams(float mass = 8.0f) {
    RigidBodyPhysicsParams p;
    p.bodyKind = 1;
    p.generalValue = mass;
    return p;
}

// A body made in code, with no engine objects: constructed, at rest at the
// origin with the identity orientation, a solid box tensor of these moments,
// awake or asleep as asked and not counted.
inline void MakeFreeBody(ERigidBodyPhysics& body, double mass = 8.0, double ix = 1000, double iy = 2000,
                         double iz = 3000, bool awake = true) {
    body.m_bConstructed = 1;
    body.m_Params.generalValue = float(mass);
    ERigidBodyState& s = body.m_State;
    s = ERigidBodyState{};
    s.mass = mass;
    s.Ibody[0] = ix;
    s.Ibody[4] = iy;
    s.Ibody[8] = iz;
    s.Ibodyinv[0] = 1 / ix;
    s.Ibodyinv[4] = 1 / iy;
    s.Ibodyinv[8] = 1 / iz;
    s.q[3] = 1;
    body.SetNewState(&s);
    body.m_bAwake = awake ? 1 : 0;
}

// Little-endian values at a byte offset of a stored block.
inline uint64_t LoadU64(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b.at(at + size_t(i));
    return v;
}
inline double LoadF64(const std::vector<uint8_t>& b, size_t at) {
    const uint64_t bits = LoadU64(b, at);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline uint32_t LoadU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
inline float LoadF32(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t bits = LoadU32(b, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}   // namespace physicstest
