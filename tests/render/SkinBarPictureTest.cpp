// A skinned bar of two bones, bent by its second bone, drawn for real on
// OpenGL (llvmpipe offscreen in CI) under a point light over a floor: the
// skinned effect's base, ambient and light techniques move its vertices by
// the bone palettes, and its three-corner shadow volume marks the stencil so
// the light leaves the floor behind it dark. The floor goes through the
// renderer's own passes; the bar's parts are drawn through the skinned model's
// draws with palettes set here as an instance sets them. Checked by pixel
// statistics around projected points.
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "tests/platform/gfx/GfxFixture.h"
#include "tests/render/SceneTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/RendererTestAccess.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace scenetest;
namespace gfx = plat::gfx;

constexpr uint32_t kWidth = 320, kHeight = 240;

// A bar along x from -100 to 100, 40 thick (y 0 to 40, z -20 to 20), closed,
// one face per side with its own corners. Corners at x -100 and 0 follow
// "Bone1", those at x 100 "Bone2"; both bones sit at the origin, so bending
// Bone2 swings the bar's second half about the middle.
std::string BarX() {
    struct Face {
        Vec3 c[4];
        Vec3 n;
    };
    std::vector<Face> faces;
    const float y0 = 0, y1 = 40, z0 = -20, z1 = 20;
    for (float x0 : {-100.0f, 0.0f}) {
        const float x1 = x0 + 100;
        faces.push_back({{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0, 1, 0}});
        faces.push_back({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}});
        faces.push_back({{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, {0, 0, -1}});
        faces.push_back({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}});
    }
    faces.push_back({{{-100, y0, z0}, {-100, y0, z1}, {-100, y1, z1}, {-100, y1, z0}}, {-1, 0, 0}});
    faces.push_back({{{100, y0, z0}, {100, y1, z0}, {100, y1, z1}, {100, y0, z1}}, {1, 0, 0}});

    std::string points, normals, uvs, triangles, normalFaces;
    std::vector<int> bone1, bone2;
    char buf[256];
    int v = 0;
    for (size_t f = 0; f < faces.size(); ++f) {
        Face& face = faces[f];
        // Clockwise as seen from outside: the cross product of the first two
        // edges points out.
        if (Dot(Cross(face.c[1] - face.c[0], face.c[2] - face.c[0]), face.n) < 0) std::swap(face.c[1], face.c[3]);
        for (int k = 0; k < 4; ++k) {
            const Vec3 p = face.c[k];
            std::snprintf(buf, sizeof buf, "%s%g;%g;%g;", v ? ", " : "", p.x, p.y, p.z);
            points += buf;
            std::snprintf(buf, sizeof buf, "%s%g;%g;%g;", v ? ", " : "", face.n.x, face.n.y, face.n.z);
            normals += buf;
            std::snprintf(buf, sizeof buf, "%s%d;%d;", v ? ", " : "", k == 1 || k == 2, k >= 2);
            uvs += buf;
            (p.x > 50 ? bone2 : bone1).push_back(v);
            ++v;
        }
        const int b = int(f) * 4;
        std::snprintf(buf, sizeof buf, "%s3;%d,%d,%d;, 3;%d,%d,%d;", f ? ", " : "", b, b + 1, b + 2, b, b + 2, b + 3);
        triangles += buf;
        normalFaces += buf;
    }
    const int faceCount = int(faces.size()) * 2;
    auto weights = [](const char* bone, const std::vector<int>& vertices) {
        std::string s = std::string(" SkinWeights { \"") + bone + "\"; " + std::to_string(vertices.size()) + "; ";
        for (size_t i = 0; i < vertices.size(); ++i) s += (i ? "," : "") + std::to_string(vertices[i]);
        s += "; ";
        for (size_t i = 0; i < vertices.size(); ++i) s += i ? ",1" : "1";
        return s + "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
    };
    std::string materials = " MeshMaterialList { 1; " + std::to_string(faceCount) + "; ";
    for (int i = 0; i < faceCount; ++i) materials += i ? ",0" : "0";
    materials += ";; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"bar.tga\"; } } }\n";
    return "xof 0303txt 0032\nFrame Bar {\n Frame Bone1 { }\n Frame Bone2 { }\n Mesh Body {\n " +
           std::to_string(v) + ";\n " + points + ";\n " + std::to_string(faceCount) + ";\n " + triangles + ";\n" +
           " MeshNormals { " + std::to_string(v) + "; " + normals + "; " + std::to_string(faceCount) + "; " +
           normalFaces + "; }\n MeshTextureCoords { " + std::to_string(v) + "; " + uvs + "; }\n" + materials +
           weights("Bone1", bone1) + weights("Bone2", bone2) + " }\n}\n";
}

