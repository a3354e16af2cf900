// The weapons' media as make_weapons and make_textures leave them: models
// that read back skinned whole to their bones, with every animation and
// socket the items ask for, a muzzle at the front of each weapon, a thrown
// grenade whose body is the shape it is seen as, and the textures the hole
// and the laser are drawn with. The sample items name only what the tools
// make and what the effects folder holds.
#include "platform/mesh/XFile.h"
#include "tests/support/TempTree.h"
#include "tools/chargen/Weapons.h"
#include "tools/texgen/EffectTextures.h"
#include "tools/texgen/SampleTextures.h"
#include "tools/texgen/WeaponTextures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The largest z of a mesh's vertices, and the lowest and highest y.
struct Extent {
    float maxZ = -1e9f, minY = 1e9f, maxY = -1e9f;
};
Extent ExtentOf(const plat::Mesh& mesh) {
    Extent e;
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
        const Vec3 p = mesh.Position(i);
        e.maxZ = std::max(e.maxZ, p.z);
        e.minY = std::min(e.minY, p.y);
        e.maxY = std::max(e.maxY, p.y);
    }
    return e;
}

// Every weapon model reads back as one skinned mesh under its top frame,
// every vertex bound to exactly one of the three bones with its full weight.
TEST(WeaponModels, ReadBackSkinnedWholeToTheirBones) {
    for (const chargen::WeaponModelDef& def : chargen::WeaponModels()) {
        SCOPED_TRACE(def.stem);
        const std::vector<uint8_t> bytes = plat::WriteXFileBinary(chargen::WeaponModel(def));
        plat::XFileData read;
        std::string error;
        ASSERT_TRUE(plat::ParseXFile(bytes.data(), bytes.size(), 0, read, &error)) << error;
        ASSERT_EQ(read.root.children.size(), 1u);
        const plat::XFrame& top = read.root.children[0];
        EXPECT_EQ(top.name, def.stem);
        ASSERT_EQ(top.meshes.size(), 1u);
        const plat::XMeshContainer& body = top.meshes[0];
        ASSERT_TRUE(body.skin && body.mesh);
        std::set<std::string> bones;
        std::vector<float> weight(body.mesh->GetNumVertices(), 0.0f);
        for (const plat::SkinInfo::Bone& b : body.skin->m_Bones) {
            bones.insert(b.name);
            for (size_t i = 0; i < b.vertices.size(); ++i) weight.at(b.vertices[i]) += b.weights[i];
        }
        EXPECT_EQ(bones, (std::set<std::string>{chargen::kBodyBone, chargen::kSlideBone, chargen::kMagazineBone}));
        for (float w : weight) EXPECT_FLOAT_EQ(w, 1.0f);
    }
}

// One made tree shared by the tests that read the tools' files.
const fs::path& MadeTree() {
    static const fs::path root = [] {
        const fs::path made = fs::path(test::MakeTempFolder("weapons")) / "data";
        EXPECT_TRUE(chargen::WriteWeapons(made));
        return made;
    }();
    return root;
}

std::string ReadText(const fs::path& file) { return test::ReadWholeFile(file); }

// Each weapon's folder holds its model, its three sockets on the body bone
// with the muzzle at the very front, and an animation file for every clip.
TEST(WeaponModels, WriteSocketsWithTheMuzzleInFrontAndEveryAnimation) {
    for (const chargen::WeaponModelDef& def : chargen::WeaponModels()) {
        SCOPED_TRACE(def.stem);
        const fs::path folder = MadeTree() / "models" / "!bronie" / def.stem;
        ASSERT_TRUE(fs::exists(folder / (def.stem + ".x")));
        std::map<std::string, float> socketZ;
        std::istringstream lines(ReadText(folder / "sockets.txt"));
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name, bone;
            float x = 0, y = 0, z = 0;
            words >> name >> bone >> x >> y >> z;
            EXPECT_EQ(bone, chargen::kBodyBone) << line;
            socketZ[name] = z;
        }
        ASSERT_EQ(socketZ.size(), 3u);
        const Extent e = ExtentOf(*chargen::WeaponModel(def).root.children[0].meshes[0].mesh);
        EXPECT_GT(socketZ[chargen::kMuzzleSocket], e.maxZ) << "a shot must start outside the weapon";
        EXPECT_LT(socketZ[chargen::kLightSocket], socketZ[chargen::kMuzzleSocket]);
        for (const chargen::ClipDef& clip : chargen::kWeaponClips)
            EXPECT_TRUE(fs::exists(folder / "animations" / (std::string(clip.name) + ".bin"))) << clip.name;
    }
    for (const char* hand : chargen::kGrenadeHands)
        for (const chargen::ClipDef& clip : chargen::kHandClips)
            EXPECT_TRUE(fs::exists(MadeTree() / "models" / "!bronie" / hand / "animations" /
                                   (std::string(clip.name) + ".bin")))
                << hand << " " << clip.name;
}

