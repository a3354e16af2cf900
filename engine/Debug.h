// Debug: the engine's diagnostics. Video memory through the platform's driver
// query, per-frame polygon and subset counters that the render passes fill,
// three text overlays (video memory, polygon statistics, the lights of the
// object under the view centre), profiling start times, and the hooks every
// component calls around its tagged allocations.
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "render/ERect.h"

#include <cstdint>
#include <string>
#include <vector>

// The polygon statistics of one frame. The renderer clears them when a scene
// starts; the passes add to them only while "PrintPolygonCount" is on.
struct PolygonStats {
    int64_t visibleMeshPolygons = 0;
    int64_t renderedMeshPolygons = 0;
    int64_t visibleShadowPolygons = 0;
    int64_t switchedSubsets = 0;
    int64_t subsetsBelow100 = 0;    // fewer than 100 faces
    int64_t subsetsBelow500 = 0;    // 100-499
    int64_t subsetsBelow1000 = 0;   // 500-999; larger ones only count as switched
    int64_t techniqueSwitches = 0;
};

// The class and its one global object share the name (`Debug.Drop`); say
// `class Debug` where the type itself is meant.
class Debug {
public:
    static constexpr int kTimers = 512;
    static constexpr int kMemoryCategories = 10;
    static constexpr int kCategoryPostProcess = 1;     // post-processing surfaces
    static constexpr int kCategoryRenderTargets = 2;   // sky and projector targets
    static constexpr int kMaxListedLights = 128;
    static constexpr float kViewRayLength = 40000.0f;
    static constexpr uint32_t kAutomaticLightSource = 0x20000000;   // flag2: lit like the ground
    static constexpr const char* kCrosshairTexture = "celownik.tga";

    static constexpr uint32_t kShadowColor = 0xFF000000;
    static constexpr uint32_t kVideoMemoryColor = 0xFFD0D0FF;
    static constexpr uint32_t kStatsColor = 0xFFFFFFD0;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;
    static constexpr uint32_t kLightLineColor = 0xFFFFFF69;

    virtual ~Debug() = default;
    // Back to the state at start: no crosshair, every count and time zero.
    void Reset();

    // --- video memory ---
    // Free and total local video memory in bytes, as the graphics driver says
    // (the total falls back to the video-memory setting; the free amount to
    // the total, and then it is not known).
    uint64_t GetFreeVideoMemory();
    uint64_t GetTotalVideoMemory();
    bool IsFreeVideoMemoryKnown();
    // The free amount at start; taken once after the device is made.
    void InitVideoMemory();
    // Bracket the making of a device resource: what the free amount fell by is
    // added to the category's counter.
    void BeginVideoMemoryCount(int category);
    void EndVideoMemoryCount();
    int64_t GetVideoMemoryCounter(int category) const;

    // --- world ---
    void OnEnterWorld();   // the crosshair quad of the lights overlay
    void OnExitWorld();

    // --- profiling ---
    // Stores the engine clock's absolute time as start time `index` (0..511;
    // others are ignored).
    void StartTimer(int index);
    float GetTimerStart(int index) const;

    // Called right after each tagged allocation and before each tagged release.
    // They record nothing: an allocation tracker hooks in here. An allocation
    // names itself to the call observer.
    void TrackAllocation(const char* /*tag*/) { NoteCall("Debug::TrackAllocation"); }
    void TrackRelease(const char* /*tag*/) {}
    void Drop() {}     // the console's "DropDebug"; it does nothing
    void Render() {}   // "SystemDebug"; it draws nothing

    // --- polygon statistics (the render passes) ---
    void ResetPolygonStats() { m_Polygons = {}; }
    void AddVisibleMeshPolygons(int64_t n);
    void AddVisibleShadowPolygons(int64_t n);
    // A drawn mesh subset: one more switched subset, its faces rendered and
    // counted in its size bucket.
    void CountSubset(int64_t faces);
    void CountTechniqueSwitch();
    const PolygonStats& GetPolygonStats() const { return m_Polygons; }

    // --- overlays ---
    struct Line {
        std::string text;
        uint32_t color = kWhite;
        float indent = 0;   // layout units from the overlay's x
    };
    std::vector<Line> VideoMemoryStatsLines();
    std::vector<Line> PolygonStatsLines() const;
    // What the lights overlay shows of the object under the view centre (the
    // first object the segment query meets along the view, players left out,
    // line of sight on): its lines (the first always "Total lights
    // rendered"), and, for a hit mesh, the object and the lights (in slot
    // order) that light it.
    struct LightsReport {
        std::vector<Line> lines;
        HOBJECT object = nullptr;
        std::vector<HOBJECT> lights;
    };
    LightsReport DebugLightsReport();

    // Right-aligned at x 504, from y 260 ("DebugVM").
    void RenderVideoMemoryStats();
    // Right-aligned at x 504, from y 390 ("PrintPolygonCount").
    void RenderPolygonStats();
    // Left-aligned at x 520, from y 260, with the crosshair and a line from
    // each listed light to the object ("DebugLights").
    void RenderDebugLights();

    const ERect& GetCrosshair() const { return m_Crosshair; }

private:
    void DrawLines(const std::vector<Line>& lines, float x, float y, bool alignRight) const;
    void DrawLightLines(const LightsReport& report) const;

    ERect m_Crosshair;
    float m_fTimerStart[kTimers] = {};
    uint64_t m_nFreeAtStart = 0;
    int64_t m_nVideoMemory[kMemoryCategories] = {};
    int m_iCategory = 0;
    uint64_t m_nFreeAtCategoryStart = 0;
    PolygonStats m_Polygons;
};

extern class Debug Debug;
