// The contact searches of a body: where, at a tested state, the body touches
// the candidate triangles of the world, with a normal and the objects on both
// sides. The newer search runs first at the last free state; the older one at
// the first colliding state when the newer finds nothing.
#include "physics/ERigidBodyPhysics.h"

#include "physics/RigidBodyCollisionGeometry.h"
#include "physics/RigidBodyMath.h"

#include <cmath>

using rbgeo::Box;

namespace {

// The caller of the edge loops, as their error lines name it.
constexpr const char* kSearchCaller = "ERigidBodyPhysics::TestCollisions()";

// A search's writes into the contact list. The list is emptied only by the
// first contact the search adds, so a search that finds nothing leaves it as
// it was; a full list drops what comes after.
class ContactWriter {
public:
    ContactWriter(ContactRaport* list, HOBJECT self) : m_pList(list), m_hSelf(self) {}

    bool AnyAdded() const { return m_bAnyAdded; }
    bool IsNear(const double p[3]) const { return IsNearExistingContact(m_bAnyAdded, m_pList, p); }

    void VertexFace(HOBJECT other, const double p[3], const double n[3]) {
        ERigidBodyContact c = Next();
        c.iType = ERigidBodyContact::kVertexFace;
        Fill(c, other, p, n);
        m_pList->Append(c);
    }
    void EdgeEdge(HOBJECT other, const double p[3], const double n[3], const double ea[3], const double eb[3]) {
        ERigidBodyContact c = Next();
        c.iType = ERigidBodyContact::kEdgeEdge;
        Fill(c, other, p, n);
        rb::Copy(c.ea, ea);
        rb::Copy(c.eb, eb);
        m_pList->Append(c);
    }

private:
    // The record the contact goes to, so that what the search does not write
    // (the response's own fields) stays as it was.
    ERigidBodyContact Next() {
        if (!m_bAnyAdded) {
            m_pList->iNumContacts = 0;
            m_bAnyAdded = true;
        }
        return m_pList->iNumContacts < ContactRaport::kMaxContacts ? m_pList->Contacts[m_pList->iNumContacts]
                                                                   : ERigidBodyContact{};
    }
    void Fill(ERigidBodyContact& c, HOBJECT other, const double p[3], const double n[3]) const {
        c.hObjA = m_hSelf;
        c.hObjB = other;
        rb::Copy(c.p, p);
        rb::Copy(c.n, n);
    }

