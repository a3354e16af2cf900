// A skinned mesh's block of a saved game, read into an instance of the model
// it was saved from (the layer tests' five-node rig), then played on for a few
// frames and saved again, as the game goes on after loading. A block it took
// must give the mesh places, times, sizes and matrices within the world's
// reach and layer modes it knows.
#include "base/SavedBlock.h"
#include "platform/CheckedNumbers.h"
#include "platform/Files.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/skin/SkinLayersSupport.h"
#include "platform/Bytes.h"

#include <cstdio>
#include <string>

namespace {

constexpr double kReach = plat::meaning::kWorldReach;

void Number(double x, const std::string& what) {
    if (!fuzz::Within(x, -kReach, kReach)) fuzz::Implausible(what + " " + std::to_string(x));
}
void Vector(const Vec3& v, const std::string& what) {
    for (float x : {v.x, v.y, v.z}) Number(x, what);
}
void Matrix(const Mat4& m, const std::string& what) {
    for (const auto& row : m.m)
        for (float x : row) Number(x, what);
}

void Plausible(const strSkinMeshNode& node) {
    const std::string name = std::string("node \"") + node.szName + "\": ";
    for (const Vec3* v : {&node.vRagDollTarget, &node.vIKTarget, &node.vRagDollTwist, &node.vBindPole, &node.vCurT,
                          &node.vCurS, &node.vBlendFromT, &node.vBlendToT})
        Vector(*v, name + "vector");
    Matrix(node.mLocal, name + "local matrix");
    Matrix(node.mCombined, name + "combined matrix");
}

void Plausible(const ESkinMesh& m) {
    Vector(m.m_vPosition, "mesh position");
    Vector(m.m_vScale, "mesh scale");
    Vector(m.m_vMin, "mesh box");
    Vector(m.m_vMax, "mesh box");
    Matrix(m.m_mWorld, "mesh world matrix");
    if (!fuzz::Within(m.m_fRadius, 0.0, kReach)) fuzz::Implausible("mesh radius " + std::to_string(m.m_fRadius));
    for (double x : {m.m_dAimX, m.m_dAimY, m.m_dRecoilX, m.m_dRecoilY, m.m_dDeathTime, m.m_dHeadTilt}) Number(x, "mesh aim or time");
    for (const strAnimationLayer& layer : m.m_Layers)
        for (double x : {layer.dStep, layer.dTime, layer.dBlendDuration, layer.dBlendRemaining}) Number(x, "layer time");
    for (int32_t mode : m.m_iLayerMode)
        if (mode < LAYER_OFF || mode > LAYER_PARTICLE_RAGDOLL) fuzz::Implausible("layer mode " + std::to_string(mode));
    for (uint32_t i = 0; m.m_pNodes && i < m.m_iNumNodes; ++i) Plausible(m.m_pNodes[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/fuzz.sav", data, size);
    {
        auto animations = skinlayers::MakeRigAnimations();
        skinlayers::Rig rig(animations);
        {
        plat::ByteReader f(data, size);
            if (rig.mesh.LoadGame(f)) {
                Plausible(rig.mesh);
                rig.Frames(3, 0.125f);
                int32_t next = 0;
                ReadInt(f, &next);   // the stream goes on in step
            }
        }
        {
        std::vector<uint8_t> again;
        plat::ByteWriter out(again);
            rig.mesh.SaveGame(out);
        }
    }
    SkinMeshAnimation.Shutdown();
    return 0;
}
