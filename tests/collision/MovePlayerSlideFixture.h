// Fixture levels for the slide movement, built in code from boxes and a few
// loose triangles, each owned by a real mesh object of the engine table. The
// level stands in for the collision manager: it hands out the triangles of the
// objects whose collision bit is on and whose triangles lie in a finder's box,
// and records the impulses and health changes the movement asks for. The
// benchmark uses the same levels.
#pragma once
#include "base/Geometry.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "game/CPlayer.h"
#include "tests/collision/ModelMeshes.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace slidetest {

// The player's two bodies, as the game core makes them: boxes around the body
// position, standing and crouching.
inline constexpr Vec3 kStandMin{-16, -59, -16}, kStandMax{16, 59, 16};
inline constexpr Vec3 kCrouchMin{-16, -24, -16}, kCrouchMax{16, 24, 16};

struct Impulse {
    HOBJECT object;
    Vec3 point, impulse;
};

class SlideLevel : public SlideNeighbours {
public:
    struct Finder {
        Vec3 min, max;
        bool live = true;
    };
    using Triangle = std::array<Vec3, 3>;
    // Triangles of one object, relative to its position, so a moved object
    // takes its triangles along.
    struct Solid {
        HOBJECT owner;
        std::vector<Triangle> local;
        Vec3 min, max;   // around the local triangles
    };

    // Every object is a real mesh object of one small file; its box is the
    // level's, its triangles the level hands out.
    SlideLevel() {
        MeshMgr.DeleteAll();
        WriteMeshFile("fixture.x");
        Engine.Reset();
        Player = CPlayer();
        Engine.m_fFrameTime = 0.02f;
    }
    ~SlideLevel() override {
        // Objects posing as another type are meshes underneath: the engine
        // destroys them as such.
        for (HOBJECT h : m_Retyped) h->m_nType = OT_MESH;
        Engine.Reset();
        MeshMgr.DeleteAll();
        Player = CPlayer();
        Engine.m_fFrameTime = 0;
    }
    SlideLevel(const SlideLevel&) = delete;
    SlideLevel& operator=(const SlideLevel&) = delete;

    // A mesh file of the level's data tree (named as the game names it), one
    // small triangle like every other.
    void WriteMeshFile(std::string name) const {
        std::replace(name.begin(), name.end(), '\\', '/');
        m_Tree.Write(name, coltest::kOneTriangleMesh);
    }

    // A mesh object at `position` whose mesh box is [boxMin, boxMax] around it,
    // with no triangles of its own yet.
    HOBJECT AddObject(const char* name, const Vec3& position, const Vec3& boxMin, const Vec3& boxMax,
                      uint32_t flags = OF_COLLIDE | OF_PLAYER_TRIANGLES, uint32_t flags2 = 0) {
        HOBJECT h = Engine.AddObjectFromFile(OT_MESH, "fixture.x", flags, flags2, &position, nullptr);
        if (!h) return nullptr;
        Engine.SetObjectName(h, name);
        auto* mesh = static_cast<EMesh*>(h->pObject);
        mesh->m_vMin = boxMin;
        mesh->m_vMax = boxMax;
        mesh->UpdateTransform();   // the world box around the level's box
        return h;
    }

    // A solid box from min to max in world space: its twelve face triangles,
    // normals outwards.
    HOBJECT AddBox(const char* name, const Vec3& min, const Vec3& max, uint32_t flags2 = 0) {
        const Vec3 centre = (min + max) * 0.5f;
        HOBJECT h = AddObject(name, centre, min - centre, max - centre, OF_COLLIDE | OF_PLAYER_TRIANGLES, flags2);
        AddBoxTriangles(h, min - centre, max - centre);
        return h;
    }

