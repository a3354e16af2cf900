// The effects' textures and the courtyard's meshes: what the drawing of each
// needs of its picture (additive ones black where nothing glows, multiplying
// ones white round their mark, smoke clear at its rim), and the courtyard's
// measures the world file relies on.
#include "tools/texgen/EffectTextures.h"
#include "tools/worldgen/WorldMedia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using namespace texgen;

const Picture& Texture(const std::string& path) {
    static const std::map<std::string, Picture> all = [] {
        std::map<std::string, Picture> out;
        for (SampleTexture& t : EffectTextures()) out.emplace(t.path, std::move(t.picture));
        return out;
    }();
    const auto it = all.find(path);
    EXPECT_NE(it, all.end()) << path;
    static const Picture none(1, 1);
    return it == all.end() ? none : it->second;
}

uint32_t Red(uint32_t argb) { return (argb >> 16) & 255; }
uint32_t Green(uint32_t argb) { return (argb >> 8) & 255; }
uint32_t Alpha(uint32_t argb) { return argb >> 24; }

// The four corners and the middle of a picture.
struct Probe {
    uint32_t corners[4];
    uint32_t middle;
};
Probe ProbeOf(const Picture& p) {
    return {{p.At(0, 0), p.At(p.width - 1, 0), p.At(0, p.height - 1), p.At(p.width - 1, p.height - 1)},
            p.At(p.width / 2, p.height / 2)};
}

// Every texture lies under textures/fx/ with a name of its own: the game finds
// textures by their plain names across the whole tree.
TEST(EffectTextures, EachHasItsOwnNameUnderTheEffectsFolder) {
    std::set<std::string> names;
    for (const SampleTexture& t : EffectTextures()) {
        EXPECT_EQ(t.path.rfind("textures/fx/", 0), 0u) << t.path;
        EXPECT_TRUE(names.insert(t.path.substr(t.path.rfind('/') + 1)).second) << t.path;
        EXPECT_GT(t.picture.width, 0);
    }
    for (const char* asked : {"spr_laser_bialy.tga", "spr_pylek_lasera_bialy.tga", "tankowiec_deszcz_kropla.tga",
                              "tankowiec_deszcz.tga"})
        EXPECT_TRUE(names.count(asked)) << asked;
}

// How each kind is drawn decides its picture. Additive sprites add their
// colour: black corners, so a quad's edge never shows, and light in the
// middle. Multiplying marks multiply the scene by texture plus colour: white
// corners leave it as it was, a dark red middle stains it. Smoke is
// alpha-blended: clear corners, some cover in the middle.
TEST(EffectTextures, EachPictureSuitsHowItIsDrawn) {
    enum Kind { kAdditive, kMultiply, kAlpha };
    const struct {
        const char* path;
        Kind kind;
    } cases[] = {
        {"textures/fx/fx_iskra.tga", kAdditive},       {"textures/fx/fx_ogien.tga", kAdditive},
        {"textures/fx/flara_blask.tga", kAdditive},    {"textures/fx/flara_dysk.tga", kAdditive},
        {"textures/fx/spr_pylek_lasera_bialy.tga", kAdditive},
        {"textures/fx/fx_krew_kropla.tga", kMultiply}, {"textures/fx/fx_krew_plama.tga", kMultiply},
        {"textures/fx/fx_dym.tga", kAlpha},            {"textures/fx/fx_pyl.tga", kAlpha},
        {"textures/fx/fx_dym_wybuch.tga", kAlpha},
    };
    for (const auto& c : cases) {
        const Probe p = ProbeOf(Texture(c.path));
        for (uint32_t corner : p.corners) {
            if (c.kind == kAdditive) EXPECT_EQ(corner & 0xFFFFFFu, 0u) << c.path;
            if (c.kind == kMultiply) EXPECT_EQ(corner & 0xFFFFFFu, 0xFFFFFFu) << c.path;
            if (c.kind == kAlpha) EXPECT_EQ(Alpha(corner), 0u) << c.path;
        }
        if (c.kind == kAdditive) EXPECT_GT(Red(p.middle), 64u) << c.path;
        if (c.kind == kMultiply) EXPECT_LT(Green(p.middle), 96u) << c.path;
        if (c.kind == kAlpha) EXPECT_GT(Alpha(p.middle), 64u) << c.path;
    }
}

