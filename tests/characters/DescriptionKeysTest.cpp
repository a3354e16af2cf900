// Every key of the character description scripts reaching its field, and the
// way a line is taken apart: whole first words from the first column, numbers
// that may be no numbers, two-part arguments, chances, lists and cut texts.
#include "tests/characters/DescriptionTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::DescriptionTree;
using test::Show;

using FieldOf = std::string (*)(const strPostacDsc&, const strFaza&);

// The lambda captures nothing, so it converts to the plain function pointer FieldOf. That
// conversion needs a deduced return type of exactly std::string, so a field has to go through
// Show: a bare d.HP would return float and not compile. The variadic form lets the expression hold
// a top-level comma.
#define DSC(...) [](const strPostacDsc& d, const strFaza&) { return __VA_ARGS__; }
// Takes the same two parameters as DSC so that both kinds of lambda fit one table, but leaves the
// description unnamed: a phase case can read only f.
#define PHASE(...) [](const strPostacDsc&, const strFaza& f) { return __VA_ARGS__; }

// One row of a table: the script text to put in, how to fetch the field it concerns, and that
// field as text. The text may hold a line break and so bring in more than one script line.
struct KeyCase {
    const char* line;
    FieldOf field;
    // Written the way Show prints the field's type: true or false for a flag, %g with its six
    // significant digits for a float, 0x and eight hex digits for an unsigned value, and "count:
    // a, b" for a list.
    const char* expected;
};

// Reads one block with the line in its phase (description keys count there
// too) and returns the field's value.
std::string ReadField(const DescriptionTree& tree, const KeyCase& c) {
    // ReadScript frees the earlier descriptions first, so each case starts from fresh records and
    // a value left by the previous row cannot make this one pass. The line under test comes third,
    // after the phase has been opened.
    tree.ReadScript(std::string("postac Test\nfaza f\n") + c.line + "\n");
    // The result is a string of its own, which matters because the next ReadScript frees the
    // records it was taken from. Description and Phase report a failure themselves when the block
    // or its phase is not found.
    return c.field(DescriptionTree::Description("Test"), DescriptionTree::Phase("Test", "f"));
}

