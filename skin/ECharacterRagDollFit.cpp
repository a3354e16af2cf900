// Placing the particles around the bones of the pose the character had when it
// died. Every body segment becomes a box of particles: four at each end of a
// bone, set out along two axes of a frame carried from the body's rest
// directions (legs hanging down, arms held out sideways) onto the bone's actual
// direction. The joints (elbows, buttocks, knees) then get six cap particles
// each, placed from the boxes already fitted. Nothing is read from files: the
// offsets are the figure's constants or are measured on the skeleton.
//
// The fits read the bones through the skinned mesh's bone slots and write only
// through the bound named particle slots. A rag doll without a mesh, a mesh
// lacking one of the fifteen bones measured here, or a particle set with an
// unbound name is not fitted at all (the skinned mesh and Init refuse such
// bodies before they get here); FitToSkeleton then still starts every particle
// at rest where it stands. All arithmetic is in single precision.
#include "skin/ECharacterRagDoll.h"

#include "base/Geometry.h"
#include "skin/ECharacterRagDollGeometry.h"
#include "skin/ESkinMesh.h"

#include <cmath>
#include <cstdio>

namespace {

// The outer pelvis particles are turned this far from the trunk's side axis
// towards its up axis.
constexpr float kPelvisTilt = 0.124662705f;
constexpr float kTrunkDepth = 7.0f;        // pelvis and chest, half front to back
constexpr float kUpperThighDepth = 7.0f;
constexpr float kUpperArmHalf = 7.0f;
constexpr float kLowerArmHalf = 3.0f;      // the elbow end of the upper arm and the forearm
constexpr float kCrownFront = 10.8f, kCrownBack = 6.0f, kCrownSide = 9.0f;
// Where the second ring of a segment sits along its bone.
constexpr float kUpperThighRing = 0.1f, kUpperCalfRing = 0.15f, kWristRing = 0.16f;
// How far along from the upper segment's end ring to the lower segment's start
// ring a joint cap bulges out.
constexpr float kCapBulge = 0.7f;

Vec3 Mean(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) { return (a + b + c + d) * 0.25f; }

// The world positions of the bones the fit measures.
struct Skeleton {
    Vec3 spine, neck, headNub;
    Vec3 thigh[2], calf[2], foot[2];          // left, right
    Vec3 upperArm[2], forearm[2], hand[2];
};

bool MeasureSkeleton(const ESkinMesh* mesh, Skeleton* out) {
    if (!mesh) return false;
    bool all = true;
    auto at = [&](int slot) {
        const strSkinMeshNode* node = mesh->m_pBones[slot];
        if (!node) {
            all = false;
            return Vec3{};
        }
        return WorldPosition(node);
    };
    out->spine = at(BONE_SPINE);
    out->neck = at(BONE_NECK);
    out->headNub = at(BONE_HEADNUB);
    out->thigh[0] = at(BONE_L_THIGH);
    out->thigh[1] = at(BONE_R_THIGH);
    out->calf[0] = at(BONE_L_CALF);
    out->calf[1] = at(BONE_R_CALF);
    out->foot[0] = at(BONE_L_FOOT);
    out->foot[1] = at(BONE_R_FOOT);
    out->upperArm[0] = at(BONE_L_UPPERARM);
    out->upperArm[1] = at(BONE_R_UPPERARM);
    out->forearm[0] = at(BONE_L_FOREARM);
    out->forearm[1] = at(BONE_R_FOREARM);
    out->hand[0] = at(BONE_L_HAND);
    out->hand[1] = at(BONE_R_HAND);
    return all;
}

// The body's frames measured on the skeleton. In the engine's left-handed,
// y-up space the forward axes point to the front of the body and the side
// axes to its right.
struct BodyFrames {
    Vec3 hip, shoulder;
    Vec3 legFwd, legSide, legDown;
    float halfHip = 0;   // half the hip width: the half-width of every leg box
    Vec3 trunkSide, trunkUp, trunkFwd;
    Vec3 armFwd, armUp, armSide;
};

BodyFrames MeasureFrames(const Skeleton& b) {
    BodyFrames f;
    f.hip = Mid(b.thigh[0], b.thigh[1]);
    f.shoulder = Mid(b.upperArm[0], b.upperArm[1]);

    const Vec3 across = b.thigh[1] - b.thigh[0];
    const Vec3 up = f.shoulder - f.hip;
    f.legFwd = Normalize(Cross(across, up));
    f.legSide = Normalize(across);
    f.legDown = -Normalize(up);
    f.halfHip = Length(across) / 2;

    // The trunk's side axis averages the shoulders' and the hips' left-to-right.
    const Vec3 sides = Mid(b.upperArm[1] - b.upperArm[0], b.thigh[1] - b.thigh[0]);
    f.trunkSide = Normalize(sides);
    f.trunkUp = Normalize(up);
    f.trunkFwd = Normalize(Cross(sides, up));

    const Vec3 across2 = b.upperArm[1] - b.upperArm[0];
    const Vec3 up2 = f.shoulder - b.spine;
    f.armFwd = Normalize(Cross(across2, up2));
    f.armUp = Normalize(up2);
    f.armSide = Normalize(across2);
    return f;
}

// The fit writes every named particle, so it runs only when all are bound.
bool AllNamedBound(const ECharacterRagDoll& r) {
    for (const Vec3* p : r.m_NamedPositions)
        if (!p) return false;
    return true;
}

Vec3& Named(ECharacterRagDoll& r, const char* name) { return *r.m_NamedPositions[FindNamedParticleIndex(name)]; }

Vec3& Named(ECharacterRagDoll& r, const char* side, const char* suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "%s_%s", side, suffix);
    return Named(r, name);
}

