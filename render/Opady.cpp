// The rain: its elements, their ground, the drop and sheet geometry, drawing.
#include "render/Opady.h"

#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/Debug.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "engine/ObjectFilters.h"
#include "platform/gfx/SavedStates.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace plat::gfx;

class Opady Opady;

namespace {

constexpr uint32_t kQuadBytes = 6 * sizeof(Opady::Vertex);
constexpr uint32_t kDropBufferBytes = 0x16800;   // every element a drop
constexpr uint32_t kSheetBufferBytes = 0x4380;   // 120 sheets
static_assert(kDropBufferBytes == Opady::kElements * kQuadBytes);
static_assert(kSheetBufferBytes == (Opady::kMaxSheets + 1) * kQuadBytes);
constexpr const char* kMemoryTag = "OpadyVB";

constexpr float kSheetFall = 0.6f;          // sheets drift down slower than drops
constexpr float kGroundProbe = 4524.0f;     // how far below an element the ground is looked for
constexpr float kNoGroundDrop = 340.0f;     // below the camera, when nothing is under an element
constexpr float kSheetSink = 620.0f;        // a sheet ends this far under the ground
constexpr float kDropHeight = 140.0f;
constexpr float kSheetHeight = 1220.0f;
constexpr float kSheetHalfWidth = 620.0f;
constexpr float kSheetFadeStart = 512.0f;   // sheets nearer than this are black
constexpr uint32_t kDropColour = 0xFFFFFFFF;

bool CreateBuffer(uint32_t bytes, Ref<VertexBuffer>& out) {
    out.Reset();
    Device* d = g_pD3DInterface;
    return d && Succeeded(d->CreateVertexBuffer(bytes, kUsageWriteOnly, kSpriteVertexFVF, Pool::Managed, out)) && out;
}

// One upright quad standing on p, facing the camera: height v, half width w.
void WriteQuad(Opady::Vertex* out, const Vec3& p, const Vec3& v, const Vec3& w, uint32_t colour) {
    const auto at = [colour](const Vec3& q, float s, float t) { return Opady::Vertex{q.x, q.y, q.z, colour, s, t}; };
    out[0] = at(p + v - w, 0, 0);
    out[1] = at(p + v + w, 1, 0);
    out[2] = at(p + w, 1, 1);
    out[3] = at(p + w, 1, 1);
    out[4] = at(p - w, 0, 1);
    out[5] = at(p + v - w, 0, 0);
}

// The quads built in memory into their buffer.
void CopyInto(VertexBuffer* buffer, const Opady::Vertex* vertices, int quads) {
    if (!buffer || quads <= 0) return;
    void* data = nullptr;
    if (!Succeeded(buffer->Lock(0, 0, &data, 0)) || !data) return;
    std::memcpy(data, vertices, size_t(quads) * kQuadBytes);
    buffer->Unlock();
}

}  // namespace

void Opady::Init() { NoteCall("Opady::Init");
    m_nSheets = 0;
    if (!Engine.FindObject("Rain")) return;
    if (!CreateBuffer(kDropBufferBytes, m_pDropVB)) return;
    if (!CreateBuffer(kSheetBufferBytes, m_pSheetVB)) {
        // Rain stays off; nothing would ever release a half-made pair.
        m_pDropVB.Reset();
        return;
    }
    Debug.TrackAllocation(kMemoryTag);
    // The elements are placed round the camera position copied last (the
    // origin before the first rain of the run); those outside the box round
    // the real camera start again at the first updates.
    for (Element& e : m_Elements) e.sheet = false;
    for (int i = 0; i < kElements; ++i) Respawn(i, true);
    m_nDropTexture = Renderer.GetTextureID("tankowiec_deszcz_kropla.tga");
    m_nSheetTexture = Renderer.GetTextureID("tankowiec_deszcz.tga");
    Camera.GetPosition(&m_vCamera);
    m_bEnabled = true;
}

void Opady::Release() { NoteCall("Opady::Release");
    if (!m_bEnabled) return;
    Debug.TrackRelease(kMemoryTag);
    m_pDropVB.Reset();
    m_pSheetVB.Reset();
    m_bEnabled = false;
}

// A new place above the camera somewhere in the box round it. The first
// placement fills the whole height of the box so the rain does not arrive as
// one front; later ones start in its upper half.
void Opady::Respawn(int i, bool first) {
    Element& e = m_Elements[i];
    Vec3 p;
    p.x = RandomSpread(m_vSpread.x);
    p.z = RandomSpread(m_vSpread.z);
    const float height = m_vSpread.y;
    p.y = height - RandomFloat(height) * 0.5f;
    if (first) p.y += RandomFloat(height) * 0.5f;
    e.position = p + m_vCamera;

    // Elements become sheets whenever fewer than the most exist.
    if (e.sheet) --m_nSheets;
    e.sheet = m_nSheets < kMaxSheets;
    if (e.sheet) ++m_nSheets;

    m_fGround[i] = GroundBelow(e);
}

