// A body's candidate triangles of the world and the collision tests run on
// them: the motion test of the bisection, the push-out normal, shots through
// the body, and the stateless geometry the collision code offers.
#include "physics/ERigidBodyPhysics.h"

#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "engine/ObjectFlags.h"
#include "physics/ERigidBodyRagDoll.h"
#include "physics/ERigidBodySimulation.h"
#include "physics/RigidBodyCollisionGeometry.h"
#include "physics/RigidBodyMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using rbgeo::Box;

namespace {

bool CarriesRigidBody(HOBJECT h) { return h && (h->pPhysicsBody || h->pPhysicsBody2); }

bool IsPlayerObject(HOBJECT h) {
    return h && (h == GameView.playerBody || h == GameView.playerStandingBody || h == GameView.playerCrouchingBody);
}

// The local box placed at a position, as floats.
void PlaceBox(const double x[3], const double localMin[3], const double localMax[3], Vec3* min, Vec3* max) {
    *min = Vec3{float(x[0] + localMin[0]), float(x[1] + localMin[1]), float(x[2] + localMin[2])};
    *max = Vec3{float(x[0] + localMax[0]), float(x[1] + localMax[1]), float(x[2] + localMax[2])};
}

// A collision manager triangle widened into a candidate, every field written.
void Widen(const CollisionTriangle& t, ERigidBodyTriangle& out) {
    const auto set = [](double to[3], const Vec3& from) { rb::Set(to, from.x, from.y, from.z); };
    set(out.c0, t.vA);
    set(out.c1, t.vB);
    set(out.c2, t.vC);
    set(out.normal, t.vNormal);
    set(out.boxMin, t.vAABBmin);
    set(out.boxMax, t.vAABBmax);
    out.owner = t.hObject;
    out.edgeFlags = 0;
}

// Says what a body edge or face met, for the collision test's report.
void ReportCollision(HOBJECT owner, bool faceHit) {
    ERigidBodyPhysics* body = nullptr;
    if (RigidBodySimulation.GetPhysics(owner, &body) && body) {
        for (uint32_t i = 0; i < RigidBodySimulation.m_iNumSlots && i < ERigidBodySimulation::kMaxSlots; ++i)
            if (RigidBodySimulation.m_Slots[i].pBody == body)
                CollisionPrintf(faceHit ? "IsCollision(): KOLIZJA z fizyka body: %d"
                                         : "IsCollision(): kolizja z fizyka body: %d",
                                 int(i));
        return;
    }
    CollisionPrintf("%f, IsCollision(): kolizja z obiektem BEZ fizyki", double(Engine.TotalTime()));
    if (owner && owner->m_nType == OT_MESH) CollisionPrintf("   obiekt: %s", owner->m_szFileName);
}

}   // namespace

// ---- particles and edges -------------------------------------------------------

void ERigidBodyPhysics::ComputeParticlePositions(const ERigidBodyState* state) {
    if (!state || !m_pParticles) return;
    for (uint32_t i = 0; i < m_iNumParticles; ++i) {
        RigidBodyParticle& p = m_pParticles[i];
        rb::MulMatVec(p.world, state->R, p.body);
        rb::Add(p.world, p.world, state->x);
    }
}

void ERigidBodyPhysics::GetEdgeParticlesChecked(uint32_t edge, uint32_t* first, uint32_t* second,
                                                const char* caller) const {
    // Each face gives its edges 0-1, 1-2 and 2-0: the second end of a face's
    // last edge is its first corner.
    const uint32_t secondAt = (edge + 1) % 3 == 0 ? edge - 2 : edge + 1;
    uint32_t i = m_pFaces && edge < GetNumEdges() ? m_pFaces[edge] : m_iNumParticles;
    uint32_t j = m_pFaces && edge < GetNumEdges() ? m_pFaces[secondAt] : m_iNumParticles;
    // A damaged body: the edge is tested with a particle that exists. The
    // second end takes particle 1, or the only particle of a one-particle body.
    const uint32_t last = m_iNumParticles > 0 ? m_iNumParticles - 1 : 0;
    if (i >= m_iNumParticles) {
        CollisionPrintf("ERROR in %s: iP>=m_iNumParticles", caller ? caller : "ERigidBodyPhysics");
        i = 0;
    }
    if (j >= m_iNumParticles) {
        CollisionPrintf("ERROR in %s: jP>=m_iNumParticles", caller ? caller : "ERigidBodyPhysics");
        j = std::min<uint32_t>(1, last);
    }
    if (first) *first = i;
    if (second) *second = j;
}

