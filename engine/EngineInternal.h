// What the engine floor's own files share of the engine object beyond its
// public face: the focus manager takes and gives back the mouse.
#pragma once
#include "engine/EEngine.h"

struct EngineInternal {
    static void InitMouse() { Engine.InitMouse(); }
    static void ReleaseMouse() { Engine.ReleaseMouse(); }
};
