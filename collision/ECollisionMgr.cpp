// The collision manager's one object (stand-in until the collision subsystem).
#include "collision/ECollisionMgr.h"

ECollisionMgr CollisionMgr;
