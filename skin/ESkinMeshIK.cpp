// Each bone's twist axis from the bind pose, and the bones turned towards the
// rag doll's targets.
//
// The rag doll gives every node a world position to reach and a world
// direction its bone should roll towards. A bone is steered by one child only
// (its chosen child), swung so that child lands on its target, stretched to
// its own target's distance, then rolled about its length so that a point
// chosen once on the bind pose (the bind pole) follows the twist direction.
// All products are row-vector products: in swing * twist * bind a point is
// swung first, then twisted, then placed by the bind transform.
#include "skin/ESkinMesh.h"

#include "base/Console.h"
#include "base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The offset of a node from its parent in the bind pose; zero for a node
// without a frame.
Vec3 BindOffset(const strSkinMeshNode& node) {
    return node.pFrame ? node.pFrame->TransformationMatrix.Row3(3) : Vec3{};
}

// The child that steers a node's bone: the first child, or its next sibling
// when it has one (the middle of three children sits between the two sides).
// -1 for a node without children.
int32_t ChosenChild(const strSkinMeshNode* nodes, uint32_t count, const strSkinMeshNode& node) {
    const int32_t first = node.iFirstChild;
    if (first < 0 || uint32_t(first) >= count) return -1;
    const int32_t next = nodes[first].iNextSibling;
    return next >= 0 && uint32_t(next) < count ? next : first;
}

// The bind transform with its translation stretched to `length`; a
// translation of `shortest` or less stands for the unit x direction.
Mat4 Stretched(const Mat4& bind, float length, float shortest) {
    Mat4 m = bind;
    Vec3 t = m.Row3(3);
    const float len = Length(t);
    if (len <= shortest) t = Vec3{1, 0, 0};
    t = t * (length / Length(t));
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    return m;
}

// The unsigned angle between two unit directions.
float AngleBetween(const Vec3& a, const Vec3& b) { return std::acos(std::clamp(Dot(a, b), -1.0f, 1.0f)); }

// Of the body's forward, up and right axes, the one most nearly
// perpendicular to the unit direction `bone`; a tie goes to the later axis.
int AxisAcross(const Vec3& bone, const Vec3 (&body)[3]) {
    const float along[3] = {std::fabs(Dot(bone, body[0])), std::fabs(Dot(bone, body[1])),
                            std::fabs(Dot(bone, body[2]))};
    int axis = 0;
    if (along[1] <= along[0] && along[1] <= along[2]) axis = 1;
    if (along[2] <= along[1] && along[2] <= along[0]) axis = 2;
    return axis;
}

