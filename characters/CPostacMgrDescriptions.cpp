// The character description scripts: "scripts\postacie.txt" and the files of
// "scripts\postacie\", read once into the 128 descriptions and their phases,
// and the lookups over them.
#include "characters/CPostacMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "platform/Files.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace {

constexpr const char* kMainScript = "scripts\\postacie.txt";
constexpr const char* kScriptFolder = "scripts\\postacie\\*.txt";
constexpr int kLineChars = 256;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// A side-step chance left out (or written as 0) means one in four.
constexpr float kDefaultFreeChance = 0.25f;
// The ranges of the keys' numbers: a length, a distance or a speed within the
// world's reach, a duration within a day, a factor, a health or a count of
// shots 0 or more and far beyond any character's, a chance 0..1, an angle of
// the contact cone 0..360 degrees, a voice category 0..999.
constexpr double kLongest = plat::meaning::kLongest;
constexpr double kDay = plat::meaning::kDaySeconds;
constexpr double kLargestFactor = 1.0e6;

// A text field of a record, whatever its width: the value is cut to the
// width minus one.
template <class Record>
struct TextField {
    char (Record::*n64)[64] = nullptr;
    char (Record::*n128)[128] = nullptr;
    char (Record::*n256)[256] = nullptr;

    constexpr TextField() = default;
    constexpr TextField(char (Record::*field)[64]) : n64(field) {}
    constexpr TextField(char (Record::*field)[128]) : n128(field) {}
    constexpr TextField(char (Record::*field)[256]) : n256(field) {}

    void Set(Record& record, const char* value) const {
        if (n64) CopyText(record.*n64, sizeof(record.*n64), value);
        if (n128) CopyText(record.*n128, sizeof(record.*n128), value);
        if (n256) CopyText(record.*n256, sizeof(record.*n256), value);
    }
};

// What a key's argument is and where it lands.
enum class Kind {
    Flag,            // no argument: switches the flag on
    Integer,
    Real,
    Degrees,         // a real given in degrees, kept in radians
    Text,            // the whole argument (and the flag too, when one is named)
    Laser,           // the socket, and the key's colour
    List,            // appends the argument to a list of phase names
    WordAndRest,     // the first word, then the rest
    NumberAndRest,   // a number, then the rest
    WordAndChance,   // a phase name, then its chance (0 or missing: one in four)
    HealthPhase,     // a health threshold and the phase taken below it
};

template <class Record>
struct Key {
    const char* word;
    Kind kind;
    bool Record::*flag = nullptr;
    int32_t Record::*integer = nullptr;
    float Record::*real = nullptr;
    TextField<Record> text;   // the whole argument, or its first word
    TextField<Record> rest;   // what follows the first word or the number
    FazaList Record::*list = nullptr;
    uint32_t colour = 0;
    // The range the key's number can mean (in the unit it is written in).
    double low = 0, high = 0;
};

using D = strPostacDsc;
using F = strFaza;
using K = Kind;

