// The main window, the event pump and the input tick, on SDL2. The main loop
// takes one pending event at a time without waiting, as the game expects.
#pragma once
#include <cstdint>
#include <string_view>

namespace plat {

struct NativeWindow;                  // opaque; platform code reaches the SDL window
using WindowHandle = NativeWindow*;

// Starts SDL's video and timer parts once; false (with a log line) when no
// video driver can be opened.
bool InitVideo();
void ShutdownVideo();
bool VideoReady();
// True when a real display is there (not the offscreen or dummy driver).
bool HasDisplay();

struct WindowDesc {
    std::string_view title;
    int width = 1;
    int height = 1;
    bool fullscreen = false;
    bool hidden = false;
    bool opengl = true;     // the graphics device will make a GL context on it
};

WindowHandle CreateAppWindow(const WindowDesc& desc);
void DestroyAppWindow(WindowHandle window);
void ShowAppWindow(WindowHandle window);
void SetAppWindowTitle(WindowHandle window, std::string_view title);
void SetAppWindowSize(WindowHandle window, int width, int height, bool fullscreen);
void GetAppWindowSize(WindowHandle window, int& width, int& height);

enum class EventKind : uint8_t {
    None,
    Quit,            // the program was asked to end (SIGTERM, SIGINT, PostQuit)
    Close,           // the window's close button
    KeyDown,
    KeyUp,
    TextInput,
    MouseMotion,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    FocusGained,
    FocusLost,
    Hidden,
    Shown,
    Resized,
    InputTick,       // the 2-millisecond input timer
};

struct Event {
    EventKind kind = EventKind::None;
    int scancode = 0;        // SDL scan code for key events
    int keycode = 0;         // SDL key code for key events
    bool repeat = false;
    int button = 0;          // 0 left, 1 right, 2 middle, 3 and on the extra buttons
    int x = 0, y = 0;        // mouse position
    int dx = 0, dy = 0;      // relative motion
    int wheel = 0;           // wheel steps, positive away from the user
    int width = 0, height = 0;
    char text[32] = {};      // text input, UTF-8
};

// Takes one pending event without waiting; false when none waits. An input
// tick is handed out only when no other event is waiting. The keyboard state
// and the mouse buffer (Input.h) take in every event handed out.
bool PeekEvent(Event& out);
// Asks the loop to end: the next PeekEvent sees a Quit event.
void PostQuit();
// Puts an event at the back of the queue, as if the system had sent it.
void InjectEvent(const Event& event);

// The input tick: a timer that posts at most one pending InputTick every
// `milliseconds`; ticks never pile up.
bool StartInputTick(uint32_t milliseconds = 2);
void StopInputTick();
bool InputTickRunning();

} // namespace plat
