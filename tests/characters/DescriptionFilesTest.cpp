// The description scripts as a whole: which files are read and in what order,
// which of two descriptions of one name is found, the full table, phases
// named twice or named too long, and the records freed again.
#include "base/TextUtils.h"
#include "tests/characters/DescriptionTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using test::DescriptionTree;

// Of two descriptions of one name the first read is found, so the order the
// files are read in decides; the folder is read in case-insensitive name order
// whatever order its files were made in.
TEST(DescriptionFiles, TheFirstDescriptionReadOfANameIsTheOneFound) {
    using Files = std::vector<std::pair<const char*, const char*>>;   // in creation order
    struct Case {
        const char* what;
        Files files;
        float hp;   // of the description "Wrog" found
    };
    const Case cases[] = {
        {"the main script wins over the folder",
         {{"scripts/postacie/a.txt", "postac wrog\nHP 2\n"}, {"scripts/postacie.txt", "postac Wrog\nHP 1\n"}},
         1.0f},
        {"within one file the first block wins",
         {{"scripts/postacie.txt", "postac Wrog\nHP 1\npostac WROG\nHP 2\n"}},
         1.0f},
        {"the folder goes by name ignoring case, not by creation",
         {{"scripts/postacie/B.txt", "postac Wrog\nHP 2\n"}, {"scripts/postacie/a.txt", "postac Wrog\nHP 3\n"}},
         3.0f},
        {"a longer name comes after its beginning",
         {{"scripts/postacie/wrog2.txt", "postac Wrog\nHP 2\n"}, {"scripts/postacie/wrog.txt", "postac Wrog\nHP 4\n"}},
         4.0f},
        {"hidden files and folders are passed over",
         {{"scripts/postacie/.a.txt", "postac Wrog\nHP 5\n"},
          {"scripts/postacie/a.txt/x.txt", "postac Wrog\nHP 6\n"},
          {"scripts/postacie/b.TXT", "postac Wrog\nHP 7\n"}},
         7.0f},
        {"only .txt files of the folder count",
         {{"scripts/postacie/a.bak", "postac Wrog\nHP 8\n"}, {"scripts/postacie/z.txt", "postac Wrog\nHP 9\n"}},
         9.0f},
    };
    for (const Case& c : cases) {
        DescriptionTree tree;
        for (const auto& [file, text] : c.files) tree.Write(file, text);
        PostacMgr.ReadDescriptions();
        const strPostacDsc* d = PostacMgrTestAccess::FindDescription("wRoG");
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_FLOAT_EQ(d->HP, c.hp) << c.what;
    }
}

TEST(DescriptionFiles, MissingScriptsAreSkippedWithoutAWord) {
    DescriptionTree tree;
    PostacMgr.ReadDescriptions();
    PostacMgrTestAccess::ReadDescriptionFile("scripts\\brak.txt");
    EXPECT_EQ(PostacMgrTestAccess::CountDescriptions(), 0);
    EXPECT_FALSE(tree.Exists("!console.txt"));
    EXPECT_FALSE(tree.Exists("!error.txt"));
}

// The 129th block finds no record: its lines are ignored until the next
// "postac", and none of them reaches the block before it.
TEST(DescriptionFiles, BlocksBeyondTheTableAreIgnoredLineByLine) {
    DescriptionTree tree;
    std::string script;
    for (int i = 0; i < PostacMgrTestAccess::kMaxDescriptions; ++i)
        script += "postac d" + std::to_string(i) + "\nHP 1\nfaza f\nanimacja a\n";
    script += "postac Nadmiar\nHP 5\nmodel nadmiar.x\nfaza f\nanimacja zla\nfaza g\n";
    script += "postac Drugi_nadmiar\nHP 6\n";
    tree.ReadScript(script);
    EXPECT_EQ(PostacMgrTestAccess::CountDescriptions(), PostacMgrTestAccess::kMaxDescriptions);
    EXPECT_EQ(PostacMgrTestAccess::FindDescription("Nadmiar"), nullptr);
    EXPECT_EQ(PostacMgrTestAccess::FindDescription("Drugi_nadmiar"), nullptr);
    const strPostacDsc& last = DescriptionTree::Description("d127");
    EXPECT_FLOAT_EQ(last.HP, 1.0f);
    EXPECT_STREQ(last.model, "");
    EXPECT_EQ(last.next_phase_id, 1);
    EXPECT_STREQ(DescriptionTree::Phase("d127", "f").animacja, "a");
}

