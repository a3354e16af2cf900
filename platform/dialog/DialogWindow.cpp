// The start-up dialog drawn with Dear ImGui on an SDL2 window and OpenGL.
// Input reaches ImGui through our own small glue rather than ImGui's SDL
// back end: that one reads SDL's internal pointer state, which neither a
// pushed event nor the offscreen driver moves, and it loses a press and a
// release that fall between two frames.
#include "platform/dialog/DialogWindow.h"

#include "platform/Cp1250.h"

#include "platform/Log.h"
#include "platform/PinLibraries.h"
#include "platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <string>

namespace plat::dialog {
namespace {

// The dialog was laid out in dialog units of a 9-point font; one unit is
// about 1.5 pixels across and 1.75 down at the usual 96 dots per inch.
constexpr float kUnitX = 1.5f;
constexpr float kUnitY = 1.75f;
constexpr float kFontSize = 12.0f;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

Rect Units(float x, float y, float w, float h) { return Rect{x * kUnitX, y * kUnitY, w * kUnitX, h * kUnitY}; }

Layout MakeLayout() {
    Layout l;
    l.width = 419 * kUnitX;
    l.height = 197 * kUnitY;
    l.picture = Units(4, 4, 284, 190);
    l.titleBox = Units(292, 0, 120, 43);
    l.title = Units(295, 7, 111, 8);
    l.version = Units(295, 19, 111, 8);
    l.translation = Units(295, 30, 111, 8);
    l.resolutionLabel = Units(295, 49, 120, 8);
    l.combo = Units(293, 59, 120, 0);
    l.combo.h = kFontSize + 2 * 3.0f;             // text plus the frame padding set below
    l.optionsBox = Units(293, 90, 120, 49);
    l.checkbox = Units(296, 101, 104, 10);
    l.note = Units(295, 115, 112, 16);
    l.fullScreen = Units(296, 141, 104, 10);
    l.start = Units(293, 152, 120, 18);
    l.exit = Units(293, 177, 120, 16);
    l.listItemHeight = kFontSize + 4.0f;          // a line plus the item spacing set below
    l.listTop = l.combo.y + l.combo.h + 8.0f;     // below the combo, inside the popup's padding
    return l;
}

// The characters the dialog's font needs for every code page 1250 text.
constexpr ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF,   // ASCII and Latin-1
    0x0100, 0x017F,   // Latin Extended-A: the Polish, Czech, Slovak, Hungarian letters
    0x02C7, 0x02DD,   // the spacing accents
    0x2013, 0x203A,   // dashes, quotes, bullets, ellipsis, per mille, angle quotes
    0x20AC, 0x20AC,   // euro
    0x2122, 0x2122,   // trade mark
    0,
};

Uint32 g_windowId = 0;   // the open dialog window, for the Push helpers

struct Texts {
    std::string title, version, translation, resolutionLabel, lowTexturesLabel, lowTexturesNote;
    std::string fullScreenLabel, startLabel, exitLabel, windowTitle;
    std::string modes[kStartupModeCount];
};

// Saves the context attributes we change and puts them back, so the game's
// own device asks for what it asks for.
struct GlAttributes {
    int major = 0, minor = 0, profile = 0;
    GlAttributes() {
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    }
    void Restore() const {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    }
};

void MapKeys(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

enum class Outcome { None, Start, Exit, Cancel };

// Hands queued events to ImGui. A button or key that already changed in this
// frame stops the hand-over, so that a press and its release land in
// different frames and every click counts.
Outcome ApplyEvents(std::deque<SDL_Event>& pending, Uint32 windowId) {
    ImGuiIO& io = ImGui::GetIO();
    bool mouseChanged[5] = {};
    std::vector<int> keysChanged;
    while (!pending.empty()) {
        const SDL_Event& e = pending.front();
        switch (e.type) {
        case SDL_QUIT:
            pending.pop_front();
            return Outcome::Cancel;
        case SDL_WINDOWEVENT:
            if (e.window.windowID == windowId && e.window.event == SDL_WINDOWEVENT_CLOSE) {
                pending.pop_front();
                return Outcome::Cancel;
            }
            if (e.window.windowID == windowId && e.window.event == SDL_WINDOWEVENT_LEAVE)
                io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.windowID == windowId) io.MousePos = ImVec2(float(e.motion.x), float(e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.windowID != windowId) break;
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b < 0) break;
            if (mouseChanged[b]) return Outcome::None;   // the rest waits for the next frame
            mouseChanged[b] = true;
            io.MousePos = ImVec2(float(e.button.x), float(e.button.y));
            io.MouseDown[b] = e.type == SDL_MOUSEBUTTONDOWN;
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.windowID == windowId) io.MouseWheel += float(e.wheel.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.windowID != windowId) break;
            int sc = e.key.keysym.scancode;
            if (sc < 0 || sc >= int(IM_ARRAYSIZE(io.KeysDown))) break;
            if (std::find(keysChanged.begin(), keysChanged.end(), sc) != keysChanged.end()) return Outcome::None;
            keysChanged.push_back(sc);
            io.KeysDown[sc] = e.type == SDL_KEYDOWN;
            SDL_Keymod mods = SDL_Keymod(e.key.keysym.mod);
            io.KeyShift = (mods & KMOD_SHIFT) != 0;
            io.KeyCtrl = (mods & KMOD_CTRL) != 0;
            io.KeyAlt = (mods & KMOD_ALT) != 0;
            break;
        }
        default:
            break;
        }
        pending.pop_front();
    }
    return Outcome::None;
}

