// The global settings record and its defaults.
#include "base/GameSettings.h"

class GameSettings GameSettings;

void GameSettings::SetDefaults() { *this = GameSettings(); }