// Keys of a description; they count anywhere in its block, also after phases.
const Key<D> kDescriptionKeys[] = {
    {.word = "model", .kind = K::Text, .text = &D::model},
    {.word = "partner", .kind = K::Flag, .flag = &D::partner},
    {.word = "weak", .kind = K::Flag, .flag = &D::weak},
    {.word = "hide_weapon", .kind = K::Flag, .flag = &D::hide_weapon},
    {.word = "zbrojny", .kind = K::Flag, .flag = &D::zbrojny},
    {.word = "burst", .kind = K::Flag, .flag = &D::burst},
    {.word = "silent", .kind = K::Flag, .flag = &D::silent},
    {.word = "sound_category", .kind = K::Integer, .integer = &D::sound_category, .low = 0, .high = 999},
    {.word = "head_shot_multiplier", .kind = K::Real, .real = &D::head_shot_multiplier, .low = 0, .high = kLargestFactor},
    {.word = "corpse_disappear_time", .kind = K::Real, .real = &D::corpse_disappear_time, .low = 0, .high = kDay},
    {.word = "nie_wyrzucaj_apteczki", .kind = K::Flag, .flag = &D::nie_wyrzucaj_apteczki},
    {.word = "weapon", .kind = K::Text, .text = &D::weapon},
    {.word = "socket_breath", .kind = K::Text, .text = &D::socket_breath},
    {.word = "socket_eyes", .kind = K::Text, .text = &D::socket_eyes},
    {.word = "socket_gogle", .kind = K::Text, .text = &D::socket_gogle},
    {.word = "gogle", .kind = K::Text, .text = &D::gogle},
    {.word = "socket_weapon", .kind = K::Text, .text = &D::socket_weapon},
    {.word = "socket_blik", .kind = K::Text, .text = &D::socket_blik},
    {.word = "laser", .kind = K::Laser, .text = &D::laser, .colour = D::kLaserRed},
    {.word = "laser_green", .kind = K::Laser, .text = &D::laser, .colour = D::kLaserGreen},
    {.word = "default_faza", .kind = K::Text, .text = &D::default_faza},
    {.word = "health_detect_faza", .kind = K::HealthPhase, .low = 0, .high = kLargestFactor},
    {.word = "smierc_gracza", .kind = K::Text, .text = &D::smierc_gracza},
    {.word = "win", .kind = K::Text, .text = &D::smierc_gracza},
    {.word = "HP", .kind = K::Real, .real = &D::HP, .low = 0, .high = kLargestFactor},
    {.word = "odleglosc_kontaktu", .kind = K::Real, .real = &D::odleglosc_kontaktu, .low = 0, .high = kLongest},
    {.word = "kat_kontaktu", .kind = K::Degrees, .real = &D::kat_kontaktu, .low = 0, .high = 360},
    {.word = "nie_patrz_na_gracza", .kind = K::Flag, .flag = &D::nie_patrz_na_gracza},
    {.word = "deaf", .kind = K::Flag, .flag = &D::deaf},
    {.word = "nonsolid", .kind = K::Flag, .flag = &D::nonsolid},
    {.word = "destroy_on_death", .kind = K::Flag, .flag = &D::destroy_on_death},
    {.word = "nie_zostawiaj_gana", .kind = K::Flag, .flag = &D::nie_zostawiaj_gana},
    {.word = "force_full_death_physics", .kind = K::Flag, .flag = &D::force_full_death_physics},
};

