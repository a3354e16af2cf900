// CutScene: the cutscene player. For now only the start the console calls; there
// are no scene scripts yet, so nothing plays.
#pragma once

// The class and its one global object share the name (`CutScene.StartScene`);
// say `class CutScene` where the type itself is meant.
class CutScene {
public:
    static constexpr int kMaxName = 64;

    virtual ~CutScene() = default;

    // Starts the named scene. For now it only notes the request.
    bool StartScene(const char* name);
    bool IsPlaying() const { return false; }

    char m_szLastRequested[kMaxName] = "";
};

extern class CutScene CutScene;
