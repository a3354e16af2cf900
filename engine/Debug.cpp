// The diagnostics object: video-memory counts, polygon statistics, profiling
// start times and the three text overlays.
#include "engine/Debug.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/DebugLines.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/ObjectFilters.h"
#include "platform/Clock.h"
#include "platform/VideoMemory.h"
#include "platform/gfx/Device.h"
#include "render/EFont.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace plat::gfx;

// Gathers figures while the engine runs and turns them into overlay text on request. Memory
// brackets and the render passes add to the counters; each overlay then builds a list of Line
// values from them, and DrawLines puts the list on the screen. The lights overlay keeps no counts:
// it casts a ray from the camera and searches the light slots at each call. InitVideoMemory has to
// run before the first memory overlay, and OnEnterWorld before the lights overlay can show its
// crosshair.
class Debug Debug;

namespace {

constexpr float kLineSpacing = 20.0f;   // layout units between overlay lines
constexpr float kStatsX = 504.0f;       // right edge of the memory and polygon overlays
constexpr float kLightsX = 520.0f;      // left edge of the lights overlay
constexpr float kLightListIndent = 32.0f;
constexpr float kLightLineLift = 8.0f;  // the line ends this far above the object's origin

// The attribute has the compiler check the values against the format string, as it does for
// printf.
Debug::Line MakeLine(uint32_t color, const char* format, ...) __attribute__((format(printf, 2, 3)));
Debug::Line MakeLine(uint32_t color, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 255 characters and ends it with a null, so an overlong name
    // shortens the line instead of overrunning the buffer.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return Debug::Line{text, color, 0.0f};
}

// A range shown as a whole number; data may hold anything a float can.
long long WholeNumber(float value) {
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    // Casting a float outside the integer's range is undefined, so 1e20 gives 0 too, while 350.7
    // becomes 350.
    if (!(value > -1e15f && value < 1e15f)) return 0;
    return static_cast<long long>(value);
}

// count as a share of all, in whole per cent; 0 when there is nothing.
long long Percent(int64_t count, int64_t all) { return all > 0 ? static_cast<long long>(count * 100 / all) : 0; }

bool InLitList(const ObjectSlot& light, HOBJECT object) {
    // The clamp keeps the search inside the array even if the slot holds a negative or oversized
    // count.
    const int n = std::clamp(light.m_nLitCount, 0, MAX_LIT_OBJECTS);
    return std::find(light.m_LitObjects, light.m_LitObjects + n, object) != light.m_LitObjects + n;
}

} // namespace

// Also forgets the free amount at start, from which the memory overlay measures what is taken, so
// InitVideoMemory must run again afterwards.
void Debug::Reset() {
    m_Crosshair.Release();
    std::fill(std::begin(m_fTimerStart), std::end(m_fTimerStart), 0.0f);
    m_nFreeAtStart = 0;
    std::fill(std::begin(m_nVideoMemory), std::end(m_nVideoMemory), 0);
    m_iCategory = 0;
    m_nFreeAtCategoryStart = 0;
    m_Polygons = {};
}

// ---- video memory ------------------------------------------------------------

uint64_t Debug::GetFreeVideoMemory() { return plat::FreeVideoMemory(); }

uint64_t Debug::GetTotalVideoMemory() { return plat::TotalVideoMemory(); }

bool Debug::IsFreeVideoMemoryKnown() { return plat::FreeVideoMemoryKnown(); }

void Debug::InitVideoMemory() { m_nFreeAtStart = GetFreeVideoMemory(); }

// There is one open bracket at a time: a second Begin before the End replaces both the category
// and the starting amount, so brackets must not be nested.
void Debug::BeginVideoMemoryCount(int category) {
    m_iCategory = category;
    m_nFreeAtCategoryStart = GetFreeVideoMemory();
}

void Debug::EndVideoMemoryCount() {
    // Begin stores any category unchecked; this test keeps a bad one from indexing outside the
    // counters.
    if (m_iCategory < 0 || m_iCategory >= kMemoryCategories) return;
    // Both amounts become signed before the subtraction, because free memory may also have grown.
    // Going from 500 to 480 bytes free adds 20; going from 480 to 500 takes 20 away.
    m_nVideoMemory[m_iCategory] += int64_t(m_nFreeAtCategoryStart) - int64_t(GetFreeVideoMemory());
}

int64_t Debug::GetVideoMemoryCounter(int category) const {
    return category >= 0 && category < kMemoryCategories ? m_nVideoMemory[category] : 0;
}

// ---- world and profiling -------------------------------------------------------

void Debug::OnEnterWorld() {
    NoteCall("Debug::OnEnterWorld");
    // A square of 24 horizontal units round the screen's centre.
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    // The horizontal scale sizes both axes, so the quad stays square when the two scales differ.
    // At scale 1 it spans 500 to 524 across and 372 to 396 down.
    const float half = 12.0f * sx;
    m_Crosshair.Create(kCrosshairTexture, 512.0f * sx - half, 384.0f * sy - half, 512.0f * sx + half,
                       384.0f * sy + half, kWhite);
}