// Keys of the current phase.
const Key<F> kPhaseKeys[] = {
    {.word = "animacja", .kind = K::Text, .text = &F::animacja},
    {.word = "animacja_dn", .kind = K::Text, .text = &F::animacja_dn},
    {.word = "animacja_up", .kind = K::Text, .text = &F::animacja_up},
    {.word = "loop", .kind = K::Flag, .flag = &F::loop},
    {.word = "czas_trwania", .kind = K::Real, .real = &F::czas_trwania, .low = 0, .high = kDay},
    {.word = "nie_przerywaj", .kind = K::Flag, .flag = &F::nie_przerywaj},
    {.word = "instant_vis_check", .kind = K::Flag, .flag = &F::instant_vis_check},
    {.word = "static", .kind = K::Flag, .flag = &F::bStatic},
    {.word = "no_interpolation", .kind = K::Flag, .flag = &F::no_interpolation},
    {.word = "ghost", .kind = K::Flag, .flag = &F::ghost},
    {.word = "force_display", .kind = K::Flag, .flag = &F::force_display},
    {.word = "enemies_ignore_me", .kind = K::Flag, .flag = &F::enemies_ignore_me},
    {.word = "ignore_partner", .kind = K::Flag, .flag = &F::ignore_partner},
    {.word = "obrot_do_gracza", .kind = K::Flag, .flag = &F::obrot_do_gracza},
    {.word = "poziomy_skret_do_gracza", .kind = K::Flag, .flag = &F::poziomy_skret_do_gracza},
    {.word = "pionowy_skret_do_gracza", .kind = K::Flag, .flag = &F::pionowy_skret_do_gracza},
    {.word = "mod_obrotu", .kind = K::Real, .real = &F::mod_obrotu, .low = -kLargestFactor, .high = kLargestFactor},
    {.word = "obrot_do_mesha", .kind = K::Text, .text = &F::obrot_do_mesha},
    {.word = "rownaj_do_podloza", .kind = K::Flag, .flag = &F::rownaj_do_podloza},
    {.word = "mod_y", .kind = K::Real, .real = &F::mod_y, .low = -kLongest, .high = kLongest},
    {.word = "force_speed", .kind = K::Real, .real = &F::force_speed, .low = 0, .high = kLongest},
    {.word = "go_to_socket", .kind = K::Text, .text = &F::go_to_socket},
    {.word = "go_to_center", .kind = K::Flag, .flag = &F::go_to_center},
    {.word = "reset_sciezki", .kind = K::Flag, .flag = &F::reset_sciezki},
    {.word = "jedzie_na", .kind = K::WordAndRest, .text = &F::jedzie_na, .rest = &F::jedzie_na_socket},
    {.word = "on_brak_jedzie", .kind = K::Text, .text = &F::on_brak_jedzie},
    {.word = "bezier", .kind = K::Text, .text = &F::bezier},
    {.word = "attach", .kind = K::WordAndRest, .text = &F::attach_socket, .rest = &F::attach_mesh},
    {.word = "set", .kind = K::Text, .text = &F::set},
    {.word = "unset", .kind = K::Text, .text = &F::unset},
    {.word = "action", .kind = K::Text, .text = &F::action},
    {.word = "setfaza0", .kind = K::WordAndRest, .text = &F::setfaza0, .rest = &F::setfaza0_target},
    {.word = "setfaza1", .kind = K::WordAndRest, .text = &F::setfaza1, .rest = &F::setfaza1_target},
    {.word = "sound", .kind = K::Text, .text = &F::sound},
    {.word = "sound_2D", .kind = K::Text, .text = &F::sound_2D},
    {.word = "print", .kind = K::Text, .text = &F::print},
    {.word = "FX", .kind = K::WordAndRest, .text = &F::FX, .rest = &F::FX_socket},
    {.word = "strzal", .kind = K::NumberAndRest, .real = &F::strzal, .rest = &F::strzal_target, .low = 0, .high = kLargestFactor},
    {.word = "strzal_mesh", .kind = K::NumberAndRest, .real = &F::strzal, .rest = &F::strzal_mesh, .low = 0, .high = kLargestFactor},
    {.word = "strzal_raz", .kind = K::Flag, .flag = &F::strzal_raz},
    {.word = "strzal_slepy", .kind = K::Flag, .flag = &F::strzal_slepy},
    {.word = "rakieta", .kind = K::WordAndRest, .text = &F::rakieta, .rest = &F::rakieta_target},
    {.word = "odepchnij_gracza", .kind = K::Flag, .flag = &F::odepchnij_gracza},
    {.word = "zabij", .kind = K::Flag, .flag = &F::zabij},
    {.word = "self_delete", .kind = K::Flag, .flag = &F::self_delete},
    {.word = "immortal", .kind = K::Flag, .flag = &F::immortal},
    {.word = "bot", .kind = K::Flag, .flag = &F::bot},
    {.word = "patrol", .kind = K::Flag, .flag = &F::patrol},
    {.word = "estimate_przod", .kind = K::Real, .real = &F::estimate_przod, .low = 0, .high = kLongest},
    {.word = "estimate_do_mesha", .kind = K::Text, .text = &F::estimate_do_mesha},
    {.word = "estimate_dokladnie_do_mesha", .kind = K::Text, .flag = &F::exact_mesh,
     .text = &F::estimate_do_mesha},
    {.word = "estimate_do_postaci", .kind = K::Text, .text = &F::estimate_do_postaci},
    {.word = "estimate_do_gracza", .kind = K::Flag, .flag = &F::estimate_do_gracza},
    {.word = "estimate_kryjowka", .kind = K::Flag, .flag = &F::estimate_kryjowka},
    {.word = "estimate_bok", .kind = K::Flag, .flag = &F::estimate_bok},
    {.word = "estimate_od_gracza", .kind = K::Flag, .flag = &F::estimate_od_gracza},
    {.word = "estimate_do_strzalu", .kind = K::Flag, .flag = &F::estimate_do_strzalu},
    {.word = "estimate_kluczy", .kind = K::Flag, .flag = &F::estimate_kluczy},
    {.word = "estimate_right", .kind = K::Flag, .flag = &F::estimate_right},
    {.word = "estimate_left", .kind = K::Flag, .flag = &F::estimate_left},
    {.word = "on_koniec", .kind = K::List, .list = &F::on_koniec},
    {.word = "on_koniec_widzi", .kind = K::List, .list = &F::on_koniec_widzi},
    {.word = "on_closer", .kind = K::List, .list = &F::on_closer},
    {.word = "on_closer_widzi", .kind = K::List, .list = &F::on_closer_widzi},
    {.word = "on_kontakt", .kind = K::List, .list = &F::on_kontakt},
    {.word = "do_gracza", .kind = K::Real, .real = &F::do_gracza, .low = 0, .high = kLongest},
    {.word = "on_free_left", .kind = K::WordAndChance, .real = &F::on_free_left_chance, .text = &F::on_free_left, .low = 0, .high = 1},
    {.word = "on_free_right", .kind = K::WordAndChance, .real = &F::on_free_right_chance,
     .text = &F::on_free_right, .low = 0, .high = 1},
    {.word = "on_gracz_blizej_niz", .kind = K::NumberAndRest, .real = &F::on_gracz_blizej_niz,
     .rest = &F::on_gracz_blizej_niz_faza, .low = 0, .high = kLongest},
    {.word = "on_any_hit", .kind = K::Text, .text = &F::on_any_hit},
    {.word = "on_reload", .kind = K::Text, .text = &F::on_reload},
    {.word = "shut_up", .kind = K::Flag, .flag = &F::shut_up},
    {.word = "partner_death_ignored", .kind = K::Flag, .flag = &F::partner_death_ignored},
    {.word = "on_death_activate", .kind = K::Text, .text = &F::on_death_activate},
    {.word = "on_death_destroy", .kind = K::Text, .text = &F::on_death_destroy},
};

