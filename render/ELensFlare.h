// ELensFlare: the sun's lens flare, updated once per pass of the main loop.
// Stand-in doing the least: there is no flare until the sprites and the flare
// scripts exist.
#pragma once

class ELensFlare {
public:
    virtual ~ELensFlare() = default;

    void Update();
    void LoadScript() {}
    void Release() {}
};

extern ELensFlare LensFlare;
