// MenuBackground: the animated picture behind every menu page. A black
// screen, a tall centre panel between two side panels, turning circles, a
// wandering crosshair, two scrolling strips and a large frame (the map, the
// character frame or the save frame, chosen by the page). The first opening
// in a run plays a four-second animation in stages -5..-1; later openings show
// the finished picture at once.
//
// Positions are on the 1024 x 768 grid: x values times sx, y values times sy
// (copied from GameSettings at Reset), unless a comment says otherwise.
#pragma once
#include "render/ERect.h"

#include <cstdint>

class MenuBackground {
public:
    // The quads, by index. 11 holds no picture.
    enum Quad {
        kBlack = 0,
        kLeft = 1,
        kRight = 2,
        kCentre = 3,
        kMap = 4,
        kCharacterFrame = 5,
        kLoadFrame = 6,
        kCircle1 = 7,
        kCircle2Inner = 8,
        kCircle2Middle = 9,
        kCircle2Outer = 10,
        kUnused = 11,
        kCrosshair = 12,
        kPanThing = 13,
        kQuads = 14,
    };
    // The five angles: the two large circles, then the outer, middle and
    // inner small circle.
    static constexpr int kAngles = 5;

    MenuBackground() = default;
    virtual ~MenuBackground() = default;
    MenuBackground(const MenuBackground&) = delete;
    MenuBackground& operator=(const MenuBackground&) = delete;

    // Creates the 13 quads (the black one over the whole screen, the
    // crosshair 96 x 96, the others 64 x 64 and placed at each draw) and
    // gives each angle a random value in 0..pi.
    void LoadResources();
    void UnloadResources();
    // At every CMenu::On: the opening from its start, or, once it has been
    // seen in this run, the finished picture.
    void Reset();
    // Escape or Space during the opening: the finished picture at once.
    void Skip();
    // One frame of the opening; true when the menu may run. A frame that
    // changes the stage is not ready.
    bool Update();
    // Draws the background; true when the page may be drawn over it.
    bool Render();
    bool IsOpening() const { return m_iStage < 0; }
    // Everything back to construction (the quads released, the opening not
    // seen): for the globals' reset between tests.
    void Clear();

    float m_fFrameTime = 0.0f;
    bool m_bOpeningSeen = false;
    ERect m_Quads[kQuads];
    float m_fStripOffset = 0.0f;
    float m_fStageTimer = 0.0f;
    float m_fAngles[kAngles] = {};
    float m_fWidth = 0.0f;         // opening of the centre panel, 0..1
    float m_fAlpha = 0.0f;         // centre panel, circles and crosshair, 0..1
    float m_fFrameOpening = 0.0f;  // 0..1
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    float m_vCrosshairTarget[3] = {};
    float m_vCrosshairPosition[3] = {};
    float m_fCrosshairWait = 0.0f;
    int32_t m_iStage = -5;         // -5..-1 opening, 0 finished
    bool m_bCharacterFrame = false;   // pages 1, 19 and 20
    bool m_bLoadFrame = false;        // pages 3 and 4
};