// A phase named a second time is filled again where it stands, with a warning;
// no phase is made and the ids stay 0..n-1.
TEST(DescriptionFiles, APhaseNamedAgainIsTheOneFilled) {
    DescriptionTree tree;
    tree.ReadScript("postac Straznik\n"
                    "faza stoi\nanimacja idle\n"
                    "faza idzie\nanimacja walk\n"
                    "faza STOI\nloop\nanimacja idle2\n"
                    "faza biegnie\n");
    const strPostacDsc& d = DescriptionTree::Description("Straznik");
    EXPECT_EQ(d.next_phase_id, 3);
    const strFaza& stoi = DescriptionTree::Phase("Straznik", "stoi");
    const strFaza& idzie = DescriptionTree::Phase("Straznik", "idzie");
    const strFaza& biegnie = DescriptionTree::Phase("Straznik", "biegnie");
    EXPECT_STREQ(stoi.name, "stoi");
    EXPECT_STREQ(stoi.animacja, "idle2");
    EXPECT_TRUE(stoi.loop);
    EXPECT_STREQ(idzie.animacja, "walk");
    EXPECT_FALSE(idzie.loop);
    EXPECT_EQ(stoi.id, 0);
    EXPECT_EQ(idzie.id, 1);
    EXPECT_EQ(biegnie.id, 2);
    EXPECT_TRUE(tree.ConsoleLogged("Powtorzona faza STOI w postaci Straznik"));

    // The same name in another description is another phase.
    tree.ReadScript("postac A\nfaza stoi\npostac B\nfaza stoi\nanimacja b\n");
    EXPECT_STREQ(DescriptionTree::Phase("A", "stoi").animacja, "");
    EXPECT_STREQ(DescriptionTree::Phase("B", "stoi").animacja, "b");
    EXPECT_FALSE(tree.ConsoleLogged("Powtorzona faza stoi"));
}

TEST(DescriptionFiles, APhaseNameOverSixtyThreeCharactersIsReportedAndCut) {
    DescriptionTree tree;
    const std::string name63 = "faza_o_bardzo_dlugiej_nazwie_ktora_nie_miesci_sie_w_polu_rekord";
    ASSERT_EQ(name63.size(), 63u);
    const std::string name70 = name63 + "u_fazy";
    tree.ReadScript("postac Gadula\n"
                    "faza " + name63 + "\nanimacja a63\n"
                    "faza " + name70 + "\nanimacja a70\n");
    EXPECT_EQ(tree.Read("!error.txt"), name70 + "\n  - zbyt dluga nazwa fazy!\n");
    EXPECT_TRUE(tree.ConsoleLogged(name70 + " - zbyt dluga nazwa fazy!"));
    EXPECT_FALSE(tree.ConsoleLogged(name63 + " - zbyt"));
    // Cut, the long name is the phase of the first 63 characters.
    const strPostacDsc& d = DescriptionTree::Description("Gadula");
    EXPECT_EQ(d.next_phase_id, 1);
    EXPECT_STREQ(DescriptionTree::Phase("Gadula", name63.c_str()).animacja, "a70");
}

TEST(DescriptionFiles, PhasesAreFoundNewestFirstAndOnlyInTheirDescription) {
    DescriptionTree tree;
    strPostacDsc* d = PostacMgrTestAccess::NewDescription();
    ASSERT_NE(d, nullptr);
    strFaza* older = PostacMgrTestAccess::NewPhase(d);
    strFaza* newer = PostacMgrTestAccess::NewPhase(d);
    CopyText(older->name, sizeof older->name, "Stoi");
    CopyText(newer->name, sizeof newer->name, "stoi");
    EXPECT_EQ(PostacMgrTestAccess::FindPhase(d, "STOI"), newer);
    EXPECT_EQ(d->phases, newer);
    EXPECT_EQ(newer->next, older);
    EXPECT_EQ(older->prev, newer);
    EXPECT_EQ(older->id, 0);
    EXPECT_EQ(newer->id, 1);
    EXPECT_FLOAT_EQ(newer->mod_obrotu, 1.0f);
    EXPECT_EQ(PostacMgrTestAccess::FindPhase(nullptr, "stoi"), nullptr);
    EXPECT_EQ(PostacMgrTestAccess::NewPhase(nullptr), nullptr);
    EXPECT_EQ(PostacMgrTestAccess::FindPhase(PostacMgrTestAccess::NewDescription(), "stoi"), nullptr);
}

// Freeing gives every record back whole: the next description read starts
// from the defaults, not from what the freed one held.
TEST(DescriptionFiles, FreeingEmptiesEveryRecord) {
    DescriptionTree tree;
    tree.ReadScript("postac Stary\nHP 40\nhead_shot_multiplier 2\nodleglosc_kontaktu 5\nfaza f\nfaza g\n");
    PostacMgrTestAccess::Descriptions()[0].precached = true;
    PostacMgr.FreeDescriptions();
    EXPECT_EQ(PostacMgrTestAccess::CountDescriptions(), 0);
    EXPECT_EQ(PostacMgrTestAccess::FindDescription("Stary"), nullptr);
    const strPostacDsc& freed = PostacMgrTestAccess::Descriptions()[0];
    EXPECT_EQ(freed.phases, nullptr);
    EXPECT_EQ(freed.next_phase_id, 0);
    EXPECT_FALSE(freed.precached);
    EXPECT_STREQ(freed.name, "");

    strPostacDsc* fresh = PostacMgrTestAccess::NewDescription();
    ASSERT_EQ(fresh, &PostacMgrTestAccess::Descriptions()[0]);
    EXPECT_TRUE(fresh->used);
    EXPECT_FLOAT_EQ(fresh->HP, 0.0f);
    EXPECT_FLOAT_EQ(fresh->head_shot_multiplier, 10.0f);
    EXPECT_FLOAT_EQ(fresh->odleglosc_kontaktu, 640.0f);
    EXPECT_EQ(PostacMgrTestAccess::NewPhase(fresh)->id, 0);
}

} // namespace
