// The console's loading screen: begun by the engine's world switch, fed by the
// loaders' progress and ended by the game when the world is ready.
#include "app/LoadingScreen.h"
#include "base/CallNotes.h"
#include "base/Console.h"

namespace {
LoadingScreen g_LoadingScreen;
}

void Console::Init() {
    NoteCall("Console::Init");
    g_LoadingScreen.Clear();
}
void Console::Shutdown() {
    NoteCall("Console::Shutdown");
    g_LoadingScreen.End();
}
void Console::BeginLoadingBlock(const char* worldFile) {
    NoteCall("Console::BeginLoadingBlock");
    g_LoadingScreen.Begin(worldFile);
}
void Console::EndLoadingBlock() {
    NoteCall("Console::EndLoadingBlock");
    g_LoadingScreen.End();
}
void Console::AddLoadingTotal(uint32_t units) { g_LoadingScreen.AddTotal(units); }
void Console::AddLoadingProgress(uint32_t units) { g_LoadingScreen.AddProgress(units); }
void Console::CountLoadedMesh() { g_LoadingScreen.CountLoadedMesh(); }
void Console::RenderLoadingScreen(int /*step*/) { g_LoadingScreen.Render(); }
const LoadingScreen& Console::GetLoadingScreen() const { return g_LoadingScreen; }
