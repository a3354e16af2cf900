// EProjector: the typed object of an OT_PROJECTOR. A stand-in doing the least
// until the projectors are built: it keeps its texture, cone and placement.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/TextUtils.h"
#include "engine/ObjectSlot.h"

class EProjector {
public:
    static constexpr int kTextureBytes = 128;

    virtual ~EProjector() = default;

    EProjector(const char* texture, float cone) : m_fCone(cone) { SetTexture(texture); }

    bool Create(HOBJECT owner) { m_hObject = owner; return true; }
    void Destroy() { NoteCall("EProjector::Destroy"); }
    void Recalculate() { NoteCall("EProjector::Recalculate"); }
    void ReleaseTextures() { NoteCall("EProjector::ReleaseTextures"); }
    // The idle step that lets an unused shadow map go; there is none to let go yet.
    void UpdateIdle() { NoteCall("EProjector::UpdateIdle"); }
    void SetPosition(const Vec3& p) { m_vPosition = p; }
    void SetRotation(const ERotation& r) { m_Rotation = r; }
    void SetTexture(const char* name) { CopyText(m_szTexture, sizeof m_szTexture, name ? name : ""); }

    HOBJECT m_hObject = nullptr;
    char m_szTexture[kTextureBytes] = "";
    float m_fCone = 0;
    float m_fConeDegrees = 0;           // the cone as the world file gave it
    float m_fRotationAngles[3] = {};    // pitch, yaw, roll in degrees, for the world writer
    int m_nShadowMapSize = 256;
    Vec3 m_vPosition{};
    ERotation m_Rotation{};
};
