// How much video memory the graphics adapter has and how much is free. The
// OpenGL driver is asked where it answers (NVIDIA's and AMD's memory queries,
// Mesa's renderer query under GLX); what it does not answer comes from a
// setting. Callable before the game's graphics device exists: with no OpenGL
// context current, a short-lived hidden one is made for the question.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

struct VideoMemoryInfo {
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    bool totalKnown = false;   // the driver said
    bool freeKnown = false;
};

// Total local video memory in bytes. The driver is asked once; what it cannot
// tell comes from the setting (or, when it tells only the free amount, that
// amount if it is larger).
uint64_t TotalVideoMemory();
// Free local video memory in bytes, asked anew each time from a driver that
// tells it; otherwise the total (nothing is known to be taken).
uint64_t FreeVideoMemory();
// Whether the driver tells the free amount (asked once when not asked yet);
// when it does not, FreeVideoMemory is only the total.
bool FreeVideoMemoryKnown();

// The amount used when the driver does not tell (256 MiB until set).
constexpr uint64_t kDefaultVideoMemorySetting = 256ull << 20;
void SetVideoMemorySetting(uint64_t bytes);
uint64_t VideoMemorySetting();

// What the driver says, nothing filled in. Asks the current OpenGL context, or
// a probe context when none is current; all unknown without a video driver.
VideoMemoryInfo QueryDriverVideoMemory();

// Replaces the driver query (tests; an empty function restores the driver).
// Also forgets what the driver was found to tell.
using VideoMemoryQuery = std::function<VideoMemoryInfo()>;
void SetVideoMemoryQuery(VideoMemoryQuery query);

} // namespace plat