// ---- the candidate triangles ----------------------------------------------------

void ERigidBodyPhysics::GatherCollisionTriangles(const ERigidBodyState* from, const ERigidBodyState* to, bool reset) {
    if (m_Params.disableAllCollisions) {
        m_iNumTrojkaty = 0;
        return;
    }
    if (!from || !to) return;

    // The body's own construction mesh must not hand its triangles to itself:
    // its collision bit is off while the manager collects.
    uint32_t savedFlags = 0;
    Engine.GetObjectFlags(m_hConstructionObj, &savedFlags);
    Engine.SetObjectFlags(m_hConstructionObj, 0, OF_COLLIDE);

    Vec3 fromMin, fromMax, toMin, toMax;
    PlaceBox(from->x, m_vLocalBoxMin, m_vLocalBoxMax, &fromMin, &fromMax);
    PlaceBox(to->x, m_vLocalBoxMin, m_vLocalBoxMax, &toMin, &toMax);
    if (reset) {
        m_vGatherMin = fromMin;
        m_vGatherMax = fromMax;
    } else {
        m_vGatherMin = Minimize(m_vGatherMin, fromMin);
        m_vGatherMax = Maximize(m_vGatherMax, fromMax);
    }
    m_vGatherMin = Minimize(m_vGatherMin, toMin);
    m_vGatherMax = Maximize(m_vGatherMax, toMax);
    if (reset) {
        m_vGatherMin = m_vGatherMin - Vec3{4, 4, 4};
        m_vGatherMax = m_vGatherMax + Vec3{4, 4, 4};
    }

    const CollisionTriangle* source = nullptr;
    uint32_t sourceCount = 0;
    if (m_bRagDollPart && m_pRagDoll) {
        source = m_pRagDoll->GetTriangles(&sourceCount);
    } else {
        if (m_pFinder) CollisionMgr.UpdateBoxFinder(m_pFinder, &m_vGatherMin, &m_vGatherMax);
        else m_pFinder = CollisionMgr.AddBoxFinder(&m_vGatherMin, &m_vGatherMax);
        RigidBodySimulation.m_iNumTriangles = 0;
        CollisionMgr.CollectTriangles(m_pFinder, &RigidBodySimulation.m_iNumTriangles, RigidBodySimulation.m_Triangles,
                                      ERigidBodySimulation::kMaxTriangles, COLLECT_RIGID_BODY);
        source = RigidBodySimulation.m_Triangles;
        sourceCount = RigidBodySimulation.m_iNumTriangles;
    }

    Engine.SetObjectFlags(m_hConstructionObj, savedFlags, 0xFFFFFFFFu);

    // Exclusion names are looked up once per construction or load; a name that
    // finds nothing now is not tried again.
    if (m_bExcludedPending) {
        m_bExcludedPending = 0;
        for (int n = 0; n < RigidBodyPhysicsParams::kDisableList; ++n) {
            char name[sizeof m_Params.szDisableCollisionWith[0] + 1] = {};
            std::memcpy(name, m_Params.szDisableCollisionWith[n], sizeof m_Params.szDisableCollisionWith[n]);
            if (!name[0]) continue;
            HOBJECT h = Engine.FindObject(name, false);
            if (h && m_iNumExcluded < kMaxExcluded) m_hExcluded[m_iNumExcluded++] = h;
        }
    }

    m_iNumTrojkaty = 0;
    if (!m_pTrojkaty || !source) return;
    const Box gather{{m_vGatherMin.x, m_vGatherMin.y, m_vGatherMin.z}, {m_vGatherMax.x, m_vGatherMax.y, m_vGatherMax.z}};
    const uint32_t count = std::min<uint32_t>(sourceCount, kMaxCandidates);
    for (uint32_t i = 0; i < count; ++i) {
        const CollisionTriangle& t = source[i];
        const HOBJECT owner = t.hObject;
        if (std::find(m_hExcluded, m_hExcluded + m_iNumExcluded, owner) != m_hExcluded + m_iNumExcluded) continue;
        // Grenades and thrown items pass through the player; thrown items also
        // through every other rigid body.
        if ((m_Params.bAsSphere || m_Params.bAsBox) && IsPlayerObject(owner)) continue;
        if (m_Params.bAsBox && CarriesRigidBody(owner)) continue;
        const double tMin[3] = {t.vAABBmin.x, t.vAABBmin.y, t.vAABBmin.z};
        const double tMax[3] = {t.vAABBmax.x, t.vAABBmax.y, t.vAABBmax.z};
        if (!gather.Overlaps(tMin, tMax)) continue;
        if (IsBezierMoving(owner)) continue;
        Widen(t, m_pTrojkaty[m_iNumTrojkaty++]);
    }
}

