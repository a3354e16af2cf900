// The one call observer.
#include "base/CallNotes.h"

namespace callnotes_detail {
CallObserver g_observer = nullptr;
}

// Handing the returned pointer back later restores the earlier observer, so installations can
// nest.
CallObserver SetCallObserver(CallObserver observer) {
    CallObserver previous = callnotes_detail::g_observer;
    callnotes_detail::g_observer = observer;
    return previous;
}
