// The world-wide keys of world files: fog, ambient colours, far plane and
// clear colour, sky light, sky mesh, sky-light projector, bloom and the lens
// flare. Some of them close the open object block.
#include "base/Console.h"
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/Env.h"
#include "render/ELensFlare.h"
#include "world/EWorldMgr.h"
#include "world/WorldInternal.h"
#include "world/WorldParams.h"

#include <cstdint>
#include <cstring>

using worldload::LineNumbers;

namespace {

constexpr float kDegrees = kPi / 180.0f;

// A light's power or a bloom setting: any factor within the shared reach.
constexpr double kFactorReach = plat::meaning::kAngleReach;

// Fog colour, far and near of a line; false (and nothing set) when refused.
// The plain "fog" line also says whether fog is on (its fourth word).
bool SetFog(const char* line, int index, bool* on = nullptr) {
    LineNumbers n(line);
    const uint32_t colour = n.Bits(1, "fog");
    const float fogFar = n.Length(2, "fog");
    const float fogNear = n.Length(3, "fog");
    const bool fogOn = on ? n.Switch(4, "fog") : false;
    if (n.Refused()) return false;
    Env.SetFogColor(colour, index);
    Env.SetFogFar(fogFar, index);
    Env.SetFogNear(fogNear, index);
    if (on) *on = fogOn;
    return true;
}

// The line's one colour (or flag word); false when refused.
bool BitsOf(const char* line, const char* key, uint32_t* out) {
    LineNumbers n(line);
    *out = n.Bits(1, key);
    return !n.Refused();
}

// The digit 0..3 that ends key after prefix, or -1.
int IndexedKey(const char* key, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (std::strlen(key) != n + 1 || key[n] < '0' || key[n] > '3') return -1;
    char head[32];
    CopyText(head, n + 1, key);
    return CompareNoCase(head, prefix) == 0 ? key[n] - '0' : -1;
}

// The sun's shadow-map settings of a line: all four replaced at once, a
// missing value reading as 0.
void SetSkyLightProjector(const char* line) {
    LineNumbers n(line);
    const int size = int(n.Whole(1, INT32_MIN, INT32_MAX, "sky_light_projector"));
    const int ortho = int(n.Whole(2, INT32_MIN, INT32_MAX, "sky_light_projector"));
    const int distance = int(n.Whole(3, INT32_MIN, INT32_MAX, "sky_light_projector"));
    const float bias = n.Any(4, "sky_light_projector");
    if (!n.Refused()) Env.SetSkyLightProjector(size, ortho, distance, bias);
}

}  // namespace

void EWorldMgr::SetDirection(const char* line, bool sky) {
    LineNumbers n(line);
    const char* key = sky ? "sky_light_direction" : "lens_flare_direction";
    const float pitch = n.Degrees(1, key);
    const float rotation = n.Degrees(2, key);
    if (n.Refused()) return;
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
    // A refused line still closes the block: what closes it is the key.
    int index = -1;
    uint32_t colour = 0;
    if (is("fog")) {
        bool on = false;
        if (SetFog(line, 0, &on)) {
            if (on) Env.EnableFog();
            else Env.DisableFog();
            m_bFogInGame = on;
        }
    } else if ((index = IndexedKey(key, "fog")) >= 0) {
        SetFog(line, index);
    } else if (is("farz")) {
        LineNumbers n(line);
        const float farZ = n.Length(1, "farz");
        if (!n.Refused()) Camera.SetFarZ(farZ);
    } else if (is("global_ambient_light")) {
        if (BitsOf(line, key, &colour)) Env.SetAmbientColor(colour, 0);
    } else if ((index = IndexedKey(key, "global_ambient_light")) >= 0) {
        if (BitsOf(line, key, &colour)) Env.SetAmbientColor(colour, index);
    } else if (is("background_color")) {
        if (BitsOf(line, key, &colour)) Camera.SetBackgroundColor(colour);
    } else {
        index = -2;
    }
    if (index != -2) {
        st.open = false;
        return true;
    }

    // --- the keys that leave the block as it is ---
    if (is("fog_in_game")) {
        LineNumbers n(line);
        const bool on = n.Switch(1, "fog_in_game");
        if (n.Refused()) return true;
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
        LineNumbers n(line);
        const bool on = n.Switch(1, "use_sky_light");
        if (!n.Refused()) GameSettings.UseSkyLight = on;
    } else if (is("sky_light_direction")) {
        SetDirection(line, true);
    } else if (is("lens_flare_direction")) {
        SetDirection(line, false);
    } else if (is("sky_light_color")) {
        uint32_t colour = 0;
        if (BitsOf(line, key, &colour)) Env.SetSkyLightColor(colour);
    } else if (is("sky_light_power")) {
        LineNumbers n(line);
        const float power = n.Real(1, -kFactorReach, kFactorReach, "sky_light_power");
        if (!n.Refused()) Env.SetSkyLightPower(power);
    } else if (is("sky_mesh")) {
        m_bSkyMeshGiven = true;
        char file[ObjectDesc::kFileBytes];
        safe_string_copy("sky_mesh", sizeof file, file, RestAfterFirstWord(line));
        // A name leaving the data tree leaves the sky as it was.
        if (worldload::DataNameOK(file)) Env.CreateSky(file);
    } else if (is("sky_light_projector")) {
        SetSkyLightProjector(line);
    } else if (is("bloom_params")) {
        LineNumbers n(line);
        const float first = n.Real(1, -kFactorReach, kFactorReach, "bloom_params");
        const float second = n.Real(2, -kFactorReach, kFactorReach, "bloom_params");
        if (!n.Refused()) Env.SetBloomParams(first, second);
    } else {
        return false;
    }
    return true;
}