void ERigidBodyPhysics::UpdateCollisionTriangles(const ERigidBodyState* from, const ERigidBodyState* to) {
    if (!from || !to) return;
    Vec3 fromMin, fromMax, toMin, toMax;
    PlaceBox(from->x, m_vLocalBoxMin, m_vLocalBoxMax, &fromMin, &fromMax);
    PlaceBox(to->x, m_vLocalBoxMin, m_vLocalBoxMax, &toMin, &toMax);
    const Vec3 min = Minimize(fromMin, toMin) - Vec3{1, 1, 1};
    const Vec3 max = Maximize(fromMax, toMax) + Vec3{1, 1, 1};
    const bool inside = min.x > m_vGatherMin.x && min.y > m_vGatherMin.y && min.z > m_vGatherMin.z &&
                        max.x < m_vGatherMax.x && max.y < m_vGatherMax.y && max.z < m_vGatherMax.z;
    if (!inside) GatherCollisionTriangles(from, to, false);
}

// ---- the collision tests ----------------------------------------------------------

bool ERigidBodyPhysics::IsCollision(const ERigidBodyState* from, const ERigidBodyState* to, bool report) {
    if (!from || !to) return false;
    UpdateCollisionTriangles(from, to);
    ComputeParticlePositions(to);
    // Resting bodies meet the same candidate at the same edge test after
    // test; only the report needs the first crossing in walk order.
    if (s_bTryLastCrossing && !report && LastCrossingHolds(from->x, to->x)) return true;
    const auto remember = [this](CrossingKind kind, uint32_t element, const ERigidBodyTriangle& t) {
        m_LastCrossingKind = kind;
        m_uLastCrossingElement = element;
        m_uLastCrossingCandidate = uint32_t(&t - m_pTrojkaty);
    };

    // Only candidates within the path's box or the body's can pass a test.
    const Box path = Box::Of(from->x, to->x);
    Box reach = rbgeo::ParticleBox(*this);
    reach.Grow(path.min);
    reach.Grow(path.max);
    const rbgeo::NearCandidates near(*this, reach);

    // The path of the body's position. A motion to the same state has no path
    // and crosses nothing.
    uint16_t meeting[kMaxCandidates];
    const uint32_t onPath = near.Meeting(path, meeting);
    for (uint32_t m = 0; m < onPath; ++m) {
        const uint32_t k = meeting[m];
        if (near.Hit(k, from->x, to->x, nullptr, nullptr)) {
            remember(CrossingKind::kPath, 0, near.Tri(k));
            return true;
        }
    }
    // At the end state: a body edge piercing a candidate, or a candidate edge
    // piercing a body face.
    const char* caller = "ERigidBodyPhysics::TestCollisions()";
    if (s_bPairEdges && !report && EdgePairsReady()) {
        for (const auto& [lead, twin] : m_EdgePairs) {
            uint32_t i, j;
            GetEdgeParticles(lead, &i, &j, caller);
            const double* a = m_pParticles[i].world;
            const double* b = m_pParticles[j].world;
            const Box box = Box::Of(a, b);
            const double* twinA = nullptr;
            const double* twinB = nullptr;
            if (twin != kNoTwin) {
                GetEdgeParticles(twin, &i, &j, caller);
                twinA = m_pParticles[i].world;
                twinB = m_pParticles[j].world;
            }
            const uint32_t meetingCount = near.Meeting(box, meeting);
            for (uint32_t m = 0; m < meetingCount; ++m) {
                const uint32_t k = meeting[m];
                const ERigidBodyTriangle& t = near.Tri(k);
                double point[3];
                if (near.Hit(k, a, b, point, nullptr)) {
                    remember(CrossingKind::kEdge, lead, t);
                    return true;
                }
                if (twinA && near.Hit(k, twinA, twinB, point, nullptr)) {
                    remember(CrossingKind::kEdge, twin, t);
                    return true;
                }
            }
        }
    } else if (rbgeo::VisitEdgeCrossings(*this, near, caller,
                                         [&](const ERigidBodyTriangle& t, const double*, uint32_t edge) {
                                             if (report) ReportCollision(t.owner, false);
                                             remember(CrossingKind::kEdge, edge, t);
                                             return true;
                                         })) {
        return true;
    }
    return rbgeo::VisitFaceCrossings(
        *this, near, caller, [&](const ERigidBodyTriangle& t, const double*, const double*, uint32_t face) {
            if (report) ReportCollision(t.owner, true);
            remember(CrossingKind::kFace, face, t);
            return true;
        });
}

