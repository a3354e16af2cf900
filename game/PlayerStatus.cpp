// The player's status record and its stored form.
#include "game/PlayerStatus.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

struct PlayerStatus PlayerStatus;

void PlayerStatus::ClearWorldStatistics() {
    m_fPlayTime = 0.0f;
    for (int32_t* pair : {m_iShots, m_iHits, m_iShotKills, m_iKills, m_iHeadShots, m_iMeleeHits, m_iMedkitsUsed})
        pair[kWorld] = 0;
}

namespace {

// The record's fields after the dead byte and its padding are all 4-byte
// values; they are copied one by one so the stored bytes never depend on how
// the compiler lays the record out.
struct Cursor {
    uint8_t* out = nullptr;
    const uint8_t* in = nullptr;
    int at = 0;
    template <class T>
    void Put(const T& v) {
        static_assert(sizeof(T) == 4);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) out[at++] = uint8_t(bits >> (8 * i));
    }
    template <class T>
    void Get(T& v) {
        static_assert(sizeof(T) == 4);
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= uint32_t(in[at++]) << (8 * i);
        std::memcpy(&v, &bits, 4);
    }
};

template <class Record, class Op>
void EachField(Record& r, Op op) {
    op(r.m_fHealth);
    op(r.m_fHealthCap);
    op(r.m_fMaxHealth);
    op(r.m_fSpecial);
    op(r.m_iMedkits);
    op(r.m_iGrenades);
    op(r.m_vObjective.x);
    op(r.m_vObjective.y);
    op(r.m_vObjective.z);
    op(r.m_fPlayTime);
    for (auto* pair : {&r.m_iShots, &r.m_iHits, &r.m_iShotKills, &r.m_iKills, &r.m_iHeadShots, &r.m_iMeleeHits,
                       &r.m_iMedkitsUsed}) {
        op((*pair)[0]);
        op((*pair)[1]);
    }
}

}  // namespace

void PlayerStatus::ToBytes(uint8_t out[kBytes]) const {
    out[0] = m_bDead ? 1 : 0;
    out[1] = out[2] = out[3] = 0;
    Cursor c{out, nullptr, 4};
    EachField(*this, [&c](const auto& v) { c.Put(v); });
}

bool PlayerStatus::FromBytes(const uint8_t in[kBytes]) {
    struct PlayerStatus r;
    r.m_bDead = in[0] != 0;
    Cursor c{nullptr, in, 4};
    EachField(r, [&c](auto& v) { c.Get(v); });
    const float reals[] = {r.m_fHealth, r.m_fHealthCap,    r.m_fMaxHealth,    r.m_fSpecial,
                           r.m_fPlayTime, r.m_vObjective.x, r.m_vObjective.y, r.m_vObjective.z};
    for (float f : reals)
        if (!std::isfinite(f)) return false;
    if (r.m_iMedkits < 0 || r.m_iGrenades < 0) return false;
    *this = r;
    return true;
}

void PlayerStatus::Reset() { *this = PlayerStatus(); }
