// The segment query's shared records and its three tables: which objects the
// query searches (meshes it can hit, meshes that block line of sight, skinned
// meshes), kept in step with the objects' bounds and flags.
#include "collision/EIntersectSegment.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "skin/ESkinMesh.h"

#include <cstring>

// Keeps the lists of objects a segment query has to look at, as copies of their bounds and flags.
// Register and Refresh sort by object type: a mesh goes into none, one or both of the mesh tables
// according to its flags, a skinned mesh into its own table. Each engine slot remembers the index
// of its entry, so refresh and removal need no search, but an index counts only after Trusted has
// matched it. Both mesh tables are mirrored in trees under the same indices, so their entries must
// change through StoreMeshEntry and FreeMeshEntry.
EIntersectSegment IntersectSegment;

void SkinMeshHit::Clear() {
    m_bHit = 0;
    m_hObject = nullptr;
    m_vPoint = m_vNormal = Vec3{};
    m_fDistance = 0;
    // Writing the terminator alone empties the text; the bytes behind it keep whatever they held,
    // so both names may be read only as C strings.
    m_szNode[0] = 0;
    m_szZone[0] = 0;
}

void IntersectResult::Clear() {
    m_bHit = 0;
    m_vPoint = Vec3{};
    m_fDistance = 0;
    m_vNormal = Vec3{};
    m_hObject = nullptr;
    m_iFace = 0;
    m_iTexture = 0;
    m_vSegmentStart = m_vSegmentEnd = Vec3{};
    m_bSkinMesh = 0;
    // Zero is ZONE_OTHER, the same code an unknown zone name gets.
    m_iZone = 0;
    m_szNode[0] = 0;
    m_SkinHit.Clear();
}

// By the whole name: a test of first letters alone would make "gorny_tulow"
// a head and the ammunition pouches a left leg.
int32_t ZoneCodeOfName(const char* zone) {
    if (!zone) return ZONE_OTHER;
    static const struct {
        const char* name;
        int32_t code;
    } kZones[] = {{"glowa", ZONE_HEAD},
                  {"lewa_reka", ZONE_LEFT_ARM},
                  {"prawa_reka", ZONE_RIGHT_ARM},
                  {"lewa_noga", ZONE_LEFT_LEG},
                  {"prawa_noga", ZONE_RIGHT_LEG}};
    // The match is exact and case-sensitive: "glowa" gives 1, while "Glowa" or "glowa2" falls
    // through to ZONE_OTHER.
    for (const auto& z : kZones)
        if (std::strcmp(zone, z.name) == 0) return z.code;
    return ZONE_OTHER;
}

namespace {

// The entry is a snapshot: once the mesh moves or its flags change, it is out of date until
// UpdateObject stores it again. Only the squared radius is filled for meshes; m_fRadius stays
// unused here.
void FillMeshEntry(IntersectTableEntry* e, HOBJECT h, const EMesh* mesh) {
    e->m_bUsed = 1;
    e->m_hObject = h;
    e->m_vCenter = mesh->m_vPosition;
    e->m_fRadiusSq = mesh->m_fScaledProbeRadiusSq;
    e->m_vMin = mesh->m_vWorldMin;
    e->m_vMax = mesh->m_vWorldMax;
    e->m_dwFlags = h->m_nFlags;
    e->m_dwFlags2 = h->m_nFlags2;
}

// Unlike a mesh entry this one carries the plain radius, not its square, so the two kinds of entry
// can't be compared by the same field.
void FillSkinEntry(IntersectTableEntry* e, HOBJECT h, const ESkinMesh* skin) {
    e->m_bUsed = 1;
    e->m_hObject = h;
    e->m_vCenter = skin->m_vPosition;
    e->m_fRadius = skin->m_fRadius;
    e->m_vMin = skin->m_vMin;
    e->m_vMax = skin->m_vMax;
    e->m_dwFlags = h->m_nFlags;
    e->m_dwFlags2 = h->m_nFlags2;
}

// Keeps the count one past the last used entry. With entries 0, 1 and 2 in use, freeing 1 leaves
// the count at 3 and a hole at 1; freeing 2 afterwards drops it to 1. Scans below the count must
// therefore test m_bUsed.
void ShrinkCount(const IntersectTableEntry* table, unsigned* count) {
    while (*count > 0 && !table[*count - 1].m_bUsed) --*count;
}

// A free entry below the count, else the one at the count; -1 when the table is full.
int FreeEntry(const IntersectTableEntry* table, unsigned count, unsigned capacity) {
    // Holes are filled first, lowest index first, which keeps the count from growing while there
    // is room below it.
    for (unsigned i = 0; i < count; ++i)
        if (!table[i].m_bUsed) return int(i);
    return count < capacity ? int(count) : -1;
}

// True when neither mesh table wants the mesh. NOINTERSECT alone still leaves it blocking sight,
// and CAN_SEE_THRU alone still leaves it to be hit; only both together, or DISCARD_ALL_PHYSICS,
// take it out altogether.
bool IsMeshPlacedOut(uint32_t flags, uint32_t flags2) {
    return (flags2 & DISCARD_ALL_PHYSICS) || ((flags & NOINTERSECT) && (flags2 & CAN_SEE_THRU));
}

}  // namespace

