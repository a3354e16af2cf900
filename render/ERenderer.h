// Stand-in, doing the least: the texture-registry part of the renderer as the
// static meshes call it. Every texture is "no texture" (id 0) and no record
// exists; the texture registry replaces this file, keeping these calls.
#pragma once

class EMesh;

// The texture record: only the material flags a mesh reads to mark its subsets
// for the special passes.
struct strtexture {
    int id = 0;
    bool m_bTransparent = false;
    bool m_bTranslucent = false;
    bool m_bAdditive = false;
    bool m_bStain = false;
    bool m_bWater = false;
    bool m_bDoNotRender = false;
};

class ERenderer {
public:
    virtual ~ERenderer() = default;

    int GetTextureID(const char* /*name*/, bool = false, bool = false, bool = false) { return 0; }
    strtexture* GetTextureByID(unsigned /*id*/) { return nullptr; }
    int CreateTextureForMesh(const char* /*name*/, EMesh* /*mesh*/, unsigned /*subset*/) { return 0; }
    void UnlinkMesh(EMesh* /*mesh*/) {}
};

extern ERenderer Renderer;
