// The engine names each call it makes into another component while it starts,
// shuts down, runs a frame, draws or switches worlds, so the order of those calls
// can be watched. Nobody watches in the game; tests install an observer.
#pragma once

using CallObserver = void (*)(const char* call);

// Returns the previous observer; null stops watching.
CallObserver SetCallObserver(CallObserver observer);
void NoteCall(const char* call);
