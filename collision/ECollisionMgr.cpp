// The collision manager's mesh data: registration of a mesh's triangles, their
// world transform after every move, and the collection of collision triangles
// inside a box finder for the player, rag dolls and rigid bodies.
#include "collision/ECollisionMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/Geometry.h"
#include "collision/CollisionCommon.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Keeps one collision record per registered mesh, found through the object's engine slot, and
// turns it into triangles on request. AddMesh copies the model data, splits it into subset boxes
// and attaches a face tree; UpdateObject then moves boxes, and for colliding objects also vertices
// and faces, into world space. The collecting methods walk a box finder's touch list and append
// triangles or box sides to the caller's buffer. Collection reads the world data as it stands, so
// a moved object has to pass through UpdateObject first.
ECollisionMgr CollisionMgr;

void CollisionPrintf(const char* format, ...) {
    // Longer messages are cut to 511 characters plus the terminator.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    Console.Print(line);
}

// Gives an index only when the engine's table holds this very handle in that slot, so a
// non-negative result can index the slot arrays directly. Null, out-of-range and replaced handles
// give -1.
int CollisionSlotIndex(HOBJECT h) {
    if (!h) return -1;
    const int i = h->m_nIndex;
    return i >= 0 && i < kMaxObjects && Engine.GetObject(i) == h ? i : -1;
}

// The outputs are written only on success; on false the caller's values stay as they were.
bool CollisionObjectBox(HOBJECT h, Vec3* min, Vec3* max) {
    if (const EMesh* mesh = CollisionMeshOf(h)) {
        *min = mesh->m_vWorldMin;
        *max = mesh->m_vWorldMax;
        return true;
    }
    if (const ESkinMesh* skin = SkinMeshOf(h)) {
        *min = skin->m_vMin;
        *max = skin->m_vMax;
        return true;
    }
    return false;
}

namespace {

// Needs at least one point, since the bounds start from points[0] and not from zero, which would
// pull the origin into the box.
void BoundsOf(const Vec3* points, int n, Vec3* min, Vec3* max) {
    *min = *max = points[0];
    for (int i = 1; i < n; ++i) {
        *min = Minimize(*min, points[i]);
        *max = Maximize(*max, points[i]);
    }
}

// The world box around a local box's eight corners through a matrix.
void TransformBox(const Vec3& localMin, const Vec3& localMax, const Mat4& m, Vec3 corners[8], Vec3* min,
                  Vec3* max) {
    // All eight corners are needed because a rotation can make any of them the extreme one. A cube
    // from -1 to 1 turned by 45 degrees about one axis gets bounds of about 1.41 on the other two.
    // The turned corners are handed back too, for callers that want the tighter box.
    BoxCorners(localMin, localMax, corners);
    for (int i = 0; i < 8; ++i) corners[i] = TransformPoint(corners[i], m);
    BoundsOf(corners, 8, min, max);
}

// The meshes' vertex layout: 64-byte vertices beginning with the position. A
// layout this code does not read is refused rather than misread.
bool ReadableLayout(const plat::Mesh& mesh) {
    // The indices are later stored in 16 bits and the position is copied from the start of each
    // vertex, so both assumptions are checked here.
    if (mesh.Is32Bit() || mesh.GetNumBytesPerVertex() != 64) return false;
    const plat::VertexElement* position = mesh.GetDeclaration().Find(plat::DeclUsage::Position);
    return position && position->offset == 0 && position->type == plat::DeclType::Float3;
}

// The faces of a subset-table entry fall into boxes of at most 100.
uint32_t BoxesForFaces(uint32_t faces) {
    // Rounds up: 250 faces give (250+99)/100 = 3 boxes, 100 give 1 and 0 give none.
    return (faces + MAX_FACES_PER_SUBSET_BOX - 1) / MAX_FACES_PER_SUBSET_BOX;
}

// Box triangles: the twelve faces, then the two diagonal planes.
constexpr int kDiagonals[4][3] = {{3, 5, 7}, {3, 1, 5}, {0, 2, 6}, {0, 6, 4}};

}  // namespace

// Starts from the same empty state that Reset restores later.
ECollisionMgr::ECollisionMgr() { Reset(); }

