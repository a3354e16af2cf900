// The instance's creation and release, its skeleton node table with the layer
// membership of each node, the bone slots and body measures taken from the
// bind pose, its world transform and its bounds.
#include "skin/ESkinMesh.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "physics/ERigidBodyRagDoll.h"
#include "render/ERenderer.h"
#include "skin/ECharacterRagDoll.h"
#include "skin/ECharacterRagDollGeometry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The bone slots' names, in slot order.
constexpr const char* kBoneNames[NUM_BONE_SLOTS] = {
    "Bip01", "Bip01_Pelvis", "Bip01_Spine", "Bip01_Spine1",
    "Bip01_L_Thigh", "Bip01_R_Thigh",
    "Bip01_R_Calf", "Bip01_R_Foot", "Bip01_R_Toe0", "Bip01_R_Toe0Nub",
    "Bip01_L_Calf", "Bip01_L_Foot", "Bip01_L_Toe0", "Bip01_L_Toe0Nub",
    "Bip01_Neck", "Bip01_Head", "Bip01_HeadNub",
    "Bip01_L_Clavicle", "Bip01_R_Clavicle",
    "Bip01_R_UpperArm", "Bip01_R_Forearm", "Bip01_R_Hand",
    "Bip01_L_UpperArm", "Bip01_L_Forearm", "Bip01_L_Hand",
    "Bip01_R_Finger0", "Bip01_R_Finger01", "Bip01_R_Finger02", "Bip01_R_Finger0Nub",
    "Bip01_R_Finger1", "Bip01_R_Finger11", "Bip01_R_Finger12", "Bip01_R_Finger1Nub",
    "Bip01_R_Finger2", "Bip01_R_Finger21", "Bip01_R_Finger22", "Bip01_R_Finger2Nub",
    "Bip01_L_Finger0", "Bip01_L_Finger01", "Bip01_L_Finger02", "Bip01_L_Finger0Nub",
    "Bip01_L_Finger1", "Bip01_L_Finger11", "Bip01_L_Finger12", "Bip01_L_Finger1Nub",
    "Bip01_L_Finger2", "Bip01_L_Finger21", "Bip01_L_Finger22", "Bip01_L_Finger2Nub",
};

// A frame, its sibling chain and everything below them.
uint32_t CountFrames(const plat::Frame* frame) {
    // Siblings are walked in the loop and only children recurse. A root with two childless
    // children gives 1 + (1 + 1) = 3, and a null frame gives 0, which Create treats as a failure.
    uint32_t n = 0;
    for (; frame; frame = frame->pFrameSibling) n += 1 + CountFrames(frame->pFrameFirstChild);
    return n;
}

float Distance(const strSkinMeshNode* a, const strSkinMeshNode* b) {
    return Length(WorldPosition(a) - WorldPosition(b));
}

// A part's palettes and bone matrices, as many as its container says.
void FreePart(strSkinMeshPart& part) {
    // Goes through every slot of the fixed array, not just the filled ones. Unused slots are null
    // and delete[] ignores null, so a part that CreateParts left half built can be released here
    // too.
    for (Mat4*& palette : part.pPalettes) {
        delete[] palette;
        palette = nullptr;
    }
    delete[] part.pBoneMatrices;
    part.pBoneMatrices = nullptr;
}

} // namespace

const char* SkinBoneName(int slot) { return slot >= 0 && slot < NUM_BONE_SLOTS ? kBoneNames[slot] : nullptr; }

