// The lens flare: its script, its eleven sprites, and following the sun.
#include "render/ELensFlare.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "engine/ObjectFilters.h"
#include "engine/ObjectFlags.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

ELensFlare LensFlare;

namespace {

constexpr int kLineChars = 256;
constexpr float kSizeUnit = 128.0f;
constexpr float kGlowScale = 40.0f;      // the sun's glow is this much larger than its script size
constexpr float kGlowDistance = 48.0f;   // and this much farther away
// The widest the flare opens: where the sun's sideways and vertical sines,
// taken together as the root of their squares, reach this, it is gone.
constexpr float kCone = 1.1309735f;
constexpr float kSmallDenominator = 0.0001f;
constexpr float kOcclusionPeriod = 0.1f;   // seconds between tests for something in front of the sun
constexpr float kSunDistance = 20480.0f;
constexpr float kSunPoint = 32.0f;         // the sun point and the view point lie this far from the eye
constexpr float kAxisStep = 0.05f;
// A sprite's size times kSizeUnit is its width in units: never more than the
// world's reach. Its place along the flare line and its brightness lie within
// the world's reach too; a brightness below 0 has no fourth root.
constexpr double kLargestSize = plat::meaning::kLongest / kSizeUnit;
constexpr double kLargestScriptValue = plat::meaning::kWorldReach;

// One entry of the script, as read.
struct FlareEntry {
    char texture[kLineChars + 1];
    float brightness, axis, size;
    bool additive;
};

// A script line, empty once the file has ended.
void ReadScriptLine(FILE* file, char* line) {
    line[0] = 0;
    ReadTextLine(file, line, kLineChars);
}

// Reads all eleven entries; false, with a console line naming the line, for a
// value that is no number or none a flare can use. Lines past the end of the
// file read empty, as 0.
bool ReadScript(FILE* file, const char* name, FlareEntry (&entries)[ELensFlare::kSprites]) {
    char line[kLineChars + 1];
    int lineNumber = 0;
    for (int i = 0; i < ELensFlare::kSprites; ++i) {
        FlareEntry& e = entries[i];
        ReadScriptLine(file, e.texture);
        ++lineNumber;
        struct Number {
            float* value;
            double lo, hi;
            const char* what;
        } numbers[3] = {{&e.brightness, 0, kLargestScriptValue, "brightness"},
                        {&e.axis, -kLargestScriptValue, kLargestScriptValue, "place along the flare"},
                        {&e.size, 0, kLargestSize, "size"}};
        for (const Number& n : numbers) {
            ReadScriptLine(file, line);
            TextRecord record("ELensFlare::LoadScript", name, ++lineNumber);
            *n.value = record.Real(line, n.lo, n.hi, n.what);
            if (record.Refused("script")) return false;
        }
        ReadScriptLine(file, line);
        TextRecord record("ELensFlare::LoadScript", name, ++lineNumber);
        e.additive = record.Int(line, INT_MIN, INT_MAX, "additive flag") != 0;
        if (record.Refused("script")) return false;
    }
    return true;
}

// The sine of the angle between two directions projected on one plane: their
// cross term over the projections' lengths. Where a projection all but
// vanishes (the sun at the horizon or overhead) a small length stands in.
float SineOf(float numerator, float lengthA, float lengthB) {
    float denominator = lengthA * lengthB;
    if (denominator > -kSmallDenominator && denominator < kSmallDenominator) denominator = 0.01f;
    return numerator / denominator;
}

} // namespace

void ELensFlare::LoadScript() {
    NoteCall("ELensFlare::LoadScript");
    if (!m_szScriptName[0]) return;
    m_vSun = Vec3{1, -2, 1};
    std::string path;
    if (!plat::ResolveDataPath(m_szScriptName, path)) return;
    FILE* file = plat::OpenFile(path, "rb");
    if (!file) return;
    FlareEntry entries[kSprites];
    const bool read = ReadScript(file, m_szScriptName, entries);
    std::fclose(file);
    if (!read) return;

    for (int i = 0; i < kSprites; ++i) {
        const FlareEntry& e = entries[i];
        m_fBrightness[i] = e.brightness;
        m_fAxis[i] = e.axis;
        m_fSize[i] = e.size * kSizeUnit;
        m_hSprites[i] = nullptr;
        ObjectDesc desc;
        desc.type = OT_SPRITE;
        CopyText(desc.fileName, sizeof desc.fileName, e.texture);
        desc.flags = 0;
        desc.flags2 = e.additive ? SPRITE_ADDITIVE : 0;
        HOBJECT h = Engine.AddObject(&desc);
        if (!h) continue;
        const float scale = i == kGlow ? m_fSize[i] * kGlowScale : m_fSize[i];
        Engine.SetObjectScale(h, scale, scale, scale);
        m_hSprites[i] = h;
    }
    Hide();
    m_bLoaded = true;
    m_bReady = true;
}

