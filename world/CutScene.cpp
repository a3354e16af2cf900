// The cutscene player: only the noted request so far.
#include "world/CutScene.h"

#include "base/TextUtils.h"

class CutScene CutScene;

bool CutScene::StartScene(const char* name) {
    CopyText(m_szLastRequested, sizeof m_szLastRequested, name);
    return false;
}

void CutScene::Reset() { *this = CutScene(); }
