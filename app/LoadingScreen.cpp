// The loading screen: counting the world's meshes, the pictures of the level,
// the progress arithmetic, the half-second throttle and the frame it draws.
#include "app/LoadingScreen.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "engine/DeviceGlobals.h"
#include "engine/LoadTimes.h"
#include "game/CMainGame.h"
#include "level/CutScene.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstring>

using namespace plat::gfx;

static_assert(LoadingScreen::kPictureNameBytes == strai::kTextBytes, "a level's picture names fit whole");

void LoadingScreen::Clear() {
    End();
    m_nTotal = m_nDone = 0;
    m_nExpectedMeshes = m_nLoadedMeshes = 0;
    m_iStep = -1;
    m_fLastDrawTime = 0;
    m_iPicture = kPictures - 1;
}

void LoadingScreen::Begin(const char* worldFile) {
    if (!worldFile) return;
    // A world switched to while the last one was still loading: its block
    // ends here, so nothing of it stays on the screen or in memory.
    if (m_bActive) End();
    loadtimes::Step step(loadtimes::Part::kLoadingScreen);
    m_nExpectedMeshes = m_nLoadedMeshes = 0;
    m_nTotal = kReservedUnits;
    m_nDone = 0;
    m_fLastDrawTime = 0;
    m_iPicture = kPictures - 1;

    // The world loader reports a name that leaves the data tree; here it only
    // means no loading screen.
    if (!plat::IsSafeDataName(worldFile)) return;
    FILE* f = plat::OpenFile(worldFile, "rb");
    if (!f) return;
    char line[kLineBytes + 1];
    while (ReadTextLine(f, line, kLineBytes)) {
        if (IsFirstWord(line, "mesh")) {
            ++m_nExpectedMeshes;
            ++m_nTotal;
        }
    }
    std::fclose(f);
    m_bActive = true;
    m_iStep = -1;

    // The pictures are the level's as the block starts, at the screen size it
    // starts with; each is read when it is first shown.
    const strai* level = GameAI.GetCurrentLevel();
    for (int i = 0; i < kPictures; ++i) {
        CopyText(m_PictureNames[i], sizeof m_PictureNames[i], level ? level->loadingPictures[i] : "");
        m_bPictureTried[i] = false;
    }
    m_iPictureWidth = GameSettings.screenwidth;
    m_iPictureHeight = GameSettings.screenheight;
    // Without the frame there is no bar either: the pictures alone are shown.
    if (CreateFrame()) m_Bar.Create(kBarTexture, 0, 0, 64, 64, kBarColor);
    Render();
}

bool LoadingScreen::CreateFrame() {
    Device* d = g_pD3DInterface;
    if (!d) return false;
    Ref<VertexBuffer> vb;
    if (!Succeeded(d->CreateVertexBuffer(kFrameVertices * sizeof(FrameVertex), kUsageWriteOnly, kFrameFVF,
                                         Pool::Managed, vb)) ||
        !vb)
        return false;
    void* p = nullptr;
    if (!Succeeded(vb->Lock(0, 0, &p, 0)) || !p) return false;
    const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
    const float l = kFrameLeft * sx, t = kFrameTop * sy, r = kFrameRight * sx, b = kFrameBottom * sy;
    const uint32_t c = kFrameColor;
    // Four lines round the bar: top, right, bottom, left.
    const FrameVertex v[kFrameVertices] = {
        {l, t, 0, 0, c}, {r, t, 0, 0, c}, {r, t, 0, 0, c}, {r, b, 0, 0, c},
        {r, b, 0, 0, c}, {l, b, 0, 0, c}, {l, b, 0, 0, c}, {l, t, 0, 0, c},
    };
    std::memcpy(p, v, sizeof v);
    vb->Unlock();
    m_pFrameVB = vb;
    Debug.TrackAllocation(kFrameTag);
    return true;
}

