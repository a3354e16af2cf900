// Rag-doll step and posture tests: a running rag doll driven by hand with the
// engine's frame time set for the test.
#pragma once
#include "engine/EEngine.h"
#include "tests/skin/RagDollTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <memory>

namespace ragdolltest {

// Sets the engine's frame time while it lives; the old one comes back after.
class FrameTime {
public:
    explicit FrameTime(float seconds) : m_fOld(Engine.GetFrameTime()) { EngineTestAccess::FrameTime() = seconds; }
    ~FrameTime() { EngineTestAccess::FrameTime() = m_fOld; }
    FrameTime(const FrameTime&) = delete;
    FrameTime& operator=(const FrameTime&) = delete;
    void Set(float seconds) { EngineTestAccess::FrameTime() = seconds; }

private:
    float m_fOld;
};

// The named rag doll as it runs after a start: active, at the fixed step, all
// particles at rest at the origin. World collision is off, so the tests need
// no world; the joint limits leave a cloud of coincident particles alone.
inline std::unique_ptr<ECharacterRagDoll> RunningRagDoll() {
    auto r = NamedRagDoll();
    r->m_fTimeStep = ECharacterRagDoll::kTimeStep;
    r->m_bWorldCollision = 0;
    r->m_bActive = 1;
    return r;
}

} // namespace ragdolltest
