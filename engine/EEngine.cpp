// The engine object: for now only the world request.
#include "engine/EEngine.h"

#include "app/TextUtils.h"

EEngine Engine;

void EEngine::StartWorld(const char* fileName) {
    CopyText(m_WorldToStart, sizeof m_WorldToStart, fileName);
    m_bWorldReady = false;
    m_bSwitchingWorld = true;
}
