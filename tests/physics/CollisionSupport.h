// Bodies built by hand for the collision tests and contact searches: their
// particles, faces, state and local box set directly, and candidate triangles
// of the world handed to them without the collision manager. The pieces of
// world the tests use: a floor, a corner, a thin wall and triangles of any
// shape.
#pragma once
#include "base/Console.h"
#include "collision/ECollisionMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/RigidBodyMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace coltest3d {

using V3 = std::array<double, 3>;
using Face = std::array<uint32_t, 3>;

// A candidate of the world with the collision manager's conventions: normal
// (b - a) x (c - a) made a unit vector, box of the corners.
inline ERigidBodyTriangle Candidate(const V3& a, const V3& b, const V3& c, HOBJECT owner) {
    ERigidBodyTriangle t{};
    rb::Copy(t.c0, a.data());
    rb::Copy(t.c1, b.data());
    rb::Copy(t.c2, c.data());
    double u[3], v[3];
    rb::Sub(u, b.data(), a.data());
    rb::Sub(v, c.data(), a.data());
    rb::Cross(t.normal, u, v);
    rb::Normalize(t.normal, t.normal);
    for (int i = 0; i < 3; ++i) {
        t.boxMin[i] = std::min({a[i], b[i], c[i]});
        t.boxMax[i] = std::max({a[i], b[i], c[i]});
    }
    t.owner = owner;
    t.edgeFlags = 0;
    return t;
}

// One triangle covering the ground around the origin at height y, facing up;
// its edges lie far from anything the tests place.
inline ERigidBodyTriangle Floor(double y, HOBJECT owner) {
    return Candidate({-200, y, -200}, {-200, y, 400}, {400, y, -200}, owner);
}
// The same plane facing down.
inline ERigidBodyTriangle Ceiling(double y, HOBJECT owner) {
    return Candidate({-200, y, -200}, {400, y, -200}, {-200, y, 400}, owner);
}
// A wall in the plane x = x0, facing +x.
inline ERigidBodyTriangle WallFacingPlusX(double x0, HOBJECT owner) {
    return Candidate({x0, -200, -200}, {x0, 400, -200}, {x0, -200, 400}, owner);
}

// The shape of a body in its own frame.
struct Shape {
    std::vector<V3> particles;
    std::vector<Face> faces;
};

// The faces turned so that each one's normal (corner 0 - corner 2) x
// (corner 1 - corner 2) points away from the mean of the particles (the shape
// must be convex).
inline Shape Outward(Shape s) {
    double mean[3] = {};
    for (const V3& p : s.particles) rb::AddScaled(mean, p.data(), 1.0 / double(s.particles.size()));
    for (Face& f : s.faces) {
        const double* a = s.particles[f[0]].data();
        const double* b = s.particles[f[1]].data();
        const double* c = s.particles[f[2]].data();
        double u[3], v[3], n[3], out[3];
        rb::Sub(u, a, c);
        rb::Sub(v, b, c);
        rb::Cross(n, u, v);
        rb::Sub(out, c, mean);
        if (rb::Dot(n, out) < 0) f = Face{f[1], f[0], f[2]};
    }
    return s;
}

// A cube of the given half size around the body's origin, two triangles a side.
inline Shape Cube(double half) {
    Shape s;
    for (int i = 0; i < 8; ++i)
        s.particles.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
    // The four corners of each side in order around it.
    const uint32_t sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : sides) {
        s.faces.push_back({q[0], q[1], q[2]});
        s.faces.push_back({q[0], q[2], q[3]});
    }
    return Outward(s);
}

// A body made by hand at a position, not rotated. Its gathering box covers
// everything, so the tests keep the candidates they hand it. What the body
// held before is given back when the test's body goes, and the box finder a
// gathering made is removed.
class HandBody {
public:
    explicit HandBody(const Shape& shape, const V3& position = {0, 0, 0}, HOBJECT self = nullptr)
        : m_Particles(shape.particles.size()), m_Candidates(ERigidBodyPhysics::kMaxCandidates) {
        m_SavedParticles = body.m_pParticles;
        m_SavedFaces = body.m_pFaces;
        m_SavedCandidates = body.m_pTrojkaty;
        for (size_t i = 0; i < shape.particles.size(); ++i) rb::Copy(m_Particles[i].body, shape.particles[i].data());
        for (const Face& f : shape.faces) m_Faces.insert(m_Faces.end(), f.begin(), f.end());
        body.m_pParticles = m_Particles.data();
        body.m_iNumParticles = uint32_t(m_Particles.size());
        body.m_pFaces = m_Faces.data();
        body.m_iNumFaces = uint32_t(shape.faces.size());
        body.m_pTrojkaty = m_Candidates.data();
        body.m_iNumTrojkaty = 0;
        body.m_hConstructionObj = self;
        body.m_State.mass = 1;
        rb::Identity(body.m_State.R);
        rb::Copy(body.m_State.x, position.data());
        body.m_State.q[3] = 1;
        for (int i = 0; i < 3; ++i) {
            body.m_vLocalBoxMin[i] = shape.particles.empty() ? 0 : shape.particles[0][i];
            body.m_vLocalBoxMax[i] = body.m_vLocalBoxMin[i];
            for (const V3& p : shape.particles) {
                body.m_vLocalBoxMin[i] = std::min(body.m_vLocalBoxMin[i], p[i]);
                body.m_vLocalBoxMax[i] = std::max(body.m_vLocalBoxMax[i], p[i]);
            }
        }
        body.m_vGatherMin = Vec3{-1e6f, -1e6f, -1e6f};
        body.m_vGatherMax = Vec3{1e6f, 1e6f, 1e6f};
    }
    ~HandBody() {
        if (body.m_pFinder) CollisionMgr.RemoveFinder(body.m_pFinder);
        body.m_pFinder = nullptr;
        body.m_pParticles = m_SavedParticles;
        body.m_iNumParticles = 0;
        body.m_pFaces = m_SavedFaces;
        body.m_iNumFaces = 0;
        body.m_pTrojkaty = m_SavedCandidates;
        body.m_iNumTrojkaty = 0;
    }
    HandBody(const HandBody&) = delete;
    HandBody& operator=(const HandBody&) = delete;

    void SetCandidates(const std::vector<ERigidBodyTriangle>& list) {
        EXPECT_LE(list.size(), m_Candidates.size());
        for (size_t i = 0; i < list.size(); ++i) m_Candidates[i] = list[i];
        body.m_iNumTrojkaty = uint32_t(list.size());
    }
    // The body's state moved to another position.
    ERigidBodyState At(const V3& position) const {
        ERigidBodyState s = body.m_State;
        rb::Copy(s.x, position.data());
        return s;
    }

    ERigidBodyPhysics body;

private:
    std::vector<RigidBodyParticle> m_Particles;
    std::vector<uint32_t> m_Faces;
    std::vector<ERigidBodyTriangle> m_Candidates;
    RigidBodyParticle* m_SavedParticles = nullptr;
    uint32_t* m_SavedFaces = nullptr;
    ERigidBodyTriangle* m_SavedCandidates = nullptr;
};

inline testing::AssertionResult NearV(const double* a, const V3& b, double eps = 1e-9) {
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - b[i]) <= eps))
            return testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") vs (" << b[0] << ", " << b[1] << ", " << b[2]
                   << ")";
    return testing::AssertionSuccess();
}

// How many of the console's lines are exactly this text.
inline int ConsoleLines(const std::string& text) {
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i) n += Console.GetLine(i) == text;
    return n;
}

}   // namespace coltest3d
