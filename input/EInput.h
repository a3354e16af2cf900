// The input holder and the mouse. `EInput` stands for the system input object
// every input device is made from; `Mouse` is the exclusive, buffered mouse read
// on every tick of the 2-millisecond input timer, which it starts itself and
// which also drives the keyboard poll (CmdMgr). Each poll turns the buffered
// movements into per-poll deltas and accumulated yaw, pitch and wheel values.
#pragma once
#include "platform/Input.h"
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The class and its one global object share the name (`EInput.Create()`).
class EInput {
public:
    virtual ~EInput() = default;
    void Reset() { m_bCreated = false; }   // back to before Create

    // Made once by the program entry before the start-up dialog. Input comes
    // from the event stream, so it needs the video system; without it the line
    // "Could not create Direct Input main object!" goes to "!error.txt" and no
    // keyboard or mouse device is ever made.
    void Create();
    bool Exists() const { return m_bCreated; }

    bool m_bCreated = false;
};

extern class EInput EInput;

// The mouse record saved raw (64 bytes) in saved games: keep this layout.
struct MouseStats {
    static constexpr double kDefaultScale = 0.005;

    uint8_t buttons[4] = {};   // 1 = down
    uint8_t pad[4] = {};
    double yaw = 0.0;          // accumulated horizontal movement, radians
    double pitch = 0.0;        // accumulated vertical movement, radians
    double wheel = 0.0;
    double dX = 0.0;           // movement of the last poll
    double dY = 0.0;
    double dZ = 0.0;
    double scale = kDefaultScale;   // nothing changes it
};

static_assert(sizeof(MouseStats) == 64);
static_assert(offsetof(MouseStats, buttons) == 0);
static_assert(offsetof(MouseStats, yaw) == 8);
static_assert(offsetof(MouseStats, pitch) == 16);
static_assert(offsetof(MouseStats, wheel) == 24);
static_assert(offsetof(MouseStats, dX) == 32);
static_assert(offsetof(MouseStats, dY) == 40);
static_assert(offsetof(MouseStats, dZ) == 48);
static_assert(offsetof(MouseStats, scale) == 56);

// The class and its one global object share the name (`Mouse.Poll()`).
class Mouse {
public:
    static constexpr size_t kBufferSize = 1024;            // buffered events between polls
    static constexpr uint32_t kTickMilliseconds = 2;
    static constexpr double kPitchLimit = 1.5358897844950359;   // 88 degrees
    static constexpr uint32_t kFirstInputFrame = 150;       // world frames without mouse input
    static constexpr float kMinSensitivity = 0.01f;

    Mouse();
    virtual ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;
    // Release, then the window, the saved stats and the scale forgotten too.
    void Reset();

    // Releases, then makes the device, acquires it and starts the input tick.
    // Without the input holder, or if the device cannot be set up, the mouse
    // and the tick stay off (so the keyboard is not polled either).
    void Init(plat::WindowHandle window);
    // Stops the tick, lets the device go and zeroes the buttons, angles, wheel
    // and deltas of the current stats.
    void Release();
    // Reads the buffered events of one tick.
    void Poll();

    void SaveStats() { m_Saved = m_Current; }
    void RestoreStats() { m_Current = m_Saved; }

    bool m_bAcquired = false;
    plat::WindowHandle m_hWnd = nullptr;
    MouseStats m_Current;
    MouseStats m_Saved;

private:
    void ReleaseButtons();

    std::unique_ptr<plat::MouseDevice> m_pDevice;
    std::vector<plat::MouseRecord> m_Records;   // one tick's events, kept between ticks
};

extern class Mouse Mouse;