void ECollisionMgr::Reset() {
    for (int i = 0; i < MAX_COLLISION_FINDERS; ++i) {
        m_bFinderUsed[i] = 0;
        m_Finders[i] = CollisionFinder{};
    }
    m_iMaxFinders = m_iFirstFreeFinder = 0;
    m_pFinders = nullptr;
    for (CollisionTouch& t : m_tTouchTable) t = CollisionTouch{};
    m_iMaxTouch = m_iFirstFreeTouch = 0;
    for (MeshCollisionRecord& r : m_Records) r = MeshCollisionRecord{};
    // Zero means that the slot has no record, which is why record 0 is never handed out and
    // searches start at 1.
    for (uint32_t& index : m_SlotRecord) index = 0;
    m_FaceTrees.clear();
    m_dTimeSkinUpdate = m_dTimeSkinRender = m_dTimeUpdate = m_dTimeCatch = 0;
    for (auto& chart : m_Charts)
        for (CollisionChartEntry& e : chart) e = CollisionChartEntry{};
    m_dLastProfile = 0;
}

// ---- records ------------------------------------------------------------------

MeshCollisionRecord* ECollisionMgr::RecordOf(HOBJECT h) {
    // The link is checked both ways: the slot must name a record, and that record must be in use
    // and name this handle. A slot taken over by another object therefore doesn't yield the
    // earlier object's data.
    const int slot = CollisionSlotIndex(h);
    if (slot < 0) return nullptr;
    const uint32_t index = m_SlotRecord[slot];
    if (index == 0 || index >= MAX_MESH_COLLISION_RECORDS) return nullptr;
    MeshCollisionRecord& r = m_Records[index];
    return r.m_bUsed && r.m_hObject == h ? &r : nullptr;
}

const MeshCollisionRecord* ECollisionMgr::RecordOf(HOBJECT h) const {
    // The cast only shares the lookup; the other overload changes nothing.
    return const_cast<ECollisionMgr*>(this)->RecordOf(h);
}

const MeshCollisionRecord* ECollisionMgr::GetRecord(HOBJECT h) const { return RecordOf(h); }

// The eight corners of the model's box after its world matrix. The pointer leads into the record,
// so the next transform changes the values behind it and freeing the record clears them.
const Vec3* ECollisionMgr::GetEntryCorners(HOBJECT h) const {
    const MeshCollisionRecord* r = RecordOf(h);
    return r ? r->m_vWorldCorners : nullptr;
}

// Tells whether the world vertices were made with exactly this matrix. The comparison is by bits,
// so 0.0 and -0.0 count as different.
bool ECollisionMgr::HasWorldVertices(HOBJECT h, const Mat4& world) const {
    const MeshCollisionRecord* r = RecordOf(h);
    return r && r->m_bVerticesMade && std::memcmp(&r->m_mVerticesWorld, &world, sizeof world) == 0;
}

int ECollisionMgr::GetNumRecords() const {
    int n = 0;
    for (int i = 1; i < MAX_MESH_COLLISION_RECORDS; ++i) n += m_Records[i].m_bUsed ? 1 : 0;
    return n;
}

// The slot entry is cleared only while it still points to this record, so an entry that has moved
// on to another record is left alone.
void ECollisionMgr::FreeRecord(uint32_t index) {
    MeshCollisionRecord& r = m_Records[index];
    if (const int slot = CollisionSlotIndex(r.m_hObject); slot >= 0 && m_SlotRecord[slot] == index)
        m_SlotRecord[slot] = 0;
    // Must be read before the record is cleared, since clearing drops the reference being counted.
    // If this was the last holder, the tree dies with the record and its expired map entry is
    // swept out below.
    const bool lastOfItsTree = r.m_pFaceTree && r.m_pFaceTree.use_count() == 1;
    r = MeshCollisionRecord{};
    if (lastOfItsTree) std::erase_if(m_FaceTrees, [](const auto& entry) { return entry.second.expired(); });
}

