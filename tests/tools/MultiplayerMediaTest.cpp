// What make_multiplayer and make_textures make for a session: four avatars
// that read back with the neck the aim bends, every animation and socket the
// remote players ask for by name and the rag doll's files; the avatars'
// weapons with a muzzle "blik" in front of each; the three flags in their
// teams' colours; the overlay's pictures.
#include "platform/mesh/XFile.h"
#include "tests/support/TempTree.h"
#include "tools/chargen/Soldier.h"
#include "tools/chargen/Weapons.h"
#include "tools/fontgen/Tga.h"
#include "tools/texgen/MultiOverlayPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tree is written once, by whichever test asks first, and then shared, so tests must only read
// from it. The EXPECTs inside do not stop anything: a failed write is reported in that first test,
// and later tests go on with whatever was written.
const fs::path& MadeTree() {
    static const fs::path root = [] {
        const fs::path made = fs::path(test::MakeTempFolder("multiplayer")) / "data";
        EXPECT_TRUE(chargen::WriteMultiplayerSoldiers(made));
        EXPECT_TRUE(chargen::WriteMultiplayerObjects(made));
        return made;
    }();
    return root;
}

// Blank lines add nothing and repeated words collapse, so "a 1", "", "a 2" gives just {"a"}. A
// count of 1 in the tests below therefore means the name is present, not that it is listed once.
std::set<std::string> FirstWords(const std::string& text) {
    std::set<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        if (words >> first) out.insert(first);
    }
    return out;
}

// Depth first, starting with the given frame itself; the name must match exactly, case included.
bool HasFrame(const plat::XFrame& frame, const std::string& name) {
    if (frame.name == name) return true;
    for (const plat::XFrame& child : frame.children)
        if (HasFrame(child, name)) return true;
    return false;
}

// Walks the whole hierarchy, a frame's own meshes before its children's, so a count kept by the
// visitor covers meshes at any depth.
void ForEachMesh(const plat::XFrame& frame, const std::function<void(const plat::XMeshContainer&)>& visit) {
    for (const plat::XMeshContainer& mesh : frame.meshes) visit(mesh);
    for (const plat::XFrame& child : frame.children) ForEachMesh(child, visit);
}

// Every name the remote players' code plays or looks up on an avatar.
std::vector<std::string> AnimationNames() {
    std::vector<std::string> names = {"czujna_nuda", "dol_stoi", "dol_biegnie_przod", "dol_biegnie_lewo",
                                      "dol_biegnie_prawo", "dol_biegnie_tyl", "dol_idzie_przod", "dol_idzie_lewo",
                                      "dol_idzie_prawo", "dol_idzie_tyl", "dol_idzie_przod_nisko_kucki",
                                      "dol_idzie_lewo_nisko_kucki", "dol_idzie_prawo_nisko_kucki",
                                      "dol_idzie_tyl_nisko_kucki", "dol_kleczy", "dol_skacze", "gora_rzut_granatem",
                                      "gora_strzela_m4"};
    // These ten are joined to "gora_", as in "gora_ak47", making 28 names with the 18 above. The
    // animations say "m4" where the pickup meshes further down say "coltm4", so the two weapon
    // lists cannot be merged.
    for (const char* weapon : {"desert_eagle", "remington", "p2000", "mp7", "scorpion", "ak47", "famas", "m4", "z300",
                               "m72"})
        names.push_back(std::string("gora_") + weapon);
    return names;
}