bool ERigidBodyPhysics::EdgePairsReady() {
    if (m_iNumParticles == 0 || !m_pFaces || !m_pParticles) return false;
    const uint32_t edges = GetNumEdges();
    for (uint32_t e = 0; e < edges; ++e)
        if (m_pFaces[e] >= m_iNumParticles) return false;
    // An edge box is the same either way round only for ends that are numbers.
    for (uint32_t i = 0; i < m_iNumParticles; ++i)
        for (double c : m_pParticles[i].world)
            if (std::isnan(c)) return false;
    if (m_EdgePairFaces.size() == edges && std::equal(m_EdgePairFaces.begin(), m_EdgePairFaces.end(), m_pFaces))
        return true;

    m_EdgePairFaces.assign(m_pFaces, m_pFaces + edges);
    m_EdgePairs.clear();
    std::vector<bool> taken(edges, false);
    const auto ends = [this](uint32_t e) {
        uint32_t i, j;
        GetEdgeParticles(e, &i, &j, nullptr);
        return std::make_pair(std::min(i, j), std::max(i, j));
    };
    for (uint32_t e = 0; e < edges; ++e) {
        if (taken[e]) continue;
        taken[e] = true;
        uint32_t twin = kNoTwin;
        for (uint32_t f = e + 1; f < edges && twin == kNoTwin; ++f)
            if (!taken[f] && ends(f) == ends(e)) {
                twin = f;
                taken[f] = true;
            }
        m_EdgePairs.emplace_back(e, twin);
    }
    return true;
}

