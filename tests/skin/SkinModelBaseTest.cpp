// The skinned model base: its frame tree loaded through the hierarchy
// allocator and numbered for the instances, bones bound to their frames, what
// a failed load leaves (nothing), a shared model surviving Destroy, and the
// four draws of its parts on an effect of the recording device.
#include "base/FileCacheManager.h"
#include "engine/DeviceGlobals.h"
#include "engine/EEffectMgr.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Recording.h"
#include "platform/mesh/Mesh.h"
#include "render/ERenderer.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"
#include "skin/SkinnedVertex.h"
#include "tests/skin/SkinInstanceSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <map>

using skininst::Drawn;
using skintest::SkinTree;

namespace {

// A closed tetrahedron with normals, texture coordinates and one textured
// material, its vertex k moved by bone k (the last bone also takes the
// vertices left over).
std::string SkinnedMeshX(const std::vector<std::string>& bones) {
    std::string text =
        "Mesh Body {\n"
        " 4; 0;0;0;, 10;0;0;, 0;10;0;, 0;0;10;;\n"
        " 4; 3;0,2,1;, 3;0,1,3;, 3;0,3,2;, 3;1,2,3;;\n"
        " MeshNormals { 4; 0;0;-1;, 1;0;0;, 0;1;0;, 0;0;1;; 4; 3;0,2,1;, 3;0,1,3;, 3;0,3,2;, 3;1,2,3;; }\n"
        " MeshTextureCoords { 4; 0;0;, 1;0;, 0;1;, 1;1;; }\n"
        " MeshMaterialList { 1; 4; 0,0,0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
        "TextureFilename { \"body.tga\"; } } }\n";
    for (size_t b = 0; b < bones.size(); ++b) {
        std::vector<int> vertices;
        for (int v = 0; v < 4; ++v)
            if (size_t(v) == b || (b + 1 == bones.size() && size_t(v) > b)) vertices.push_back(v);
        text += " SkinWeights { \"" + bones[b] + "\"; " + std::to_string(vertices.size()) + "; ";
        for (size_t i = 0; i < vertices.size(); ++i) text += (i ? "," : "") + std::to_string(vertices[i]);
        text += "; ";
        for (size_t i = 0; i < vertices.size(); ++i) text += i ? ",1" : "1";
        text += "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
    }
    return text + "}\n";
}

// Frames by name and depth as skintest::FramesX, with extra objects (a mesh)
// inside the frames named in `inside`.
std::string ModelX(const std::vector<std::pair<std::string, int>>& frames,
                   const std::map<std::string, std::string>& inside) {
    std::string text = "xof 0303txt 0032\n";
    int open = 0;
    for (const auto& [name, depth] : frames) {
        for (; open > depth; --open) text += "}\n";
        text += "Frame " + name + " {\n";
        if (auto it = inside.find(name); it != inside.end()) text += it->second;
        ++open;
    }
    for (; open > 0; --open) text += "}\n";
    return text;
}

// The first part of the first frame that has one, searched frame, then
// siblings, then children.
ESkinMeshContainer* FirstPart(plat::Frame* frame) {
    for (; frame; frame = frame->pFrameSibling) {
        if (frame->pMeshContainer) return static_cast<ESkinMeshContainer*>(frame->pMeshContainer);
        if (ESkinMeshContainer* below = FirstPart(frame->pFrameFirstChild)) return below;
    }
    return nullptr;
}

class BaseTree : public SkinTree {
public:
    BaseTree() { SkinMeshMgr.Init(); }
};

TEST(SkinModelBase, FramesAreNumberedSiblingsFirstAndBonesTakeTheirFramesNumbers) {
    BaseTree tree;
    // Root holds Hip (holding Thigh) and Spine (holding Head): Root 0, then
    // the chain Hip 1, Spine 2, then Spine's child Head 3, then Thigh 4.
    tree.Write("models/man/man.x", ModelX({{"Root", 0}, {"Hip", 1}, {"Thigh", 2}, {"Spine", 1}, {"Head", 2}},
                                          {{"Spine", SkinnedMeshX({"Head", "Thigh", "Root"})}}));
    ESkinMesh man;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\man\\man.x", &man));
    ESkinMeshBase& base = *man.m_pBase;
    EXPECT_EQ(base.m_iNumFrames, 5);
    for (auto [name, number] : std::vector<std::pair<const char*, int>>{
             {"Root", 0}, {"Hip", 1}, {"Spine", 2}, {"Head", 3}, {"Thigh", 4}}) {
        ESkinMeshFrame* frame = base.FindFrame(name);
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_EQ(frame->iFrameIdx, number) << name;
    }
    ESkinMeshContainer* body = FirstPart(base.m_pFrameRoot);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body, base.FindFrame("Spine")->pMeshContainer);
    EXPECT_EQ(body->BoneFrameIndices, (std::vector<uint32_t>{3, 4, 0}));
    // Outside the editor the file's animation sets are not kept.
    EXPECT_EQ(base.m_pAnimController, nullptr);
    SkinMeshMgr.ReleaseSkinMesh(man.m_pBase);
}

