// Opady: rain round the camera, in worlds that hold an object named "Rain".
// 640 falling elements in a box round the camera, most of them thin drop
// streaks and up to 119 large sheets that brighten with distance, all drawn
// additively. Each element knows the ground below it and starts again above
// the camera when it lands or drifts out of the box.
#pragma once
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"
#include "render/Vertices.h"

#include <cstdint>

class Opady {
public:
    static constexpr int kElements = 640;
    static constexpr int kMaxSheets = 119;
    using Vertex = SpriteVertex;   // drawn with kSpriteVertexFVF
    struct Element {
        Vec3 position{};
        bool sheet = false;
    };

    Opady() = default;
    virtual ~Opady() = default;
    // Off, no buffers, the constructed spread and fall (tests).
    void Reset() { *this = Opady(); }

    // At the world's 200th frame: on when an object named "Rain" exists.
    void Init();
    void Release();   // world exit
    void Update();    // each game frame
    void Render();    // inside the scene, after the laser beams

    int m_nElements = kElements;
    int m_nSheets = 0;
    int m_nDropQuads = 0, m_nSheetQuads = 0;   // written at the last update
    Vertex m_DropVertices[kElements * 6] = {};
    Vertex m_SheetVertices[(kMaxSheets + 1) * 6] = {};
    Element m_Elements[kElements];
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pDropVB;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pSheetVB;
    int m_nDropTexture = 0, m_nSheetTexture = 0;
    bool m_bEnabled = false;
    float m_fFrameTime = 0;
    float m_fGround[kElements] = {};
    Vec3 m_vSpread{4000.0f, 900.0f, 4000.0f};
    Vec3 m_vFall{0, -932.0f, 0};
    Vec3 m_vCamera{};

private:
    // A new place round the camera copy, its sheet flag and its ground.
    void Respawn(int i, bool first);
    float GroundBelow(const Element& e) const;
    void Fall();          // every element by the frame's fall; re-spawns those out of place
    void BuildDrops();    // drop quads, then into the drop buffer
    void BuildSheets();   // sheet quads, then into the sheet buffer
};

extern class Opady Opady;