void Debug::OnExitWorld() {
    NoteCall("Debug::OnExitWorld");
    m_Crosshair.Release();
}

void Debug::StartTimer(int index) {
    if (index < 0 || index >= kTimers) return;
    m_fTimerStart[index] = float(plat::PerfSeconds());
}

float Debug::GetTimerStart(int index) const { return index >= 0 && index < kTimers ? m_fTimerStart[index] : 0.0f; }

// ---- polygon statistics -----------------------------------------------------------

void Debug::AddVisibleMeshPolygons(int64_t n) {
    if (GameSettings.PrintPolygonCount) m_Polygons.visibleMeshPolygons += n;
}

void Debug::AddVisibleShadowPolygons(int64_t n) {
    if (GameSettings.PrintPolygonCount) m_Polygons.visibleShadowPolygons += n;
}

void Debug::CountSubset(int64_t faces) {
    if (!GameSettings.PrintPolygonCount) return;
    ++m_Polygons.switchedSubsets;
    m_Polygons.renderedMeshPolygons += faces;
    // The chain puts a subset into at most one bucket: 99 faces go to the first, 100 to the
    // second, 999 to the third. With 1000 or more none is raised, and PolygonStatsLines finds
    // those by subtraction.
    if (faces < 100) ++m_Polygons.subsetsBelow100;
    else if (faces < 500) ++m_Polygons.subsetsBelow500;
    else if (faces < 1000) ++m_Polygons.subsetsBelow1000;
}

void Debug::CountTechniqueSwitch() {
    if (GameSettings.PrintPolygonCount) ++m_Polygons.techniqueSwitches;
}

// ---- overlay lines -------------------------------------------------------------------

std::vector<Debug::Line> Debug::VideoMemoryStatsLines() {
    const char* const labels[4] = {"Render targets (sky+projectors)", "Post processing surfaces",
                                   "Other resources (screen+meshes+textures)", "Total video memory taken"};
    std::vector<Line> lines;
    // A driver that does not tell what is free leaves every difference unknown.
    if (!IsFreeVideoMemoryKnown()) {
        for (const char* label : labels) lines.push_back(MakeLine(kVideoMemoryColor, "%s: unknown", label));
        return lines;
    }
    const int64_t taken = int64_t(m_nFreeAtStart) - int64_t(GetFreeVideoMemory());
    const int64_t targets = m_nVideoMemory[kCategoryRenderTargets];
    const int64_t post = m_nVideoMemory[kCategoryPostProcess];
    // The third value is the remainder no category accounts for: with 300 taken, 100 in targets
    // and 50 in post-processing, it is 150. The order must match the labels above.
    const int64_t values[4] = {targets, post, taken - targets - post, taken};
    for (int i = 0; i < 4; ++i)
        lines.push_back(MakeLine(kVideoMemoryColor, "%s: %lld", labels[i], static_cast<long long>(values[i])));
    return lines;
}

std::vector<Debug::Line> Debug::PolygonStatsLines() const {
    const PolygonStats& p = m_Polygons;
    const int64_t s = p.switchedSubsets;
    // The buckets do not overlap, so what is left over is the large subsets: 10 switched with 4, 3
    // and 2 in the buckets leaves 1.
    const int64_t large = s - p.subsetsBelow100 - p.subsetsBelow500 - p.subsetsBelow1000;
    auto ll = [](int64_t v) { return static_cast<long long>(v); };
    const uint32_t c = kStatsColor;
    // The average and the shares are guarded against a frame without subsets. Percentages are cut
    // down to whole numbers, so they may add up to less than 100: three equal shares show 33 each.
    return {
        MakeLine(c, "Visible mesh polygons: %lld", ll(p.visibleMeshPolygons)),
        MakeLine(c, "Rendered mesh polygons: %lld", ll(p.renderedMeshPolygons)),
        MakeLine(c, "Visible mesh shadow polygons: %lld", ll(p.visibleShadowPolygons)),
        MakeLine(c, "Switched subsets: %lld", ll(s)),
        MakeLine(c, "Average faces per subset: %lld", s > 0 ? ll(p.renderedMeshPolygons / s) : 0),
        MakeLine(c, "Subsets with less than 100 faces: %lld (%lld%%)", ll(p.subsetsBelow100),
               Percent(p.subsetsBelow100, s)),
        MakeLine(c, "Subsets 100-499 faces: %lld (%lld%%)", ll(p.subsetsBelow500), Percent(p.subsetsBelow500, s)),
        MakeLine(c, "Subsets 500-999 faces: %lld (%lld%%)", ll(p.subsetsBelow1000), Percent(p.subsetsBelow1000, s)),
        MakeLine(c, "Subsets 1000 faces and above: %lld (%lld%%)", ll(large), Percent(large, s)),
        MakeLine(c, "Technique switches: %lld", ll(p.techniqueSwitches)),
    };
}