// The node, the siblings that follow it and everything below all of them.
template <class Visit>
void ESkinMesh::ForNodeAndFollowers(strSkinMeshNode* node, Visit visit) {
    // Works from an explicit stack of nodes still to visit. The sibling is pushed last and so
    // visited before the child. The parent of the starting node and the siblings before it are not
    // reached.
    if (!node) return;
    std::vector<strSkinMeshNode*> pending{node};
    while (!pending.empty()) {
        strSkinMeshNode* n = pending.back();
        pending.pop_back();
        visit(*n);
        // A link of -1 means none. The range test also stops an index past the table from being
        // followed.
        if (n->iFirstChild >= 0 && uint32_t(n->iFirstChild) < m_iNumNodes) pending.push_back(&m_pNodes[n->iFirstChild]);
        if (n->iNextSibling >= 0 && uint32_t(n->iNextSibling) < m_iNumNodes)
            pending.push_back(&m_pNodes[n->iNextSibling]);
    }
}

ESkinMesh::ESkinMesh() = default;

// A Create that failed has already released its own tables and model and left m_bCreated false, so
// Destroy has nothing to do for it.
ESkinMesh::~ESkinMesh() { Destroy(); }

void ESkinMesh::Create(const char* file) {
    // An instance is built once: a second call does nothing until Destroy has cleared m_bCreated.
    if (m_bCreated || !file) return;
    // Cleared first so that the test below can tell whether the manager really set a model,
    // besides what its return value says.
    m_pBase = nullptr;
    if (!SkinMeshMgr.LoadSkinMesh(file, this) || !m_pBase) {
        char line[1200];
        std::snprintf(line, sizeof line, "ERROR in ESkinMesh::Create(): skin mesh=%s loading error!", file);
        Console.Print(line);
        m_pBase = nullptr;
        return;
    }

    // The count fixes the size of the node table, which never grows afterwards. Pointers to its
    // nodes therefore stay good until ReleaseTables.
    m_iNumNodes = CountFrames(m_pBase->m_pFrameRoot);
    if (m_iNumNodes == 0) {
        // Nothing of the instance works without a skeleton: the object is dropped.
        char line[1200];
        std::snprintf(line, sizeof line, "ERROR in ESkinMesh::Create(): m_iNumNodes==0 - Nie ma Nodesow..., file=%s",
                      file);
        Console.Print(line);
        ReleaseTables();
        ReleaseBase();
        return;
    }
    m_pNodes = new strSkinMeshNode[m_iNumNodes];
    m_iAktNodeIdx = 0;
    FillNodesTable(static_cast<ESkinMeshFrame*>(m_pBase->m_pFrameRoot), nullptr, -1, 0);
    FlagLayers();

    if (!CreateParts()) {
        // m_bCreated is still false here, so Destroy would return at once. Each failing branch has
        // to undo its own work, tables first and then the model they point into.
        ReleaseTables();
        ReleaseBase();
        return;
    }

    m_iNumAnimations = uint32_t(m_pBase->m_Animations.size());
    if (m_iNumAnimations) {
        m_ppAnimations = new strSkinAnimation*[m_iNumAnimations];
        // Only the array of pointers belongs to the instance. The records stay with the shared
        // model, so they must not be deleted here or used after ReleaseBase.
        for (uint32_t i = 0; i < m_iNumAnimations; ++i) m_ppAnimations[i] = m_pBase->m_Animations[i].get();
    }

    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        if (node.szName[0]) SkinMeshAnimation.FindLinkField(node.szName, &node.pLink);
    }

    // The order matters from here: the node matrices are worked out with a fresh world matrix,
    // then the bones are bound, then MeasureBody reads the positions of those bones. The measures
    // thus do not depend on where the instance is later placed.
    m_mWorld = Mat4{};
    UpdateNodeMatrices();   // the bind pose at the origin
    BindBones();
    MeasureBody();
    SetupTwistAxes();

    for (int layer = 0; layer < 4; ++layer) {
        m_Layers[layer] = strAnimationLayer{};
        m_iLayerMode[layer] = LAYER_OFF;
    }
    // From this point Destroy does its full work. Nothing below makes creation fail.
    m_bCreated = true;

    CopySocketsFromBase();
    CopyNodePhysics();

    // The rag doll's folder lies under the model's own: a model folder a\b gives a\b\death, and a
    // model without a folder gives plain death.
    const std::string folder = m_pBase->m_szDir[0] ? std::string(m_pBase->m_szDir) + "\\death" : std::string("death");
    auto* ragDoll = new ECharacterRagDoll;
    if (ragDoll->Init(folder.c_str(), this)) {
        m_pRagDoll = ragDoll;
    } else {
        // A rag doll that does not initialise is dropped and the instance lives on without one, so
        // users of m_pRagDoll must expect null.
        delete ragDoll;
        m_pRagDoll = nullptr;
    }

    const int32_t first = StartingAnimation();
    if (first >= 0) PlayAnimationNow(m_ppAnimations[first]->szName, true);

    CreateTextures();
}

