// ERenderer: the renderer's frame, its passes and the texture registry. A
// stand-in doing the least until the renderer is built: it draws nothing and
// loads no texture.
#pragma once

class ERenderer {
public:
    virtual ~ERenderer() = default;

    void Init() {}
    void Shutdown() {}
    void Update() {}
    void PreRenderScene() {}
    void RenderScene() {}
    void OnEnterWorld() {}
    void DeleteAllTextures() {}
    int GetTextureID(const char* /*name*/) { return 0; }   // loads it on first use; 0 = none
    void SetTexture(int /*stage*/, int /*id*/) {}

    int m_nTextures = 0;   // loaded textures, restarted at each world switch
};

inline ERenderer Renderer;
