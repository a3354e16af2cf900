// "scripts\postacie.txt" as the game reads it at its start, the folder of
// further scripts empty. Whatever the file, the table keeps at most 128
// descriptions, every text ends within its field, every list within eight
// entries, a description's phases carry the ids 0..n-1 once each with
// consistent links, and each phase is the one its name finds.
#include "characters/CPostacMgr.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the input through PostacMgr.ReadDescriptions and walks every used entry of the resulting
// table. CheckDescription and CheckPhase test structure through Require, which prints and aborts
// so that the fuzzer records the input as a failure; Plausible then tests number ranges and
// reports through fuzz::Implausible. Structure comes first because Plausible prints d.name as text
// and follows the phase list. PostacMgr is a global that lives on between inputs, so the table is
// freed before and after each one.
void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: after reading postacie.txt %s\n", what);
    std::abort();
}

// Taking the array by reference lets N be the field's own size, so the search stays inside it. In
// a field of four bytes "abc" passes, while four letters with no zero fail.
template <size_t N>
bool Ended(const char (&text)[N]) {
    return std::memchr(text, '\0', N) != nullptr;
}

bool ListOk(const FazaList& list) {
    if (list.count < 0 || list.count > FazaList::kMax) return false;
    // Looks at all slots, including those beyond count.
    for (const auto& entry : list.entries)
        if (!Ended(entry)) return false;
    return true;
}

// The fields are listed by hand, so a new text field in strFaza is checked only once it is added
// here.
void CheckPhase(const strFaza& f) {
    Require(Ended(f.name) && Ended(f.animacja) && Ended(f.animacja_dn) && Ended(f.animacja_up) &&
                Ended(f.obrot_do_mesha) && Ended(f.go_to_socket) && Ended(f.jedzie_na) &&
                Ended(f.jedzie_na_socket) && Ended(f.bezier) && Ended(f.attach_socket) && Ended(f.attach_mesh) &&
                Ended(f.set) && Ended(f.unset) && Ended(f.action) && Ended(f.setfaza0) &&
                Ended(f.setfaza0_target) && Ended(f.setfaza1) && Ended(f.setfaza1_target) &&
                Ended(f.strzal_target) && Ended(f.strzal_mesh) && Ended(f.rakieta) && Ended(f.rakieta_target) &&
                Ended(f.estimate_do_mesha) && Ended(f.estimate_do_postaci) && Ended(f.on_reload) &&
                Ended(f.on_free_left) && Ended(f.on_free_right) && Ended(f.on_any_hit) &&
                Ended(f.on_brak_jedzie) && Ended(f.on_gracz_blizej_niz_faza) && Ended(f.on_death_activate) &&
                Ended(f.on_death_destroy) && Ended(f.sound) && Ended(f.sound_2D) && Ended(f.print) &&
                Ended(f.FX) && Ended(f.FX_socket),
            "a phase's text runs past its field");
    Require(ListOk(f.on_kontakt) && ListOk(f.on_koniec) && ListOk(f.on_koniec_widzi) && ListOk(f.on_closer) &&
                ListOk(f.on_closer_widzi),
            "a phase list holds more than eight");
    // Together with the 0 to 1 range in Plausible this leaves chances above 0 and up to 1.
    Require(f.on_free_left_chance != 0.0f && f.on_free_right_chance != 0.0f, "a side-step chance of 0 was kept");
}