void DrawFrameBox(const Rect& r) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImU32 dark = ImGui::GetColorU32(ImGuiCol_Border);
    draw->AddRect(ImVec2(r.x, r.y + 4), ImVec2(r.x + r.w, r.y + r.h), dark);
}

void TextAt(const Rect& r, const std::string& text) {
    ImGui::SetCursorPos(ImVec2(r.x, r.y));
    ImGui::PushTextWrapPos(r.x + r.w);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
}

// Word-wrapped and every line centred, like a centred static control.
void CenteredTextAt(const Rect& r, const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        std::string trial = line.empty() ? word : line + " " + word;
        if (!line.empty() && ImGui::CalcTextSize(trial.c_str()).x > r.w) {
            lines.push_back(line);
            line = word;
        } else {
            line = trial;
        }
        i = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    float y = r.y;
    for (const std::string& l : lines) {
        float w = ImGui::CalcTextSize(l.c_str()).x;
        ImGui::SetCursorPos(ImVec2(r.x + std::max(0.0f, (r.w - w) * 0.5f), y));
        ImGui::TextUnformatted(l.c_str());
        y += ImGui::GetTextLineHeight();
    }
}

bool ModeText(void* data, int index, const char** text) {
    *text = static_cast<const Texts*>(data)->modes[index].c_str();
    return true;
}

GLuint UploadPicture(const DialogPicture* picture) {
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->rgba.size() < size_t(picture->width) * size_t(picture->height) * 4)
        return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture->width, picture->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture->rgba.data());
    return texture;
}

// One frame of the dialog's content.
Outcome BuildFrame(const Texts& texts, GLuint picture, int& selected, bool& lowTextures, bool& fullScreen) {
    const Layout& l = DialogLayout();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(l.width, l.height));
    ImGui::Begin("##startup", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    Outcome outcome = Outcome::None;

    if (picture) {
        ImGui::SetCursorPos(ImVec2(l.picture.x, l.picture.y));
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture)), ImVec2(l.picture.w, l.picture.h));
    } else {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRect(ImVec2(l.picture.x, l.picture.y), ImVec2(l.picture.x + l.picture.w, l.picture.y + l.picture.h),
                      ImGui::GetColorU32(ImGuiCol_Border));
    }

    DrawFrameBox(l.titleBox);
    DrawFrameBox(l.optionsBox);
    TextAt(l.title, texts.title);
    TextAt(l.version, texts.version);
    TextAt(l.translation, texts.translation);
    TextAt(l.resolutionLabel, texts.resolutionLabel);

    ImGui::SetCursorPos(ImVec2(l.combo.x, l.combo.y));
    ImGui::SetNextItemWidth(l.combo.w);
    ImGui::Combo("##mode", &selected, ModeText, const_cast<Texts*>(&texts), kStartupModeCount, kStartupModeCount);

    ImGui::SetCursorPos(ImVec2(l.checkbox.x, l.checkbox.y));
    ImGui::Checkbox(texts.lowTexturesLabel.empty() ? "##low" : texts.lowTexturesLabel.c_str(), &lowTextures);
    CenteredTextAt(l.note, texts.lowTexturesNote);
    ImGui::SetCursorPos(ImVec2(l.fullScreen.x, l.fullScreen.y));
    ImGui::Checkbox(texts.fullScreenLabel.empty() ? "##full" : texts.fullScreenLabel.c_str(), &fullScreen);

    ImGui::SetCursorPos(ImVec2(l.start.x, l.start.y));
    ImGui::PushID("start");
    if (ImGui::Button(texts.startLabel.empty() ? " " : texts.startLabel.c_str(), ImVec2(l.start.w, l.start.h)))
        outcome = Outcome::Start;
    ImGui::PopID();
    ImGui::SetCursorPos(ImVec2(l.exit.x, l.exit.y));
    ImGui::PushID("exit");
    if (ImGui::Button(texts.exitLabel.empty() ? " " : texts.exitLabel.c_str(), ImVec2(l.exit.w, l.exit.h)))
        outcome = Outcome::Exit;
    ImGui::PopID();

    // Start is the default button: Enter presses it unless the mode list is open.
    bool listOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    if (outcome == Outcome::None && !listOpen &&
        (ImGui::IsKeyPressed(SDL_SCANCODE_RETURN, false) || ImGui::IsKeyPressed(SDL_SCANCODE_KP_ENTER, false)))
        outcome = Outcome::Start;

    ImGui::End();
    return outcome;
}

