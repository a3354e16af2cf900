// The frame capture: a back end in front of the device's own that keeps the
// calls of a frame, and draws them again pass by pass.
#include "platform/gfx/FrameCapture.h"

#include <epoxy/gl.h>

#include <cstring>
#include <utility>

namespace plat::gfx {

// Keeps the drawing, upload, uniform and present calls that reach the back end while a capture
// runs, and hands each on to the wrapped one, so the frame is still drawn as usual. InstallOn puts
// the wrapper in place, Start points it at a capture, pass marks cut the calls into passes, and
// Stop ends it. Replay then sends the calls of one pass to the inner back end in their kept order.
// A draw or clear carries its whole device state, but uniforms and uploads are calls of their own,
// so a pass can depend on those of earlier passes.
struct FrameCapture::Kept {
    enum class What : uint8_t {
        Clear, Draw, StretchRect, UpdateSurface, UploadLevel, UploadBuffer, UniformFloats, UniformInts,
        UniformBlock, Present,
    };
    What what = What::Draw;
    // A full copy, because the device's state goes on changing after the call. Its references keep
    // the textures, buffers and targets of the draw alive as long as the capture holds it.
    std::unique_ptr<Device::State> state;   // Clear, Draw
    Backend::DrawCall draw{};
    uint32_t flags = 0, color = 0, stencil = 0;
    float z = 0;
    Ref<Surface> source, dest;                    // StretchRect, UpdateSurface; Present's back buffer
    Rect sourceRect{}, destRect{};                // and UploadLevel's dirty rectangle
    Point at{};
    bool linear = false;
    Ref<BaseTexture> texture;                     // UploadLevel
    uint32_t face = 0, level = 0;
    Ref<Buffer> buffer;                           // UploadBuffer
    uint32_t offset = 0;
    Ref<Program> program;                         // uniforms
    // Stays valid only while the `program` reference above is held.
    const UniformInfo* uniform = nullptr;         // one of the program's own
    int block = 0;
    uint32_t count = 0;
    // What was uploaded or set: level pixels, buffer bytes, uniform values.
    // Swapped into a texture's level copy for the upload and back, hence mutable.
    mutable std::vector<uint8_t> bytes;
    std::unique_ptr<GammaRamp> ramp;              // Present
};

// Constructor and destructor stand here because destroying the kept calls needs the complete Kept,
// defined above.
FrameCapture::FrameCapture() = default;
FrameCapture::~FrameCapture() = default;

size_t FrameCapture::CallCount() const { return m_calls.size(); }

// Passes are index ranges into the calls, so both lists must be emptied together. This also lets
// go of the resources the calls hold, which matters before a Device::Reset, as that wants
// default-pool resources released.
void FrameCapture::Clear() {
    m_calls.clear();
    m_passes.clear();
}

void FrameCapture::Add(Kept&& call) {
    // Must come before the push: the new pass then starts at this call's index and includes it.
    // Calls made before any mark land in "start".
    if (m_passes.empty()) BeginPass("start", {});
    if (call.what == Kept::What::Draw) ++m_passes.back().draws;
    m_calls.push_back(std::move(call));
    // A pass is the half-open range [first, end). One begun after 5 calls has first = end = 5; two
    // more calls move end to 7, and the replay runs calls 5 and 6.
    m_passes.back().end = m_calls.size();
}

void FrameCapture::BeginPass(std::string_view mark, std::string_view part) {
    // A pass that got no call is no pass.
    if (!m_passes.empty() && m_passes.back().first == m_calls.size()) m_passes.pop_back();
    Pass p;
    p.mark = std::string(mark);
    p.name = part.empty() ? p.mark : p.mark + " " + std::string(part);
    // Passes of the same name (unnamed lights) are told apart by their number.
    int same = 0;
    // Three marks "light" with part "lamp" become "light lamp", "light lamp (2)" and "light lamp
    // (3)": the third finds one equal name and one starting with "light lamp (". Empty passes are
    // dropped before this count, so they use up no number.
    for (const Pass& q : m_passes)
        if (q.mark == p.mark && (q.name == p.name || q.name.rfind(p.name + " (", 0) == 0)) ++same;
    if (same) p.name += " (" + std::to_string(same + 1) + ")";
    p.first = p.end = m_calls.size();
    m_passes.push_back(std::move(p));
}

// ---- Capturing back end --------------------------------------------------------------

using Kept = FrameCapture::Kept;

CapturingBackend::CapturingBackend(std::unique_ptr<Backend> inner) : m_inner(std::move(inner)) {}

CapturingBackend& CapturingBackend::InstallOn(Device& device) {
    // A second install returns the wrapper already in front; stacking another would put two
    // capturing layers on the same calls. The device owns the wrapper, so the reference lasts no
    // longer than that.
    if (auto* present = dynamic_cast<CapturingBackend*>(&device.GetBackend())) return *present;
    device.WrapBackend([](std::unique_ptr<Backend> inner) -> std::unique_ptr<Backend> {
        return std::make_unique<CapturingBackend>(std::move(inner));
    });
    return static_cast<CapturingBackend&>(device.GetBackend());
}

// The capture is not owned and must outlive the recording, up to Stop. Whatever it held before is
// thrown away.
void CapturingBackend::Start(FrameCapture& into) {
    into.Clear();
    m_into = &into;
}

// Does nothing when no capture runs. A last mark that no call followed leaves no pass behind, and
// the kept calls stay in the capture for Replay.
void CapturingBackend::Stop() {
    if (!m_into) return;
    std::vector<FrameCapture::Pass>& passes = m_into->m_passes;
    if (!passes.empty() && passes.back().first == m_into->m_calls.size()) passes.pop_back();
    m_into = nullptr;
}

void CapturingBackend::MarkPass(std::string_view pass, std::string_view part) {
    if (m_into) m_into->BeginPass(pass, part);
    m_inner->MarkPass(pass, part);
}

void CapturingBackend::UploadLevel(BaseTexture& texture, uint32_t face, uint32_t level, const Rect& dirty) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::UploadLevel;
        c.texture = Ref<BaseTexture>::Share(&texture);
        c.face = face;
        c.level = level;
        c.sourceRect = dirty;
        // The whole level is kept, not just the dirty rectangle, because the replay swaps it in as
        // a complete level.
        c.bytes = texture.LevelData(face, level);
        m_into->Add(std::move(c));
    }
    m_inner->UploadLevel(texture, face, level, dirty);
}

