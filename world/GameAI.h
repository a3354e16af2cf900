// GameAI: the level scripts. Stand-in doing the least until the scripts are
// read: no level record is ever current and no action runs. It holds what the
// loading screen and the game read of a level record, the switch that lets the
// scripts run, and the script variables by name, which the game tests each
// frame ("quit", "end_demo", ...).
#pragma once
#include "base/CallNotes.h"

// One level of the level scripts (one "level" line and the keys after it).
struct strai {
    static constexpr int kTextBytes = 128;
    static constexpr int kLoadingPictures = 10;
    char world[kTextBytes] = "";
    char music[kTextBytes] = "";   // started when the world's set-up is done; empty: none
    // Pictures of the loading screen; the first eight are shown.
    char loadingPictures[kLoadingPictures][kTextBytes] = {};
    bool easy = false;   // the level's "easy" option: the player takes less damage
    bool echo = false;   // its "poglos" option: sounds load their "_echo.wav" variant where one exists
};

// A script variable: a flag or a counter, shared by every world of the
// campaign. The table runs from the newest record to the oldest.
struct strzmienne {
    static constexpr int kNameBytes = 64;
    char name[kNameBytes] = "";
    bool isBool = false;      // a flag (declared with "bool" or created by being set)
    bool isCounter = false;   // a counter (declared with "licznik")
    bool set = false;         // the flag's state
    float value = 0.0f;       // the counter's value in seconds
    void* setter = nullptr;   // the engine object that set it last; null: a script step or the game
    void* unsetter = nullptr;
    strzmienne* next = nullptr;
    strzmienne* previous = nullptr;
};

// The class and its one global object share the name (`GameAI.SetupLevel`);
// say `class GameAI` where the type itself is meant.
class GameAI {
public:
    static constexpr int kMaxVariables = 64;
    static constexpr int kVariableNameBytes = 64;

    virtual ~GameAI() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // The level record of the world being played; null when it has none.
    strai* GetCurrentLevel() const { return m_pCurrentLevel; }

    // Reading the scripts, choosing the level of a world, precaching its
    // sounds (which switches the scripts off until the game switches them on)
    // and a world's exit: no scripts, so only the switch moves.
    void Init() {
        NoteCall("GameAI::Init");
        m_bEnabled = false;
    }
    void SetupLevel() { NoteCall("GameAI::SetupLevel"); }
    void PrecacheSounds() {
        NoteCall("GameAI::PrecacheSounds");
        m_bEnabled = false;
    }
    // The current level's actions, once per frame while switched on.
    void Update() { NoteCall("GameAI::Update"); }
    void OnExitWorld();

    // Script variables by name (ignoring case); a null or empty name is never
    // set. A new name beyond the table is dropped with a console line.
    bool IsVariableSet(const char* name, void** setter = nullptr) const;
    void SetVariable(const char* name, void* setter = nullptr);
    void UnsetVariable(const char* name, void* unsetter = nullptr);
    void DeleteVariables() { m_nVariables = 0; }
    // The newest variable record; follow `next` for the older ones. None until
    // the scripts are read.
    const strzmienne* FirstVariable() const { return nullptr; }
    // Evaluates the current level's script actions of that name: no scripts yet.
    void ActivateAction(const char* /*name*/) { NoteCall("GameAI::ActivateAction"); }

    strai* m_pCurrentLevel = nullptr;
    bool m_bEnabled = false;   // the level scripts run (the game switches them on at world frame 151)

private:
    struct Variable {
        char name[kVariableNameBytes] = "";
        bool set = false;
    };
    Variable* Find(const char* name);
    const Variable* Find(const char* name) const;

    Variable m_Variables[kMaxVariables];
    int m_nVariables = 0;
};

extern class GameAI GameAI;
