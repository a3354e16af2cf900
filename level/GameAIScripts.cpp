// Reading the level scripts: the files of "scripts\ai", their lines and keys,
// and the variable, level and action records they make.
//
// A line's first word is its key (ASCII case ignored), the rest of the line its
// argument. Global keys declare variables and open levels; level keys set the
// options of the newest level; "action" opens an action of that level, and
// every condition or effect key after it adds one step to that action. A value
// longer than its field refuses its whole line with a console line: a name cut
// to fit would be another name. A number that is not one, not finite or
// outside what it can mean (a negative distance, a limit beyond the world's
// reach) refuses its line too, with one line naming the file and the line; a
// line whose first word is no key, and a file that holds no line of a level
// script at all (empty, or junk), are said on the console.
#include "level/GameAI.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "platform/Files.h"
#include "render/ERenderer.h"

#include <cstring>
#include <string>

namespace {

constexpr int kKeyMax = 127;   // longest first word taken as a key
constexpr const char* kContext = "level script";
// The most a level's lights are multiplied by.
constexpr double kMostLightPower = 100.0;
// The lines with no key of one file said one by one; the rest are counted.
constexpr int kUnknownLinesSaid = 1;

template <class Kind>
struct Key {
    const char* name;
    Kind kind;
    int index = 0;   // the picture of "loading_screenN"
};

template <class Kind, size_t N>
const Key<Kind>* FindKey(const Key<Kind> (&table)[N], const char* key) {
    for (const Key<Kind>& k : table)
        if (CompareNoCase(k.name, key) == 0) return &k;
    return nullptr;
}

enum class Global { Bool, Counter, Level, Accepted };
constexpr Key<Global> kGlobalKeys[] = {
    {"bool", Global::Bool},
    {"licznik", Global::Counter},
    {"level", Global::Level},
    {"blyski_postaci", Global::Accepted},
};

enum class Level {
    MainHero, Easy, NoStats, Echo, NoWaterSpecular, Winter, Rain, Music, Title, LightPower, LoadingPicture, Accepted
};
constexpr Key<Level> kLevelKeys[] = {
    {"Rusko", Level::MainHero},
    {"easy", Level::Easy},
    {"no_stats", Level::NoStats},
    {"poglos", Level::Echo},
    {"no_water_specular", Level::NoWaterSpecular},
    {"winter", Level::Winter},
    {"rain", Level::Rain},
    {"level_music", Level::Music},
    {"level_d", Level::Title},
    {"Light_Power_Multiplier", Level::LightPower},
    {"loading_screen0", Level::LoadingPicture, 0},
    {"loading_screen1", Level::LoadingPicture, 1},
    {"loading_screen2", Level::LoadingPicture, 2},
    {"loading_screen3", Level::LoadingPicture, 3},
    {"loading_screen4", Level::LoadingPicture, 4},
    {"loading_screen5", Level::LoadingPicture, 5},
    {"loading_screen6", Level::LoadingPicture, 6},
    {"loading_screen7", Level::LoadingPicture, 7},
    {"loading_screen8", Level::LoadingPicture, 8},
    {"loading_screen9", Level::LoadingPicture, 9},
    // Options of features this game does not have: read and left unused.
    {"ex_intro", Level::Accepted},
    {"lensflare", Level::Accepted},
    {"map", Level::Accepted},
    {"text", Level::Accepted},
    {"t0x", Level::Accepted}, {"t1x", Level::Accepted}, {"t2x", Level::Accepted}, {"t3x", Level::Accepted},
    {"t4x", Level::Accepted}, {"t5x", Level::Accepted}, {"t6x", Level::Accepted}, {"t7x", Level::Accepted},
    {"t8x", Level::Accepted}, {"t9x", Level::Accepted},
    {"t0y", Level::Accepted}, {"t1y", Level::Accepted}, {"t2y", Level::Accepted}, {"t3y", Level::Accepted},
    {"t4y", Level::Accepted}, {"t5y", Level::Accepted}, {"t6y", Level::Accepted}, {"t7y", Level::Accepted},
    {"t8y", Level::Accepted}, {"t9y", Level::Accepted},
};

enum class Action { Action, EditorAction, EditorOnly };
constexpr Key<Action> kActionKeys[] = {
    {"action", Action::Action},
    {"editor_action", Action::EditorAction},
    {"na_edytor", Action::EditorOnly},
};

enum class Step {
    // conditions
    If, IfNot, IfDead, MeshNearer, MeshFarther, CounterAbove, CounterBelow, ActionHostile, SeenByHostile,
    HostileNearer, PlayerSeenBy, PlayerHas, Shot, IfAction,
    // effects
    StartLevel, Set, Unset, SetPhase, Music, Sound, AmbientSound, Print, KillAll, DeleteAll, ObjectAction,
    KillObject, KillCharacter, Cutscene,
    // a step with neither: it passes and the chain goes on
    Accepted,
};
constexpr Key<Step> kStepKeys[] = {
    {"if", Step::If},
    {"ifnot", Step::IfNot},
    {"if_not", Step::IfNot},
    {"ifdead", Step::IfDead},
    {"if_dead", Step::IfDead},
    {"ifmeshblizejniz", Step::MeshNearer},
    {"if_mesh_blizej_niz", Step::MeshNearer},
    {"ifmeshdalejniz", Step::MeshFarther},
    {"if_mesh_dalej_niz", Step::MeshFarther},
    {"iflicznikwiekszyniz", Step::CounterAbove},
    {"if_licznik_wiekszy_niz", Step::CounterAbove},
    {"iflicznikmniejszyniz", Step::CounterBelow},
    {"if_licznik_mniejszy_niz", Step::CounterBelow},
    {"ifactionhostile", Step::ActionHostile},
    {"if_action_hostile", Step::ActionHostile},
    {"ifseenbyhostile", Step::SeenByHostile},
    {"if_seen_by_hostile", Step::SeenByHostile},
    {"ifhostileblizejniz", Step::HostileNearer},
    {"if_hostile_blizej_niz", Step::HostileNearer},
    {"ifplayerseenby", Step::PlayerSeenBy},
    {"if_player_seen_by", Step::PlayerSeenBy},
    {"ifplayerhas", Step::PlayerHas},
    {"if_player_has", Step::PlayerHas},
    {"if_postrzal", Step::Shot},
    {"ifaction", Step::IfAction},
    {"if_action", Step::IfAction},
    // Conditions of features this game does not have: the step always passes.
    {"ifalive", Step::Accepted},
    {"if_alive", Step::Accepted},
    {"ifweapondrawn", Step::Accepted},
    {"if_weapon_drawn", Step::Accepted},
    {"ifweaponhidden", Step::Accepted},
    {"if_weapon_hidden", Step::Accepted},
    {"ifgraczblizejniz", Step::Accepted},
    {"if_gracz_blizej_niz", Step::Accepted},
    {"ifgraczdalejniz", Step::Accepted},
    {"if_gracz_dalej_niz", Step::Accepted},
    {"if_objective_completed", Step::Accepted},
    {"if_objective_not_completed", Step::Accepted},
    {"if_is_primary_objective", Step::Accepted},
    {"if_is_not_primary_objective", Step::Accepted},
    {"if_is_secondary_objective", Step::Accepted},
    {"if_is_not_secondary_objective", Step::Accepted},

    {"startlevel", Step::StartLevel},
    {"start_level", Step::StartLevel},
    {"start_world", Step::StartLevel},
    {"set", Step::Set},
    {"unset", Step::Unset},
    {"setfaza", Step::SetPhase},
    {"set_faza", Step::SetPhase},
    {"music", Step::Music},
    {"sound", Step::Sound},
    {"ambient_sound", Step::AmbientSound},
    {"print", Step::Print},
    {"kill_em_all", Step::KillAll},
    {"kill_them_all", Step::KillAll},
    {"delete_em_all", Step::DeleteAll},
    {"delete_them_all", Step::DeleteAll},
    {"object_action", Step::ObjectAction},
    {"kill_object", Step::KillObject},
    {"kill_character", Step::KillCharacter},
    {"cutscene", Step::Cutscene},
    // Effects of features this game does not have: the step does nothing.
    {"add_primary_objective", Step::Accepted},
    {"add_secondary_objective", Step::Accepted},
    {"add_hint", Step::Accepted},
    {"complete_objective", Step::Accepted},
    {"remove_objective", Step::Accepted},
    {"hostileattack", Step::Accepted},
    {"hostile_attack", Step::Accepted},
    {"tnijitems", Step::Accepted},
    {"tnij_items", Step::Accepted},
    {"outro", Step::Accepted},
    {"zdrowie", Step::Accepted},
    {"subtitle0", Step::Accepted},
    {"subtitle1", Step::Accepted},
    {"setallfaza", Step::Accepted},
    {"set_all_faza", Step::Accepted},
    {"set_corpse_disappear_time", Step::Accepted},
};

void RefuseLongValue(const char* key, const char* path) {
    char line[Console::kMaxPrinted + 1];
    std::snprintf(line, sizeof line, "GameAI: %s too long in %s, line skipped", key, path);
    Console.Print(line);
}

// Copies the value into the field when it fits whole.
template <size_t N>
bool Fits(char (&field)[N], const char* value) {
    if (std::strlen(value) >= N) return false;
    CopyText(field, N, value);
    return true;
}

// "distance name", "value counter", "phase character": the first word and the
// rest of the argument behind it and its blanks (the rest may hold blanks).
struct Split {
    char first[kWordBufferSize];
    char rest[kWordBufferSize];
    explicit Split(const char* arg) {
        CopyText(first, sizeof first, GetWord(arg, 0));
        CopyText(rest, sizeof rest, RestAfterFirstWord(arg));
    }
};

// Fills a fresh step with the key's value; false when a value does not fit.
// Its numbers go through the line's check, which the caller asks.
bool FillStep(strakcje& s, Step step, const char* arg, TextRecord& numbers) {
    switch (step) {
    case Step::If: return Fits(s.ifSet, arg);
    case Step::IfNot: return Fits(s.ifNotSet, arg);
    case Step::IfDead: return Fits(s.ifDead, arg);
    case Step::MeshNearer:
    case Step::MeshFarther: {
        const Split words(arg);
        (step == Step::MeshNearer ? s.meshNearer : s.meshFarther) =
            numbers.NonNegative(words.first, plat::meaning::kLongest, "distance");
        return Fits(s.meshName, words.rest);
    }
    case Step::CounterAbove:
    case Step::CounterBelow: {
        const Split words(arg);
        (step == Step::CounterAbove ? s.counterAbove : s.counterBelow) =
            numbers.Real(words.first, -plat::meaning::kWorldReach, plat::meaning::kWorldReach, "counter limit");
        return Fits(s.counterName, words.rest);
    }
    case Step::ActionHostile: s.ifActionHostile = true; return true;
    case Step::SeenByHostile: s.ifSeenByHostile = true; return true;
    case Step::HostileNearer: s.hostileNearer = numbers.NonNegative(arg, plat::meaning::kLongest, "distance"); return true;
    case Step::PlayerSeenBy: return Fits(s.ifPlayerSeenBy, arg);
    case Step::PlayerHas: return Fits(s.ifPlayerHas, arg);
    case Step::Shot: return Fits(s.ifShot, arg);
    case Step::IfAction: return Fits(s.ifAction, arg);
    case Step::StartLevel: return Fits(s.startLevel, arg);
    case Step::Set: return Fits(s.set, arg);
    case Step::Unset: return Fits(s.unset, arg);
    case Step::SetPhase: {
        const Split words(arg);
        return Fits(s.phase, words.first) && Fits(s.phaseCharacter, words.rest);
    }
    case Step::Music: return Fits(s.music, arg);
    case Step::Sound: return Fits(s.sound, arg);
    case Step::AmbientSound: return Fits(s.ambientSound, arg);
    case Step::Print: return Fits(s.print, arg);
    case Step::KillAll: s.killAll = true; return true;
    case Step::DeleteAll: s.deleteAll = true; return true;
    case Step::ObjectAction: return Fits(s.objectAction, arg);
    case Step::KillObject: return Fits(s.killObject, arg);
    case Step::KillCharacter: return Fits(s.killCharacter, arg);
    case Step::Cutscene: return Fits(s.cutscene, arg);
    case Step::Accepted: return true;
    }
    return true;
}

template <class Record>
void PushFront(Record*& head, Record* r) {
    r->next = head;
    if (head) head->previous = r;
    head = r;
}

}  // namespace

