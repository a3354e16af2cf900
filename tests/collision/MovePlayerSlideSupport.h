// The slide movement's tests on small real collision worlds: boxes, ramps and
// loose triangles made as static meshes of the engine table, which registers
// them with the collision manager, and the player's two bodies. The player's
// health and real rigid bodies take what the movement hands them.
#pragma once
#include "collision/EMovePlayerSlide.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "physics/ERigidBodySimulation.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace slidetest {

// The player's two bodies, as the game core makes them: boxes around the body
// position, standing and crouching.
inline constexpr Vec3 kStandMin{-16, -59, -16}, kStandMax{16, 59, 16};
inline constexpr Vec3 kCrouchMin{-16, -24, -16}, kCrouchMax{16, 24, 16};
inline constexpr Vec3 kSmallMin{-8, -8, -8}, kSmallMax{8, 8, 8};

using Triangle = std::array<Vec3, 3>;

class SlideWorld : public coltest::CollisionScene {
public:
    // The scene brings every global back to its start, before and after.
    SlideWorld() {
        MainGame.SetWorldFrame(300);   // past the frames that hold health changes back
        EngineTestAccess::FrameTime() = 0.02f;
    }

    // A solid box from min to max in world space, named, with these second flags.
    HOBJECT AddBox(const char* name, const Vec3& min, const Vec3& max, uint32_t flags2 = 0) {
        const Vec3 centre = (min + max) * 0.5f;
        const std::string model = NextModel();
        coltest::MakeBox(model, min - centre, max - centre);
        return Named(AddMesh(model.c_str(), centre, OF_COLLIDE | OF_PLAYER_TRIANGLES, flags2), name);
    }

    // Loose world-space triangles owned by one mesh placed at the origin; with
    // `flags` lacking OF_PLAYER_TRIANGLES the player meets its box instead.
    HOBJECT AddTriangles(const char* name, const std::vector<Triangle>& world,
                         uint32_t flags = OF_COLLIDE | OF_PLAYER_TRIANGLES) {
        std::vector<Vec3> vertices;
        std::vector<coltest::Face> faces;
        for (const Triangle& t : world) {
            const uint32_t first = uint32_t(vertices.size());
            faces.push_back({first, first + 1, first + 2});
            vertices.insert(vertices.end(), t.begin(), t.end());
        }
        const std::string model = NextModel();
        coltest::MakeModel(model, vertices, faces);
        return Named(AddMesh(model.c_str(), Vec3{}, flags), name);
    }

    // A ramp rising along +x from height 0 at x0 to `height` at x1, across
    // z0..z1, closed by a wall at x1 and its two sides.
    HOBJECT AddRamp(const char* name, float x0, float x1, float z0, float z1, float height) {
        const Vec3 a{x0, 0, z0}, b{x0, 0, z1}, c{x1, height, z1}, d{x1, height, z0};
        const Vec3 e{x1, 0, z0}, f{x1, 0, z1};
        return AddTriangles(name, {{a, b, c}, {a, c, d}, {d, c, f}, {d, f, e}, {a, d, e}, {b, f, c}});
    }

    // The player's standing and crouching bodies, the standing one active at
    // `position` (colliding), the crouching one put aside beside it.
    HOBJECT AddPlayer(const Vec3& position) {
        coltest::MakeBox("hero.x", kStandMin, kStandMax);
        coltest::MakeBox("hero_kuca.x", kCrouchMin, kCrouchMax);
        HOBJECT stand = Named(AddMesh("hero.x", position, OF_COLLIDE), "hero");
        HOBJECT crouch = Named(AddMesh("hero_kuca.x", position, NOINTERSECT), "___zz");
        stand->m_bPlayerBody = 1;
        PlayerTestAccess::SetBodies(stand, stand, crouch);
        return stand;
    }

    // A loose box body for the object (in place of any it had), with its
    // general switch on or off. The body is built from the unit-cube prefab.
    ERigidBodySlot* GiveBody(HOBJECT h, bool generalSwitch = true) {
        static constexpr const char* kPrefab = "prefabs\\special\\rigidbody_box.x";
        if (!MeshMgr.FindMesh(kPrefab)) {
            coltest::MakeBox(kPrefab, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
            Install(kPrefab);
        }
        if (h->pPhysicsBody) {
            RigidBodySimulation.RemoveObject(h->pPhysicsBody);
            h->pPhysicsBody = nullptr;
        }
        RigidBodyPhysicsParams params;
        params.bodyKind = 1;
        params.generalSwitch = generalSwitch ? 1 : 0;
        Engine.SetRigidBodyParams(h, &params);
        h->pPhysicsBody = RigidBodySimulation.AddObject(h);
        return static_cast<ERigidBodySlot*>(h->pPhysicsBody);
    }

    // Console line n counted back from the newest (0 = the newest).
    static std::string Line(int back) { return Console.GetLine(Console.kLines - 1 - back); }

private:
    std::string NextModel() { return "solid" + std::to_string(m_nModels++) + ".x"; }
    static HOBJECT Named(HOBJECT h, const char* name) {
        if (h) Engine.SetObjectName(h, name);
        return h;
    }

    int m_nModels = 0;
};

// One frame of the player's physics step: ask the movement to go `step` further
// and place the body where it got to, as the game core does.
inline bool Step(EMovePlayerSlide& slide, HOBJECT body, const Vec3& step, bool* standing, bool force = true) {
    Vec3 target = body->m_vPosition + step;
    const bool moved = slide.MovePlayerSlide(body, &target, standing, force);
    Engine.SetObjectPosition(body, &target, false);
    return moved;
}

// The test fixture: a world of the test's own and a movement object that
// gathers from it.
class SlideTest : public ::testing::Test {
protected:
    ~SlideTest() override { slide.ReleaseFinder(true); }

    static std::string Line(int back) { return SlideWorld::Line(back); }

    SlideWorld level;
    EMovePlayerSlide slide;
};

}  // namespace slidetest