void PushEvent(SDL_Event& e) {
    if (SDL_PushEvent(&e) < 0) LogLine(std::string("Start-up dialog: an input event was lost: ") + SDL_GetError());
}

Texts ConvertTexts(const StartupDialogDesc& desc) {
    Texts texts;
    texts.windowTitle = Cp1250ToUtf8(desc.windowTitle);
    texts.title = Cp1250ToUtf8(desc.title);
    texts.version = Cp1250ToUtf8(desc.version);
    texts.translation = Cp1250ToUtf8(desc.translation);
    texts.resolutionLabel = Cp1250ToUtf8(desc.resolutionLabel);
    texts.lowTexturesLabel = Cp1250ToUtf8(desc.lowTexturesLabel);
    texts.lowTexturesNote = Cp1250ToUtf8(desc.lowTexturesNote);
    texts.fullScreenLabel = Cp1250ToUtf8(desc.fullScreenLabel);
    texts.startLabel = Cp1250ToUtf8(desc.startLabel);
    texts.exitLabel = Cp1250ToUtf8(desc.exitLabel);
    for (int i = 0; i < kStartupModeCount; ++i) texts.modes[i] = Cp1250ToUtf8(desc.modes[i]);
    return texts;
}

// Opens the window with its OpenGL context, made current and holding the
// keyboard; false, with a log line and nothing left open, when it cannot.
bool OpenDialogWindow(const Texts& texts, SDL_Window** windowOut, SDL_GLContext* contextOut) {
    const Layout& layout = DialogLayout();
    GlAttributes saved;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // A pop-up without a caption, centred, as the dialog always looked.
    SDL_Window* window = SDL_CreateWindow(texts.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          int(layout.width + 0.5f), int(layout.height + 0.5f),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    saved.Restore();
    if (!context) {
        LogLine(std::string("Start-up dialog: its window could not be opened: ") + SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return false;
    }
    PinLoadedLibraries();
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);
    SDL_RaiseWindow(window);
    // With no window manager to hand it the keyboard, it takes it (Enter
    // starts the game).
    SDL_SetWindowInputFocus(window);
    g_windowId = SDL_GetWindowID(window);
    *windowOut = window;
    *contextOut = context;
    return true;
}

// The ImGui context with the dialog's input, style and font.
ImGuiContext* CreateImGui() {
    IMGUI_CHECKVERSION();
    ImGuiContext* imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;   // nothing of the dialog is written to disk
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    MapKeys(io);
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0;
    style.WindowBorderSize = 1;
    style.FramePadding = ImVec2(4, 3);
    style.ItemSpacing = ImVec2(8, 4);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.92f, 0.92f, 0.90f, 1.0f);
    ImFontConfig fontConfig;
    fontConfig.OversampleH = 2;
    if (!io.Fonts->AddFontFromFileTTF(kFontFile, kFontSize, &fontConfig, kGlyphRanges)) {
        LogLine("Start-up dialog: DejaVu Sans is missing; letters beyond ASCII will not show");
        io.Fonts->AddFontDefault();
    }
    return imgui;
}

// What the dialog's controls hold while it is open.
struct Choices {
    int selected;
    bool lowTextures;
    bool fullScreen;
};

// Takes the waiting input and hands it to ImGui. Input is waited for once the
// first frames are up: nothing moves by itself.
Outcome TakeInput(std::deque<SDL_Event>& pending, int frame) {
    SDL_Event e;
    if (pending.empty() && frame > 2 && SDL_WaitEventTimeout(&e, 100)) pending.push_back(e);
    while (SDL_PollEvent(&e)) pending.push_back(e);
    return ApplyEvents(pending, g_windowId);
}

