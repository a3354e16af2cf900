// A model's .x file as a tree of frames whose records the caller allocates
// (its own frame and mesh-container types extend ours), with each frame's
// meshes and their skins, and the file's animation sets in a controller.
#pragma once

#include "platform/math/Math.h"
#include "platform/mesh/SkinInfo.h"
#include "platform/mesh/XFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class AnimationController;
struct MeshContainer;

// One frame: a named transform relative to its parent, its meshes, and the
// links that make the tree (children are the first child and its siblings,
// in file order).
struct Frame {
    virtual ~Frame() = default;
    std::string Name;                      // empty for an unnamed frame
    Mat4 TransformationMatrix;
    MeshContainer* pMeshContainer = nullptr;
    Frame* pFrameSibling = nullptr;
    Frame* pFrameFirstChild = nullptr;
};

// One mesh of a frame, as the caller's CreateMeshContainer made it.
struct MeshContainer {
    virtual ~MeshContainer() = default;
    std::string Name;
    std::shared_ptr<Mesh> MeshData;
    std::vector<ExtendedMaterial> Materials;   // may be empty
    std::shared_ptr<SkinInfo> pSkinInfo;       // null for a rigid mesh
    MeshContainer* pNextMeshContainer = nullptr;
};

// Makes and frees the caller's records while a hierarchy is loaded and
// destroyed. A failed result from a Create call ends the load.
class AllocateHierarchy {
public:
    virtual ~AllocateHierarchy() = default;
    // A new frame named `name` (null for an unnamed one); the loader sets its
    // transform and links afterwards.
    virtual Result CreateFrame(const char* name, Frame** newFrame) = 0;
    // A container for one mesh with its materials and skin (null when rigid);
    // the container may keep what it is given. A null container with a
    // successful result leaves the mesh out.
    virtual Result CreateMeshContainer(const char* name, std::shared_ptr<Mesh> mesh,
                                       const std::vector<ExtendedMaterial>& materials,
                                       std::shared_ptr<SkinInfo> skinInfo, MeshContainer** newContainer) = 0;
    virtual Result DestroyFrame(Frame* frame) = 0;
    virtual Result DestroyMeshContainer(MeshContainer* container) = 0;
};

// Loads a data file into a hierarchy. The callbacks come in file order: a
// frame, then its meshes, then its child frames (each with its own meshes and
// children), then its later siblings. A file with one top-level frame and no
// top-level mesh has that frame as *root; otherwise *root is an unnamed frame
// holding the top-level meshes and frames. `controller` (may be null) receives
// the animation sets, or null when the file has none. `options` are the
// meshes' creation options, as for LoadMeshFromX.
// On failure nothing is left: what was made is destroyed through `alloc`, *root
// is null, and a bad or missing file is reported by one LogLine "<name>: <reason>"
// (a failing callback reports its own problem). Result::Fail for the file, or
// the callback's result.
Result LoadMeshHierarchyFromX(std::string_view name, uint32_t options, AllocateHierarchy& alloc, Frame** root,
                              std::unique_ptr<AnimationController>* controller);
// The same from bytes in memory; a bad file's reason goes to *error, not the log.
Result LoadMeshHierarchyFromXInMemory(const uint8_t* data, size_t size, uint32_t options, AllocateHierarchy& alloc,
                                      Frame** root, std::unique_ptr<AnimationController>* controller,
                                      std::string* error);

// The first frame named `name` (compared exactly) in file order: a frame
// before its children, its children before its later siblings. Null when there
// is none; unnamed frames are never found.
Frame* FrameFind(Frame* root, const char* name);

// Destroys the tree under and after `root` (its siblings too): every frame's
// mesh containers, then its children, then the frame, each through `alloc`.
// Returns the first failure of a Destroy call, going on with the rest.
Result FrameDestroy(Frame* root, AllocateHierarchy& alloc);

} // namespace plat