int32_t ESkinMesh::StartingAnimation() const {
    if (m_iNumAnimations == 0 || !m_ppAnimations) return -1;
    // The search is skipped for a single animation, which is used whether or not it is marked
    // default. With three animations of which the second and third are marked, the result is 1;
    // with none marked it is 0.
    for (uint32_t i = 0; m_iNumAnimations > 1 && i < m_iNumAnimations; ++i)
        if (m_ppAnimations[i] && m_ppAnimations[i]->bDefault) return int32_t(i);
    return 0;
}

void ESkinMesh::FlagLayers() {
    // Everything but the root starts in the lower body. This must come first, because the steps
    // below take nodes out of it again by clearing the flag.
    for (uint32_t i = 1; i < m_iNumNodes; ++i) m_pNodes[i].bLowerBody = 1;
    strSkinMeshNode* node = nullptr;
    if (FindNode("Bip01_Spine1", &node)) {
        // Only this one bone changes layer. What hangs below it stays in the lower body unless the
        // neck step reaches it.
        node->bUpperBody = 1;
        node->bLowerBody = 0;
    }
    // The walk takes in the neck, the siblings after it and all their descendants, so the order of
    // the frames in the model decides which neighbours of the neck join the upper body.
    if (FindNode("Bip01_Neck", &node)) FlagUpperBody(node);
    // The face flag is added without clearing the others, so a node can belong to both the upper
    // body and the face. The head bone itself is flagged separately, under either of its two
    // names, without its children.
    if (FindNode("Bip01_HeadNub", &node)) FlagFace(node);
    if (FindNode("Bip01_Head", &node)) node->bFace = 1;
    if (FindNode("Bip01_glowa", &node)) node->bFace = 1;
}

bool ESkinMesh::CreateParts() {
    m_iNumParts = 0;
    // Parts are counted first so that the array can be allocated at its exact size; the second
    // pass fills it in node order.
    for (uint32_t i = 0; i < m_iNumNodes; ++i)
        if (m_pNodes[i].pContainer) ++m_iNumParts;
    if (m_iNumParts == 0) {
        m_pParts = nullptr;
        return true;
    }
    m_pParts = new strSkinMeshPart[m_iNumParts];
    uint32_t p = 0;
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        ESkinMeshContainer* container = m_pNodes[i].pContainer;
        if (!container) continue;
        strSkinMeshPart& part = m_pParts[p++];
        part.iNode = i;
        part.pContainer = container;
        // Tested before any palette is stored, since a larger count would write past pPalettes.
        // The parts already filled are left for the caller's ReleaseTables, and the untouched ones
        // hold only null pointers.
        if (container->NumAttributeGroups > MAX_NUM_ATTRIBUTE_GROUPS) {
            // A part record holds no more palettes than that: the instance is refused.
            Console.Print("ERROR in SkinMesh: MAX_NUM_ATTRIBUTE_GROUPS exceeded!");
            return false;
        }
        // A container with 3 groups and 26 palette entries gets three arrays of 26 matrices. The
        // minimum of 1 keeps room for one matrix even when the container reports none.
        for (uint32_t g = 0; g < container->NumAttributeGroups; ++g)
            part.pPalettes[g] = new Mat4[std::max<uint32_t>(container->NumPaletteEntries, 1)];
        part.pBoneMatrices = new Mat4[std::max<uint32_t>(container->NumBones, 1)];
    }
    return true;
}

