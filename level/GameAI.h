// GameAI: the level scripts. All of "scripts\ai\*.txt" is read once at the
// game's start into script variables (flags and counters shared by every world
// of the campaign), one level record per world and the level's actions, each a
// chain of condition and effect steps. While a world runs its level's actions
// are evaluated once a frame; engine objects run them by name, and the
// variables go into saved games.
//
// The class is split by concern: records and variables (GameAI.cpp), reading
// the scripts (GameAIScripts.cpp), the run time (GameAIRun.cpp) and the saved
// block (GameAISave.cpp).
#pragma once
#include "base/CallNotes.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A script variable: a flag or a counter, shared by every world of the
// campaign. The list runs from the newest record to the oldest.
struct strzmienne {
    static constexpr int kNameBytes = 64;
    char name[kNameBytes] = "";
    bool isBool = false;      // a flag (declared with "bool" or created by being set)
    bool isCounter = false;   // a counter (declared with "licznik")
    bool set = false;         // the flag's state; counters do not use it
    float value = 0.0f;       // the counter's value in seconds; flags do not use it
    HOBJECT setter = nullptr;     // the engine object that set it last; null: a script step or the game
    HOBJECT unsetter = nullptr;   // the engine object that unset it last
    strzmienne* next = nullptr;
    strzmienne* previous = nullptr;
};

// One step of a level action. The first step of an action holds the action's
// name; every later step is nameless and reached only through the step before
// it. A step holds one condition or one effect (a step with no condition
// passes); every step is also in its level's list of action records.
struct strakcje {
    static constexpr int kNameBytes = 64;
    static constexpr int kLongNameBytes = 128;
    static constexpr int kPrintBytes = 129;
    static constexpr int kFileBytes = 256;

    char name[kNameBytes] = "";
    bool editorOnly = false;   // runs only when an engine object asks for it by name

    // --- conditions ---
    char ifSet[kNameBytes] = "";          // "if"
    char ifNotSet[kNameBytes] = "";       // "ifnot"
    char ifDead[kNameBytes] = "";         // "ifdead": a character
    char ifShot[kNameBytes] = "";         // "if_postrzal" (never met)
    char ifAction[kNameBytes] = "";       // "ifaction" (never met)
    char ifPlayerSeenBy[kNameBytes] = ""; // never met
    char ifPlayerHas[kNameBytes] = "";    // never met
    bool ifActionHostile = false;         // never met
    bool ifSeenByHostile = false;         // never met
    float hostileNearer = 0.0f;           // "ifhostileblizejniz": never met when above 1
    float meshNearer = 0.0f;              // "ifmeshblizejniz"
    float meshFarther = 0.0f;             // "ifmeshdalejniz"
    char meshName[kNameBytes] = "";       // the object of the two distance conditions
    float counterAbove = 0.0f;            // "iflicznikwiekszyniz"
    float counterBelow = 0.0f;            // "iflicznikmniejszyniz"
    char counterName[kLongNameBytes] = "";
    strakcje* nextStep = nullptr;         // evaluated after this step when it passes

    // --- effects ---
    char startLevel[kLongNameBytes] = "";
    char set[kNameBytes] = "";
    char unset[kNameBytes] = "";
    char phase[kNameBytes] = "";           // "set_faza": the phase
    char phaseCharacter[kNameBytes] = "";  // and the character
    char cutscene[kNameBytes] = "";
    char print[kPrintBytes] = "";
    char objectAction[kNameBytes] = "";
    char sound[kFileBytes] = "";
    char ambientSound[kFileBytes] = "";   // "*" stops it
    char music[kFileBytes] = "";          // "*" stops it
    char killObject[kNameBytes] = "";
    char killCharacter[kNameBytes] = "";
    bool killAll = false;                 // "kill_em_all"
    bool deleteAll = false;               // "delete_em_all"

    // The level's list of action records, newest first.
    strakcje* next = nullptr;
    strakcje* previous = nullptr;
};

// One level: a "level" line and the keys after it.
struct strai {
    static constexpr int kTextBytes = 128;
    static constexpr int kMusicBytes = 256;
    static constexpr int kLoadingPictures = 10;
    char world[kTextBytes] = "";   // the world file as the game starts it; ASCII case ignored
    // Pictures of the loading screen; the first eight are shown.
    char loadingPictures[kLoadingPictures][kTextBytes] = {};
    char title[kTextBytes] = "";   // "level_d"
    char music[kMusicBytes] = "";  // started 151 frames after world entry; empty: none
    bool mainHero = false;         // "Rusko": the main hero is the playable character
    bool easy = false;             // the player takes less damage
    bool noStats = false;          // the level-end statistics are skipped
    bool echo = false;             // "poglos": sounds load their "_echo.wav" variant where one exists
    bool noWaterSpecular = false;
    float lightPowerMultiplier = 1.0f;
    bool winter = false;   // the HUD's drops are snowflakes
    bool rain = false;     // the HUD shows drops on the screen
    strakcje* actions = nullptr;   // newest first; later steps included
    strai* next = nullptr;
    strai* previous = nullptr;
};

