// The player's status record and its stored form.
#include "game/PlayerStatus.h"

#include "platform/Bytes.h"

#include <cmath>
#include <initializer_list>

struct PlayerStatus PlayerStatus;

void PlayerStatus::ClearWorldStatistics() {
    m_fPlayTime = 0.0f;
    for (int32_t* pair : {m_iShots, m_iHits, m_iShotKills, m_iKills, m_iHeadShots, m_iMeleeHits, m_iMedkitsUsed})
        pair[kWorld] = 0;
}

namespace {

// The record's fields after the dead byte and its padding are all 4-byte
// values; they are written one by one so the stored bytes never depend on how
// the compiler lays the record out.
void Put(plat::ByteWriter& w, float v) { w.WriteF32(v); }
void Put(plat::ByteWriter& w, int32_t v) { w.WriteI32(v); }
void Get(plat::ByteReader& r, float& v) { v = r.ReadF32(); }
void Get(plat::ByteReader& r, int32_t& v) { v = r.ReadI32(); }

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
    plat::ByteWriter w(out, kBytes);
    w.WriteBool(m_bDead);
    w.WriteZeros(3);
    EachField(*this, [&w](const auto& v) { Put(w, v); });
}

bool PlayerStatus::FromBytes(const uint8_t in[kBytes]) {
    struct PlayerStatus r;
    plat::ByteReader bytes(in, kBytes);
    r.m_bDead = bytes.ReadBool();
    bytes.Skip(3);
    EachField(r, [&bytes](auto& v) { Get(bytes, v); });
    const float reals[] = {r.m_fHealth, r.m_fHealthCap,    r.m_fMaxHealth,    r.m_fSpecial,
                           r.m_fPlayTime, r.m_vObjective.x, r.m_vObjective.y, r.m_vObjective.z};
    for (float f : reals)
        if (!std::isfinite(f)) return false;
    if (r.m_iMedkits < 0 || r.m_iGrenades < 0) return false;
    *this = r;
    return true;
}

void PlayerStatus::Reset() { *this = PlayerStatus(); }
