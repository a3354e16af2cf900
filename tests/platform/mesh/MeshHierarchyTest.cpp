// Model files as frame trees made through the caller's allocator: callback
// order, the links that give the skeleton's frame numbering, the frame search,
// and that a failed load leaves nothing behind.
#include "platform/Log.h"
#include "platform/mesh/AnimationController.h"
#include "platform/mesh/MeshHierarchy.h"
#include "tests/platform/mesh/MeshTestSupport.h"

using namespace plat;

namespace {

// Loads model texts through an allocator that logs its callbacks and counts living objects, then
// checks the resulting tree, the log and the counts. Every frame is made as a CountedFrame, which
// lets Number and the tests cast a Frame pointer back to reach its index. A tree that loads must
// be given to FrameDestroy with the same allocator before the test ends; after a failed load the
// counts must already be zero. The last test goes through files on disk and reads the reasons from
// the log.
struct CountedFrame : Frame {
    int index = -1;
};
struct CountedContainer : MeshContainer {};

// Records every callback, and fails the Create call for one name when asked.
class RecordingAllocator : public AllocateHierarchy {
public:
    // One entry per Create call, "frame " or "mesh " plus the name, in the order the loader makes
    // them.
    std::vector<std::string> calls;
    std::string failOn;
    // Raised when a Create call succeeds and lowered by the matching Destroy call. Zero after
    // teardown means all was released; a negative count would mean something was destroyed twice.
    int framesAlive = 0, containersAlive = 0;

    // The call is logged before the failure check, so a refused name is the last entry in calls. A
    // refusal leaves *out alone and counts nothing.
    Result CreateFrame(const char* name, Frame** out) override {
        calls.push_back(std::string("frame ") + (name ? name : "(unnamed)"));
        if (name && failOn == name) return Result::OutOfMemory;
        auto* f = new CountedFrame;
        if (name) f->Name = name;
        ++framesAlive;
        *out = f;
        return Result::Ok;
    }
    Result CreateMeshContainer(const char* name, std::shared_ptr<Mesh> mesh, const std::vector<ExtendedMaterial>& materials,
                               std::shared_ptr<SkinInfo> skin, MeshContainer** out) override {
        calls.push_back(std::string("mesh ") + (name ? name : "(unnamed)"));
        // Fail here and OutOfMemory for frames: two different codes let a test see that the
        // callback's own result is what the load returns.
        if (name && failOn == name) return Result::Fail;
        auto* c = new CountedContainer;
        if (name) c->Name = name;
        // The container takes over this callback's shares of the mesh and skin; the materials
        // arrive by const reference and are copied. The link to the next container is not set
        // here.
        c->MeshData = std::move(mesh);
        c->Materials = materials;
        c->pSkinInfo = std::move(skin);
        ++containersAlive;
        *out = c;
        return Result::Ok;
    }
    Result DestroyFrame(Frame* f) override {
        --framesAlive;
        // Cast back to the type it was created as, because a delete through a base pointer is
        // undefined without a virtual destructor. Children and meshes are not released here; they
        // have Destroy calls of their own.
        delete static_cast<CountedFrame*>(f);
        return Result::Ok;
    }
    Result DestroyMeshContainer(MeshContainer* c) override {
        --containersAlive;
        delete static_cast<CountedContainer*>(c);
        return Result::Ok;
    }
};

// Leaving controller null loads the tree without asking for its animation sets.
Result Load(std::string_view text, RecordingAllocator& alloc, Frame** root,
            std::unique_ptr<AnimationController>* controller = nullptr, std::string* error = nullptr) {
    return LoadMeshHierarchyFromXInMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kMeshManaged,
                                          alloc, root, controller, error);
}

// The numbering the skeleton code gives frames: a frame, then its sibling
// chain, then its first child.
void Number(Frame* f, int& next) {
    static_cast<CountedFrame*>(f)->index = next++;
    // Siblings must come before children. The other way round, the first Hip's child Thigh would
    // get number 2 in place of Spine.
    if (f->pFrameSibling) Number(f->pFrameSibling, next);
    if (f->pFrameFirstChild) Number(f->pFrameFirstChild, next);
}

constexpr const char* kTriangle = "3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;";