    ContactRaport* m_pList;
    HOBJECT m_hSelf;
    bool m_bAnyAdded = false;
};

// p moved 1.0 further from the centre.
void PushedAway(double out[3], const double p[3], const double centre[3]) {
    double dir[3];
    rb::Sub(dir, p, centre);
    rb::Normalize(dir, dir);
    rb::Add(out, p, dir);
}

// What the three phases of the newer search share: the body at the tested
// state, its centre, the near candidates and the list being written.
struct ContactSearch {
    const ERigidBodyPhysics& body;
    const double* centre;
    const rbgeo::NearCandidates& near;
    ContactWriter& out;
    bool measureOnce;
    bool report;
};

// Body particles against world faces: a face between the centre and the
// point 1.0 beyond the particle. The normal is the mean of every face
// crossed; the owner that of the nearest.
void ParticlesAgainstWorldFaces(const ContactSearch& s) {
    const double* centre = s.centre;
    const rbgeo::NearCandidates& near = s.near;
    const bool measureOnce = s.measureOnce;
    // Every segment starts at the centre: its side of each near candidate's
    // plane is measured once for all particles.
    double centreSide[ERigidBodyPhysics::kMaxCandidates];
    // Holds a candidate prepared when the near list has no room of its own.
    rbgeo::PreparedTriangle made;
    uint16_t meeting[ERigidBodyPhysics::kMaxCandidates];
    if (measureOnce)
        for (uint32_t k = 0; k < near.count; ++k) centreSide[k] = near.Prepared(k, made).Side(centre);
    for (uint32_t i = 0; i < s.body.m_iNumParticles; ++i) {
        const double* p = s.body.m_pParticles[i].world;
        double e[3];
        PushedAway(e, p, centre);
        const Box around = Box::Around(e, 3.0);
        int crossings = 0;
        double sum[3] = {}, nearest = 10.0, t = 0;
        HOBJECT owner = nullptr;
        const uint32_t meetingCount = near.Meeting(around, meeting);
        for (uint32_t m = 0; m < meetingCount; ++m) {
            const uint32_t k = meeting[m];
            const ERigidBodyTriangle& tri = near.Tri(k);
            bool hit;
            if (measureOnce) {
                const rbgeo::PreparedTriangle& prepared = near.Prepared(k, made);
                hit = prepared.HitMeasured(centre, e, centreSide[k], prepared.Side(e), nullptr, &t);
            } else {
                hit = rbgeo::SegmentHit(centre, e, tri.c0, tri.c1, tri.c2, nullptr, &t);
            }
            if (!hit) continue;
            ++crossings;
            rb::Add(sum, sum, tri.normal);
            if (t < nearest) {
                nearest = t;
                owner = tri.owner;
            }
        }
        if (!crossings) continue;
        double n[3];
        rb::Scale(n, sum, 1.0 / crossings);
        rb::Normalize(n, n);
        s.out.VertexFace(owner, p, n);
        if (s.report) CollisionPrintf("NK VF1-[%d], r=%lf, p=(%lf,%lf,%lf)", int(i), t, p[0], p[1], p[2]);
    }
}

// World corners against body faces: a corner whose line to the centre
// crosses a body face within 0.1 of the corner.
void WorldCornersAgainstBodyFaces(const ContactSearch& s, double reach) {
    const double* centre = s.centre;
    const rbgeo::NearCandidates& near = s.near;
    const bool measureOnce = s.measureOnce;
    const bool report = s.report;
    // Each near corner pushed 1.0 away from the centre, once for all faces.
    // And the box of 3.0 around each, also once for all faces (the room is
    // shared: the simulation runs one search at a time, on its own thread).
    double pushed[ERigidBodyPhysics::kMaxCandidates][3][3];
    static Box s_AroundPushed[ERigidBodyPhysics::kMaxCandidates][3];
    for (uint32_t at = 0; at < near.count; ++at) {
        const ERigidBodyTriangle& tri = near.Tri(at);
        PushedAway(pushed[at][0], tri.c0, centre);
        PushedAway(pushed[at][1], tri.c1, centre);
        PushedAway(pushed[at][2], tri.c2, centre);
        for (int corner = 0; corner < 3; ++corner) s_AroundPushed[at][corner] = Box::Around(pushed[at][corner], 3.0);
    }
    for (uint32_t f = 0; f < s.body.m_iNumFaces; ++f) {
        uint32_t k[3];
        for (int n = 0; n < 3; ++n) s.body.GetEdgeParticles(f * 3 + n, &k[n], nullptr, kSearchCaller);
        const double* p0 = s.body.m_pParticles[k[0]].world;
        const double* p1 = s.body.m_pParticles[k[1]].world;
        const double* p2 = s.body.m_pParticles[k[2]].world;
        double m[3], minusM[3];
        rbgeo::FaceNormal(m, p0, p1, p2);
        rb::Scale(minusM, m, -1.0);
        const Box face = Box::Of(p0, p1, p2);
        // A corner's pushed point reaches the face's box only when the
        // corner lies within reach of it.
        const Box faceReach = rbgeo::Grown(face, reach);
        const rbgeo::PreparedTriangle prepared(p0, p1, p2);
        // Every segment ends at the centre: its side of the face measured once.
        const double centreSide = measureOnce ? prepared.Side(centre) : 0.0;
        // A crossing counts only within 0.1 of its corner, and a point
        // that near the crossing lies within 0.1 of the face's plane: a
        // corner twice that far from the plane cannot give a contact. Only
        // the report tells such crossings, so it has them all.
        const bool skipFar = measureOnce && !report;
        const double farSide = 0.2 * std::sqrt(crossing::DotOf(prepared.n, prepared.n));
        uint16_t meeting[ERigidBodyPhysics::kMaxCandidates];
        const uint32_t meetingCount = near.Meeting(faceReach, meeting);
        for (uint32_t m = 0; m < meetingCount; ++m) {
            const uint32_t at = meeting[m];
            const uint32_t c = near.index[at];
            const ERigidBodyTriangle& tri = near.Tri(at);
            // The corners whose pushed point's box meets the face's, as bits.
            const uint32_t meets = (s_AroundPushed[at][0].Meets(face) ? 1u : 0u) |
                                   (s_AroundPushed[at][1].Meets(face) ? 2u : 0u) |
                                   (s_AroundPushed[at][2].Meets(face) ? 4u : 0u);
            if (!meets) continue;
            for (int corner = 0; corner < 3; ++corner) {
                const double* q = corner == 0 ? tri.c0 : corner == 1 ? tri.c1 : tri.c2;
                const double* e = pushed[at][corner];
                double h[3], t = 0;
                if (!(meets >> corner & 1u)) continue;
                if (skipFar && std::fabs(prepared.Side(q)) > farSide) continue;
                const bool hit = measureOnce ? prepared.HitMeasured(e, centre, prepared.Side(e), centreSide, h, &t)
                                             : prepared.Hit(e, centre, h, &t);
                if (!hit) continue;
                const double toVertex = rb::Distance(h, q);
                if (report) {
                    Console.Print("VF2 ---1");
                    CollisionPrintf("dDistToVertex=%lf", toVertex);
                    CollisionPrintf("dist from x do punktu geometrii swiata=%lf", rb::Distance(centre, q));
                    CollisionPrintf("dist from x do punktu przeciecia=%lf", rb::Distance(centre, h));
                    if (rb::Distance(centre, q) < rb::Distance(centre, h))
                        Console.Print(
                            "---------------> ERROR: ALARM!!!! przeciecie I jest juz wewnatrz obiektu! ALARM");
                }
                if (toVertex > 0.1) continue;
                if (report) Console.Print("VF2 ---2");
                if (s.out.IsNear(h)) continue;
                if (report) Console.Print("VF2 ---3");
                s.out.VertexFace(tri.owner, h, minusM);
                if (report) CollisionPrintf("NK VF2-[%d], r=%lf, p=(%lf,%lf,%lf)", int(c), t, h[0], h[1], h[2]);
            }
        }
    }
}

// Edge against edge: a candidate edge through the fan of a body edge
// pushed out by 1.0 and the centre. The normal faces the centre.
// A face's three edges at a time: only the near candidates that meet
// one of their three fan boxes can pass an edge's box test.
void EdgesAgainstEdges(const ContactSearch& s) {
    const double* centre = s.centre;
    const rbgeo::NearCandidates& near = s.near;
    const bool measureOnce = s.measureOnce;
    const bool report = s.report;
    uint16_t meeting[ERigidBodyPhysics::kMaxCandidates], fanMeeting[ERigidBodyPhysics::kMaxCandidates];
    for (uint32_t first = 0; first < s.body.GetNumEdges(); first += 3) {
        struct Fan {
            double w[3], P[3], Q[3];
            Box box;
        } fans[3];
        for (uint32_t e = 0; e < 3; ++e) {
            uint32_t i, j;
            s.body.GetEdgeParticles(first + e, &i, &j, kSearchCaller);
            const double* P = s.body.m_pParticles[i].world;
            const double* Q = s.body.m_pParticles[j].world;
            Fan& fan = fans[e];
            rb::Sub(fan.w, Q, P);
            rb::Normalize(fan.w, fan.w);
            PushedAway(fan.P, P, centre);
            PushedAway(fan.Q, Q, centre);
            fan.box = Box::Of(fan.P, fan.Q, centre);
        }
        Box group = fans[0].box;
        for (const Fan& fan : {fans[1], fans[2]}) {
            group.Grow(fan.box.min);
            group.Grow(fan.box.max);
        }
        uint32_t meetingCount = 0;
        if (measureOnce) {
            meetingCount = near.Meeting(group, meeting);
        } else {
            for (uint32_t at = 0; at < near.count; ++at) meeting[meetingCount++] = uint16_t(at);
        }

        for (uint32_t e = 0; e < 3; ++e) {
            const uint32_t edge = first + e;
            const Fan& fan = fans[e];
            const double* w = fan.w;
            const rbgeo::PreparedTriangle fanTriangle(fan.P, fan.Q, centre);
            // A degenerate fan is pierced by no edge.
            if (fanTriangle.degenerate) continue;
            const uint32_t fanCount = near.Meeting(fan.box, meeting, meetingCount, fanMeeting);
            for (uint32_t m = 0; m < fanCount; ++m) {
                const ERigidBodyTriangle& tri = near.Tri(fanMeeting[m]);
                // Each corner ends two of the edges: its side of the fan measured once.
                // An edge whose ends are not strictly on opposite sides misses
                // (HitMeasured's first test): the edges that can cross, as bits.
                double side[3] = {};
                uint32_t across = 7;
                if (measureOnce) {
                    side[0] = fanTriangle.Side(tri.c0);
                    side[1] = fanTriangle.Side(tri.c1);
                    side[2] = fanTriangle.Side(tri.c2);
                    across = (-side[0] * side[1] > 0 ? 1u : 0u) | (-side[1] * side[2] > 0 ? 2u : 0u) |
                             (-side[2] * side[0] > 0 ? 4u : 0u);
                    if (!across) continue;
                }
                for (int k = 0; k < 3; ++k) {
                    if (!(across >> k & 1u)) continue;
                    const double* a = rbgeo::EdgeStart(tri, k);
                    const double* f = rbgeo::EdgeEnd(tri, k);
                    double h[3], t = 0;
                    const bool hit = measureOnce
                                         ? fanTriangle.HitMeasuredAcross(a, f, side[k], side[(k + 1) % 3], h, &t)
                                         : fanTriangle.Hit(a, f, h, &t);
                    if (!hit) continue;
                    if (report) Console.Print("EE ---1");
                    if (s.out.IsNear(h)) continue;
                    if (report) Console.Print("EE ---2");
                    double u[3], n[3], toH[3];
                    rb::Sub(u, f, a);
                    rb::Normalize(u, u);
                    rb::Cross(n, u, w);
                    rb::Normalize(n, n);
                    rb::Sub(toH, h, centre);
                    if (rb::Dot(toH, n) > 0) {
                        rb::Cross(n, w, u);
                        rb::Normalize(n, n);
                        s.out.EdgeEdge(tri.owner, h, n, w, u);
                    } else {
                        s.out.EdgeEdge(tri.owner, h, n, u, w);
                    }
                    if (report) CollisionPrintf("NK EE-[%d], r=%lf, p=(%lf,%lf,%lf)", int(edge), t, h[0], h[1], h[2]);
                }
            }
        }
    }
}

}   // namespace

