// Cutscene scripts: reading "scripts\cutscenes\*.txt" into scene and phase
// records, finding them by name and freeing them.
//
// A line's first word is its key (ASCII case ignored), the rest its argument.
// "scene" opens a scene, "phase" a phase of the newest scene; scene keys go to
// the newest scene, phase keys to its newest phase, and a key with nowhere to
// go is passed over. A value too long for its field, an event naming an actor
// outside 0..31, or a number that is not one, not finite or outside what it
// can mean (a time beyond a day or below 0, a position beyond the world's
// reach), refuses its whole line with a console line, so a record never holds
// half a line.
#include "level/CutScene.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "engine/EEngine.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int kSoundKind = 8;   // EEngine::Precache kind of a sound
constexpr int kMaxKeyChars = 127;
// The fastest a phase's time may run: a hundred times the game's.
constexpr double kFastestTimeSpeed = 100.0;

bool Is(const char* key, const char* name) { return CompareNoCase(key, name) == 0; }

// N when the key is prefix + N + suffix with N a plain decimal 0..31 (ASCII
// case ignored), else -1.
int ActorKey(const char* key, std::string_view prefix, std::string_view suffix) {
    const std::string_view k(key);
    if (k.size() <= prefix.size() + suffix.size()) return -1;
    if (!plat::EqualNoCaseAscii(k.substr(0, prefix.size()), prefix)) return -1;
    if (!plat::EqualNoCaseAscii(k.substr(k.size() - suffix.size()), suffix)) return -1;
    const std::string_view digits = k.substr(prefix.size(), k.size() - prefix.size() - suffix.size());
    if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n < kCutSceneActors ? n : -1;
}

// Word n of the argument, copied, so several words can be held at once.
struct Word {
    Word(const char* text, int n) { CopyText(value, sizeof value, GetWord(text, n)); }
    char value[kWordBufferSize];
};

// Everything after the first `skip` words of the argument.
struct Rest {
    Rest(const char* text, int skip) {
        CopyText(value, sizeof value, text);
        for (int i = 0; i < skip; ++i) CopyText(value, sizeof value, RestAfterFirstWord(value));
    }
    char value[kWordBufferSize];
};

// The checks that refuse a line. Each prints why, with the key and the file;
// the numbers print the shared line naming the file and the line.
class LineCheck {
public:
    LineCheck(const char* key, const char* path, int number)
        : m_Key(key), m_Path(path ? path : ""), m_Numbers("cutscene script", m_Path, number) {}
    // A time in seconds within a day.
    float Seconds(const char* field) { return Real(field, 0.0, plat::meaning::kDaySeconds); }
    float Coordinate(const char* field) {
        return Real(field, -plat::meaning::kWorldReach, plat::meaning::kWorldReach);
    }
    float Real(const char* field, double lo, double hi) {
        const float v = m_Numbers.Real(field, lo, hi, m_Key);
        Numbers();
        return v;
    }
    int Int(const char* field, int lo, int hi) {
        const int v = m_Numbers.Int(field, lo, hi, m_Key);
        Numbers();
        return v;
    }
    bool Ok() const { return m_bOk; }
    // The value fits a field of that many bytes (its terminator included).
    bool Fits(const char* value, size_t capacity) {
        if (!m_bOk) return false;
        if (std::strlen(value) < capacity) return true;
        Console.PrintConcat4("Cutscene line refused, text too long for its field: ", m_Key, " in ", m_Path);
        return m_bOk = false;
    }
    bool Actor(int actor) {
        if (!m_bOk) return false;
        if (actor >= 0 && actor < kCutSceneActors) return true;
        Console.PrintConcat4("Cutscene line refused, actor outside 0..31: ", m_Key, " in ", m_Path);
        return m_bOk = false;
    }

private:
    // A failed number refuses the line, once.
    void Numbers() {
        if (m_bOk && m_Numbers.Refused()) m_bOk = false;
    }

    const char* m_Key;
    const char* m_Path;
    TextRecord m_Numbers;
    bool m_bOk = true;
};