bool ERigidBodyPhysics::LastCrossingHolds(const double from[3], const double to[3]) const {
    if (m_LastCrossingKind == CrossingKind::kNone || !m_pTrojkaty || !m_pParticles ||
        m_uLastCrossingCandidate >= std::min(m_iNumTrojkaty, kMaxCandidates))
        return false;
    const ERigidBodyTriangle& t = m_pTrojkaty[m_uLastCrossingCandidate];
    // Each test's boxes lie within the reach the walks cull by, so a candidate
    // that passes one here is one the walks look at too.
    if (m_LastCrossingKind == CrossingKind::kPath)
        return Box::Of(from, to).Overlaps(t) && rbgeo::SegmentHit(from, to, t.c0, t.c1, t.c2, nullptr, nullptr);

    // The particles of the edge or face; a damaged body's edges are left to
    // the walks, which say what is wrong with them.
    const uint32_t first = m_LastCrossingKind == CrossingKind::kEdge ? m_uLastCrossingElement
                                                                      : m_uLastCrossingElement * 3;
    if (!m_pFaces || first >= GetNumEdges() || first / 3 >= m_iNumFaces) return false;
    const uint32_t face = first / 3 * 3;
    uint32_t corner[3];
    for (uint32_t n = 0; n < 3; ++n) {
        corner[n] = m_pFaces[face + n];
        if (corner[n] >= m_iNumParticles) return false;
    }
    double point[3];
    if (m_LastCrossingKind == CrossingKind::kEdge) {
        // Edge e runs from its corner to the face's next one (the last back to the first).
        const double* a = m_pParticles[corner[first % 3]].world;
        const double* b = m_pParticles[corner[(first + 1) % 3]].world;
        return Box::Of(a, b).Overlaps(t) && rbgeo::SegmentHit(a, b, t.c0, t.c1, t.c2, point, nullptr);
    }
    const double* p0 = m_pParticles[corner[0]].world;
    const double* p1 = m_pParticles[corner[1]].world;
    const double* p2 = m_pParticles[corner[2]].world;
    if (!Box::Of(p0, p1, p2).Overlaps(t)) return false;
    const rbgeo::PreparedTriangle prepared(p0, p1, p2);
    const double side[3] = {prepared.Side(t.c0), prepared.Side(t.c1), prepared.Side(t.c2)};
    for (int edge = 0; edge < 3; ++edge) {
        const double* s = rbgeo::EdgeStart(t, edge);
        const double* e = rbgeo::EdgeEnd(t, edge);
        if (rbgeo::s_bMeasureOnce ? prepared.HitMeasured(s, e, side[edge], side[(edge + 1) % 3], point, nullptr)
                                  : prepared.Hit(s, e, point, nullptr))
            return true;
    }
    return false;
}

bool ERigidBodyPhysics::Get_First_Collision_Normal(const ERigidBodyState* state, double outNormal[3], bool report) {
    if (report) Console.Print("Get_First_Collision_Normal START");
    if (!state) return false;
    UpdateCollisionTriangles(state, state);
    ComputeParticlePositions(state);
    const char* caller = "ERigidBodyPhysics::Get_First_Collision_Normal()";
    const rbgeo::NearCandidates near(*this, rbgeo::ParticleBox(*this));

    // The first crossing in enumeration order wins, not the deepest: a body
    // edge gives the candidate's normal, a candidate edge the face's reversed.
    const bool found =
        rbgeo::VisitEdgeCrossings(*this, near, caller,
                                  [&](const ERigidBodyTriangle& t, const double*) {
                                      if (outNormal) rb::Copy(outNormal, t.normal);
                                      return true;
                                  }) ||
        rbgeo::VisitFaceCrossings(*this, near, caller, [&](const ERigidBodyTriangle&, const double* normal, const double*) {
            if (outNormal) rb::Scale(outNormal, normal, -1.0);
            return true;
        });
    if (found) return true;
    if (report) {
        Console.Print("Get_First_Collision_Normal left.....");
        Console.Print(" ");
    }
    return false;
}

void ERigidBodyPhysics::ApplySegmentImpulse(const double start[3], const double end[3], const double impulse[3]) {
    if (!m_bConstructed || m_iNumParticles == 0 || !m_pParticles || !start || !end || !impulse) return;
    bool found = false;
    double best = 0;
    double bestPoint[3] = {};
    for (uint32_t f = 0; f < m_iNumFaces; ++f) {
        double corner[3][3];
        for (int n = 0; n < 3; ++n) {
            uint32_t k;
            GetEdgeParticles(f * 3 + n, &k, nullptr, "ERigidBodyPhysics::ApplySegmentImpulse()");
            rb::MulMatVec(corner[n], m_State.R, m_pParticles[k].body);
            rb::Add(corner[n], corner[n], m_State.x);
        }
        double point[3], t = 0;
        if (!rbgeo::SegmentHit(start, end, corner[0], corner[1], corner[2], point, &t)) continue;
        if (!found || t < best) {
            found = true;
            best = t;
            rb::Copy(bestPoint, point);
        }
    }
    if (found) ApplyImpulse(bestPoint, impulse);
}