void ERigidBodyPhysics::TestCollisions_NOWA_KONCEPJA(const ERigidBodyState* from, const ERigidBodyState* to,
                                                     uint8_t* found, ContactRaport* list, bool report) {
    if (report) {
        Console.Print(" ");
        Console.Print("TestCollisions_NOWA_KONCEPJA() ENTER...");
    }
    UpdateCollisionTriangles(from, to);
    if (found) *found = 0;
    if (!from || !to || !found || !list) return;
    ComputeParticlePositions(to);
    const double* centre = to->x;
    ContactWriter out(list, m_hConstructionObj);

    // Every box below lies within kReach of the particles or the centre: a
    // point pushed 1.0 out with 3.0 around it, a corner within 1.0 of such a
    // point, a fan through points pushed 1.0 out. The margin over 4.0 covers
    // the rounding of the pushes.
    constexpr double kReach = 4.01;
    Box body = rbgeo::ParticleBox(*this);
    body.Grow(centre);
    const rbgeo::NearCandidates near(*this, rbgeo::Grown(body, kReach));
    const ContactSearch search{*this, centre, near, out, rbgeo::s_bMeasureOnce, report};

    ParticlesAgainstWorldFaces(search);
    if (m_iNumParticles > 0) {
        WorldCornersAgainstBodyFaces(search, kReach);
        EdgesAgainstEdges(search);
    }

    if (report) {
        Console.Print("TestCollisions_NOWA_KONCEPCJA() left....");
        Console.Print(" ");
    }
    *found = out.AnyAdded() ? 1 : 0;
}

