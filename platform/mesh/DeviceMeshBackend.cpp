// Mesh buffers on the graphics device.
#include "platform/mesh/DeviceMeshBackend.h"

#include <cstring>
#include <memory>
#include <vector>

namespace plat {

namespace {

// Turns a mesh's CPU arrays into device buffers and draws ranges of them. CreateBuffers fills one
// DeviceMesh and hands it out as an opaque handle, which Mesh keeps and passes back to DrawRange
// for each subset and to ReleaseBuffers at the end. The layout is kept beside the device objects
// because DrawRange compares it with whatever declaration the device has current. Creating a
// declaration and comparing one both filter the layout through DeviceElements, so the two agree on
// which elements count.
struct DeviceMesh {
    gfx::Ref<gfx::VertexBuffer> vertices;
    gfx::Ref<gfx::IndexBuffer> indices;
    gfx::Ref<gfx::VertexDeclaration> declaration;
    VertexDecl layout;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    // The last other declaration found to describe this layout (a pointer
    // compare spares the element compare on every draw; held, so the address
    // cannot come back as another declaration).
    gfx::Ref<gfx::VertexDeclaration> matched;
};

// The device's elements of a layout (a mesh's elements are the device's);
// elements without a shader input are dropped.
std::vector<gfx::VertexElement> DeviceElements(const VertexDecl& decl) {
    std::vector<gfx::VertexElement> out;
    for (const VertexElement& e : decl.Elements()) {
        // Dropping an element leaves the offsets of the others as they were, so the vertex data
        // needs no repacking.
        if (gfx::DeclTypeSize(e.type) == 0 || gfx::AttributeLocation(e.usage, e.usageIndex) < 0) continue;
        out.push_back(e);
    }
    return out;
}

} // namespace

gfx::Result CreateDeviceDeclaration(gfx::Device& device, const VertexDecl& decl,
                                    gfx::Ref<gfx::VertexDeclaration>& out) {
    std::vector<gfx::VertexElement> elements = DeviceElements(decl);
    // The reset keeps a caller from going on with a declaration that out held before the call.
    if (elements.empty()) {
        out.Reset();
        return gfx::Result::InvalidCall;
    }
    return device.CreateVertexDeclaration(elements.data(), uint32_t(elements.size()), out);
}

bool DeclarationMatches(const gfx::VertexDeclaration& declaration, const VertexDecl& decl) {
    std::vector<gfx::VertexElement> want = DeviceElements(decl);
    const std::vector<gfx::VertexElement>& have = declaration.Elements();
    if (want.size() != have.size()) return false;
    // Elements are compared position by position, so the same elements listed in another order do
    // not match. The stride is not compared, as DrawRange supplies the mesh's own.
    for (size_t i = 0; i < want.size(); ++i) {
        const gfx::VertexElement &a = want[i], &b = have[i];
        if (a.stream != b.stream || a.offset != b.offset || a.type != b.type || a.usage != b.usage ||
            a.usageIndex != b.usageIndex)
            return false;
    }
    return true;
}

void* DeviceMeshBackend::CreateBuffers(const MeshCpuArrays& arrays) {
    if (!m_device || !arrays.decl || !arrays.vertices || !arrays.indices || arrays.vertexCount == 0 ||
        arrays.indexCount == 0)
        return nullptr;
    // Until the release at the end this pointer owns the mesh, so each early return also frees the
    // buffers made so far.
    auto mesh = std::make_unique<DeviceMesh>();
    mesh->layout = *arrays.decl;
    mesh->stride = arrays.decl->Stride();
    mesh->vertexCount = arrays.vertexCount;
    if (!Succeeded(CreateDeviceDeclaration(*m_device, *arrays.decl, mesh->declaration))) return nullptr;

    const uint32_t vertexBytes = mesh->stride * arrays.vertexCount;
    if (!Succeeded(m_device->CreateVertexBuffer(vertexBytes, gfx::kUsageWriteOnly, 0, gfx::Pool::Managed,
                                                mesh->vertices)))
        return nullptr;
    void* p = nullptr;
    if (!Succeeded(mesh->vertices->Lock(0, 0, &p, 0))) return nullptr;
    std::memcpy(p, arrays.vertices, vertexBytes);
    mesh->vertices->Unlock();

    const bool wide = arrays.index32;
    // 300 indices take 600 bytes at 16 bits and 1200 at 32.
    const uint32_t indexBytes = arrays.indexCount * (wide ? 4u : 2u);
    if (!Succeeded(m_device->CreateIndexBuffer(indexBytes, gfx::kUsageWriteOnly,
                                               wide ? gfx::Format::Index32 : gfx::Format::Index16,
                                               gfx::Pool::Managed, mesh->indices)))
        return nullptr;
    if (!Succeeded(mesh->indices->Lock(0, 0, &p, 0))) return nullptr;
    if (wide) {
        std::memcpy(p, arrays.indices, indexBytes);
    } else {
        auto* out = static_cast<uint16_t*>(p);
        // The CPU indices are 32 bits wide in either case, so the narrow buffer is filled one by
        // one; a mesh without 32-bit indices has at most 65535 vertices, so its vertex numbers
        // fit.
        for (uint32_t i = 0; i < arrays.indexCount; ++i) out[i] = uint16_t(arrays.indices[i]);
    }
    mesh->indices->Unlock();
    return mesh.release();
}

void DeviceMeshBackend::ReleaseBuffers(void* handle) { delete static_cast<DeviceMesh*>(handle); }

void DeviceMeshBackend::DrawRange(void* handle, const AttributeRange& range) {
    auto* mesh = static_cast<DeviceMesh*>(handle);
    if (!mesh || !m_device || range.FaceCount == 0) return;
    gfx::VertexDeclaration* current = m_device->GetVertexDeclaration();
    if (current != mesh->declaration.Get() && current != mesh->matched.Get()) {
        // The matching declaration stays bound and replaces the one remembered before.
        if (current && DeclarationMatches(*current, mesh->layout)) mesh->matched = gfx::Ref<gfx::VertexDeclaration>::Share(current);
        else m_device->SetVertexDeclaration(mesh->declaration.Get());
    }
    m_device->SetStreamSource(0, mesh->vertices.Get(), 0, mesh->stride);
    m_device->SetIndices(mesh->indices.Get());
    // Indices count from the mesh's first vertex, hence the base of 0; VertexStart and VertexCount
    // only bound the vertices used. A range with FaceStart 10 and FaceCount 4 starts at index 30
    // and reads 12 indices.
    m_device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleList, 0, range.VertexStart, range.VertexCount,
                                   range.FaceStart * 3, range.FaceCount);
}

} // namespace plat
