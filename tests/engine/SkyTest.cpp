// The sky on the recording device: drawn around the camera (its view without
// the translation), one material after another with the material's texture,
// depth tested but not written, without a shader; the view and the depth
// writes are given back afterwards, also when nothing was drawn.
#include "engine/DeviceGlobals.h"
#include "engine/EEngine.h"
#include "engine/Env.h"
#include "tests/render/SceneTestSupport.h"

#include <cstring>
#include <vector>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

// Renders the sky through Env.Render and judges it by the device state noted at each subset drawn,
// since that state is put back before the call returns. WatchedMeshes wraps the installed mesh
// backend and stores one DrawState per DrawRange; the fixture builds a sky of two materials and
// sets the camera view that must come back. Matrices are compared byte by byte, so the match is
// exact and even 0.0 and -0.0 differ.
bool SameMatrix(const gfx::Matrix4& a, const gfx::Matrix4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What the device held when a mesh subset was drawn.
struct DrawState {
    gfx::Matrix4 view, world;
    uint32_t zEnable, zWrite, cull, blend, colourOp, colourArg1;
    // This and the program pointer serve only to be compared; they keep nothing alive.
    const gfx::BaseTexture* texture;
    const gfx::Program* program;
};

// The scene's mesh seam, noting the device's state at each subset drawn.
class WatchedMeshes final : public plat::MeshGpuBackend {
public:
    explicit WatchedMeshes(gfx::Device* device) : m_device(device) {}
    // Goes between the meshes made from now on and the seam installed now.
    void Install() { m_inner = plat::SetMeshGpuBackend(this); }

    // The handle is the inner backend's own and is passed back to it unchanged later.
    void* CreateBuffers(const plat::MeshCpuArrays& arrays) override { return m_inner->CreateBuffers(arrays); }
    void ReleaseBuffers(void* handle) override { m_inner->ReleaseBuffers(handle); }
    void DrawRange(void* handle, const plat::AttributeRange& range) override {
        const gfx::Device::State& s = m_device->CurrentState();
        auto rs = [&](gfx::RenderState r) { return s.rs[uint32_t(r)]; };
        auto stage0 = [&](gfx::TextureStageState t) { return s.tss[0][uint32_t(t)]; };
        // The values follow the field order of DrawState; several neighbours are all uint32_t, so
        // a swap would compile unnoticed.
        draws.push_back({s.view, s.world, rs(gfx::RenderState::ZEnable), rs(gfx::RenderState::ZWriteEnable),
                         rs(gfx::RenderState::CullMode), rs(gfx::RenderState::AlphaBlendEnable),
                         stage0(gfx::TextureStageState::ColorOp), stage0(gfx::TextureStageState::ColorArg1),
                         s.textures[0].Get(), s.program.Get()});
        m_inner->DrawRange(handle, range);
    }

    std::vector<DrawState> draws;

private:
    gfx::Device* m_device;
    plat::MeshGpuBackend* m_inner = nullptr;
};

class SkyTest : public ::testing::Test {
protected:
    SkyTest() : scene(device.device.get()) {
        // Comes before the sky is placed, so that its mesh is made through the watcher and its
        // draws are seen.
        watched.Install();
        scene.tree.WriteTga("textures/above.tga", 4, 4, 0xFF3C78E6);
        scene.tree.WriteTga("textures/below.tga", 4, 4, 0xFFE68C28);
        scene.tree.Write("models/sky.x", SubsetsX({"above.tga", "below.tga"}));
        scene.Start();
        // The huge position is a trap: if the sky were drawn where it is placed, the world matrix
        // check would fail.
        Env.m_hSky = scene.Place(40, "models\\sky.x", {1e11f, 1e11f, 1e11f});
        Engine.SetWorldReady(true);
        Scene::Look({100, 200, -300}, {0, 0, 0});
        cameraView = DeviceMatrix(Camera.m_mView);
        // The state Env.Render has to give back: the full camera view, and depth writes switched
        // on.
        device->SetTransform(gfx::TransformState::View, cameraView);
        device->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    }
    // Env, Engine and GameSettings are globals that outlive the fixture, so their changes are
    // undone here, also after a failed ASSERT.
    ~SkyTest() override {
        Env.m_hSky = nullptr;
        Engine.SetWorldReady(false);
        GameSettings.m_bWireframe = false;
    }

    // The order matters: watched and scene are both built from device, and members are destroyed
    // in reverse.
    RecordingDevice device;
    WatchedMeshes watched{device.device.get()};
    Scene scene;
    gfx::Matrix4 cameraView;
};

TEST_F(SkyTest, DrawnAroundTheCameraOneMaterialAfterAnother) {
    struct Case {
        bool wireframe;
        // Wireframe expects no draws, yet the checks after the inner loop still run for it.
        size_t draws;
    } cases[] = {{false, 2}, {true, 0}};
    const EMesh* sky = Scene::MeshOf(Env.m_hSky);
    const gfx::BaseTexture* textures[2] = {Renderer.GetTextureByID(unsigned(sky->m_TextureIDs[0]))->m_pTexture.Get(),
                                           Renderer.GetTextureByID(unsigned(sky->m_TextureIDs[1]))->m_pTexture.Get()};
    ASSERT_NE(textures[0], nullptr);
    // With equal textures the check of the material order below would prove nothing.
    ASSERT_NE(textures[0], textures[1]);
    gfx::Matrix4 turnOnly = cameraView;
    // Row 3 holds the translation, so clearing it leaves only the camera's rotation.
    turnOnly.m[3][0] = turnOnly.m[3][1] = turnOnly.m[3][2] = 0.0f;

    for (const Case& c : cases) {
        GameSettings.m_bWireframe = c.wireframe;
        watched.draws.clear();
        Env.Render();
        // An ASSERT, because the loop below indexes textures[i], which has two entries.
        ASSERT_EQ(watched.draws.size(), c.draws) << "wireframe " << c.wireframe;
        for (size_t i = 0; i < watched.draws.size(); ++i) {
            const DrawState& d = watched.draws[i];
            EXPECT_TRUE(SameMatrix(d.view, turnOnly)) << "the sky turns with the camera but never moves";
            EXPECT_TRUE(SameMatrix(d.world, gfx::Matrix4{}));
            EXPECT_EQ(d.texture, textures[i]) << "material " << i;
            EXPECT_EQ(d.zEnable, 1u);
            EXPECT_EQ(d.zWrite, 0u) << "everything drawn later covers the sky";
            EXPECT_EQ(d.cull, gfx::kCullNone);
            EXPECT_EQ(d.blend, 0u);
            EXPECT_EQ(d.colourOp, gfx::kTopSelectArg1);
            EXPECT_EQ(d.colourArg1, gfx::kTaTexture);
            EXPECT_EQ(d.program, nullptr);
        }
        gfx::Matrix4 view;
        // Read from the device after the call, not from a recorded draw, so it also covers the
        // case without draws.
        device->GetTransform(gfx::TransformState::View, view);
        EXPECT_TRUE(SameMatrix(view, cameraView)) << "the view is given back, wireframe " << c.wireframe;
        EXPECT_EQ(device->GetRenderState(gfx::RenderState::ZEnable), 1u);
        EXPECT_EQ(device->GetRenderState(gfx::RenderState::ZWriteEnable), 1u);
    }
}

TEST_F(SkyTest, NothingBeforeTheWorldIsReadyOrWithoutASky) {
    Engine.SetWorldReady(false);
    // Drops the calls the fixture made. The log is not cleared again, so the second check covers
    // both renders.
    device->Calls().Clear();
    Env.Render();
    EXPECT_TRUE(device->Calls().All().empty());

    Engine.SetWorldReady(true);
    Env.m_hSky = nullptr;
    Env.Render();
    EXPECT_TRUE(device->Calls().All().empty());
    EXPECT_TRUE(watched.draws.empty());
}

} // namespace