TEST(SkinModelBase, ABoneOfTwoFramesOfOneNameTakesTheFirstInTheFile) {
    BaseTree tree;
    // The first Hip in the file is A's child (numbered 3, after the chain of
    // A and the second Hip, 2).
    tree.Write("models/twin/twin.x",
               ModelX({{"Root", 0}, {"A", 1}, {"Hip", 2}, {"Hip", 1}}, {{"Root", SkinnedMeshX({"Hip"})}}));
    ESkinMesh twin;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\twin\\twin.x", &twin));
    ESkinMeshBase& base = *twin.m_pBase;
    EXPECT_EQ(base.FindFrame("Hip")->iFrameIdx, 3);
    ESkinMeshContainer* body = FirstPart(base.m_pFrameRoot);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->BoneFrameIndices, (std::vector<uint32_t>{3}));
    SkinMeshMgr.ReleaseSkinMesh(twin.m_pBase);
}

TEST(SkinModelBase, ABoneWithoutAFrameFailsTheLoadAndLeavesNothing) {
    BaseTree tree;
    tree.Write("models/lost/lost.x", ModelX({{"Root", 0}, {"Head", 1}}, {{"Head", SkinnedMeshX({"Head", "Nobody"})}}));
    tree.Write("models/lost/death/particles.txt", "glowa1 0 0 0\n");

    // Through the manager: no slot taken, the instance has no model.
    ESkinMesh lost;
    EXPECT_FALSE(SkinMeshMgr.LoadSkinMesh("models\\lost\\lost.x", &lost));
    EXPECT_EQ(lost.m_pBase, nullptr);
    EXPECT_TRUE(tree.ConsoleSaid("SetupBoneMatrixPointers failed, File=models\\lost\\lost.x"));
    EXPECT_TRUE(tree.ConsoleSaid("ERROR: Loading Base Skin Mesh: <models\\lost\\lost.x> Failed..."));
    for (const ESkinMeshBase* slot : SkinMeshMgr.m_tSkinMeshes) EXPECT_EQ(slot, nullptr);

    // The base itself: no frames, not created, nothing in the file cache; the
    // leak checker sees to the frames and parts themselves.
    ESkinMeshBase base;
    SkinMeshMgr.m_pCurrentBase = &base;   // the parts are made for the model being loaded
    SkinMeshMgr.m_pCurrentInstance = &lost;
    EXPECT_FALSE(base.Create("models\\lost\\lost.x"));
    SkinMeshMgr.m_pCurrentBase = nullptr;
    SkinMeshMgr.m_pCurrentInstance = nullptr;
    EXPECT_EQ(base.m_pFrameRoot, nullptr);
    EXPECT_EQ(base.m_iNumFrames, 0);
    EXPECT_FALSE(base.m_bCreated);
    EXPECT_EQ(FileCacheManager.CountFiles(), 0);
}

