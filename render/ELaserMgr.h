// ELaserMgr: laser beams. A stand-in doing the least until the beams are built.
#pragma once
#include "base/CallNotes.h"

class ELaserMgr {
public:
    virtual ~ELaserMgr() = default;

    void Init() { NoteCall("ELaserMgr::Init"); }
    void Update() { NoteCall("ELaserMgr::Update"); }
    void Render() { NoteCall("ELaserMgr::Render"); }
    void Release() { NoteCall("ELaserMgr::Release"); }
};

inline ELaserMgr LaserMgr;