namespace {

template <class T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // Empty vectors are settled before memcmp, because their data pointers may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Whether two records hold the same model-space data, to the bit: then one face
// tree serves both.
bool SameModelData(const MeshCollisionRecord& a, const MeshCollisionRecord& b) {
    if (a.m_faces != b.m_faces || !SameBits(a.m_vLocalVertices, b.m_vLocalVertices) || !SameBits(a.m_Indices, b.m_Indices) ||
        a.m_SubsetBoxes.size() != b.m_SubsetBoxes.size())
        return false;
    for (size_t i = 0; i < a.m_SubsetBoxes.size(); ++i) {
        const SubsetBox &x = a.m_SubsetBoxes[i], &y = b.m_SubsetBoxes[i];
        // Only the model-space bounds are compared; the world bounds in the same struct differ
        // between two placed copies of one model.
        const Vec3 xBox[2] = {x.vLocalMin, x.vLocalMax}, yBox[2] = {y.vLocalMin, y.vLocalMax};
        if (x.iFirstFace != y.iFirstFace || x.iNumFaces != y.iNumFaces || std::memcmp(xBox, yBox, sizeof xBox) != 0)
            return false;
    }
    return true;
}

}  // namespace

// Lets records of the same model share one face tree. It reads the vertices, indices and subset
// boxes of r, so these must be filled in before the call.
std::shared_ptr<const CollisionFaceTree> ECollisionMgr::FaceTreeFor(const MeshCollisionRecord& r,
                                                                    const plat::Mesh* model) {
    // The last tree made from this model, when a record holding it still has
    // exactly this data (the model may have been changed or replaced since).
    std::weak_ptr<const CollisionFaceTree>& last = m_FaceTrees[model];
    if (const std::shared_ptr<const CollisionFaceTree> tree = last.lock())
        for (const MeshCollisionRecord& other : m_Records)
            if (&other != &r && other.m_bUsed && other.m_pFaceTree == tree) {
                // The map remembers a tree but not the data it was built from, so the comparison
                // goes through a record that still holds the tree. One such record is enough:
                // others sharing the tree passed this same comparison.
                if (SameModelData(other, r)) return tree;
                break;
            }
    auto tree = std::make_shared<CollisionFaceTree>();
    tree->Build(r);
    // Held as a weak pointer, so the records alone keep the tree alive. An older tree of the same
    // model lives on in the records that use it.
    last = tree;
    return tree;
}

