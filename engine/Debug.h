// Debug: the engine's diagnostics (video memory, polygon statistics, profiling,
// allocation tracking). For now only the hooks the console and the engine call
// and the video-memory question of the start-up dialog.
#pragma once
#include <cstdint>

// The class and its one global object share the name (`Debug.Drop`); say
// `class Debug` where the type itself is meant.
class Debug {
public:
    virtual ~Debug() = default;

    void Drop() {}   // the console's "DropDebug" hook; it does nothing

    // Total local video memory in bytes (the start-up dialog's question).
    uint64_t GetTotalVideoMemory();
    uint64_t GetFreeVideoMemory();
    // Notes the free video memory once the device exists.
    void InitVideoMemory() { m_FreeVideoMemoryAtStart = GetFreeVideoMemory(); }
    uint64_t m_FreeVideoMemoryAtStart = 0;
    void StartTimer(int /*timer*/) {}
    void OnEnterWorld() {}
    void OnExitWorld() {}
};

extern class Debug Debug;