void LoadingScreen::End() {
    if (m_pFrameVB) {
        Debug.TrackRelease(kFrameTag);
        m_pFrameVB.Reset();
    }
    m_Bar.Release();
    m_bActive = false;
    for (int i = 0; i < kPictures; ++i) {
        m_Pictures[i].Release();
        m_PictureNames[i][0] = 0;
        m_bPictureTried[i] = false;
    }
}

void LoadingScreen::LoadPictureOnce(int i) {
    if (m_bPictureTried[i]) return;
    m_bPictureTried[i] = true;
    if (m_PictureNames[i][0]) m_Pictures[i].Load(m_PictureNames[i], m_iPictureWidth, m_iPictureHeight);
}

void LoadingScreen::AddTotal(uint32_t units) { m_nTotal += units; }

void LoadingScreen::AddProgress(uint32_t units) {
    m_nDone += units;
    if (m_bActive) Render();
}

void LoadingScreen::CountLoadedMesh() {
    if (!m_bActive) return;
    ++m_nLoadedMeshes;
    const int64_t step = int64_t(m_nLoadedMeshes) * 8 / (int64_t(m_nExpectedMeshes) + 1);
    if (step == m_iStep) return;
    m_iStep = int(std::clamp<int64_t>(step, 0, kPictures - 1));
    Render();
}

float LoadingScreen::GetFraction() const {
    if (m_nTotal == 0) return 0.0f;
    return std::clamp(float(double(m_nDone) / double(m_nTotal)), 0.0f, 1.0f);
}

bool LoadingScreen::HeldBack() const {
    if (CutScene.IsPlaying() || !m_bActive) return true;
    // A session host of game mode 0 waits at world frame 150 behind its own
    // connecting screen until the match starts.
    return !Multi.IsSinglePlayer() && Multi.GameMode() == 0 && Multi.IsMatchWaiting() && MainGame.WorldFrame() == 150;
}

void LoadingScreen::Render() {
    if (HeldBack()) return;
    Device* d = g_pD3DInterface;
    if (d) d->SetRenderState(RenderState::MultisampleAntialias, 0);
    const double now = plat::PerfSeconds();
    if (now - m_fLastDrawTime < kRedrawSeconds) return;
    m_fLastDrawTime = now;
    m_iPicture = m_iPicture >= kPictures - 1 ? 0 : m_iPicture + 1;
    if (!d) return;
    loadtimes::Step step(loadtimes::Part::kLoadingScreen);
    LoadPictureOnce(m_iPicture);

    d->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0);
    d->BeginScene();
    m_Pictures[m_iPicture].DrawAt(0, 0);
    DrawFrameAndBar();
    d->EndScene();
    d->Present();
}

void LoadingScreen::DrawFrameAndBar() {
    Device& d = *g_pD3DInterface;
    const uint32_t lighting = d.GetRenderState(RenderState::Lighting);
    const uint32_t fog = d.GetRenderState(RenderState::FogEnable);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::FogEnable, 0);
    d.SetTransform(TransformState::World, Matrix4{});
    if (m_pFrameVB) {
        d.SetTexture(0, nullptr);
        d.SetProgram(nullptr);
        d.SetFVF(kFrameFVF);
        d.SetStreamSource(0, m_pFrameVB.Get(), 0, sizeof(FrameVertex));
        d.DrawPrimitive(PrimitiveType::LineList, 0, kFrameVertices / 2);
    }
    m_nDone = std::min(m_nDone, m_nTotal);
    if (m_Bar.IsCreated()) {
        const float sx = GameSettings.m_fScaleX, sy = GameSettings.m_fScaleY;
        m_Bar.SetRect(kBarLeft * sx, kBarTop * sy, (kBarLeft + GetFraction() * kBarWidth) * sx, kBarBottom * sy);
        m_Bar.SetColor(kBarColor);
        m_Bar.SetRenderStates(false);
        m_Bar.Render();
        m_Bar.RestoreRenderStates();
    }
    d.SetRenderState(RenderState::Lighting, lighting);
    d.SetRenderState(RenderState::FogEnable, fog);
}
