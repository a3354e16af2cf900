// The audio seam's answers: defaults until the engine and the level scripts
// install their own.
#include "audio/SoundHooks.h"

namespace SoundHooks {
namespace {

// Holds one replaceable function per question, which the getters call when it is set and the
// setters swap at run time.
std::function<bool()> g_skipRequested;
std::function<double()> g_levelTime;
std::function<bool()> g_levelEcho;
std::function<void(const char*)> g_trackAllocation;

} // namespace

// The test comes first because calling an empty std::function throws.
bool SkipRequested() { return g_skipRequested ? g_skipRequested() : false; }
double LevelTime() { return g_levelTime ? g_levelTime() : 0.0; }
bool LevelEcho() { return g_levelEcho ? g_levelEcho() : false; }

void TrackAllocation(const char* tag) {
    if (g_trackAllocation) g_trackAllocation(tag);
}

// Moved in without a check, since an empty source is the way back to the default answer.
void SetSkipRequestedSource(std::function<bool()> source) { g_skipRequested = std::move(source); }
void SetLevelTimeSource(std::function<double()> source) { g_levelTime = std::move(source); }
void SetLevelEchoSource(std::function<bool()> source) { g_levelEcho = std::move(source); }
void SetTrackAllocationSink(std::function<void(const char*)> sink) { g_trackAllocation = std::move(sink); }

// Also drops whatever the installed functions had captured.
void ResetSources() {
    g_skipRequested = nullptr;
    g_levelTime = nullptr;
    g_levelEcho = nullptr;
    g_trackAllocation = nullptr;
}

} // namespace SoundHooks