void CapturingBackend::UploadBuffer(Buffer& buffer, uint32_t offset, uint32_t size) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::UploadBuffer;
        c.buffer = Ref<Buffer>::Share(&buffer);
        c.offset = offset;
        // Only the uploaded range is kept: offset 64 and size 32 give bytes 64 to 95, which the
        // replay writes back at offset 64.
        c.bytes.assign(buffer.Bytes().begin() + offset, buffer.Bytes().begin() + offset + size);
        m_into->Add(std::move(c));
    }
    m_inner->UploadBuffer(buffer, offset, size);
}

void CapturingBackend::Clear(const Device::State& state, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::Clear;
        c.state = std::make_unique<Device::State>(state);
        c.flags = flags;
        c.color = color;
        c.z = z;
        c.stencil = stencil;
        m_into->Add(std::move(c));
    }
    m_inner->Clear(state, flags, color, z, stencil);
}

void CapturingBackend::Draw(const Device::State& state, const DrawCall& call) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::Draw;
        c.state = std::make_unique<Device::State>(state);
        c.draw = call;
        m_into->Add(std::move(c));
    }
    m_inner->Draw(state, call);
}

Result CapturingBackend::StretchRect(Surface& src, const Rect& srcRect, Surface& dst, const Rect& dstRect,
                                     bool linear) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::StretchRect;
        c.source = Ref<Surface>::Share(&src);
        c.dest = Ref<Surface>::Share(&dst);
        c.sourceRect = srcRect;
        c.destRect = dstRect;
        c.linear = linear;
        m_into->Add(std::move(c));
    }
    return m_inner->StretchRect(src, srcRect, dst, dstRect, linear);
}

Result CapturingBackend::UpdateSurface(Surface& src, const Rect& srcRect, Surface& dst, const Point& at) {
    if (m_into) {
        // The system-memory picture is copied again as it is at the replay.
        Kept c;
        c.what = Kept::What::UpdateSurface;
        c.source = Ref<Surface>::Share(&src);
        c.dest = Ref<Surface>::Share(&dst);
        c.sourceRect = srcRect;
        c.at = at;
        m_into->Add(std::move(c));
    }
    return m_inner->UpdateSurface(src, srcRect, dst, at);
}

Result CapturingBackend::Present(Surface& backBuffer, const GammaRamp& ramp) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::Present;
        c.dest = Ref<Surface>::Share(&backBuffer);
        c.ramp = std::make_unique<GammaRamp>(ramp);
        m_into->Add(std::move(c));
    }
    return m_inner->Present(backBuffer, ramp);
}

