// EPostProcess: the post-processing of the frame (bloom, blur, depth of field).
// A stand-in doing the least until the post-processing is built.
#pragma once
#include "base/CallNotes.h"

class EPostProcess {
public:
    virtual ~EPostProcess() = default;
    void Reset() { *this = EPostProcess(); }   // every value back to its start

    void Create() { NoteCall("EPostProcess::Create"); }
    void Destroy() { NoteCall("EPostProcess::Destroy"); }
    void CreateTargets() { NoteCall("EPostProcess::CreateTargets"); }
    void ReleaseTargets() { NoteCall("EPostProcess::ReleaseTargets"); }
    void Update() { NoteCall("EPostProcess::Update"); }
    void BeginScene() { NoteCall("EPostProcess::BeginScene"); }
    void EndScene() { NoteCall("EPostProcess::EndScene"); }
    void Render() { NoteCall("EPostProcess::Render"); }
    // The focus of the depth of field: its distance follows the view each
    // frame; the depth passes draw into the depth target between Begin and
    // End. Without a target (as here) Begin says no and nothing is drawn.
    void UpdateFocus() { NoteCall("EPostProcess::UpdateFocus"); }
    bool BeginDepth() { return false; }
    void EndDepth() { NoteCall("EPostProcess::EndDepth"); }
    float m_fFocalRange = 1.0f;
    float m_fFocalDist = 0.0f;
    void SetBloomParams(float cone, float power) { m_fBloomCone = cone, m_fBloomPower = power; }
    void GetBloomParams(float* cone, float* power) const {
        if (cone) *cone = m_fBloomCone;
        if (power) *power = m_fBloomPower;
    }
    // The depth of field's circle-of-confusion size.
    void SetCoCSize(float size) { m_fCoCSize = size; }
    float m_fCoCSize = 0;

    float m_fBloomCone = 0;
    float m_fBloomPower = 0;
};

inline EPostProcess PostProcess;
