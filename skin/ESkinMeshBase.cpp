// The skinned model's loading and release: the ".x" file's frames, the
// companion files, the rag-doll files kept in the file cache.
#include "skin/ESkinMeshBase.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/FileCacheManager.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "platform/Paths.h"
#include "platform/mesh/AnimationController.h"
#include "platform/mesh/MeshHierarchy.h"
#include "skin/SkinAnimationController.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The rag-doll files each instance's rag doll reads from the cache.
constexpr const char* kDeathFiles[] = {"death\\particles.txt", "death\\distance_constraints.txt",
                                       "death\\selfcollision_constraints.txt"};

void PrintWithPath(const char* format, const char* path) {
    char line[1400];
    std::snprintf(line, sizeof line, format, path);
    Console.Print(line);
}

// Every bone of a skinned part names the frame that moves it: the number of
// the first frame of that name goes to the part's bone frame indices. Only the
// first part of each frame is bound, as the instances only draw that one.
// Walks the frame, its siblings, then its children; false at the first bone
// without a frame.
bool SetupBoneMatrixPointers(ESkinMeshFrame* root) {
    std::vector<ESkinMeshFrame*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        ESkinMeshFrame* frame = pending.back();
        pending.pop_back();
        if (auto* part = static_cast<ESkinMeshContainer*>(frame->pMeshContainer); part && part->pSkinInfo) {
            const uint32_t bones = part->pSkinInfo->GetNumBones();
            part->BoneFrameIndices.assign(bones, 0);
            for (uint32_t bone = 0; bone < bones; ++bone) {
                auto* bound = static_cast<ESkinMeshFrame*>(plat::FrameFind(root, part->pSkinInfo->GetBoneName(bone)));
                if (!bound) return false;
                part->BoneFrameIndices[bone] = uint32_t(bound->iFrameIdx);
            }
        }
        if (frame->pFrameFirstChild) pending.push_back(static_cast<ESkinMeshFrame*>(frame->pFrameFirstChild));
        if (frame->pFrameSibling) pending.push_back(static_cast<ESkinMeshFrame*>(frame->pFrameSibling));
    }
    return true;
}

// Every frame's transform within the world's reach: a frame placed beyond it,
// or a transform that is not a number, fails the model. The frames are walked
// on a stack, as deep trees must not exhaust the call stack.
void CheckFrameNumbers(const plat::Frame* root, plat::NumberCheck& check) {
    const double reach = plat::meaning::kWorldReach;
    std::vector<const plat::Frame*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty() && check.Ok()) {
        const plat::Frame* f = pending.back();
        pending.pop_back();
        for (const auto& row : f->TransformationMatrix.m)
            for (float x : row) check.Real(x, -reach, reach, ("the transform of frame \"" + f->Name + "\"").c_str());
        if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
    }
}

} // namespace

ESkinMeshBase::ESkinMeshBase() = default;

ESkinMeshBase::~ESkinMeshBase() { Release(); }

std::string ESkinMeshBase::ModelFile(const char* name) const {
    if (!m_szDir[0]) return name ? name : "";
    return std::string(m_szDir) + "\\" + (name ? name : "");
}