void GameAI::Init() {
    NoteCall("GameAI::Init");
    DeleteVariables();
    m_pCurrentLevel = nullptr;
    Renderer.SetNoWaterSpecular(false);
    m_pParseLevel = nullptr;
    m_pBuildingStep = nullptr;
    m_bFirstStepFree = false;
    LoadScripts();
    m_bEnabled = false;
}

void GameAI::LoadScripts() {
    // The folder scan gives the names sorted ignoring ASCII case, so which of
    // two records of one name wins, and the order in which actions of
    // different files run, is the same on every machine. The level and the
    // action being read carry on from one file into the next, as one reading.
    for (const plat::DirEntry& entry : plat::ScanFolder("scripts\\ai\\*.txt")) {
        if (entry.folder || entry.name.empty() || entry.name[0] == '.') continue;
        const std::string path = "scripts\\ai\\" + entry.name;
        ParseScript(path.c_str());
    }
}

void GameAI::ParseScript(const char* path) {
    if (!path) return;
    FILE* file = plat::OpenFile(path, "rb");
    if (!file) return;
    char line[kMaxLine + 1];
    int taken = 0, unknown = 0;
    for (m_nParseLine = 1; ReadTextLine(file, line, kMaxLine); ++m_nParseLine) {
        TrimTrailingBlanks(line);
        const char* first = line;
        while (IsBlank(*first)) ++first;
        const bool plain = !*first || (first[0] == '/' && first[1] == '/');
        if (ParseLine(line, path)) {
            taken += plain ? 0 : 1;
            continue;
        }
        // The word is not echoed: a damaged file's bytes stay out of the console.
        if (++unknown <= kUnknownLinesSaid) {
            char where[32];
            std::snprintf(where, sizeof where, "line %d", m_nParseLine);
            RefuseRecord(kContext, path, where, "its first word is no key of the level scripts", "line");
        }
    }
    std::fclose(file);
    m_nParseLine = 0;
    if (unknown > kUnknownLinesSaid) {
        char fault[96];
        std::snprintf(fault, sizeof fault, "%d more lines whose first word is no key", unknown - kUnknownLinesSaid);
        RefuseRecord(kContext, path, nullptr, fault, "lines");
    }
    // An empty or damaged script would leave its levels, variables and
    // weapons out without a word.
    if (!taken) RefuseRecord(kContext, path, nullptr, "no line of a level script in it", "file");
}