// The mean of each channel in a 5 x 5 window around the world point's pixel.
struct Colour {
    double r = 0, g = 0, b = 0;
    double Mean() const { return (r + g + b) / 3; }
};

Colour Around(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, Vec3 world) {
    const Vec4 clip = Transform(world, Camera.m_mView * Camera.m_mProjection);
    EXPECT_GT(clip.w, 0.0f);
    const int cx = int((clip.x / clip.w * 0.5f + 0.5f) * kWidth);
    const int cy = int((0.5f - clip.y / clip.w * 0.5f) * kHeight);
    EXPECT_TRUE(cx >= 2 && cx < int(kWidth) - 2 && cy >= 2 && cy < int(kHeight) - 2) << cx << " " << cy;
    Colour c;
    int n = 0;
    for (int y = std::max(cy - 2, 0); y <= std::min(cy + 2, int(kHeight) - 1); ++y)
        for (int x = std::max(cx - 2, 0); x <= std::min(cx + 2, int(kWidth) - 1); ++x, ++n) {
            const uint32_t p = gl.At(px, uint32_t(x), uint32_t(y));
            c.r += (p >> 16) & 255;
            c.g += (p >> 8) & 255;
            c.b += p & 255;
        }
    if (n) c.r /= n, c.g /= n, c.b /= n;
    return c;
}

// The bar's instance as far as drawing needs it: the palettes of its one
// skinned part under a world transform, Bone2 turned about y by the angle.
struct BarPose {
    void Build(ESkinMeshContainer& part, const ESkinMeshBase& base, const Mat4& world, float bend) {
        const uint32_t bone2Frame = uint32_t(base.FindFrame("Bone2")->iFrameIdx);
        std::vector<Mat4> bones(part.NumBones);
        for (uint32_t b = 0; b < part.NumBones; ++b) {
            const Mat4 combined = part.BoneFrameIndices[b] == bone2Frame ? MatrixRotationY(bend) * world : world;
            bones[b] = part.BoneOffsetMatrices[b] * combined;
        }
        shadow = bones;
        palettes.assign(part.BoneCombinations.size(), std::vector<Mat4>(part.NumPaletteEntries));
        pointers.clear();
        for (size_t g = 0; g < part.BoneCombinations.size(); ++g) {
            const auto& ids = part.BoneCombinations[g].BoneId;
            for (size_t s = 0; s < ids.size() && s < palettes[g].size(); ++s)
                if (ids[s] < bones.size()) palettes[g][s] = bones[ids[s]];
            pointers.push_back(palettes[g].data());
        }
        part.ppCurrentPalettes = pointers.data();
        part.pCurrentShadowPalette = shadow.data();
    }
    std::vector<std::vector<Mat4>> palettes;
    std::vector<const Mat4*> pointers;
    std::vector<Mat4> shadow;
};

ESkinMeshContainer* SkinnedPart(plat::Frame* frame) {
    for (; frame; frame = frame->pFrameSibling) {
        auto* c = static_cast<ESkinMeshContainer*>(frame->pMeshContainer);
        if (c && c->pSkinInfo) return c;
        if (ESkinMeshContainer* below = SkinnedPart(frame->pFrameFirstChild)) return below;
    }
    return nullptr;
}

