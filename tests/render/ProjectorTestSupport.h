// A projector placed by hand in a light slot for the renderer's tests, with
// its payload, its lit objects and their lit tables.
#pragma once
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/EProjector.h"
#include "engine/LightTables.h"
#include "objects/EEngineObject.h"
#include "tests/render/SceneTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace projectortest {

struct Placement {
    Vec3 position{0, 600, 0};
    Vec3 direction{0, -1, 0};
    float cone = kPi / 2;
    float range = 1500;
    float power = 2;
};

// Light slot n as a projector in view and on, throwing the texture, lighting
// the objects listed.
inline ObjectSlot& PlaceProjector(int n, EProjector& payload, const char* texture, const std::vector<HOBJECT>& lit,
                                  const Placement& at = {}) {
    ObjectSlot& s = Engine.Objects()[kLightSlotsFirst + n];
    FreeLitTables(&s);
    s = ObjectSlot{};
    s.m_bUsed = 1;
    s.m_nIndex = kLightSlotsFirst + n;
    s.m_nType = OT_PROJECTOR;
    s.m_bVisible = s.m_bLightOn = s.m_bHasLitList = 1;
    s.m_nFlags = OF_VISIBLE;
    std::snprintf(s.m_szName, sizeof s.m_szName, "projector%d", n);
    s.pObject = &payload;
    s.m_vPosition = at.position;
    s.m_Rotation.SetDirection(at.direction);
    s.m_fCone = at.cone;
    s.m_fRange = at.range;
    s.m_fPower = at.power;
    s.m_fSurfaceDistance = 1;
    s.m_vDiffuse = {1, 1, 1};
    s.m_nLitCount = int32_t(lit.size());
    for (size_t k = 0; k < lit.size(); ++k) s.m_LitObjects[k] = lit[k];
    g_nLightSlotsEnd = std::max(g_nLightSlotsEnd, kLightSlotsFirst + n + 1);
    payload.Create(&s, texture);
    EngineObject.UpdateLitTables(&s);
    return s;
}

// Lets the projector's targets and tables go and empties its slot.
inline void RemoveProjector(ObjectSlot& s) {
    if (s.m_nType == OT_PROJECTOR && s.pObject) static_cast<EProjector*>(s.pObject)->Destroy();
    FreeLitTables(&s);
    s = ObjectSlot{};
}

// A 32-bit Targa picture (top-left origin) of a window cross: white cells,
// black bars an eighth of the side wide through the middle.
inline std::string CrossTga(int side) {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {side & 255, side >> 8, side & 255, side >> 8, 32, 8 | 0x20}) b.push_back(char(v));
    const int barFrom = side / 2 - side / 16, barTo = side / 2 + side / 16;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool bar = (x >= barFrom && x < barTo) || (y >= barFrom && y < barTo);
            const char level = bar ? char(0) : char(255);
            b += {level, level, level, char(255)};
        }
    return b;
}

// The projector pictures' room: a white floor "models/floor.x", a tall white
// box "models/box.x" to stand in one cell, the window cross "okno.tga" and
// the projector's effect.
inline void WriteCrossProjectorRoom(scenetest::RenderTree& tree) {
    scenetest::WriteWhiteFloorAndBoxTextures(tree);
    tree.Write("textures/okno.tga", CrossTga(64));
    tree.Write("fx/projector.fx", scenetest::SourceDataFile("fx/projector.fx"));
    tree.Write("models/floor.x", scenetest::QuadX(3000, "floor.tga"));
    tree.Write("models/box.x", scenetest::BoxX({-50, 0, -50}, {50, 200, 50}));
}

} // namespace projectortest
