// The global settings record and its defaults.
#include "app/GameSettings.h"

class GameSettings GameSettings;

void GameSettings::SetDefaults() { *this = GameSettings(); }
