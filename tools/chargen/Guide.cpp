// Building the cutscene guide: two bones under one top frame, a token skinned
// box so that the game loads it as a skinned model, its sockets and its two
// animations.
#include "tools/chargen/Guide.h"

#include "platform/mesh/SkinInfo.h"
#include "tools/chargen/ModelFiles.h"
#include "tools/datafile/DataFile.h"
#include "tools/worldgen/WorldMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chargen {

namespace {

constexpr uint32_t kTicksPerSecond = 4800;
constexpr const char* kCameraBone = "kamera_kosc";
constexpr const char* kActorBone = "aktor_kosc";
// Keys of the sweep: enough that the straight steps between them stay within
// a tenth of a unit of the arc.
constexpr int kSweepKeys = 41;
constexpr double kHoldSeconds = 2.0;

// The two bones in their bind places: the camera's at the start of the sweep.
std::vector<plat::XFrame> Bones() {
    std::vector<plat::XFrame> bones(2);
    bones[0].name = kCameraBone;
    bones[0].transform = MatrixTranslation(GuideArcPoint(-kArcHalfAngle));
    bones[1].name = kActorBone;
    bones[1].transform = MatrixTranslation(kActorSocket);
    return bones;
}

// A bone keyed at the given times and places, never turned.
plat::XAnimation Keyed(const char* bone, const std::vector<double>& seconds, const std::vector<Vec3>& places) {
    plat::XAnimation animation;
    animation.frameName = bone;
    plat::XAnimationKey rotation, scale, position;
    rotation.keyType = 0;
    scale.keyType = 1;
    position.keyType = 2;
    for (size_t k = 0; k < seconds.size(); ++k) {
        const auto tick = uint32_t(std::lround(seconds[k] * kTicksPerSecond));
        rotation.times.push_back(tick);
        rotation.values.push_back({1, 0, 0, 0});
        scale.times.push_back(tick);
        scale.values.push_back({1, 1, 1});
        position.times.push_back(tick);
        position.values.push_back({places[k].x, places[k].y, places[k].z});
    }
    animation.keys = {rotation, scale, position};
    return animation;
}

struct GuideAnimation {
    std::string file;   // in the model's "animations" folder
    plat::XAnimationSet set;
};

std::vector<GuideAnimation> GuideAnimations() {
    std::vector<double> sweepTimes;
    std::vector<Vec3> sweep, actor;
    for (int k = 0; k < kSweepKeys; ++k) {
        const double t = kSweepSeconds * k / (kSweepKeys - 1);
        sweepTimes.push_back(t);
        sweep.push_back(GuideCameraAt(t));
        actor.push_back(kActorSocket);
    }
    plat::XAnimationSet przelot;
    przelot.name = "przelot";
    przelot.animations = {Keyed(kCameraBone, sweepTimes, sweep), Keyed(kActorBone, sweepTimes, actor)};

    const std::vector<double> holdTimes = {0.0, kHoldSeconds};
    const Vec3 end = GuideArcPoint(kArcHalfAngle);
    plat::XAnimationSet postoj;
    postoj.name = "postoj";
    postoj.animations = {Keyed(kCameraBone, holdTimes, {end, end}),
                         Keyed(kActorBone, holdTimes, {kActorSocket, kActorSocket})};
    return {{"przelot.bin", std::move(przelot)}, {"postoj.bin", std::move(postoj)}};
}

// The camera rides its bone unturned, so it looks along +z; the actor's
// socket turns the actor round to face it.
std::string SocketsText() {
    return "kamera kamera_kosc        0.000000 0.000000 0.000000      0.000000 0.000000 0.000000\n"
           "aktor0 aktor_kosc        0.000000 0.000000 0.000000      0.000000 180.000000 0.000000\n";
}

std::string AnimationsDescText() {
    return "przelot       0.000000     0.000000     0.000000     1.000000\n"
           "postoj       0.000000     0.000000     0.000000     1.000000\n";
}

}  // namespace

plat::XFileData GuideModel() {
    plat::XFileData file;
    plat::XFrame top;
    top.name = "prowadnica";
    // A small grey box at the actor's bone, which never moves.
    worldgen::MeshBuilder mb;
    mb.Box({-4, 0, -4}, {4, 8, 4}, 8, 0);
    plat::XMeshContainer box;
    box.name = "prowadnica_znacznik";
    box.mesh = mb.Build();
    auto skin = std::make_unique<plat::SkinInfo>();
    skin->m_NumVertices = box.mesh->GetNumVertices();
    plat::SkinInfo::Bone bone;
    bone.name = kActorBone;
    bone.offset = MatrixTranslation(-kActorSocket);
    for (uint32_t i = 0; i < skin->m_NumVertices; ++i) {
        bone.vertices.push_back(i);
        bone.weights.push_back(1.0f);
    }
    skin->m_Bones.push_back(std::move(bone));
    skin->m_MaxVertexInfluences = 1;
    skin->m_MaxFaceInfluences = 1;
    box.skin = std::move(skin);
    plat::ExtendedMaterial grey;
    grey.MatD3D.Diffuse = {0.5f, 0.5f, 0.5f, 1};
    grey.MatD3D.Ambient = {0.5f, 0.5f, 0.5f, 1};
    grey.MatD3D.Power = 1;
    box.materials = {grey};
    box.hadNormals = true;
    top.meshes.push_back(std::move(box));
    top.children = Bones();
    file.root.children.push_back(std::move(top));
    file.ticksPerSecond = kTicksPerSecond;
    return file;
}

bool WriteGuide(const std::filesystem::path& dataRoot) {
    const std::filesystem::path folder = Below(dataRoot, kGuideFolder);
    if (!datafile::WriteDataFile(Below(dataRoot, kGuideModel), plat::WriteXFileBinary(GuideModel()),
                                 "make_character"))
        return false;
    if (!WriteText(folder / "sockets.txt", SocketsText())) return false;
    if (!WriteText(Below(folder, "animations\\animations_desc.txt"), AnimationsDescText())) return false;
    std::error_code error;
    std::filesystem::create_directories(folder / "animations", error);
    DataRootFor root(dataRoot);
    for (GuideAnimation& animation : GuideAnimations())
        if (!ExportAnimation(Bones(), animation.set, kTicksPerSecond, kGuideFolder, animation.file)) return false;
    return true;
}

}  // namespace chargen
