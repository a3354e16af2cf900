// The visibility blockers: building a record from a blocker mesh and the
// hidden tests of the visibility code and the collision finders.
#include "render/VisBlockers.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/Geometry.h"
#include "engine/EMesh.h"
#include "platform/mesh/Mesh.h"
#include "skin/ESkinMesh.h"

#include <algorithm>

// Resetting a record zeroes its used flag and drops its handle; the object behind the handle is
// not touched. With m_iMaxBlockers back at 0 the segment test scans nothing.
void VisBlockers::Clear() {
    NoteCall("VisBlockers::Clear");
    for (Blocker& b : m_Blockers) b = Blocker{};
    m_iMaxBlockers = 0;
    m_nBlockers = 0;
}

bool VisBlockers::AddBlocker(HOBJECT h) {
    if (!h) return false;
    Blocker* record = nullptr;
    // When the count has reached the limit no slot is searched, and record stays null for the
    // refusal below.
    if (m_nBlockers < MAX_VISIBILITY_BLOCKERS) {
        for (Blocker& b : m_Blockers) {
            if (!b.used) {
                record = &b;
                break;
            }
        }
    }
    if (!record) {
        Console.Print("* VisBlockers.cpp * AddBlocker() * MAX_VISIBILITY_BLOCKERS exceeded!");
        return false;
    }
    EMesh* mesh = h->m_nType == OT_MESH ? static_cast<EMesh*>(h->pObject) : nullptr;
    // This refusal comes before the record is written, so a failed call leaves the free slot and
    // both counters as they were.
    if (!mesh) return false;

    *record = Blocker{};
    Mat4 world;
    mesh->GetWorldMatrix(world);
    // Faces 0 and 1 in index order; a mesh with fewer faces leaves the rest at
    // the origin, where nothing can cross them.
    if (const plat::Mesh* geometry = mesh->GetD3DXMesh()) {
        // A record has room for two triangles, so further faces of the mesh are ignored.
        const uint32_t faces = std::min<uint32_t>(geometry->GetNumFaces(), 2);
        const uint32_t vertices = geometry->GetNumVertices();
        const uint32_t* indices = geometry->Indices();
        for (uint32_t f = 0; f < faces; ++f) {
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = indices[f * 3 + k];
                // An index beyond the vertex count is skipped, and that corner keeps its zero
                // value. The corners are stored already transformed, so a later move of the object
                // does not reach the record.
                if (v < vertices) record->triangles[f][k] = TransformCoord(geometry->Position(v), world);
            }
        }
    }
    record->used = 1;
    record->object = h;
    ++m_nBlockers;
    // Filling m_Blockers[4] raises the bound to at least 5; filling a lower slot never reduces it.
    // Scans stop at this bound and skip unused records below it.
    m_iMaxBlockers = std::max(m_iMaxBlockers, int(record - m_Blockers) + 1);
    return true;
}

// The first crossing ends the scan. Null end points count as not blocked, which the callers read
// as visible.
bool VisBlockers::IsSegmentBlocked(const Vec3* a, const Vec3* b) const {
    if (!a || !b) return false;
    for (int i = 0; i < m_iMaxBlockers; ++i) {
        const Blocker& r = m_Blockers[i];
        if (!r.used) continue;
        for (const auto& t : r.triangles)
            if (SegmentCrossesTriangle(*a, *b, t[0], t[1], t[2])) return true;
    }
    return false;
}

// One clear line of sight settles the answer as not hidden. A fully hidden object needs a crossing
// for each point, so with 50 blockers the worst case is 9 x 50 x 2 = 900 triangle tests.
bool VisBlockers::AllHidden(const Vec3& eye, const Vec3 points[9]) const {
    for (int p = 0; p < 9; ++p)
        if (!IsSegmentBlocked(&eye, &points[p])) return false;
    return true;
}

bool VisBlockers::IsMeshHidden(const Vec3* eye, HOBJECT h) const {
    if (!eye || !h || h->m_nType != OT_MESH || !h->pObject) return false;
    const auto* mesh = static_cast<const EMesh*>(h->pObject);
    if (!mesh) return false;
    Vec3 points[9];
    // The corners the mesh already holds fill the front of the array, so the answer is only as
    // current as they are. Slot 8 takes the object's position.
    std::copy(std::begin(mesh->m_vWorldCorners), std::end(mesh->m_vWorldCorners), points);
    points[8] = h->m_vPosition;
    return AllHidden(*eye, points);
}

bool VisBlockers::IsSkinMeshHidden(const Vec3* eye, HOBJECT h) const {
    if (!eye || !h || h->m_nType != OT_SKINMESH || !h->pObject) return false;
    const auto* skin = static_cast<const ESkinMesh*>(h->pObject);
    Vec3 points[9];
    // The corners are built here from the skinned mesh's own minimum and maximum, and the ninth
    // point is also the mesh's position, not the slot's as in IsMeshHidden.
    BoxCorners(skin->m_vMin, skin->m_vMax, points);
    points[8] = skin->m_vPosition;
    return AllHidden(*eye, points);
}