EIntersectSegment::EIntersectSegment() { Reset(); }

// Entries go back to their defaults, old handles included, whereas RegisterAll only drops the used
// marks before it fills the tables again.
void EIntersectSegment::Reset() {
    m_Max_Intersect = m_Max_CanSeeThru = m_Max_SkinMeshes = 0;
    for (auto& e : m_IntersectObjects) e = IntersectTableEntry{};
    for (auto& e : m_CanSeeThruObjects) e = IntersectTableEntry{};
    for (auto& e : m_SkinMeshObjects) e = IntersectTableEntry{};
    for (uint32_t& i : m_SlotIntersect) i = 0;
    for (uint32_t& i : m_SlotCanSeeThru) i = 0;
    m_IntersectTree.Clear();
    m_CanSeeThruTree.Clear();
    m_iNumCandidates = 0;
    m_dTimeTotal = m_dTimeSkinMeshes = 0;
    m_bQueryRunning = false;
}

// Stored indices may be stale, and 0 is both a cleared index and a real entry. The handle
// comparison settles it: index 0 is accepted only if entry 0 is in use by this very object.
bool EIntersectSegment::Trusted(const IntersectTableEntry* table, unsigned count, uint32_t index, HOBJECT h) const {
    return index < count && table[index].m_bUsed && table[index].m_hObject == h;
}

// The slot's index is left as it is after the entry is freed. That does no harm, since Trusted
// refuses it until the object is entered again and the index rewritten.
void EIntersectSegment::RemoveFromTable(IntersectTableEntry* table, unsigned* count, const uint32_t* slotIndices,
                                        HOBJECT h) {
    const int slot = CollisionSlotIndex(h);
    if (slot < 0 || *count == 0 || !Trusted(table, *count, slotIndices[slot], h)) return;
    FreeMeshEntry(table, slotIndices[slot]);
    ShrinkCount(table, count);
}

void EIntersectSegment::RemoveFromIntersectTable(HOBJECT h) {
    RemoveFromTable(m_IntersectObjects, &m_Max_Intersect, m_SlotIntersect, h);
}

void EIntersectSegment::RemoveFromCanSeeThruTable(HOBJECT h) {
    RemoveFromTable(m_CanSeeThruObjects, &m_Max_CanSeeThru, m_SlotCanSeeThru, h);
}

void EIntersectSegment::RemoveSkinMesh(HOBJECT h) {
    const int slot = CollisionSlotIndex(h);
    if (slot < 0 || m_Max_SkinMeshes == 0 || !Trusted(m_SkinMeshObjects, m_Max_SkinMeshes, m_SlotIntersect[slot], h))
        return;
    // Cleared directly and not through FreeMeshEntry: this table has no tree, and TreeOf would
    // take it for the intersect table and remove an unrelated mesh there.
    m_SkinMeshObjects[m_SlotIntersect[slot]].m_bUsed = 0;
    m_SlotIntersect[slot] = m_SlotCanSeeThru[slot] = 0;
    ShrinkCount(m_SkinMeshObjects, &m_Max_SkinMeshes);
}

