// Reference counting, locks and level copies of device resources.
#include "platform/gfx/Backend.h"
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

// ---- Resource -----------------------------------------------------------------

Resource::Resource(Device* device, ResourceKind kind, Pool pool) : m_device(device), m_kind(kind), m_pool(pool) {}

Resource::~Resource() {
    // A resource can outlive its device; the pointer is then null and there is no registry left to
    // leave.
    if (m_device) m_device->Unregister(this);
}

// A level surface passes its counting on to its texture, so holding just the surface keeps the
// whole texture alive, and the returned number is the texture's count.
uint32_t Resource::AddRef() {
    if (m_container) return m_container->AddRef();
    return ++m_refs;
}

uint32_t Resource::Release() {
    if (m_container) return m_container->Release();
    if (m_refs == 0) return 0;
    // The count is kept in a local because no member may be read after delete this. For a level
    // surface the object freed at zero is the texture, which deletes the surface in turn.
    uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

uint32_t Resource::RefCount() const { return m_container ? m_container->RefCount() : m_refs; }

// ---- Surface ------------------------------------------------------------------

Surface::Surface(Device* device, Role role, const SurfaceDesc& desc)
    : Resource(device, ResourceKind::Surface, desc.pool), m_role(role), m_desc(desc) {
    // Offscreen surfaces are the one role with memory of their own, zero-filled here. A texture
    // level uses its texture's copy, and for the other roles m_pixels starts empty.
    if (role == Role::Offscreen) m_pixels.assign(size_t(RowPitch(desc.format, desc.width)) * desc.height, 0);
}

namespace {
// Right and bottom are exclusive, so {0, 0, 4, 4} fits a 4 by 4 picture. Empty and reversed
// rectangles fail. The signed tests come first: they prove right and bottom positive before the
// casts to unsigned.
bool RectInside(const Rect& r, uint32_t w, uint32_t h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= w &&
           uint32_t(r.bottom) <= h;
}
} // namespace

Result Surface::LockRect(LockedRect& out, const Rect* rect, uint32_t flags) {
    // Cleared before any check, so a failed lock does not leave an old pointer in the caller's
    // hands.
    out = {};
    if (m_role == Role::TextureLevel && m_texture) {
        // A level of a texture locks through its texture (the level copy).
        return m_texture->LockLevel(m_face, m_level, out, rect, flags);
    }
    if (m_role != Role::Offscreen || m_locked) return Result::InvalidCall;
    Rect r = rect ? *rect : Rect{0, 0, int32_t(m_desc.width), int32_t(m_desc.height)};
    if (!RectInside(r, m_desc.width, m_desc.height)) return Result::InvalidCall;
    uint32_t pitch = RowPitch(m_desc.format, m_desc.width);
    out.pitch = int32_t(pitch);
    // The pitch is that of the whole surface even for a partial lock. With a pitch of 256 and 4
    // bytes per pixel, a rectangle at left 2, top 3 starts at byte 3 * 256 + 2 * 4 = 776.
    out.bits = m_pixels.data() + size_t(r.top) * pitch + size_t(r.left) * BytesPerPixel(m_desc.format);
    m_locked = true;
    return Result::Ok;
}

Result Surface::UnlockRect() {
    // The lock state of a texture level lives in the texture, so a level locked through its
    // surface can be unlocked through the texture and the other way round.
    if (m_role == Role::TextureLevel && m_texture) return m_texture->UnlockLevel(m_face, m_level);
    if (!m_locked) return Result::InvalidCall;
    m_locked = false;
    return Result::Ok;
}

// ---- Textures -----------------------------------------------------------------

BaseTexture::BaseTexture(Device* device, ResourceKind kind, Pool pool, uint32_t width, uint32_t height,
                         uint32_t levels, uint32_t usage, Format format)
    : Resource(device, kind, pool), m_width(width), m_height(height), m_levels(levels), m_usage(usage),
      m_format(format) {
    // The four arrays share one index, face * levels + level. A cube texture with 4 levels has 24
    // slots, and face 2, level 1 is slot 9.
    uint32_t faces = kind == ResourceKind::CubeTexture ? 6 : 1;
    m_data.resize(size_t(faces) * levels);
    m_surfaces.assign(size_t(faces) * levels, nullptr);
    m_dirty.assign(size_t(faces) * levels, Rect{});
    m_locked.assign(size_t(faces) * levels, false);
    // Render targets live only on the GPU; everything else keeps its levels.
    if (!(usage & kUsageRenderTarget))
        for (uint32_t f = 0; f < faces; ++f)
            for (uint32_t l = 0; l < levels; ++l)
                m_data[f * levels + l].assign(
                    size_t(RowPitch(format, LevelWidth(l))) * StoredRows(format, LevelHeight(l)), 0);
}

// No counted reference to a level surface can remain at this point, since those references are
// held on the texture's own count. That is why the surfaces can be deleted directly instead of
// released.
BaseTexture::~BaseTexture() {
    for (Surface* s : m_surfaces) {
        if (!s) continue;
        s->m_container = nullptr;
        s->m_device = nullptr;   // the texture is not registered per surface
        delete s;
    }
}

// Each level halves the size, rounding down, but a side stays at least 1: a 64 by 16 texture has a
// level 5 of 2 by 1.
uint32_t BaseTexture::LevelWidth(uint32_t level) const { return std::max(1u, m_width >> level); }
uint32_t BaseTexture::LevelHeight(uint32_t level) const { return std::max(1u, m_height >> level); }

Result BaseTexture::GetLevelDesc(uint32_t level, SurfaceDesc& out) const {
    if (level >= m_levels) return Result::InvalidCall;
    out.format = m_format;
    out.usage = m_usage;
    out.pool = GetPool();
    out.multiSamples = 0;
    out.width = LevelWidth(level);
    out.height = LevelHeight(level);
    return Result::Ok;
}

std::vector<uint8_t>& BaseTexture::LevelData(uint32_t face, uint32_t level) {
    // There is no range check here; the caller must pass a face and level that exist.
    return m_data[size_t(face) * m_levels + level];
}

Ref<Surface> BaseTexture::LevelSurface(uint32_t face, uint32_t level) {
    if (face >= Faces() || level >= m_levels) return nullptr;
    // A reference to the slot, so the new surface below is stored in the array and later calls
    // return the same object.
    Surface*& s = m_surfaces[size_t(face) * m_levels + level];
    if (!s) {
        SurfaceDesc desc;
        GetLevelDesc(level, desc);
        s = new Surface(GetDevice(), Surface::Role::TextureLevel, desc);
        s->m_texture = this;
        s->m_face = face;
        s->m_level = level;
        // From here on AddRef and Release act on the texture, and the surface's own initial count
        // of 1 plays no part. Share() must therefore run after this line to count on the texture.
        s->m_container = this;
        s->m_id = Id();
    }
    return Ref<Surface>::Share(s);
}

Result BaseTexture::LockLevel(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
    (void)flags;
    out = {};
    if (face >= Faces() || level >= m_levels) return Result::InvalidCall;
    size_t i = size_t(face) * m_levels + level;
    // Default-pool textures are not lockable unless dynamic; render targets never.
    if ((m_usage & kUsageRenderTarget) || m_locked[i]) return Result::InvalidCall;
    if (GetPool() == Pool::Default && !(m_usage & kUsageDynamic)) return Result::InvalidCall;
    uint32_t w = LevelWidth(level), h = LevelHeight(level);
    Rect r = rect ? *rect : Rect{0, 0, int32_t(w), int32_t(h)};
    if (!RectInside(r, w, h)) return Result::InvalidCall;
    bool compressed = IsCompressedFormat(m_format);
    // Compressed pictures are stored in blocks of 4 by 4 pixels, so a lock must start on a block
    // corner. Right and bottom need not be multiples of 4, which lets levels smaller than a block
    // be locked.
    if (compressed && ((r.left | r.top) & 3)) return Result::InvalidCall;
    uint32_t pitch = RowPitch(m_format, w);
    size_t row = compressed ? size_t(r.top) / 4 : size_t(r.top);
    // Offsets count blocks, at 8 bytes for DXT1 and 16 otherwise. A DXT1 lock at left 8, top 4
    // starts one block row down and 2 * 8 = 16 bytes in.
    size_t col = compressed ? size_t(r.left) / 4 * (m_format == Format::DXT1 ? 8 : 16)
                            : size_t(r.left) * BytesPerPixel(m_format);
    out.pitch = int32_t(pitch);
    out.bits = m_data[i].data() + row * pitch + col;
    // Remembered for UnlockLevel, which hands this rectangle to the back end as the part to
    // upload.
    m_dirty[i] = r;
    m_locked[i] = true;
    return Result::Ok;
}

Result BaseTexture::UnlockLevel(uint32_t face, uint32_t level) {
    if (face >= Faces() || level >= m_levels) return Result::InvalidCall;
    size_t i = size_t(face) * m_levels + level;
    if (!m_locked[i]) return Result::InvalidCall;
    m_locked[i] = false;
    // Writes went straight into the level copy, so it is current even without a device; the upload
    // brings the back end's picture into line.
    if (Device* d = GetDevice()) d->GetBackend().UploadLevel(*this, face, level, m_dirty[i]);
    return Result::Ok;
}

// ---- Buffers ------------------------------------------------------------------

Buffer::Buffer(Device* device, ResourceKind kind, Pool pool, uint32_t length, uint32_t usage)
    : Resource(device, kind, pool), m_bytes(length, 0), m_usage(usage) {}

Result Buffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    if (!data) return Result::InvalidCall;
    *data = nullptr;
    // The offset is checked first so that the subtractions below cannot wrap round. In a 100-byte
    // buffer, offset 40 with size 0 locks 60 bytes, and size 61 is refused. Offset 100 with size 0
    // succeeds with an empty range.
    if (m_locked || offset > m_bytes.size()) return Result::InvalidCall;
    if (size == 0) size = uint32_t(m_bytes.size()) - offset;
    if (size > m_bytes.size() - offset) return Result::InvalidCall;
    m_locked = true;
    m_lockWrites = !(flags & kLockReadOnly);
    m_lockOffset = offset;
    m_lockSize = size;
    *data = m_bytes.data() + offset;
    return Result::Ok;
}