template <size_t N>
bool Store(LineCheck& check, char (&field)[N], const char* value) {
    if (!check.Fits(value, N)) return false;
    CopyText(field, N, value);
    return true;
}

// A fresh phase: zeroed, with the values the script does not have to give.
strphase* NewPhase() {
    auto* p = new strphase();
    Debug.TrackAllocation("strphase");
    p->disable_shadow_for = kCutSceneActors;
    p->Time_Speed = 1.0f;
    for (strCutSceneKill& k : p->kills) k.time = strphase::kNoKillTime;
    return p;
}

// The event keys of a phase: each fills a local entry, checks it whole and
// only then appends it. A full list ignores the line without a word.
bool ParseEvent(strphase* p, const char* key, const char* arg, LineCheck& check) {
    if (Is(key, "shoot") || Is(key, "blood")) {
        const bool shot = Is(key, "shoot");
        int32_t& count = shot ? p->numShots : p->numBlood;
        const int limit = shot ? strphase::kMaxShots - 1 : strphase::kMaxBlood - 1;
        if (count >= limit) return true;
        strCutSceneShot e{};
        e.actor = check.Int(Word(arg, 0).value, INT_MIN, INT_MAX);
        e.time = check.Seconds(Word(arg, 1).value);
        // A shot's socket is its third word, blood's the rest of the line.
        const Word third(arg, 2);
        const Rest rest(arg, 2);
        if (!check.Actor(e.actor) || !Store(check, e.socket, shot ? third.value : rest.value)) return true;
        (shot ? p->shots : p->blood)[count++] = e;
        return true;
    }
    if (Is(key, "kill")) {
        if (p->numKills >= strphase::kMaxKills - 1) return true;
        strCutSceneKill e{};
        e.victim = check.Int(Word(arg, 0).value, INT_MIN, INT_MAX);
        e.killer = check.Int(Word(arg, 1).value, INT_MIN, INT_MAX);
        const Word time(arg, 2);
        e.time = time.value[0] ? check.Seconds(time.value) : strphase::kNoKillTime;
        if (!check.Ok() || !check.Actor(e.victim) || !check.Actor(e.killer)) return true;
        p->kills[p->numKills++] = e;
        return true;
    }
    if (Is(key, "FX")) {
        if (p->numFX >= strphase::kMaxFX - 1) return true;
        strCutSceneFX e{};
        e.actor = check.Int(Word(arg, 0).value, INT_MIN, INT_MAX);
        e.time = check.Seconds(Word(arg, 1).value);
        if (!check.Actor(e.actor) || !Store(check, e.socket, Word(arg, 2).value) ||
            !Store(check, e.effect, Word(arg, 3).value))
            return true;
        p->fx[p->numFX++] = e;
        return true;
    }
    if (Is(key, "attach")) {
        if (p->numAttach >= strphase::kMaxAttach - 1) return true;
        strCutSceneAttach e{};
        e.actor = check.Int(Word(arg, 0).value, INT_MIN, INT_MAX);
        if (!check.Actor(e.actor) || !Store(check, e.object, Word(arg, 1).value) ||
            !Store(check, e.socket, Rest(arg, 2).value))
            return true;
        p->attach[p->numAttach++] = e;
        return true;
    }
    if (Is(key, "voice")) {
        if (p->numVoices >= strphase::kMaxVoices - 1) return true;
        strCutSceneVoice e{};
        e.time = check.Seconds(Word(arg, 2).value);
        if (!check.Ok() || !Store(check, e.file, Word(arg, 0).value) || !Store(check, e.socket, Word(arg, 1).value)) return true;
        p->voices[p->numVoices++] = e;
        // The voice is read into the sound cache now, so its first line plays
        // without a wait.
        Engine.Precache(e.file, kSoundKind);
        return true;
    }
    if (Is(key, "subtitle")) {
        if (p->numSubtitles >= strphase::kMaxSubtitles - 1) return true;
        strCutSceneSubtitle e{};
        e.time = check.Seconds(Word(arg, 1).value);
        if (!check.Ok() || !Store(check, e.key, Word(arg, 0).value)) return true;
        p->subtitles[p->numSubtitles++] = e;
        return true;
    }
    if (Is(key, "mesh")) {
        if (p->numMeshes >= strphase::kMaxMeshes - 1) return true;
        strCutSceneMesh e{};
        Rest socket(arg, 1);
        TrimTrailingBlanks(socket.value);
        if (!Store(check, e.object, Word(arg, 0).value) || !Store(check, e.socket, socket.value)) return true;
        p->meshes[p->numMeshes++] = e;
        return true;
    }
    strCutSceneOverlay* overlay = Is(key, "fade_in")     ? &p->fade_in
                                  : Is(key, "fade_out")  ? &p->fade_out
                                  : Is(key, "flash_in")  ? &p->flash_in
                                  : Is(key, "flash_out") ? &p->flash_out
                                                         : nullptr;
    if (overlay) {
        const float start = check.Seconds(Word(arg, 0).value);
        const float duration = check.Seconds(Word(arg, 1).value);
        if (!check.Ok()) return true;
        overlay->on = 1;
        overlay->start = start;
        overlay->duration = duration;
        return true;
    }
    return false;
}