// Eight frames and three meshes. Two children of Root are both named Hip, to show which one a
// search finds; Spine carries two meshes, to show the container chain, and the first of them has a
// material and a skin.
std::string Model() {
    std::string tri = kTriangle;
    return "xof 0303txt 0032\n"
           "Frame Root {\n"
           " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,100,0,1;; }\n"
           " Mesh RootMesh { " + tri + " }\n"
           " Frame Hip {\n"
           "  Frame Thigh { Frame Knee { } }\n"
           "  Frame Tail { }\n"
           " }\n"
           " Frame Spine {\n"
           "  Mesh Torso { " + tri + " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; "
           "TextureFilename { \"skin\\\\torso.tga\"; } } }\n"
           "   SkinWeights { \"Spine\"; 3; 0,1,2; 1,1,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; } }\n"
           "  Mesh Belt { " + tri + " }\n"
           "  Frame Head { }\n"
           " }\n"
           " Frame Hip { }\n"
           "}\n";
}

TEST(MeshHierarchy, FramesAndMeshesComeInFileOrderAndNumberAsTheSkeletonExpects) {
    RecordingAllocator alloc;
    Frame* root = nullptr;
    std::unique_ptr<AnimationController> controller;
    ASSERT_EQ(Load(Model(), alloc, &root, &controller), Result::Ok);
    ASSERT_TRUE(root);
    EXPECT_FALSE(controller);   // the file has no animation sets

    // A frame, its meshes, then its children, then its later siblings.
    const std::vector<std::string> order = {"frame Root", "mesh RootMesh", "frame Hip",  "frame Thigh",
                                            "frame Knee", "frame Tail",    "frame Spine", "mesh Torso",
                                            "mesh Belt",  "frame Head",    "frame Hip"};
    EXPECT_EQ(alloc.calls, order);

    EXPECT_EQ(root->Name, "Root");
    // The file writes the matrix row by row with the translation in the last row, so its 0,100,0
    // puts 100 in m[3][1].
    EXPECT_EQ(root->TransformationMatrix.m[3][1], 100.0f);
    int next = 0;
    Number(root, next);
    EXPECT_EQ(next, 8);
    // Siblings take consecutive numbers before any of their children.
    const std::pair<const char*, int> numbers[] = {{"Root", 0}, {"Hip", 1},  {"Spine", 2}, {"Head", 4},
                                                   {"Thigh", 5}, {"Tail", 6}, {"Knee", 7}};
    // Traced through Number: Root 0, then the chain Hip 1, Spine 2, second Hip 3. Unwinding that
    // chain, Spine's child Head gets 4, then the first Hip's child Thigh 5, its sibling Tail 6 and
    // last Thigh's child Knee 7.
    for (auto [name, index] : numbers) {
        auto* f = static_cast<CountedFrame*>(FrameFind(root, name));
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->index, index) << name;
    }
    auto* secondHip = static_cast<CountedFrame*>(FrameFind(root, "Spine")->pFrameSibling);
    ASSERT_TRUE(secondHip);
    EXPECT_EQ(secondHip->Name, "Hip");
    EXPECT_EQ(secondHip->index, 3);   // FrameFind gives the first Hip, number 1

    // The second mesh of a frame follows the first in the chain; the skin and
    // the bare texture name reach the container.
    MeshContainer* torso = FrameFind(root, "Spine")->pMeshContainer;
    ASSERT_TRUE(torso);
    EXPECT_EQ(torso->Name, "Torso");
    ASSERT_TRUE(torso->pSkinInfo && torso->MeshData);
    EXPECT_STREQ(torso->pSkinInfo->GetBoneName(0), "Spine");
    ASSERT_EQ(torso->Materials.size(), 1u);
    // The file names the texture with a directory, skin; the container holds the file name alone.
    EXPECT_EQ(torso->Materials[0].TextureFilename, "torso.tga");
    ASSERT_TRUE(torso->pNextMeshContainer);
    EXPECT_EQ(torso->pNextMeshContainer->Name, "Belt");
    EXPECT_FALSE(torso->pNextMeshContainer->pSkinInfo);
    EXPECT_FALSE(torso->pNextMeshContainer->pNextMeshContainer);

    // One call on the root has to release the whole tree, chained containers included, through the
    // allocator that made it.
    EXPECT_EQ(FrameDestroy(root, alloc), Result::Ok);
    EXPECT_EQ(alloc.framesAlive, 0);
    EXPECT_EQ(alloc.containersAlive, 0);
}

