// GameAI: the level scripts. Stand-in doing the least until the scripts are
// read: no level record is ever current. It holds what the loading screen reads
// of a level record, its loading pictures.
#pragma once

// One level of the level scripts (one "level" line and the keys after it).
struct strai {
    static constexpr int kTextBytes = 128;
    static constexpr int kLoadingPictures = 10;
    char world[kTextBytes] = "";
    // Pictures of the loading screen; the first eight are shown.
    char loadingPictures[kLoadingPictures][kTextBytes] = {};
    bool easy = false;   // the level's "easy" option: the player takes less damage
};

// The class and its one global object share the name (`GameAI.SetupLevel`);
// say `class GameAI` where the type itself is meant.
class GameAI {
public:
    virtual ~GameAI() = default;

    // The level record of the world being played; null when it has none.
    strai* GetCurrentLevel() const { return m_pCurrentLevel; }

    strai* m_pCurrentLevel = nullptr;
};

extern class GameAI GameAI;
