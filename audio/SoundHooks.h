// What the sound manager asks of the engine and of the level scripts: the
// engine's pending request to stop the running cutscene, the level clock and
// the current level's echo option ("poglos"). The answers come through this
// seam so the audio code builds before those parts exist; until they are
// wired the answers are "no request", 0 seconds and "no echo".
#pragma once
#include <functional>

namespace SoundHooks {

// The engine's stop-cutscene request (its m_bSkipping): while it is pending
// no new sound is created or started.
bool SkipRequested();
// The engine's level clock, seconds since the world's first update; stamps
// the waves of the sound cache.
double LevelTime();
// The current level record has its "poglos" option: sounds are loaded from
// their "_echo.wav" variant where one exists.
bool LevelEcho();
// The engine's allocation-tracking hook (Debug), told "Mp3Lib" when a music
// player is made or deleted.
void TrackAllocation(const char* tag);

// Wiring: the engine and the level scripts (and tests) install their answers;
// an empty function restores the default.
void SetSkipRequestedSource(std::function<bool()> source);
void SetLevelTimeSource(std::function<double()> source);
void SetLevelEchoSource(std::function<bool()> source);
void SetTrackAllocationSink(std::function<void(const char*)> sink);
// All four back to their defaults.
void ResetSources();

} // namespace SoundHooks