TEST(SkinModelBase, DestroyWithTwoUsersKeepsEverything) {
    BaseTree tree;
    tree.Write("models/man/man.x", ModelX({{"Root", 0}, {"Head", 1}}, {{"Head", SkinnedMeshX({"Head"})}}));
    tree.Write("models/man/sockets.txt", "gogle Head\n");
    tree.Write("models/man/death/particles.txt", "glowa1 0 0 0\n");
    ESkinMesh first, second;
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("models\\man\\man.x", &first));
    ASSERT_TRUE(SkinMeshMgr.LoadSkinMesh("MODELS\\MAN\\MAN.X", &second));
    ESkinMeshBase* base = first.m_pBase;
    ASSERT_EQ(base, second.m_pBase);
    ASSERT_EQ(base->m_iReferenceCount, 2);

    ESkinMeshFrame* root = base->m_pFrameRoot;
    base->Destroy();
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMeshBase::Destroy(): You are trying to delete SkinMeshBase: man.x "
                                 "with m_iReferenceCount>1"));
    EXPECT_TRUE(base->m_bCreated);
    EXPECT_EQ(base->m_pFrameRoot, root);
    EXPECT_EQ(base->m_iNumFrames, 2);
    EXPECT_NE(FirstPart(root), nullptr);
    EXPECT_NE(base->m_pSockets, nullptr);
    EXPECT_EQ(FileCacheManager.CountFiles(), 1);

    SkinMeshMgr.ReleaseSkinMesh(base);
    SkinMeshMgr.ReleaseSkinMesh(base);
    EXPECT_EQ(FileCacheManager.CountFiles(), 0);
}

TEST(SkinModelBase, TheInstanceTakesAndGivesBackItsModelThroughTheManager) {
    BaseTree tree;
    tree.Write("models/man/man.x", ModelX({{"Root", 0}}, {}));
    {
        ESkinMesh a, b;
        a.Create("models\\man\\man.x");
        b.Create("models\\man\\man.x");
        ASSERT_TRUE(a.m_bCreated && b.m_bCreated);
        EXPECT_EQ(a.m_pBase, b.m_pBase);
        EXPECT_EQ(a.m_pBase->m_iReferenceCount, 2);
        a.Destroy();
        EXPECT_EQ(a.m_pBase, nullptr);
        EXPECT_EQ(b.m_pBase->m_iReferenceCount, 1);
    }   // b's destructor gives back the last use
    for (const ESkinMeshBase* slot : SkinMeshMgr.m_tSkinMeshes) EXPECT_EQ(slot, nullptr);

    ESkinMesh missing;
    missing.Create("models\\none\\none.x");
    EXPECT_FALSE(missing.m_bCreated);
    EXPECT_TRUE(tree.ConsoleSaid("ERROR in ESkinMesh::Create(): skin mesh=models\\none\\none.x loading error!"));
}

TEST(SkinModelBase, TheShadowVertexDeclarationIsMadeOnTheDeviceAtStartUp) {
    SkinTree tree;
    SkinMeshMgr.Init();   // no device: no declaration
    EXPECT_EQ(SkinMeshMgr.m_pShadowVertexDecl.Get(), nullptr);
    std::unique_ptr<plat::gfx::Graphics> graphics = plat::gfx::Graphics::CreateRecording(nullptr);
    std::unique_ptr<plat::gfx::Device> device;
    plat::gfx::PresentParams params;
    params.backBufferWidth = params.backBufferHeight = 16;
    ASSERT_EQ(graphics->CreateDevice(nullptr, plat::gfx::VertexProcessing::Hardware, params, device),
              plat::gfx::Result::Ok);
    g_pD3DInterface = device.get();
    SkinMeshMgr.Init();
    plat::gfx::VertexDeclaration* decl = SkinMeshMgr.m_pShadowVertexDecl.Get();
    ASSERT_NE(decl, nullptr);
    const std::vector<plat::gfx::VertexElement>& want = SkinnedShadowVertexElements();
    ASSERT_EQ(decl->Elements().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(decl->Elements()[i].offset, want[i].offset) << i;
        EXPECT_EQ(decl->Elements()[i].usage, want[i].usage) << i;
        EXPECT_EQ(decl->Elements()[i].usageIndex, want[i].usageIndex) << i;
    }
    EXPECT_EQ(decl->GetDevice(), device.get());
    // The renderer hands it out while its device is the current one.
    EXPECT_EQ(RendererTestAccess::SkinShadowVertexDeclaration(), decl);
    g_pD3DInterface = nullptr;
    EXPECT_EQ(RendererTestAccess::SkinShadowVertexDeclaration(), nullptr);
    SkinMeshMgr.m_pShadowVertexDecl.Reset();
}

