// Pages 0, 1, 3, 4, 6, 7 and 18: main, new game, load, save, information, quit.
// PENDING: replaced by the pages' own work.
#include "ui/CMenu.h"

void CMenu::BuildMainPage() {}
void CMenu::BuildNewGameConfirmPage() {}
void CMenu::BuildNewGamePage() {}
void CMenu::BuildSlotPage(bool) {}
void CMenu::BuildInformationPage() {}
void CMenu::BuildQuitPage() {}
void CMenu::OnMainPageRelease(int) {}
void CMenu::OnNewGameConfirmRelease(int) {}
void CMenu::OnNewGameRelease(int) {}
void CMenu::OnLoadPageRelease(int) {}
void CMenu::OnSavePageRelease(int) {}
void CMenu::OnInformationRelease(int) {}
void CMenu::OnQuitRelease(int) {}
void CMenu::StartNewGame() {}
void CMenu::SelectSlot() {}
void CMenu::PressSlotList() {}
void CMenu::PressHeroAndDifficulty() {}
void CMenu::DrawSlotPage() {}
void CMenu::DrawCreditsPicture() {}
void CMenu::DrawCredits() {}
void CMenu::DrawNewGamePictures() {}
void CMenu::DrawNewGameTexts() {}