Result Buffer::Unlock() {
    if (!m_locked) return Result::InvalidCall;
    m_locked = false;
    // A read-only or empty lock changed nothing, so the remembered maxima stay valid and no upload
    // is needed. After a write any run may have changed, so all of them are dropped.
    if (m_lockWrites && m_lockSize) {
        m_maxIndexCache.clear();
        if (Device* d = GetDevice()) d->GetBackend().UploadBuffer(*this, m_lockOffset, m_lockSize);
    }
    return Result::Ok;
}

// The run must lie inside the buffer, as no bounds are checked. An empty run gives 0, and an index
// size other than 2 is read as 4 bytes.
uint32_t Buffer::MaxIndex(uint32_t startIndex, uint32_t count, uint32_t indexSize) {
    for (const auto& c : m_maxIndexCache)
        if (c.start == startIndex && c.count == count) return c.max;
    uint32_t mx = 0;
    const uint8_t* p = m_bytes.data() + size_t(startIndex) * indexSize;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v;
        if (indexSize == 2) {
            uint16_t s;
            std::memcpy(&s, p + size_t(i) * 2, 2);
            v = s;
        } else {
            std::memcpy(&v, p + size_t(i) * 4, 4);
        }
        mx = std::max(mx, v);
    }
    // At most 16 runs are kept, and the oldest entry makes room for a new one. This bounds both
    // the memory and the linear search above.
    if (m_maxIndexCache.size() >= 16) m_maxIndexCache.erase(m_maxIndexCache.begin());
    m_maxIndexCache.push_back({startIndex, count, mx});
    return mx;
}

