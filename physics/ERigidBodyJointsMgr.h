// ERigidBodyJointsMgr: joints between rigid bodies. Only what the simulation
// calls exists so far: no joint is ever made, so solving moves nothing.
#pragma once
#include "engine/ObjectSlot.h"

// A point joint holds two anchors together; the distance kinds keep them at
// most or at least the joint's value apart.
enum RigidBodyJointType { JT_POINT = 0, JT_MAX_DISTANCE = 1, JT_MIN_DISTANCE = 2 };

struct ERigidBodyJoint {
    bool m_bActive = false;
    HOBJECT m_hObjA = nullptr;
    HOBJECT m_hObjB = nullptr;
};

class ERigidBodyJointsMgr {
public:
    void Reset() { m_bResolvePositions = false; }
    // No joint is made yet: false.
    bool AddJoint(HOBJECT, const char* /*mySocket*/, HOBJECT, const char* /*objectSocket*/, int /*type*/,
                  double /*value*/, const char* /*axisA*/, const char* /*axisB*/);
    void RemoveJoints(HOBJECT object);
    void SolveJoints();

    bool m_bResolvePositions = false;
};

extern ERigidBodyJointsMgr RigidBodyJointsMgr;
