// Stand-ins doing the least for the light logic of the object behaviour (lit
// lists and tables, blinking, ground-lit objects). The light pass only keeps its
// share that the in-view verdicts need: the refresh while the view is forced or
// a cutscene plays, and the visibility test of every light and object. This
// file goes once the light logic (EEngineObjectLights.cpp) is in.
#include "engine/EEngine.h"
#include "engine/EEngineObject.h"
#include "engine/GameLinks.h"

void EEngineObject::UpdateLights() {
    if (Engine.m_bCameraForced || GameSide().cutscenePlaying()) m_bRefresh = 1;
    for (int i = 0; i < kSpriteSlotsFirst; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || (h->m_nFlags & OF_FROZEN)) continue;
        h->m_nLightPasses = 0;
        if (h->m_nType == OT_LIGHT || h->m_nType == OT_PROJECTOR)
            TestLightVisibility(h);
        else
            TestObjectVisibility(h);
    }
}

void EEngineObject::RebuildLitList(HOBJECT) {}
void EEngineObject::UpdateLitList(HOBJECT) {}
void EEngineObject::UpdateLitTables(HOBJECT) {}
void EEngineObject::ResolveLightControl(HOBJECT) {}
void EEngineObject::RelightObject(HOBJECT) {}
void EEngineObject::OnObjectMoved(HOBJECT) {}
void EEngineObject::UpdateBlinking(HOBJECT) {}
void EEngineObject::UpdateGroundLight(HOBJECT) {}