// The text's first word (a number's field, without what follows it).
std::string FirstWordOf(const char* text) {
    const char* p = text ? text : "";
    while (IsBlank(*p)) ++p;
    const char* start = p;
    while (*p && !IsBlank(*p)) ++p;
    return std::string(start, p);
}

// A threshold and a phase appended while fewer than eight are held.
void AddHealthPhase(strPostacDsc& d, float threshold, const char* phase) {
    if (d.health_detect_count >= strPostacDsc::kHealthPhases) return;
    const int n = d.health_detect_count++;
    d.health_detect_threshold[n] = threshold;
    CopyText(d.health_detect_faza[n], sizeof d.health_detect_faza[n], phase);
}

// The line's number checked first: a line whose number the key cannot mean
// is refused whole (nothing of it stored) with one console line.
template <class Record>
void Apply(Record& record, const Key<Record>& key, const char* argument, TextRecord& line) {
    switch (key.kind) {
    case K::Flag: record.*key.flag = true; break;
    case K::Integer: {
        const int value = line.Int(argument, int(key.low), int(key.high), key.word);
        if (!line.Refused()) record.*key.integer = value;
        break;
    }
    case K::Real: {
        const float value = line.Real(argument, key.low, key.high, key.word);
        if (!line.Refused()) record.*key.real = value;
        break;
    }
    case K::Degrees: {
        const float value = line.Real(argument, key.low, key.high, key.word);
        if (!line.Refused()) record.*key.real = value * kDegreesToRadians;
        break;
    }
    case K::Text:
        key.text.Set(record, argument);
        if (key.flag) record.*key.flag = true;
        break;
    case K::Laser:
        if constexpr (std::is_same_v<Record, strPostacDsc>) {
            key.text.Set(record, argument);
            record.laser_colour = key.colour;
        }
        break;
    case K::List: (record.*key.list).Append(argument); break;
    case K::WordAndRest:
        key.text.Set(record, GetWord(argument, 0));
        key.rest.Set(record, RestAfterFirstWord(argument));
        break;
    case K::NumberAndRest: {
        const float value = line.Real(FirstWordOf(argument).c_str(), key.low, key.high, key.word);
        if (line.Refused()) break;
        record.*key.real = value;
        key.rest.Set(record, RestAfterFirstWord(argument));
        break;
    }
    case K::WordAndChance: {
        const float chance = line.Real(FirstWordOf(RestAfterFirstWord(argument)).c_str(), key.low, key.high, key.word);
        if (line.Refused()) break;
        key.text.Set(record, GetWord(argument, 0));
        record.*key.real = chance != 0.0f ? chance : kDefaultFreeChance;
        break;
    }
    case K::HealthPhase:
        if constexpr (std::is_same_v<Record, strPostacDsc>) {
            const float threshold = line.Real(FirstWordOf(argument).c_str(), key.low, key.high, key.word);
            if (!line.Refused()) AddHealthPhase(record, threshold, RestAfterFirstWord(argument));
        }
        break;
    }
}

// Applies the line when its first word is one of the keys; false when none is.
template <class Record, size_t N>
bool ApplyLine(Record& record, const Key<Record> (&keys)[N], const char* line, const char* path, int lineNumber) {
    for (const Key<Record>& key : keys) {
        if (!IsFirstWord(line, key.word)) continue;
        // The argument is kept apart: the word helpers reuse their buffers.
        char argument[kLineChars + 1];
        CopyText(argument, sizeof argument, RestAfterFirstWord(line));
        TextRecord record_line("characters", path, lineNumber);
        Apply(record, key, argument, record_line);
        return true;
    }
    return false;
}

} // namespace