TEST(MultiplayerAvatars, ReadBackWithTheirOwnTexturesAndTheNeck) {
    // Holds whole file contents, not names: two liveries with byte-identical uniforms would
    // collapse into one entry and the size check after the loop would fail.
    std::set<std::string> uniforms;
    for (const chargen::Livery& livery : chargen::MultiplayerLiveries()) {
        SCOPED_TRACE(livery.stem);
        const fs::path folder = MadeTree() / "models" / livery.stem;
        const std::string bytes = test::ReadWholeFile(folder / (std::string(livery.stem) + ".x"));
        plat::XFileData read;
        std::string error;
        // An ASSERT because the lines below index into the parsed tree. It leaves the whole test,
        // so a livery that fails to parse also ends the check of those after it.
        ASSERT_TRUE(plat::ParseXFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, read, &error))
            << error;
        ASSERT_EQ(read.root.children.size(), 1u);
        EXPECT_EQ(read.root.children[0].name, livery.stem);
        EXPECT_TRUE(HasFrame(read.root, "Bip01_Neck"));
        int skinned = 0;
        ForEachMesh(read.root, [&](const plat::XMeshContainer& mesh) {
            // Only the skinned meshes are counted, and there must be exactly one; the material
            // checks below apply to unskinned meshes as well.
            if (mesh.skin) ++skinned;
            for (const plat::ExtendedMaterial& m : mesh.materials) {
                // Searching backwards from position 0 can only match at the start, so this is a
                // "starts with" test: the texture's name must begin with the livery's stem and an
                // underscore.
                EXPECT_EQ(m.TextureFilename.rfind(std::string(livery.stem) + "_", 0), 0u) << m.TextureFilename;
                EXPECT_TRUE(fs::exists(folder / m.TextureFilename)) << m.TextureFilename;
            }
        });
        EXPECT_EQ(skinned, 1);
        uniforms.insert(test::ReadWholeFile(folder / (std::string(livery.stem) + "_mundur.tga")));
    }
    EXPECT_EQ(uniforms.size(), chargen::MultiplayerLiveries().size()) << "each livery its own uniform";
    EXPECT_TRUE(fs::exists(MadeTree() / "prefabs" / "postacie" / "rusko_gogle.x"));
}

TEST(MultiplayerAvatars, NameEveryAnimationSocketAndRagDollFile) {
    const std::vector<std::string> animations = AnimationNames();
    for (const chargen::Livery& livery : chargen::MultiplayerLiveries()) {
        SCOPED_TRACE(livery.stem);
        const fs::path folder = MadeTree() / "models" / livery.stem;
        const std::set<std::string> described = FirstWords(test::ReadWholeFile(folder / "animations" / "animations_desc.txt"));
        for (const std::string& name : animations) {
            EXPECT_EQ(described.count(name), 1u) << name;
            // The description lists this one under its plain name while its file carries a suffix;
            // the others map directly, "dol_stoi" to "dol_stoi.bin".
            const std::string file = name == "czujna_nuda" ? "czujna_nuda_DEFAULT.bin" : name + ".bin";
            // An empty file gives 0 and fails here. A missing one makes file_size throw, which
            // GoogleTest reports as a failure that ends the test.
            EXPECT_GT(fs::file_size(folder / "animations" / file), 0u) << file;
        }
        const std::set<std::string> sockets = FirstWords(test::ReadWholeFile(folder / "sockets.txt"));
        for (const std::string& socket : chargen::MultiplayerWeaponSockets()) EXPECT_EQ(sockets.count(socket), 1u) << socket;
        EXPECT_EQ(sockets.count("gogle"), 1u);
        for (const char* file : {"physics.txt", "death/particles.txt", "death/distance_constraints.txt",
                                 "death/selfcollision_constraints.txt"})
            EXPECT_GT(fs::file_size(folder / file), 0u) << file;
    }
}

// The mesh's extent along its barrel (z), and its middle across (x, y).
struct Extent {
    // The limits start inverted so that the first vertex replaces both. A mesh without vertices
    // stays inverted, and the muzzle's range checks then fail instead of passing by chance.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};
Extent ExtentOf(const plat::Mesh& mesh) {
    Extent e;
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
        const Vec3 p = mesh.Position(i);
        // Each axis is taken separately, so the corners of the box need not be vertices of the
        // mesh.
        e.lo = {std::min(e.lo.x, p.x), std::min(e.lo.y, p.y), std::min(e.lo.z, p.z)};
        e.hi = {std::max(e.hi.x, p.x), std::max(e.hi.y, p.y), std::max(e.hi.z, p.z)};
    }
    return e;
}

