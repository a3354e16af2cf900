// Remote players: the introduction of a joining player, the avatars that show
// the other players, their states and the smoothing between them, the
// lower-body animations and weapon models, the players' sound events,
// departures and the stuck check.
#include "multi/CMulti.h"
#include "multi/MessageBytes.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"

#include <cstring>

using wire::Built;

const char* const CMulti::kPlayerModels[strMultiPlayer::kModels] = {
    "models\\multi_tobiah\\multi_tobiah.x",
    "models\\multi_rusko\\multi_rusko.x",
    "models\\multi_marine\\multi_marine.x",
    "models\\multi_mercenary\\multi_mercenary.x",
};

const CMulti::strWeaponLook* CMulti::WeaponLook(int32_t weapon) {
    static const strWeaponLook kLooks[] = {
        {"prefabs\\pickup\\desert_eagle_multi_low.x", "desert_eagle", "gora_desert_eagle"},
        {"prefabs\\pickup\\remington_multi_low.x", "remington", "gora_remington"},
        {"prefabs\\pickup\\p2000_multi_low.x", "p2000", "gora_p2000"},
        {"prefabs\\pickup\\mp7_multi_low.x", "mp7", "gora_mp7"},
        {"prefabs\\pickup\\scorpion_multi_low.x", "scorpion", "gora_scorpion"},
        {"prefabs\\pickup\\ak47_multi_low.x", "ak47", "gora_ak47"},
        {"prefabs\\pickup\\famas_multi_low.x", "famas", "gora_famas"},
        {"prefabs\\pickup\\coltm4_multi_low.x", "m4", "gora_m4"},
        {"prefabs\\pickup\\z300_multi_low.x", "z300", "gora_z300"},
        {"prefabs\\pickup\\hk69_low.x", "m72", "gora_m72"},
        {"prefabs\\pickup\\m72_multi_low.x", "m72", "gora_m72"},
    };
    return weapon >= 2 && weapon <= 12 ? &kLooks[weapon - 2] : nullptr;
}

void CMulti::SendIntroducing() {
    NoteCall("CMulti::SendIntroducing");
    if (m_iNetMode != wire::kNetClient) return;
    // The profile as stored, its connection id the one the server gave with
    // the slot.
    uint8_t record[strMultiPlayer::kBytes];
    m_Profile.Write(record);
    Built m(M_INTRODUCING);
    m.out.WriteBytes(record, sizeof record);
    Post(Route::Server, m.bytes, m.Size(), true, true);
}

// PENDING: everything below is built by the remote players' work.
void CMulti::CreatePlayerCharacter(uint32_t /*slot*/) {}
HOBJECT CMulti::GetRemotePlayerObject(int slot) const {
    NoteCall("CMulti::GetRemotePlayerObject");
    return slot >= 0 && slot < kMaxPlayers ? m_Players[slot].m_hCharacter : nullptr;
}
int CMulti::PlayerIndexOfObject(HOBJECT /*object*/) const { return 0; }
void CMulti::GetPlayerNameByObject(HOBJECT /*object*/, char* name, size_t capacity, int32_t* /*colorIndex*/) const {
    NoteCall("CMulti::GetPlayerNameByObject");
    if (name && capacity) name[0] = 0;
}
bool CMulti::IsTeammate(HOBJECT /*object*/) const {
    NoteCall("CMulti::IsTeammate");
    return false;
}
void CMulti::CheckPlayerStuck() { NoteCall("CMulti::CheckPlayerStuck"); }
void CMulti::UpdateJoiningAndLeaving() {}
void CMulti::UpdateOwnState() {}
void CMulti::UpdatePlacingAvatars() {}
void CMulti::UpdateGrenadeThrows() {}
void CMulti::UpdateOwnAnimation() {}
void CMulti::UpdateAvatarAnimations() {}
void CMulti::UpdateStateBroadcast() {}
void CMulti::UpdateSoundEvents() {}
void CMulti::ReceiveIntroducing(uint8_t* /*message*/, size_t /*size*/, net::DPNID /*sender*/) {}
void CMulti::ReceiveIntroducing2(const uint8_t* /*message*/, size_t /*size*/, net::DPNID /*sender*/) {}
void CMulti::ReceivePlayerInfo(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePlayerState(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePlayerStates(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePlayerAnim(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePlayerLeft(const uint8_t* /*message*/, size_t /*size*/) {}
void CMulti::ReceivePlayerSound(const uint8_t* /*message*/, size_t /*size*/) {}
