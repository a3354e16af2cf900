// ELensFlare: the sun's lens flare, eleven sprite objects strung along the
// line from the sun's place on the screen towards its centre: brightest when
// the camera looks straight at the sun, hidden when the sun is behind, outside
// a cone round the view or blocked. Each world names its flare script with the
// key "lensflare_script".
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

class ELensFlare {
public:
    static constexpr int kSprites = 11;
    static constexpr int kScriptNameBytes = 256;
    static constexpr int kGlow = 3;    // the sun's glow: far away and 40 times larger
    static constexpr int kHalo = 10;   // at the sun point, fading its own way

    ELensFlare() = default;
    // Back to a fresh program's state, sprites forgotten (tests).
    void Reset() { *this = ELensFlare(); }

    // World entry: reads the script and makes the sprites (nothing without a
    // script name).
    void LoadScript();
    // World exit: the sprites deleted.
    void Release();
    // Each pass of the main loop after the game's update.
    void Update();
    void Show();
    void Hide();

    HOBJECT m_hSprites[kSprites] = {};
    float m_fAxis[kSprites] = {};
    float m_fSize[kSprites] = {};
    float m_fBrightness[kSprites] = {};
    Vec3 m_vSun{};   // the direction sunlight travels, unit
    ERotation m_CameraRotation{};
    Vec3 m_vCameraForward{0, 0, 1};
    Vec3 m_vCameraPosition{};
    float m_fSinH = 0, m_fSinV = 0;
    float m_fOcclusionTimer = 0;
    bool m_bOccluded = false;
    bool m_bReady = false, m_bLoaded = false, m_bShown = false;
    // The world's "lensflare_script"; cleared when a world file starts loading.
    char m_szScriptName[kScriptNameBytes] = "";
};

extern ELensFlare LensFlare;
