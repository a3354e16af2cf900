// EProjector: the typed object of an OT_PROJECTOR slot. A projector throws its
// texture into the scene from the slot's position along its forward axis; its
// shadow map (an R32F render target with a depth surface of its own) keeps
// the surfaces it sees from the ones behind them. The targets are made when
// the renderer first draws the map and let go after 5 seconds without use.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/gfx/Resources.h"
#include "platform/gfx/SavedStates.h"
#include "platform/math/Math.h"

class EProjector {
public:
    static constexpr int kTextureBytes = 256;          // 255 characters and the end
    static constexpr int kDefaultShadowMapSize = 256;
    static constexpr float kIdleRelease = 5.0f;         // seconds without use before the targets go
    static constexpr uint32_t kMapClearColour = 0x000000FF;   // red 0: nothing in front

    virtual ~EProjector();

    // Takes the owner slot and the texture to throw; the projection from the
    // owner's cone and range, the cone's half-angle cosine into the slot.
    bool Create(HOBJECT owner, const char* textureName);
    // Lets the targets go; the projector is no longer created.
    void Destroy();
    // Lets the shadow texture and its depth surface go (also on device loss).
    // The map is gone, so the owner's map is marked for redrawing.
    void ReleaseTextures();
    // Projection from the owner's cone and range, view from its position
    // along its forward axis.
    void Recalculate();
    // A non-empty name replaces the texture and the targets are made anew.
    void SetTexture(const char* name);
    // Looks the texture up and makes the shadow texture and depth surface.
    void CreateRenderTextures();
    // Makes the shadow map the render target (making the targets when they
    // are missing) and clears it. False when the targets cannot be made:
    // nothing is set then. The failure is said on the console once; the
    // attempts of the frames after it are quiet until the targets are made.
    bool SetRenderTarget();
    // Puts back the target, depth surface and viewport SetRenderTarget saved.
    void RestoreRenderTarget();
    // Counts the frame's time without use; at 5 s the targets go.
    void UpdateIdle();
    void GetShadowMapSize(int* out) const {
        if (out) *out = m_nShadowMapSize;
    }
    // A new side for the map: targets of another size go now and are made
    // at the new size when the map is next drawn.
    void SetShadowMapSize(int size);

    // The registry texture thrown, null when there is none.
    plat::gfx::Texture* GetProjectedTexture() const;
    plat::gfx::Texture* GetShadowTexture() const { return m_pShadowTexture.Get(); }
    bool HasRenderTargets() const { return m_pShadowTexture && m_pShadowDepth; }

    HOBJECT m_hObject = nullptr;
    char m_szTexture[kTextureBytes] = "";
    int m_nTextureId = 0;               // in the renderer's registry, 0 for none
    int m_nShadowMapSize = kDefaultShadowMapSize;
    float m_fIdleTime = 0;
    bool m_bCreated = false;
    Mat4 m_mProjection;
    Mat4 m_mView;
    float m_fConeDegrees = 0;           // the cone as the world file gives it
    float m_fRotationAngles[3] = {};    // pitch, yaw, roll in degrees, for the world writer

private:
    bool m_bFailureSaid = false;        // the targets' failure is on the console; retries are quiet
    plat::gfx::Ref<plat::gfx::Texture> m_pShadowTexture;
    plat::gfx::Ref<plat::gfx::Surface> m_pShadowDepth;
    plat::gfx::SavedTargets m_SavedTargets;
};
