// Placing the particles around the bones of the pose the character had when it
// died. For now the fit does the least: every particle starts at rest where it
// stands.
#include "skin/ECharacterRagDoll.h"

void ECharacterRagDoll::FitToSkeleton() {
    if (m_iNumParticles == 0) return;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) {
        p->m_vPrevPos = p->m_vPos;
        p->m_vLastPos = p->m_vPos;
        p->m_iContacts = 0;
    }
}

void ECharacterRagDoll::FitPelvis() {}
void ECharacterRagDoll::FitChest() {}
void ECharacterRagDoll::FitHead() {}
void ECharacterRagDoll::FitLeftLeg() {}
void ECharacterRagDoll::FitRightLeg() {}
void ECharacterRagDoll::FitLeftArm() {}
void ECharacterRagDoll::FitRightArm() {}
void ECharacterRagDoll::FitLeftElbow() {}
void ECharacterRagDoll::FitRightElbow() {}
void ECharacterRagDoll::FitLeftButtock() {}
void ECharacterRagDoll::FitRightButtock() {}
void ECharacterRagDoll::FitLeftKnee() {}
void ECharacterRagDoll::FitRightKnee() {}
