// CPostacMgr: the non-player characters of the running world. A stand-in doing
// the least until the characters are built: there are no characters.
#pragma once
#include "engine/ObjectSlot.h"

struct strpostac;   // one character record

class CPostacMgr {
public:
    virtual ~CPostacMgr() = default;

    // The character in use whose main engine object is the given one; none yet.
    strpostac* FindCharacterByObject(HOBJECT) { return nullptr; }
};

inline CPostacMgr PostacMgr;