namespace {

// Whether the collision can read the mesh: a layout with positions first,
// 16-bit vertex numbers and every face naming vertices the mesh has. A console
// line says why not.
bool CollisionCanRead(const plat::Mesh& d3dMesh, const EMesh& mesh) {
    const uint32_t faces = d3dMesh.GetNumFaces();
    const uint32_t vertices = d3dMesh.GetNumVertices();
    // 65536 vertices are the most that 16-bit numbers, 0 to 65535, can name.
    if (!ReadableLayout(d3dMesh) || vertices > 65536) {
        CollisionPrintf("ERROR in ECollisionMgr::AddMesh(): %s - vertex layout or index size not readable, no collision",
                        mesh.m_szName);
        return false;
    }
    const uint32_t* indices = d3dMesh.Indices();
    // Checking every index once here lets the later steps look up vertices without a bounds check.
    for (uint32_t i = 0; i < faces * 3; ++i)
        if (indices[i] >= vertices) {
            CollisionPrintf("ERROR in ECollisionMgr::AddMesh(): %s - face %u names vertex %u of %u, no collision",
                            mesh.m_szName, i / 3, indices[i], vertices);
            return false;
        }
    return true;
}

// The model-space vertices, faces, bounds and per-face boxes and normals.
void CopyModelData(MeshCollisionRecord& r, const plat::Mesh& d3dMesh, const EMesh& mesh) {
    // Relies on CollisionCanRead having passed: positions sit at the start of each vertex and the
    // indices fit into 16 bits.
    const uint32_t faces = d3dMesh.GetNumFaces();
    const uint32_t vertices = d3dMesh.GetNumVertices();
    const uint32_t* indices = d3dMesh.Indices();
    r.m_iNumVertices = vertices;
    r.m_faces = faces;
    r.m_vLocalVertices.resize(vertices);
    for (uint32_t v = 0; v < vertices; ++v) std::memcpy(&r.m_vLocalVertices[v], d3dMesh.Vertex(v), sizeof(Vec3));
    r.m_vWorldVertices = r.m_vLocalVertices;
    r.m_Indices.resize(size_t(faces) * 3);
    for (uint32_t i = 0; i < faces * 3; ++i) r.m_Indices[i] = uint16_t(indices[i]);
    // The overall bounds are taken from the mesh and not worked out from the copied vertices.
    r.m_vLocalMin = mesh.m_vMin;
    r.m_vLocalMax = mesh.m_vMax;

    r.m_vFaceLocalMin.resize(faces);
    r.m_vFaceLocalMax.resize(faces);
    r.m_vFaceLocalNormal.resize(faces);
    for (uint32_t f = 0; f < faces; ++f) {
        const Vec3 v[3] = {r.m_vLocalVertices[r.m_Indices[f * 3]], r.m_vLocalVertices[r.m_Indices[f * 3 + 1]],
                           r.m_vLocalVertices[r.m_Indices[f * 3 + 2]]};
        BoundsOf(v, 3, &r.m_vFaceLocalMin[f], &r.m_vFaceLocalMax[f]);
        // The normal's direction follows the corner order; TransformRecord uses the same formula,
        // so model-space and world normals agree in sense.
        r.m_vFaceLocalNormal[f] = UnitOrZero(Cross(v[1] - v[0], v[2] - v[0]));
    }
    // Until the first full transform the world vertices are the model-space
    // ones, and so are the face boxes and normals the precise tests read.
    r.m_vFaceWorldMin = r.m_vFaceLocalMin;
    r.m_vFaceWorldMax = r.m_vFaceLocalMax;
    r.m_vFaceWorldNormal = r.m_vFaceLocalNormal;
}

// Subset boxes: runs of at most 100 faces per subset-table entry, laid out
// one after the other; without a table one box over all faces.
void BuildSubsetBoxes(MeshCollisionRecord& r, const EMesh& mesh) {
    const uint32_t faces = r.m_faces;
    const std::vector<plat::AttributeRange>* table =
        mesh.m_pMesh && !mesh.m_pMesh->m_AttribTable.empty() ? &mesh.m_pMesh->m_AttribTable : nullptr;
    // Summed in 64 bits so that large counts can't wrap round and slip under the check below.
    uint64_t tableFaces = 0;
    if (table)
        for (const plat::AttributeRange& range : *table) tableFaces += range.FaceCount;
    // Such a table would send the loops below past the end of the index array, so it is dropped
    // and the single box is used instead.
    if (table && tableFaces > faces) {
        CollisionPrintf("ERROR in ECollisionMgr::AddMesh(): %s - subset table names %llu faces of %u", mesh.m_szName,
                        static_cast<unsigned long long>(tableFaces), faces);
        table = nullptr;
    }
    if (!table) {
        // This one box takes all faces, so here the limit of 100 per box does not apply.
        r.m_iNumSubsetBoxes = 1;
        r.m_SubsetBoxes.assign(1, SubsetBox{});
        r.m_SubsetBoxes[0].vLocalMin = r.m_vLocalMin;
        r.m_SubsetBoxes[0].vLocalMax = r.m_vLocalMax;
        r.m_SubsetBoxes[0].iNumFaces = faces;
        return;
    }
    uint32_t boxes = 0;
    // Counts the boxes first so that the vector is sized once; `built` is compared with this
    // number at the end.
    for (const plat::AttributeRange& range : *table) boxes += BoxesForFaces(range.FaceCount);
    r.m_SubsetBoxes.assign(boxes, SubsetBox{});
    uint32_t built = 0, firstFace = 0;
    for (const plat::AttributeRange& range : *table) {
        for (uint32_t left = range.FaceCount; left > 0 && built < boxes;) {
            // An entry with 250 faces gives runs of 100, 100 and 50; if it comes first, they start
            // at faces 0, 100 and 200.
            const uint32_t n = left > MAX_FACES_PER_SUBSET_BOX ? MAX_FACES_PER_SUBSET_BOX : left;
            SubsetBox& box = r.m_SubsetBoxes[built++];
            box.iFirstFace = firstFace;
            box.iNumFaces = n;
            // Starts from a real vertex of the run, so the box doesn't reach to the origin
            // needlessly.
            box.vLocalMin = box.vLocalMax = r.m_vLocalVertices[r.m_Indices[firstFace * 3]];
            for (uint32_t f = firstFace; f < firstFace + n; ++f)
                for (int c = 0; c < 3; ++c) {
                    const Vec3& v = r.m_vLocalVertices[r.m_Indices[f * 3 + c]];
                    box.vLocalMin = Minimize(box.vLocalMin, v);
                    box.vLocalMax = Maximize(box.vLocalMax, v);
                }
            firstFace += n;
            left -= n;
        }
    }
    if (built != boxes) Console.Print("ERROR in CollisionMgr.cpp: iBoxNr!=ile_bedzie_boxow");
    r.m_iNumSubsetBoxes = built;
    r.m_SubsetBoxes.resize(built);
}

}  // namespace

