// World entry and exit of the weapons, the weapon sets the player starts with
// and carries from world to world, and the weapons' block of saved games.
#include "game/CBronie.h"

#include "base/CallNotes.h"

void CBronie::OnEnterWorld() { NoteCall("CBronie::OnEnterWorld"); }
void CBronie::OnExitWorld() { NoteCall("CBronie::OnExitWorld"); }
void CBronie::GiveWeaponsOnce() {}
void CBronie::RestoreWeapons() {}
void CBronie::GimmeDefaultWeapons() {}
void CBronie::RememberWeapons() {}
void CBronie::ResetWeapons() {}
void CBronie::RemoveAllWeapons() {}
bool CBronie::Save(FILE*) { return true; }
bool CBronie::Load(FILE*) { return true; }