bool ESkinMeshBase::Create(const char* path) {
    if (m_bCreated || !path) return false;
    CopyText(m_szPath, sizeof m_szPath, path);
    // A model in the data root has no directory of its own: its companion
    // files are looked for beside it, in the root.
    const char* cut = std::strrchr(m_szPath, '\\');
    CopyText(m_szFile, sizeof m_szFile, cut ? cut + 1 : m_szPath);
    size_t dirLength = cut ? size_t(cut - m_szPath) : 0;
    std::memcpy(m_szDir, m_szPath, dirLength);
    m_szDir[dirLength] = 0;

    // The model's frames and parts; what a failure left behind is already
    // destroyed by the loader.
    std::string resolved;
    plat::Frame* root = nullptr;
    std::unique_ptr<plat::AnimationController> controller;
    ESkinMeshAllocateHierarchy alloc;
    if (!plat::ResolveDataPath(m_szPath, resolved) ||
        !plat::Succeeded(plat::LoadMeshHierarchyFromX(m_szPath, plat::kMeshManaged, alloc, &root, &controller))) {
        PrintWithPath("D3DXLoadMeshHierarchyFromX failed, File=%s", m_szPath);
        return false;
    }
    m_pFrameRoot = static_cast<ESkinMeshFrame*>(root);
    if (!m_pFrameRoot) {
        PrintWithPath("ERROR in ESkinMeshBase::Create(): m_pFrameRoot==NULL, File=%s", m_szPath);
        return false;
    }
    plat::NumberCheck check;
    CheckFrameNumbers(m_pFrameRoot, check);
    if (!check.Ok()) {
        RefuseRecord("ESkinMeshBase::Create", m_szPath, nullptr, check.Fault(), "model");
        DestroyFrames();
        return false;
    }
    m_iNumFrames = 0;
    NumberFrames(m_pFrameRoot);
    if (!SetupBoneMatrixPointers(m_pFrameRoot)) {
        PrintWithPath("SetupBoneMatrixPointers failed, File=%s", m_szPath);
        DestroyFrames();
        return false;
    }
    m_iReferenceCount = 1;
    m_bCreated = true;
    // Only the animation tools read the file's own animation sets.
    if (GameSettings.m_bEditorMode && controller)
        m_pAnimController = std::make_unique<SkinFileAnimationController>(std::move(controller));

    LoadAnimations();
    LoadAnimationsDesc();
    LoadSockets();
    LoadPhysics();
    for (const char* death : kDeathFiles) FileCacheManager.LoadFile(ModelFile(death).c_str());
    return true;
}

void ESkinMeshBase::NumberFrames(ESkinMeshFrame* frame) {
    // A frame, then the rest of its sibling chain with everything below it,
    // then its own children: kept on a stack so that long chains cannot
    // exhaust the call stack.
    std::vector<ESkinMeshFrame*> pending;
    if (frame) pending.push_back(frame);
    while (!pending.empty()) {
        ESkinMeshFrame* f = pending.back();
        pending.pop_back();
        f->iFrameIdx = m_iNumFrames++;
        if (f->pFrameFirstChild) pending.push_back(static_cast<ESkinMeshFrame*>(f->pFrameFirstChild));
        if (f->pFrameSibling) pending.push_back(static_cast<ESkinMeshFrame*>(f->pFrameSibling));
    }
}

ESkinMeshFrame* ESkinMeshBase::FindFrame(const char* name) const {
    return static_cast<ESkinMeshFrame*>(plat::FrameFind(m_pFrameRoot, name));
}

void ESkinMeshBase::Destroy() {
    if (!m_bCreated) return;
    if (m_iReferenceCount > 1) {
        PrintWithPath("ERROR in ESkinMeshBase::Destroy(): You are trying to delete SkinMeshBase: %s with "
                      "m_iReferenceCount>1",
                      m_szFile);
        return;
    }
    Release();
}

void ESkinMeshBase::DestroyFrames() {
    ESkinMeshAllocateHierarchy alloc;
    plat::FrameDestroy(m_pFrameRoot, alloc);
    m_pFrameRoot = nullptr;
    m_iNumFrames = 0;
}

void ESkinMeshBase::Release() {
    DestroyFrames();
    m_pAnimController.reset();
    for (auto& animation : m_Animations) SkinMeshAnimation.ReleaseAnimation(animation.get());
    m_Animations.clear();
    RemoveAllSockets();
    if (m_bCreated)
        for (const char* death : kDeathFiles) FileCacheManager.DropFile(ModelFile(death).c_str());
    m_bCreated = false;
}

// ---- The frames the loader makes -------------------------------------------------

plat::Result ESkinMeshAllocateHierarchy::CreateFrame(const char* name, plat::Frame** newFrame) {
    if (!newFrame) return plat::Result::InvalidCall;
    auto* frame = new ESkinMeshFrame;
    if (name) frame->Name = name;
    *newFrame = frame;
    return plat::Result::Ok;
}

plat::Result ESkinMeshAllocateHierarchy::DestroyFrame(plat::Frame* frame) {
    delete static_cast<ESkinMeshFrame*>(frame);
    return plat::Result::Ok;
}
