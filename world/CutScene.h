// CutScene: the cutscene player. For now only the start the console calls and
// the game's calls doing the least; there are no scene scripts yet, so nothing
// plays unless a test says a scene runs.
#pragma once
#include "base/CallNotes.h"

// The class and its one global object share the name (`CutScene.StartScene`);
// say `class CutScene` where the type itself is meant.
class CutScene {
public:
    static constexpr int kMaxName = 64;

    virtual ~CutScene() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    // Starts the named scene. For now it only notes the request.
    bool StartScene(const char* name);
    bool IsPlaying() const { return m_bPlaying; }
    // The name of the phase playing; "" when no scene plays.
    const char* GetPhaseName() const { return ""; }
    // Scene scripts read at the game's start and freed at its end; the fade
    // rectangles of a world; the per-frame step and drawing of a running scene.
    void Init() { NoteCall("CutScene::Init"); }
    void Release() { NoteCall("CutScene::Release"); }
    void OnEnterWorld() { NoteCall("CutScene::OnEnterWorld"); }
    // The running scene ends.
    void OnExitWorld() {
        NoteCall("CutScene::OnExitWorld");
        m_bPlaying = false;
    }
    void Update() { NoteCall("CutScene::Update"); }
    void Render() { NoteCall("CutScene::Render"); }

    bool m_bPlaying = false;   // a scene runs (none can start yet)

    char m_szLastRequested[kMaxName] = "";
};

extern class CutScene CutScene;
