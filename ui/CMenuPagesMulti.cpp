// Pages 2, 12, 13, 14, 15, 19 and 20: the multiplayer lobby.
// PENDING: replaced by the lobby's own work.
#include "ui/CMenu.h"

void CMenu::BuildMultiplayerPage() {}
void CMenu::BuildHostSettingsPage() {}
void CMenu::BuildJoinPage() {}
void CMenu::BuildPlayerSettingsPage() {}
void CMenu::BuildHostHeroPage() {}
void CMenu::BuildHostTeamPage() {}
void CMenu::BuildJoinTeamPage() {}
void CMenu::OnMultiplayerRelease(int) {}
void CMenu::OnHostSettingsRelease(int) {}
void CMenu::OnJoinRelease(int) {}
void CMenu::OnPlayerSettingsRelease(int) {}
void CMenu::OnHostHeroRelease(int) {}
void CMenu::OnHostTeamRelease(int) {}
void CMenu::OnJoinTeamRelease(int) {}
void CMenu::HostGame(bool) {}
void CMenu::PressTeams() {}
void CMenu::PressColorSwatches() {}
void CMenu::PressServerList() {}
void CMenu::DrawTeamPictures() {}
void CMenu::DrawTeamTexts() {}
void CMenu::DrawColorSwatches() {}
void CMenu::DrawServerList() {}
