// ECollisionMgr: object registration and the cone-shaped finders of the
// collision manager. A stand-in doing the least until the collision subsystem
// is built: nothing is registered and no finder is made.
#pragma once
#include "app/ERotation.h"
#include "engine/ObjectSlot.h"

struct EFinder;   // a finder: the objects inside a volume

class ECollisionMgr {
public:
    virtual ~ECollisionMgr() = default;

    void AddMesh(HOBJECT) {}
    EFinder* AddProjectorFinder(const Vec3&, const ERotation&, float /*range*/, float /*angle*/) { return nullptr; }
    void UpdateProjectorFinder(EFinder*, const Vec3&, const ERotation&, float, float) {}
    bool IsObjectInFinder(EFinder*, HOBJECT, int) { return false; }
    void RemoveFinder(EFinder*) {}
    void RemoveObject(HOBJECT) {}
    void UpdateObject(HOBJECT) {}
};

inline ECollisionMgr CollisionMgr;
