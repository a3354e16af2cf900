// Components name themselves when they are called, so the order in which the
// start-up, shutdown, frame, drawing and world switch reach them can be watched.
// Each callee notes itself at the top of its entry; a caller never notes for it.
// Nobody watches in the game, so a note costs one test of a pointer; tests
// install an observer.
#pragma once

using CallObserver = void (*)(const char* call);

// Returns the previous observer; null stops watching.
CallObserver SetCallObserver(CallObserver observer);

namespace callnotes_detail {
extern CallObserver g_observer;
}

inline void NoteCall(const char* call) {
    if (callnotes_detail::g_observer) callnotes_detail::g_observer(call);
}
