// Pages 5, 9, 10, 11, 16 and 17: options and key setup.
// PENDING: replaced by the pages' own work.
#include "ui/CMenu.h"

void CMenu::BuildOptionsPage() {}
void CMenu::BuildVideoPage() {}
void CMenu::BuildAudioPage() {}
void CMenu::BuildGameOptionsPage() {}
void CMenu::BuildKeyPage(int) {}
void CMenu::OnOptionsRelease(int) {}
void CMenu::OnVideoRelease(int) {}
void CMenu::OnAudioRelease(int) {}
void CMenu::OnGameOptionsRelease(int) {}
void CMenu::OnKeyPageRelease(int, int) {}
void CMenu::DrawOptionPictures() {}
void CMenu::DrawCheckBox(float, float, bool) {}
void CMenu::DrawKeyTable() {}