bool GameAI::ReadKeyFromFile(FILE* file, const char* key, char* out, size_t capacity) {
    if (!file || !key) return false;
    std::rewind(file);
    char line[kMaxKeyLine + 1];
    while (ReadTextLine(file, line, kMaxKeyLine)) {
        if (!IsFirstWord(line, key)) continue;
        if (out && capacity) CopyText(out, capacity, RestAfterFirstWord(line));
        return true;
    }
    return false;
}

bool GameAI::ParseLine(const char* line, const char* path) {
    // The key as the shared first-word test takes it: up to the first blank,
    // so a line that begins with a blank has no key.
    char key[kKeyMax + 1];
    size_t n = 0;
    while (n < size_t(kKeyMax) && line[n] && !IsBlank(line[n])) {
        key[n] = line[n];
        ++n;
    }
    key[n] = 0;
    if (!n) {
        for (const char* p = line; *p; ++p)
            if (!IsBlank(*p)) return false;
        return true;
    }
    if (key[0] == '/' && key[1] == '/') return true;
    char arg[kWordBufferSize];
    CopyText(arg, sizeof arg, RestAfterFirstWord(line));

    if (ParseGlobalKey(key, arg, path)) return true;
    if (ParseLevelKey(key, arg, path)) return true;
    if (ParseActionKey(key, arg, path)) return true;
    return ParseStepKey(key, arg, path);
}