// The checks come before TakeRecord, so a refused mesh uses up no record. After that the order is
// fixed: the subset boxes need the copied vertices, and the face tree is compared and built from
// both.
void ECollisionMgr::AddMesh(HOBJECT h) {
    const int slot = CollisionSlotIndex(h);
    EMesh* mesh = CollisionMeshOf(h);
    if (slot < 0 || !mesh) return;
    const plat::Mesh* d3dMesh = mesh->GetD3DXMesh();
    if (!d3dMesh || d3dMesh->GetNumFaces() == 0 || d3dMesh->GetNumVertices() == 0) return;
    if (!CollisionCanRead(*d3dMesh, *mesh)) return;
    MeshCollisionRecord* r = TakeRecord(h, slot, mesh->m_szName);
    if (!r) return;
    CopyModelData(*r, *d3dMesh, *mesh);
    BuildSubsetBoxes(*r, *mesh);
    r->m_pFaceTree = FaceTreeFor(*r, d3dMesh);

    // Gives the new record its world boxes at once instead of at the object's first move.
    UpdateObject(h);
}

// A fresh record for the object in engine slot `slot`: a mesh registered again
// gets fresh data. Null, with a console line, when every record is in use.
MeshCollisionRecord* ECollisionMgr::TakeRecord(HOBJECT h, int slot, const char* name) {
    // The object's own old record is freed before the search, so registering again works even when
    // the table is full.
    if (RecordOf(h)) FreeRecord(m_SlotRecord[slot]);
    uint32_t index = 1;
    while (index < MAX_MESH_COLLISION_RECORDS && m_Records[index].m_bUsed) ++index;
    if (index == MAX_MESH_COLLISION_RECORDS) {
        CollisionPrintf("ERROR in ECollisionMgr::AddMesh(): MAX_MESH_COLLISION_RECORDS exceeded, %s has no collision",
                        name);
        return nullptr;
    }
    MeshCollisionRecord& r = m_Records[index];
    // Wipes what an earlier user may have left before the record is marked as taken.
    r = MeshCollisionRecord{};
    r.m_bUsed = true;
    r.m_hObject = h;
    m_SlotRecord[slot] = index;
    return &r;
}

// The object's box, its corners and the subset boxes are renewed on each call; vertices, face
// boxes and face normals only when `full` is set.
void ECollisionMgr::TransformRecord(MeshCollisionRecord& r, const Mat4& world, bool full) {
    TransformBox(r.m_vLocalMin, r.m_vLocalMax, world, r.m_vWorldCorners, &r.m_vWorldMin, &r.m_vWorldMax);
    Vec3 corners[8];
    for (SubsetBox& box : r.m_SubsetBoxes)
        TransformBox(box.vLocalMin, box.vLocalMax, world, corners, &box.vWorldMin, &box.vWorldMax);
    // A matrix that flattens the mesh has no inverse, so the flag must be checked before the
    // inverse is used.
    r.m_bInvertible = MatrixInverse(world, &r.m_mInvWorld);
    // Without a full transform the vertices stay where the last one put them. The stored matrix
    // stays too, so HasWorldVertices doesn't take them for the new placement.
    if (!full) return;
    r.m_mVerticesWorld = world;
    r.m_bVerticesMade = true;
    for (uint32_t v = 0; v < r.m_iNumVertices; ++v) r.m_vWorldVertices[v] = TransformPoint(r.m_vLocalVertices[v], world);
    for (uint32_t f = 0; f < r.m_faces; ++f) {
        const Vec3 v[3] = {r.m_vWorldVertices[r.m_Indices[f * 3]], r.m_vWorldVertices[r.m_Indices[f * 3 + 1]],
                           r.m_vWorldVertices[r.m_Indices[f * 3 + 2]]};
        BoundsOf(v, 3, &r.m_vFaceWorldMin[f], &r.m_vFaceWorldMax[f]);
        // Worked out anew from the moved corners rather than by turning the old normal, so it
        // stays right when the matrix scales the axes unevenly.
        r.m_vFaceWorldNormal[f] = UnitOrZero(Cross(v[1] - v[0], v[2] - v[0]));
    }
    // Counts full transforms only; a move that renews just the boxes doesn't change it.
    ++r.num_updates;
}