// Runs the rows one by one through ReadField, each in a script of its own, so a row shows what its
// key does without help from any other key.
TEST(DescriptionKeys, EveryKeyFillsItsField) {
    DescriptionTree tree;
    // Some rows show a conversion. An angle is given in degrees and kept in radians: 45 * pi / 180
    // = 0.785398. A whole-number field drops the fraction, so 2.9 gives 2. A word where a number
    // belongs leaves HP at its default 0. Two-part arguments split at the first blank only: "wozek
    // Siedzenie 2" gives "wozek" and "Siedzenie 2", and a missing second part stays empty. Several
    // keys share a field, such as smierc_gracza and win, or the two mesh estimates that differ in
    // exact_mesh.
    const KeyCase cases[] = {
        // Description keys.
        {"model models\\wrog\\wrog.x", DSC(Show(d.model)), "models\\wrog\\wrog.x"},
        {"partner", DSC(Show(d.partner)), "true"},
        {"weak", DSC(Show(d.weak)), "true"},
        {"hide_weapon", DSC(Show(d.hide_weapon)), "true"},
        {"zbrojny", DSC(Show(d.zbrojny)), "true"},
        {"burst", DSC(Show(d.burst)), "true"},
        {"silent", DSC(Show(d.silent)), "true"},
        {"sound_category 3", DSC(Show(d.sound_category)), "3"},
        {"sound_category 2.9", DSC(Show(d.sound_category)), "2"},
        {"head_shot_multiplier 2.5", DSC(Show(d.head_shot_multiplier)), "2.5"},
        {"corpse_disappear_time 12", DSC(Show(d.corpse_disappear_time)), "12"},
        {"nie_wyrzucaj_apteczki", DSC(Show(d.nie_wyrzucaj_apteczki)), "true"},
        {"weapon AK 47", DSC(Show(d.weapon)), "AK 47"},
        {"socket_breath Usta", DSC(Show(d.socket_breath)), "Usta"},
        {"socket_eyes Oczy", DSC(Show(d.socket_eyes)), "Oczy"},
        {"socket_gogle Czolo", DSC(Show(d.socket_gogle)), "Czolo"},
        {"gogle models\\gogle.x", DSC(Show(d.gogle)), "models\\gogle.x"},
        {"socket_weapon Bip01_R_Hand", DSC(Show(d.socket_weapon)), "Bip01_R_Hand"},
        {"socket_blik Lufa", DSC(Show(d.socket_blik)), "Lufa"},
        {"laser Lufa", DSC(Show(d.laser) + " " + Show(d.laser_colour)), "Lufa 0x00400000"},
        {"laser_green Lufa2", DSC(Show(d.laser) + " " + Show(d.laser_colour)), "Lufa2 0x00004000"},
        {"default_faza stoi", DSC(Show(d.default_faza)), "stoi"},
        {"health_detect_faza 50.5 ranny",
         DSC(Show(d.health_detect_count) + " " + Show(d.health_detect_threshold[0]) + " " +
             Show(d.health_detect_faza[0])),
         "1 50.5 ranny"},
        {"smierc_gracza taniec", DSC(Show(d.smierc_gracza)), "taniec"},
        {"win taniec2", DSC(Show(d.smierc_gracza)), "taniec2"},
        {"HP 150", DSC(Show(d.HP)), "150"},
        {"HP duzo", DSC(Show(d.HP)), "0"},
        {"odleglosc_kontaktu 320", DSC(Show(d.odleglosc_kontaktu)), "320"},
        {"kat_kontaktu 45", DSC(Show(d.kat_kontaktu)), "0.785398"},
        {"nie_patrz_na_gracza", DSC(Show(d.nie_patrz_na_gracza)), "true"},
        {"deaf", DSC(Show(d.deaf)), "true"},
        {"nonsolid", DSC(Show(d.nonsolid)), "true"},
        {"destroy_on_death", DSC(Show(d.destroy_on_death)), "true"},
        {"nie_zostawiaj_gana", DSC(Show(d.nie_zostawiaj_gana)), "true"},
        {"force_full_death_physics", DSC(Show(d.force_full_death_physics)), "true"},
        // Phase keys.
        {"animacja idle", PHASE(Show(f.animacja)), "idle"},
        {"animacja_dn nogi", PHASE(Show(f.animacja_dn)), "nogi"},
        {"animacja_up rece", PHASE(Show(f.animacja_up)), "rece"},
        {"loop", PHASE(Show(f.loop)), "true"},
        {"czas_trwania 2.5", PHASE(Show(f.czas_trwania)), "2.5"},
        {"nie_przerywaj", PHASE(Show(f.nie_przerywaj)), "true"},
        {"instant_vis_check", PHASE(Show(f.instant_vis_check)), "true"},
        {"static", PHASE(Show(f.bStatic)), "true"},
        {"no_interpolation", PHASE(Show(f.no_interpolation)), "true"},
        {"ghost", PHASE(Show(f.ghost)), "true"},
        {"force_display", PHASE(Show(f.force_display)), "true"},
        {"enemies_ignore_me", PHASE(Show(f.enemies_ignore_me)), "true"},
        {"ignore_partner", PHASE(Show(f.ignore_partner)), "true"},
        {"obrot_do_gracza", PHASE(Show(f.obrot_do_gracza)), "true"},
        {"poziomy_skret_do_gracza", PHASE(Show(f.poziomy_skret_do_gracza)), "true"},
        {"pionowy_skret_do_gracza", PHASE(Show(f.pionowy_skret_do_gracza)), "true"},
        {"mod_obrotu 0.5", PHASE(Show(f.mod_obrotu)), "0.5"},
        {"obrot_do_mesha drzwi", PHASE(Show(f.obrot_do_mesha)), "drzwi"},
        {"rownaj_do_podloza", PHASE(Show(f.rownaj_do_podloza)), "true"},
        {"mod_y -12", PHASE(Show(f.mod_y)), "-12"},
        {"force_speed 300", PHASE(Show(f.force_speed)), "300"},
        {"go_to_socket Bip01_Spine", PHASE(Show(f.go_to_socket)), "Bip01_Spine"},
        {"go_to_center", PHASE(Show(f.go_to_center)), "true"},
        {"reset_sciezki", PHASE(Show(f.reset_sciezki)), "true"},
        {"jedzie_na wozek Siedzenie 2", PHASE(Show(f.jedzie_na) + "|" + Show(f.jedzie_na_socket)),
         "wozek|Siedzenie 2"},
        {"on_brak_jedzie spada", PHASE(Show(f.on_brak_jedzie)), "spada"},
        {"bezier trasa01", PHASE(Show(f.bezier)), "trasa01"},
        {"attach Bip01_R_Hand models\\lina 2.x", PHASE(Show(f.attach_socket) + "|" + Show(f.attach_mesh)),
         "Bip01_R_Hand|models\\lina 2.x"},
        {"set alarm_wszczety", PHASE(Show(f.set)), "alarm_wszczety"},
        {"unset alarm_wszczety", PHASE(Show(f.unset)), "alarm_wszczety"},
        {"action brama", PHASE(Show(f.action)), "brama"},
        {"setfaza0 biegnij Stefan", PHASE(Show(f.setfaza0) + "|" + Show(f.setfaza0_target)), "biegnij|Stefan"},
        {"setfaza1 stoj Jan", PHASE(Show(f.setfaza1) + "|" + Show(f.setfaza1_target)), "stoj|Jan"},
        {"sound sounds\\krzyk.wav", PHASE(Show(f.sound)), "sounds\\krzyk.wav"},
        {"sound_2D sounds\\alarm.wav", PHASE(Show(f.sound_2D)), "sounds\\alarm.wav"},
        {"print Stoj, bo strzelam!", PHASE(Show(f.print)), "Stoj, bo strzelam!"},
        {"FX dym Bip01_Head", PHASE(Show(f.FX) + "|" + Show(f.FX_socket)), "dym|Bip01_Head"},
        {"FX iskry", PHASE(Show(f.FX) + "|" + Show(f.FX_socket)), "iskry|"},
        {"strzal 3 Stefan", PHASE(Show(f.strzal) + "|" + Show(f.strzal_target)), "3|Stefan"},
        {"strzal_mesh 2 beczka", PHASE(Show(f.strzal) + "|" + Show(f.strzal_mesh)), "2|beczka"},
        {"strzal_raz", PHASE(Show(f.strzal_raz)), "true"},
        {"strzal_slepy", PHASE(Show(f.strzal_slepy)), "true"},
        {"rakieta Wyrzutnia czolg", PHASE(Show(f.rakieta) + "|" + Show(f.rakieta_target)), "Wyrzutnia|czolg"},
        {"odepchnij_gracza", PHASE(Show(f.odepchnij_gracza)), "true"},
        {"zabij", PHASE(Show(f.zabij)), "true"},
        {"self_delete", PHASE(Show(f.self_delete)), "true"},
        {"immortal", PHASE(Show(f.immortal)), "true"},
        {"bot", PHASE(Show(f.bot)), "true"},
        {"patrol", PHASE(Show(f.patrol)), "true"},
        {"estimate_przod 512", PHASE(Show(f.estimate_przod)), "512"},
        {"estimate_do_mesha skrzynia", PHASE(Show(f.estimate_do_mesha) + "|" + Show(f.exact_mesh)),
         "skrzynia|false"},
        {"estimate_dokladnie_do_mesha skrzynia", PHASE(Show(f.estimate_do_mesha) + "|" + Show(f.exact_mesh)),
         "skrzynia|true"},
        {"estimate_do_postaci Stefan", PHASE(Show(f.estimate_do_postaci)), "Stefan"},
        {"estimate_do_gracza", PHASE(Show(f.estimate_do_gracza)), "true"},
        {"estimate_kryjowka", PHASE(Show(f.estimate_kryjowka)), "true"},
        {"estimate_bok", PHASE(Show(f.estimate_bok)), "true"},
        {"estimate_od_gracza", PHASE(Show(f.estimate_od_gracza)), "true"},
        {"estimate_do_strzalu", PHASE(Show(f.estimate_do_strzalu)), "true"},
        {"estimate_kluczy", PHASE(Show(f.estimate_kluczy)), "true"},
        {"estimate_right", PHASE(Show(f.estimate_right)), "true"},
        {"estimate_left", PHASE(Show(f.estimate_left)), "true"},
        {"on_koniec idz", PHASE(Show(f.on_koniec)), "1: idz"},
        {"on_koniec_widzi strzelaj", PHASE(Show(f.on_koniec_widzi)), "1: strzelaj"},
        {"on_closer podejdz", PHASE(Show(f.on_closer)), "1: podejdz"},
        {"on_closer_widzi celuj", PHASE(Show(f.on_closer_widzi)), "1: celuj"},
        {"on_kontakt bij", PHASE(Show(f.on_kontakt)), "1: bij"},
        {"do_gracza 800", PHASE(Show(f.do_gracza)), "800"},
        {"on_free_left unik_l 0.6", PHASE(Show(f.on_free_left) + "|" + Show(f.on_free_left_chance)), "unik_l|0.6"},
        {"on_free_right unik_p 0.1", PHASE(Show(f.on_free_right) + "|" + Show(f.on_free_right_chance)),
         "unik_p|0.1"},
        {"on_gracz_blizej_niz 300 uciekaj",
         PHASE(Show(f.on_gracz_blizej_niz) + "|" + Show(f.on_gracz_blizej_niz_faza)), "300|uciekaj"},
        {"on_any_hit boli", PHASE(Show(f.on_any_hit)), "boli"},
        {"on_reload przeladuj", PHASE(Show(f.on_reload)), "przeladuj"},
        {"shut_up", PHASE(Show(f.shut_up)), "true"},
        {"partner_death_ignored", PHASE(Show(f.partner_death_ignored)), "true"},
        {"on_death_activate winda", PHASE(Show(f.on_death_activate)), "winda"},
        {"on_death_destroy most", PHASE(Show(f.on_death_destroy)), "most"},
    };
    // EXPECT_EQ does not stop the loop, so one run lists all the failing rows, each with its
    // script line.
    for (const KeyCase& c : cases) EXPECT_EQ(ReadField(tree, c), c.expected) << c.line;
}

