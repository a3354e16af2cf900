// Device resources: textures, cube textures, surfaces, vertex and index buffers,
// vertex declarations and shader programs. Every resource is reference counted
// like the device objects the game was written against; Ref<T> holds one
// reference and gives it back when it goes out of scope or is reset.
#pragma once
#include "platform/gfx/GfxTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::gfx {

class Device;
class Backend;

enum class ResourceKind : uint8_t {
    Texture, CubeTexture, Surface, VertexBuffer, IndexBuffer, VertexDeclaration, Program,
};

// What a back end keeps for a resource (GL object names and the like).
struct NativeObject {
    virtual ~NativeObject() = default;
};

class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    uint32_t AddRef();
    uint32_t Release();   // frees the resource at zero; returns the count left
    uint32_t RefCount() const;

    ResourceKind Kind() const { return m_kind; }
    Pool GetPool() const { return m_pool; }
    uint32_t Id() const { return m_id; }           // a number for the call record
    Device* GetDevice() const { return m_device; }  // null once the device is gone

protected:
    Resource(Device* device, ResourceKind kind, Pool pool);
    virtual ~Resource();

private:
    friend class Device;
    friend class Surface;
    friend class BaseTexture;
    Device* m_device;
    ResourceKind m_kind;
    Pool m_pool;
    uint32_t m_refs = 1;
    uint32_t m_id = 0;
    Resource* m_container = nullptr;   // surfaces of a texture share its count

public:
    std::unique_ptr<NativeObject> native;   // owned by the back end
};

// One reference to a resource.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const Ref& o) : m_p(o.m_p) {
        if (m_p) m_p->AddRef();
    }
    Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : m_p(o.Get()) {
        if (m_p) m_p->AddRef();
    }
    ~Ref() { Reset(); }
    Ref& operator=(Ref o) {
        std::swap(m_p, o.m_p);
        return *this;
    }
    // Takes over a reference the caller already holds.
    static Ref Adopt(T* p) {
        Ref r;
        r.m_p = p;
        return r;
    }
    // Adds a reference to a plain pointer.
    static Ref Share(T* p) {
        if (p) p->AddRef();
        return Adopt(p);
    }
    void Reset() {
        if (m_p) std::exchange(m_p, nullptr)->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const Ref& o) const { return m_p == o.m_p; }

private:
    T* m_p = nullptr;
};

class BaseTexture;

// A picture: a level of a texture, a depth-stencil buffer, a system-memory
// picture, or the device's back buffer.
class Surface final : public Resource {
public:
    enum class Role : uint8_t { TextureLevel, DepthStencil, Offscreen, BackBuffer };

    const SurfaceDesc& GetDesc() const { return m_desc; }
    Role GetRole() const { return m_role; }
    // Locks system-memory surfaces and levels of managed or system-memory
    // textures; render targets and depth buffers cannot be locked.
    Result LockRect(LockedRect& out, const Rect* rect, uint32_t flags);
    Result UnlockRect();

    BaseTexture* Container() const { return m_texture; }
    uint32_t Face() const { return m_face; }
    uint32_t Level() const { return m_level; }
    std::vector<uint8_t>& Pixels() { return m_pixels; }   // offscreen picture memory

private:
    friend class Device;
    friend class BaseTexture;
    Surface(Device* device, Role role, const SurfaceDesc& desc);
    ~Surface() override = default;

    Role m_role;
    SurfaceDesc m_desc;
    BaseTexture* m_texture = nullptr;
    uint32_t m_face = 0, m_level = 0;
    std::vector<uint8_t> m_pixels;
    bool m_locked = false;
};

// A 2D or cube texture with its mip chain. Managed and system-memory textures
// keep a copy of every level so that locks can read and write it.
class BaseTexture : public Resource {
public:
    uint32_t GetLevelCount() const { return m_levels; }
    uint32_t Usage() const { return m_usage; }
    Format GetFormat() const { return m_format; }
    bool IsCube() const { return Kind() == ResourceKind::CubeTexture; }
    uint32_t Faces() const { return IsCube() ? 6 : 1; }
    Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const;
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;

    // The level copy kept for locks (empty for render targets).
    std::vector<uint8_t>& LevelData(uint32_t face, uint32_t level);

protected:
    BaseTexture(Device* device, ResourceKind kind, Pool pool, uint32_t width, uint32_t height,
                uint32_t levels, uint32_t usage, Format format);
    ~BaseTexture() override;
    Result LockLevel(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags);
    Result UnlockLevel(uint32_t face, uint32_t level);
    Ref<Surface> LevelSurface(uint32_t face, uint32_t level);

private:
    friend class Device;
    friend class Surface;
    uint32_t m_width, m_height, m_levels, m_usage;
    Format m_format;
    std::vector<std::vector<uint8_t>> m_data;   // face * levels + level
    std::vector<Surface*> m_surfaces;           // made on first request, owned here
    std::vector<Rect> m_dirty;                  // the locked rectangle of each level
    std::vector<bool> m_locked;
};

