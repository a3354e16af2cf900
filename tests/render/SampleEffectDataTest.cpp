// The sample data tree's effects: the "afx" files read through the effects
// manager with their children linked, the textures and meshes they name, the
// blood-drop lists and the sun's flare script. A key the reader does not know
// is dropped without a word, and a child or texture that is not there only
// shows as an effect that never appears, so the files are checked here.
#include "render/CFX.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace rendertest;

const fs::path kData = ZORV_SOURCE_DATA_DIR;

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every file name of the data tree, in lower case: the game finds a texture
// by its plain name wherever it lies.
const std::set<std::string>& DataFileNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(kData))
            if (e.is_regular_file()) out.insert(Lower(e.path().filename().string()));
        return out;
    }();
    return names;
}

bool TextureExists(const std::string& name) { return DataFileNames().count(Lower(name)) > 0; }

// A data name with backslashes, as a path under the source data tree.
fs::path DataPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return kData / name;
}

std::vector<fs::path> EffectFiles() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kData / "afx"))
        if (e.path().extension() == ".afx") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The sample files copied into a fresh tree and read as a world entry reads them.
class SampleEffects : public ::testing::Test {
protected:
    void SetUp() override {
        for (const fs::path& file : EffectFiles())
            tree.Write("afx/" + file.filename().string(), test::ReadWholeFile(file));
        for (const char* list : {"scripts/BloodDrops.txt", "scripts/BloodDropsOF.txt"})
            tree.Write(list, test::ReadWholeFile(kData / list));
        FX.ReadAllDescriptions();
    }
    RenderTree tree;
};

// Every line of every effect file is a key of the format, in its own case or
// another, or an empty line: a misspelt key would be dropped silently.
TEST(SampleEffectFiles, EveryLineIsAKeyOfTheFormat) {
    const std::set<std::string> keys = {
        "type", "filename", "pos", "pos_rand", "scale", "scale_rand", "color", "move", "vel", "vel_rand",
        "use_rotation", "spinning_sprite", "spinning_speed", "spinning_speed_rand", "accelerate_after",
        "accelerate_coef", "accelerate_for", "life_time", "life_time_rand", "gravity", "grow",
        "disappear_distance", "fadein_time", "hurt_player", "explosion_power", "fade_out", "additive", "multiply",
        "light_sprite", "flat_rotation"};
    const std::vector<fs::path> files = EffectFiles();
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        int lineNumber = 0;
        for (const std::string& line : Lines(test::ReadWholeFile(file))) {
            ++lineNumber;
            std::istringstream words(line);
            std::string key, a, b, c, more;
            if (!(words >> key)) continue;
            key = Lower(key);
            if (key == "after" || key == "every") {
                // Time, name, spread: three words and no more.
                EXPECT_TRUE((words >> a >> b >> c) && !(words >> more)) << file << ":" << lineNumber << " " << line;
                continue;
            }
            EXPECT_TRUE(keys.count(key)) << file << ":" << lineNumber << " " << line;
        }
    }
}

// The effects the game and its worlds start by name are there.
TEST_F(SampleEffects, TheEffectsTheGameNamesAreThere) {
    for (const char* name : {"dym", "iskry", "blysk", "krew", "wybuch", "trafienie_beton", "trafienie_metal",
                             "trafienie_drewno", "krew0", "z_emiter_metal"})
        EXPECT_NE(FX.FindDescription(name), nullptr) << name;
}

// Every child resolves, every sprite's texture and every mesh effect's mesh
// lies in the data tree, and nothing that is drawn has a zero size, a black
// colour (alpha follows red) or no life: the cache gives no defaults.
TEST_F(SampleEffects, EveryChildTextureAndMeshIsThereAndNothingDrawnIsZero) {
    int read = 0;
    for (const strFXDesc& d : FX.m_Cache) {
        if (!d.name[0]) continue;
        ++read;
        for (int j = 0; j < strFXDesc::kChildren; ++j) {
            if (d.afterName[j][0]) EXPECT_NE(d.afterDesc[j], nullptr) << d.name << " after " << d.afterName[j];
            if (d.everyName[j][0]) EXPECT_NE(d.everyDesc[j], nullptr) << d.name << " every " << d.everyName[j];
        }
        EXPECT_NE(d.lifeTime, 0.0f) << d.name;
        if (d.type == FX_SPRITE) EXPECT_TRUE(TextureExists(d.file)) << d.name << ": " << d.file;
        if (d.type == FX_MESH) EXPECT_TRUE(fs::is_regular_file(DataPath(d.file))) << d.name << ": " << d.file;
        if (d.type == FX_SPRITE || d.type == FX_BLOODDROP) {
            EXPECT_GT(d.scale.x, 0.0f) << d.name;
            EXPECT_GT(d.scale.y, 0.0f) << d.name;
            EXPECT_GT(d.color.x, 0.0f) << d.name;
        }
    }
    EXPECT_EQ(read, int(EffectFiles().size()));
}

