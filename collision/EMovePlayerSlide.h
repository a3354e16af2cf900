// EMovePlayerSlide: the player's body moving through the world as an axis-aligned
// box that sweeps against the collision triangles around it, slides along walls,
// climbs steps, frees itself when stuck and is hurt by flagged objects; plus the
// space and ground queries the player, multiplayer and the navigation ask.
//
// Everything works on one buffer of collision triangles gathered for a box-shaped
// region around the body (the region rule: a query needing space outside the
// region grows it and gathers again). Main thread only; no query may run inside
// another.
#pragma once
#include "collision/CollisionTriangle.h"
#include "collision/ECollisionMgr.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

// The result of one sweep of the box (SweepBox).
struct SlideSweepResult {
    bool collided = false;   // the straight move to the target would touch a triangle
    bool stuck = false;      // the box touches at the start and no part of the move is free
    Vec3 end{};              // where the box may be placed: the target or the furthest free point
    float fraction = 0;      // part of the move performed, a multiple of 1/16
    Vec3 normal{};           // the surface run into, facing back against the move; zero when stuck
};

// Removes the part of a move that goes into a plane; components left smaller
// than 0.1 become exactly 0. out may be move.
void ClipMoveAgainstPlane(const Vec3* move, const Vec3* normal, Vec3* out, float overbounce);

class EMovePlayerSlide {
public:
    static constexpr unsigned kMaxTriangles = 6000;     // the triangle buffer
    static constexpr unsigned kOverflowReserve = 50;    // overflow line when this few or fewer are left
    static constexpr int kMode = COLLECT_PLAYER;        // collection mode of the player movement
    static constexpr float kContinueSpeed = 145.0f;     // least speed of a continuation, units per second
    static constexpr float kTinyMove = 0.001f;          // shortest move made without force
    static constexpr float kStepHeight = 18.0f;         // step-up of the stepping pass, depth of its step-down
    static constexpr float kWalkable = 0.7f;            // least normal y of walkable ground
    static constexpr float kSideStep = 8.0f;            // side-step offset and its lift on walkable ground
    static constexpr int kBumpLimit = 3;                // sweeps of a slide
    static constexpr int kSideStepBumpLimit = 2;        // sweeps of a side-step slide
    static constexpr float kOvershootAllowance = 2.0f;  // over the wanted distance before a continuation
    static constexpr float kOvershootLength = 42.0f;    // least length of the overshoot re-slide
    static constexpr float kPushFactor = 170.0f;        // impulse on loose bodies per unit of push
    static constexpr float kHurtPerSecond = 50.0f;      // health cost of HURT_PLAYER
    static constexpr float kKillCost = 150.0f;          // health cost of KILL_PLAYER

    EMovePlayerSlide();
    virtual ~EMovePlayerSlide();
    EMovePlayerSlide(const EMovePlayerSlide&) = delete;
    EMovePlayerSlide& operator=(const EMovePlayerSlide&) = delete;

    // --- the move ---
    // Moves the body object towards *target, writing the reached position back
    // into *target; the object itself is placed by the caller (only a finished
    // continuation places it). *standing: the box one unit below the reached
    // position touches a collision triangle (not the same as walkable ground:
    // see IsOnGround). False when nothing was moved.
    bool MovePlayerSlide(HOBJECT object, Vec3* target, bool* standing, bool force);
    // Pushes the loose rigid bodies whose triangles touch the box at pos.
    bool PushRigidBodies(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, const Vec3* push);

    // --- space and ground queries ---
    // The object's box at pos touches nothing (the player's own bodies ignored).
    bool IsSpaceFree(HOBJECT object, const Vec3* pos);
    // The last full move ended on walkable ground (normal y >= 0.7).
    bool IsOnGround() const { return m_bOnGround; }
    // The object's box one unit below its position touches a collision triangle.
    bool HasGroundBelow(HOBJECT object);
    // The object's box moved from `from` to `to` touches something; m_hTouched
    // names what (null on false).
    bool TestBoxCollision(HOBJECT object, const Vec3* from, const Vec3* to);

    // --- the triangle cache ---
    void EnsureRegion(const Vec3* neededMin, const Vec3* neededMax);
    bool BoxTouchesTriangles(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);
    // The normal opposing dir most among the buffered triangles touching the box
    // at pos (gathers nothing); false and out untouched when none touches.
    bool FindContactNormal(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, const Vec3* dir, Vec3* out);
    bool FacingContact(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, Vec3* out, bool dump);
    HOBJECT SegmentHitsMesh(const Vec3* from, const Vec3* to);
    // Gives the box finder back (the region and buffer stay). The player's
    // saved-game loader calls it with true; that also drops a pending slide
    // continuation, which belongs to the world before the load.
    void ReleaseFinder(bool release);

