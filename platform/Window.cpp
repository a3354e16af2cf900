// SDL2 window, event pump, input tick and message box.
#include "platform/Window.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "platform/PinLibraries.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace plat {
namespace {

bool g_videoReady = false;
Uint32 g_tickEventType = (Uint32)-1;
SDL_TimerID g_tickTimer = 0;
std::atomic<bool> g_tickPending{false};
std::atomic<bool> g_quitPosted{false};
std::mutex g_injectLock;
std::deque<Event> g_injected;

SDL_Window* Sdl(WindowHandle w) { return reinterpret_cast<SDL_Window*>(w); }

Uint32 TickCallback(Uint32 interval, void*) {
    // One pending tick at most, like a coalesced window timer.
    bool expected = false;
    if (g_tickPending.compare_exchange_strong(expected, true)) {
        SDL_Event e{};
        e.type = g_tickEventType;
        if (SDL_PushEvent(&e) <= 0) g_tickPending = false;
    }
    return interval;
}

bool Translate(const SDL_Event& e, Event& out) {
    out = Event{};
    switch (e.type) {
    case SDL_QUIT: out.kind = EventKind::Quit; return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.kind = e.type == SDL_KEYDOWN ? EventKind::KeyDown : EventKind::KeyUp;
        out.scancode = e.key.keysym.scancode;
        out.keycode = e.key.keysym.sym;
        out.repeat = e.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT:
        out.kind = EventKind::TextInput;
        std::snprintf(out.text, sizeof out.text, "%s", e.text.text);
        return true;
    case SDL_MOUSEMOTION:
        out.kind = EventKind::MouseMotion;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.dx = e.motion.xrel;
        out.dy = e.motion.yrel;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = e.type == SDL_MOUSEBUTTONDOWN ? EventKind::MouseButtonDown : EventKind::MouseButtonUp;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: out.button = 0; break;
        case SDL_BUTTON_RIGHT: out.button = 1; break;
        case SDL_BUTTON_MIDDLE: out.button = 2; break;
        default: out.button = e.button.button - 1; break;
        }
        out.x = e.button.x;
        out.y = e.button.y;
        return true;
    case SDL_MOUSEWHEEL:
        out.kind = EventKind::MouseWheel;
        out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.kind = EventKind::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = EventKind::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = EventKind::FocusLost; return true;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: out.kind = EventKind::Hidden; return true;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: out.kind = EventKind::Shown; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.kind = EventKind::Resized;
            out.width = e.window.data1;
            out.height = e.window.data2;
            return true;
        default: return false;
        }
    default:
        if (e.type == g_tickEventType) {
            g_tickPending = false;
            out.kind = EventKind::InputTick;
            return true;
        }
        return false;
    }
}

// Takes the first waiting SDL event outside the tick's type, translated;
// events the game has no use for are dropped on the way.
bool TakeNonTickEvent(Event& out) {
    SDL_Event e;
    for (;;) {
        int got = SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, g_tickEventType - 1);
        if (got <= 0) got = SDL_PeepEvents(&e, 1, SDL_GETEVENT, g_tickEventType + 1, SDL_LASTEVENT);
        if (got <= 0) return false;
        if (Translate(e, out)) return true;
    }
}

} // namespace

bool InitVideo() {
    if (g_videoReady) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        std::string line = "SDL video could not start: ";
        line += SDL_GetError();
        LogLine(line);
        return false;
    }
    g_tickEventType = SDL_RegisterEvents(1);
    g_videoReady = true;
    return true;
}

void ShutdownVideo() {
    if (!g_videoReady) return;
    StopInputTick();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    g_videoReady = false;
    g_tickPending = false;
    g_quitPosted = false;
    std::lock_guard<std::mutex> lock(g_injectLock);
    g_injected.clear();
    ResetInput();
}

bool VideoReady() { return g_videoReady; }

