// Between the rag doll and the skeleton: placing the particles around the bones
// when the rag doll starts, the pushes of hits on body regions, and writing
// the bones' targets back from the particles. For now they do the least: the
// fit only starts every particle at rest where it stands, and nothing pushes
// the body or moves the bones.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"

void ECharacterRagDoll::FitToSkeleton() {
    if (m_iNumParticles == 0) return;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) {
        p->m_vPrevPos = p->m_vPos;
        p->m_vLastPos = p->m_vPos;
        p->m_iContacts = 0;
    }
}

void ECharacterRagDoll::ApplyRegionImpulses() {}

void ECharacterRagDoll::UpdateBones() { NoteCall("ECharacterRagDoll::UpdateBones"); }

void ECharacterRagDoll::SetKeepBindPose(int) { NoteCall("ECharacterRagDoll::SetKeepBindPose"); }
