// ESkinMeshBase: one loaded skinned model, shared by every instance that shows
// it: its frame hierarchy, its animations and the descriptor files beside its
// ".x" file (sockets and the hit spheres of its nodes). The manager creates
// and counts it (ESkinMeshMgr).
//
// A model folder holds the ".x" file, "sockets.txt" and "physics.txt"; its
// "animations" folder the "*.bin" files and "animations_desc.txt"; its "death"
// folder the rag-doll files. Every companion file is optional.
#pragma once
#include "platform/math/Math.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/ESkinMeshHierarchy.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SkinAnimationController;
struct efekt;
struct strSkinMeshNode;

// Frames with node physics: a frame numbered from here on gets no hit sphere.
inline constexpr int MAX_NODE_PHYSICS = 300;

// An attachment point on a bone, as "sockets.txt" gives it.
struct strSkinMeshSocket {
    char szName[64] = "";
    char szBoneName[128] = "";
    strSkinMeshNode* pNode = nullptr;   // bound by the instance when first used
    Vec3 vOffset;                       // in the bone's space
    float fPitch = 0, fYaw = 0, fRoll = 0;   // degrees about X, Y and Z
    strSkinMeshSocket* pNext = nullptr;
};

// The socket lists of a model and of its instances, newest first. A copy of
// the source, tagged as a socket record, goes to the head; the removal frees
// the first socket of that name, in any letter case (nothing for a null name
// or none of that name).
strSkinMeshSocket* PushSocketCopy(strSkinMeshSocket*& head, const strSkinMeshSocket& source);
void RemoveSocketNamed(strSkinMeshSocket*& head, const char* name);

// The hit sphere of a skeleton node, as the model's "physics.txt" gives it.
struct strNodePhysics {
    uint8_t bHitSphere = 0;       // the node carries a hit sphere
    uint8_t bSkipOwnSphere = 0;   // set on "Bip01_HeadNub": only the sphere towards its parent is tested
    float fRadius = 0;
    char szZone[64] = "";         // the body zone a hit on the sphere reports
};

class ESkinMeshBase {
public:
    static constexpr int kMaxPath = 1024;
    static constexpr int kMaxFile = 256;

    ESkinMeshBase();
    // Lets go of whatever the model still holds.
    virtual ~ESkinMeshBase();
    ESkinMeshBase(const ESkinMeshBase&) = delete;
    ESkinMeshBase& operator=(const ESkinMeshBase&) = delete;

    // Loads the model file (a data-file name) and its companion files; false
    // with a console line when the model cannot be loaded. Called by the
    // manager only.
    bool Create(const char* path);
    // Releases the model unless other instances still use it.
    void Destroy();

    // The draws of one part with the effect's current technique, once the
    // instance has written its matrices, palettes and texture ids into the
    // shared frames and parts. Each runs every pass of the technique; an effect
    // record without its effect draws nothing and says so. A part of the other
    // kind (skinned or rigid) is left silently.
    //
    // A skinned part: each palette group of that material whose texture is
    // the given one.
    void RenderMeshContainer(ESkinMeshContainer* container, int textureId, uint32_t attribId, efekt* fx);
    // A rigid part: that material, at its frame's combined matrix, when its
    // texture is the given one.
    void RenderMeshContainerUnskinned(ESkinMeshContainer* container, int textureId, ESkinMeshFrame* frame,
                                      uint32_t attribId, efekt* fx);
    // The shadow volume of a skinned part, moved by all its bones.
    void RenderMeshContainerShadow(ESkinMeshContainer* container, efekt* fx);
    // The shadow volume of a rigid part at its frame's combined matrix.
    void RenderMeshContainerShadowUnskinned(ESkinMeshContainer* container, ESkinMeshFrame* frame, efekt* fx);

    // The descriptor files, in the order Create reads them.
    void LoadAnimations();
    bool LoadAnimationsDesc();
    bool LoadSockets();
    bool LoadPhysics();
    // The first animation named so, in any case; -1 when there is none.
    int FindAnimation(const char* name) const;

    strSkinMeshSocket* AddSocket(const strSkinMeshSocket* src);
    void RemoveSocket(const char* name);
    void RemoveAllSockets();

    // A companion file of the model: its directory, a backslash and the name;
    // the name alone for a model in the data root.
    std::string ModelFile(const char* name) const;
    // The frame of that name in the hierarchy, searched from the root frame
    // down before across; null when there is none.
    ESkinMeshFrame* FindFrame(const char* name) const;

    int32_t m_iNumFrames = 0;
    bool m_bCreated = false;
    char m_szPath[kMaxPath] = "";   // as the manager was asked for it
    char m_szFile[kMaxFile] = "";   // after the path's last backslash
    char m_szDir[kMaxPath] = "";    // before it: empty for the data root
    ESkinMeshFrame* m_pFrameRoot = nullptr;
    // The model's animation controller, kept only in editor mode, where the
    // animation tools read it.
    std::unique_ptr<SkinAnimationController> m_pAnimController;
    int32_t m_iReferenceCount = 0;

    // In the order the folder lists the files.
    std::vector<std::unique_ptr<strSkinAnimation>> m_Animations;
    strSkinMeshSocket* m_pSockets = nullptr;        // newest first
    strNodePhysics m_tNodePhysics[MAX_NODE_PHYSICS] = {};   // by frame number

    // Numbers the frames from this one on, in the order above, counting them in
    // the frame count.
    void NumberFrames(ESkinMeshFrame* frame);

private:
    // The frame tree and every part in it, through the hierarchy allocator.
    void DestroyFrames();
    void Release();
};
