// ELaserMgr: visible laser beams, glowing bars between two points with a haze
// of flickering dust specks along each. Callers add a beam, move its ends each
// frame and remove it; the geometry is rebuilt every frame. It tests nothing
// against the world: the caller decides where a beam ends.
#pragma once
#include "platform/gfx/Device.h"
#include "platform/math/Math.h"
#include "render/Vertices.h"

#include <cstdint>

// One beam.
struct strLaser {
    bool used = false;
    int32_t index = 0;       // the slot's own index
    uint32_t colour = 0;     // 0x00RRGGBB
    bool flag = false;       // the caller's; changes nothing
    Vec3 start{}, end{};
    Vec3 side{};             // right axis of the beam's direction
};

class ELaserMgr {
public:
    static constexpr int kMaxLasers = 256;       // an index of this or more is no beam
    static constexpr int kMaxDust = 4095;        // specks a frame
    static constexpr int kBeamVertices = 12;
    using Vertex = SpriteVertex;   // drawn with kSpriteVertexFVF

    ELaserMgr();
    // Every slot free, no buffers (tests).
    void Reset();

    // The first free slot takes the beam; kMaxLasers when every slot is used.
    int AddLaser(const Vec3& start, const Vec3& end, uint32_t colour, bool flag = false);
    // New end points; an index outside the table does nothing.
    void SetLaser(int index, const Vec3& start, const Vec3& end);
    void RemoveLaser(int index);
    void RemoveAll();
    // The beam of a slot; a free beam for an index outside the table.
    strLaser GetBeam(int index) const { return index >= 0 && index < kMaxLasers ? m_Lasers[index] : strLaser{}; }

    void Init();      // world entry: texture ids and buffers
    void Release();   // world exit
    void Update();    // each frame: beams, dust
    void Render();    // inside the scene, after the sprites
    // One dust speck; true when the table is full.
    bool AddDust(const Vec3& position, uint32_t colour);

    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pBeamVB;
    int m_nBeamTexture = 0;
    int m_nBeams = 0;        // beams written this frame
    strLaser m_Lasers[kMaxLasers];
    Vec3 m_DustPositions[kMaxDust + 1];
    uint32_t m_DustColours[kMaxDust + 1] = {};
    int m_nDust = 0;
    int m_nDustTexture = 0;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pDustVB;

private:
    void BuildBeams();    // every used slot into the beam buffer
    void ScatterDust();   // the specks along every used slot
    void BuildDust();     // the specks into the dust buffer, facing the camera
};

extern ELaserMgr LaserMgr;
