// ESurface: a picture in a system-memory surface of the back buffer's format,
// copied 1:1 onto the back buffer (loading and chapter screens, menu pictures,
// saved-game thumbnails). Being in system memory it survives device loss.
#pragma once
#include "platform/gfx/Resources.h"
#include "platform/gfx/TextureFiles.h"

class ESurface {
public:
    ESurface() = default;
    virtual ~ESurface() = default;   // the surface reference goes with the object
    ESurface(const ESurface&) = delete;
    ESurface& operator=(const ESurface&) = delete;

    void Release();
    // The picture scaled to width x height; 0, or -1 on any failure (a refused
    // file name is written to "!error.txt"). A failed load leaves no surface.
    int Load(const char* file, int width, int height);
    // Writes the surface as a Windows bitmap; prints "Save OK" or "Save failed"
    // and says which (false too when there is no surface).
    bool Save(const char* file);
    void DrawAt(int x, int y);
    // Copies the given surface, or this one for null, to the back buffer at the
    // destination point, clipped to the back buffer.
    void Draw(plat::gfx::Surface* surface = nullptr);

    plat::gfx::Surface* GetSurface() const { return m_pSurface.Get(); }
    const plat::gfx::Rect& GetSourceRect() const { return m_SrcRect; }
    const plat::gfx::ImageInfo& GetImageInfo() const { return m_Info; }

private:
    plat::gfx::Ref<plat::gfx::Surface> m_pSurface;
    plat::gfx::ImageInfo m_Info;
    plat::gfx::Rect m_SrcRect{0, 0, 256, 256};
    plat::gfx::Point m_DestPoint{0, 0};
};
