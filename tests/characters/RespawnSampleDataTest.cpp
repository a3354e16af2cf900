// The sample data's characters, read by the real description reader: every
// phase a phase leads to exists, the respawner of the sample room asks for a
// description and start phases that exist, and the model of that description
// has every socket and animation the description and its phases name.
#include "characters/CPostacMgr.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string SourceFile(const std::string& relative) {
    return test::ReadWholeFile(fs::path(ZORV_SOURCE_DATA_DIR) / relative);
}

// The first word of every line of a text file, lower case.
std::set<std::string> FirstWords(const std::string& text) {
    std::set<std::string> words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string word;
        if (in >> word) {
            for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            words.insert(word);
        }
    }
    return words;
}

// The value of a key of the named object in a world file ("" when missing).
std::string WorldValue(const std::string& world, const std::string& object, const std::string& key) {
    std::istringstream lines(world);
    bool inObject = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("name ", 0) == 0) inObject = line.substr(5) == object;
        else if (inObject && line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

// The sample descriptions, read as the game reads them at its start.
struct SampleDescriptions : test::EngineTree {
    SampleDescriptions() {
        Write("scripts/postacie.txt", SourceFile("scripts/postacie.txt"));
        for (const auto& entry : fs::directory_iterator(fs::path(ZORV_SOURCE_DATA_DIR) / "scripts" / "postacie"))
            Write("scripts/postacie/" + entry.path().filename().string(), test::ReadWholeFile(entry.path()));
        PostacMgr.ReadDescriptions();
    }
};

// Every name a phase or its description leads to, with where it stands.
std::vector<std::pair<std::string, std::string>> PhaseLinks(const strPostacDsc& d) {
    std::vector<std::pair<std::string, std::string>> links;
    auto add = [&links](const std::string& where, const char* name) {
        if (name && name[0]) links.emplace_back(where, name);
    };
    add("default_faza", d.default_faza);
    add("smierc_gracza", d.smierc_gracza);
    for (int i = 0; i < d.health_detect_count && i < strPostacDsc::kHealthPhases; ++i)
        add("health_detect_faza", d.health_detect_faza[i]);
    for (const strFaza* f = d.phases; f; f = f->next) {
        const std::string at = std::string(f->name) + ": ";
        for (const auto& [key, list] : {std::pair{"on_kontakt", &f->on_kontakt}, {"on_koniec", &f->on_koniec},
                                        {"on_koniec_widzi", &f->on_koniec_widzi}, {"on_closer", &f->on_closer},
                                        {"on_closer_widzi", &f->on_closer_widzi}})
            for (int i = 0; i < list->count && i < FazaList::kMax; ++i) add(at + key, list->entries[i]);
        add(at + "on_free_left", f->on_free_left);
        add(at + "on_free_right", f->on_free_right);
        add(at + "on_reload", f->on_reload);
        add(at + "on_any_hit", f->on_any_hit);
        add(at + "on_brak_jedzie", f->on_brak_jedzie);
        add(at + "on_gracz_blizej_niz", f->on_gracz_blizej_niz_faza);
    }
    return links;
}

TEST(RespawnSampleData, EveryPhaseAPhaseLeadsToExists) {
    SampleDescriptions tree;
    ASSERT_GT(PostacMgrTestAccess::CountDescriptions(), 0);
    for (const strPostacDsc& d : PostacMgrTestAccess::Descriptions()) {
        if (!d.used) continue;
        for (const auto& [where, name] : PhaseLinks(d))
            EXPECT_NE(PostacMgrTestAccess::FindPhase(const_cast<strPostacDsc*>(&d), name.c_str()), nullptr)
                << d.name << " " << where << " leads to " << name;
    }
}

TEST(RespawnSampleData, TheRoomsRespawnerAsksForADescriptionWhoseModelHasWhatItNames) {
    SampleDescriptions tree;
    const std::string world = SourceFile("worlds/test.w");
    const std::string name = WorldValue(world, "spawner", "action_respawn_character_name");
    strPostacDsc* d = PostacMgrTestAccess::FindDescription(name.c_str());
    ASSERT_NE(d, nullptr) << "the respawner asks for \"" << name << "\"";
    for (const char* key : {"action_respawn_character_phase0", "action_respawn_character_phase1"}) {
        const std::string phase = WorldValue(world, "spawner", key);
        EXPECT_NE(PostacMgrTestAccess::FindPhase(d, phase.c_str()), nullptr) << key << " " << phase;
    }
    // The door on the way lets him through.
    EXPECT_EQ(WorldValue(world, "door1", "action_2door_enemy_can_open_this_door"), "1");

    // The model's sockets and animations, by the files beside it.
    std::string folder = d->model;
    for (char& ch : folder)
        if (ch == '\\') ch = '/';
    folder = fs::path(folder).parent_path().string();
    const std::set<std::string> sockets = FirstWords(SourceFile(folder + "/sockets.txt"));
    const std::set<std::string> animations = FirstWords(SourceFile(folder + "/animations/animations_desc.txt"));
    ASSERT_FALSE(sockets.empty() || animations.empty()) << folder;
    for (const char* socket : {d->socket_weapon, d->socket_blik, d->socket_eyes, d->socket_gogle, d->laser})
        if (socket[0]) EXPECT_TRUE(sockets.count(socket)) << "socket " << socket;
    for (const strFaza* f = d->phases; f; f = f->next)
        for (const char* animation : {f->animacja, f->animacja_dn, f->animacja_up})
            if (animation[0]) EXPECT_TRUE(animations.count(animation)) << f->name << " plays " << animation;
    // A walking character picks its lower body from these, and its walk by
    // gait, direction and pose from the bot table.
    for (const char* animation : {"dol_stoi", "dol_kleczy", "gora_bron_oko", "gora_bron_n"})
        EXPECT_TRUE(animations.count(animation)) << animation;
    // A running bot always takes pose 0.
    for (bool running : {false, true})
        for (int direction = 0; direction < 4; ++direction)
            for (int pose = 0; pose <= (running ? 0 : 4); ++pose) {
                char walk[64] = "";
                PostacMgrTestAccess::BotAnimationName(running, direction, pose, walk, sizeof walk);
                if (walk[0]) EXPECT_TRUE(animations.count(walk)) << walk;
            }
    std::string goggles = d->gogle;
    for (char& ch : goggles)
        if (ch == '\\') ch = '/';
    EXPECT_TRUE(goggles.empty() || fs::exists(fs::path(ZORV_SOURCE_DATA_DIR) / goggles)) << goggles;
}

}  // namespace