// Searches by handle instead of by the stored index, so it also finds entries the index doesn't
// point to. The count is shrunk only after the loop, which runs up to it.
void EIntersectSegment::RemoveEverywhere(IntersectTableEntry* table, unsigned* count, HOBJECT h) {
    for (unsigned i = 0; i < *count; ++i)
        if (table[i].m_bUsed && table[i].m_hObject == h) FreeMeshEntry(table, i);
    ShrinkCount(table, count);
}

// The caller must have checked that the object has a valid slot and a mesh, because neither is
// tested here; AddObject does both.
bool EIntersectSegment::EnterMesh(IntersectTableEntry* table, unsigned* count, uint32_t* slotIndices, HOBJECT h) {
    const int index = FreeEntry(table, *count, MAX_INTERSECT_SEGMENT_OBJECTS);
    if (index < 0) return false;
    // A new entry at the end must be brought below the count, or Trusted and the scans would not
    // see it.
    if (unsigned(index) == *count) ++*count;
    StoreMeshEntry(table, unsigned(index), h);
    slotIndices[CollisionSlotIndex(h)] = uint32_t(index);
    return true;
}

// Tells the tables apart by address, and everything but the see-through table gets the intersect
// tree. Pass it one of the two mesh tables only.
IntersectObjectTree& EIntersectSegment::TreeOf(const IntersectTableEntry* table) {
    return table == m_CanSeeThruObjects ? m_CanSeeThruTree : m_IntersectTree;
}

// The tree knows an entry by its table index, so the copy and its place in the tree are written
// together from the same bounds.
void EIntersectSegment::StoreMeshEntry(IntersectTableEntry* table, unsigned index, HOBJECT h) {
    IntersectTableEntry& e = table[index];
    FillMeshEntry(&e, h, CollisionMeshOf(h));
    TreeOf(table).Place(index, e.m_vMin, e.m_vMax);
}

void EIntersectSegment::FreeMeshEntry(IntersectTableEntry* table, unsigned index) {
    table[index].m_bUsed = 0;
    TreeOf(table).Remove(index);
}

void EIntersectSegment::AddObject(HOBJECT h) {
    if (CollisionSlotIndex(h) < 0 || !h->pObject) return;
    // Old entries go first, so adding a mesh again can't leave it in a table twice, and a mesh
    // whose flags now exclude it ends up in neither.
    RemoveEverywhere(m_IntersectObjects, &m_Max_Intersect, h);
    RemoveEverywhere(m_CanSeeThruObjects, &m_Max_CanSeeThru, h);
    if (!CollisionMeshOf(h) || IsMeshPlacedOut(h->m_nFlags, h->m_nFlags2)) return;
    // The limits are the counts, whichever table the mesh needs: a full count
    // refuses it even when entries below it are free.
    if (m_Max_Intersect >= MAX_INTERSECT_SEGMENT_OBJECTS) {
        Console.Print("ERROR: EIntersectSegment::AddObject() ---> m_Max_Intersect>=MAX_INTERSECT_SEGMENT_OBJECTS");
        return;
    }
    if (m_Max_CanSeeThru >= MAX_INTERSECT_SEGMENT_OBJECTS) {
        Console.Print("ERROR: EIntersectSegment::AddObject() ---> m_Max_CanSeeThru>=MAX_INTERSECT_SEGMENT_OBJECTS");
        return;
    }
    if (!(h->m_nFlags & NOINTERSECT)) EnterMesh(m_IntersectObjects, &m_Max_Intersect, m_SlotIntersect, h);
    if (!(h->m_nFlags2 & CAN_SEE_THRU)) EnterMesh(m_CanSeeThruObjects, &m_Max_CanSeeThru, m_SlotCanSeeThru, h);
}