    // Queries nothing in the game asks yet.
    bool HighestContactPoint(Vec3* out, const Vec3* boxMin, const Vec3* boxMax, const Vec3* start, const Vec3* end);
    HOBJECT TouchingSkinMesh(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);
    HOBJECT TouchingCharacter(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);
    bool TouchingOtherObject(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);

    // --- swept box ---
    bool SweptBoxHitsTriangles(const Vec3* start, const Vec3* end, const Vec3* boxMin, const Vec3* boxMax);
    // The triangle ABC touches the parallelepiped swept by one face of the box:
    // c[0..3] the face at the lower end along the axis, c[4..7] the same corners
    // at the other end.
    static bool TriangleInFaceSweepX(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3 corners[8]);
    static bool TriangleInFaceSweepY(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3 corners[8]);
    static bool TriangleInFaceSweepZ(const Vec3* a, const Vec3* b, const Vec3* c, const Vec3 corners[8]);

    // --- sweep and slide ---
    void SweepBox(const Vec3* start, const Vec3* target, const Vec3* boxMin, const Vec3* boxMax, bool wantNormal,
                  SlideSweepResult* result);
    void SlideBox(Vec3* pos, Vec3* move, const Vec3* boxMin, const Vec3* boxMax);

    // --- free-space search (pos: in the start, out the accepted candidate or
    // the start unchanged) ---
    void FindFreeSpaceNear(Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);
    void FindFreeSpaceWide(Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);
    void PushOutAlongNormals(Vec3* pos, const Vec3* boxMin, const Vec3* boxMax);

    // --- state, read directly by tests and diagnostics ---
    CollisionFinder* m_pFinder = nullptr;       // box finder on the region
    uint32_t m_iNumTriangles = 0;               // valid records at the front of the buffer
    CollisionTriangle* m_pTriangles = nullptr;  // kMaxTriangles records
    Vec3 m_vRegionMin{};                        // the gathered region
    Vec3 m_vRegionMax{};
    Vec3 m_vGroundNormal{0, 1, 0};              // the ground under the player
    bool m_bOnGround = true;                    // the last full move ended on walkable ground
    bool m_bContinuing = false;                 // a slide continuation is pending
    Vec3 m_vContinueDir{};                      // its unit direction
    float m_fContinueRemaining = 0;             // and the distance still to travel
    HOBJECT m_hTouched = nullptr;               // owner of the triangle the last swept test examined
    int m_iBumpLimit = kBumpLimit;              // sweeps a slide makes at most

private:
    // Places the finder on the region and refills the buffer from scratch.
    void GatherRegion();
    // Makes the region exactly [min, max] and fills the buffer for it with a
    // temporary finder; m_pFinder stays where it was.
    void GatherBox(const Vec3& min, const Vec3& max);
    bool AcceptCandidate(const Vec3& start, const Vec3& candidate, const Vec3* boxMin, const Vec3* boxMax);
    void GroundProbe(const Vec3& at, const Vec3* boxMin, const Vec3* boxMax);
    bool IsPushable(HOBJECT object);
    void HurtAndKill(const Vec3& hurtMin, const Vec3& hurtMax);

    // The phases of MovePlayerSlide, in the order it runs them.
    bool ContinueSlide(HOBJECT object, Vec3* target, bool* standing);
    void GatherAroundMove(const Vec3& start, const Vec3& end, const Vec3* boxMin, const Vec3* boxMax);
    bool FreeStuckStart(Vec3* start, const Vec3* boxMin, const Vec3* boxMax);
    void PushAhead(const Vec3& start, const Vec3& end, const Vec3* boxMin, const Vec3* boxMax);
    Vec3 LevelOrSteppingPass(const Vec3& start, const Vec3& move, const Vec3* boxMin, const Vec3* boxMax);
    Vec3 SideStepAroundCorner(const Vec3& reached, const Vec3& wantedEnd, const Vec3* boxMin, const Vec3* boxMax);
    Vec3 SpreadOvershoot(const Vec3& start, const Vec3& move, const Vec3& reached, const Vec3* boxMin,
                         const Vec3* boxMax);
    bool SettleOnGround(const Vec3& reached, const Vec3* boxMin, const Vec3* boxMax);
    void HurtOnTheWay(const Vec3& reached, const Vec3& move, const Vec3* boxMin, const Vec3* boxMax);
    void ClearTags();
    // The first buffered triangle touching the box at pos that `accept` takes,
    // after the region is made to cover the box; null when none.
    template <class Accept>
    const CollisionTriangle* FirstTouching(const Vec3* pos, const Vec3* boxMin, const Vec3* boxMax, Accept accept);
};

extern EMovePlayerSlide MovePlayerSlide;