// The roles the sample effects play: the smoke an endless carrier puffing
// alpha-blended sprites that rise and grow, the sparks falling streaks, the
// muzzle flash a short additive glow, the blood falling drops, the explosion
// a fireball with a blast, debris and smoke after it.
TEST_F(SampleEffects, EachSampleEffectPlaysItsRole) {
    auto child = [](const strFXDesc* d, bool every, auto&& wanted) {
        for (int j = 0; d && j < strFXDesc::kChildren; ++j) {
            const strFXDesc* c = every ? d->everyDesc[j] : d->afterDesc[j];
            if (c && wanted(*c)) return true;
        }
        return false;
    };
    const strFXDesc* smoke = FX.FindDescription("dym");
    ASSERT_NE(smoke, nullptr);
    EXPECT_LT(smoke->lifeTime, 0.0f) << "an object's smoke lasts";
    EXPECT_TRUE(child(smoke, true, [](const strFXDesc& c) {
        return c.type == FX_SPRITE && !c.additive && !c.multiply && c.move && c.velocity.y > 0 && c.grow > 0 &&
               c.fadeOut;
    }));

    const strFXDesc* sparks = FX.FindDescription("iskry");
    ASSERT_NE(sparks, nullptr);
    EXPECT_TRUE(child(sparks, true, [](const strFXDesc& c) { return c.type == FX_SPARK && c.move && c.gravity > 0; }));

    const strFXDesc* flash = FX.FindDescription("blysk");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->type, FX_SPRITE);
    EXPECT_TRUE(flash->lightSprite);
    EXPECT_TRUE(flash->additive);
    EXPECT_GT(flash->lifeTime, 0.0f);
    EXPECT_LT(flash->lifeTime, 0.2f);

    const strFXDesc* blood = FX.FindDescription("krew");
    ASSERT_NE(blood, nullptr);
    EXPECT_TRUE(
        child(blood, true, [](const strFXDesc& c) { return c.type == FX_BLOODDROP && c.move && c.gravity > 0; }));

    const strFXDesc* blast = FX.FindDescription("wybuch");
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->type, FX_SPRITE);
    EXPECT_TRUE(blast->additive);
    EXPECT_FLOAT_EQ(blast->explosionPower, 1.0f);
    EXPECT_TRUE(child(blast, false, [](const strFXDesc& c) { return c.type == FX_MESH && c.move; }));
    EXPECT_TRUE(child(blast, false, [](const strFXDesc& c) { return c.type == FX_SPRITE && !c.additive; }))
        << "smoke after the fireball";

    for (const char* hit : {"trafienie_beton", "trafienie_metal", "trafienie_drewno"}) {
        const strFXDesc* d = FX.FindDescription(hit);
        ASSERT_NE(d, nullptr) << hit;
        EXPECT_EQ(d->type, FX_SPRITE) << hit;
        EXPECT_GT(d->lifeTime, 0.0f) << hit << " ends by itself";
        EXPECT_LT(d->lifeTime, 1.0f) << hit;
    }
}

// Both blood lists are read, and each names a texture that is there.
TEST_F(SampleEffects, TheBloodListsNameTexturesThatAreThere) {
    ASSERT_GT(FX.m_nBloodDrops, 0);
    ASSERT_GT(FX.m_nBloodStains, 0);
    for (int i = 0; i < FX.m_nBloodDrops; ++i) EXPECT_TRUE(TextureExists(FX.m_BloodDrops[i])) << FX.m_BloodDrops[i];
    for (int i = 0; i < FX.m_nBloodStains; ++i)
        EXPECT_TRUE(TextureExists(FX.m_BloodStains[i])) << FX.m_BloodStains[i];
}

// The sun's flare script: eleven entries of five lines, each a texture that
// is there, a brightness, a place on the flare's axis, a size and an additive
// flag of 0 or 1; the glow (entry 3) and the halo (entry 10) are bright enough
// to show.
TEST(SampleFlareScript, HasElevenWholeEntriesOfTexturesThatAreThere) {
    const std::vector<std::string> lines = Lines(test::ReadWholeFile(kData / "scripts/lensflare/slonce.txt"));
    ASSERT_EQ(lines.size(), 55u);
    for (size_t entry = 0; entry < 11; ++entry) {
        const std::string* e = &lines[entry * 5];
        EXPECT_TRUE(TextureExists(e[0])) << "entry " << entry << ": " << e[0];
        double number[3] = {};
        for (int k = 0; k < 3; ++k) {
            std::istringstream in(e[1 + k]);
            EXPECT_TRUE((in >> number[k]) && in.eof()) << "entry " << entry << " line " << 2 + k << ": " << e[1 + k];
        }
        EXPECT_GT(number[0], 0.0) << "entry " << entry << " brightness";
        EXPECT_GT(number[2], 0.0) << "entry " << entry << " size";
        EXPECT_TRUE(e[4] == "0" || e[4] == "1") << "entry " << entry << ": " << e[4];
    }
    EXPECT_GE(std::stod(lines[3 * 5 + 1]), 0.5) << "the sun's glow";
    EXPECT_GE(std::stod(lines[10 * 5 + 1]), 0.5) << "the halo";
}

} // namespace
