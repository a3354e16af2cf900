// The sample soldier's rag doll laid out by hand on its bind pose, for the
// tests and benchmarks that let it fall: every body segment a box of eight
// particles around its bone, the elbows, hips and knees capped by six, the
// whole lifted over a floor. The bind pose stands unrotated with the arms held
// out sideways and the legs straight down, so every box is set out along the
// body's own axes. While it falls, the bones the posture rules read and the
// mesh's box are carried along with the particles, as the bone write-back
// does in the game.
#pragma once
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ragdolltest {

class SoldierLayout {
public:
    // Lays every named particle of the rag doll around the bones of its mesh,
    // at rest, with the lowest particle `clearance` units above `floorY` and
    // the whole moved across by (x, z), and points the bones' targets at the
    // bones so moved. False when the mesh lacks a bone or the rag doll a named
    // particle.
    bool Lay(ECharacterRagDoll& r, float floorY, float clearance, float x = 0, float z = 0) {
        m_r = &r;
        m_mesh = r.m_pSkinMesh;
        if (!m_mesh) return false;
        for (const ZParticle* p : r.m_NamedParticles)
            if (!p) return false;
        m_ok = true;
        Place();
        if (!m_ok) return false;

        float lowest = 1e30f;
        for (int i = 0; i < r.m_iNumParticles; ++i) lowest = std::min(lowest, r.m_Particles[i].m_vPos.y);
        m_lift = Vec3{x, floorY + clearance - lowest, z};
        for (int i = 0; i < r.m_iNumParticles; ++i) {
            ZParticle& p = r.m_Particles[i];
            p.m_vPos += m_lift;
            p.m_vPrevPos = p.m_vLastPos = p.m_vStepStartPos = p.m_vPos;
            p.m_iContacts = 0;
        }
        for (uint32_t i = 0; i < m_mesh->m_iNumNodes; ++i)
            m_mesh->m_pNodes[i].vRagDollTarget = Translation(m_mesh->m_pNodes[i]) + m_lift;
        BindFollowers();
        Follow();
        return m_ok;
    }

    // What the bone write-back does after a frame, enough for the rag doll's
    // own rules: the bones its posture rules read move with the particles
    // around them, and the mesh's box (which the rag doll gathers the world
    // in) takes in every particle with its radius.
    void Follow() const {
        for (const Follower& f : m_followers) f.node->vRagDollTarget = Centroid(f.particles) + f.offset;
        float radius = 0;
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < m_r->m_iNumParticles; ++i) {
            const ZParticle& p = m_r->m_Particles[i];
            lo = Minimize(lo, p.m_vPos);
            hi = Maximize(hi, p.m_vPos);
            radius = std::max(radius, p.m_fRadius);
        }
        m_mesh->m_vMin = lo - Vec3{radius, radius, radius};
        m_mesh->m_vMax = hi + Vec3{radius, radius, radius};
    }

private:
    struct Follower {
        strSkinMeshNode* node = nullptr;
        std::vector<const Vec3*> particles;
        Vec3 offset{};
    };

    // The body's axes in the bind pose: the soldier faces +z, his right lies
    // towards +x.
    static constexpr Vec3 kFwd{0, 0, 1}, kSide{1, 0, 0}, kUp{0, 1, 0};

    static Vec3 Translation(const strSkinMeshNode& n) { return n.mCombined.Row3(3); }
    static Vec3 Mid(const Vec3& a, const Vec3& b) { return (a + b) * 0.5f; }

    Vec3 B(const char* bone) {
        strSkinMeshNode* node = nullptr;
        if (!m_mesh->FindNode(bone, &node) || !node) {
            m_ok = false;
            return {};
        }
        return Translation(*node);
    }
    Vec3& P(const std::string& name) {
        const int i = FindNamedParticleIndex(name.c_str());
        return *m_r->m_NamedPositions[i];
    }

    void Place() {
        const Vec3 hips = Mid(B("Bip01_L_Thigh"), B("Bip01_R_Thigh"));
        const Vec3 shoulders = Mid(B("Bip01_L_UpperArm"), B("Bip01_R_UpperArm"));
        const float halfHips = Length(B("Bip01_R_Thigh") - hips);
        const float halfShoulders = Length(B("Bip01_R_UpperArm") - shoulders);
        if (!m_ok) return;

        // The pelvis around its bone, above the hip joints: the middle in
        // front and behind, and each side twice the half hip width out, a
        // little raised.
        const Vec3 pelvis = B("Bip01_Pelvis");
        const float tilt = 0.125f;
        const Vec3 right = (kSide * std::cos(tilt) + kUp * std::sin(tilt)) * (2 * halfHips);
        const Vec3 left = (kSide * -std::cos(tilt) + kUp * std::sin(tilt)) * (2 * halfHips);
        P("miednica5") = pelvis + kFwd * 7;
        P("miednica6") = pelvis - kFwd * 7;
        P("P_miednica1") = pelvis + kFwd * 7 + right;
        P("P_miednica4") = pelvis - kFwd * 7 + right;
        P("L_miednica2") = pelvis + kFwd * 7 + left;
        P("L_miednica3") = pelvis - kFwd * 7 + left;

        // The chest: a square of four on each side, short of the shoulder
        // joint, where the upper arm's box begins.
        for (const char* side : {"L_", "P_"}) {
            const Vec3 c = shoulders + kSide * (side[0] == 'L' ? -0.7f : 0.7f) * halfShoulders;
            P(std::string(side) + "tulow1") = c + kFwd * 7 - kUp * 7;
            P(std::string(side) + "tulow2") = c + kFwd * 7 + kUp * 7;
            P(std::string(side) + "tulow3") = c - kFwd * 7 + kUp * 7;
            P(std::string(side) + "tulow4") = c - kFwd * 7 - kUp * 7;
        }

        // The head: a ring at the neck as wide as the chest, and one at the
        // crown reaching further forward (the face) than back.
        const Vec3 neck = B("Bip01_Neck"), crown = B("Bip01_HeadNub");
        const float depth = Length(P("P_tulow2") - P("P_tulow3")) / 2;
        const float width = Length(P("P_tulow2") - P("L_tulow2")) / 2;
        P("glowa1") = neck + kFwd * depth + kSide * width;
        P("glowa2") = neck + kFwd * depth - kSide * width;
        P("glowa3") = neck - kFwd * depth - kSide * width;
        P("glowa4") = neck - kFwd * depth + kSide * width;
        P("glowa5") = crown + kFwd * 10.8f + kSide * 9;
        P("glowa6") = crown + kFwd * 10.8f - kSide * 9;
        P("glowa7") = crown - kFwd * 6 - kSide * 9;
        P("glowa8") = crown - kFwd * 6 + kSide * 9;

        for (const char* side : {"L_", "P_"}) {
            PlaceLeg(side, halfHips);
            PlaceArm(side);
        }

        // The caps over the joints, from the boxes on either side.
        PlaceCap({"L_ramie6", "L_ramie7", "L_przedramie6"}, {"L_ramie2", "L_ramie3", "L_przedramie5"}, 0.333f,
                 {"L_ramie2", "L_przedramie8"}, {"L_ramie6", "L_przedramie7"}, {"L_ramie2", "L_ramie3", "L_ramie6", "L_ramie7"},
                 {"L_przedramie5", "L_przedramie6", "L_przedramie7", "L_przedramie8"}, {"L_ramie2", "L_ramie6"},
                 "L_lokiec", kElbowCorners);
        PlaceCap({"P_ramie6", "P_ramie7", "P_przedramie6"}, {"P_ramie2", "P_ramie3", "P_przedramie5"}, 0.333f,
                 {"P_ramie2", "P_przedramie8"}, {"P_ramie6", "P_przedramie7"}, {"P_ramie2", "P_ramie3", "P_ramie6", "P_ramie7"},
                 {"P_przedramie5", "P_przedramie6", "P_przedramie7", "P_przedramie8"}, {"P_ramie2", "P_ramie6"},
                 "P_lokiec", kElbowCorners);
        PlaceCap({"miednica5", "miednica6", "L_udo5"}, {"L_miednica2", "L_miednica3", "L_udo6"}, 0.333f,
                 {"L_miednica2", "L_udo8"}, {"miednica5", "L_udo9"}, {"miednica5", "miednica6", "L_miednica2", "L_miednica3"},
                 {"L_udo5", "L_udo6", "L_udo8", "L_udo9"}, {"miednica5", "L_miednica2"}, "L_poldupek",
                 kLeftButtockCorners);
        PlaceCap({"P_miednica1", "P_miednica4", "P_udo5"}, {"miednica5", "miednica6", "P_udo6"}, 0.333f,
                 {"P_miednica1", "P_udo9"}, {"miednica5", "P_udo8"}, {"miednica5", "miednica6", "P_miednica1", "P_miednica4"},
                 {"P_udo5", "P_udo6", "P_udo8", "P_udo9"}, {"miednica5", "P_miednica1"}, "P_poldupek",
                 kRightButtockCorners);
        PlaceCap({"L_udo3", "L_udo1", "L_lydka1"}, {"L_udo4", "L_udo2", "L_lydka2"}, 0.5f, {"L_udo3", "L_lydka8"},
                 {"L_udo4", "L_lydka7"}, {"L_udo1", "L_udo2", "L_udo3", "L_udo4"},
                 {"L_lydka1", "L_lydka2", "L_lydka7", "L_lydka8"}, {"L_udo3", "L_udo4"}, "L_kolano", kKneeCorners);
        PlaceCap({"P_udo3", "P_udo1", "P_lydka1"}, {"P_udo4", "P_udo2", "P_lydka2"}, 0.333f, {"P_udo3", "P_lydka8"},
                 {"P_udo4", "P_lydka7"}, {"P_udo1", "P_udo2", "P_udo3", "P_udo4"},
                 {"P_lydka1", "P_lydka2", "P_lydka7", "P_lydka8"}, {"P_udo3", "P_udo4"}, "P_kolano", kKneeCorners);
    }

    // A leg: the thigh's box from just below the hip to the knee, the calf's
    // from just below the knee to the ankle; every ring reaches half the hip
    // width to each side, the top of the thigh 7 units to the front and back.
    void PlaceLeg(const std::string& x, float h) {
        const char* bone = x == "L_" ? "Bip01_L_" : "Bip01_R_";
        const Vec3 thigh = B((std::string(bone) + "Thigh").c_str()), calf = B((std::string(bone) + "Calf").c_str()),
                   foot = B((std::string(bone) + "Foot").c_str());
        const Vec3 top = thigh + (calf - thigh) * 0.1f, belowKnee = calf + (foot - calf) * 0.15f;
        struct Spot {
            const char* name;
            const Vec3* centre;
            float fwd, side;
        } spots[] = {
            {"udo1", &calf, h, h},       {"udo2", &calf, h, -h},       {"udo3", &calf, -h, h},
            {"udo4", &calf, -h, -h},     {"udo9", &top, 7, h},         {"udo8", &top, 7, -h},
            {"udo5", &top, -7, h},       {"udo6", &top, -7, -h},       {"lydka3", &foot, h, h},
            {"lydka4", &foot, h, -h},    {"lydka5", &foot, -h, h},     {"lydka6", &foot, -h, -h},
            {"lydka1", &belowKnee, h, h}, {"lydka2", &belowKnee, h, -h}, {"lydka8", &belowKnee, -h, h},
            {"lydka7", &belowKnee, -h, -h},
        };
        for (const Spot& s : spots) P(x + s.name) = *s.centre + kFwd * s.fwd + kSide * s.side;
    }

    // An arm: the upper arm's box from the shoulder (7 units each way) to the
    // elbow (3), the forearm's from just past the elbow to the wrist (3).
    void PlaceArm(const std::string& x) {
        const char* bone = x == "L_" ? "Bip01_L_" : "Bip01_R_";
        const Vec3 upper = B((std::string(bone) + "UpperArm").c_str()),
                   fore = B((std::string(bone) + "Forearm").c_str()), hand = B((std::string(bone) + "Hand").c_str());
        const Vec3 pastElbow = fore + (hand - fore) * 0.16f;
        struct Spot {
            const char* name;
            const Vec3* centre;
            float fwd, up;
        } spots[] = {
            {"ramie1", &upper, 7, -7},        {"ramie4", &upper, -7, -7},       {"ramie8", &upper, -7, 7},
            {"ramie5", &upper, 7, 7},         {"ramie2", &fore, 3, -3},         {"ramie3", &fore, -3, -3},
            {"ramie7", &fore, -3, 3},         {"ramie6", &fore, 3, 3},          {"przedramie1", &hand, 3, -3},
            {"przedramie2", &hand, -3, -3},   {"przedramie3", &hand, -3, 3},    {"przedramie4", &hand, 3, 3},
            {"przedramie8", &pastElbow, 3, -3}, {"przedramie5", &pastElbow, -3, -3}, {"przedramie6", &pastElbow, -3, 3},
            {"przedramie7", &pastElbow, 3, 3},
        };
        for (const Spot& s : spots) P(x + s.name) = *s.centre + kFwd * s.fwd + kUp * s.up;
    }

    // Where cap particles 3 to 6 sit: o + d·(first) + e·(second), o the
    // middle of the joint's outer edge, d pointing from it into the joint and
    // e across it.
    struct Corner {
        float d, e;
    };
    static constexpr Corner kElbowCorners[4] = {{2, -1}, {2, 1}, {0, 1}, {0, -1}};
    // The buttocks' back pair sits only halfway as deep: the thigh's box
    // begins just below the pelvis, and the pair must stay above it.
    static constexpr Corner kLeftButtockCorners[4] = {{1, -1}, {1, 1}, {0, -1}, {0, 1}};
    static constexpr Corner kRightButtockCorners[4] = {{1, 1}, {1, -1}, {0, 1}, {0, -1}};
    static constexpr Corner kKneeCorners[4] = {{2, 1}, {2, -1}, {0, -1}, {0, 1}};

    struct Hinge {
        const char *base, *tip, *towards;
    };
    struct Pair {
        const char *a, *b;
    };

    // `v` turned by `angle` towards `to` in the plane of the two.
    static Vec3 TurnTowards(const Vec3& v, const Vec3& to, float angle) {
        const float len = Length(v);
        if (len <= 0) return v;
        const Vec3 along = v / len;
        const Vec3 across = to - along * Dot(to, along);
        const float acrossLen = Length(across);
        if (acrossLen <= 1e-6f) return v;
        return (along * std::cos(angle) + across / acrossLen * std::sin(angle)) * len;
    }
    static Vec3 ScaledTo(const Vec3& v, float length) {
        const float l = Length(v);
        return l > 0 ? v * (length / l) : v;
    }

    // A joint's six particles: two on the upper segment's end edges turned a
    // part of the way into the bend, four in a small box across the joint.
    void PlaceCap(Hinge h1, Hinge h2, float share, Pair pairA, Pair pairB, const char* const (&upper)[4],
                  const char* const (&lower)[4], Pair width, const char* stem, const Corner (&corners)[4]) {
        const Vec3 edge1 = P(h1.tip) - P(h1.base), to1 = P(h1.towards) - P(h1.base);
        const float cosine = Dot(Normalize(edge1), Normalize(to1));
        const float turn = share * std::acos(std::clamp(cosine, -1.0f, 1.0f));
        const Vec3 first = P(h1.base) + TurnTowards(edge1, to1, turn);
        const Vec3 second = P(h2.base) + TurnTowards(P(h2.tip) - P(h2.base), P(h2.towards) - P(h2.base), turn);

        const Vec3 midA = Mid(P(pairA.a), P(pairA.b)), midB = Mid(P(pairB.a), P(pairB.b));
        const Vec3 o = Mid(midA, midB);
        Vec3 g1{}, g2{};
        for (int i = 0; i < 4; ++i) {
            g1 += P(upper[i]) * 0.25f;
            g2 += P(lower[i]) * 0.25f;
        }
        const float w = Length(P(width.b) - P(width.a)) / 2;
        const Vec3 d = ScaledTo(g1 + (g2 - g1) * 0.7f - o, w);
        const Vec3 e = ScaledTo(midA - o, w);

        const std::string s(stem);
        P(s + "1") = first;
        P(s + "2") = second;
        for (int i = 0; i < 4; ++i) P(s + std::to_string(3 + i)) = o + d * corners[i].d + e * corners[i].e;
    }

    // The bones the posture rules read, each with the ring of particles it
    // stands in.
    void BindFollowers() {
        struct Group {
            const char* bone;
            std::vector<std::string> particles;
        };
        const std::vector<Group> groups = {
            {"Bip01", {"miednica5", "miednica6", "L_miednica2", "L_miednica3", "P_miednica1", "P_miednica4"}},
            {"Bip01_L_Thigh", {"L_udo5", "L_udo6", "L_udo8", "L_udo9"}},
            {"Bip01_R_Thigh", {"P_udo5", "P_udo6", "P_udo8", "P_udo9"}},
            {"Bip01_L_Calf", {"L_udo1", "L_udo2", "L_udo3", "L_udo4"}},
            {"Bip01_R_Calf", {"P_udo1", "P_udo2", "P_udo3", "P_udo4"}},
            {"Bip01_L_Clavicle", {"L_tulow1", "L_tulow2", "L_tulow3", "L_tulow4"}},
            {"Bip01_R_Clavicle", {"P_tulow1", "P_tulow2", "P_tulow3", "P_tulow4"}},
            {"Bip01_L_UpperArm", {"L_ramie1", "L_ramie4", "L_ramie5", "L_ramie8"}},
            {"Bip01_R_UpperArm", {"P_ramie1", "P_ramie4", "P_ramie5", "P_ramie8"}},
            {"Bip01_Neck", {"glowa1", "glowa2", "glowa3", "glowa4"}},
            {"Bip01_Head", {"glowa1", "glowa2", "glowa3", "glowa4", "glowa5", "glowa6", "glowa7", "glowa8"}},
            {"Bip01_HeadNub", {"glowa5", "glowa6", "glowa7", "glowa8"}},
        };
        m_followers.clear();
        for (const Group& g : groups) {
            Follower f;
            if (!m_mesh->FindNode(g.bone, &f.node) || !f.node) {
                m_ok = false;
                return;
            }
            for (const std::string& name : g.particles) f.particles.push_back(&P(name));
            f.offset = f.node->vRagDollTarget - Centroid(f.particles);
            m_followers.push_back(f);
        }
    }

    static Vec3 Centroid(const std::vector<const Vec3*>& points) {
        Vec3 sum{};
        for (const Vec3* p : points) sum += *p;
        return sum / float(points.size());
    }

    ECharacterRagDoll* m_r = nullptr;
    ESkinMesh* m_mesh = nullptr;
    Vec3 m_lift{};
    bool m_ok = true;
    std::vector<Follower> m_followers;
};

} // namespace ragdolltest