// The class and its one global object share the name (`GameAI.SetupLevel`);
// say `class GameAI` where the type itself is meant.
class GameAI {
public:
    // Frames after world entry before the actions run and before an engine
    // object may run one by name.
    static constexpr uint32_t kFirstUpdateFrame = 150;
    static constexpr uint32_t kFirstActivateFrame = 12;
    // Longest script line, in characters.
    static constexpr int kMaxLine = 510;
    static constexpr int kMaxKeyLine = 256;

    GameAI() = default;
    GameAI(const GameAI&) = delete;
    GameAI& operator=(const GameAI&) = delete;
    virtual ~GameAI();
    // Every record freed and every member back to its start value.
    void Reset();

    // --- the scripts (GameAIScripts.cpp) ---
    // Clears the variables and the current level, reads every script and
    // switches the actions off. Called once when the game starts.
    void Init();
    void LoadScripts();
    void ParseScript(const char* path);
    // The argument of the first line of an open text file whose first word is
    // the key (lines of up to 256 characters, the file rewound first), cut to
    // the output's capacity; false at the end of the file or for a null file.
    bool ReadKeyFromFile(FILE* file, const char* key, char* out, size_t capacity);

    // --- a world (GameAIRun.cpp) ---
    // Picks the level record of the world being started and applies its options.
    void SetupLevel();
    // Precaches the level's sounds and switches the actions off.
    void PrecacheSounds();
    // The per-frame step: counters count, the level's actions are evaluated.
    void Update();
    // Evaluates a chain of steps from this one.
    void EvaluateAction(strakcje* step);
    // Runs the current level's actions of that name (editor-only ones included).
    void ActivateAction(const char* name);
    void OnExitWorld();
    // The level record of the world being played; null when it has none.
    strai* GetCurrentLevel() const { return m_pCurrentLevel; }

    // --- variables (GameAI.cpp) ---
    // The newest record whose first character equals the name's exactly and
    // whose whole name equals it ignoring ASCII case; null for a null or empty
    // name or no match.
    strzmienne* FindVariable(const char* name) const;
    bool IsVariableSet(const char* name, HOBJECT* setter = nullptr) const;
    uint8_t GetVariableFlag(const char* name) const;
    void SetVariable(const char* name, HOBJECT by = nullptr);
    void UnsetVariable(const char* name, HOBJECT by = nullptr);
    // A new game: every variable cleared, names and kinds kept.
    void ResetVariables();
    void DeleteVariables();
    // The newest variable record; follow `next` for the older ones.
    const strzmienne* FirstVariable() const { return m_pZmienne; }
    // The newest level record; follow `next` for the older ones.
    const strai* FirstLevel() const { return m_pLevels; }

    // --- saved games (GameAISave.cpp) ---
    // Write or read the variables' block; nothing for a null stream. A damaged
    // or cut block is refused with a console line and the variables stay as
    // they were (LoadGame gives false).
    bool SaveGame(plat::ByteWriter& out) const;
    bool LoadGame(plat::ByteReader& in);
    bool WriteVariables(plat::ByteWriter& out) const;
    bool ReadVariables(plat::ByteReader& in);

    // Frees every variable, level and action.
    void Release();

    strai* m_pCurrentLevel = nullptr;
    bool m_bEnabled = false;   // the level's actions run (the game switches them on at world frame 151)
    float m_fFrameTime = 0.0f; // the engine frame time of the last update, seconds

private:
    // Records come zeroed from here and go back here, named to the allocation tracker.
    strzmienne* NewVariable(const char* name);
    void FreeRecords(bool tellTracker);

    // Reading one script line: false when its first word is no key of the
    // scripts (a blank line or a "//" comment is taken).
    bool ParseLine(const char* line, const char* path);
    bool ParseGlobalKey(const char* key, const char* arg, const char* path);
    bool ParseLevelKey(const char* key, const char* arg, const char* path);
    bool ParseActionKey(const char* key, const char* arg, const char* path);
    bool ParseStepKey(const char* key, const char* arg, const char* path);
    strakcje* NewAction(const char* name);
    strakcje* NextStepRecord();

    // The effects of a step without a condition; false when the chain ends.
    bool RunEffects(const strakcje* step);
    bool ConditionPasses(const strakcje* step, bool* present) const;

    strzmienne* m_pZmienne = nullptr;   // variables, newest first
    strai* m_pLevels = nullptr;         // levels, newest first

    // While the scripts are read: the level the keys apply to, the step that
    // the next step key follows, and whether the action's own record still
    // waits for its first step.
    strai* m_pParseLevel = nullptr;
    strakcje* m_pBuildingStep = nullptr;
    bool m_bFirstStepFree = false;
    int m_nParseLine = 0;   // the line's number in its file, for a refused line's console line
};

extern class GameAI GameAI;