void CapturingBackend::SetUniformFloats(Program& program, const UniformInfo& u, const float* v, uint32_t count) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::UniformFloats;
        c.program = Ref<Program>::Share(&program);
        c.uniform = &u;
        c.count = count;
        // `count` is in elements, not floats: two Mat4 make 2 * 16 = 32 floats, or 128 bytes.
        // Types not named here count as one float per element.
        const size_t floats = size_t(count) * (u.type == UniformType::Mat4   ? 16
                                               : u.type == UniformType::Vec4 ? 4
                                               : u.type == UniformType::Vec3 ? 3
                                               : u.type == UniformType::Vec2 ? 2
                                                                             : 1);
        c.bytes.resize(floats * sizeof(float));
        std::memcpy(c.bytes.data(), v, c.bytes.size());
        m_into->Add(std::move(c));
    }
    m_inner->SetUniformFloats(program, u, v, count);
}

void CapturingBackend::SetUniformInts(Program& program, const UniformInfo& u, const int32_t* v, uint32_t count) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::UniformInts;
        c.program = Ref<Program>::Share(&program);
        c.uniform = &u;
        c.count = count;
        c.bytes.resize(size_t(count) * sizeof(int32_t));
        std::memcpy(c.bytes.data(), v, c.bytes.size());
        m_into->Add(std::move(c));
    }
    m_inner->SetUniformInts(program, u, v, count);
}

void CapturingBackend::SetUniformBlock(Program& program, int block, const void* data, uint32_t bytes) {
    if (m_into) {
        Kept c;
        c.what = Kept::What::UniformBlock;
        c.program = Ref<Program>::Share(&program);
        c.block = block;
        c.bytes.resize(bytes);
        std::memcpy(c.bytes.data(), data, bytes);
        m_into->Add(std::move(c));
    }
    m_inner->SetUniformBlock(program, block, data, bytes);
}

// ---- Replay ------------------------------------------------------------------------

void CapturingBackend::Replay(const FrameCapture& frame, size_t pass) {
    // Refused while capturing: replayed buffer uploads come back through this object and would be
    // added to the list being walked. A pass number past the end does nothing.
    if (m_into || pass >= frame.m_passes.size()) return;
    const FrameCapture::Pass& p = frame.m_passes[pass];
    Backend& to = *m_inner;
    for (size_t i = p.first; i < p.end; ++i) {
        const Kept& c = frame.m_calls[i];
        switch (c.what) {
        case Kept::What::Clear: to.Clear(*c.state, c.flags, c.color, c.z, c.stencil); break;
        case Kept::What::Draw: to.Draw(*c.state, c.draw); break;
        case Kept::What::StretchRect: to.StretchRect(*c.source, c.sourceRect, *c.dest, c.destRect, c.linear); break;
        case Kept::What::UpdateSurface: to.UpdateSurface(*c.source, c.sourceRect, *c.dest, c.at); break;
        case Kept::What::UploadLevel: {
            // The level copy holds what it held at that upload for the upload,
            // and what it holds now again afterwards.
            std::vector<uint8_t>& level = c.texture->LevelData(c.face, c.level);
            // Swapping exchanges the two vectors without copying pixels. The second swap undoes
            // the first, so the same capture can be replayed repeatedly.
            level.swap(c.bytes);
            to.UploadLevel(*c.texture, c.face, c.level, c.sourceRect);
            level.swap(c.bytes);
            break;
        }
        case Kept::What::UploadBuffer: {
            // The buffer's own copy takes the bytes back, and its unlock
            // uploads them from there (through this back end, to the inner one).
            void* data = nullptr;
            // An empty upload or a refused lock skips this call only; the break leaves the switch
            // and the loop goes on.
            if (c.bytes.empty() || !Succeeded(c.buffer->Lock(c.offset, uint32_t(c.bytes.size()), &data, 0))) break;
            std::memcpy(data, c.bytes.data(), c.bytes.size());
            c.buffer->Unlock();
            break;
        }
        case Kept::What::UniformFloats:
            to.SetUniformFloats(*c.program, *c.uniform, reinterpret_cast<const float*>(c.bytes.data()), c.count);
            break;
        case Kept::What::UniformInts:
            to.SetUniformInts(*c.program, *c.uniform, reinterpret_cast<const int32_t*>(c.bytes.data()), c.count);
            break;
        case Kept::What::UniformBlock: to.SetUniformBlock(*c.program, c.block, c.bytes.data(), uint32_t(c.bytes.size())); break;
        case Kept::What::Present: to.Present(*c.dest, *c.ramp); break;
        }
    }
}

// glFinish returns once the GL commands given so far are complete, so a time taken afterwards
// includes the drawing itself. The recording back end has no GL to wait for.
void CapturingBackend::WaitForDrawing() {
    // The GL context is current: every call of the back end makes it so.
    if (m_inner->Kind() == BackendKind::OpenGL) glFinish();
}

} // namespace plat::gfx
