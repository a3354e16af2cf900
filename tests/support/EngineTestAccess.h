// The engine's insides for the tests (EEngine befriends it): the state a test
// sets up before a frame, a world switch or a load, or looks at where the
// engine has no query. Everything else goes through the engine's public face.
#pragma once
#include "engine/EEngine.h"

struct EngineTestAccess {
    // ---- State ---------------------------------------------------------------
    static bool& Initialized() { return Engine.m_bInitialized; }
    static bool& WorldLoaded() { return Engine.m_bWorldLoaded; }
    static bool& Quit() { return Engine.m_bQuit; }
    static bool& SwitchingWorld() { return Engine.m_bSwitchingWorld; }
    static char (&WorldToStart())[EEngine::kMaxWorldName + 1] { return Engine.m_WorldToStart; }
    static char (&CurrentWorld())[EEngine::kWorldNameBytes] { return Engine.m_szCurrentWorld; }
    static char (&WorldTitle())[EEngine::kWorldNameBytes] { return Engine.m_szWorldTitle; }
    static bool& CameraForced() { return Engine.m_bCameraForced; }
    static int32_t& FrameNumber() { return Engine.m_nFrame; }
    static float& FrameTime() { return Engine.m_fFrameTime; }
    static bool& FirstUpdateDone() { return Engine.m_bFirstUpdateDone; }
    static float& TotalTime() { return Engine.m_fTotalTime; }
    static bool& Skipping() { return Engine.m_bSkipping; }
    static int32_t& Screenshots() { return Engine.m_nScreenshots; }
    static int32_t& ProjectorDebugLines() { return Engine.m_nProjectorDebugLines; }
};
