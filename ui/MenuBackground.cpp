// The menu's animated background.
// PENDING: replaced by the background's own work.
#include "ui/MenuBackground.h"

void MenuBackground::LoadResources() {}
void MenuBackground::UnloadResources() {}
void MenuBackground::Reset() {}
void MenuBackground::Skip() {}
bool MenuBackground::Update() { return true; }
bool MenuBackground::Render() { return true; }
void MenuBackground::Clear() {}