void ECollisionMgr::UpdateObject(HOBJECT h) {
    if (!h || !h->pObject || CollisionSlotIndex(h) < 0) return;
    // Comes before the record check, so objects without a mesh record also get their place in the
    // finders' lists renewed.
    UpdateTouchLists(h);
    MeshCollisionRecord* r = RecordOf(h);
    const EMesh* mesh = CollisionMeshOf(h);
    if (!r || !mesh) return;
    // The costly part, vertices and faces, is done only for objects that collide and haven't had
    // their physics discarded; others get just their boxes.
    const bool full = (h->m_nFlags & OF_COLLIDE) && !(h->m_nFlags2 & DISCARD_ALL_PHYSICS);
    TransformRecord(*r, mesh->m_mWorld, full);
}

void ECollisionMgr::RemoveObject(HOBJECT h) {
    NoteCall("ECollisionMgr::RemoveObject");
    if (!h) return;
    // Goes through all active finders so that none of them goes on listing the object after its
    // record is gone.
    for (CollisionFinder* f = m_pFinders; f; f = f->next) RemoveTouching(f, h);
    const int slot = CollisionSlotIndex(h);
    if (slot >= 0 && RecordOf(h)) FreeRecord(m_SlotRecord[slot]);
}

// ---- triangle collection --------------------------------------------------------

bool ECollisionMgr::AddMeshTriangles(const MeshCollisionRecord& r, const CollisionFinder& f, unsigned* count,
                                     CollisionTriangle* buffer, unsigned max) {
    // Appends behind the triangles already in the buffer; the result tells whether this mesh added
    // any.
    const unsigned before = *count;
    for (const SubsetBox& box : r.m_SubsetBoxes) {
        // Skipping a whole subset box here saves testing up to 100 faces one by one.
        if (!BoxesOverlap(box.vWorldMin, box.vWorldMax, f.vWorldMin, f.vWorldMax)) continue;
        for (uint32_t face = box.iFirstFace; face < box.iFirstFace + box.iNumFaces; ++face) {
            if (!BoxesOverlap(r.m_vFaceWorldMin[face], r.m_vFaceWorldMax[face], f.vWorldMin, f.vWorldMax)) continue;
            // Once the buffer is full, further triangles are dropped without a message, and the
            // loop merely runs out.
            if (*count >= max) continue;
            CollisionTriangle& t = buffer[*count];
            t.vA = r.m_vWorldVertices[r.m_Indices[face * 3]];
            t.vB = r.m_vWorldVertices[r.m_Indices[face * 3 + 1]];
            t.vC = r.m_vWorldVertices[r.m_Indices[face * 3 + 2]];
            t.vNormal = r.m_vFaceWorldNormal[face];
            t.vAABBmin = r.m_vFaceWorldMin[face];
            t.vAABBmax = r.m_vFaceWorldMax[face];
            t.hObject = r.m_hObject;
            ++*count;
        }
    }
    return *count > before;
}

