// Laser beams: the slot table, the beams' and the dust's geometry and drawing.
#include "render/ELaserMgr.h"

#include "base/CallNotes.h"

ELaserMgr LaserMgr;

ELaserMgr::ELaserMgr() { Reset(); }

void ELaserMgr::Reset() {
    for (int i = 0; i < kMaxLasers; ++i) m_Lasers[i] = strLaser{false, i};
    m_pBeamVB.Reset();
    m_pDustVB.Reset();
    m_nBeams = m_nDust = 0;
    m_nBeamTexture = m_nDustTexture = 0;
}

int ELaserMgr::AddLaser(const Vec3& start, const Vec3& end, uint32_t colour, bool flag) { NoteCall("ELaserMgr::AddLaser");
    for (int i = 0; i < kMaxLasers; ++i) {
        if (m_Lasers[i].used) continue;
        m_Lasers[i] = strLaser{true, i, colour, flag, start, end, {}};
        return i;
    }
    return kMaxLasers;
}
void ELaserMgr::SetLaser(int index, const Vec3& start, const Vec3& end) {
    if (index < 0 || index >= kMaxLasers) return;
    m_Lasers[index].start = start;
    m_Lasers[index].end = end;
}
void ELaserMgr::RemoveLaser(int index) { NoteCall("ELaserMgr::RemoveLaser");
    if (index >= 0 && index < kMaxLasers) m_Lasers[index].used = false;
}
void ELaserMgr::RemoveAll() {
    for (strLaser& l : m_Lasers) l.used = false;
}
void ELaserMgr::Init() { NoteCall("ELaserMgr::Init");}
void ELaserMgr::Release() { NoteCall("ELaserMgr::Release"); RemoveAll(); }
void ELaserMgr::Update() { NoteCall("ELaserMgr::Update");}
void ELaserMgr::Render() { NoteCall("ELaserMgr::Render");}
bool ELaserMgr::AddDust(const Vec3&, uint32_t) { return true; }