void CheckDescription(strPostacDsc& d) {
    Require(Ended(d.name) && Ended(d.model) && Ended(d.weapon) && Ended(d.socket_breath) && Ended(d.socket_eyes) &&
                Ended(d.socket_gogle) && Ended(d.gogle) && Ended(d.smierc_gracza) && Ended(d.default_faza) &&
                Ended(d.socket_weapon) && Ended(d.socket_blik) && Ended(d.laser),
            "a description's text runs past its field");
    // Checked here before Plausible uses the count as a loop bound.
    Require(d.health_detect_count >= 0 && d.health_detect_count <= strPostacDsc::kHealthPhases,
            "more than eight health phases");
    for (const auto& phase : d.health_detect_faza) Require(Ended(phase), "a health phase runs past its field");
    Require(d.laser_colour == 0 || d.laser_colour == strPostacDsc::kLaserRed ||
                d.laser_colour == strPostacDsc::kLaserGreen,
            "a laser colour no key gives");

    // Has to precede the vector: a negative count cast to size_t would ask for an enormous size.
    Require(d.next_phase_id >= 0, "a negative phase count");
    std::vector<bool> seen(size_t(d.next_phase_id), false);
    // The phase visited just before; null at first, so the head of the list must have no prev.
    const strFaza* newer = nullptr;
    int count = 0;
    for (strFaza* f = d.phases; f; f = f->next) {
        Require(f->prev == newer, "the phase list's links disagree");
        // Also ends the walk on a circular list, since coming back to a phase repeats its id.
        Require(f->id >= 0 && f->id < d.next_phase_id && !seen[size_t(f->id)], "a phase id out of 0..n-1 or twice");
        seen[size_t(f->id)] = true;
        CheckPhase(*f);
        // Two phases with the same name fail here, because the lookup can return only one of them.
        // CheckPhase has already shown that the name is ended.
        Require(PostacMgrTestAccess::FindPhase(&d, f->name) == f, "a phase is not the one its name finds");
        newer = f;
        ++count;
    }
    // The ids are already known to be distinct and in range, so an equal count means none is
    // missing. With next_phase_id 3 and phases 0 and 2, each phase passes above but the count of 2
    // fails.
    Require(count == d.next_phase_id, "the phase ids are not dense");
}

// The numbers the keys stored are what they can mean: lengths, distances and
// speeds within the world's reach, durations within a day, factors and
// health 0 or more, chances 0..1, the contact cone within a turn.
void Plausible(const strPostacDsc& d) {
    // Captures the description so that each message names the character the value belongs to.
    auto within = [&d](const char* what, double value, double low, double high) {
        if (!fuzz::Within(value, low, high))
            fuzz::Implausible(std::string("postacie.txt: ") + d.name + " " + what + " " + std::to_string(value));
    };
    within("HP", d.HP, 0, 1.0e6);
    within("head_shot_multiplier", d.head_shot_multiplier, 0, 1.0e6);
    within("corpse_disappear_time", d.corpse_disappear_time, 0, 86400);
    within("odleglosc_kontaktu", d.odleglosc_kontaktu, 0, 1.0e6);
    // In radians; the limit lies just above two pi (6.28319), so a full turn still passes after
    // rounding to float.
    within("kat_kontaktu", d.kat_kontaktu, 0, 6.2832);
    within("sound_category", d.sound_category, 0, 999);
    for (int i = 0; i < d.health_detect_count && i < strPostacDsc::kHealthPhases; ++i)
        within("a health threshold", d.health_detect_threshold[i], 0, 1.0e6);
    for (const strFaza* f = d.phases; f; f = f->next) {
        within("czas_trwania", f->czas_trwania, 0, 86400);
        // Both mod values may be negative, unlike the lengths and speeds below.
        within("mod_obrotu", f->mod_obrotu, -1.0e6, 1.0e6);
        within("mod_y", f->mod_y, -1.0e6, 1.0e6);
        // These four share one label, so a report gives the value but not which field held it.
        for (float v : {f->force_speed, f->estimate_przod, f->do_gracza, f->on_gracz_blizej_niz})
            within("a length or speed", v, 0, 1.0e6);
        within("strzal", f->strzal, 0, 1.0e6);
        within("on_free_left", f->on_free_left_chance, 0, 1);
        within("on_free_right", f->on_free_right_chance, 0, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    // Starts from an empty table, so that what is checked comes from this input alone.
    PostacMgr.FreeDescriptions();
    input.Write("scripts/postacie.txt", data, size);
    PostacMgr.ReadDescriptions();

    Require(PostacMgrTestAccess::CountDescriptions() <= PostacMgrTestAccess::kMaxDescriptions, "the table overflowed");
    for (strPostacDsc& d : PostacMgrTestAccess::Descriptions()) {
        // The loop visits the table's slots, and unused ones hold no description to check.
        if (!d.used) continue;
        CheckDescription(d);
        Plausible(d);
        // Asks only for some match, not for this very entry as with phases, so two descriptions
        // sharing a name pass.
        Require(PostacMgrTestAccess::FindDescription(d.name) != nullptr, "a description is not found by its name");
    }
    PostacMgr.FreeDescriptions();
    // Catches entries still marked as present after the freeing, which would carry over into the
    // next input.
    Require(PostacMgrTestAccess::CountDescriptions() == 0, "a description outlived the freeing");
    return 0;
}
