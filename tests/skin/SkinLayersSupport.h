// A skinned instance built by hand for the layer and saved-block tests: a
// five-node skeleton with its layer membership, small animations held in
// memory (one tick a second) and the frame step the instance's update runs.
#pragma once
#include "engine/EEngine.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshAnimation.h"
#include "tests/support/EngineTestAccess.h"

#include <memory>
#include <string>
#include <vector>

namespace skinlayers {

// The skeleton, parents first:
//   0 Root
//   1   Spine   (upper body)
//   2     Arm   (upper body)
//   3     Jaw   (face)
//   4   Leg     (lower body)
enum { ROOT, SPINE, ARM, JAW, LEG, NUM_NODES };

struct KeyPose {
    float tick;
    Vec3 t;
    Quat r{};
    Vec3 s{1, 1, 1};
};

struct TrackPoses {
    std::string bone;
    std::vector<KeyPose> keys;
};

// An animation record as the model's loader fills it, its tracks tied to the
// shared link fields.
inline std::unique_ptr<strSkinAnimation> MakeAnimation(const char* name, double period,
                                                       const std::vector<TrackPoses>& tracks) {
    auto anim = std::make_unique<strSkinAnimation>();
    std::snprintf(anim->szName, sizeof anim->szName, "%s", name);
    anim->dTicksPerSecond = 1;
    anim->dPeriod = period;
    for (const TrackPoses& source : tracks) {
        strSkinAnimationTrack track;
        std::snprintf(track.szName, sizeof track.szName, "%s", source.bone.c_str());
        track.iNumKeys = uint32_t(source.keys.size());
        for (const KeyPose& key : source.keys) {
            track.fTranslationTimes.push_back(key.tick);
            track.fRotationTimes.push_back(key.tick);
            track.fScaleTimes.push_back(key.tick);
            track.vTranslations.push_back(key.t);
            track.qRotations.push_back(key.r);
            track.vScales.push_back(key.s);
        }
        anim->pTracks.push_back(std::move(track));
    }
    for (strSkinAnimationTrack& track : anim->pTracks) SkinMeshAnimation.GetLinkField(&track, &track.pLinkField);
    anim->iNumTracks = uint32_t(anim->pTracks.size());
    return anim;
}

inline Quat TurnY(float angle) { return QuaternionRotationAxis({0, 1, 0}, angle); }

// The animations of the rig, by index:
//   0 "stand"  (1 s)   everything still; the spine a little shrunk
//   1 "walk"   (1 s)   the root walks 10 along x; the arm swings a quarter turn
//   2 "wave"   (0.5 s) the arm turns a quarter turn about y; nothing else
//   3 "lean"   (1 s)   root and arm only: the spine is not in it
//   4 "chew"   (0.25 s) the jaw opens; the leg kicks
inline std::vector<std::unique_ptr<strSkinAnimation>> MakeRigAnimations() {
    std::vector<std::unique_ptr<strSkinAnimation>> anims;
    anims.push_back(MakeAnimation("stand", 1,
                                  {{"Root", {{0, {0, 90, 0}}, {1, {0, 90, 0}}}},
                                   {"Spine", {{0, {0, 10, 0}, {}, {0.5f, 0.5f, 0.5f}},
                                              {1, {0, 10, 0}, {}, {0.5f, 0.5f, 0.5f}}}},
                                   {"Arm", {{0, {0, 5, 0}}, {1, {0, 5, 0}}}},
                                   {"Jaw", {{0, {0, 2, 1}}, {1, {0, 2, 1}}}},
                                   {"Leg", {{0, {0, -40, 0}}, {1, {0, -40, 0}}}}}));
    anims.push_back(MakeAnimation("walk", 1,
                                  {{"Root", {{0, {0, 90, 0}}, {1, {10, 90, 0}}}},
                                   {"Spine", {{0, {0, 10, 0}}, {1, {0, 10, 0}}}},
                                   {"Arm", {{0, {0, 5, 0}}, {1, {0, 5, 0}, TurnY(kPi / 2)}}},
                                   {"Jaw", {{0, {0, 2, 1}}, {1, {0, 2, 1}}}},
                                   {"Leg", {{0, {0, -40, 0}}, {1, {0, -40, 4}}}}}));
    anims.push_back(MakeAnimation("wave", 0.5, {{"Arm", {{0, {0, 5, 0}}, {0.5f, {0, 5, 0}, TurnY(kPi / 2)}}}}));
    anims.push_back(MakeAnimation("lean", 1,
                                  {{"Root", {{0, {0, 80, 0}}, {1, {0, 80, 0}}}},
                                   {"Arm", {{0, {0, 6, 0}}, {1, {0, 6, 0}}}}}));
    anims.push_back(MakeAnimation("chew", 0.25,
                                  {{"Jaw", {{0, {0, 2, 1}}, {0.25f, {0, 1, 2}}}},
                                   {"Leg", {{0, {0, -40, 0}}, {0.25f, {0, -40, 8}}}}}));
    return anims;
}

// The instance over the rig; its tables belong to the rig, which lets go of
// them before the instance goes.
class Rig {
public:
    explicit Rig(const std::vector<std::unique_ptr<strSkinAnimation>>& anims) {
        const struct {
            const char* name;
            int parent;
            uint8_t upper, lower, face;
        } bones[NUM_NODES] = {
            {"Root", -1, 0, 0, 0}, {"Spine", ROOT, 1, 0, 0}, {"Arm", SPINE, 1, 0, 0},
            {"Jaw", SPINE, 0, 0, 1}, {"Leg", ROOT, 0, 1, 0},
        };
        for (int i = 0; i < NUM_NODES; ++i) {
            strSkinMeshNode& node = nodes[i];
            std::snprintf(node.szName, sizeof node.szName, "%s", bones[i].name);
            node.iParent = bones[i].parent;
            node.iIndex = i;
            node.bUpperBody = bones[i].upper;
            node.bLowerBody = bones[i].lower;
            node.bFace = bones[i].face;
            SkinMeshAnimation.FindLinkField(node.szName, &node.pLink);
        }
        for (const auto& anim : anims) table.push_back(anim.get());
        mesh.m_pNodes = nodes;
        mesh.m_iNumNodes = NUM_NODES;
        mesh.m_ppAnimations = table.data();
        mesh.m_iNumAnimations = uint32_t(table.size());
    }
    ~Rig() {
        mesh.m_pNodes = nullptr;
        mesh.m_iNumNodes = 0;
        mesh.m_ppAnimations = nullptr;
        mesh.m_iNumAnimations = 0;
        mesh.m_pParts = nullptr;
        mesh.m_iNumParts = 0;
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // One frame as the instance's update runs it: the whole body, then the
    // lower body, the upper body and the face, then the matrices.
    void Frame(float seconds) {
        EngineTestAccess::FrameTime() = seconds;
        for (int layer : {0, 2, 1, 3}) {
            mesh.BlendLayer(layer);
            mesh.SampleLayer(layer);
        }
        mesh.UpdateNodeMatrices();
    }
    void Frames(int count, float seconds) {
        for (int i = 0; i < count; ++i) Frame(seconds);
    }

    Vec3 WorldPosition(int node) const { return nodes[node].mCombined.Row3(3); }

    ESkinMesh mesh;
    strSkinMeshNode nodes[NUM_NODES];
    std::vector<strSkinAnimation*> table;
};

} // namespace skinlayers