bool GameAI::ParseGlobalKey(const char* key, const char* arg, const char* path) {
    const Key<Global>* k = FindKey(kGlobalKeys, key);
    if (!k) return false;
    switch (k->kind) {
    case Global::Bool:
    case Global::Counter: {
        if (std::strlen(arg) >= size_t(strzmienne::kNameBytes)) {
            RefuseLongValue(key, path);
            break;
        }
        if (k->kind == Global::Bool && FindVariable(arg) && CompareNoCase(arg, "multi_end") != 0)
            Console.PrintConcat4("Variable ", arg, "declared again in ", path);
        strzmienne* v = NewVariable(arg);
        (k->kind == Global::Bool ? v->isBool : v->isCounter) = true;
        break;
    }
    case Global::Level: {
        // Whatever follows belongs to this level; a refused line leaves no
        // level to add to, so its keys and actions are dropped too.
        m_pBuildingStep = nullptr;
        m_bFirstStepFree = false;
        m_pParseLevel = nullptr;
        if (std::strlen(arg) >= size_t(strai::kTextBytes)) {
            RefuseLongValue(key, path);
            break;
        }
        strai* level = new strai{};
        Debug.TrackAllocation("strai");
        CopyText(level->world, sizeof level->world, arg);
        for (int i = 0; i < strai::kLoadingPictures; ++i)
            std::snprintf(level->loadingPictures[i], sizeof level->loadingPictures[i], "misc\\briefing\\%d.bmp", i);
        level->lightPowerMultiplier = 1.0f;
        PushFront(m_pLevels, level);
        m_pParseLevel = level;
        break;
    }
    case Global::Accepted: break;
    }
    return true;
}