// A limb's two segments, each a box of two rings. A ring is a centre on the
// bone with its four corners at +-fwd along the forward axis and +-side along
// the second axis of its segment's frame.
struct Ring {
    Vec3 centre;
    float fwd = 0, side = 0;   // half-sizes
    int segment = 0;           // 0 upper, 1 lower
};

struct RingCorner {
    const char* suffix;
    int ring;
    float fwd, side;   // the signs of the two offsets
};

// The rings are numbered: 0 and 1 on the upper segment, 2 and 3 on the lower.
constexpr RingCorner kLegCorners[] = {
    {"udo1", 0, +1, +1},   {"udo2", 0, +1, -1},   {"udo3", 0, -1, +1},   {"udo4", 0, -1, -1},     // knee
    {"udo9", 1, +1, +1},   {"udo8", 1, +1, -1},   {"udo5", 1, -1, +1},   {"udo6", 1, -1, -1},     // upper thigh
    {"lydka3", 2, +1, +1}, {"lydka4", 2, +1, -1}, {"lydka5", 2, -1, +1}, {"lydka6", 2, -1, -1},   // ankle
    {"lydka1", 3, +1, +1}, {"lydka2", 3, +1, -1}, {"lydka8", 3, -1, +1}, {"lydka7", 3, -1, -1},   // upper calf
};

constexpr RingCorner kArmCorners[] = {
    {"ramie1", 0, +1, -1},       {"ramie4", 0, -1, -1},       {"ramie8", 0, -1, +1},       {"ramie5", 0, +1, +1},
    {"ramie2", 1, +1, -1},       {"ramie3", 1, -1, -1},       {"ramie7", 1, -1, +1},       {"ramie6", 1, +1, +1},
    {"przedramie1", 2, +1, -1},  {"przedramie2", 2, -1, -1},  {"przedramie3", 2, -1, +1},  {"przedramie4", 2, +1, +1},
    {"przedramie8", 3, +1, -1},  {"przedramie5", 3, -1, -1},  {"przedramie6", 3, -1, +1},  {"przedramie7", 3, +1, +1},
};

template <size_t N>
void PlaceCorners(ECharacterRagDoll& r, const char* side, const RingCorner (&corners)[N], const Ring (&rings)[4],
                  const Vec3 (&fwd)[2], const Vec3 (&second)[2]) {
    for (const RingCorner& c : corners) {
        const Ring& ring = rings[c.ring];
        Named(r, side, c.suffix) =
            ring.centre + fwd[ring.segment] * (c.fwd * ring.fwd) + second[ring.segment] * (c.side * ring.side);
    }
}

