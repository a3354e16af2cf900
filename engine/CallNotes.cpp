// The call observer.
#include "engine/CallNotes.h"

namespace {
CallObserver g_observer = nullptr;
}

// Passing the returned pointer back in later reinstates the earlier observer.
CallObserver SetCallObserver(CallObserver observer) {
    CallObserver previous = g_observer;
    g_observer = observer;
    return previous;
}

void NoteCall(const char* call) {
    // Without this test, an unset observer would be called through null.
    if (g_observer) g_observer(call);
}