Debug::LightsReport Debug::DebugLightsReport() {
    LightsReport r;
    r.lines.push_back(MakeLine(kStatsColor, "Total lights rendered: %i", int(GameSettings.m_nLightsRendered)));
    Vec3 from, forward;
    Camera.GetPosition(&from);
    Camera.GetDirection(&forward);
    const Vec3 to = from + forward * kViewRayLength;
    const SegmentHit hit = IntersectSegment.FirstHit(
        from, to, {.m_pFilter = FilterExcludePlayer, .m_bCanSeeThru = 1, .m_bCoarseFar = 1, .m_fCoarseDistance = 1.0f});
    // From here on, each early return leaves r.object null, which tells RenderDebugLights to draw
    // the total line alone, without crosshair or light lines.
    if (!hit.m_bHit) return r;
    HOBJECT o = hit.m_hObject;
    if (!o || (o->m_nType != OT_MESH && o->m_nType != OT_SKINMESH) || !o->pObject) return r;
    r.object = o;

    // The array sizes serve as print precision, so a name that fills its array without a closing
    // null is not read past its end.
    const int nameBytes = int(sizeof o->m_szName), fileBytes = int(sizeof o->m_szFileName);
    r.lines.push_back(MakeLine(kWhite, "Name: %.*s (radius == %lld)", nameBytes, o->m_szName, WholeNumber(o->m_fRange)));
    r.lines.push_back(MakeLine(kWhite, "%.*s", fileBytes, o->m_szFileName));
    const bool forced = o->pLightControlParams && o->pLightControlParams->enabled != 0;
    r.lines.push_back(MakeLine(kWhite, forced ? "Lights: %i (bForceLightControl)" : "Lights: %i", o->m_nLightPasses));

    // Only the slots from kLightSlotsFirst up to kSpriteSlotsFirst are searched, and the search
    // ends once kMaxListedLights lights are listed.
    for (int i = kLightSlotsFirst; i < kSpriteSlotsFirst && int(r.lights.size()) < kMaxListedLights; ++i) {
        ObjectSlot& s = *Engine.GetObject(i);
        if (!s.m_bUsed || (s.m_nType != OT_LIGHT && s.m_nType != OT_PROJECTOR) || !s.pObject || !s.m_bVisible)
            continue;
        if (!InLitList(s, o)) continue;
        r.lights.push_back(&s);
        Line line = MakeLine(kStatsColor, "%.*s (radius == %lld)", nameBytes, s.m_szName, WholeNumber(s.m_fRange));
        line.indent = kLightListIndent;
        r.lines.push_back(std::move(line));
    }

    if (o->m_nFlags2 & kAutomaticLightSource) {
        const int index = o->m_nLightIndex;
        // The stored index is checked against the same slot range before it is used; one outside
        // it means no light was found.
        if (index < kLightSlotsFirst || index >= kSpriteSlotsFirst) {
            r.lines.push_back(MakeLine(kWhite, "automaticlightsource detected no light!"));
        } else {
            const ObjectSlot& light = *Engine.GetObject(index);
            r.lines.push_back(MakeLine(kWhite, "lits me: %.*s", nameBytes, light.m_szName));
        }
    }
    return r;
}

// ---- drawing -----------------------------------------------------------------------------

void Debug::DrawLines(const std::vector<Line>& lines, float x, float y, bool alignRight) const {
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    // One offset serves both axes, so the shadow falls diagonally whatever the vertical scale.
    const float shadow = 2.0f * sx;
    EFont.SetRenderStates();
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // Layout units are scaled only here. From y 260 the third line (i = 2) lands at 300 times
        // the vertical scale.
        const float lx = (x + l.indent) * sx, ly = (y + kLineSpacing * float(i)) * sy;
        // The shadow goes first so that the coloured text covers it.
        EFont.DrawText(l.text.c_str(), lx + shadow, ly + shadow, kShadowColor, 0, 1.0f, false, alignRight);
        EFont.DrawText(l.text.c_str(), lx, ly, l.color, 0, 1.0f, false, alignRight);
    }
    EFont.RestoreRenderStates();
}

void Debug::RenderVideoMemoryStats() { DrawLines(VideoMemoryStatsLines(), kStatsX, 260.0f, true); }

void Debug::RenderPolygonStats() { DrawLines(PolygonStatsLines(), kStatsX, 390.0f, true); }

void Debug::RenderDebugLights() {
    LightsReport r = DebugLightsReport();
    if (r.object) {
        m_Crosshair.SetRenderStates(false);
        m_Crosshair.Render();
        m_Crosshair.RestoreRenderStates();
        DrawLightLines(r);
    }
    DrawLines(r.lines, kLightsX, 260.0f, false);
}

void Debug::DrawLightLines(const LightsReport& report) const {
    // A missing device is caught here because DrawDebugLines would also return false for it, and
    // that would be printed as a buffer failure.
    if (!g_pD3DInterface || report.lights.empty()) return;
    const Vec3 target = report.object->m_vPosition + Vec3{0, kLightLineLift, 0};
    for (HOBJECT light : report.lights) {
        const DebugLineVertex v[2] = {{light->m_vPosition, kLightLineColor}, {target, kLightLineColor}};
        if (!DrawDebugLines(v, 1)) {
            Console.Print("CreateVertexBuffer failed!");
            // Stopping at the first failure keeps the message to one per overlay drawing rather
            // than one per light.
            return;
        }
    }
}