// The blood on the sample room's wall is drawn as a stain over it: the wall
// multiplied by its colour as far as its alpha goes. Round the mark it leaves
// the wall as it is (white and clear); its splash, a third of the way down,
// is dark red and strong.
TEST(EffectTextures, TheWallBloodIsClearRoundItsDarkRedSplash) {
    const Picture& blood = Texture("textures/fx/krew_sciana.tga");
    ASSERT_GT(blood.height, blood.width);
    for (uint32_t corner : ProbeOf(blood).corners) {
        EXPECT_EQ(corner & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(Alpha(corner), 0u);
    }
    const uint32_t splash = blood.At(blood.width / 2, blood.height * 28 / 100);
    EXPECT_GT(Alpha(splash), 200u);
    EXPECT_LT(Green(splash), 40u);
    EXPECT_GT(Red(splash), Green(splash) + 60u);
}

// The beam's quads run the first texture coordinate across the beam and the
// second along it: bright in the middle column, dark at the sides, the same
// all along.
TEST(EffectTextures, TheLaserBeamIsBrightAlongItsMiddle) {
    const Picture& beam = Texture("textures/fx/spr_laser_bialy.tga");
    ASSERT_GT(beam.width, 2);
    const int middle = beam.width / 2;
    EXPECT_GT(Red(beam.At(middle, 0)), 200u);
    EXPECT_LT(Red(beam.At(0, 0)), 40u);
    for (int y = 0; y < beam.height; ++y) EXPECT_EQ(beam.At(middle, y), beam.At(middle, 0)) << y;
}

// The rain's sheets are huge and many overlap, so each adds little: no texel
// of a sheet is brighter than a fifth.
TEST(EffectTextures, ARainSheetAddsLittle) {
    const Picture& sheet = Texture("textures/fx/tankowiec_deszcz.tga");
    uint32_t brightest = 0;
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) brightest = std::max(brightest, Red(sheet.At(x, y)));
    EXPECT_GT(brightest, 0u);
    EXPECT_LE(brightest, 255u / 5);
}

// The courtyard's measures the world file relies on: the ground at y = 0
// reaching past the walls, the walls 384 high round a yard of 2048, the oil
// drum hanging below its origin (the middle of its lid, where the smoke
// starts), the free-standing wall standing on its origin and centred on it
// (the world file turns one copy of it across the other), and the explosion's
// debris round its own origin.
TEST(CourtyardMeshes, StandWhereTheWorldFilePutsThem) {
    std::map<std::string, std::pair<Vec3, Vec3>> boxes;
    auto bounds = [&](const std::vector<worldgen::WorldMesh>& meshes) {
        for (const worldgen::WorldMesh& m : meshes) {
            ASSERT_NE(m.mesh, nullptr) << m.path;
            Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
            for (uint32_t i = 0; i < m.mesh->GetNumVertices(); ++i) {
                const Vec3 p = m.mesh->GetVec3(i, plat::DeclUsage::Position);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
            boxes[m.path] = {lo, hi};
        }
    };
    bounds(worldgen::CourtyardMeshes());
    bounds(worldgen::EffectMeshes());
    const auto& ground = boxes.at("meshes/courtyard/ground.x");
    EXPECT_EQ(ground.first.y, 0.0f);
    EXPECT_EQ(ground.second.y, 0.0f);
    EXPECT_GT(ground.second.x, worldgen::kYardHalf + worldgen::kYardWallThickness);
    const auto& walls = boxes.at("meshes/courtyard/walls.x");
    EXPECT_EQ(walls.second.y, worldgen::kYardWallHeight);
    EXPECT_EQ(walls.second.z, worldgen::kYardHalf + worldgen::kYardWallThickness);
    EXPECT_EQ(walls.first.x, -worldgen::kYardHalf - worldgen::kYardWallThickness);
    const auto& drum = boxes.at("meshes/courtyard/drum.x");
    EXPECT_EQ(drum.second.y, 0.0f);
    EXPECT_EQ(drum.first.y, -worldgen::kDrumHeight);
    const auto& debris = boxes.at("meshes/fx/odlamek.x");
    for (float v : {debris.first.x, debris.first.y, debris.first.z}) EXPECT_LT(v, 0.0f);
    for (float v : {debris.second.x, debris.second.y, debris.second.z}) EXPECT_GT(v, 0.0f);
    EXPECT_TRUE(boxes.count("meshes/courtyard/rain_marker.x"));
    EXPECT_TRUE(boxes.count("meshes/courtyard/crate.x"));
    const auto& lowWall = boxes.at("meshes/courtyard/murek.x");
    EXPECT_EQ(lowWall.first.y, 0.0f);
    EXPECT_EQ(lowWall.second.y, worldgen::kLowWallHeight);
    EXPECT_EQ(lowWall.first.x, -lowWall.second.x);
    EXPECT_EQ(lowWall.first.z, -lowWall.second.z);
}

} // namespace