class Texture final : public BaseTexture {
public:
    Ref<Surface> GetSurfaceLevel(uint32_t level) { return LevelSurface(0, level); }
    Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
        return LockLevel(0, level, out, rect, flags);
    }
    Result UnlockRect(uint32_t level) { return UnlockLevel(0, level); }

private:
    friend class Device;
    using BaseTexture::BaseTexture;
};

// Faces in the order +X, -X, +Y, -Y, +Z, -Z.
class CubeTexture final : public BaseTexture {
public:
    Ref<Surface> GetCubeMapSurface(uint32_t face, uint32_t level) { return LevelSurface(face, level); }
    Result LockRect(uint32_t face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
        return LockLevel(face, level, out, rect, flags);
    }
    Result UnlockRect(uint32_t face, uint32_t level) { return UnlockLevel(face, level); }

private:
    friend class Device;
    using BaseTexture::BaseTexture;
};

// Vertex and index data. The buffer keeps its bytes in memory as well, so a
// lock can always read them back (the collision code reads mesh vertices).
class Buffer : public Resource {
public:
    uint32_t Size() const { return uint32_t(m_bytes.size()); }
    uint32_t Usage() const { return m_usage; }
    // size 0 locks from offset to the end.
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    Result Unlock();
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // The largest index of a run of indices (index buffers); remembered until
    // the next write.
    uint32_t MaxIndex(uint32_t startIndex, uint32_t count, uint32_t indexSize);

protected:
    Buffer(Device* device, ResourceKind kind, Pool pool, uint32_t length, uint32_t usage);

private:
    friend class Device;
    std::vector<uint8_t> m_bytes;
    uint32_t m_usage;
    bool m_locked = false;
    bool m_lockWrites = false;
    uint32_t m_lockOffset = 0, m_lockSize = 0;
    struct MaxIndexRun {
        uint32_t start, count, max;
    };
    std::vector<MaxIndexRun> m_maxIndexCache;
};

class VertexBuffer final : public Buffer {
public:
    uint32_t Fvf() const { return m_fvf; }

private:
    friend class Device;
    VertexBuffer(Device* device, Pool pool, uint32_t length, uint32_t usage, uint32_t fvf)
        : Buffer(device, ResourceKind::VertexBuffer, pool, length, usage), m_fvf(fvf) {}
    uint32_t m_fvf;
};

class IndexBuffer final : public Buffer {
public:
    Format GetFormat() const { return m_format; }
    uint32_t IndexSize() const { return m_format == Format::Index32 ? 4 : 2; }

private:
    friend class Device;
    IndexBuffer(Device* device, Pool pool, uint32_t length, uint32_t usage, Format format)
        : Buffer(device, ResourceKind::IndexBuffer, pool, length, usage), m_format(format) {}
    Format m_format;
};

class VertexDeclaration final : public Resource {
public:
    const std::vector<VertexElement>& Elements() const { return m_elements; }
    const VertexElement* Find(DeclUsage usage, uint8_t index) const;

private:
    friend class Device;
    VertexDeclaration(Device* device, std::vector<VertexElement> elements)
        : Resource(device, ResourceKind::VertexDeclaration, Pool::Managed), m_elements(std::move(elements)) {}
    std::vector<VertexElement> m_elements;
};

enum class UniformType : uint8_t { Float, Vec2, Vec3, Vec4, Mat4, Int, Bool, Sampler2D, SamplerCube, Other };

struct UniformInfo {
    std::string name;        // without "[0]"
    int location = -1;
    UniformType type = UniformType::Other;
    uint32_t arraySize = 1;
};

// A linked vertex and fragment shader pair: what an effect pass draws with.
// Vertex inputs use the names of AttributeName(); matrices are uploaded so that
// GLSL computes the game's v * M as `v * M`.
class Program final : public Resource {
public:
    const std::vector<UniformInfo>& Uniforms() const { return m_uniforms; }
    const UniformInfo* FindUniform(std::string_view name) const;
    // Index of a uniform block, -1 when the program has none of that name.
    int FindUniformBlock(std::string_view name) const;
    const std::vector<std::string>& UniformBlocks() const { return m_blocks; }

private:
    friend class Device;
    friend class GlBackend;
    friend class RecordingBackend;
    explicit Program(Device* device) : Resource(device, ResourceKind::Program, Pool::Managed) {}
    std::vector<UniformInfo> m_uniforms;
    std::vector<std::string> m_blocks;
};

// GLSL an effect may use to follow the device's fixed conventions:
// uniforms the device fills before each draw when a program declares them.
//   uniform vec2 gfx_PixelOffset;  // add gfx_PixelOffset * gl_Position.w to gl_Position.xy
//   uniform vec2 gfx_AlphaTest;    // x: compare function, y: reference 0..1
// and a function that runs the alpha test: call gfxAlphaTest(colour.a) in the
// fragment shader.
extern const char* const kProgramConventionGlsl;

} // namespace plat::gfx
