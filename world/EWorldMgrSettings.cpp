// The world-wide keys of world files: fog, ambient colours, far plane and
// clear colour, sky light, sky mesh, sky-light projector, bloom and the lens
// flare. Some of them close the open object block.
#include "base/Console.h"
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/D3DMain.h"
#include "engine/Env.h"
#include "platform/gfx/Device.h"
#include "render/ELensFlare.h"
#include "world/EWorldMgr.h"
#include "world/WorldInternal.h"
#include "world/WorldParams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

using worldparams::ParseReal;
using worldparams::ParseWhole;

namespace {

constexpr float kDegrees = kPi / 180.0f;
constexpr int kSmallestSkyMap = 16;

float RealAt(const char* line, int n) { return ParseReal(WorldMgr.GetWord(line, n)); }
uint32_t WholeAt(const char* line, int n) { return ParseWhole(WorldMgr.GetWord(line, n)); }

void SetFog(const char* line, int index) {
    Env.SetFogColor(WholeAt(line, 1), index);
    Env.SetFogFar(RealAt(line, 2), index);
    Env.SetFogNear(RealAt(line, 3), index);
}

// The digit 0..3 that ends key after prefix, or -1.
int IndexedKey(const char* key, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (std::strlen(key) != n + 1 || key[n] < '0' || key[n] > '3') return -1;
    char head[32];
    CopyText(head, n + 1, key);
    return CompareNoCase(head, prefix) == 0 ? key[n] - '0' : -1;
}

// The sun's shadow-map settings of a line, all four replaced at once. A map
// the device cannot make, or a size, distance or bias that is not above 0,
// would leave the world without sun shadows or draw nonsense: such a line is
// refused with a console line and the settings stay as they were.
void SetSkyLightProjector(const char* line) {
    const int size = int(WholeAt(line, 1));
    const int ortho = int(WholeAt(line, 2));
    const int distance = int(WholeAt(line, 3));
    const float bias = RealAt(line, 4);
    // Without a device nothing is drawn yet; the device refuses too big a map
    // when it comes to making it.
    int largest = std::numeric_limits<int>::max();
    if (plat::gfx::Device* device = g_pD3DInterface) {
        const plat::gfx::DeviceCaps caps = device->GetDeviceCaps();
        largest = int(std::min<uint32_t>({caps.maxTextureWidth, caps.maxTextureHeight, uint32_t(largest)}));
    }
    const bool powerOfTwo = size > 0 && (size & (size - 1)) == 0;
    if (powerOfTwo && size >= kSmallestSkyMap && size <= largest && ortho > 0 && distance > 0 && bias > 0.0f) {
        Env.SetSkyLightProjector(size, ortho, distance, bias);
        return;
    }
    int keptSize = 0, keptOrtho = 0, keptDistance = 0;
    float keptBias = 0;
    Env.GetSkyLightProjector(&keptSize, &keptOrtho, &keptDistance, &keptBias);
    char text[320];
    std::snprintf(text, sizeof text,
                  "sky_light_projector %d %d %d %g refused (map size a power of two from %d to %d, sizes, distance "
                  "and bias above 0): kept %d %d %d %g",
                  size, ortho, distance, double(bias), kSmallestSkyMap, largest, keptSize, keptOrtho, keptDistance,
                  double(keptBias));
    Console.Print(text);
}

}  // namespace

void EWorldMgr::SetDirection(const char* line, bool sky) {
    const float pitch = RealAt(line, 1);
    const float rotation = RealAt(line, 2);
    float* remembered = sky ? m_fSkyLightAngles : m_fLensFlareAngles;
    remembered[0] = pitch;
    remembered[1] = rotation;
    remembered[2] = 0;
    (sky ? m_bSkyLightDirectionGiven : m_bLensFlareDirectionGiven) = true;
    Console.SetVariable(sky ? "SkyLightRotation" : "LensFlareRotation", rotation, false);
    Console.SetVariable(sky ? "SkyLightPitch" : "LensFlarePitch", pitch, false);
    const ERotation r(rotation * kDegrees, pitch * kDegrees, 0.0f);
    const Vec3 direction = r.forward;
    if (sky) Env.SetSkyLightDirection(&direction);
    else Env.SetLensFlareDirection(&direction);
}

bool EWorldMgr::HandleWorldKey(const char* key, const char* line, LoadState& st) {
    auto is = [key](const char* name) { return CompareNoCase(key, name) == 0; };

    // --- the keys that close an open object block ---
    int index = -1;
    if (is("fog")) {
        SetFog(line, 0);
        const bool on = WholeAt(line, 4) != 0;
        if (on) Env.EnableFog();
        else Env.DisableFog();
        m_bFogInGame = on;
    } else if ((index = IndexedKey(key, "fog")) >= 0) {
        SetFog(line, index);
    } else if (is("farz")) {
        Camera.SetFarZ(RealAt(line, 1));
    } else if (is("global_ambient_light")) {
        Env.SetAmbientColor(WholeAt(line, 1), 0);
    } else if ((index = IndexedKey(key, "global_ambient_light")) >= 0) {
        Env.SetAmbientColor(WholeAt(line, 1), index);
    } else if (is("background_color")) {
        Camera.SetBackgroundColor(WholeAt(line, 1));
    } else {
        index = -2;
    }
    if (index != -2) {
        st.open = false;
        return true;
    }

    // --- the keys that leave the block as it is ---
    if (is("fog_in_game")) {
        const bool on = WholeAt(line, 1) != 0;
        if (on) Env.EnableFog();
        else Env.DisableFog();
        m_bFogInGame = on;
    } else if (is("lensflare_script")) {
        // The flare holds 255 characters: a longer name is refused, not cut.
        char name[ELensFlare::kScriptNameBytes];
        safe_string_copy("lensflare_script", sizeof name, name, GetWord(line, 1));
        if (worldload::DataNameOK(name)) CopyText(LensFlare.m_szScriptName, sizeof LensFlare.m_szScriptName, name);
        else LensFlare.m_szScriptName[0] = 0;
    } else if (is("use_sky_light")) {
        GameSettings.UseSkyLight = WholeAt(line, 1) != 0;
    } else if (is("sky_light_direction")) {
        SetDirection(line, true);
    } else if (is("lens_flare_direction")) {
        SetDirection(line, false);
    } else if (is("sky_light_color")) {
        Env.SetSkyLightColor(WholeAt(line, 1));
    } else if (is("sky_light_power")) {
        Env.SetSkyLightPower(RealAt(line, 1));
    } else if (is("sky_mesh")) {
        m_bSkyMeshGiven = true;
        char file[ObjectDesc::kFileBytes];
        safe_string_copy("sky_mesh", sizeof file, file, RestAfterFirstWord(line));
        // A name leaving the data tree leaves the sky as it was.
        if (worldload::DataNameOK(file)) Env.CreateSky(file);
    } else if (is("sky_light_projector")) {
        SetSkyLightProjector(line);
    } else if (is("bloom_params")) {
        Env.SetBloomParams(RealAt(line, 1), RealAt(line, 2));
    } else {
        return false;
    }
    return true;
}
