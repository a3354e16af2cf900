// The numbers of the character description scripts checked where they are
// read: a line whose number its key cannot mean (no number, not finite, out
// of what the key can mean) is refused whole with one console line naming
// the file and the line, and the field keeps what it had; the shipped
// scripts load without a refusal.
#include "tests/characters/DescriptionTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using test::DescriptionTree;

namespace {

// Each case places one damaged line between good ones and checks three things: the field still
// holds its earlier value, the lines after it are read, and the console names the place and the
// reason.
TEST(DescriptionNumbers, DamagedNumbersAreRefusedWithTheFileAndTheLine) {
    struct Case {
        const char* line;
        // A std::function and not a plain pointer, because the checks capture the helpers d and f.
        // It is called only after the script has been read.
        std::function<bool()> kept;
        const char* said;
    };
    // Looks the record up at each call, since every case reads its own script. The deduced return
    // type drops the reference, so the caller gets a copy of the record as it is at that moment.
    auto d = [] { return DescriptionTree::Description("wrog"); };
    auto f = [] { return DescriptionTree::Phase("wrog", "idz"); };
    // Kept values come from the opening lines of the script, such as 60 degrees = 1.0471976
    // radians, or are the default where no line set the field. Words, nan and inf are all reported
    // as "not a number". The message for 1e39 still shows 1e+39, more than a float can hold, so
    // the check sees the value before it is narrowed. 4294967296 is shown as about 2^31, so it has
    // been limited by then.
    const Case cases[] = {
        {"HP abc", [&] { return d().HP == 100; }, "HP is not a number"},
        {"HP 1e32", [&] { return d().HP == 100; }, "HP 1e+32 is not within 0 .. 1e+06"},
        {"HP -40", [&] { return d().HP == 100; }, "HP -40 is not within"},
        {"HP nan", [&] { return d().HP == 100; }, "HP is not a number"},
        {"sound_category 4294967296", [&] { return d().sound_category == 2; }, "sound_category 2.14748e+09 is not within"},
        {"odleglosc_kontaktu -512", [&] { return d().odleglosc_kontaktu == 1000; }, "odleglosc_kontaktu -512 is not within"},
        {"kat_kontaktu 4000", [&] { return std::fabs(d().kat_kontaktu - 1.0471976f) < 1e-5f; },
         "kat_kontaktu 4000 is not within 0 .. 360"},
        {"corpse_disappear_time 4.29e9", [&] { return d().corpse_disappear_time == 20; },
         "corpse_disappear_time 4.29e+09 is not within 0 .. 86400"},
        {"health_detect_faza 1e39 uciekaj", [&] { return d().health_detect_count == 0; },
         "health_detect_faza 1e+39 is not within"},
        {"czas_trwania -3", [&] { return f().czas_trwania == 2; }, "czas_trwania -3 is not within 0 .. 86400"},
        {"czas_trwania 4.29e9", [&] { return f().czas_trwania == 2; }, "czas_trwania 4.29e+09 is not within"},
        {"force_speed 3.4e38", [&] { return f().force_speed == 0; }, "force_speed 3.4e+38 is not within"},
        {"mod_y -2.1e9", [&] { return f().mod_y == 0; }, "mod_y -2.1e+09 is not within"},
        {"strzal junk cel", [&] { return f().strzal == 0 && !f().strzal_target[0]; }, "strzal is not a number"},
        {"on_free_left unik 7", [&] { return !f().on_free_left[0]; }, "on_free_left 7 is not within 0 .. 1"},
        {"do_gracza inf", [&] { return f().do_gracza == 0; }, "do_gracza is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DescriptionTree tree;
        tree.ReadScript(std::string("postac wrog\nHP 100\nsound_category 2\nodleglosc_kontaktu 1000\n"
                                    "kat_kontaktu 60\ncorpse_disappear_time 20\nfaza idz\nczas_trwania 2\n") +
                        c.line + "\nanimacja chod\n");
        EXPECT_TRUE(c.kept());
        EXPECT_STREQ(DescriptionTree::Phase("wrog", "idz").animacja, "chod") << "the lines after it are read";
        EXPECT_TRUE(tree.ConsoleLogged(std::string("ERROR in characters: scripts\\postacie.txt, line 9: ") + c.said))
            << tree.Read("!console.txt");
        // Checked apart from the rest because most rows stop before the end of the message.
        EXPECT_TRUE(tree.ConsoleLogged("; line refused"));
    }
}

// The limits themselves are allowed: 0 for HP, 360 degrees, 86400 seconds and a chance of 1.
TEST(DescriptionNumbers, TheEndsOfTheRangesAndTheDefaultsAreTaken) {
    DescriptionTree tree;
    tree.ReadScript("postac wrog\nHP 0\nkat_kontaktu 360\nfaza idz\nczas_trwania 86400\non_free_left unik\n"
                    "on_free_right w_prawo 1\nstrzal 3 gracz\n");
    const strPostacDsc& d = DescriptionTree::Description("wrog");
    EXPECT_EQ(d.HP, 0.0f);
    const strFaza& f = DescriptionTree::Phase("wrog", "idz");
    EXPECT_EQ(f.czas_trwania, 86400.0f);
    EXPECT_EQ(f.on_free_left_chance, 0.25f) << "a chance left out is one in four";
    EXPECT_EQ(f.on_free_right_chance, 1.0f);
    EXPECT_EQ(f.strzal, 3.0f);
    EXPECT_STREQ(f.strzal_target, "gracz");
    // No error in the log means that no line was refused. For kat_kontaktu 360 this is the only
    // check.
    EXPECT_EQ(tree.Read("!console.txt").find("ERROR"), std::string::npos);
}

// A description beyond the table's 128 says so, once per description.
TEST(DescriptionNumbers, ADescriptionBeyondTheTableIsRefusedWithALine) {
    DescriptionTree tree;
    std::string script;
    for (int i = 0; i < PostacMgrTestAccess::kMaxDescriptions; ++i) script += "postac d" + std::to_string(i) + "\n";
    script += "postac Nadmiar\nHP 5\n";
    tree.ReadScript(script);
    EXPECT_TRUE(tree.ConsoleLogged("ERROR in characters: scripts\\postacie.txt, line 129: the description does not fit: "
                                   "the table of descriptions is full; description refused"))
        << tree.Read("!console.txt");
}

// Every description script of the sample data tree loads without a refusal.
TEST(DescriptionNumbers, TheSampleScriptsLoadWithoutARefusal) {
    DescriptionTree tree;
    const std::string data = std::string(ZORV_SOURCE_DATA_DIR);
    tree.Write("scripts/postacie.txt", test::ReadWholeFile(data + "/scripts/postacie.txt"));
    // The names are listed by hand, so a script added to the sample folder is checked only once it
    // is added here.
    for (const char* name : {"Wartownia.txt", "straz.txt"})
        tree.Write(std::string("scripts/postacie/") + name, test::ReadWholeFile(data + "/scripts/postacie/" + name));
    // ReadScript reads one named file; this takes the manager's own way of loading descriptions.
    PostacMgr.ReadDescriptions();
    // Without this, the test would also pass if nothing had been read, since the log would then
    // hold no error either.
    EXPECT_GT(PostacMgrTestAccess::CountDescriptions(), 1);
    EXPECT_EQ(tree.Read("!console.txt").find("ERROR"), std::string::npos) << tree.Read("!console.txt");
}

}  // namespace
