// "scripts\worlds0.txt" .. "worlds3.txt": the worlds the lobby offers per game mode.
// PENDING: replaced by the lobby's own work.
#include "ui/CMenu.h"

int CMenu::ReadWorldList(const char*, char (*)[kWorldLineBytes]) { return 0; }
void CMenu::ReadWorldLists() {}
