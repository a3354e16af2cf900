// ECollisionMgr: object registration, the cone-shaped finders and the collision
// entries of the collision manager. A stand-in doing the least until the
// collision subsystem is built: nothing is registered, no finder is made and no
// object has an entry, so a move changes nothing.
#pragma once
#include "app/ERotation.h"
#include "collision/CollisionTriangle.h"
#include "engine/ObjectSlot.h"

struct EFinder;   // a finder: the objects inside a volume
using CollisionFinder = EFinder;

class ECollisionMgr {
public:
    virtual ~ECollisionMgr() = default;

    void AddMesh(HOBJECT) {}
    EFinder* AddProjectorFinder(const Vec3&, const ERotation&, float /*range*/, float /*angle*/) { return nullptr; }
    void UpdateProjectorFinder(EFinder*, const Vec3&, const ERotation&, float, float) {}
    bool IsObjectInFinder(EFinder*, HOBJECT, int) { return false; }
    void RemoveFinder(EFinder*) {}
    void RemoveObject(HOBJECT) {}
    // After a move: re-sorts the object into the finders and re-transforms its
    // collision data.
    void UpdateObject(HOBJECT) {}
    // The eight world-box corners of the object's collision entry (BoxCorners
    // order), or null when the object has no entry.
    const Vec3* GetEntryCorners(HOBJECT) const { return nullptr; }

    // Box finders and the triangles inside them (mode 0 the player movement,
    // 1 a rag doll, 2 a rigid body). Nothing is registered, so none are found.
    CollisionFinder* AddBoxFinder(const Vec3* /*min*/, const Vec3* /*max*/) { return nullptr; }
    bool CollectTriangles(CollisionFinder*, unsigned* /*count*/, CollisionTriangle*, unsigned /*max*/, int /*mode*/) {
        return false;
    }
    bool CollectTrianglesInBox(const Vec3*, const Vec3*, unsigned* /*count*/, CollisionTriangle*, unsigned /*max*/,
                               int /*mode*/) {
        return false;
    }
};

extern ECollisionMgr CollisionMgr;
