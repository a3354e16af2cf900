// HeroChatter: the heroes' voice comments on the fight. A stand-in doing the
// least until the comments are built: nothing is recorded and nobody speaks.
#pragma once
#include "base/CallNotes.h"

// The class and its one global object share the name (`HeroChatter.Update`);
// say `class HeroChatter` where the type itself is meant.
class HeroChatter {
public:
    virtual ~HeroChatter() = default;

    void OnEnterWorld() { NoteCall("HeroChatter::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("HeroChatter::OnExitWorld"); }
    void Update() { NoteCall("HeroChatter::Update"); }
    void Render() { NoteCall("HeroChatter::Render"); }
};

extern class HeroChatter HeroChatter;