void ERigidBodyPhysics::TestCollisions(const ERigidBodyState* from, const ERigidBodyState* to, uint8_t* found,
                                       ContactRaport* list) {
    if (found) *found = 0;
    if (!from || !to || !list) return;
    UpdateCollisionTriangles(from, to);
    ComputeParticlePositions(to);
    list->iNumContacts = 0;
    ContactWriter out(list, m_hConstructionObj);
    const rbgeo::NearCandidates near(*this, rbgeo::ParticleBox(*this));

    // Body edges through world faces carry the world face's normal; world
    // edges through body faces the body face's normal reversed.
    rbgeo::VisitEdgeCrossings(*this, near, kSearchCaller, [&](const ERigidBodyTriangle& tri, const double* h) {
        if (!out.IsNear(h)) {
            double n[3];
            rb::Normalize(n, tri.normal);
            out.VertexFace(tri.owner, h, n);
        }
        return false;
    });
    rbgeo::VisitFaceCrossings(*this, near, kSearchCaller,
                              [&](const ERigidBodyTriangle& tri, const double* normal, const double* h) {
                                  if (!out.IsNear(h)) {
                                      double m[3];
                                      rb::Scale(m, normal, -1.0);
                                      out.VertexFace(tri.owner, h, m);
                                  }
                                  return false;
                              });
    if (found) *found = out.AnyAdded() ? 1 : 0;
}