bool ECollisionMgr::AddBoxTriangles(HOBJECT h, const Vec3 p[8], const CollisionFinder& f, unsigned* count,
                                    CollisionTriangle* buffer, unsigned max) {
    // A box yields at most 12 + 4 = 16 triangles, so room is checked once here and `add` needs no
    // check of its own. With max 100, a count of 83 is accepted and 84 refused. The sum is made in
    // 64 bits so it can't wrap.
    if (uint64_t(*count) + 16 >= max) return false;
    const unsigned before = *count;
    // Stores one triangle if its bounds meet the finder's box and returns it; null means that
    // nothing was stored and the count is unchanged.
    auto add = [&](int a, int b, int c) -> CollisionTriangle* {
        const Vec3 corners[3] = {p[a], p[b], p[c]};
        Vec3 min, max3;
        BoundsOf(corners, 3, &min, &max3);
        if (!BoxesOverlap(min, max3, f.vWorldMin, f.vWorldMax)) return nullptr;
        CollisionTriangle& t = buffer[*count];
        t.vA = p[a];
        t.vB = p[b];
        t.vC = p[c];
        // This order of the product gives the opposite sense to the formula used for mesh faces,
        // so corner lists for boxes must be wound the other way round.
        t.vNormal = UnitOrZero(Cross(t.vB - t.vC, t.vA - t.vC));
        t.vAABBmin = min;
        t.vAABBmax = max3;
        t.hObject = h;
        ++*count;
        return &t;
    };
    for (const auto& tri : kBoxTriangles) add(tri[0], tri[1], tri[2]);
    // The diagonal planes run through the inside of the box, so a finder lying deep within a large
    // object can still receive triangles.
    for (int i = 0; i < 4; ++i) {
        const int* d = kDiagonals[i];
        CollisionTriangle* t = add(d[0], d[1], d[2]);
        if (!t || t->vNormal.y >= 0) continue;
        // The diagonal planes face upwards: swap the last two corners.
        --*count;
        // The count was just stepped back, so this overwrites the slot of the triangle facing
        // down. The corners are the same three, so the bounds test passes again, and the swap
        // reverses the normal.
        t = add(d[0], d[2], d[1]);
        if (t && t->vNormal.y < 0)
            CollisionPrintf("%f, #2, normal w dol..., iSkos=%d", double(Engine.TotalTime()), i);
    }
    return *count > before;
}

// Decides for one object whether the finder gets its real triangles, its box or nothing; `mode`
// says for whom they are collected.
bool ECollisionMgr::CollectObjectTriangles(HOBJECT h, const CollisionFinder& f, unsigned* count,
                                           CollisionTriangle* buffer, unsigned max, int mode) {
    if (!h || !h->m_bUsed) return false;
    if (h->m_nType == OT_MESH) {
        const MeshCollisionRecord* r = RecordOf(h);
        // The object's whole box is tested first, so meshes outside the finder cost just one
        // comparison.
        if (!(h->m_nFlags & OF_COLLIDE) || !r || !BoxesOverlap(r->m_vWorldMin, r->m_vWorldMax, f.vWorldMin, f.vWorldMax))
            return false;
        bool triangles = false;
        switch (mode) {
        // For the player a mesh counts as its box unless the flag asks for triangles.
        case COLLECT_PLAYER: triangles = (h->m_nFlags & OF_PLAYER_TRIANGLES) != 0; break;
        case COLLECT_RAGDOLL: {
            const Vec3 size = r->m_vWorldMax - r->m_vWorldMin;
            // A mesh with more than 15 faces and under 30 units in all three directions is
            // replaced by its box. A 12-face mesh of that size keeps its triangles, and so does a
            // 200-face one that is 40 units long.
            const bool smallAndBusy = r->m_faces > 15 && size.x < 30 && size.y < 30 && size.z < 30;
            triangles = !(h->m_nFlags & OF_RAGDOLL_BOX) && !smallAndBusy;
            break;
        }
        case COLLECT_RIGID_BODY:
            // Here the object adds nothing at all, not even its box.
            if (h->m_nFlags2 & OF2_NO_RIGID_BODIES) return false;
            // The flag works the other way round from the player's: triangles are the rule and the
            // box is the exception.
            triangles = !(h->m_nFlags & OF_RIGID_BOX);
            break;
        default: break;
        }
        // The box is made from the turned corners, so it follows the object's rotation and isn't
        // the looser axis-aligned world box.
        return triangles ? AddMeshTriangles(*r, f, count, buffer, max)
                         : AddBoxTriangles(h, r->m_vWorldCorners, f, count, buffer, max);
    }
    // Skinned meshes are met by the player only, and as an axis-aligned box.
    if (h->m_nType == OT_SKINMESH && mode == COLLECT_PLAYER && (h->m_nFlags & OF_COLLIDE)) {
        Vec3 min, max3, corners[8];
        if (!CollisionObjectBox(h, &min, &max3)) return false;
        BoxCorners(min, max3, corners);
        return AddBoxTriangles(h, corners, f, count, buffer, max);
    }
    return false;
}