void ESkinMesh::FillNodesTable(ESkinMeshFrame* frame, ESkinMeshFrame* parentFrame, int32_t parentIdx,
                               int32_t depth) {
    // A frame, then its sibling chain with everything below it, then its own
    // children: the model's frame numbering. Kept on a stack rather than the
    // call stack, so a model with a very long chain of frames cannot exhaust it.
    struct Pending {
        ESkinMeshFrame* frame;
        int32_t parent;
        int32_t depth;
        int32_t* link;   // the previous node's next-sibling or first-child field
    };
    // Worked example: root R has children A and B, and A has child C. The numbers come out as R 0,
    // A 1, B 2, C 3, since B is popped before C. A parent is always numbered before its children.
    std::vector<Pending> pending{{frame, parentIdx, depth, nullptr}};
    (void)parentFrame;
    char line[256];
    while (!pending.empty()) {
        const Pending at = pending.back();
        pending.pop_back();
        if (!at.frame) {
            Console.Print("ERROR in ESkinMesh::FillNodesTable(): pFrame==NULL");
            continue;
        }
        // Guards the table against overrun. A frame refused here is dropped together with its
        // children and following siblings, as they are pushed only further down.
        if (m_iAktNodeIdx < 0 || uint32_t(m_iAktNodeIdx) >= m_iNumNodes) {
            Console.Print("ERROR in ESkinMesh::FillNodesTable(): m_iAktNodeIdx>=m_iNumNodes");
            continue;
        }
        const int32_t k = m_iAktNodeIdx;
        // The link is written only once the frame has its record, so a frame that was dropped
        // leaves -1 in the node before it.
        if (at.link) *at.link = k;
        strSkinMeshNode& node = m_pNodes[k];
        // The record is reset before the addresses of its link fields go on the stack. A parent is
        // reset before its children arrive, so its child count is not wiped.
        node = strSkinMeshNode{};
        CopyText(node.szName, sizeof node.szName, at.frame->Name.c_str());
        if (at.parent >= k) {
            std::snprintf(line, sizeof line,
                          "ERROR in ESkinMesh::FillNodesTable(): m_iAktNodeIdx=%d >= iParentNodeIdx=%d", k, at.parent);
            Console.Print(line);
        }
        node.iParent = at.parent;
        if (at.parent >= 0 && uint32_t(at.parent) < m_iNumNodes) ++m_pNodes[at.parent].iNumChildren;
        node.iIndex = k;
        node.pFrame = at.frame;
        node.iDepth = at.depth;
        // The model's numbering has to agree with the table's, because CopyNodePhysics picks the
        // model's records by this same index. A mismatch is only reported and the filling goes on.
        if (at.frame->iFrameIdx != k)
            Console.Print("ERROR in ESkinMesh::FillNodesTable(): pFrame->iFrameIdx!=m_iAktNodeIdx.....");
        node.pContainer = static_cast<ESkinMeshContainer*>(at.frame->pMeshContainer);
        if (node.pContainer && node.pContainer->pNextMeshContainer)
            Console.Print("Dziwna sprawa w ESkinMesh::FillNodesTable(): pNextMeshContainer nie jest NULL...");
        node.mLocal = at.frame->TransformationMatrix;
        ++m_iAktNodeIdx;

        // The child is taken after the whole sibling chain: pushed first.
        if (at.frame->pFrameFirstChild)
            pending.push_back({static_cast<ESkinMeshFrame*>(at.frame->pFrameFirstChild), k, at.depth + 1,
                               &node.iFirstChild});
        if (at.frame->pFrameSibling)
            pending.push_back({static_cast<ESkinMeshFrame*>(at.frame->pFrameSibling), at.parent, at.depth,
                               &node.iNextSibling});
    }
}