// A limb: the upper segment's frame turns the rest frame from the rest
// direction onto the upper bone, the lower segment's frame turns that on from
// the upper bone onto the lower one.
void LimbFrames(const Vec3& rest, const Vec3& restFwd, const Vec3& restSecond, const Vec3& upper, const Vec3& lower,
                Vec3 (&fwd)[2], Vec3 (&second)[2]) {
    const Mat4 m1 = Rot(rest, upper);
    fwd[0] = TransformPoint(restFwd, m1);
    second[0] = TransformPoint(restSecond, m1);
    const Mat4 m2 = Rot(upper, lower);
    fwd[1] = TransformPoint(fwd[0], m2);
    second[1] = TransformPoint(second[0], m2);
}

void FitLeg(ECharacterRagDoll& r, int limb) {
    Skeleton b;
    if (!MeasureSkeleton(r.m_pSkinMesh, &b) || !AllNamedBound(r)) return;
    const BodyFrames f = MeasureFrames(b);
    const Vec3 thigh = b.calf[limb] - b.thigh[limb];
    const Vec3 shin = b.foot[limb] - b.calf[limb];
    Vec3 fwd[2], side[2];
    LimbFrames(f.legDown, f.legFwd, f.legSide, thigh, shin, fwd, side);
    const float h = f.halfHip;
    const Ring rings[4] = {
        {b.calf[limb], h, h, 0},
        {b.thigh[limb] + thigh * kUpperThighRing, kUpperThighDepth, h, 0},
        {b.foot[limb], h, h, 1},
        {b.calf[limb] + shin * kUpperCalfRing, h, h, 1},
    };
    // Both legs share the leg frame and its signs: the side axis points to the
    // body's right for either leg.
    PlaceCorners(r, limb == 0 ? "L" : "P", kLegCorners, rings, fwd, side);
}

void FitArm(ECharacterRagDoll& r, int limb) {
    Skeleton b;
    if (!MeasureSkeleton(r.m_pSkinMesh, &b) || !AllNamedBound(r)) return;
    const BodyFrames f = MeasureFrames(b);
    const Vec3 upper = b.forearm[limb] - b.upperArm[limb];
    const Vec3 lower = b.hand[limb] - b.forearm[limb];
    // The arms rest held out sideways: the left one along -armSide.
    const Vec3 rest = limb == 0 ? -f.armSide : f.armSide;
    Vec3 fwd[2], up[2];
    LimbFrames(rest, f.armFwd, f.armUp, upper, lower, fwd, up);
    const Ring rings[4] = {
        {b.upperArm[limb], kUpperArmHalf, kUpperArmHalf, 0},
        {b.forearm[limb], kLowerArmHalf, kLowerArmHalf, 0},
        {b.hand[limb], kLowerArmHalf, kLowerArmHalf, 1},
        {b.forearm[limb] + lower * kWristRing, kLowerArmHalf, kLowerArmHalf, 1},
    };
    PlaceCorners(r, limb == 0 ? "L" : "P", kArmCorners, rings, fwd, up);
}

// A joint cap: two hinge particles, each an edge of the upper box turned part
// of the way towards the lower box, and four cap particles around the joint.
// The cap particles are o + dScale d + eScale e, with o the joint's centre, d
// its bulge towards the lower segment and e the way towards pair A, both of
// the joint's half-width.
struct JointCap {
    const char* hinge1[3];   // base, tip, towards
    const char* hinge2[3];
    float factor;            // share of the bend angle the hinges turn by
    const char* pairA[2];
    const char* pairB[2];
    const char* upperRing[4];
    const char* lowerRing[4];
    const char* width[2];
    const char* out[6];
    float dScale[4], eScale[4];   // particles 3 to 6
};

constexpr float kThird = 0.333f;
// The left knee turns its hinges by half the bend, every other joint by a
// third; the two knees of the figure differ.
constexpr float kLeftKneeShare = 0.5f;