// Items lie on the floor (their meshes start at y = 0); the grenade is
// centred on its origin, and the body a thrown one flies with is the very
// box it is seen as.
TEST(ItemMeshes, LieOnTheFloorAndTheGrenadesBodyIsItsMesh) {
    std::map<std::string, Extent> extents;
    for (const chargen::StaticModel& m : chargen::ItemMeshes()) {
        ASSERT_TRUE(m.mesh) << m.path;
        extents[m.path] = ExtentOf(*m.mesh);
    }
    for (const chargen::WeaponModelDef& def : chargen::WeaponModels())
        EXPECT_FLOAT_EQ(extents.at("prefabs/pickup/" + def.stem + "_low.x").minY, 0.0f) << def.stem;
    EXPECT_FLOAT_EQ(extents.at("prefabs/pickup/painkiller_low.x").minY, 0.0f);
    const Extent grenade = extents.at("prefabs/pickup/m26_low.x");
    const Extent body = extents.at("prefabs/object_physics/m26_object_physics.x");
    EXPECT_FLOAT_EQ(grenade.minY, -grenade.maxY);
    EXPECT_FLOAT_EQ(body.minY, grenade.minY);
    EXPECT_FLOAT_EQ(body.maxY, grenade.maxY);
    EXPECT_FLOAT_EQ(body.maxZ, grenade.maxZ);
}

const texgen::Picture& WeaponTexture(const std::string& path) {
    static const std::map<std::string, texgen::Picture> all = [] {
        std::map<std::string, texgen::Picture> out;
        for (texgen::SampleTexture& t : texgen::WeaponTextures()) out.emplace(t.path, std::move(t.picture));
        return out;
    }();
    return all.at(path);
}

// The hole is alpha-blended: dark and opaque in the middle, clear at the
// corners. The red laser adds its light: red in the middle of its strip,
// black at the edges.
TEST(WeaponTextures, TheHoleIsADarkMarkAndTheLaserGlowsRed) {
    const texgen::Picture& hole = WeaponTexture("textures/fx/spr_slad_kuli.tga");
    const uint32_t middle = hole.At(hole.width / 2, hole.height / 2);
    EXPECT_EQ(middle >> 24, 255u);
    EXPECT_LT((middle >> 16) & 255, 40u);
    for (int corner : {0, hole.width - 1}) EXPECT_EQ(hole.At(corner, corner) >> 24, 0u);
    const texgen::Picture& laser = WeaponTexture("textures/fx/spr_laser_czerwony.tga");
    const uint32_t core = laser.At(laser.width / 2, laser.height / 2);
    EXPECT_GT((core >> 16) & 255, 200u);
    EXPECT_LT((core >> 8) & 255, 60u);
    EXPECT_EQ(laser.At(0, 0) & 0xFFFFFFu, 0u);
}

// The game finds a texture by its plain name anywhere in the tree: no two
// textures the tools draw share one.
TEST(WeaponTextures, NoNameIsTakenTwiceAcrossTheTools) {
    std::map<std::string, std::string> byName;
    std::vector<texgen::SampleTexture> all = texgen::WeaponTextures();
    for (auto* more : {&texgen::EffectTextures, &texgen::SampleTextures})
        for (texgen::SampleTexture& t : more()) all.push_back(std::move(t));
    for (const texgen::SampleTexture& t : all) {
        const std::string name = t.path.substr(t.path.rfind('/') + 1);
        const auto [it, fresh] = byName.emplace(name, t.path);
        EXPECT_TRUE(fresh) << t.path << " and " << it->second;
    }
}

// What "scripts\items.txt" names exists: models and meshes the weapon tool
// makes, icons the texture tool draws, animations and sockets every model
// has, and effects in "afx\". A misspelt name would leave a weapon without
// its model, an animation that never plays or a shot without its flash.
TEST(SampleItems, NameOnlyWhatTheToolsMakeAndTheEffectsFolderHolds) {
    std::set<std::string> files, textures, clips, sockets = {chargen::kMuzzleSocket, chargen::kBladeSocket,
                                                             chargen::kLightSocket};
    for (const chargen::WeaponModelDef& def : chargen::WeaponModels())
        files.insert("models\\!bronie\\" + def.stem + "\\" + def.stem + ".x");
    for (const chargen::StaticModel& m : chargen::ItemMeshes()) {
        std::string path = m.path;
        std::replace(path.begin(), path.end(), '/', '\\');
        files.insert(path);
    }
    for (const texgen::SampleTexture& t : texgen::WeaponTextures()) textures.insert(t.path.substr(t.path.rfind('/') + 1));
    for (const chargen::ClipDef& c : chargen::kWeaponClips) clips.insert(c.name);

    const fs::path data = ZORV_SOURCE_DATA_DIR;
    std::istringstream lines(ReadText(data / "scripts" / "items.txt"));
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (value.empty()) continue;
        const bool isFile = key == "Drop_Object" || key.ends_with("_Object");
        const bool isIcon = key.ends_with("_Icon");
        const bool isClip = key.rfind("Anim_", 0) == 0;
        const bool isSocket = key.ends_with("Socket") || key == "Socket_Hit";
        const bool isEffect = key.ends_with("_FX");
        if (isFile) EXPECT_TRUE(files.count(value)) << line;
        else if (isIcon) EXPECT_TRUE(textures.count(value)) << line;
        else if (isClip) EXPECT_TRUE(clips.count(value)) << line;
        else if (isSocket) EXPECT_TRUE(sockets.count(value)) << line;
        else if (isEffect) EXPECT_TRUE(fs::exists(data / "afx" / (value + ".afx"))) << line;
        else continue;
        ++checked;
    }
    EXPECT_GT(checked, 300) << "the items file was not read";
}

}  // namespace