TEST(SkinBarPicture, BentBarIsLitWhereItsBonePutItAndShadowsTheFloor) {
    gfxtest::GlDevice gl(kWidth, kHeight);
    REQUIRE_GL(gl);
    Scene scene(gl.device.get());
    scene.tree.WriteTga("textures/floor.tga", 4, 4, 0xFFFFFFFF);
    scene.tree.WriteTga("textures/bar.tga", 4, 4, 0xFFFF4020);   // orange-red
    scene.tree.WriteTga("textures/flat_n.tga", 4, 4, 0xFF8080FF);
    scene.tree.Write("scripts/textures.txt", "texture floor.tga\r\nnormal flat_n.tga\r\n");
    scene.tree.Write("fx/light.fx", SourceDataFile("fx/light.fx"));
    scene.tree.Write("models/floor.x", QuadX(3000, "floor.tga"));
    scene.tree.Write("models/bar/bar.x", BarX());
    scene.Start();
    SkinMeshMgr.Init();   // the skinned shadow declaration on this device

    ESkinMesh bar;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\bar\\bar.x", &bar));
    ESkinMeshBase& base = *bar.m_pBase;
    ESkinMeshContainer* part = SkinnedPart(base.m_pFrameRoot);
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->pShadowMesh);
    const int barTexture = Renderer.GetTextureID("bar.tga");
    ASSERT_NE(barTexture, 0);
    part->pTextureIds = &barTexture;

    // The bar floats 100 above the floor; its second half swings to +z.
    BarPose pose;
    pose.Build(*part, base, MatrixTranslation(0, 100, 0), -kPi / 2);

    constexpr uint32_t kAmbient = 0x202020;
    Env.SetAmbientColor(kAmbient, 0);
    HOBJECT floor = scene.Place(0, "models\\floor.x", {0, 0, 0});
    floor->m_fCameraDistance = 1500;

    // The light up to the left: the bar's shadow falls towards +x.
    ELight payload;
    ObjectSlot& light = PointLight(0, payload, {floor});
    light.m_vPosition = {-300, 500, 0};
    light.m_fRange = 1500;
    light.m_fPower = 1.5f;
    GameSettings.bUseStencilShadows = true;
    Scene::Look({0, 600, -600}, {50, 0, 0}, float(kWidth) / kHeight);

    efekt* fx = EffectMgr.FindEffect("skinnedmesh");
    ASSERT_TRUE(fx && fx->effect);
    ASSERT_TRUE(fx->RenderShadowVolume) << "two-sided stencil";
    plat::effect::Effect& e = *fx->effect;
    gfx::Device& d = *gl.device;
    auto drawBar = [&](const char* technique) {
        e.SetTechnique(technique);
        e.SetMatrix(fx->g_mView, Camera.m_mView);
        e.SetMatrix(fx->g_mProj, Camera.m_mProjection);
        e.SetTexture(fx->g_Texture, Renderer.GetTextureByID(unsigned(barTexture))->m_pTexture.Get());
        d.SetVertexDeclaration(RendererTestAccess::SkinVertexDeclaration());
        base.RenderMeshContainer(part, barTexture, 0, fx);
    };

    auto frame = [&](bool withBar) {
        EngineTestAccess::FrameTime() = 0.02f;
        Renderer.Update();
        d.Clear(gfx::kClearTarget | gfx::kClearZBuffer | gfx::kClearStencil, 0xFF0000FF, 1.0f, 0);
        d.BeginScene();
        d.SetProgram(nullptr);
        Renderer.UseMeshVertexDeclaration();
        RendererTestAccess::CurrentTechnique() = nullptr;
        RendererTestAccess::RenderSceneBase();
        if (withBar) drawBar("RenderBase");
        RendererTestAccess::CurrentTechnique() = nullptr;
        RendererTestAccess::RenderSceneAmbient();
        if (withBar) {
            e.SetVector(fx->g_AmbientLightDiffuse, Vec4{0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1});
            drawBar("RenderAmbient");
        }
        // The light: the bar's volume marks the stencil, then the light adds
        // itself where the stencil stayed clear.
        d.Clear(gfx::kClearStencil, 0, 1.0f, 0);
        if (withBar) {
            d.SetVertexDeclaration(RendererTestAccess::SkinShadowVertexDeclaration());
            e.SetTechnique(fx->RenderShadowVolume);
            e.SetVector(fx->g_LightView, Vec4{light.m_vPosition.x, light.m_vPosition.y, light.m_vPosition.z, 1});
            e.SetFloat(fx->g_fFarClip, light.m_fRange);
            e.SetMatrix(fx->g_mView, Camera.m_mView);
            e.SetMatrix(fx->g_mProj, Camera.m_mProjection);
            base.RenderMeshContainerShadow(part, fx);
        }
        RendererTestAccess::CurrentTechnique() = nullptr;
        RendererTestAccess::RenderSceneLight(&light);
        if (withBar) {
            e.SetValue(fx->g_LightPos, &light.m_vPosition, 12);
            e.SetVector(fx->g_LightDiffuse, Vec4{1, 1, 1, 0});
            e.SetFloat(fx->g_LightRange, light.m_fRange);
            e.SetFloat(fx->g_LightPower, light.m_fPower);
            drawBar("tech");
        }
        d.EndScene();
        return gl.Read();
    };

    std::vector<uint32_t> px = frame(true);
    if (const char* shot = std::getenv("ZORV_SKINBAR_SHOT")) {
        gfx::Ref<gfx::Surface> back;
        d.GetBackBuffer(0, back);
        gfx::SaveSurfaceToBmp(d, back.Get(), shot);
    }

    // The bar's first half on top, the bent half where Bone2 swung it, and
    // where the unbent half would lie the floor shows.
    const Colour first = Around(gl, px, {-50, 140, 0});
    const Colour bent = Around(gl, px, {0, 140, 60});
    const Colour unbent = Around(gl, px, {70, 140, 0});
    // Floor: the shadow from the light over the bar's first half, and a point
    // as far from the light outside the shadow.
    const Colour shadow = Around(gl, px, {40, 0, 0});
    const Colour beside = Around(gl, px, {40, 0, -250});
    // The volume follows the bones too: the bent half's shadow falls where the
    // bent half throws it, and the floor where the unbent half's would fall is lit.
    const Colour bentShadow = Around(gl, px, {95, 0, 80});
    const Colour unbentShadow = Around(gl, px, {200, 0, 0});
    std::printf("bar %.0f/%.0f/%.0f, bent %.0f/%.0f/%.0f, unbent %.0f/%.0f/%.0f, shadow %.0f, beside %.0f, "
                "bent half's shadow %.0f, unbent half's %.0f\n",
                first.r, first.g, first.b, bent.r, bent.g, bent.b, unbent.r, unbent.g, unbent.b, shadow.Mean(),
                beside.Mean(), bentShadow.Mean(), unbentShadow.Mean());

    // Lit: well above the ambient level, and the bar's red shows.
    EXPECT_GT(first.r, 0x20 + 80);
    EXPECT_GT(first.r, 2 * first.b);
    EXPECT_GT(bent.r, 0x20 + 40);
    EXPECT_GT(bent.r, 2 * bent.b);
    EXPECT_LT(unbent.r, 1.5 * unbent.b) << "no bar where the bone moved it away from";
    EXPECT_GT(beside.Mean(), 0x20 + 80);
    EXPECT_LT(shadow.Mean(), beside.Mean() - 60);
    EXPECT_NEAR(shadow.Mean(), 0x20, 10) << "the light adds nothing in the shadow";
    EXPECT_NEAR(bentShadow.Mean(), 0x20, 10);
    EXPECT_GT(unbentShadow.Mean(), 0x20 + 80);

    // Without the bar the same floor point is lit.
    px = frame(false);
    EXPECT_GT(Around(gl, px, {40, 0, 0}).Mean(), 0x20 + 80);

    part->ppCurrentPalettes = nullptr;
    part->pCurrentShadowPalette = nullptr;
    part->pTextureIds = nullptr;
    SkinMeshMgr.ReleaseSkinMesh(bar.m_pBase);
    bar.m_pBase = nullptr;
    SkinMeshMgr.m_pShadowVertexDecl.Reset();
    FreeLitTables(&light);
    light = ObjectSlot{};
    g_nLightSlotsEnd = kLightSlotsFirst;
    GameSettings.SetDefaults();
}

} // namespace