constexpr JointCap kJointCaps[] = {
    {{"L_ramie6", "L_ramie7", "L_przedramie6"}, {"L_ramie2", "L_ramie3", "L_przedramie5"}, kThird,
     {"L_ramie2", "L_przedramie8"}, {"L_ramie6", "L_przedramie7"},
     {"L_ramie2", "L_ramie3", "L_ramie6", "L_ramie7"},
     {"L_przedramie5", "L_przedramie6", "L_przedramie7", "L_przedramie8"}, {"L_ramie2", "L_ramie6"},
     {"L_lokiec1", "L_lokiec2", "L_lokiec3", "L_lokiec4", "L_lokiec5", "L_lokiec6"},
     {2, 2, 0, 0}, {-1, +1, +1, -1}},
    {{"P_ramie6", "P_ramie7", "P_przedramie6"}, {"P_ramie2", "P_ramie3", "P_przedramie5"}, kThird,
     {"P_ramie2", "P_przedramie8"}, {"P_ramie6", "P_przedramie7"},
     {"P_ramie2", "P_ramie3", "P_ramie6", "P_ramie7"},
     {"P_przedramie5", "P_przedramie6", "P_przedramie7", "P_przedramie8"}, {"P_ramie2", "P_ramie6"},
     {"P_lokiec1", "P_lokiec2", "P_lokiec3", "P_lokiec4", "P_lokiec5", "P_lokiec6"},
     {2, 2, 0, 0}, {-1, +1, +1, -1}},
    {{"miednica5", "miednica6", "L_udo5"}, {"L_miednica2", "L_miednica3", "L_udo6"}, kThird,
     {"L_miednica2", "L_udo8"}, {"miednica5", "L_udo9"},
     {"miednica5", "miednica6", "L_miednica2", "L_miednica3"},
     {"L_udo5", "L_udo6", "L_udo8", "L_udo9"}, {"miednica5", "L_miednica2"},
     {"L_poldupek1", "L_poldupek2", "L_poldupek3", "L_poldupek4", "L_poldupek5", "L_poldupek6"},
     {2, 2, 0, 0}, {-1, +1, -1, +1}},
    {{"P_miednica1", "P_miednica4", "P_udo5"}, {"miednica5", "miednica6", "P_udo6"}, kThird,
     {"P_miednica1", "P_udo9"}, {"miednica5", "P_udo8"},
     {"miednica5", "miednica6", "P_miednica1", "P_miednica4"},
     {"P_udo5", "P_udo6", "P_udo8", "P_udo9"}, {"miednica5", "P_miednica1"},
     {"P_poldupek1", "P_poldupek2", "P_poldupek3", "P_poldupek4", "P_poldupek5", "P_poldupek6"},
     {2, 2, 0, 0}, {+1, -1, +1, -1}},
    {{"L_udo3", "L_udo1", "L_lydka1"}, {"L_udo4", "L_udo2", "L_lydka2"}, kLeftKneeShare,
     {"L_udo3", "L_lydka8"}, {"L_udo4", "L_lydka7"},
     {"L_udo1", "L_udo2", "L_udo3", "L_udo4"},
     {"L_lydka1", "L_lydka2", "L_lydka7", "L_lydka8"}, {"L_udo3", "L_udo4"},
     {"L_kolano1", "L_kolano2", "L_kolano3", "L_kolano4", "L_kolano5", "L_kolano6"},
     {2, 2, 0, 0}, {+1, -1, -1, +1}},
    {{"P_udo3", "P_udo1", "P_lydka1"}, {"P_udo4", "P_udo2", "P_lydka2"}, kThird,
     {"P_udo3", "P_lydka8"}, {"P_udo4", "P_lydka7"},
     {"P_udo1", "P_udo2", "P_udo3", "P_udo4"},
     {"P_lydka1", "P_lydka2", "P_lydka7", "P_lydka8"}, {"P_udo3", "P_udo4"},
     {"P_kolano1", "P_kolano2", "P_kolano3", "P_kolano4", "P_kolano5", "P_kolano6"},
     {2, 2, 0, 0}, {+1, -1, -1, +1}},
};
enum { kLeftElbow, kRightElbow, kLeftButtock, kRightButtock, kLeftKnee, kRightKnee };

