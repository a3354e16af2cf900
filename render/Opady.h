// Opady: the rain. A stand-in doing the least until the rain is built.
#pragma once
#include "base/CallNotes.h"

class Opady {
public:
    virtual ~Opady() = default;

    void Render() { NoteCall("Opady::Render"); }
    // Starts the rain in a world with an object named "Rain", steps it, lets
    // it go: no rain yet.
    void Init() { NoteCall("Opady::Init"); }
    void Update() { NoteCall("Opady::Update"); }
    void Release() { NoteCall("Opady::Release"); }
};

inline class Opady Opady;