// Adds to `*count` without resetting it, so the caller sets it beforehand and can gather several
// finders into one buffer. Triangles come in the order of the finder's touch list.
bool ECollisionMgr::CollectTriangles(CollisionFinder* finder, unsigned* count, CollisionTriangle* buffer,
                                     unsigned max, int mode) {
    if (!IsLiveFinder(finder) || finder->type != FINDER_BOX || !count || !buffer) return false;
    bool added = false;
    // The |= calls the collector for each object; a short-circuiting || would stop after the first
    // one that added something.
    for (CollisionTouch* t = finder->pTouching; t; t = t->next)
        added |= CollectObjectTriangles(t->hObject, *finder, count, buffer, max, mode);
    return added;
}

// Gathers the same kind of triangles as CollectTriangles but in a fixed order, whatever order the
// touch list has taken. The order matters to the result, since it decides what is left out when
// the buffer fills up.
bool ECollisionMgr::CollectTrianglesInSlotOrder(CollisionFinder* finder, unsigned* count, CollisionTriangle* buffer,
                                                unsigned max, int mode) {
    if (!IsLiveFinder(finder) || finder->type != FINDER_BOX || !count || !buffer) return false;
    // A finder placed just now lists the objects from the highest slot down;
    // one that was kept has those that moved near it since in front.
    m_SlotOrder.clear();
    // Skinned meshes are left out of this pass because the player's pass below adds them from the
    // table; otherwise they would be collected twice.
    for (CollisionTouch* t = finder->pTouching; t; t = t->next)
        if (CollisionSlotIndex(t->hObject) >= 0 && t->hObject->m_nType != OT_SKINMESH)
            m_SlotOrder.push_back(t->hObject);
    // A skinned mesh's box follows its placement at once but the lists only
    // its next update, so the skinned meshes (the player meets them as their
    // boxes) are taken from the table, as a new finder would find them.
    if (mode == COLLECT_PLAYER)
        for (int i = kSkinSlotsFirst; i < g_nSkinSlotsEnd && i < kLightSlotsFirst; ++i) {
            const HOBJECT h = Engine.GetObject(i);
            Vec3 min, max;
            // The box is read now and tested against the finder directly, because these objects
            // don't come from the touch list.
            if (h->m_bUsed && h->m_nType == OT_SKINMESH && CollisionObjectBox(h, &min, &max) &&
                BoxesOverlap(min, max, finder->vWorldMin, finder->vWorldMax))
                m_SlotOrder.push_back(h);
        }
    // Highest slot first, matching the order in which a newly placed finder lists its objects.
    std::sort(m_SlotOrder.begin(), m_SlotOrder.end(),
              [](HOBJECT a, HOBJECT b) { return a->m_nIndex > b->m_nIndex; });
    bool added = false;
    for (HOBJECT h : m_SlotOrder) added |= CollectObjectTriangles(h, *finder, count, buffer, max, mode);
    return added;
}

// For a single query: a box finder is added, read once and removed again, so nothing is left in
// the manager's finder list. Without a finder the result is false and `*count` stays unchanged.
bool ECollisionMgr::CollectTrianglesInBox(const Vec3* min, const Vec3* max, unsigned* count,
                                          CollisionTriangle* buffer, unsigned maxCount, int mode) {
    CollisionFinder* finder = AddBoxFinder(min, max);
    if (!finder) return false;
    const bool added = CollectTriangles(finder, count, buffer, maxCount, mode);
    RemoveFinder(finder);
    return added;
}