// The point, in the parent's space, on a circle about the bone through the
// child's bind place (`offset`), whose world direction from the child (at
// `child` in the world) lies closest to `target`; searched a degree at a
// time, the first of equals winning.
Vec3 SearchBindPole(const Vec3& offset, const Mat4& parentWorld, const Vec3& child, const Vec3& target) {
    const Vec3 perpendicular = PerpendicularVector(offset);
    Vec3 best{};
    float bestDistance = 0;
    for (int step = 0; step < 360; ++step) {
        const float angle = float(step) * kPi / 180.0f;
        const Vec3 candidate = TransformPoint(perpendicular, MatrixRotationAxis(offset, angle)) + offset;
        const Vec3 w = Normalize(TransformPoint(candidate, parentWorld) - child);
        const float distance = Length(w - target);
        if (step == 0 || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The local transform of a bone steered by `child`: the stretched bind
// transform, swung so that the child's bind offset points at the child's
// target and rolled so that the child's bind pole follows its twist.
Mat4 SteeredLocal(const strSkinMeshNode& child, const Mat4& stretched, const Mat4& parentWorld) {
    Mat4 inverse;
    MatrixInverse(stretched * parentWorld, &inverse);

    // The child's bind offset and its target, both seen from the stretched
    // bind pose of the bone.
    Vec3 cb = BindOffset(child);
    const Vec3 ct = TransformPoint(child.vIKTarget, inverse);
    const float lb = Length(cb), lt = Length(ct);
    Vec3 axis = Cross(cb, ct);
    cb = Normalize(cb);
    const Vec3 ctUnit = Normalize(ct);
    const float angle = AngleBetween(cb, ctUnit);

    Mat4 swing;
    if (angle > 0.01f) {
        if (Length(axis) > 0.01f) {
            swing = MatrixRotationAxis(axis, angle);
        } else if (lb >= 0.01f && lt >= 0.01f) {
            // Straight back along the bone: any perpendicular will do, taken
            // from the longer of the two.
            axis = PerpendicularVector(lb <= lt ? ctUnit : cb);
            swing = MatrixRotationAxis(axis, angle);
        }
    }

    Mat4 twist;
    if (Length(axis) > 0) {
        // The roll that turns the swung bind pole, around the bone, onto the
        // side the twist direction points to.
        const Vec3 a = TransformPoint(child.vIKTarget + child.vRagDollTwist, inverse);
        const Vec3 b = TransformPoint(child.vBindPole, swing);
        Vec3 u = Cross(b - ct, ct);
        Vec3 v = Cross(a - ct, ct);
        const Vec3 axis2 = Cross(u, v);
        u = Normalize(u);
        v = Normalize(v);
        twist = MatrixRotationAxis(axis2, AngleBetween(u, v));
    }
    return swing * twist * stretched;
}

} // namespace

void ESkinMesh::SetupTwistAxes() {
    if (!m_pNodes) return;
    const strSkinMeshNode* lThigh = m_pBones[BONE_L_THIGH];
    const strSkinMeshNode* rThigh = m_pBones[BONE_R_THIGH];
    const strSkinMeshNode* root = m_pBones[BONE_ROOT];
    const strSkinMeshNode* neck = m_pBones[BONE_NECK];
    if (!lThigh || !rThigh || !root || !neck) return;

    // The body frame of the bind pose.
    const Vec3 side = rThigh->mCombined.Row3(3) - lThigh->mCombined.Row3(3);
    const Vec3 rawUp = neck->mCombined.Row3(3) - root->mCombined.Row3(3);
    const Vec3 rawForward = Cross(side, rawUp);
    const Vec3 rawRight = Cross(rawUp, rawForward);
    const Vec3 bodyAxes[3] = {Normalize(rawForward), Normalize(rawUp), Normalize(rawRight)};

    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        const strSkinMeshNode& node = m_pNodes[i];
        const int32_t k = ChosenChild(m_pNodes, m_iNumNodes, node);
        if (k < 0) continue;
        strSkinMeshNode& child = m_pNodes[k];
        const Vec3 p = node.mCombined.Row3(3);
        const Vec3 q = child.mCombined.Row3(3);
        const Vec3 offset = BindOffset(child);
        if (Length(offset) == 0) {
            // A child sitting on its parent has no bone of its own to roll.
            child.iRagDollAxis = node.iRagDollAxis;
            child.vBindPole = node.vBindPole;
            continue;
        }

        const int axis = AxisAcross(Normalize(q - p), bodyAxes);
        child.iRagDollAxis = axis;
        child.vBindPole = SearchBindPole(offset, node.mCombined, q, bodyAxes[axis]);
    }
}

void ESkinMesh::InverseKinematics() {
    if (!m_pNodes) return;
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        m_pNodes[i].mLocal = Mat4{};
        m_pNodes[i].mCombined = Mat4{};
    }

    // Parents precede their children in the table, so each parent's combined
    // matrix is final by the time its children are placed.
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        if (!node.pFrame) {
            Console.Print("ERROR in InverseKinematics(): pMirrorFrame is NULL!");
            continue;
        }
        const int32_t parent = node.iParent;
        if (parent < 0 || uint32_t(parent) >= i) {
            node.mLocal = MatrixTranslation(node.vIKTarget);
            node.mCombined = node.mLocal;
            continue;
        }

        const Mat4& bind = node.pFrame->TransformationMatrix;
        const Mat4& parentWorld = m_pNodes[parent].mCombined;
        const float dist = Length(node.vIKTarget - parentWorld.Row3(3));
        int32_t children = node.iNumChildren;
        // An unnamed first child is a helper frame, not a bone to follow.
        if (node.iFirstChild >= 0 && uint32_t(node.iFirstChild) < m_iNumNodes &&
            m_pNodes[node.iFirstChild].szName[0] == 0)
            --children;
        const int32_t k = ChosenChild(m_pNodes, m_iNumNodes, node);

        if (node.bKeepBindPose) {
            node.mLocal = bind;
        } else if (children == 0 || k < 0) {
            // A leaf keeps its bind rotation and reaches its target's distance.
            node.mLocal = Stretched(bind, dist, 0.0f);
        } else {
            node.mLocal = SteeredLocal(m_pNodes[k], Stretched(bind, dist, 0.00001f), parentWorld);
        }
        node.mCombined = node.mLocal * parentWorld;
    }
}