// The edge base-tip turned by `angle` about the axis that would turn it
// towards `towards`.
Vec3 TurnEdge(const Vec3& base, const Vec3& tip, const Vec3& towards, float angle) {
    Vec3 axis;
    RotationBetweenVectors(tip - base, towards - base, nullptr, &axis, nullptr);
    return base + TransformPoint(tip - base, MatrixRotationAxis(axis, angle));
}

void FitJointCap(ECharacterRagDoll& r, const JointCap& cap) {
    if (!AllNamedBound(r)) return;
    auto P = [&](const char* name) { return Named(r, name); };

    // The bend is measured on the first hinge only; the second turns by the
    // same share of it.
    const Vec3 base = P(cap.hinge1[0]);
    float bend = 0;
    RotationBetweenVectors(P(cap.hinge1[1]) - base, P(cap.hinge1[2]) - base, nullptr, nullptr, &bend);
    const float turn = cap.factor * bend;
    const Vec3 hinge1 = TurnEdge(base, P(cap.hinge1[1]), P(cap.hinge1[2]), turn);
    const Vec3 hinge2 = TurnEdge(P(cap.hinge2[0]), P(cap.hinge2[1]), P(cap.hinge2[2]), turn);

    const Vec3 midA = Mid(P(cap.pairA[0]), P(cap.pairA[1]));
    const Vec3 o = Mid(midA, Mid(P(cap.pairB[0]), P(cap.pairB[1])));
    const Vec3 g1 = Mean(P(cap.upperRing[0]), P(cap.upperRing[1]), P(cap.upperRing[2]), P(cap.upperRing[3]));
    const Vec3 g2 = Mean(P(cap.lowerRing[0]), P(cap.lowerRing[1]), P(cap.lowerRing[2]), P(cap.lowerRing[3]));
    const Vec3 a = g1 + (g2 - g1) * kCapBulge;
    const float w = Length(P(cap.width[1]) - P(cap.width[0])) / 2;
    const Vec3 d = Normalize(a - o) * w;
    const Vec3 e = Normalize(midA - o) * w;

    Named(r, cap.out[0]) = hinge1;
    Named(r, cap.out[1]) = hinge2;
    for (int k = 0; k < 4; ++k) Named(r, cap.out[2 + k]) = o + d * cap.dScale[k] + e * cap.eScale[k];
}

} // namespace

void ECharacterRagDoll::FitToSkeleton() {
    Skeleton bones;
    if (MeasureSkeleton(m_pSkinMesh, &bones) && AllNamedBound(*this)) {
        // The head reads the chest, and the caps read the boxes around them.
        FitPelvis();
        FitChest();
        FitHead();
        FitLeftLeg();
        FitRightLeg();
        FitLeftArm();
        FitRightArm();
        FitLeftElbow();
        FitRightElbow();
        FitLeftButtock();
        FitRightButtock();
        FitLeftKnee();
        FitRightKnee();
    }
    // The body starts at rest: the first step adds only gravity and the hits.
    // (The list's head is the array's first record even when nothing was
    // loaded into it.)
    if (m_iNumParticles == 0) return;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) {
        p->m_vPrevPos = p->m_vPos;
        p->m_vLastPos = p->m_vPos;
        p->m_iContacts = 0;
    }
}

void ECharacterRagDoll::FitPelvis() {
    Skeleton b;
    if (!MeasureSkeleton(m_pSkinMesh, &b) || !AllNamedBound(*this)) return;
    const BodyFrames f = MeasureFrames(b);
    // The outer particles lie at twice half the hip width from the hip centre,
    // tilted up from the side axis.
    const float reach = 2 * Length(b.thigh[1] - f.hip);
    const float c = std::cos(kPelvisTilt), s = std::sin(kPelvisTilt);
    const Vec3 right = (f.trunkSide * c + f.trunkUp * s) * reach;
    const Vec3 left = (-f.trunkSide * c + f.trunkUp * s) * reach;
    const Vec3 front = f.trunkFwd * kTrunkDepth;
    Named(*this, "miednica5") = f.hip + front;
    Named(*this, "miednica6") = f.hip - front;
    Named(*this, "P_miednica1") = f.hip + front + right;
    Named(*this, "P_miednica4") = f.hip - front + right;
    Named(*this, "L_miednica2") = f.hip + front + left;
    Named(*this, "L_miednica3") = f.hip - front + left;
}