// The file keeps x, depth (the mesh's z) and height (the mesh's y).
TEST(MultiplayerWeapons, EachHasItsMuzzleJustBeyondTheBarrel) {
    std::set<std::string> meshes;
    for (const chargen::SocketedModel& m : chargen::MultiplayerWeaponMeshes()) {
        SCOPED_TRACE(m.model.path);
        ASSERT_TRUE(m.model.mesh);
        std::string name = m.model.path;
        // The sockets file names its mesh with backslashes, while the model's path is used as it
        // stands to find files in the tree; only this copy is converted.
        std::replace(name.begin(), name.end(), '/', '\\');
        meshes.insert(name);
        // Checked both ways: a model marked as having its own mesh must have been written, and one
        // not so marked must have left no file in this tree.
        EXPECT_EQ(fs::exists(MadeTree() / m.model.path), m.ownMesh);
        std::istringstream lines(test::ReadWholeFile(MadeTree() / m.socketsFile));
        std::string meshName, socket;
        Vec3 at{};
        // Lines with other keys are passed over, and if a key comes twice the last one counts.
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "mesh_filename") words >> meshName;
            // The middle number goes to z: "socket blik 1 2 3" is read as x 1, y 3, z 2.
            if (key == "socket") words >> socket >> at.x >> at.z >> at.y;
        }
        EXPECT_EQ(meshName, name);
        EXPECT_EQ(socket, "blik");
        const Extent e = ExtentOf(*m.model.mesh);
        // With the barrel ending at z = 5, the muzzle must lie strictly between 5 and 6; across
        // the barrel it need only stay within the mesh's box, edges included.
        EXPECT_GT(at.z, e.hi.z) << "a shot must start outside the weapon";
        EXPECT_LT(at.z, e.hi.z + 1.0f);
        EXPECT_GE(at.x, e.lo.x);
        EXPECT_LE(at.x, e.hi.x);
        EXPECT_GE(at.y, e.lo.y);
        EXPECT_LE(at.y, e.hi.y);
    }
    for (const char* weapon : {"desert_eagle", "remington", "p2000", "mp7", "scorpion", "ak47", "famas", "coltm4",
                               "z300", "m72"})
        EXPECT_EQ(meshes.count(std::string("prefabs\\pickup\\") + weapon + "_multi_low.x"), 1u) << weapon;
    // Asked for apart from the loop because its file name has no "_multi" part.
    EXPECT_EQ(meshes.count("prefabs\\pickup\\hk69_low.x"), 1u);
}

// A pole and a cloth on two bones, the cloth's texture in the team's colour.
TEST(MultiplayerFlags, PoleAndClothInTheTeamsColour) {
    const struct {
        const char* stem;
        int r, g, b;
    } expected[] = {{"multi_flaga_neutral", 0x80, 0x80, 0x80}, {"multi_flaga_merc", 0x8e, 0x08, 0x08},
                    {"multi_flaga_marine", 0x0c, 0x7f, 0xba}};
    for (const auto& flag : expected) {
        SCOPED_TRACE(flag.stem);
        const fs::path folder = MadeTree() / "models" / "!obiekty!" / flag.stem;
        const std::string bytes = test::ReadWholeFile(folder / (std::string(flag.stem) + ".x"));
        plat::XFileData read;
        std::string error;
        ASSERT_TRUE(plat::ParseXFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0, read, &error))
            << error;
        ASSERT_EQ(read.root.children.size(), 1u);
        // at(0) throws if the frame has no mesh, which fails the test where plain indexing would
        // be undefined.
        const plat::XMeshContainer& body = read.root.children[0].meshes.at(0);
        ASSERT_TRUE(body.skin);
        std::set<std::string> bones;
        for (const plat::SkinInfo::Bone& b : body.skin->m_Bones) bones.insert(b.name);
        // Comparing whole sets rejects an extra bone as well as a missing one.
        EXPECT_EQ(bones, (std::set<std::string>{chargen::kFlagPoleBone, chargen::kFlagClothBone}));
        EXPECT_TRUE(fs::exists(folder / "animations" / "powiewa.bin"));

        const std::string tga = test::ReadWholeFile(folder / (std::string(flag.stem) + ".tga"));
        // The plain 32-bit form the tools write: the header, then blue, green,
        // red and alpha bytes, rows from the bottom (the middle rows read alike
        // either way).
        ASSERT_GT(tga.size(), size_t(fontgen::kTgaHeaderSize));
        // The width is stored low byte first: 0x40, 0x00 reads as 64. The casts keep a byte above
        // 127 from turning negative where char is signed.
        const int w = uint8_t(tga[12]) | uint8_t(tga[13]) << 8;
        // Using the width for both sides also demands a square picture with nothing after the
        // texels: 64 wide means 16384 bytes past the header.
        ASSERT_EQ(tga.size(), size_t(fontgen::kTgaHeaderSize) + size_t(w) * w * 4);
        const auto* bgra = reinterpret_cast<const uint8_t*>(tga.data()) + fontgen::kTgaHeaderSize;
        // The middle of the cloth, away from its border, within the folds' and
        // grain's shading of the team's colour.
        long sum[3] = {};
        int n = 0;
        // Sums a block of 16 by 16 texels, 256 in all. Channel c counts from red, so 2 - c turns
        // it into the stored order: red is read at byte 2, blue at byte 0.
        for (int y = 8; y < 24; ++y)
            for (int x = 8; x < 24; ++x, ++n)
                for (int c = 0; c < 3; ++c) sum[c] += bgra[size_t(y * w + x) * 4 + (2 - c)];
        // The tolerance is wide enough for shading: a merc red of 0x8e, or 142, accepts averages
        // from 126 to 158.
        EXPECT_NEAR(sum[0] / n, flag.r, 16);
        EXPECT_NEAR(sum[1] / n, flag.g, 16);
        EXPECT_NEAR(sum[2] / n, flag.b, 16);
    }
}

