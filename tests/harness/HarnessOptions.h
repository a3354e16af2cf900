// The options of zorv-harness, as its command line gives them
// (tests/harness/HarnessArgs.cpp reads them; HarnessMain.cpp describes each).
#pragma once
#include "game/CMainGame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

// Frames a world may run before it is ready: the game stages a world over its
// first couple of hundred frames, so ten times that means it never will be.
constexpr long kReadyFrames = 10L * CMainGame::kFirstDrawnFrame;

struct Hold {
    std::string name;
    int action = 0;
    int offset = 0;   // added to the bound key, for actions asked with offsets
    double seconds = 0.0;
    double start = 0.0;   // game time after the first ready frame
    int code = 0;   // the key state the action is bound to
    bool down = false;
    bool done = false;
};

struct ConsoleLine {
    long frame = 0;   // frames run after the first ready frame
    std::string command;
    bool done = false;
};

struct Kill {
    long frame = 0;   // frames run after the first ready frame
    std::string name;
    std::string bone;   // empty: no shot, the body is thrown
    bool done = false;
};

// A stored option that has no console variable, set before the world starts.
struct Setting {
    bool* flag = nullptr;   // one of these two
    float* value = nullptr;
    bool on = false;
    float number = 0.0f;
};

// The player's view kept turned to a character or an object.
struct Look {
    long frame = 0;   // frames run after the first ready frame
    std::string name;
};

// A skinned object dropped as its rigid-body rag doll.
struct RigidRagDoll {
    long frame = 0;   // frames run after the first ready frame
    std::string name;
    bool done = false;
};

// --- input events ---
// One event of --input, sent through the platform's event queue at its frame.
// `key:NAME` is kept as its press and, a frame later, its release.
struct InputEvent {
    enum class Kind { Down, Up, Point };
    long frame = 0;   // frames run after the first ready frame
    Kind kind = Kind::Down;
    std::string name;   // Down and Up: the key as given
    double x = 0.0, y = 0.0;   // Point: on the 1024 x 768 layout
    // What the name stands for, found once the program is up: a mouse button
    // (0 the left), or an SDL scan code and the key code it gives.
    int button = -1;
    int scancode = 0, keycode = 0;
    bool done = false;
};

struct Options {
    std::string data;
    std::string world;   // empty: the settings' start world
    std::string shot;
    bool undrawn = false;   // --undrawn: nothing reaches a pixel
    long frames = 1;
    long readyFrames = kReadyFrames;   // frames to wait for the world at most
    double seconds = 0.0;   // game time to run after the world is ready, at least
    double step = 0.0;      // > 0: the clock advances by this much per frame, no more
    std::vector<Hold> holds;
    std::vector<ConsoleLine> consoleLines;
    std::vector<Kill> kills;
    std::vector<RigidRagDoll> ragDolls;
    std::vector<Look> looks;
    std::vector<Setting> settings;
    bool seeded = false;
    uint32_t seed = 0;
    bool report = false;
    bool globalJoints = false;
    std::string useTarget;   // empty: the use key works on nothing the harness chose
    long saveWorldFrame = -1;   // frames run after the first ready frame; -1: the world is not written
    std::string saveWorldName;
    // --movie: a movie played before the world ("movies\\intro.avi"); empty: none.
    std::string movie;
    // --- multiplayer session ---
    // --host: the session's game mode and limits; hostMode -1: no hosting.
    int hostMode = -1;
    int hostLimits[3] = {0, 0, 0};   // frags, minutes, score
    // --join: the host searched for and joined; empty: none.
    std::string joinAddress;
    // --mark: texts printed while the run goes on, at their frames.
    std::vector<ConsoleLine> marks;
    // --- input events ---
    std::vector<InputEvent> inputs;
};

// The switches of the command line into o; false with a one-line error when
// one is unknown, lacks its value or has a value it cannot take, or when the
// whole asks for what the harness cannot do.
bool ParseArgs(int argc, char** argv, Options& o, std::string& error);

} // namespace harness