// ---- The draws -----------------------------------------------------------------------

// A mesh of `subsets` one-face subsets, with its (recorded) buffers.
std::shared_ptr<plat::Mesh> SubsetMesh(uint32_t subsets) {
    plat::VertexDecl decl;
    decl.Append(plat::DeclType::Float3, plat::DeclUsage::Position);
    std::shared_ptr<plat::Mesh> mesh = plat::Mesh::Create(subsets, 3, 0, decl);
    std::vector<plat::AttributeRange> table;
    for (uint32_t s = 0; s < subsets; ++s) {
        mesh->Attributes()[s] = s;
        table.push_back({s, s, 1, 0, 3});
    }
    mesh->SetAttributeTable(table);
    mesh->CreateGpuBuffers();
    return mesh;
}

class SkinModelBaseDraw : public skininst::DrawOnRecording {
protected:
    // A rigid part of three materials with texture ids 7, 9, 7.
    ESkinMeshContainer Rigid() {
        ESkinMeshContainer part;
        part.MeshData = SubsetMesh(4);
        part.pShadowMesh = SubsetMesh(1);
        part.NumTextureNames = 3;
        part.pTextureIds = kTextureIds;
        return part;
    }
    // A skinned part: palette groups of materials 0, 1, 0 with palettes whose
    // first bone stands at x = 10, 11, 12; two influences at most; 70 bones.
    ESkinMeshContainer Skinned() {
        ESkinMeshContainer part = Rigid();
        part.pSkinInfo = std::make_shared<plat::SkinInfo>();
        part.NumAttributeGroups = 3;
        part.BoneCombinations.resize(3);
        part.BoneCombinations[1].AttribId = 1;
        part.NumInfl = 2;
        part.NumPaletteEntries = 64;
        part.NumBones = 70;
        for (int g = 0; g < 3; ++g) {
            palettes[g].assign(64, Mat4{});
            palettes[g][0] = MatrixTranslation(10.0f + float(g), 0, 0);
            paletteTable[g] = palettes[g].data();
        }
        part.ppCurrentPalettes = paletteTable;
        shadowPalette.assign(70, MatrixTranslation(-1, 0, 0));
        part.pCurrentShadowPalette = shadowPalette.data();
        return part;
    }

    static constexpr int kTextureIds[3] = {7, 9, 7};
    std::vector<Mat4> palettes[3];
    const Mat4* paletteTable[3] = {};
    std::vector<Mat4> shadowPalette;
    ESkinMeshBase base;
};

TEST_F(SkinModelBaseDraw, SkinnedPartsDrawTheGroupsOfTheMaterialWithTheirPalettes) {
    ESkinMeshContainer part = Skinned();
    struct Case {
        int texture;
        uint32_t material;
        std::vector<Drawn> drawn;   // each pass of the technique draws once
    } cases[] = {
        {7, 0, {{0, 1, 10}, {0, 1, 10}, {2, 1, 12}, {2, 1, 12}}},
        {9, 1, {{1, 1, 11}, {1, 1, 11}}},
        {9, 0, {}},   // material 0 has the other texture
        {7, 2, {}},   // no group of material 2
        {7, 3, {}},   // a material past the texture names has no texture
    };
    for (const Case& c : cases) {
        recorder.drawn.clear();
        base.RenderMeshContainer(&part, c.texture, c.material, &fx);
        EXPECT_EQ(recorder.drawn, c.drawn) << c.texture << " " << c.material;
    }
    // A rigid part is not drawn by the skinned draw, and the other way round.
    ESkinMeshContainer rigid = Rigid();
    ESkinMeshFrame frame;
    recorder.drawn.clear();
    base.RenderMeshContainer(&rigid, 7, 0, &fx);
    base.RenderMeshContainerUnskinned(&part, 7, &frame, 0, &fx);
    base.RenderMeshContainerShadowUnskinned(&part, &frame, &fx);
    EXPECT_TRUE(recorder.drawn.empty());
}