// The phase keys that are not events.
void ParsePhaseKey(strphase* p, const char* key, const char* arg, LineCheck& check) {
    if (ParseEvent(p, key, arg, check)) return;
    if (Is(key, "next_phase")) Store(check, p->next_phase, arg);
    else if (Is(key, "music")) Store(check, p->music, arg);
    else if (Is(key, "anim")) Store(check, p->anim, arg);
    else if (Is(key, "socket_camera")) Store(check, p->socket_camera, arg);
    else if (Is(key, "on_screen")) Store(check, p->on_screen, arg);
    else if (Is(key, "pos_x") || Is(key, "pos_y") || Is(key, "pos_z")) {
        const float v = check.Coordinate(arg);
        if (check.Ok()) (Is(key, "pos_x") ? p->position.x : Is(key, "pos_y") ? p->position.y : p->position.z) = v;
    } else if (Is(key, "time")) {
        const float seconds = check.Seconds(arg);
        if (check.Ok()) p->time = seconds;
    } else if (Is(key, "Time_Speed")) {
        const float speed = check.Real(arg, 0.0, kFastestTimeSpeed);
        if (check.Ok()) p->Time_Speed = std::max(speed, strphase::kMinTimeSpeed);
    } else if (Is(key, "disable_shadow_for")) {
        // An actor's number, or any other (-1, 32) for none.
        const int actor = check.Int(arg, -1, kCutSceneActors);
        if (check.Ok()) p->disable_shadow_for = actor;
    }
    else if (Is(key, "quit")) p->quit = 1;
    else if (Is(key, "black")) p->black = 1;
    else {
        static constexpr const char* kTextureAnimKeys[strphase::kTextureAnimKinds] = {
            "animation_stop", "animation_pause", "animation_play"};
        for (int kind = 0; kind < strphase::kTextureAnimKinds; ++kind) {
            if (!Is(key, kTextureAnimKeys[kind])) continue;
            int32_t& count = p->numTextureAnims[kind];
            if (count < strphase::kMaxTextureAnims - 1 && Store(check, p->textureAnims[kind][count], arg)) ++count;
            return;
        }
        if (int n = ActorKey(key, "socket_actor", ""); n >= 0) {
            Store(check, p->socket_actor[n], arg);
            return;
        }
        static constexpr const char* kLayerSuffixes[strphase::kAnimLayers] = {"", "_gora", "_dol", "_twarz"};
        for (int layer = 0; layer < strphase::kAnimLayers; ++layer) {
            if (int n = ActorKey(key, "anim_actor", kLayerSuffixes[layer]); n >= 0) {
                Store(check, p->anim_actor[layer][n], arg);
                return;
            }
        }
        // "special_c", "enable_shadow_for", "run_world" and unknown words: nothing.
    }
}

}  // namespace

