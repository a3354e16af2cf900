// Skinned-instance and skinned-draw tests: models written as text ".x" files
// (a skinned part of a chosen number of palette groups), an effect on the
// recording device whose draws are recorded with the bone count and first
// palette matrix the effect held then, and an instance's palettes and texture
// ids bound by hand.
#pragma once
#include "engine/EEffectMgr.h"
#include "platform/effect/Effect.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Recording.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMesh.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace skininst {

// One bone-weighted part of `groups` separate triangles, each with its own
// material of texture "body.tga", so that each becomes its own palette group;
// every vertex follows bone "Bip01".
inline std::string GroupsModelX(int groups) {
    std::string vertices, faces, materials, uvs, indices;
    for (int g = 0; g < groups; ++g) {
        const float x = float(g);
        for (int c = 0; c < 3; ++c) {
            vertices += std::to_string(x + (c == 1 ? 1.0f : 0.0f)) + ";" + std::to_string(c == 2 ? 1 : 0) + ";0;";
            vertices += g + 1 == groups && c == 2 ? ";\n" : ",\n";
            uvs += std::string("0;0;") + (g + 1 == groups && c == 2 ? ";\n" : ",\n");
        }
        faces += "3;" + std::to_string(3 * g) + "," + std::to_string(3 * g + 1) + "," + std::to_string(3 * g + 2) +
                 (g + 1 == groups ? ";;\n" : ";,\n");
        indices += std::to_string(g) + (g + 1 == groups ? ";\n" : ",");
        materials += "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"body.tga\"; } }\n";
    }
    std::string weights;
    for (int v = 0; v < 3 * groups; ++v) weights += (v ? "," : "") + std::to_string(v);
    std::string ones;
    for (int v = 0; v < 3 * groups; ++v) ones += v ? ",1" : "1";
    const std::string n = std::to_string(3 * groups), f = std::to_string(groups);
    return "xof 0303txt 0032\nFrame Bip01 {\nMesh Body {\n" + n + ";\n" + vertices + f + ";\n" + faces +
           "MeshTextureCoords { " + n + ";\n" + uvs + "}\n" + "MeshMaterialList { " + f + "; " + f + "; " + indices +
           materials + "}\n" + "SkinWeights { \"Bip01\"; " + n + "; " + weights + "; " + ones +
           "; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n}\n}\n";
}

// The one-group skinned model the draw tests use.
inline std::string SkinnedModelX() { return GroupsModelX(1); }

// A fixture file's bytes.
inline std::string ReadFixture(std::string_view relative) {
    std::ifstream in(test::FixturePath(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The lines of "!techs.txt" after those traces.
inline std::string TraceLines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\n";
    return text;
}

inline constexpr const char* kFakeEffect = R"(
uniform mat4 mWorldMatrixArray[256];
uniform int CurNumBones;
uniform mat4 g_mWorld;
uniform mat4 g_mView;
uniform mat4 g_mProj;
uniform mat4 g_mWorldView;
uniform mat4 g_mWorldViewProjection;
attribute vec3 inPosition;
#ifdef VERTEX
vec4 VS() {
    return vec4(inPosition, 1.0) * mWorldMatrixArray[CurNumBones] * g_mWorld * g_mView * g_mProj
         * g_mWorldView * g_mWorldViewProjection;
}
#endif
#ifdef FRAGMENT
vec4 PS() { return vec4(1.0); }
#endif
technique Both { pass p0 { vertex = VS; fragment = PS; } pass p1 { vertex = VS; fragment = PS; } }
)";

// What reached the device: each drawn subset with the bone count and first
// palette matrix the effect held then.
struct Drawn {
    uint32_t subset;
    int32_t bones;
    float firstBoneX;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

class DrawRecorder : public plat::MeshGpuBackend {
public:
    plat::effect::Effect* effect = nullptr;
    std::vector<Drawn> drawn;

    void* CreateBuffers(const plat::MeshCpuArrays&) override { return this; }
    void ReleaseBuffers(void*) override {}
    void DrawRange(void*, const plat::AttributeRange& range) override {
        int32_t bones = -1;
        Mat4 first;
        effect->GetInt("CurNumBones", &bones);
        effect->GetMatrix("mWorldMatrixArray", &first);
        drawn.push_back({range.AttribId, bones, first.m[3][0]});
    }
};

// An effect of two passes on the recording device, its draws recorded.
class DrawOnRecording : public ::testing::Test {
protected:
    void SetUp() override {
        previous = plat::SetMeshGpuBackend(&recorder);
        graphics = plat::gfx::Graphics::CreateRecording(nullptr);
        plat::gfx::PresentParams params;
        params.backBufferWidth = params.backBufferHeight = 16;
        ASSERT_EQ(graphics->CreateDevice(nullptr, plat::gfx::VertexProcessing::Hardware, params, device),
                  plat::gfx::Result::Ok);
        std::string errors;
        ASSERT_EQ(plat::effect::Effect::Create(device.get(), kFakeEffect, "fake.fx", fx.effect, &errors),
                  plat::gfx::Result::Ok)
            << errors;
        recorder.effect = fx.effect.get();
        fx.effect->SetTechnique("Both");
        fx.mWorldMatrixArray = "mWorldMatrixArray";
        fx.CurNumBones = "CurNumBones";
        fx.g_mWorld = "g_mWorld";
        fx.g_mView = "g_mView";
        fx.g_mProj = "g_mProj";
        fx.g_mWorldView = "g_mWorldView";
        fx.g_mWorldViewProjection = "g_mWorldViewProjection";
    }
    void TearDown() override {
        plat::SetMeshGpuBackend(previous);
        fx.effect.reset();
    }

    DrawRecorder recorder;
    plat::MeshGpuBackend* previous = nullptr;
    std::unique_ptr<plat::gfx::Graphics> graphics;
    std::unique_ptr<plat::gfx::Device> device;
    efekt fx;
};

// The first matrix of group g's palette stands at x = 100 + g.
inline float PaletteMark(uint32_t group) { return 100.0f + float(group); }

// What the instance's texture and palette binding will do before each draw:
// every node with a part takes the texture id for its materials, and the
// shared parts point at the instance's palettes, marked per group. The parts'
// meshes get their (recorded) buffers.
inline void BindByHand(ESkinMesh& mesh, int textureId) {
    for (uint32_t p = 0; p < mesh.m_iNumParts; ++p) {
        strSkinMeshPart& part = mesh.m_pParts[p];
        ESkinMeshContainer* c = part.pContainer;
        strSkinMeshNode& node = mesh.m_pNodes[part.iNode];
        delete[] node.pTextureIds;
        node.pTextureIds = new int[std::max<uint32_t>(c->NumTextureNames, 1)];
        for (uint32_t t = 0; t < std::max<uint32_t>(c->NumTextureNames, 1); ++t) node.pTextureIds[t] = textureId;
        for (uint32_t g = 0; g < c->NumAttributeGroups; ++g) part.pPalettes[g][0] = MatrixTranslation(PaletteMark(g), 0, 0);
        c->ppCurrentPalettes = part.pPalettes;
        c->pCurrentShadowPalette = part.pBoneMatrices;
        if (c->MeshData) c->MeshData->CreateGpuBuffers();
        if (c->pShadowMesh) c->pShadowMesh->CreateGpuBuffers();
    }
}

} // namespace skininst