// The first match wins. The pointer leads into the declaration's own list, so it must not be used
// after the declaration is freed.
const VertexElement* VertexDeclaration::Find(DeclUsage usage, uint8_t index) const {
    for (const VertexElement& e : m_elements)
        if (e.usage == usage && e.usageIndex == index) return &e;
    return nullptr;
}

const UniformInfo* Program::FindUniform(std::string_view name) const {
    for (const UniformInfo& u : m_uniforms)
        if (u.name == name) return &u;
    return nullptr;
}

// The result is the position in UniformBlocks(), with -1 for a missing name, so callers must test
// for a negative value, not for zero.
int Program::FindUniformBlock(std::string_view name) const {
    for (size_t i = 0; i < m_blocks.size(); ++i)
        if (m_blocks[i] == name) return int(i);
    return -1;
}

// The function number is rounded to an integer, and any value outside 1 to 7 passes. Alpha and
// reference are both rounded to whole steps of 255 so that equality works: alpha 0.5 becomes 128
// and equals a reference of 128/255. With GFX_NO_ALPHA_TEST defined, the macro expands to nothing
// and no discard remains from it.
const char* const kProgramConventionGlsl = R"GLSL(
uniform vec2 gfx_PixelOffset;
uniform vec2 gfx_AlphaTest;
bool gfxAlphaPasses(float a) {
    int f = int(gfx_AlphaTest.x + 0.5);
    float r = gfx_AlphaTest.y;
    // Compare on the 0..255 scale, as the reference is given.
    float v = floor(a * 255.0 + 0.5);
    float ref = floor(r * 255.0 + 0.5);
    if (f == 1) return false;
    if (f == 2) return v < ref;
    if (f == 3) return v == ref;
    if (f == 4) return v <= ref;
    if (f == 5) return v > ref;
    if (f == 6) return v != ref;
    if (f == 7) return v >= ref;
    return true;
}
// A back end may build a program a second time without the test (for draws
// with it off): a shader that may discard keeps a software rasteriser from
// testing depth and stencil before it shades.
#ifdef GFX_NO_ALPHA_TEST
#define gfxAlphaTest(a)
#else
#define gfxAlphaTest(a) if (!gfxAlphaPasses(a)) discard
#endif
)GLSL";

} // namespace plat::gfx