void EIntersectSegment::AddSkinMesh(HOBJECT h) {
    const int slot = CollisionSlotIndex(h);
    const ESkinMesh* skin = SkinMeshOf(h);
    if (slot < 0 || !skin) return;
    const int index = FreeEntry(m_SkinMeshObjects, m_Max_SkinMeshes, MAX_INTERSECT_SEGMENT_SKIN_MESHES);
    if (index < 0) {
        Console.Print("ERROR: EIntersectSegment::AddSkinMesh() ---> m_Max_SkinMeshes>=MAX_INTERSECT_SEGMENT_SKIN_MESHES");
        return;
    }
    if (unsigned(index) == m_Max_SkinMeshes) ++m_Max_SkinMeshes;
    FillSkinEntry(&m_SkinMeshObjects[index], h, skin);
    // Skinned meshes share m_SlotIntersect with meshes. An object has one type, so one index per
    // slot is enough, but it must be read against the right table.
    m_SlotIntersect[slot] = uint32_t(index);
}

void EIntersectSegment::Register(HOBJECT h) {
    if (!h || !h->pObject) return;
    if (h->m_nType == OT_MESH)
        AddObject(h);
    else if (h->m_nType == OT_SKINMESH)
        AddSkinMesh(h);
}

void EIntersectSegment::Refresh(HOBJECT h) {
    if (!h || !h->pObject) return;
    if (h->m_nType == OT_MESH)
        UpdateObject(h);
    else if (h->m_nType == OT_SKINMESH)
        UpdateSkinMesh(h);
}

void EIntersectSegment::Unregister(HOBJECT h) {
    NoteCall("EIntersectSegment::Unregister");
    // The engine destroys the typed object before it unregisters the slot, so
    // this works from the stored indices alone.
    if (!h) return;
    // All three removals run without knowing the type. A skinned mesh's index may point at some
    // mesh's entry in the first table, but the handle there differs, so that removal does nothing.
    RemoveFromIntersectTable(h);
    RemoveFromCanSeeThruTable(h);
    RemoveSkinMesh(h);
}

void EIntersectSegment::RegisterAll() {
    m_Max_Intersect = m_Max_CanSeeThru = m_Max_SkinMeshes = 0;
    for (auto& e : m_IntersectObjects) e.m_bUsed = 0;
    for (auto& e : m_CanSeeThruObjects) e.m_bUsed = 0;
    for (auto& e : m_SkinMeshObjects) e.m_bUsed = 0;
    m_IntersectTree.Clear();
    m_CanSeeThruTree.Clear();
    for (int i = 0; i < kMaxObjects; ++i) {
        // Zeroed before Register, which may write a new index for the object.
        m_SlotIntersect[i] = m_SlotCanSeeThru[i] = 0;
        const HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed) Register(h);
    }
}

void EIntersectSegment::UpdateObject(HOBJECT h) {
    const int slot = CollisionSlotIndex(h);
    const EMesh* mesh = CollisionMeshOf(h);
    if (slot < 0 || !mesh) return;
    if (IsMeshPlacedOut(h->m_nFlags, h->m_nFlags2)) {
        RemoveFromIntersectTable(h);
        RemoveFromCanSeeThruTable(h);
        return;
    }
    // A flag set since the last refresh takes the mesh out of that one table; the other keeps it.
    if (h->m_nFlags & NOINTERSECT) RemoveFromIntersectTable(h);
    if (h->m_nFlags2 & CAN_SEE_THRU) RemoveFromCanSeeThruTable(h);
    struct Table {
        bool wanted;
        IntersectTableEntry* entries;
        unsigned* count;
        uint32_t* indices;
    };
    // Counts are held by pointer because Register, called inside the loop, can change both tables
    // and move the object to other indices.
    const Table tables[2] = {{!(h->m_nFlags & NOINTERSECT), m_IntersectObjects, &m_Max_Intersect, m_SlotIntersect},
                             {!(h->m_nFlags2 & CAN_SEE_THRU), m_CanSeeThruObjects, &m_Max_CanSeeThru, m_SlotCanSeeThru}};
    for (const Table& t : tables) {
        if (!t.wanted) continue;
        // The mesh has no entry here yet, for example because its flag was cleared since. Register
        // enters it in every table its flags allow, so one call can serve both rounds. If the
        // entry is still missing, the table had no room, and the error is reported.
        if (!Trusted(t.entries, *t.count, t.indices[slot], h)) {
            Register(h);
            if (!Trusted(t.entries, *t.count, t.indices[slot], h)) {
                Console.Print("ERROR: EIntersectSegment::UpdateObject() BLAD W TABLICY OBIEKTOW!");
                return;
            }
        }
        StoreMeshEntry(t.entries, t.indices[slot], h);
    }
}