void ERigidBodyPhysics::WakeTouchedBodies(const ERigidBodyState* from, const ERigidBodyState* to) {
    if (!from || !to) return;
    UpdateCollisionTriangles(from, to);
    // The simulation follows the owner's handles and refuses stale ones.
    for (uint32_t c = 0; c < m_iNumTrojkaty; ++c) {
        ERigidBodyPhysics* body = nullptr;
        if (RigidBodySimulation.GetPhysics(m_pTrojkaty[c].owner, &body) && body) body->WakeUpSilent();
    }
}

// ---- shared edges -----------------------------------------------------------------

bool ERigidBodyPhysics::IsSharedEdge(const double a[3], const double b[3], const double normal[3],
                                     uint32_t skip) const {
    constexpr double kSame = 0.00001;
    for (uint32_t c = 0; c < m_iNumTrojkaty; ++c) {
        if (c == skip) continue;
        const ERigidBodyTriangle& t = m_pTrojkaty[c];
        if (rb::Dot(t.normal, normal) < 0.99) continue;
        for (int edge = 0; edge < 3; ++edge) {
            const double* s = rbgeo::EdgeStart(t, edge);
            const double* f = rbgeo::EdgeEnd(t, edge);
            if ((rb::Distance(a, s) < kSame && rb::Distance(b, f) < kSame) ||
                (rb::Distance(b, s) < kSame && rb::Distance(a, f) < kSame))
                return true;
        }
    }
    return false;
}

void ERigidBodyPhysics::FlagSharedEdges() {
    for (uint32_t c = 0; c < m_iNumTrojkaty; ++c) {
        ERigidBodyTriangle& t = m_pTrojkaty[c];
        for (int edge = 0; edge < 3; ++edge)
            if (IsSharedEdge(rbgeo::EdgeStart(t, edge), rbgeo::EdgeEnd(t, edge), t.normal, c))
                t.edgeFlags |= 1u << edge;
    }
}

// ---- stateless geometry -------------------------------------------------------------

double PointSegmentDistance(const double point[3], const double start[3], const double end[3], double outClosest[3]) {
    double d[3], r[3], closest[3];
    rb::Sub(d, end, start);
    rb::Sub(r, point, start);
    const double len2 = rb::Dot(d, d);
    const double t = (len2 > -1e-8 && len2 < 1e-8) ? 0.0 : rb::Dot(r, d) / len2;
    if (t <= 0) rb::Copy(closest, start);
    else if (t >= 1) rb::Copy(closest, end);
    else rb::Set(closest, start[0] + t * d[0], start[1] + t * d[1], start[2] + t * d[2]);
    if (outClosest) rb::Copy(outClosest, closest);
    return rb::Distance(point, closest);
}

double NearestTriangleEdge(const double a[3], const double b[3], const double c[3], const double point[3],
                           int* outIndex, bool report) {
    const double lens[3] = {PointSegmentDistance(point, a, b), PointSegmentDistance(point, b, c),
                            PointSegmentDistance(point, c, a)};
    if (report) CollisionPrintf("   dLens: %lf, %lf, %lf", lens[0], lens[1], lens[2]);
    int index = 0;
    for (int i = 1; i < 3; ++i)
        if (lens[i] < lens[index]) index = i;
    if (outIndex) *outIndex = lens[index] > 0.03 ? -1 : index;
    return lens[index];
}

void QuaternionMultiplyDouble(double out[4], const double a[4], const double b[4]) {
    if (!out || !a || !b) return;
    const double xa = a[0], ya = a[1], za = a[2], wa = a[3];
    const double xb = b[0], yb = b[1], zb = b[2], wb = b[3];
    out[0] = wa * xb + xa * wb + ya * zb - za * yb;
    out[1] = wa * yb - xa * zb + ya * wb + za * xb;
    out[2] = wa * zb + xa * yb - ya * xb + za * wb;
    out[3] = wa * wb - xa * xb - ya * yb - za * zb;
}

