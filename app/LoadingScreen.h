// The loading screen the console draws by itself while a world loads, with its
// own scene and present: one of the level's eight pictures, changing at most
// twice a second, and a progress bar in a thin frame near the bottom. Each
// picture is read and scaled the first time its turn comes: a short load
// shows only the first few, and scaling all eight up front took a good
// share of a small world's start.
#pragma once
#include "platform/gfx/Resources.h"
#include "render/ERect.h"
#include "render/ESurface.h"
#include "render/Vertices.h"

#include <cstdint>

class LoadingScreen {
public:
    static constexpr int kPictures = 8;
    static constexpr int kPictureNameBytes = 128;   // as the level record keeps them
    // Units kept for the loading steps that are not meshes: 21 + 3 x 100.
    static constexpr uint32_t kReservedUnits = 321;
    static constexpr double kRedrawSeconds = 0.5;
    static constexpr int kLineBytes = 256;   // world-file lines are read this long
    static constexpr uint32_t kFrameColor = 0xff043353;
    static constexpr uint32_t kBarColor = 0xffffffff;
    static constexpr const char* kBarTexture = "hud_progress_bar.tga";
    static constexpr const char* kFrameTag = "ProgressBarVB";
    // Layout in 1024 x 768 units: the frame's corners, then the bar.
    static constexpr float kFrameLeft = 298, kFrameTop = 718, kFrameRight = 726, kFrameBottom = 726;
    static constexpr float kBarLeft = 300, kBarTop = 720, kBarWidth = 424, kBarBottom = 724;

    using FrameVertex = LineVertex;
    static constexpr uint32_t kFrameFVF = kLineVertexFVF;
    static constexpr int kFrameVertices = 8;   // four lines

    LoadingScreen() = default;
    LoadingScreen(const LoadingScreen&) = delete;
    LoadingScreen& operator=(const LoadingScreen&) = delete;

    // No block and nothing held (the console's engine start step).
    void Clear();
    // Starts the screen for a world: sizes the bar by the world file's "mesh"
    // lines, takes the current level's picture names and the screen size the
    // pictures are scaled to, and draws the first frame. A world file that
    // cannot be opened leaves no block.
    void Begin(const char* worldFile);
    void End();
    void AddTotal(uint32_t units);
    // Adds done units; while a block runs the screen is redrawn (throttled).
    void AddProgress(uint32_t units);
    // One more mesh made; redraws when the mesh step (eighths) changes.
    void CountLoadedMesh();
    // One frame of the screen, at most every half second of the engine clock.
    void Render();

    bool IsActive() const { return m_bActive; }
    uint32_t GetTotal() const { return m_nTotal; }
    uint32_t GetDone() const { return m_nDone; }
    uint32_t GetExpectedMeshes() const { return m_nExpectedMeshes; }
    uint32_t GetLoadedMeshes() const { return m_nLoadedMeshes; }
    int GetStep() const { return m_iStep; }
    // The picture shown by the last drawing (advanced before each drawing).
    int GetPictureIndex() const { return m_iPicture; }
    // done / total, within 0..1.
    float GetFraction() const;
    const plat::gfx::VertexBuffer* GetFrameBuffer() const { return m_pFrameVB.Get(); }
    const ERect& GetBar() const { return m_Bar; }
    // A picture once its turn has come in the block (nothing before, or when
    // its file could not be read).
    const ESurface& GetPicture(int i) const { return m_Pictures[i]; }

private:
    bool HeldBack() const;   // the cases in which nothing is drawn at all
    bool CreateFrame();
    void DrawFrameAndBar();
    // Reads and scales a picture at its first turn in the block; a picture
    // that fails is not tried again until the next block.
    void LoadPictureOnce(int i);

    bool m_bActive = false;
    uint32_t m_nTotal = 0;
    uint32_t m_nDone = 0;
    uint32_t m_nExpectedMeshes = 0;
    uint32_t m_nLoadedMeshes = 0;
    int m_iStep = -1;
    double m_fLastDrawTime = 0;
    int m_iPicture = kPictures - 1;   // the first drawing advances to picture 0
    ESurface m_Pictures[kPictures];
    char m_PictureNames[kPictures][kPictureNameBytes] = {};
    bool m_bPictureTried[kPictures] = {};
    int m_iPictureWidth = 0, m_iPictureHeight = 0;
    ERect m_Bar;
    plat::gfx::Ref<plat::gfx::VertexBuffer> m_pFrameVB;
};