void ESkinMesh::FlagUpperBody(strSkinMeshNode* node) {
    ForNodeAndFollowers(node, [](strSkinMeshNode& n) {
        n.bUpperBody = 1;
        n.bLowerBody = 0;
    });
}

void ESkinMesh::FlagFace(strSkinMeshNode* node) {
    ForNodeAndFollowers(node, [](strSkinMeshNode& n) { n.bFace = 1; });
}

void ESkinMesh::BindBones() {
    // The slot number indexes both kBoneNames and m_pBones, so the name table must keep the order
    // of the SkinBone enum. FindNode writes null for a missing bone.
    for (int slot = 0; slot < NUM_BONE_SLOTS; ++slot) {
        FindNode(kBoneNames[slot], &m_pBones[slot]);
        // Some models name the head in their makers' tongue.
        if (slot == BONE_HEAD && !m_pBones[slot]) FindNode("Bip01_glowa", &m_pBones[slot]);
    }
}

void ESkinMesh::MeasureBody() {
    strSkinMeshNode* const* b = m_pBones;
    // All fifteen bones are needed. If one is missing, no measure is written at all, not even the
    // pelvis and spine offsets, and m_fBody keeps its earlier values.
    for (int slot : {BONE_L_HAND, BONE_L_FOREARM, BONE_L_UPPERARM, BONE_R_HAND, BONE_R_FOREARM, BONE_R_UPPERARM,
                     BONE_L_FOOT, BONE_L_CALF, BONE_L_THIGH, BONE_R_FOOT, BONE_R_CALF, BONE_R_THIGH, BONE_NECK,
                     BONE_HEAD, BONE_HEADNUB})
        if (!b[slot]) return;
    float* m = m_fBody;
    m[MEASURE_L_FOREARM] = Distance(b[BONE_L_HAND], b[BONE_L_FOREARM]);
    m[MEASURE_L_UPPERARM] = Distance(b[BONE_L_FOREARM], b[BONE_L_UPPERARM]);
    m[MEASURE_R_FOREARM] = Distance(b[BONE_R_HAND], b[BONE_R_FOREARM]);
    m[MEASURE_R_UPPERARM] = Distance(b[BONE_R_FOREARM], b[BONE_R_UPPERARM]);
    m[MEASURE_L_SHIN] = Distance(b[BONE_L_FOOT], b[BONE_L_CALF]);
    m[MEASURE_L_THIGH] = Distance(b[BONE_L_CALF], b[BONE_L_THIGH]);
    m[MEASURE_R_SHIN] = Distance(b[BONE_R_FOOT], b[BONE_R_CALF]);
    m[MEASURE_R_THIGH] = Distance(b[BONE_R_CALF], b[BONE_R_THIGH]);
    const Vec3 hips = (WorldPosition(b[BONE_L_THIGH]) + WorldPosition(b[BONE_R_THIGH])) * 0.5f;
    const Vec3 shoulders = (WorldPosition(b[BONE_L_UPPERARM]) + WorldPosition(b[BONE_R_UPPERARM])) * 0.5f;
    const float height = Length(hips - WorldPosition(b[BONE_HEAD]));
    const float width = Distance(b[BONE_L_UPPERARM], b[BONE_R_UPPERARM]);
    m[MEASURE_BODY_HEIGHT] = height;
    m[MEASURE_SHOULDER_WIDTH] = width;
    m[MEASURE_HEADNUB_LENGTH] = Distance(b[BONE_HEADNUB], b[BONE_HEAD]);
    m[MEASURE_NECK_LENGTH] = Distance(b[BONE_HEAD], b[BONE_NECK]);
    // The result lies between -0.5 and 0.5. With 80 from hips to head and 60 from hips to
    // shoulders it is 0.75 - 0.5 = 0.25. A zero height gives -0.5 instead of a division by zero.
    m[MEASURE_TORSO_RATIO] = height > 0 ? std::clamp(Length(shoulders - hips) / height, 0.0f, 1.0f) - 0.5f : -0.5f;
    // The hips point is the middle of the two thighs, so this is half their spacing over the
    // shoulder width, negated. Thighs 20 apart and shoulders 40 wide give -(10 / 40) = -0.25; the
    // range is -0.5 to 0.
    m[MEASURE_HIP_RATIO] =
        width > 0 ? -std::clamp(Length(hips - WorldPosition(b[BONE_L_THIGH])) / width, 0.0f, 0.5f) : 0.0f;
    m[MEASURE_HALF] = 0.5f;
    const struct {
        int slot;
        int first;
    } offsets[] = {{BONE_PELVIS, MEASURE_PELVIS_X}, {BONE_SPINE, MEASURE_SPINE_X}, {BONE_SPINE1, MEASURE_SPINE1_X}};
    // Each offset fills three neighbouring entries, so the X, Y and Z measures must stay
    // consecutive in the enum. The differences are along world axes, not turned into the root
    // bone's own frame.
    for (const auto& o : offsets) {
        if (!b[BONE_ROOT] || !b[o.slot]) continue;
        const Vec3 d = WorldPosition(b[o.slot]) - WorldPosition(b[BONE_ROOT]);
        m[o.first] = d.x;
        m[o.first + 1] = d.y;
        m[o.first + 2] = d.z;
    }
}

