// The frame tree of a model file built through the caller's allocator, the
// frame search and the tree's destruction.
#include "platform/mesh/MeshHierarchy.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/mesh/AnimationController.h"

namespace plat {

namespace {

// Turns a parsed .x file into linked frames and mesh containers that the caller's callbacks
// allocate. Loading by name reads the bytes and passes them to the in-memory loader, which parses
// them, checks the animation sets and only then lets TreeBuilder walk the parsed frames depth
// first. Each record is linked as soon as it exists, so *root reaches everything made so far and
// FrameDestroy can undo a load that stops halfway. Search and destruction follow the same child
// and sibling links.
const char* NameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

class TreeBuilder {
public:
    explicit TreeBuilder(AllocateHierarchy& alloc) : m_Alloc(alloc) {}

    // Makes the frame, links it at *link at once (so a later failure destroys
    // it with the rest), then its meshes and its children.
    Result Build(XFrame& source, Frame** link) {
        Frame* frame = nullptr;
        Result r = m_Alloc.CreateFrame(NameOrNull(source.name), &frame);
        if (!Succeeded(r)) return r;
        // A success without a frame still ends the load, as there is nothing to hang the meshes
        // and children on.
        if (!frame) return Result::Fail;
        frame->TransformationMatrix = source.transform;
        *link = frame;
        r = AddMeshes(source, *frame);
        if (!Succeeded(r)) return r;
        // `child` is the link to fill next. With children A and B, A goes into pFrameFirstChild
        // and B into A's pFrameSibling, which keeps file order.
        Frame** child = &frame->pFrameFirstChild;
        for (XFrame& c : source.children) {
            r = Build(c, child);
            if (!Succeeded(r)) return r;
            child = &(*child)->pFrameSibling;
        }
        return Result::Ok;
    }

    // The unnamed root holding several top-level frames or top-level meshes.
    Result BuildRoot(XFrame& top, Frame** root) {
        if (top.children.size() == 1 && top.meshes.empty()) return Build(top.children[0], root);
        return Build(top, root);
    }

private:
    Result AddMeshes(XFrame& source, Frame& frame) {
        MeshContainer** tail = &frame.pMeshContainer;
        for (XMeshContainer& m : source.meshes) {
            MeshContainer* container = nullptr;
            // The mesh and skin are moved out of the parsed file, so a source frame can be built
            // only once.
            Result r = m_Alloc.CreateMeshContainer(NameOrNull(m.name), std::shared_ptr<Mesh>(std::move(m.mesh)),
                                                   m.materials, std::shared_ptr<SkinInfo>(std::move(m.skin)),
                                                   &container);
            if (!Succeeded(r)) return r;
            // The tail stays where it is, so the next container made takes the skipped one's place
            // in the list.
            if (!container) continue;
            *tail = container;
            tail = &container->pNextMeshContainer;
        }
        return Result::Ok;
    }

    AllocateHierarchy& m_Alloc;
};

} // namespace

Result LoadMeshHierarchyFromXInMemory(const uint8_t* data, size_t size, uint32_t options, AllocateHierarchy& alloc,
                                      Frame** root, std::unique_ptr<AnimationController>* controller,
                                      std::string* error) {
    if (controller) controller->reset();
    if (!root) return Result::InvalidCall;
    *root = nullptr;
    XFileData file;
    if (!ParseXFile(data, size, options, file, error)) return Result::Fail;
    // The animation sets are checked whether or not the caller keeps them, so
    // a file loads or fails the same way for every caller.
    std::unique_ptr<AnimationController> animations;
    if (!file.animationSets.empty()) {
        // Done before any frame is made, so a bad animation set fails with nothing to destroy.
        animations = AnimationController::Create(file.animationSets, file.ticksPerSecond, error);
        if (!animations) return Result::Fail;
    }
    TreeBuilder builder(alloc);
    Result r = builder.BuildRoot(file.root, root);
    if (!Succeeded(r)) {
        // *root is still null if the first CreateFrame failed, and then this makes no calls. Its
        // own result is dropped so that the caller gets the one that stopped the load.
        FrameDestroy(*root, alloc);
        *root = nullptr;
        return r;
    }
    if (controller) *controller = std::move(animations);
    return Result::Ok;
}

Result LoadMeshHierarchyFromX(std::string_view name, uint32_t options, AllocateHierarchy& alloc, Frame** root,
                              std::unique_ptr<AnimationController>* controller) {
    // Cleared here too, because an unreadable file returns before the in-memory loader can do it.
    if (controller) controller->reset();
    if (root) *root = nullptr;
    UnclearedVector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) {
        LogLine(std::string(name) + ": cannot be read");
        return Result::Fail;
    }
    std::string error;
    Result r = LoadMeshHierarchyFromXInMemory(bytes.data(), bytes.size(), options, alloc, root, controller, &error);
    if (!error.empty()) LogLine(std::string(name) + ": " + error);
    return r;
}

Frame* FrameFind(Frame* root, const char* name) {
    if (!name) return nullptr;
    for (Frame* f = root; f; f = f->pFrameSibling) {
        // Without the empty check, searching for "" would return an unnamed frame.
        if (!f->Name.empty() && f->Name == name) return f;
        if (Frame* found = FrameFind(f->pFrameFirstChild, name)) return found;
    }
    return nullptr;
}

Result FrameDestroy(Frame* root, AllocateHierarchy& alloc) {
    Result first = Result::Ok;
    auto keep = [&first](Result r) {
        if (Succeeded(first) && !Succeeded(r)) first = r;
    };
    for (Frame* f = root; f;) {
        for (MeshContainer* c = f->pMeshContainer; c;) {
            // Read before the callback, which may free the container.
            MeshContainer* next = c->pNextMeshContainer;
            keep(alloc.DestroyMeshContainer(c));
            c = next;
        }
        f->pMeshContainer = nullptr;
        keep(FrameDestroy(f->pFrameFirstChild, alloc));
        Frame* next = f->pFrameSibling;
        keep(alloc.DestroyFrame(f));
        f = next;
    }
    return first;
}

} // namespace plat