TEST(MeshHierarchy, FrameFindComparesWholeNamesExactly) {
    RecordingAllocator alloc;
    Frame* root = nullptr;
    ASSERT_EQ(Load(Model(), alloc, &root), Result::Ok);
    // The second value is the name expected on the frame, or null where the search must find
    // nothing. Case matters, a prefix is no match, and a null name is accepted as one that is not
    // found.
    const std::pair<const char*, const char*> cases[] = {
        {"Knee", "Knee"}, {"Root", "Root"}, {"knee", nullptr}, {"Kne", nullptr},
        {"Nobody", nullptr}, {"", nullptr}, {nullptr, nullptr},
    };
    for (auto [name, found] : cases) {
        Frame* f = FrameFind(root, name);
        if (found) {
            ASSERT_TRUE(f) << name;
            EXPECT_EQ(f->Name, found);
        } else {
            // Streaming a null char pointer is undefined, so the null case needs a text of its
            // own.
            EXPECT_FALSE(f) << (name ? name : "(null)");
        }
    }
    FrameDestroy(root, alloc);
}

TEST(MeshHierarchy, SeveralTopLevelObjectsHangUnderAnUnnamedRoot) {
    const std::string tri = kTriangle;
    // A single top-level frame with no loose mesh becomes the root itself. In the other cases a
    // root without a name is made, with the frames as its children and the loose mesh in its own
    // container chain, even when there is no frame at all.
    struct Case {
        std::string text;
        std::vector<std::string> topNames;   // the root's name, or its children's
        bool unnamedRoot;
        size_t rootMeshes;
    } cases[] = {
        {"xof 0303txt 0032 Frame Only { Frame Child { } }", {"Only"}, false, 0},
        {"xof 0303txt 0032 Frame A { } Frame B { } Frame C { }", {"A", "B", "C"}, true, 0},
        {"xof 0303txt 0032 Mesh Loose { " + tri + " } Frame A { }", {"A"}, true, 1},
        {"xof 0303txt 0032 Mesh Loose { " + tri + " }", {}, true, 1},
    };
    for (const Case& c : cases) {
        RecordingAllocator alloc;
        Frame* root = nullptr;
        ASSERT_EQ(Load(c.text, alloc, &root), Result::Ok) << c.text;
        ASSERT_TRUE(root);
        std::vector<std::string> names;
        if (c.unnamedRoot) {
            EXPECT_TRUE(root->Name.empty()) << c.text;
            EXPECT_EQ(root->TransformationMatrix, Mat4{});
            // Following the sibling links from the first child must give the frames in file order:
            // A, B, C.
            for (Frame* f = root->pFrameFirstChild; f; f = f->pFrameSibling) names.push_back(f->Name);
        } else {
            names.push_back(root->Name);
        }
        EXPECT_EQ(names, c.topNames) << c.text;
        size_t meshes = 0;
        for (MeshContainer* m = root->pMeshContainer; m; m = m->pNextMeshContainer) ++meshes;
        EXPECT_EQ(meshes, c.rootMeshes) << c.text;
        // Other top-level frames must hang below the root, not beside it, or a walk of its
        // children would miss them.
        EXPECT_FALSE(root->pFrameSibling);
        FrameDestroy(root, alloc);
        EXPECT_EQ(alloc.framesAlive, 0);
        EXPECT_EQ(alloc.containersAlive, 0);
    }
}