void ESkinMesh::CopyNodePhysics() {
    if (!m_pBase) return;
    // The model keeps hit spheres for its first frames only; the others have none.
    for (uint32_t i = 0; i < m_iNumNodes; ++i)
        m_pNodes[i].Physics = i < uint32_t(MAX_NODE_PHYSICS) ? m_pBase->m_tNodePhysics[i] : strNodePhysics{};
    // Done after the copy loop, which would otherwise overwrite the flag. It changes only this
    // instance's copy, not the model's record.
    strSkinMeshNode* nub = nullptr;
    if (FindNode("Bip01_HeadNub", &nub)) nub->Physics.bSkipOwnSphere = 1;
}

// A plain search in table order, so of two nodes with one name the lower index wins. The pointer
// handed out leads into the node table and ends with it.
bool ESkinMesh::FindNode(const char* name, strSkinMeshNode** out) const {
    if (!out) return false;
    *out = nullptr;
    if (!name || !m_pNodes) return false;
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        if (CompareNoCase(m_pNodes[i].szName, name) != 0) continue;
        *out = &m_pNodes[i];
        return true;
    }
    return false;
}

bool ESkinMesh::GetNodePosition(const char* name, Vec3* out) const {
    strSkinMeshNode* node = nullptr;
    if (!name || !out || !FindNode(name, &node)) return false;
    *out = WorldPosition(node);
    return true;
}

void ESkinMesh::SetPosition(const Vec3* p) {
    if (!p) return;
    m_vPosition = *p;
    UpdateWorldMatrix();
}

void ESkinMesh::SetScale(const Vec3* s) {
    if (!s) return;
    m_vScale = *s;
    UpdateWorldMatrix();
}

void ESkinMesh::SetRotation(const ERotation* r) {
    if (!r) return;
    m_Rotation = *r;
    UpdateWorldMatrix();
}

void ESkinMesh::UpdateWorldMatrix() {
    // Builds the world matrix afresh from the stored scale, rotation and position, so the three
    // setters can be called in any order. The node matrices are not recomputed here; that is
    // UpdateNodeMatrices' work.
    m_mWorld = MatrixTransformation(m_vScale, m_Rotation.quaternion, m_vPosition);
    UpdateBoundingBox();
}

