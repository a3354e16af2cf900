// Where the time of a load goes: each step of a world entry or a saved-game
// load charges the time it takes to one part, so that a benchmark can read the
// parts back. A step nested in another charges its own time to its own part
// and only the rest to the outer one, so the parts add up to the time spent
// inside any of them. The clock is read twice per step; the steps are per file
// or per load, never per frame of play.
#pragma once

namespace loadtimes {

enum class Part : int {
    kSaveRead,         // the saved game's header and blocks, read and laid over the game
    kRunningKept,      // the running game kept in memory to go back to
    kWorldFile,        // the world file read and its objects made (besides what follows)
    kMeshes,           // static meshes read from their files or the optimised cache
    kTextures,         // textures read and decoded
    kCharacters,       // skinned models, character descriptions and animations
    kNavigation,       // the navigation graph and the respawners' cache
    kSounds,           // sound files read
    kLoadingScreen,    // the loading screen's pictures and frames, the load's own first frame
    kSetUpFrames,      // the world's staged set-up frames until it is drawn (besides the above)
    kCount
};

const char* Name(Part part);

// A step: its time goes to its part (less what nested steps take).
class Step {
public:
    explicit Step(Part part);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    int m_previous;
};

// Seconds charged to a part since the last reset.
double Seconds(Part part);
void Reset();

}  // namespace loadtimes
