// A respawned character's body: placed and turned where the respawner stands,
// lit and drawn from its first frame, and a laser sight on the socket its
// description names when the model has that socket.
#include "render/ELaserMgr.h"
#include "tests/characters/CharacterWorldSupport.h"

#include <gtest/gtest.h>

namespace {

using charworld::CharacterWorld;
using charworld::Enemy;

strpostac* Respawn(const char* description) {
    const Vec3 at{200, 0, 600};
    const ERotation west(Vec3{-1, 0, 0});
    return PostacMgr.RespawnCharacter(description, &at, &west, "stoi", nullptr);
}

TEST(RespawnBody, TheBodyStandsWhereTheRespawnerIsAndIsLitAndDrawnAtOnce) {
    CharacterWorld world;
    world.ReadScript(Enemy("wrog"));
    strpostac* c = Respawn("wrog");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->hObject, nullptr);
    HOBJECT body = c->hObject;
    EXPECT_LT(Length(body->m_vPosition - Vec3{200, 0, 600}), 1e-3f);
    EXPECT_LT(Length(body->m_Rotation.forward - Vec3{-1, 0, 0}), 1e-4f);
    // A remembered lighting position far away: the engine lights it anew.
    EXPECT_GT(Length(body->m_vLastLitPositionOfObject - body->m_vPosition), 1e6f);
    EXPECT_EQ(body->m_bOccluded, 0);
    EXPECT_LE(body->m_fOcclusionTimer, 0.0f);
    EXPECT_FALSE(c->bLaser) << "no laser asked for";
}

// The beam runs from the socket up 4 units in the description's colour; a
// socket the model does not have gives no beam.
TEST(RespawnBody, ALaserSightComesOnlyOnASocketTheModelHas) {
    struct Case {
        const char* keys;
        bool laser;
        uint32_t colour;
    };
    const Case cases[] = {
        {"laser_green bron\n", true, strPostacDsc::kLaserGreen},
        {"laser bron\n", true, strPostacDsc::kLaserRed},
        {"laser lufa\n", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        CharacterWorld world;
        world.ReadScript(Enemy("wrog", k.keys));
        strpostac* c = Respawn("wrog");
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->hObject, nullptr);
        EXPECT_EQ(c->bLaser, k.laser);
        if (!k.laser) continue;
        const strLaser beam = LaserMgr.GetBeam(c->laserSlot);
        Vec3 socket{};
        ASSERT_TRUE(Engine.GetSocketPosition(c->hObject, "bron", &socket, nullptr));
        EXPECT_TRUE(beam.used);
        EXPECT_EQ(beam.colour, k.colour);
        EXPECT_LT(Length(beam.start - socket), 1e-3f);
        EXPECT_LT(Length(beam.end - (socket + Vec3{0, 4, 0})), 1e-3f);
    }
}

}  // namespace