    // Loose world-space triangles owned by one object placed at the origin.
    HOBJECT AddTriangles(const char* name, const std::vector<Triangle>& world, int32_t type = OT_MESH) {
        Vec3 min = world.empty() ? Vec3{} : world[0][0], max = min;
        for (const Triangle& t : world)
            for (const Vec3& p : t) {
                min = Minimize(min, p);
                max = Maximize(max, p);
            }
        HOBJECT h = AddObject(name, Vec3{}, min, max);
        if (h && type != OT_MESH) {
            h->m_nType = type;   // only what the movement reads of it
            m_Retyped.push_back(h);
        }
        AddSolid(h, world);
        return h;
    }

    // A ramp rising along +x from height 0 at x0 to `height` at x1, across z0..z1,
    // closed by a wall at x1 and its two sides.
    HOBJECT AddRamp(const char* name, float x0, float x1, float z0, float z1, float height) {
        const Vec3 a{x0, 0, z0}, b{x0, 0, z1}, c{x1, height, z1}, d{x1, height, z0};
        const Vec3 e{x1, 0, z0}, f{x1, 0, z1};
        return AddTriangles(name, {{a, b, c}, {a, c, d}, {d, c, f}, {d, f, e}, {a, d, e}, {b, f, c}});
    }

    // The player's standing and crouching bodies, the standing one active at
    // `position` (flags 4), the crouching one inactive beside it (flags 128).
    HOBJECT AddPlayer(const Vec3& position) {
        HOBJECT stand = AddObject("hero", position, kStandMin, kStandMax, OF_COLLIDE, 0);
        HOBJECT crouch = AddObject("___zz", position, kCrouchMin, kCrouchMax, NOINTERSECT, 0);
        // The bodies are collision meshes like any other: the collection would
        // hand out their boxes were their collision bit not cleared.
        AddBoxTriangles(stand, kStandMin, kStandMax);
        AddBoxTriangles(crouch, kCrouchMin, kCrouchMax);
        stand->m_bPlayerBody = 1;
        Player.m_hStandingBody = stand;
        Player.m_hCrouchingBody = crouch;
        Player.m_hBody = stand;
        return stand;
    }

    // The twelve face triangles of a box, normals outwards.
    static std::vector<Triangle> BoxTriangles(const Vec3& min, const Vec3& max) {
        Vec3 corners[8];
        BoxCorners(min, max, corners);
        const Vec3 centre = (min + max) * 0.5f;
        std::vector<Triangle> out;
        for (const auto& t : kBoxTriangles) {
            Triangle tri{corners[t[0]], corners[t[1]], corners[t[2]]};
            const Vec3 n = Cross(tri[1] - tri[0], tri[2] - tri[0]);
            if (Dot(n, (tri[0] + tri[1] + tri[2]) * (1.0f / 3) - centre) < 0) std::swap(tri[1], tri[2]);
            out.push_back(tri);
        }
        return out;
    }

    void AddBoxTriangles(HOBJECT h, const Vec3& min, const Vec3& max) { AddSolid(h, BoxTriangles(min, max)); }

    void AddSolid(HOBJECT h, std::vector<Triangle> local) {
        Solid solid{h, std::move(local), {}, {}};
        if (!solid.local.empty()) solid.min = solid.max = solid.local[0][0];
        for (const Triangle& t : solid.local)
            for (const Vec3& p : t) {
                solid.min = Minimize(solid.min, p);
                solid.max = Maximize(solid.max, p);
            }
        m_Solids.push_back(std::move(solid));
    }

    void SetPushable(HOBJECT h) { m_Pushable.insert(h); }

