// A small scene for the frame and pass tests: the data tree's effect files, a
// texture script, meshes written as .x text and placed in engine slots by
// hand, the camera looking at them, and the mesh GPU seam on the test's device.
// Every pass and technique the renderer names is recorded with the position in
// the device's call record where it happened.
#pragma once
#include "base/CallNotes.h"
#include "engine/Camera.h"
#include "engine/EEffectMgr.h"
#include "engine/ELight.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/Env.h"
#include "engine/LightTables.h"
#include "objects/EEngineObject.h"
#include "platform/mesh/DeviceMeshBackend.h"
#include "skin/ESkinMesh.h"
#include "tests/engine/MeshEngineSupport.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace scenetest {

using namespace rendertest;
using meshtest::BoxX;   // a box from corner to corner, texture "box.tga"

// A note of the renderer (a pass "ERenderer::..." or a technique name) and the
// number of device calls made before it.
struct Note {
    std::string name;
    size_t deviceCalls = 0;
};

inline std::vector<Note>* g_notes = nullptr;
inline plat::gfx::Device* g_noteDevice = nullptr;

inline void RecordNote(const char* call) {
    if (!g_notes) return;
    g_notes->push_back({call, g_noteDevice ? g_noteDevice->Calls().All().size() : 0});
}

inline std::string SourceDataFile(const char* relative) {
    std::ifstream in(std::string(ZORV_SOURCE_DATA_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A flat square of the given half size at height 0, facing up, one material.
inline std::string QuadX(float half, const char* texture) {
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "xof 0303txt 0032\nMesh {\n 4;\n %g;0;%g;, %g;0;%g;, %g;0;%g;, %g;0;%g;;\n"
                  " 2;\n 3;0,1,2;, 3;0,2,3;;\n"
                  " MeshNormals { 4; 0;1;0;, 0;1;0;, 0;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;; }\n"
                  " MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }\n"
                  " MeshMaterialList { 1; 2; 0, 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"%s\"; } } }\n"
                  "}\n",
                  -half, -half, -half, half, half, half, half, -half, texture);
    return buf;
}

// n small separate triangles facing up, triangle i with material i and texture names[i].
inline std::string SubsetsX(const std::vector<std::string>& names) {
    const size_t n = names.size();
    std::string s = "xof 0303txt 0032\nMesh {\n " + std::to_string(n * 3) + ";\n";
    for (size_t i = 0; i < n; ++i) {
        std::string x = std::to_string(i * 3);
        s += " " + x + ";0;0;, " + x + ";0;1;, " + std::to_string(i * 3 + 1) + ";0;0;" + (i + 1 < n ? "," : ";") + "\n";
    }
    s += " " + std::to_string(n) + ";\n";
    for (size_t i = 0; i < n; ++i)
        s += " 3;" + std::to_string(i * 3) + "," + std::to_string(i * 3 + 1) + "," + std::to_string(i * 3 + 2) + ";" +
             (i + 1 < n ? "," : ";");
    s += "\n MeshMaterialList { " + std::to_string(n) + "; " + std::to_string(n) + ";";
    for (size_t i = 0; i < n; ++i) s += " " + std::to_string(i) + (i + 1 < n ? "," : ";;");
    for (size_t i = 0; i < n; ++i)
        s += " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + names[i] + "\"; } }\n";
    return s + " }\n}\n";
}

// Light slot n as a point light in view, approved and on, with its lit
// objects and their lit tables; white, above the origin unless moved.
inline ObjectSlot& PointLight(int n, ELight& payload, const std::vector<HOBJECT>& lit, bool castsShadows = true) {
    ObjectSlot& s = Engine.Objects()[kLightSlotsFirst + n];
    FreeLitTables(&s);
    s = ObjectSlot{};
    s.m_bUsed = 1;
    s.m_nIndex = kLightSlotsFirst + n;
    s.m_nType = OT_LIGHT;
    s.m_bVisible = s.m_bApprovedLight = s.m_bLightOn = s.m_bHasLitList = 1;
    s.m_nFlags = OF_VISIBLE | (castsShadows ? OF_SHADOW : 0);
    s.pObject = &payload;
    s.m_vPosition = {0, 400, 0};
    s.m_fRange = 1000;
    s.m_fPower = 2;
    s.m_vDiffuse = {1, 1, 1};
    s.m_nLitCount = int32_t(lit.size());
    for (size_t k = 0; k < lit.size(); ++k) s.m_LitObjects[k] = lit[k];
    g_nLightSlotsEnd = std::max(g_nLightSlotsEnd, kLightSlotsFirst + n + 1);
    EngineObject.UpdateLitTables(&s);
    return s;
}

// A skinned model in skin slot n, shown, with those flags, at that distance
// from the camera, whose material 0 uses the texture; the instance is the
// caller's, and so is emptying the slot again.
inline HOBJECT PlaceSkin(ESkinMesh& mesh, int n, uint32_t flags, float cameraDistance, const char* texture) {
    HOBJECT h = &Engine.Objects()[kSkinSlotsFirst + n];
    *h = ObjectSlot{};
    h->m_bUsed = 1;
    h->m_nIndex = kSkinSlotsFirst + n;
    h->m_nType = OT_SKINMESH;
    h->m_nFlags = flags;
    h->m_bVisible = 1;
    h->m_fCameraDistance = cameraDistance;
    mesh.m_hObject = h;
    mesh.m_fCameraDistance = cameraDistance;
    h->pObject = &mesh;
    Renderer.CreateTextureForSkinMesh(texture, &mesh, 0, false);
    g_nSkinSlotsEnd = std::max(g_nSkinSlotsEnd, kSkinSlotsFirst + n + 1);
    return h;
}

// The scene's world: the tree, the device's mesh seam, the effects, the
// placed meshes and the note recorder. Tear-down empties every component again.
class Scene {
public:
    explicit Scene(plat::gfx::Device* device) : m_device(device), m_backend(device) {
        g_pD3DInterface = device;
        m_previousBackend = plat::SetMeshGpuBackend(&m_backend);
        MeshMgr.DeleteAll();
        for (const char* fx : {"fx/ambient.fx", "fx/strobo.fx", "fx/skinnedmesh.fx"})
            tree.Write(fx, SourceDataFile(fx));
    }
    ~Scene() {
        SetCallObserver(m_previousObserver);
        g_notes = nullptr;
        g_noteDevice = nullptr;
        for (HOBJECT h : m_placed) *h = ObjectSlot{};
        m_meshes.clear();
        Renderer.DeleteAllTextures();
        MeshMgr.DeleteAll();
        EffectMgr.Shutdown();
        plat::SetMeshGpuBackend(m_previousBackend);
        g_pD3DInterface = nullptr;
    }

    // Loads the effects and the texture descriptions (after the files are written).
    void Start() {
        EffectMgr.Init(m_device);
        Renderer.Init();
    }

    // A mesh file placed in an engine slot, shown and in view.
    HOBJECT Place(int slot, const char* file, Vec3 position, int ambientIndex = 0, int fogIndex = 0) {
        HOBJECT h = &Engine.Objects()[slot];
        *h = ObjectSlot{};
        h->m_bUsed = 1;
        h->m_nIndex = slot;
        h->m_nType = OT_MESH;
        h->m_nFlags = OF_VISIBLE;
        h->m_bVisible = 1;
        h->m_nAmbientIndex = ambientIndex;
        h->m_nFogIndex = fogIndex;
        h->m_vPosition = position;
        auto mesh = std::make_unique<EMesh>();
        mesh->m_hObject = h;
        EXPECT_TRUE(mesh->Create(file)) << file;
        mesh->UpdateTransform();
        h->pObject = mesh.get();
        m_meshes.push_back(std::move(mesh));
        m_placed.push_back(h);
        if (g_nMeshSlotsEnd < slot + 1) g_nMeshSlotsEnd = slot + 1;
        return h;
    }
    static EMesh* MeshOf(HOBJECT h) { return static_cast<EMesh*>(h->pObject); }

    // The camera at the eye looking at the point.
    static void Look(Vec3 eye, Vec3 at, float aspect = 4.0f / 3.0f) {
        Camera.m_vPosition = eye;
        Camera.m_mView = MatrixLookAtLH(eye, at, Vec3{0, 1, 0});
        Camera.m_vForward = Normalize(at - eye);
        Camera.m_mProjection = MatrixPerspectiveFovLH(kPi / 3, aspect, 1.0f, 10000.0f);
    }

    // From now on every pass and technique is noted.
    void StartNotes() {
        notes.clear();
        g_notes = &notes;
        g_noteDevice = m_device;
        m_previousObserver = SetCallObserver(&RecordNote);
    }

    // One frame: the update, then the scene between clear and end.
    void Frame(float frameTime = 0.02f) {
        EngineTestAccess::FrameTime() = frameTime;
        Renderer.Update();
        m_device->Clear(plat::gfx::kClearTarget | plat::gfx::kClearZBuffer | plat::gfx::kClearStencil, 0xFF0000FF,
                        1.0f, 0);
        m_device->BeginScene();
        Renderer.RenderScene(false);
        m_device->EndScene();
    }

    // The device calls made while the pass ran (every run of it), each run
    // up to the next pass's note.
    std::vector<plat::gfx::Call> CallsOf(const std::string& pass) const {
        const auto& all = m_device->Calls().All();
        std::vector<plat::gfx::Call> out;
        for (size_t i = 0; i < notes.size(); ++i) {
            if (notes[i].name != "ERenderer::" + pass) continue;
            size_t end = all.size();
            for (size_t k = i + 1; k < notes.size(); ++k)
                if (notes[k].name.rfind("ERenderer::", 0) == 0) {
                    end = notes[k].deviceCalls;
                    break;
                }
            out.insert(out.end(), all.begin() + long(notes[i].deviceCalls), all.begin() + long(end));
        }
        return out;
    }

    // How many times a note was made in the frame.
    int NoteCount(const std::string& name) const {
        return int(std::count_if(notes.begin(), notes.end(), [&](const Note& n) { return n.name == name; }));
    }
    // The notes after a renderer pass's note up to the next pass.
    std::vector<std::string> NotesIn(const std::string& pass) const {
        std::vector<std::string> out;
        bool in = false;
        for (const Note& n : notes) {
            if (n.name.rfind("ERenderer::", 0) == 0) in = n.name == "ERenderer::" + pass;
            else if (in) out.push_back(n.name);
        }
        return out;
    }
    int CountIn(const std::string& pass, const std::string& name) const {
        const std::vector<std::string> in = NotesIn(pass);
        return int(std::count(in.begin(), in.end(), name));
    }
    // Indexed draws the device saw during a renderer pass.
    size_t DrawsIn(const std::string& pass) const {
        const std::vector<plat::gfx::Call> calls = CallsOf(pass);
        return size_t(std::count_if(calls.begin(), calls.end(),
                                    [](const plat::gfx::Call& c) { return c.kind == plat::gfx::CallKind::DrawIndexed; }));
    }

    RenderTree tree;
    std::vector<Note> notes;

private:
    plat::gfx::Device* m_device;
    plat::DeviceMeshBackend m_backend;
    plat::MeshGpuBackend* m_previousBackend = nullptr;
    CallObserver m_previousObserver = nullptr;
    std::vector<std::unique_ptr<EMesh>> m_meshes;
    std::vector<HOBJECT> m_placed;
};

// White "floor.tga" and "box.tga", each with a flat normal map so the lit
// passes take them.
inline void WriteWhiteFloorAndBoxTextures(RenderTree& tree) {
    tree.WriteTga("textures/floor.tga", 4, 4, 0xFFFFFFFF);
    tree.WriteTga("textures/box.tga", 4, 4, 0xFFFFFFFF);
    tree.WriteTga("textures/flat_n.tga", 4, 4, 0xFF8080FF);   // the surface's own normal
    tree.Write("scripts/textures.txt", "texture floor.tga\r\nnormal flat_n.tga\r\n"
                                       "texture box.tga\r\nnormal flat_n.tga\r\n");
}

// The mean of red, green and blue in a 7 x 7 window around the pixel where
// the camera sees a world point, in a picture of width x height.
inline double BrightnessAround(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Vec3 world,
                               uint32_t width, uint32_t height) {
    const Vec4 clip = Transform(world, Camera.m_mView * Camera.m_mProjection);
    EXPECT_GT(clip.w, 0.0f);
    const int cx = int((clip.x / clip.w * 0.5f + 0.5f) * float(width));
    const int cy = int((0.5f - clip.y / clip.w * 0.5f) * float(height));
    EXPECT_TRUE(cx >= 3 && cx < int(width) - 3 && cy >= 3 && cy < int(height) - 3) << cx << " " << cy;
    double sum = 0;
    int n = 0;
    for (int y = std::max(cy - 3, 0); y <= std::min(cy + 3, int(height) - 1); ++y)
        for (int x = std::max(cx - 3, 0); x <= std::min(cx + 3, int(width) - 1); ++x, ++n) {
            const uint32_t c = gl.At(px, uint32_t(x), uint32_t(y));
            sum += double((c >> 16) & 255) + double((c >> 8) & 255) + double(c & 255);
        }
    return n ? sum / (3.0 * n) : 0.0;
}

} // namespace scenetest