void ESkinMesh::UpdateBoundingBox() {
    bool any = false;
    for (uint32_t i = 0; m_pNodes && i < m_iNumNodes; ++i) {
        const strSkinMeshNode& node = m_pNodes[i];
        if (!node.Physics.bHitSphere) continue;
        const float r = node.Physics.fRadius;
        const Vec3 p = WorldPosition(&node), lo = p - Vec3{r, r, r}, hi = p + Vec3{r, r, r};
        // The first sphere starts the box and later ones widen it, so nothing of the previous box
        // survives.
        m_vMin = any ? Minimize(m_vMin, lo) : lo;
        m_vMax = any ? Maximize(m_vMax, hi) : hi;
        any = true;
    }
    if (!any) m_vMin = m_vMax = m_vPosition;
    // The farther of the two corners counts: with the position at the origin, a minimum of (-3,
    // -4, 0) and a maximum of (1, 2, 2) the distances are 5 and 3, so the radius is 5. Without hit
    // spheres it is 0.
    m_fRadius = std::max(Length(m_vMin - m_vPosition), Length(m_vMax - m_vPosition));
}

void ESkinMesh::ReleaseTables() {
    // The texture id arrays hang on plain pointers, so they must go before the node table that
    // holds them. Null tables are skipped and counts end at 0, so this also serves a partly built
    // instance and a repeated call.
    for (uint32_t i = 0; m_pNodes && i < m_iNumNodes; ++i) {
        delete[] m_pNodes[i].pTextureIds;
        m_pNodes[i].pTextureIds = nullptr;
    }
    delete[] m_pNodes;
    m_pNodes = nullptr;
    m_iNumNodes = 0;
    for (uint32_t p = 0; m_pParts && p < m_iNumParts; ++p) FreePart(m_pParts[p]);
    delete[] m_pParts;
    m_pParts = nullptr;
    m_iNumParts = 0;
    delete[] m_ppAnimations;
    m_ppAnimations = nullptr;
    m_iNumAnimations = 0;
}

void ESkinMesh::ReleaseBase() {
    // The model is shared, so it is handed back to the manager and not deleted here.
    if (m_pBase) SkinMeshMgr.ReleaseSkinMesh(m_pBase);
    m_pBase = nullptr;
}

void ESkinMesh::Destroy() {
    if (!m_bCreated) return;
    NoteCall("ESkinMesh::Destroy");
    TraceTechs("ESkinMesh::Destroy");
    // The rag dolls go first, while the node table still exists; the particle one was given this
    // instance in Create.
    if (m_pRigidBodyRagDoll) {
        m_pRigidBodyRagDoll->Destroy();
        delete m_pRigidBodyRagDoll;
        m_pRigidBodyRagDoll = nullptr;
    }
    if (m_pRagDoll) {
        m_pRagDoll->Shutdown();
        delete m_pRagDoll;
        m_pRagDoll = nullptr;
    }
    // The renderer is told to let go of the instance before its tables are freed.
    Renderer.UnlinkSkinMesh(this);
    TraceTechs("Renderer notified");
    ReleaseTables();
    TraceTechs("After destroy m_pNodes");
    DeleteAllSockets();
    m_bCreated = false;
    TraceTechs("After DeleteAllSockets()");
    // Released last, since the nodes' frames and containers and the animation records all belong
    // to the model.
    ReleaseBase();
    TraceTechs("Exiting ESkinMesh::Destroy");
}

void ESkinMesh::DumpNodeTree() const {
    for (int i = 0; i < 4; ++i) Console.Print(" ");
    Console.Print(std::string(76, '#').c_str());
    Console.Print(m_pBase ? m_pBase->m_szFile : "");
    Console.Print(" ");
    // Names are printed flat in table order, without indentation for depth. An instance without a
    // table prints just the frame around the list.
    for (uint32_t i = 0; m_pNodes && i < m_iNumNodes; ++i) Console.Print(m_pNodes[i].szName);
    Console.Print(" ");
    Console.Print(" ");
}