void CutScene::Init() {
    NoteCall("CutScene::Init");
    LoadScripts();
}

void CutScene::Release() {
    NoteCall("CutScene::Release");
    DeleteScenes();
}

void CutScene::LoadScripts() {
    for (const plat::DirEntry& entry : plat::ScanFolder("scripts\\cutscenes\\*.txt")) {
        if (entry.folder || entry.name.empty() || entry.name[0] == '.') continue;
        ParseScript(("scripts\\cutscenes\\" + entry.name).c_str());
    }
}

void CutScene::ParseScript(const char* path) {
    if (!path) return;
    FILE* file = plat::OpenFile(path, "rt");
    if (!file) return;
    char line[kMaxLineChars + 1];
    for (int number = 1; ReadTextLine(file, line, kMaxLineChars); ++number) ParseLine(line, path, number);
    std::fclose(file);
}

void CutScene::ParseLine(const char* line, const char* path, int number) {
    // The key: the line's first word; a longer word than any key is none.
    size_t keyLength = 0;
    while (line[keyLength] && !IsBlank(line[keyLength])) ++keyLength;
    if (keyLength == 0 || keyLength > size_t(kMaxKeyChars)) return;
    char key[kMaxKeyChars + 1];
    CopyText(key, keyLength + 1, line);
    char arg[kWordBufferSize];
    CopyText(arg, sizeof arg, RestAfterFirstWord(line));
    LineCheck check(key, path, number);

    if (Is(key, "scene")) {
        if (!check.Fits(arg, sizeof strscene::name)) return;
        auto* scene = new strscene();
        Debug.TrackAllocation("strscene");
        CopyText(scene->name, sizeof scene->name, arg);
        scene->next = m_pScenes;
        m_pScenes = scene;
        return;
    }
    strscene* scene = m_pScenes;
    if (!scene) return;

    if (Is(key, "phase")) {
        if (!check.Fits(arg, sizeof strphase::name)) return;
        strphase* phase = NewPhase();
        CopyText(phase->name, sizeof phase->name, arg);
        phase->next = scene->phases;
        scene->phases = phase;
        return;
    }
    if (Is(key, "model")) return (void)Store(check, scene->model, arg);
    if (Is(key, "first_phase")) return (void)Store(check, scene->first_phase, arg);
    if (Is(key, "world_on_end")) return (void)Store(check, scene->world_on_end, arg);
    if (Is(key, "scene_on_end")) return (void)Store(check, scene->scene_on_end, arg);
    if (Is(key, "action_on_end")) return (void)Store(check, scene->action_on_end, arg);
    if (Is(key, "quit_on_end")) {
        scene->quit_on_end = 1;
        return;
    }
    if (int n = ActorKey(key, "actor", ""); n >= 0) return (void)Store(check, scene->actor[n], arg);
    if (int n = ActorKey(key, "bron", ""); n >= 0) return (void)Store(check, scene->bron[n], arg);

    if (strphase* phase = scene->phases) ParsePhaseKey(phase, key, arg, check);
}

strscene* CutScene::FindScene(const char* name) const {
    if (!name) return nullptr;
    for (strscene* s = m_pScenes; s; s = s->next)
        if (CompareNoCase(s->name, name) == 0) return s;
    return nullptr;
}

strphase* CutScene::FindPhase(const strscene* scene, const char* name) const {
    if (!scene || !name) return nullptr;
    for (strphase* p = scene->phases; p; p = p->next)
        if (CompareNoCase(p->name, name) == 0) return p;
    return nullptr;
}

void CutScene::DeleteScenes() {
    // A scene that still plays would point into freed records.
    m_pScene = nullptr;
    m_pPhase = nullptr;
    while (strscene* scene = m_pScenes) {
        m_pScenes = scene->next;
        while (strphase* phase = scene->phases) {
            scene->phases = phase->next;
            Debug.TrackRelease("strphase");
            delete phase;
        }
        Debug.TrackRelease("strscene");
        delete scene;
    }
}
