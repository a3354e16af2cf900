// The mesh GPU seam on the graphics device: a mesh's CPU arrays become a
// managed vertex buffer, index buffer and vertex declaration, and a subset is
// drawn as one indexed triangle list. Whoever makes the device installs one of
// these (plat::SetMeshGpuBackend) for as long as the device lives.
#pragma once
#include "platform/gfx/Device.h"
#include "platform/mesh/Mesh.h"

namespace plat {

// The device declaration of a mesh vertex layout (elements the device has no
// shader input for are left out). Fails when nothing is left.
gfx::Result CreateDeviceDeclaration(gfx::Device& device, const VertexDecl& decl,
                                    gfx::Ref<gfx::VertexDeclaration>& out);

// True when the declaration feeds exactly the layout's drawable elements.
bool DeclarationMatches(const gfx::VertexDeclaration& declaration, const VertexDecl& decl);

class DeviceMeshBackend final : public MeshGpuBackend {
public:
    explicit DeviceMeshBackend(gfx::Device* device) : m_device(device) {}

    void* CreateBuffers(const MeshCpuArrays& arrays) override;
    void ReleaseBuffers(void* handle) override;
    // Binds the mesh's buffers (and its declaration when the device's current
    // one does not describe the mesh's layout) and draws the range's faces.
    void DrawRange(void* handle, const AttributeRange& range) override;

    gfx::Device* GetDevice() const { return m_device; }

private:
    gfx::Device* m_device;
};

} // namespace plat
