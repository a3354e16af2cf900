// Console: the program's message channel (128 lines kept, every print logged to
// "!console.txt") and the keeper of the console variables, the named values that
// "zq.cfg", console scripts and the engine set, applied to the settings and
// components as each line is executed. It also draws the loading screen while a
// world loads.
//
// The class is split by layer: the text buffer, the print family, the log and
// the variables' store live here in base/ (Console.cpp, ConsoleVariables.cpp);
// the drawing, the dispatcher that applies a variable to the components and the
// loading screen sit in the shell above (app/ConsoleDraw.cpp,
// app/ConsoleDispatch.cpp, app/ConsoleLoading.cpp).
#pragma once

#include "base/CallNotes.h"
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

class LoadingScreen;

// One console variable; the list runs from the newest to the oldest.
struct ConsoleVariable {
    static constexpr int kMaxName = 127;
    char name[kMaxName + 1] = "";
    float value = 0.0f;
    bool fromConfigFile = false;   // created while "zq.cfg" was read; kept by later sets
    ConsoleVariable* next = nullptr;
    ConsoleVariable* prev = nullptr;
};

// The class and its one global object share the name, the way the rest of the
// program writes it (`Console.Print`); say `class Console` where the type itself
// is meant.
class Console {
public:
    static constexpr int kLines = 128;         // line kLines - 1 is the newest
    static constexpr int kLineBytes = 80;      // 79 characters and a terminator
    static constexpr int kMaxPrinted = 1023;   // characters of one print that reach the screen
    static constexpr int kMaxFormatted = 255;  // the formatted variants cut here
    static constexpr const char* kLogFile = "!console.txt";
    static constexpr const char* kConfigFile = "zq.cfg";

    Console();
    virtual ~Console();

    // What the object's construction and destruction stand for in the program's
    // life: Create takes the data root as the start directory (where every log
    // goes), empties the buffer, leaves the single variable "quit" = 0 and makes
    // the console the platform layer's line sink. Destroy frees the variables and
    // hands the sink back. The program entry calls them first and last; tests
    // bring the console up and down with them.
    void Create();
    void Destroy();
    const std::string& GetStartDirectory() const { return m_szStartDir; }

    // --- printing (any thread) ---
    void Print(const char* text);
    template <class Vector>
    void PrintVector(const char* text, const Vector* v) {
        PrintVectorValues(text, v ? v->x : 0.0f, v ? v->y : 0.0f, v ? v->z : 0.0f);
    }
    void PrintVectorValues(const char* text, float x, float y, float z);
    void PrintConcat2(const char* a, const char* b);
    void PrintConcat3(const char* a, const char* b, const char* c);
    void PrintConcat4(const char* a, const char* b, const char* c, const char* d);
    void PrintFloat(const char* text, float value);
    void PrintInt(const char* text, int32_t value);
    void PrintFloatText(const char* text, float value, const char* after);

    // A copy of buffer line i (0 the oldest, kLines - 1 the newest), taken under
    // the console lock.
    std::string GetLine(int i) const;
    int numconsolelines = 5;   // lines drawn on screen

    // --- engine hooks ---
    void Init();
    void Update() {}
    void Open() {}             // the console key: the console has no input line
    void OnEnterWorld() { NoteCall("Console::OnEnterWorld"); }
    void OnExitWorld() { NoteCall("Console::OnExitWorld"); }
    // A loading block still running lets its device resources go while the
    // device is there.
    void Shutdown();
    // The frame's console step: draws the newest `numconsolelines` lines in the
    // top-left corner (font 0, a black shadow one pixel down and right, lines
    // 21 layout units apart). While a multiplayer session runs the cheats are
    // switched off (NoClip and wireframe, and God in game modes above 1).
    void Render();
    static constexpr uint32_t kTextColor = 0xffc8e6f0;
    static constexpr uint32_t kShadowColor = 0xff000000;

    // Dated copies of the log when the variable "BackupConsole" is not 0:
    // "!Console Y-M-D at h-m-s.txt". At start the old log is always deleted.
    void BackupLogAtStart();
    void BackupLogAtExit();

    // --- the loading screen (main thread) ---
    // Started by the engine's world switch before the world is read, ended by
    // the game when the world is ready; the loaders report their progress.
    void BeginLoadingBlock(const char* worldFile);
    void EndLoadingBlock();
    void AddLoadingTotal(uint32_t units);
    void AddLoadingProgress(uint32_t units);
    void CountLoadedMesh();
    void RenderLoadingScreen(int step = 0);
    const LoadingScreen& GetLoadingScreen() const;

    // --- console variables (main thread) ---
    ConsoleVariable* FindVariable(const char* name);
    void SetVariable(const char* name, float value, bool fromConfigFile = false);
    bool GetVariable(const char* name, float* value);
    // The dispatcher: stores TextToReal(valueText) under the name and applies it
    // to the setting or component the name switches.
    void SetVariableFromText(const char* name, const char* valueText, bool fromConfigFile);
    // "name value" from a line, dispatched as not coming from "zq.cfg".
    void ExecuteLine(const char* line);
    // Executes a text file line by line; "zq.cfg" marks what it creates. Then
    // recomputes the 2D layout scale from the screen size.
    void ReadConfigFile(const char* fileName);
    // A console script named by a world action (nothing for null or empty).
    void Exec(const char* fileName);
    void FreeVariables();
    // Nothing is dispatched again: the world's own settings stand.
    void ReapplyVariables() { NoteCall("Console::ReapplyVariables"); }

    ConsoleVariable* m_pZmienne = nullptr;

private:
    void PrintLocked(const char* text);
    void ScrollLocked();
    void BackupLog(bool deleteAlways);

    mutable std::mutex m_Lock;   // guards the lines and the log; innermost lock
    char m_Lines[kLines][kLineBytes] = {};
    std::string m_szStartDir;
    bool m_bSinkInstalled = false;
};

extern class Console Console;