bool GameAI::ParseLevelKey(const char* key, const char* arg, const char* path) {
    const Key<Level>* k = FindKey(kLevelKeys, key);
    if (!k) return false;
    strai* level = m_pParseLevel;
    if (!level) return true;
    bool fits = true;
    switch (k->kind) {
    case Level::MainHero: level->mainHero = true; break;
    case Level::Easy: level->easy = true; break;
    case Level::NoStats: level->noStats = true; break;
    case Level::Echo: level->echo = true; break;
    case Level::NoWaterSpecular: level->noWaterSpecular = true; break;
    case Level::Winter: level->winter = true; break;
    case Level::Rain: level->rain = true; break;
    case Level::Music: fits = std::strlen(arg) < sizeof level->music; break;
    case Level::Title: fits = std::strlen(arg) < sizeof level->title; break;
    case Level::LightPower: {
        TextRecord numbers(kContext, path, m_nParseLine);
        const float power = numbers.NonNegative(arg, kMostLightPower, key);
        if (numbers.Refused()) return true;
        level->lightPowerMultiplier = power;
        break;
    }
    case Level::LoadingPicture: fits = std::strlen(arg) < sizeof level->loadingPictures[k->index]; break;
    case Level::Accepted: break;
    }
    if (!fits) {
        RefuseLongValue(key, path);
        return true;
    }
    if (k->kind == Level::Music) CopyText(level->music, sizeof level->music, arg);
    if (k->kind == Level::Title) CopyText(level->title, sizeof level->title, arg);
    if (k->kind == Level::LoadingPicture)
        CopyText(level->loadingPictures[k->index], sizeof level->loadingPictures[k->index], arg);
    return true;
}

strakcje* GameAI::NewAction(const char* name) {
    strakcje* a = new strakcje{};
    Debug.TrackAllocation("strakcje");
    CopyText(a->name, sizeof a->name, name);
    PushFront(m_pParseLevel->actions, a);
    return a;
}

bool GameAI::ParseActionKey(const char* key, const char* arg, const char* path) {
    const Key<Action>* k = FindKey(kActionKeys, key);
    if (!k) return false;
    if (!m_pParseLevel) return true;
    if (k->kind == Action::EditorOnly) {
        // The newest record of the level: the action itself right after its
        // "action" line, else a later step, which is never run by name.
        if (m_pParseLevel->actions) m_pParseLevel->actions->editorOnly = true;
        return true;
    }
    // A refused name closes the action being built, so the steps that follow
    // are dropped rather than added to the action before.
    m_pBuildingStep = nullptr;
    m_bFirstStepFree = false;
    if (std::strlen(arg) >= size_t(strakcje::kNameBytes)) {
        RefuseLongValue(key, path);
        return true;
    }
    strakcje* action = NewAction(arg);
    action->editorOnly = k->kind == Action::EditorAction;
    m_pBuildingStep = action;
    m_bFirstStepFree = true;
    return true;
}

strakcje* GameAI::NextStepRecord() {
    if (m_bFirstStepFree) {
        m_bFirstStepFree = false;
        return m_pBuildingStep;
    }
    strakcje* step = NewAction("");
    m_pBuildingStep->nextStep = step;
    m_pBuildingStep = step;
    return step;
}

bool GameAI::ParseStepKey(const char* key, const char* arg, const char* path) {
    const Key<Step>* k = FindKey(kStepKeys, key);
    if (!k) return false;
    if (!m_pParseLevel || !m_pBuildingStep) return true;
    strakcje filled{};
    TextRecord numbers(kContext, path, m_nParseLine);
    const bool fits = FillStep(filled, k->kind, arg, numbers);
    if (numbers.Refused()) return true;
    if (!fits) {
        RefuseLongValue(key, path);
        return true;
    }
    // The step's fields go into the action's own record (first step) or a
    // fresh nameless one; its name, editor byte and links stay.
    strakcje* step = NextStepRecord();
    CopyText(filled.name, sizeof filled.name, step->name);
    filled.editorOnly = step->editorOnly;
    filled.nextStep = step->nextStep;
    filled.next = step->next;
    filled.previous = step->previous;
    *step = filled;
    return true;
}