namespace {

// Where two points moving linearly over s in [0, 1] come closest: s, clamped
// to the interval; false in the degenerate case (they keep their separation),
// where the nearer of the start and end positions is taken.
bool ClosestApproach(const double P0[3], const double P1[3], const double Q0[3], const double Q1[3], double* s) {
    double dp[3], dq[3], d[3], u[3];
    rb::Sub(dp, P1, P0);
    rb::Sub(dq, Q1, Q0);
    rb::Sub(d, dp, dq);
    rb::Sub(u, P0, Q0);
    const double D = rb::Dot(d, d);
    if (D > -1e-8 && D < 1e-8) {
        *s = rb::Distance(P0, Q0) < rb::Distance(P1, Q1) ? 0.0 : 1.0;
        return false;
    }
    *s = std::clamp(-rb::Dot(d, u) / D, 0.0, 1.0);
    return true;
}

void Along(double out[3], const double a[3], const double b[3], double s) {
    if (s <= 0) rb::Copy(out, a);
    else if (s >= 1) rb::Copy(out, b);
    else rb::Set(out, a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), a[2] + s * (b[2] - a[2]));
}

}   // namespace

void ClosestApproachPoints(const double P0[3], const double P1[3], const double Q0[3], const double Q1[3],
                           double outP[3], double outQ[3]) {
    double s;
    ClosestApproach(P0, P1, Q0, Q1, &s);
    if (outP) Along(outP, P0, P1, s);
    if (outQ) Along(outQ, Q0, Q1, s);
}

bool ClosestApproachDistance(const double P0[3], const double P1[3], const double Q0[3], const double Q1[3],
                             double* outDistance, double outMidpoint[3]) {
    double s;
    ClosestApproach(P0, P1, Q0, Q1, &s);
    double p[3], q[3];
    Along(p, P0, P1, s);
    Along(q, Q0, Q1, s);
    if (outDistance) *outDistance = rb::Distance(p, q);
    if (outMidpoint && s > 0 && s < 1) rb::Set(outMidpoint, (p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2);
    return true;
}

void PointTriangleDistance(const double point[3], const double a[3], const double b[3], const double c[3],
                           double* outDistance) {
    if (!point || !a || !b || !c || !outDistance) return;
    double d = std::min({rb::Distance(point, a), rb::Distance(point, b), rb::Distance(point, c),
                         PointSegmentDistance(point, a, b), PointSegmentDistance(point, b, c),
                         PointSegmentDistance(point, c, a)});
    // The foot of the perpendicular, when it falls inside the triangle.
    double n[3];
    rbgeo::FaceNormal(n, a, b, c);
    double start[3], end[3], hit[3];
    rb::Copy(start, point);
    rb::AddScaled(start, n, -(d + 10));
    rb::Copy(end, point);
    rb::AddScaled(end, n, d + 10);
    if (rbgeo::SegmentHit(start, end, a, b, c, hit, nullptr)) d = std::min(d, rb::Distance(point, hit));
    *outDistance = d;
}

// The merge test of the contact searches.
bool IsNearExistingContact(bool anyAdded, const ContactRaport* list, const double point[3]) {
    if (!anyAdded || !list || !point) return false;
    const uint32_t count = std::min(list->iNumContacts, ContactRaport::kMaxContacts);
    for (uint32_t i = 0; i < count; ++i) {
        // rb::Distance's square, the same sum. The root is rounded correctly
        // and never decreases: below 2 it is below 1.5, from 2.25 on it is
        // not; only between the two is it taken.
        const double* q = list->Contacts[i].p;
        const double d[3] = {q[0] - point[0], q[1] - point[1], q[2] - point[2]};
        const double squared = rb::Dot(d, d);
        if (squared < 2.0) return true;
        if (squared >= 2.25) continue;
        if (std::sqrt(squared) < 1.5) return true;
    }
    return false;
}
