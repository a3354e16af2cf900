// CBronie: the weapons in the player's hands. A stand-in doing the least until
// the weapons are built.
#pragma once

class CBronie {
public:
    virtual ~CBronie() = default;

    void ResetToIdle() {}
};

inline CBronie Bronie;