// Pins the values a script author gets by leaving a key out. Changing one of these defaults
// changes the behaviour of each script that relies on it.
TEST(DescriptionKeys, ABlockWithoutKeysKeepsTheRecordsDefaults) {
    DescriptionTree tree;
    // The block opens a phase but sets nothing, so both a description and a phase record exist
    // with their starting values.
    tree.ReadScript("postac Pusty\nfaza f\n");
    const strPostacDsc& d = DescriptionTree::Description("Pusty");
    EXPECT_FLOAT_EQ(d.head_shot_multiplier, 10.0f);
    EXPECT_FLOAT_EQ(d.odleglosc_kontaktu, 640.0f);
    EXPECT_EQ(d.HP, 0.0f);   // a character that is no partner starts with no health
    EXPECT_FALSE(d.partner);
    EXPECT_EQ(d.laser_colour, 0u);
    const strFaza& f = DescriptionTree::Phase("Pusty", "f");
    // Phase ids count from 0 within a description, so the first phase opened has id 0.
    EXPECT_EQ(f.id, 0);
    EXPECT_FLOAT_EQ(f.mod_obrotu, 1.0f);
    // The chance is one in four even though no side step phase is named; the same value stands in
    // when a line names a phase without a chance.
    EXPECT_FLOAT_EQ(f.on_free_left_chance, 0.25f);
    EXPECT_FLOAT_EQ(f.on_free_right_chance, 0.25f);
    EXPECT_EQ(f.on_koniec.count, 0);
}

