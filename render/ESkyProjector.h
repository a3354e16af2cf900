// ESkyProjector: the sun's shadow map. An orthographic projector stands up the
// sky light's direction from the camera and is moved only after the camera has
// travelled far enough, so the map of the static world is drawn rarely and
// kept; its render targets exist only while the map is in use.
#pragma once
#include "platform/gfx/Resources.h"
#include "platform/gfx/SavedStates.h"
#include "platform/math/Math.h"

class ESkyProjector {
public:
    static constexpr int kDefaultShadowMapSize = 2048;
    static constexpr int kDefaultOrthoSize = 12000;
    static constexpr int kDefaultDistance = 8000;
    static constexpr float kDefaultBiasFactor = 1.0f;
    // The camera may wander this far from where the projector was placed
    // before it is placed anew (and the map drawn again).
    static constexpr float kMoveDistance = 1024.0f;
    // Targets not used for this long are given back.
    static constexpr float kIdleRelease = 5.0f;
    // With low textures the map is at most this big.
    static constexpr int kLowTexturesMapSize = 2048;
    // Where Create puts the eye, so that the first update always places it.
    static constexpr float kUnplaced = -1e8f;
    // A sun closer to straight up or down than this looks at the camera with
    // +Z as its up axis.
    static constexpr float kOverheadCosine = 0.999f;

    virtual ~ESkyProjector() = default;
    // Every value back to its start, the targets released.
    void Reset();

    // World entry and exit.
    void Create();
    void Destroy();

    // The four settings of the world key "sky_light_projector"; while a world
    // is loaded the targets are made again at once with the new size.
    void SetParams(unsigned shadowMapSize, int orthoSize, int distance, float biasFactor);
    void GetParams(int* shadowMapSize, int* orthoSize, int* distance, float* biasFactor) const;
    void GetShadowMapSize(int* out) const;

    // Places the projector when the camera has gone far enough (or a cutscene
    // or a forced camera wants it every frame).
    void Recalculate();
    // Per frame: the placement, and the release of targets idle too long.
    void Update();

    void CreateRenderTextures();
    void ReleaseRenderTextures();
    // Makes the map the render target (made on demand) and clears it; false,
    // with the device's targets untouched, when the map cannot be had.
    bool SetRenderTarget();
    void RestoreRenderTarget();

    plat::gfx::Texture* GetShadowTexture() const { return m_pShadowTexture.Get(); }

    // How many times the shadow map was drawn since the program started (the
    // harness reports it; nothing in the game reads it).
    int m_nMapsDrawn = 0;

    int m_nShadowMapSize = kDefaultShadowMapSize;
    int m_nOrthoSize = kDefaultOrthoSize;
    int m_nDistance = kDefaultDistance;
    float m_fBiasFactor = kDefaultBiasFactor;

    // Seconds since the map was last made the render target.
    float m_fIdleTime = 0.0f;
    Vec3 m_vEye{kUnplaced, kUnplaced, kUnplaced};
    Vec3 m_vDirection{0.0f, -1.0f, 0.0f};
    Mat4 m_mProjection;
    Mat4 m_mView;
    bool m_bCreated = false;
    bool m_bMapValid = false;

private:
    plat::gfx::Ref<plat::gfx::Texture> m_pShadowTexture;
    plat::gfx::Ref<plat::gfx::Surface> m_pShadowDepth;
    plat::gfx::SavedTargets m_SavedTargets;
};

inline ESkyProjector SkyProjector;
