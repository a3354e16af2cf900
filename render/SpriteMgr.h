// SpriteMgr: the world's sprite objects, grouped by texture. Stand-in doing the
// least: there are no sprites yet, so the frame's update fills nothing.
#pragma once

// The class and its one global object share the name (`SpriteMgr.Update()`).
class SpriteMgr {
public:
    virtual ~SpriteMgr() = default;

    void Update();
};

extern class SpriteMgr SpriteMgr;
