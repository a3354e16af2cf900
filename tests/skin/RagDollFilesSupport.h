// Rag-doll file tests and fuzz targets: a small skeleton lent to a skinned
// mesh (no model behind it), and the death files of a small whole body.
#pragma once
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/support/TempTree.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace ragdollfiles {

// The death folder the tests write, as the game names it.
inline constexpr const char* kFolder = "models\\test\\death";

// A mesh holding three nodes; the root is bound to its bone slot the way the
// instance binds it.
class Skeleton {
public:
    Skeleton() {
        const char* names[kNodes] = {"Bip01", "Bip01_Spine", "Bip01_Head"};
        for (int i = 0; i < kNodes; ++i) {
            std::snprintf(nodes[i].szName, sizeof nodes[i].szName, "%s", names[i]);
            nodes[i].iIndex = i;
            nodes[i].iParent = i - 1;
            nodes[i].vRagDollTarget = {0, 10.0f * float(i), 0};
        }
        mesh.m_pNodes = nodes;
        mesh.m_iNumNodes = kNodes;
        mesh.m_pBones[BONE_ROOT] = &nodes[0];
    }
    ~Skeleton() {
        mesh.m_pNodes = nullptr;
        mesh.m_iNumNodes = 0;
        mesh.m_pBones[BONE_ROOT] = nullptr;
    }
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    static constexpr int kNodes = 3;
    strSkinMeshNode nodes[kNodes];
    ESkinMesh mesh;
};

// "particles.txt" lines for the 122 named particles, each on the spine, with
// the names in `skip` left out.
inline std::string NamedParticleLines(std::initializer_list<const char*> skip = {}) {
    std::string text;
    for (const char* name : kRagDollParticleNames) {
        bool skipped = false;
        for (const char* s : skip) skipped = skipped || std::string(s) == name;
        if (!skipped) text += std::string(name) + " Bip01_Spine 1 3.0 body\r\n";
    }
    return text;
}

// Writes the death folder kFolder of the given files into the tree; a null
// text leaves that file out.
inline void WriteDeath(const test::TempTree& tree, const char* particles, const char* distance, const char* self) {
    if (particles) tree.Write("models/test/death/particles.txt", particles);
    if (distance) tree.Write("models/test/death/distance_constraints.txt", distance);
    if (self) tree.Write("models/test/death/selfcollision_constraints.txt", self);
}

// The distance and self-collision files of the small body: five constraints
// between head, pelvis and knees.
inline constexpr const char* kDistanceLines =
    "glowa8 miednica5 0.5 0.5 0 0 0 szyja\n"
    "miednica5 L_kolano1 0.5 0.5 0 0 0 udo\n"
    "miednica5 P_kolano1 0.5 0.5 0 0 0 udo\n";
inline constexpr const char* kSelfCollisionLines =
    "L_kolano1 P_kolano1 0.5 0.5 glowa8 miednica5 -5\n"
    "glowa8 L_kolano1 0.5 0.5 miednica5 L_kolano1 2.5\n";

} // namespace ragdollfiles
