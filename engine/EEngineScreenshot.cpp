// The screenshot key's picture. (Still the least: the request is counted.)
#include "engine/EEngine.h"

#include "base/CallNotes.h"

void EEngine::SaveScreenshot() {
    NoteCall("EEngine::SaveScreenshot");
    ++m_nScreenshots;
}
