// FocusMgr: watches the graphics device every frame and owns the one switch that
// says it is usable (`m_bOnFocus`): input is routed and frames are drawn only
// while it is set. When the device is lost it lets go of what a reset does not
// keep and remembers the input and fog state; once the device can be reset it
// resets it and rebuilds every device-dependent resource, in a fixed order.
#pragma once
#include <cstdint>

// The class and its one global object share the name (`FocusMgr.Init()`); say
// `class FocusMgr` where the type itself is meant.
class FocusMgr {
public:
    virtual ~FocusMgr() = default;
    // Every member back to its start value: the class holds values only, so
    // a fresh value is its whole start state.
    void Reset();

    void Init();       // sets the focus flag, once the device exists
    void Shutdown();   // nothing to do
    // True when the frame may run. The frame in which focus comes back does not
    // run; the next one does.
    bool TestCooperativeLevel();
    // The device was lost: input and effects let go, the flag cleared.
    void LoseFocus();
    // The device can be reset: reset it and rebuild. A failed reset asks the
    // program to quit and leaves the flag clear.
    void GainFocus();

    bool m_bOnFocus = false;
    uint32_t m_SavedFogColor = 0;   // fog colour index 0 across the loss
};

extern class FocusMgr FocusMgr;