// The window's size and the time since the last frame, for ImGui; gives the
// drawable size.
void SetFrameSizeAndTime(SDL_Window* window, Uint64& last, int& fw, int& fh) {
    ImGuiIO& io = ImGui::GetIO();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &fw, &fh);
    io.DisplaySize = ImVec2(float(w), float(h));
    if (w > 0 && h > 0) io.DisplayFramebufferScale = ImVec2(float(fw) / w, float(fh) / h);
    Uint64 now = SDL_GetPerformanceCounter();
    io.DeltaTime = std::max(1e-4f, float(double(now - last) / double(SDL_GetPerformanceFrequency())));
    last = now;
}

// Frames until a button, a key or the window ends the dialog (or the hooks'
// frame limit cancels it).
Outcome RunFrames(SDL_Window* window, const Texts& texts, GLuint picture, Choices& choices, const WindowHooks* hooks) {
    std::deque<SDL_Event> pending;
    Uint64 last = SDL_GetPerformanceCounter();
    Outcome outcome = Outcome::None;
    for (int frame = 0; outcome == Outcome::None; ++frame) {
        if (hooks && hooks->maxFrames > 0 && frame >= hooks->maxFrames) {
            outcome = Outcome::Cancel;
            break;
        }
        outcome = TakeInput(pending, frame);
        if (outcome != Outcome::None) break;

        int fw = 0, fh = 0;
        SetFrameSizeAndTime(window, last, fw, fh);

        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        outcome = BuildFrame(texts, picture, choices.selected, choices.lowTextures, choices.fullScreen);
        ImGui::Render();
        glViewport(0, 0, fw, fh);
        glClearColor(0.92f, 0.92f, 0.90f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (hooks && hooks->afterFrame) hooks->afterFrame(frame);
        SDL_GL_SwapWindow(window);
    }
    return outcome;
}

// Runs the dialog with OpenGL drawing it; the answer takes the choices and
// the button that ended it.
void RunDialog(const StartupDialogDesc& desc, const WindowHooks* hooks, const Texts& texts, SDL_Window* window,
               StartupDialogResult& answer) {
    GLuint picture = UploadPicture(desc.picture);
    Choices choices{desc.selectedMode, desc.lowTextures, desc.fullScreen};
    const Outcome outcome = RunFrames(window, texts, picture, choices, hooks);
    if (picture) glDeleteTextures(1, &picture);
    ImGui_ImplOpenGL3_Shutdown();
    answer.selectedMode = choices.selected;
    answer.lowTextures = choices.lowTextures;
    answer.fullScreen = choices.fullScreen;
    answer.button = outcome == Outcome::Start ? DialogButton::Start
                  : outcome == Outcome::Exit  ? DialogButton::Exit
                                              : DialogButton::Cancel;
}

void CloseDialogWindow(ImGuiContext* imgui, SDL_Window* window, SDL_GLContext context) {
    ImGui::DestroyContext(imgui);
    g_windowId = 0;
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

} // namespace

const Layout& DialogLayout() {
    static const Layout layout = MakeLayout();
    return layout;
}

StartupDialogResult ShowDialogWindow(const StartupDialogDesc& desc, const WindowHooks* hooks) {
    StartupDialogResult result;
    result.button = DialogButton::Cancel;
    result.selectedMode = desc.selectedMode;
    result.lowTextures = desc.lowTextures;
    result.fullScreen = desc.fullScreen;
    if (!InitVideo()) return result;

    Texts texts = ConvertTexts(desc);
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (!OpenDialogWindow(texts, &window, &context)) return result;
    ImGuiContext* imgui = CreateImGui();

    StartupDialogResult answer = result;
    if (!ImGui_ImplOpenGL3_Init("#version 330 core"))
        LogLine("Start-up dialog: OpenGL could not draw it");
    else
        RunDialog(desc, hooks, texts, window, answer);

    CloseDialogWindow(imgui, window, context);
    return answer;
}

void ReadFramePixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    width = height = 0;
    rgba.clear();
    if (!window) return;
    SDL_GL_GetDrawableSize(window, &width, &height);
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    rgba.resize(bottomUp.size());
    size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
}

void PushMouseMove(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = g_windowId;
    e.motion.x = int(x);
    e.motion.y = int(y);
    PushEvent(e);
}

void PushMouseButton(float x, float y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = g_windowId;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(x);
    e.button.y = int(y);
    PushEvent(e);
}

void PushClick(float x, float y) {
    PushMouseMove(x, y);
    PushMouseButton(x, y, true);
    PushMouseButton(x, y, false);
}

void PushKey(int sdlScancode, int sdlKeycode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = g_windowId;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_Scancode(sdlScancode);
    e.key.keysym.sym = sdlKeycode;
    PushEvent(e);
}

void PushCloseRequest() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = g_windowId;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    PushEvent(e);
}

} // namespace plat::dialog