// Mean colour of the opaque texels of a picture.
struct Mean {
    // These hold running sums while MeanOf scans and become means only at its end.
    double r = 0, g = 0, b = 0;
    int opaque = 0;
};
Mean MeanOf(const texgen::Picture& p) {
    Mean m;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.At(x, y);
            // Texels with alpha below 240 are left out, so soft edges and clear ground do not pull
            // the mean.
            if ((c >> 24) < 0xF0) continue;
            m.r += (c >> 16) & 255, m.g += (c >> 8) & 255, m.b += c & 255, ++m.opaque;
        }
    // Without opaque texels the means stay 0 instead of dividing by zero, and the colour
    // comparisons below then fail, as 0 is not above 0 + 10.
    if (m.opaque) m.r /= m.opaque, m.g /= m.opaque, m.b /= m.opaque;
    return m;
}

TEST(MultiOverlayPictures, TeamsInTheirColoursRowsLightThenDark) {
    std::map<std::string, texgen::Picture> all;
    // Keyed by path so that each picture can be fetched by name; the later at() calls throw, and
    // so fail the test, if one is absent.
    for (texgen::SampleTexture& t : texgen::MultiOverlayPictures()) all.emplace(t.path, std::move(t.picture));
    for (const char* name : {"connection", "tab_time", "flag_mercs", "flag_marines", "points_mercs", "points_marines",
                             "tab_frags", "tab_deaths", "b0", "b1"})
        EXPECT_EQ(all.count(std::string("misc/ico_multi_") + name + ".tga"), 1u) << name;
    // The connection quad is 128 x 64 on screen, the team quads 96 x 48.
    EXPECT_EQ(all.at("misc/ico_multi_connection.tga").width, 2 * all.at("misc/ico_multi_connection.tga").height);
    for (const char* kind : {"flag", "points"}) {
        const Mean mercs = MeanOf(all.at(std::string("misc/ico_multi_") + kind + "_mercs.tga"));
        const Mean marines = MeanOf(all.at(std::string("misc/ico_multi_") + kind + "_marines.tga"));
        EXPECT_GT(mercs.r, mercs.b + 10) << kind;
        EXPECT_GT(marines.b, marines.r + 10) << kind;
    }
    // The clock takes the HUD's text colour: white shapes on a clear ground.
    const texgen::Picture& clock = all.at("misc/ico_multi_tab_time.tga");
    EXPECT_EQ(clock.At(0, 0) >> 24, 0u);
    const Mean hands = MeanOf(clock);
    // Makes sure the mean is taken over real shapes before its colour is judged.
    EXPECT_GT(hands.opaque, 50);
    // An exact comparison works here: no texel exceeds 255, so the mean reaches it only if every
    // opaque texel has full red.
    EXPECT_EQ(hands.r, 255.0);
    // Rows alternate, the first row's backing the lighter; both see-through.
    const uint32_t light = all.at("misc/ico_multi_b1.tga").At(8, 8), dark = all.at("misc/ico_multi_b0.tga").At(8, 8);
    EXPECT_GT((light >> 16) & 255, (dark >> 16) & 255);
    for (uint32_t c : {light, dark}) {
        EXPECT_GT(c >> 24, 0u);
        EXPECT_LT(c >> 24, 255u);
    }
}

}  // namespace
