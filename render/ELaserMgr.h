// ELaserMgr: laser beams. A stand-in doing the least until the beams are drawn:
// it keeps the table of beams (end points and colour) and draws nothing.
#pragma once
#include "base/CallNotes.h"
#include "platform/math/Math.h"

#include <cstdint>

class ELaserMgr {
public:
    static constexpr int kMaxLasers = 256;   // an index of this or more is no beam

    struct Beam {
        bool used = false;
        Vec3 start{};
        Vec3 end{};
        uint32_t colour = 0;
        bool flag = false;
    };

    virtual ~ELaserMgr() = default;
    // Every slot free.
    void Reset() {
        for (Beam& b : m_Beams) b = Beam{};
    }

    void Init() { NoteCall("ELaserMgr::Init"); }
    void Update() { NoteCall("ELaserMgr::Update"); }
    void Render() { NoteCall("ELaserMgr::Render"); }
    void Release() {
        NoteCall("ELaserMgr::Release");
        Reset();
    }

    // The first free slot takes the beam; kMaxLasers when every slot is used.
    int AddLaser(const Vec3& start, const Vec3& end, uint32_t colour, bool flag = false) {
        NoteCall("ELaserMgr::AddLaser");
        for (int i = 0; i < kMaxLasers; ++i) {
            if (m_Beams[i].used) continue;
            m_Beams[i] = Beam{true, start, end, colour, flag};
            return i;
        }
        return kMaxLasers;
    }
    void RemoveLaser(int index) {
        NoteCall("ELaserMgr::RemoveLaser");
        if (index >= 0 && index < kMaxLasers) m_Beams[index].used = false;
    }
    // The beam of a slot; a free beam for an index outside the table.
    Beam GetBeam(int index) const { return index >= 0 && index < kMaxLasers ? m_Beams[index] : Beam{}; }

private:
    Beam m_Beams[kMaxLasers];
};

inline ELaserMgr LaserMgr;