void ECharacterRagDoll::FitChest() {
    Skeleton b;
    if (!MeasureSkeleton(m_pSkinMesh, &b) || !AllNamedBound(*this)) return;
    const BodyFrames f = MeasureFrames(b);
    const float halfShoulders = Length(b.upperArm[1] - f.shoulder);
    const Vec3 front = f.trunkFwd * kTrunkDepth;
    const Vec3 up = f.trunkUp * kTrunkDepth;
    for (int limb = 0; limb < 2; ++limb) {
        const char* side = limb == 0 ? "L" : "P";
        const Vec3 centre = limb == 0 ? f.shoulder - f.trunkSide * halfShoulders
                                      : f.shoulder + f.trunkSide * halfShoulders;
        Named(*this, side, "tulow1") = centre + front - up;
        Named(*this, side, "tulow2") = centre + front + up;
        Named(*this, side, "tulow3") = centre - front + up;
        Named(*this, side, "tulow4") = centre - front - up;
    }
}

void ECharacterRagDoll::FitHead() {
    Skeleton b;
    if (!MeasureSkeleton(m_pSkinMesh, &b) || !AllNamedBound(*this)) return;
    const BodyFrames f = MeasureFrames(b);
    const Mat4 m = Rot(f.armUp, b.headNub - b.neck);
    const Vec3 fwd = TransformPoint(f.armFwd, m);
    const Vec3 side = TransformPoint(f.armSide, m);
    // The neck ring takes the chest's depth and the shoulders' spacing.
    const float dF = Length(Named(*this, "P_tulow2") - Named(*this, "P_tulow3")) / 2;
    const float dS = Length(Named(*this, "P_tulow2") - Named(*this, "L_tulow2")) / 2;
    const Vec3& neck = b.neck;
    Named(*this, "glowa1") = neck + fwd * dF + side * dS;
    Named(*this, "glowa2") = neck + fwd * dF - side * dS;
    Named(*this, "glowa3") = neck - fwd * dF - side * dS;
    Named(*this, "glowa4") = neck - fwd * dF + side * dS;
    const Vec3& crown = b.headNub;
    Named(*this, "glowa5") = crown + fwd * kCrownFront + side * kCrownSide;
    Named(*this, "glowa6") = crown + fwd * kCrownFront - side * kCrownSide;
    Named(*this, "glowa7") = crown - fwd * kCrownBack - side * kCrownSide;
    Named(*this, "glowa8") = crown - fwd * kCrownBack + side * kCrownSide;
}

void ECharacterRagDoll::FitLeftLeg() { FitLeg(*this, 0); }
void ECharacterRagDoll::FitRightLeg() { FitLeg(*this, 1); }
void ECharacterRagDoll::FitLeftArm() { FitArm(*this, 0); }
void ECharacterRagDoll::FitRightArm() { FitArm(*this, 1); }
void ECharacterRagDoll::FitLeftElbow() { FitJointCap(*this, kJointCaps[kLeftElbow]); }
void ECharacterRagDoll::FitRightElbow() { FitJointCap(*this, kJointCaps[kRightElbow]); }
void ECharacterRagDoll::FitLeftButtock() { FitJointCap(*this, kJointCaps[kLeftButtock]); }
void ECharacterRagDoll::FitRightButtock() { FitJointCap(*this, kJointCaps[kRightButtock]); }
void ECharacterRagDoll::FitLeftKnee() { FitJointCap(*this, kJointCaps[kLeftKnee]); }
void ECharacterRagDoll::FitRightKnee() { FitJointCap(*this, kJointCaps[kRightKnee]); }