// The phase a "faza" line opens: a new one, or the one of that name already
// in the description.
strFaza* CPostacMgr::OpenPhase(strPostacDsc& description, const char* phaseName) {
    char name[sizeof strFaza::name];
    if (std::strlen(phaseName) >= sizeof name) {
        WriteLog(phaseName);
        WriteLog("  - zbyt dluga nazwa fazy!");
        Console.PrintConcat2(phaseName, " - zbyt dluga nazwa fazy!");
    }
    CopyText(name, sizeof name, phaseName);
    // A phase named twice is filled again where it stands: its keys never spill
    // into whichever phase happens to be the newest.
    if (strFaza* existing = CPostacMgr::FindPhase(&description, name)) {
        Console.PrintConcat4("Powtorzona faza ", name, " w postaci ", description.name);
        return existing;
    }
    strFaza* phase = NewPhase(&description);
    CopyText(phase->name, sizeof phase->name, name);
    return phase;
}

void FazaList::Append(const char* name) {
    if (count >= kMax) return;
    CopyText(entries[count], sizeof entries[count], name);
    ++count;
}

void CPostacMgr::ReadDescriptions() {
    NoteCall("CPostacMgr::ReadDescriptions");
    ReadDescriptionFile(kMainScript);
    // The folder scan comes in case-insensitive name order, so the first of two
    // descriptions of one name is the same on every machine.
    for (const plat::DirEntry& entry : plat::ScanFolder(kScriptFolder)) {
        if (entry.folder || entry.name.empty() || entry.name[0] == '.') continue;
        ReadDescriptionFile(entry.path.c_str());
    }
}

void CPostacMgr::ReadDescriptionFile(const char* path) {
    FILE* file = plat::OpenFile(path ? path : "", "rb");
    if (!file) return;
    ReadDescriptionsFrom(file, path);
    std::fclose(file);
}

void CPostacMgr::ReadDescriptionsFrom(FILE* file, const char* path) {
    if (!file) return;
    int lineNumber = 0;
    char line[kLineChars + 1];
    strPostacDsc* description = nullptr;   // none: the table is full, or no block yet
    strFaza* phase = nullptr;              // the phase the phase keys fill
    while (ReadTextLine(file, line, kLineChars)) {
        ++lineNumber;
        TrimTrailingBlanks(line);
        if (IsFirstWord(line, "postac")) {
            description = NewDescription();
            phase = nullptr;
            if (!description) {
                TextRecord full("characters", path, lineNumber);
                full.Check().Fail("the description", "does not fit: the table of descriptions is full");
                full.Refused("description");
            }
            if (description) CopyText(description->name, sizeof description->name, RestAfterFirstWord(line));
            continue;
        }
        if (!description) continue;
        if (IsFirstWord(line, "faza")) {
            phase = OpenPhase(*description, RestAfterFirstWord(line));
            continue;
        }
        if (ApplyLine(*description, kDescriptionKeys, line, path, lineNumber)) continue;
        if (phase) ApplyLine(*phase, kPhaseKeys, line, path, lineNumber);
    }
}

strPostacDsc* CPostacMgr::NewDescription() {
    for (strPostacDsc& d : descriptions) {
        if (d.used) continue;
        d = strPostacDsc{};
        d.used = true;
        return &d;
    }
    return nullptr;
}

strPostacDsc* CPostacMgr::FindDescription(const char* name) {
    for (strPostacDsc& d : descriptions)
        if (d.used && CompareNoCase(d.name, name) == 0) return &d;
    return nullptr;
}

strFaza* CPostacMgr::NewPhase(strPostacDsc* description) {
    if (!description) return nullptr;
    auto* phase = new strFaza{};
    phase->id = description->next_phase_id++;
    phase->next = description->phases;
    if (description->phases) description->phases->prev = phase;
    description->phases = phase;
    return phase;
}

strFaza* CPostacMgr::FindPhase(strPostacDsc* description, const char* name) {
    if (!description) return nullptr;
    for (strFaza* phase = description->phases; phase; phase = phase->next)
        if (CompareNoCase(phase->name, name) == 0) return phase;
    return nullptr;
}

void CPostacMgr::FreeDescriptions() {
    NoteCall("CPostacMgr::FreeDescriptions");
    for (strPostacDsc& d : descriptions) {
        while (strFaza* phase = d.phases) {
            d.phases = phase->next;
            delete phase;
        }
        d = strPostacDsc{};
    }
}

int CPostacMgr::CountDescriptions() const {
    int n = 0;
    for (const strPostacDsc& d : descriptions) n += d.used ? 1 : 0;
    return n;
}