    // --- the collision manager's side ---
    CollisionFinder* AddBoxFinder(const Vec3* min, const Vec3* max) override {
        if (!min || !max) return nullptr;
        m_Finders.push_back(std::make_unique<Finder>(Finder{*min, *max}));
        ++m_nFindersAdded;
        return reinterpret_cast<CollisionFinder*>(m_Finders.back().get());
    }
    void RemoveFinder(CollisionFinder* finder) override {
        if (!finder) return;
        reinterpret_cast<Finder*>(finder)->live = false;
        ++m_nFindersRemoved;
    }
    bool CollectTriangles(CollisionFinder* finder, unsigned* count, CollisionTriangle* buffer, unsigned max,
                          int mode) override {
        ++m_nCollects;
        m_nLastMode = mode;
        if (!finder || !count || !buffer) return false;
        const Finder& f = *reinterpret_cast<Finder*>(finder);
        if (!f.live) return false;
        const unsigned before = *count;
        for (const Solid& s : m_Solids) {
            if (s.owner && !(s.owner->m_nFlags & OF_COLLIDE)) continue;
            const Vec3 at = s.owner ? s.owner->m_vPosition : Vec3{};
            if (Outside(s.min + at, s.max + at, f)) continue;
            for (const Triangle& local : s.local) {
                CollisionTriangle t{};
                t.vA = local[0] + at;
                t.vB = local[1] + at;
                t.vC = local[2] + at;
                t.vAABBmin = Minimize(Minimize(t.vA, t.vB), t.vC);
                t.vAABBmax = Maximize(Maximize(t.vA, t.vB), t.vC);
                if (Outside(t.vAABBmin, t.vAABBmax, f)) continue;
                if (*count >= max) return *count > before;
                t.vNormal = Normalize(Cross(t.vB - t.vA, t.vC - t.vA));
                t.iTag = 0x5A5A;   // the collection never writes it: whatever was there stays
                t.hObject = s.owner;
                buffer[(*count)++] = t;
            }
        }
        return *count > before;
    }
    bool CollectTrianglesInBox(const Vec3* min, const Vec3* max, unsigned* count, CollisionTriangle* buffer,
                               unsigned capacity, int mode) override {
        ++m_nBoxCollects;
        CollisionFinder* f = AddBoxFinder(min, max);
        const bool any = CollectTriangles(f, count, buffer, capacity, mode);
        RemoveFinder(f);
        return any;
    }

    // --- the rigid bodies' and the player's side ---
    bool IsPushable(HOBJECT object) override { return m_Pushable.count(object) != 0; }
    void ApplyImpulseFloat(HOBJECT object, const Vec3* point, const Vec3* impulse) override {
        m_Impulses.push_back({object, *point, *impulse});
    }
    void HandleHealth(float change, bool flag) override {
        m_HealthChanges.push_back(change);
        m_bHealthFlag = m_bHealthFlag || flag;
    }

    // Boxes that only touch overlap, as in the collision manager.
    static bool Outside(const Vec3& min, const Vec3& max, const Finder& f) {
        return max.x < f.min.x || max.y < f.min.y || max.z < f.min.z || f.max.x < min.x || f.max.y < min.y ||
               f.max.z < min.z;
    }

    int LiveFinders() const {
        int n = 0;
        for (const auto& f : m_Finders) n += f->live ? 1 : 0;
        return n;
    }

    test::TempTree m_Tree;   // holds the objects' mesh file
    std::vector<Solid> m_Solids;
    std::vector<HOBJECT> m_Retyped;
    std::vector<std::unique_ptr<Finder>> m_Finders;
    std::set<HOBJECT> m_Pushable;
    std::vector<Impulse> m_Impulses;
    std::vector<float> m_HealthChanges;
    bool m_bHealthFlag = false;
    int m_nFindersAdded = 0, m_nFindersRemoved = 0, m_nCollects = 0, m_nBoxCollects = 0, m_nLastMode = -1;
};

// One frame of the player's physics step: ask the movement to go `step` further
// and place the body where it got to, as the game core does.
inline bool Step(EMovePlayerSlide& slide, HOBJECT body, const Vec3& step, bool* standing, bool force = true) {
    Vec3 target = body->m_vPosition + step;
    const bool moved = slide.MovePlayerSlide(body, &target, standing, force);
    Engine.SetObjectPosition(body, &target, false);
    return moved;
}

}  // namespace slidetest