TEST_F(SkinModelBaseDraw, RigidPartsDrawAtTheirFramesUnderTheEffectsCamera) {
    ESkinMeshContainer part = Rigid();
    ESkinMeshFrame frame;
    frame.mCombined = MatrixTranslation(1, 2, 3);
    const Mat4 view = MatrixTranslation(0, 0, 10), projection = MatrixScaling(2, 2, 1);
    fx.effect->SetMatrix(fx.g_mView, view);
    fx.effect->SetMatrix(fx.g_mProj, projection);
    struct Case {
        int texture;
        uint32_t material;
        size_t draws;
    } cases[] = {
        {7, 0, 2}, {9, 1, 2}, {7, 2, 2},
        {9, 0, 0},   // another texture
        {7, 3, 0},   // the material as many as the texture names: none of them
    };
    for (const Case& c : cases) {
        recorder.drawn.clear();
        base.RenderMeshContainerUnskinned(&part, c.texture, &frame, c.material, &fx);
        ASSERT_EQ(recorder.drawn.size(), c.draws) << c.texture << " " << c.material;
        for (const Drawn& d : recorder.drawn) EXPECT_EQ(d.subset, c.material);
    }
    Mat4 world, worldView, all;
    fx.effect->GetMatrix(fx.g_mWorld, &world);
    fx.effect->GetMatrix(fx.g_mWorldView, &worldView);
    fx.effect->GetMatrix(fx.g_mWorldViewProjection, &all);
    EXPECT_EQ(world, frame.mCombined);
    EXPECT_EQ(worldView, frame.mCombined * view);
    EXPECT_EQ(all, frame.mCombined * view * projection);

    recorder.drawn.clear();
    base.RenderMeshContainerShadowUnskinned(&part, &frame, &fx);
    EXPECT_EQ(recorder.drawn.size(), 2u);
}

TEST_F(SkinModelBaseDraw, SkinnedShadowsSendEveryBoneOfThePart) {
    ESkinMeshContainer part = Skinned();
    base.RenderMeshContainerShadow(&part, &fx);
    EXPECT_EQ(recorder.drawn, (std::vector<Drawn>{{0, 1, -1}, {0, 1, -1}}));
    Mat4 last;
    fx.effect->GetMatrix(fx.effect->GetParameterElement(fx.effect->GetParameterByName(nullptr, "mWorldMatrixArray"), 69),
                         &last);
    EXPECT_EQ(last, MatrixTranslation(-1, 0, 0));

    // Without a shadow mesh there is nothing to draw.
    part.pShadowMesh.reset();
    recorder.drawn.clear();
    base.RenderMeshContainerShadow(&part, &fx);
    EXPECT_TRUE(recorder.drawn.empty());
}

TEST_F(SkinModelBaseDraw, EveryDrawWithoutAnEffectSaysSoEachTime) {
    SkinTree tree;
    ESkinMeshContainer skinned = Skinned(), rigid = Rigid();
    ESkinMeshFrame frame;
    efekt empty;
    base.RenderMeshContainer(&skinned, 7, 0, &empty);
    base.RenderMeshContainerUnskinned(&rigid, 7, &frame, 0, nullptr);
    base.RenderMeshContainerShadow(nullptr, &empty);
    base.RenderMeshContainerShadowUnskinned(nullptr, &frame, nullptr);
    // A part of the other kind is left before the effect is looked at.
    base.RenderMeshContainer(&rigid, 7, 0, nullptr);
    base.RenderMeshContainerUnskinned(&skinned, 7, &frame, 0, nullptr);
    EXPECT_TRUE(recorder.drawn.empty());
    const std::string text = tree.ConsoleText();
    size_t lines = 0;
    for (size_t at = text.find("Nie ma wlasciwego efektu!"); at != std::string::npos;
         at = text.find("Nie ma wlasciwego efektu!", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u);
}

} // namespace