void ELensFlare::Release() {
    NoteCall("ELensFlare::Release");
    m_bReady = m_bLoaded = m_bShown = false;
    for (HOBJECT& h : m_hSprites) {
        if (h) Engine.DeleteObject(h);
        h = nullptr;
    }
    m_vSun = Vec3{};
}

void ELensFlare::Show() {
    for (HOBJECT h : m_hSprites)
        if (h) Engine.SetObjectFlags(h, OF_VISIBLE, 0xFFFFFFFF);
    m_bShown = true;
}

void ELensFlare::Hide() {
    for (HOBJECT h : m_hSprites)
        if (h) Engine.SetObjectFlags(h, 0, 0xFFFFFFFF);
    m_bShown = false;
}

void ELensFlare::Update() {
    NoteCall("ELensFlare::Update");
    if (!m_bLoaded) return;
    Vec3 sun{};
    Env.GetLensFlareDirection(&sun);
    const float sunLength = Length(sun);
    m_vSun = sunLength > 0 ? sun / sunLength : sun;
    if (!m_bReady) return;
    Camera.GetRotation(&m_CameraRotation);
    Camera.GetPosition(&m_vCameraPosition);
    Camera.GetDirection(&m_vCameraForward);
    const Vec3& s = m_vSun;
    const Vec3& f = m_vCameraForward;
    const Vec3& p = m_vCameraPosition;

    // The camera must face the sun (S . F below 0); a broken direction fails too.
    if (!(Length(s + f) < std::sqrt(LengthSq(s) + LengthSq(f)))) {
        if (m_bShown) Hide();
        return;
    }

    // How far the sun lies from the view's centre, sideways and up or down.
    m_fSinH = SineOf(s.z * f.x - f.z * s.x, std::sqrt(s.x * s.x + s.z * s.z), std::sqrt(f.x * f.x + f.z * f.z));
    m_fSinV = SineOf(s.y * f.x - f.y * s.x, std::sqrt(s.x * s.x + s.y * s.y), std::sqrt(f.x * f.x + f.y * f.y));
    const float v = kCone - std::sqrt(m_fSinV * m_fSinV + m_fSinH * m_fSinH);
    if (v <= 0) {
        if (m_bShown) Hide();
        return;
    }
    const float strength = v / kCone;

    m_fOcclusionTimer -= Engine.GetFrameTime();
    if (m_fOcclusionTimer <= 0) {
        m_fOcclusionTimer = kOcclusionPeriod;
        const Vec3 towardsSun = p - s * kSunDistance;
        m_bOccluded = IntersectSegment.FirstHit(p, towardsSun, {.m_pFilter = FilterExcludePlayer}).m_bHit;
    }
    if (m_bOccluded) {
        if (m_bShown) Hide();
        return;
    }
    if (!m_bShown) Show();

    // The sprites string out along the line from the sun point towards the
    // view point; those before the sun point on the far side of it.
    const Vec3 sunPoint = p - s * kSunPoint;
    const Vec3 viewPoint = p + f * kSunPoint;
    const Vec3 step = (viewPoint - sunPoint) * kAxisStep;
    for (int i = 0; i < kSprites; ++i) {
        if (!m_hSprites[i]) continue;
        Vec3 at = sunPoint;
        if (i < kGlow) at = sunPoint - step * m_fAxis[i];
        else if (i > kGlow && i < kHalo) at = sunPoint + step * m_fAxis[i];
        Engine.SetObjectPosition(m_hSprites[i], &at);
    }
    if (HOBJECT glow = m_hSprites[kGlow]) {
        const Vec3 out = sunPoint - p;
        const float distance = Length(out);
        if (distance > 0) {
            const Vec3 at = p + out / distance * (distance * kGlowDistance);
            Engine.SetObjectPosition(glow, &at);
        }
    }

    for (int i = 0; i < kHalo; ++i) {
        if (!m_hSprites[i]) continue;
        const float b = std::sqrt(std::sqrt(strength * m_fBrightness[i]));
        Engine.SetSpriteColor(m_hSprites[i], b, b, b, b);
    }
    if (HOBJECT halo = m_hSprites[kHalo]) {
        Engine.SetObjectFlags(halo, OF_VISIBLE, 0xFFFFFFFF);
        const float e = strength * m_fBrightness[kHalo];
        Engine.SetSpriteColor(halo, e * e, e, e, e);
    }
}