TEST(MeshHierarchy, AFailedCallbackEndsTheLoadAndDestroysWhatWasMade) {
    // The names fail at different depths. Belt is the ninth callback, when six frames and two
    // containers are alive and must be destroyed again; Hip is the third, with just Root and
    // RootMesh made.
    const std::pair<const char*, Result> cases[] = {
        {"RootMesh", Result::Fail},      // the first mesh
        {"Belt", Result::Fail},          // a mesh after others, deep in the tree
        {"Head", Result::OutOfMemory},   // a frame after meshes
        {"Hip", Result::OutOfMemory},    // the first of two frames of that name
    };
    for (auto [failOn, expected] : cases) {
        RecordingAllocator alloc;
        alloc.failOn = failOn;
        // Starts non-null so that the null check after the load proves the loader wrote to it. The
        // pointer is not dereferenced.
        Frame* root = reinterpret_cast<Frame*>(&alloc);   // overwritten on every way out
        EXPECT_EQ(Load(Model(), alloc, &root), expected) << failOn;
        EXPECT_FALSE(root) << failOn;
        EXPECT_EQ(alloc.framesAlive, 0) << failOn;
        EXPECT_EQ(alloc.containersAlive, 0) << failOn;
        // The refused call is the last one logged, so the loader asked for nothing more after it.
        // The prefix follows from the code: Fail comes from meshes, OutOfMemory from frames.
        EXPECT_EQ(alloc.calls.back(), std::string(expected == Result::Fail ? "mesh " : "frame ") + failOn);
    }
}

TEST(MeshHierarchy, TheAnimationSetsComeWithTheTree) {
    RecordingAllocator alloc;
    Frame* root = nullptr;
    std::unique_ptr<AnimationController> controller;
    const char* text = "xof 0303txt 0032 Frame Hip { } AnimationSet Walk { Animation { { Hip } "
                       "AnimationKey { 2; 1; 0;3;1,2,3;;; } } } AnimationSet Run { }";
    // Here a controller is requested and the text has animation sets, so one is made; the first
    // test asks in the same way with a text that has none and gets null.
    ASSERT_EQ(Load(text, alloc, &root, &controller), Result::Ok);
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->GetNumAnimationSets(), 2u);
    EXPECT_STREQ(controller->GetAnimationSet(0)->GetName(), "Walk");
    EXPECT_STREQ(controller->GetAnimationSet(1)->GetName(), "Run");
    EXPECT_STREQ(controller->GetAnimationSet(0)->GetAnimationNameByIndex(0), "Hip");
    FrameDestroy(root, alloc);
}

TEST(MeshHierarchy, BadFilesAreRefusedWithTheirReason) {
    test::TempTree tree;
    // The only face names vertex 5 of a mesh that has three, so the geometry is refused.
    tree.Write("models/broken.x", "xof 0303txt 0032 Frame A { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,5;; } }");
    tree.Write("models/badkey.x",
               "xof 0303txt 0032 Frame Hip { } AnimationSet S { Animation { { Hip } AnimationKey { 0; 1; 0;3;1,0,0;;; } } }");
    // Static because the sink lambda captures nothing and could not name an ordinary local. It
    // outlives the test, hence the clear before use.
    static std::vector<std::string> lines;
    lines.clear();
    LogSink old = SetLogSink([](std::string_view line) { lines.emplace_back(line); });
    // The first name differs in case and slashes from the file written above and must still reach
    // it: the line reports a bad face, not an unreadable file. The log repeats the name as the
    // caller spelled it.
    const std::pair<const char*, const char*> cases[] = {
        {"Models\\Broken.x", "Models\\Broken.x: Mesh: a face names a vertex out of range"},
        {"models\\badkey.x", "models\\badkey.x: AnimationKey: a key of type 0 needs 4 values"},
        {"models\\missing.x", "models\\missing.x: cannot be read"},
    };
    for (auto [name, line] : cases) {
        RecordingAllocator alloc;
        Frame* root = nullptr;
        std::unique_ptr<AnimationController> controller;
        lines.clear();
        EXPECT_EQ(LoadMeshHierarchyFromX(name, kMeshManaged, alloc, &root, &controller), Result::Fail) << name;
        EXPECT_FALSE(root);
        EXPECT_FALSE(controller);
        EXPECT_EQ(alloc.framesAlive + alloc.containersAlive, 0) << name;
        // Compares the whole log, so a failed load must write exactly one line.
        EXPECT_EQ(lines, std::vector<std::string>{line});
    }
    // The sink is shared by the whole program; without this, later tests would go on logging into
    // lines.
    SetLogSink(old);
}

} // namespace