bool HasDisplay() {
    const char* driver = g_videoReady ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    if (g_videoReady) return driver != nullptr;
    return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

namespace {

// Puts a window in the middle of the usable part of its display (the screen
// without the desktop's panels). A window larger than that keeps its top-left
// corner, and with it the title bar, on the screen.
void Centre(SDL_Window* w) {
    int display = SDL_GetWindowDisplayIndex(w);
    SDL_Rect area{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    SDL_SetWindowPosition(w, area.x + std::max(0, (area.w - width) / 2), area.y + std::max(0, (area.h - height) / 2));
}

// Full screen at the desktop's own mode (the picture is fitted into it with
// its aspect kept, see the graphics back end's Present). The window is first
// made a borderless one over the whole display by hand: with no window manager
// to honour the full-screen request (a bare X server) the request alone
// changes only what SDL believes the window's size is, and the picture would
// be drawn for a window larger than the one on the screen.
void CoverDisplay(SDL_Window* w) {
    int display = SDL_GetWindowDisplayIndex(w);
    SDL_Rect bounds{};
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
        SDL_SetWindowBordered(w, SDL_FALSE);
        SDL_SetWindowPosition(w, bounds.x, bounds.y);
        SDL_SetWindowSize(w, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

} // namespace

WindowHandle CreateAppWindow(const WindowDesc& desc) {
    if (!InitVideo()) return nullptr;
    Uint32 flags = 0;
    if (desc.opengl) flags |= SDL_WINDOW_OPENGL;
    // Made hidden and shown only once it sits in its place, so it never
    // flashes somewhere else first.
    flags |= SDL_WINDOW_HIDDEN;
    std::string title(desc.title);
    SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     desc.width > 0 ? desc.width : 1, desc.height > 0 ? desc.height : 1, flags);
    if (!w) {
        std::string line = "The window could not be created: ";
        line += SDL_GetError();
        LogLine(line);
        return nullptr;
    }
    PinLoadedLibraries();
    if (desc.fullscreen) CoverDisplay(w);
    else Centre(w);
    if (!desc.hidden) ShowAppWindow(reinterpret_cast<WindowHandle>(w));
    return reinterpret_cast<WindowHandle>(w);
}

void DestroyAppWindow(WindowHandle window) {
    if (window) SDL_DestroyWindow(Sdl(window));
}

void ShowAppWindow(WindowHandle window) {
    if (!window) return;
    SDL_ShowWindow(Sdl(window));
    SDL_RaiseWindow(Sdl(window));
    // Raising alone leaves the keyboard where it was when no window manager
    // hands it over (a bare X server, a kiosk): the game takes it itself, as
    // a full-screen game does, once the window is on the screen.
    if (!(SDL_GetWindowFlags(Sdl(window)) & SDL_WINDOW_HIDDEN)) SDL_SetWindowInputFocus(Sdl(window));
}

void SetAppWindowTitle(WindowHandle window, std::string_view title) {
    if (!window) return;
    std::string t(title);
    SDL_SetWindowTitle(Sdl(window), t.c_str());
}

void SetAppWindowSize(WindowHandle window, int width, int height, bool fullscreen) {
    if (!window) return;
    SDL_Window* w = Sdl(window);
    if (fullscreen) {
        CoverDisplay(w);
        return;
    }
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowSize(w, width, height);
    // A window that grows keeps its top-left corner; the game's window stays
    // in the middle of the screen whatever mode it is given.
    Centre(w);
}

void GetAppWindowSize(WindowHandle window, int& width, int& height) {
    width = height = 0;
    if (window) SDL_GetWindowSize(Sdl(window), &width, &height);
}

namespace {

bool TakeEvent(Event& out) {
    {
        std::lock_guard<std::mutex> lock(g_injectLock);
        if (!g_injected.empty()) {
            out = g_injected.front();
            g_injected.pop_front();
            return true;
        }
    }
    if (g_quitPosted.exchange(false)) {
        out = Event{};
        out.kind = EventKind::Quit;
        return true;
    }
    if (!g_videoReady) return false;
    SDL_PumpEvents();
    if (TakeNonTickEvent(out)) return true;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, g_tickEventType, g_tickEventType) > 0)
        if (Translate(e, out)) return true;
    return false;
}

} // namespace

bool PeekEvent(Event& out) {
    if (!TakeEvent(out)) return false;
    // The keyboard state and the mouse buffer follow the events in the order
    // the loop takes them, so a tick always sees the keys that came before it.
    FeedInputEvent(out);
    return true;
}

void PostQuit() { g_quitPosted = true; }

void InjectEvent(const Event& event) {
    std::lock_guard<std::mutex> lock(g_injectLock);
    g_injected.push_back(event);
}

bool StartInputTick(uint32_t milliseconds) {
    if (!InitVideo()) return false;
    if (g_tickTimer) return true;
    g_tickTimer = SDL_AddTimer(milliseconds ? milliseconds : 1, TickCallback, nullptr);
    return g_tickTimer != 0;
}

void StopInputTick() {
    if (g_tickTimer) SDL_RemoveTimer(g_tickTimer);
    g_tickTimer = 0;
}

bool InputTickRunning() { return g_tickTimer != 0; }

void ShowMessageBox(std::string_view title, std::string_view text) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()), text.data());
    if (!HasDisplay()) return;
    std::string t(title), m(text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, t.c_str(), m.c_str(), nullptr);
}

} // namespace plat