// Where the element stops falling: the first static mesh under it; a sheet,
// being tall, goes on until its middle reaches that ground.
float Opady::GroundBelow(const Element& e) const {
    const Vec3 start = e.position;
    const Vec3 end = start + Normalize(m_vFall) * kGroundProbe;
    const SegmentHit hit = IntersectSegment.FirstHit(start, end,
                                                     {.m_pFilter = FilterStaticMeshes,
                                                      .m_hUser = nullptr,
                                                      .m_bCanSeeThru = 1,
                                                      .m_bCoarseFar = 1,
                                                      .m_fCoarseDistance = 1.0f});
    if (!hit.m_bHit) return m_vCamera.y - kNoGroundDrop;
    return e.sheet ? hit.m_vPoint.y - kSheetSink : hit.m_vPoint.y;
}

void Opady::Update() { NoteCall("Opady::Update");
    if (!m_bEnabled) return;
    m_nElements = kElements;
    m_fFrameTime = Engine.GetFrameTime();
    Camera.GetPosition(&m_vCamera);
    // The menu freezes the rain where it is; it is still drawn.
    if (GameSettings.m_bGameActive) Fall();
    BuildDrops();
    BuildSheets();
}

void Opady::Fall() {
    const Vec3 drop = m_vFall * m_fFrameTime;
    const Vec3 sheet = drop * kSheetFall;
    for (int i = 0; i < kElements; ++i) {
        Element& e = m_Elements[i];
        e.position += e.sheet ? sheet : drop;
        if (std::fabs(e.position.x - m_vCamera.x) > m_vSpread.x || std::fabs(e.position.z - m_vCamera.z) > m_vSpread.z ||
            e.position.y < m_fGround[i])
            Respawn(i, false);
    }
}

// Thin streaks two units wide turned to the camera.
void Opady::BuildDrops() {
    ERotation view;
    Camera.GetRotation(&view);
    const Vec3 w = Normalize(view.right);
    const Vec3 v{0, kDropHeight, 0};
    m_nDropQuads = 0;
    for (const Element& e : m_Elements) {
        if (e.sheet) continue;
        WriteQuad(m_DropVertices + m_nDropQuads * 6, e.position, v, w, kDropColour);
        ++m_nDropQuads;
    }
    CopyInto(m_pDropVB.Get(), m_DropVertices, m_nDropQuads);
}

// Large curtains of rain that brighten with distance, so that near ones,
// which would fill the screen, add nothing.
void Opady::BuildSheets() {
    ERotation view;
    Camera.GetRotation(&view);
    const Vec3 w = view.right * kSheetHalfWidth;
    const Vec3 v{0, kSheetHeight, 0};
    m_nSheetQuads = 0;
    for (const Element& e : m_Elements) {
        if (m_nSheetQuads >= kMaxSheets) break;
        if (!e.sheet) continue;
        const float grey = std::clamp((Length(e.position - m_vCamera) - kSheetFadeStart) * 0.25f, 0.0f, 255.0f);
        const uint32_t colour = uint32_t(grey) * 0x01010101u;
        WriteQuad(m_SheetVertices + m_nSheetQuads * 6, e.position, v, w, colour);
        ++m_nSheetQuads;
    }
    CopyInto(m_pSheetVB.Get(), m_SheetVertices, m_nSheetQuads);
}

void Opady::Render() { NoteCall("Opady::Render");
    Device* d = g_pD3DInterface;
    if (!d || !m_bEnabled || GameView.worldFrame <= 119) return;

    using S = SavedStates;
    const SavedStates saved(*d, {S::Of(RenderState::BlendOp), S::Of(RenderState::AlphaBlendEnable),
                                 S::Of(RenderState::SrcBlend), S::Of(RenderState::DestBlend),
                                 S::Of(RenderState::Lighting)});

    // Added light, drawn over the scene without hiding anything behind it.
    d->SetRenderState(RenderState::Lighting, 0);
    SetStageOps(*d, 0, kTopModulate, kTaTexture, kTaCurrent, kTopModulate, kTaTexture, kTaDiffuse);
    SetAdditiveBlending(*d);
    d->SetRenderState(RenderState::CullMode, kCullNone);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    d->SetTransform(TransformState::World, Matrix4{});
    d->SetFVF(kSpriteVertexFVF);

    const struct {
        int texture;
        VertexBuffer* buffer;
        int quads;
    } layers[] = {{m_nDropTexture, m_pDropVB.Get(), m_nDropQuads}, {m_nSheetTexture, m_pSheetVB.Get(), m_nSheetQuads}};
    for (const auto& layer : layers) {
        if (!layer.buffer || layer.quads <= 0) continue;
        Renderer.SetTexture(0, unsigned(layer.texture));
        d->SetStreamSource(0, layer.buffer, 0, sizeof(Vertex));
        d->DrawPrimitive(PrimitiveType::TriangleList, 0, uint32_t(layer.quads) * 2);
    }

    saved.Restore();
    d->SetRenderState(RenderState::CullMode, kCullCCW);
}
