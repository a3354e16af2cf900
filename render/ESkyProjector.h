// ESkyProjector: the sky-light projector and its shadow map. A stand-in doing the
// least until it is built: it keeps the settings the environment passes on.
#pragma once
#include "base/CallNotes.h"

class ESkyProjector {
public:
    virtual ~ESkyProjector() = default;
    void Reset() { *this = ESkyProjector(); }   // every value back to its start

    void SetParams(int shadowMapSize, int orthoSize, int distance, float biasFactor) {
        m_nShadowMapSize = shadowMapSize;
        m_nOrthoSize = orthoSize;
        m_nDistance = distance;
        m_fBiasFactor = biasFactor;
    }
    void ReleaseRenderTextures() { NoteCall("ESkyProjector::ReleaseRenderTextures"); }
    void Create() { NoteCall("ESkyProjector::Create"); }
    void Update() { NoteCall("ESkyProjector::Update"); }
    void Destroy() { NoteCall("ESkyProjector::Destroy"); }

    // How many times the shadow map was drawn since the program started (the
    // harness reports it; nothing in the game reads it).
    int m_nMapsDrawn = 0;

    int m_nShadowMapSize = 0;
    int m_nOrthoSize = 0;
    int m_nDistance = 0;
    float m_fBiasFactor = 0;
};

inline ESkyProjector SkyProjector;