// Only refreshes an entry that exists; a skinned mesh that isn't in the table is not entered here.
void EIntersectSegment::UpdateSkinMesh(HOBJECT h) {
    const int slot = CollisionSlotIndex(h);
    const ESkinMesh* skin = SkinMeshOf(h);
    if (slot < 0 || !skin || !Trusted(m_SkinMeshObjects, m_Max_SkinMeshes, m_SlotIntersect[slot], h)) return;
    FillSkinEntry(&m_SkinMeshObjects[m_SlotIntersect[slot]], h, skin);
}

// ---- consistency checks ----------------------------------------------------------------

void EIntersectSegment::CheckTable(bool canSeeThru) {
    const IntersectTableEntry* table = canSeeThru ? m_CanSeeThruObjects : m_IntersectObjects;
    const unsigned count = canSeeThru ? m_Max_CanSeeThru : m_Max_Intersect;
    const char* method = canSeeThru ? "CheckCanSeeThruTable" : "CheckIntersectTable";
    const char* name = canSeeThru ? "m_CanSeeThruObjects" : "m_IntersectObjects";
    auto leftOut = [canSeeThru](HOBJECT h) {
        return (h->m_nFlags2 & DISCARD_ALL_PHYSICS) ||
               (canSeeThru ? (h->m_nFlags2 & CAN_SEE_THRU) != 0 : (h->m_nFlags & NOINTERSECT) != 0);
    };
    // Starts as the number of used entries and drops by one for each engine mesh that belongs in
    // the table and is found. With 3 entries and 2 such meshes found, 1 is left: an entry that has
    // no rightful owner or repeats one.
    int left = 0;
    for (unsigned i = 0; i < count; ++i) left += table[i].m_bUsed ? 1 : 0;
    for (int s = 0; s < kMaxObjects; ++s) {
        const HOBJECT h = Engine.GetObject(s);
        const EMesh* mesh = h->m_bUsed ? CollisionMeshOf(h) : nullptr;
        if (!mesh || leftOut(h)) continue;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) found = table[i].m_bUsed && table[i].m_hObject == h;
        if (found) {
            --left;
        } else {
            CollisionPrintf("ERROR: void EIntersectSegment::%s(): POPRAWNEGO OBIEKTU Z SILNIKA NIE MA W %s", method,
                            name);
            CollisionPrintf("Problemowy Mesh=%s", mesh->m_szName);
        }
    }
    if (left == 0) return;
    CollisionPrintf("ERROR: void EIntersectSegment::%s(): TABLICA %s ZAWIERA ZLA ILOSC ELEMENTOW!", method, name);
    CollisionPrintf("NumObjectsTable_LEFT=%d", left);
    for (unsigned i = 0; i < count; ++i) {
        if (!table[i].m_bUsed) continue;
        const HOBJECT h = table[i].m_hObject;
        const int slot = CollisionSlotIndex(h);
        // The slot must be known to be live before the object's type and flags are worth
        // reporting.
        if (slot < 0 || !h->m_bUsed) {
            Console.Print("Object Not Found In Engine!");
            continue;
        }
        if (!h->pObject) Console.Print("hObject has NO object...!");
        if (h->m_nType != OT_MESH) Console.Print("object is NOT EMesh!");
        if (canSeeThru ? (h->m_nFlags2 & CAN_SEE_THRU) : (h->m_nFlags & NOINTERSECT))
            Console.Print(canSeeThru ? "object is CAN_SEE_THRU!" : "object is NOINTERSECT!");
        if (h->m_nFlags2 & DISCARD_ALL_PHYSICS) Console.Print("object is DISCARD_ALL_PHYSICS!");
    }
}

void EIntersectSegment::CheckIntersectTable() { CheckTable(false); }

void EIntersectSegment::CheckCanSeeThruTable() { CheckTable(true); }
