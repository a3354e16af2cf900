// ELensFlare: the lens flare. A stand-in doing the least until it is built.
#pragma once

class ELensFlare {
public:
    virtual ~ELensFlare() = default;

    void LoadScript() {}
    void Release() {}
};

inline ELensFlare LensFlare;