// Which lines count: a key is the whole first word from the very first column,
// in any letter case; anything else leaves the record alone.
TEST(DescriptionKeys, OnlyAWholeFirstWordFromTheFirstColumnIsAKey) {
    DescriptionTree tree;
    // An expected "" or "0:" means the line left that field alone. The first five rows use keys
    // that begin with another key, such as on_koniec_widzi and on_koniec: matching by prefix would
    // fill the wrong field. Letter case is ignored in the key but kept in the argument, so
    // "ANIMACJA Idle" gives "Idle". Blanks before and after the argument go, while those inside it
    // stay. In the row with the indented faza line, f remains the open phase and takes the
    // animation; had "druga" been opened, f would have stayed empty.
    const KeyCase cases[] = {
        {"strzal_mesh 2 beczka", PHASE(Show(f.strzal_target)), ""},
        {"strzal 2 beczka", PHASE(Show(f.strzal_mesh)), ""},
        {"on_koniec_widzi strzelaj", PHASE(Show(f.on_koniec)), "0:"},
        {"on_koniec idz", PHASE(Show(f.on_koniec_widzi)), "0:"},
        {"on_closer_widzi celuj", PHASE(Show(f.on_closer)), "0:"},
        {"animacjaidle", PHASE(Show(f.animacja)), ""},
        {"animacja_idle x", PHASE(Show(f.animacja)), ""},
        {"ANIMACJA Idle", PHASE(Show(f.animacja)), "Idle"},
        {"Hp 75", DSC(Show(d.HP)), "75"},
        {"  animacja idle", PHASE(Show(f.animacja)), ""},
        {"\tanimacja idle", PHASE(Show(f.animacja)), ""},
        {" HP 50", DSC(Show(d.HP)), "0"},
        {" faza druga\nanimacja idle", PHASE(Show(f.animacja)), "idle"},   // no phase was opened
        {"animacja idle   \t ", PHASE(Show(f.animacja)), "idle"},
        {"animacja   idle biegnij", PHASE(Show(f.animacja)), "idle biegnij"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(ReadField(tree, c), c.expected) << c.line;
    EXPECT_EQ(PostacMgrTestAccess::FindPhase(PostacMgrTestAccess::FindDescription("Test"), "druga"), nullptr);
}

// A script cannot ask for a side step that never happens by writing 0: zero is read as no chance
// given and becomes 0.25. The left and the right key must treat their arguments alike.
TEST(DescriptionKeys, ASideStepChanceOfZeroOrNoneIsOneInFour) {
    DescriptionTree tree;
    // The arguments follow both keys unchanged; phase and chance are what both sides must then
    // hold.
    struct Case {
        const char* arguments;
        const char* phase;
        float chance;
    };
    // The rows tell a missing chance from a damaged one. "unik" alone keeps the phase with 0.25,
    // while "unik czesto" loses the phase as well, and its 0.25 is merely the default of an
    // untouched record.
    const Case cases[] = {
        {"unik 0", "unik", 0.25f},
        {"unik", "unik", 0.25f},
        {"unik 0.6", "unik", 0.6f},
        {"unik czesto", "", 0.25f},   // no number: the line is refused (the phase keeps none)
        {"", "", 0.25f},
    };
    for (const Case& c : cases) {
        // With empty arguments the script holds just the key and a blank, which must set nothing.
        tree.ReadScript(std::string("postac Test\nfaza f\non_free_left ") + c.arguments + "\non_free_right " +
                        c.arguments + "\n");
        const strFaza& f = DescriptionTree::Phase("Test", "f");
        EXPECT_STREQ(f.on_free_left, c.phase) << c.arguments;
        EXPECT_FLOAT_EQ(f.on_free_left_chance, c.chance) << c.arguments;
        EXPECT_STREQ(f.on_free_right, c.phase) << c.arguments;
        EXPECT_FLOAT_EQ(f.on_free_right_chance, c.chance) << c.arguments;
    }
}

TEST(DescriptionKeys, ListsAndHealthPhasesKeepTheirFirstEight) {
    DescriptionTree tree;
    std::string script = "postac Test\nfaza f\n";
    // Nine rounds, one more than a list holds, so the last round has to be dropped without
    // disturbing the eight before it.
    for (int i = 1; i <= 9; ++i) {
        const std::string n = std::to_string(i);
        // The number is glued to a 0 to make the threshold: round 8 writes "health_detect_faza 80
        // ranny8" and round 9 writes 90. The three keys alternate, so each list has to keep a
        // count of its own.
        script += "on_koniec k" + n + "\non_kontakt c" + n + "\nhealth_detect_faza " + n + "0 ranny" + n + "\n";
    }
    tree.ReadScript(script);
    const strPostacDsc& d = DescriptionTree::Description("Test");
    EXPECT_EQ(d.health_detect_count, 8);
    // Index 7 is the eighth entry, 8 * 10 = 80. A 90 here would mean that the ninth line had
    // overwritten the last slot.
    EXPECT_FLOAT_EQ(d.health_detect_threshold[7], 80.0f);
    EXPECT_STREQ(d.health_detect_faza[7], "ranny8");
    const strFaza& f = DescriptionTree::Phase("Test", "f");
    // Comparing the whole list as text also fixes the order: entries stay in the order of the
    // script.
    EXPECT_EQ(Show(f.on_koniec), "8: k1, k2, k3, k4, k5, k6, k7, k8");
    EXPECT_EQ(f.on_kontakt.count, 8);
    EXPECT_STREQ(f.on_kontakt.entries[7], "c8");
}

TEST(DescriptionKeys, TextsLongerThanTheirFieldAreCutToItsWidthLessOne) {
    DescriptionTree tree;
    // Longer than the fields of 128 characters, as the 100 letters below are longer than the
    // fields of 64, so each text here has to be cut.
    const std::string long200(200, 'x');
    const std::string long100(100, 'y');
    tree.ReadScript("postac " + long100 + "\nweapon " + long200 + "\nsocket_eyes " + long100 + "\nfaza f\nprint " +
                    long200 + "\non_koniec " + long100 + "\nsetfaza0 " + long100 + " " + long100 + "\n");
    // The stored name is the cut one, so a search with all 100 letters finds nothing. Two names
    // that share their first 63 letters could not be told apart.
    EXPECT_EQ(PostacMgrTestAccess::FindDescription(long100.c_str()), nullptr);
    // 63 letters and the closing zero fill a field of 64; in the same way 127 letters fill one of
    // 128.
    const std::string name63 = long100.substr(0, 63);
    const strPostacDsc& d = DescriptionTree::Description(name63.c_str());
    // Building a string from the field reads up to its closing zero, so equality shows both the
    // cut and that the zero is in place.
    EXPECT_EQ(std::string(d.weapon), long200.substr(0, 127));
    EXPECT_EQ(std::string(d.socket_eyes), name63);
    const strFaza& f = DescriptionTree::Phase(name63.c_str(), "f");
    EXPECT_EQ(std::string(f.print), long200.substr(0, 127));
    EXPECT_EQ(std::string(f.on_koniec.entries[0]), name63);
    EXPECT_EQ(std::string(f.setfaza0), name63);
    // Each half of a two-part argument is cut on its own: the 100 letters of the first do not use
    // up the room of the second.
    EXPECT_EQ(std::string(f.setfaza0_target), name63);
}

// Keys count only inside a block, phase keys only once a phase of that block
// is open, and description keys anywhere in their block; CR LF line ends read
// as LF.
TEST(DescriptionKeys, KeysCountOnlyWhereTheirBlockIsOpen) {
    DescriptionTree tree;
    // The first three lines come before any block and have nowhere to go. "faza stary" is still
    // open when the next postac line starts, which must close it, so the two przed_faza lines
    // belong to no phase. The unknown key is passed over and reading goes on. HP and model stand
    // after a faza line and still reach the description.
    tree.ReadScript("HP 99\r\n"
                    "animacja zawieszona\r\n"
                    "faza sierota\r\n"
                    "postac Poprzedni\r\n"
                    "faza stary\r\n"
                    "postac Straznik\r\n"
                    "odleglosc_kontaktu 100\r\n"
                    "animacja przed_faza\r\n"
                    "on_koniec przed_faza\r\n"
                    "nieznany_klucz 5\r\n"
                    "faza stoi\r\n"
                    "animacja idle\r\n"
                    "HP 80\r\n"
                    "faza idzie\r\n"
                    "animacja walk\r\n"
                    "model models\\straznik.x\r\n");
    EXPECT_EQ(PostacMgrTestAccess::CountDescriptions(), 2);
    // The last phase open before the block of Straznik: it would hold "przed_faza" if a new block
    // did not close the phase of the one before.
    const strFaza& stary = DescriptionTree::Phase("Poprzedni", "stary");
    EXPECT_STREQ(stary.animacja, "");
    EXPECT_EQ(stary.on_koniec.count, 0);
    // Neither the HP 99 ahead of the first block nor the HP 80 of the next one may end up here.
    EXPECT_FLOAT_EQ(DescriptionTree::Description("Poprzedni").HP, 0.0f);
    const strPostacDsc& d = DescriptionTree::Description("Straznik");
    EXPECT_FLOAT_EQ(d.odleglosc_kontaktu, 100.0f);
    EXPECT_FLOAT_EQ(d.HP, 80.0f);
    // The comparison is exact, so a carriage return left at the end of the line would show as an
    // extra character in the name.
    EXPECT_STREQ(d.model, "models\\straznik.x");
    // Two phases were opened in this block, stoi with id 0 and idzie with id 1, so the next id is
    // 2; "sierota" used none up.
    EXPECT_EQ(d.next_phase_id, 2);
    EXPECT_EQ(PostacMgrTestAccess::FindPhase(PostacMgrTestAccess::FindDescription("Straznik"), "sierota"), nullptr);
    const strFaza& stoi = DescriptionTree::Phase("Straznik", "stoi");
    EXPECT_STREQ(stoi.animacja, "idle");
    // A phase key that comes too early is dropped, not held back for the first phase that opens
    // later.
    EXPECT_EQ(stoi.on_koniec.count, 0);
    EXPECT_STREQ(DescriptionTree::Phase("Straznik", "idzie").animacja, "walk");
}

} // namespace
