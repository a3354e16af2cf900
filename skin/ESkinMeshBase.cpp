// The skinned model's loading and release: the ".x" file's frames, the
// companion files, the rag-doll files kept in the file cache.
#include "skin/ESkinMeshBase.h"

#include "base/Console.h"
#include "base/FileCacheManager.h"
#include "base/TextUtils.h"
#include "platform/Paths.h"
#include "platform/mesh/XFile.h"
#include "skin/SkinAnimationController.h"

#include <cstdio>
#include <cstring>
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

// The frames of a sibling chain in the file's order, each with its children.
ESkinMeshFrame* BuildChain(const std::vector<plat::XFrame>& frames) {
    ESkinMeshFrame* first = nullptr;
    ESkinMeshFrame** link = &first;
    for (const plat::XFrame& source : frames) {
        auto* frame = new ESkinMeshFrame;
        frame->Name = source.name;
        frame->TransformationMatrix = source.transform;
        frame->pFrameFirstChild = BuildChain(source.children);
        *link = frame;
        link = &frame->pFrameSibling;
    }
    return first;
}

// The file's top-level frames become the root and its siblings; meshes
// outside any frame get a nameless frame of their own in front.
ESkinMeshFrame* BuildHierarchy(const plat::XFileData& file) {
    ESkinMeshFrame* root = BuildChain(file.root.children);
    if (file.root.meshes.empty()) return root;
    auto* holder = new ESkinMeshFrame;
    holder->pFrameSibling = root;
    return holder;
}

void DestroyFrames(ESkinMeshFrame* root) {
    std::vector<ESkinMeshFrame*> pending;
    if (root) pending.push_back(root);
    while (!pending.empty()) {
        ESkinMeshFrame* frame = pending.back();
        pending.pop_back();
        if (frame->pFrameSibling) pending.push_back(frame->pFrameSibling);
        if (frame->pFrameFirstChild) pending.push_back(frame->pFrameFirstChild);
        delete frame;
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

    plat::XFileData file;
    std::string resolved;
    if (!plat::ResolveDataPath(m_szPath, resolved) || !plat::LoadXFile(m_szPath, plat::kMeshSystemMem, file)) {
        PrintWithPath("D3DXLoadMeshHierarchyFromX failed, File=%s", m_szPath);
        return false;
    }
    m_pFrameRoot = BuildHierarchy(file);
    if (!m_pFrameRoot) {
        PrintWithPath("ERROR in ESkinMeshBase::Create(): m_pFrameRoot==NULL, File=%s", m_szPath);
        return false;
    }
    m_iNumFrames = 0;
    NumberFrames(m_pFrameRoot);
    m_iReferenceCount = 1;
    m_bCreated = true;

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
        if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
        if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
    }
}

ESkinMeshFrame* ESkinMeshBase::FindFrame(const char* name) const {
    if (!name) return nullptr;
    std::vector<ESkinMeshFrame*> pending;
    if (m_pFrameRoot) pending.push_back(m_pFrameRoot);
    while (!pending.empty()) {
        ESkinMeshFrame* f = pending.back();
        pending.pop_back();
        if (f->Name == name) return f;
        if (f->pFrameSibling) pending.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild) pending.push_back(f->pFrameFirstChild);
    }
    return nullptr;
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

void ESkinMeshBase::Release() {
    DestroyFrames(m_pFrameRoot);
    m_pFrameRoot = nullptr;
    m_pAnimController.reset();
    for (auto& animation : m_Animations) SkinMeshAnimation.ReleaseAnimation(animation.get());
    m_Animations.clear();
    RemoveAllSockets();
    if (m_bCreated)
        for (const char* death : kDeathFiles) FileCacheManager.DropFile(ModelFile(death).c_str());
    m_bCreated = false;
}
