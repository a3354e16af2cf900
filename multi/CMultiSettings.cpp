// The session settings and the player profile: their stored bytes, written and
// read field by field, and their files "scripts\sp.bin" and "scripts\pp.bin".
#include "multi/CMulti.h"

#include "base/Console.h"
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"
#include "platform/Files.h"

#include <cstring>
#include <vector>

namespace {

// Modes run from 0 to 3. strMultiSession::Read refuses anything outside that range, so a new mode
// has to raise this number before its stored settings load again.
constexpr int32_t kGameModes = 4;

}  // namespace

// --- the session settings ---

void strMultiSession::Write(uint8_t out[kBytes]) const {
    // The order of these calls is the stored layout. Read takes the fields in the same order and
    // widths, so a change here needs its twin there, or every later field shifts.
    plat::ByteWriter w(out, kBytes);
    w.WriteFixedText(m_szName, kNameBytes);
    w.WriteI32(m_iFragLimit);
    w.WriteI32(m_iTimeLimit);
    w.WriteI32(m_iScoreLimit);
    w.WriteFixedText(m_szWorld, kWorldBytes);
    w.WriteU8(m_bHost);
    // One flag byte and three zeros fill four bytes, which Read passes over with Skip(3).
    w.WriteZeros(3);
    w.WriteI32(m_iGameMode);
    w.WriteI32(m_iMaxPlayers);
    w.WriteI32(m_iCurrentPlayers);
    w.WriteU8(m_bHero);
    w.WriteU8(m_bGameStarted);
    w.WriteZeros(2);
    // Team 1 is stored before team 0. Swapping the two here alone would exchange the counts on
    // loading.
    w.WriteI32(m_iTeam1Players);
    w.WriteI32(m_iTeam0Players);
}

bool strMultiSession::Read(const uint8_t in[kBytes], const char** why) {
    plat::ByteReader r(in, kBytes);
    // The fields go into a local first, so a refused record leaves this object exactly as it was.
    strMultiSession s;
    r.ReadFixedText(s.m_szName, kNameBytes);
    s.m_iFragLimit = r.ReadI32();
    s.m_iTimeLimit = r.ReadI32();
    s.m_iScoreLimit = r.ReadI32();
    r.ReadFixedText(s.m_szWorld, kWorldBytes);
    s.m_bHost = r.ReadU8();
    r.Skip(3);
    s.m_iGameMode = r.ReadI32();
    s.m_iMaxPlayers = r.ReadI32();
    s.m_iCurrentPlayers = r.ReadI32();
    s.m_bHero = r.ReadU8();
    s.m_bGameStarted = r.ReadU8();
    r.Skip(2);
    s.m_iTeam1Players = r.ReadI32();
    s.m_iTeam0Players = r.ReadI32();
    // Mode 3 passes, while 4 and -1 are refused.
    if (s.m_iGameMode < 0 || s.m_iGameMode >= kGameModes) {
        // The reason is a string literal, so the caller may keep the pointer; a caller that wants
        // no reason passes null.
        if (why) *why = "unknown game mode";
        return false;
    }
    *this = s;
    return true;
}

// --- the player record ---

void strMultiPlayer::Reset() {
    m_bActive = 0;
    m_bIntroduced = 0;
    m_bSpawned = 0;
    m_Team = 1;
    m_Dpnid = 0;
    CopyText(m_szName, sizeof m_szName, "Valdrin");
    m_iModel = 0;
    m_iUnused48 = 0;
    // The handles are only forgotten here, not released.
    m_hCharacter = nullptr;
    m_YawByte = 0;
    m_iAnim = -1;
    m_iWeapon = -1;
    m_hWeaponModel = nullptr;
    m_hGoggles = nullptr;
    m_szWeaponSocket[0] = 0;
    m_szMuzzleSocket[0] = 0;
    m_bAnimChanged = 0;
    m_bWeaponChanged = 0;
    m_bThrowing = 0;
    m_bUnused293 = 0;
    m_szAnimName[0] = 0;
    m_iFrags = 0;
    m_iDeaths = 0;
    m_iUnused336 = 0;
    m_PitchByte = 0;
    m_iLobbyChoice = 0;
    m_iColor = 0;
}

// Gaps and handles are written as zeros of the same width, so the fields behind them keep their
// places for Read.
void strMultiPlayer::Write(uint8_t out[kBytes]) const {
    plat::ByteWriter w(out, kBytes);
    w.WriteU8(m_bActive);
    w.WriteU8(m_bIntroduced);
    w.WriteU8(m_bSpawned);
    w.WriteU8(m_Team);
    w.WriteU32(m_Dpnid);
    w.WriteZeros(4);
    w.WriteFixedText(m_szName, kNameBytes);
    w.WriteI32(m_iModel);
    w.WriteI32(m_iUnused48);
    w.WriteZeros(4);   // the character object only means something in this process
    plat::WriteVector(w, m_vReceivedPos);
    w.WriteU8(m_YawByte);
    w.WriteZeros(3);
    plat::WriteVector(w, m_vShownPos);
    // The rotation is turned into bytes by its own type, and FromBytes in Read is the counterpart
    // that can refuse them.
    uint8_t rotation[ERotation::kBytes];
    m_Rotation.ToBytes(rotation);
    w.WriteBytes(rotation, sizeof rotation);
    w.WriteI32(m_iAnim);
    w.WriteI32(m_iWeapon);
    // Two places of four bytes each. Read skips all eight, so its result keeps the handles of a
    // fresh record.
    w.WriteZeros(8);   // weapon model and goggles objects
    w.WriteFixedText(m_szWeaponSocket, kSocketBytes);
    w.WriteFixedText(m_szMuzzleSocket, kSocketBytes);
    w.WriteU8(m_bAnimChanged);
    w.WriteU8(m_bWeaponChanged);
    w.WriteZeros(2);
    w.WriteF32(m_fThrowTime);
    w.WriteZeros(4);
    w.WriteU8(m_bThrowing);
    w.WriteU8(m_bUnused293);
    w.WriteFixedText(m_szAnimName, kAnimNameBytes);
    w.WriteI32(m_iFrags);
    w.WriteI32(m_iDeaths);
    w.WriteI32(m_iUnused336);
    plat::WriteVector(w, m_vWeaponPos);
    w.WriteU8(m_PitchByte);
    w.WriteZeros(3);
    w.WriteI32(m_iLobbyChoice);
    w.WriteI32(m_iColor);
}

// Takes in the whole record before judging it, and replaces this object only when every check has
// passed.
bool strMultiPlayer::Read(const uint8_t in[kBytes], const char** why) {
    plat::ByteReader r(in, kBytes);
    strMultiPlayer p;
    p.m_bActive = r.ReadU8();
    p.m_bIntroduced = r.ReadU8();
    p.m_bSpawned = r.ReadU8();
    p.m_Team = r.ReadU8();
    p.m_Dpnid = r.ReadU32();
    r.Skip(4);
    r.ReadFixedText(p.m_szName, kNameBytes);
    p.m_iModel = r.ReadI32();
    p.m_iUnused48 = r.ReadI32();
    r.Skip(4);   // a handle of another process: never taken
    p.m_vReceivedPos = plat::ReadVector<Vec3>(r);
    p.m_YawByte = r.ReadU8();
    r.Skip(3);
    p.m_vShownPos = plat::ReadVector<Vec3>(r);
    const std::span<const uint8_t> rotation = r.Take(ERotation::kBytes);
    // The size is tested first, so FromBytes never gets a span of another length. The outcome
    // waits in a flag until the remaining fields are read.
    const bool rotationRead = rotation.size() == ERotation::kBytes && p.m_Rotation.FromBytes(rotation.data());
    p.m_iAnim = r.ReadI32();
    p.m_iWeapon = r.ReadI32();
    r.Skip(8);
    r.ReadFixedText(p.m_szWeaponSocket, kSocketBytes);
    r.ReadFixedText(p.m_szMuzzleSocket, kSocketBytes);
    p.m_bAnimChanged = r.ReadU8();
    p.m_bWeaponChanged = r.ReadU8();
    r.Skip(2);
    p.m_fThrowTime = r.ReadF32();
    r.Skip(4);
    p.m_bThrowing = r.ReadU8();
    p.m_bUnused293 = r.ReadU8();
    r.ReadFixedText(p.m_szAnimName, kAnimNameBytes);
    p.m_iFrags = r.ReadI32();
    p.m_iDeaths = r.ReadI32();
    p.m_iUnused336 = r.ReadI32();
    p.m_vWeaponPos = plat::ReadVector<Vec3>(r);
    p.m_PitchByte = r.ReadU8();
    r.Skip(3);
    p.m_iLobbyChoice = r.ReadI32();
    p.m_iColor = r.ReadI32();
    // The places and the time a record carries are used as they came (a
    // joiner's avatar is placed at them): each must be one a world can hold.
    plat::NumberCheck numbers;
    numbers.Position(p.m_vReceivedPos, "position");
    numbers.Position(p.m_vShownPos, "position shown");
    numbers.Position(p.m_vWeaponPos, "weapon position");
    // The range is symmetric around zero, so a negative throw time passes too.
    numbers.Real(p.m_fThrowTime, -plat::meaning::kDaySeconds, plat::meaning::kDaySeconds, "throw time");
    const char* bad = nullptr;
    // The first failing test supplies the reason: a record with both a bad model and a bad colour
    // reports "unknown model".
    if (!numbers.Ok()) bad = "a position or a time is not a number a world can hold";
    else if (!rotationRead) bad = "orientation is not a number";
    else if (p.m_iModel < 0 || p.m_iModel >= kModels) bad = "unknown model";
    else if (p.m_iColor < 0 || p.m_iColor >= CMulti::kNameColors) bad = "unknown colour";
    else if (p.m_Team > 1) bad = "unknown team";
    if (bad) {
        if (why) *why = bad;
        return false;
    }
    *this = p;
    return true;
}

// --- CMulti's copies and files ---

namespace {

// Reads a record's file over the record: a missing file keeps it silently, a
// short or bad one keeps it with a console line.
template <class Record>
void LoadRecordFile(const char* file, Record& record) {
    if (!plat::FileExists(file)) return;
    std::vector<uint8_t> bytes;
    // Read takes a bare pointer and expects kBytes behind it, so the length must be checked before
    // the call. A longer file is accepted and its extra bytes are ignored.
    if (!plat::ReadWholeFile(file, bytes) || bytes.size() < Record::kBytes) {
        Console.PrintConcat2(file, " is too short, the defaults stay");
        return;
    }
    const char* why = "";
    // Read changes the record only on success, which is what makes "the defaults stay" true here.
    if (!record.Read(bytes.data(), &why)) Console.PrintConcat4(file, " refused: ", why, ", the defaults stay");
}

template <class Record>
void SaveRecordFile(const char* file, const Record& record) {
    // The array is not cleared beforehand, so Write has to cover the gaps with zeros itself, or
    // stray stack bytes would reach the file.
    uint8_t bytes[Record::kBytes];
    record.Write(bytes);
    // A folder that cannot be written leaves the old file: nothing to tell.
    plat::WriteFileAtomic(file, bytes, sizeof bytes);
}

}  // namespace

void CMulti::SetSessionGameMode(int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Session.m_iGameMode = mode;
}

// Takes a copy and also brings m_iGameMode in line with it, whereas SetSessionGameMode changes the
// stored settings alone. Null is ignored.
void CMulti::SetSessionSettings(const strMultiSession* settings) {
    if (!settings) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Session = *settings;
    m_iGameMode = m_Session.m_iGameMode;
}

void CMulti::GetSessionSettings(strMultiSession* out) const {
    if (out) *out = m_Session;
}

void CMulti::SaveSessionSettings() const { SaveRecordFile(kSessionFile, m_Session); }

// After a missing, short or refused file m_Session holds what it held before the call.
void CMulti::LoadSessionSettings() { LoadRecordFile(kSessionFile, m_Session); }

void CMulti::SetPlayerProfile(const strMultiPlayer* profile) {
    if (!profile) return;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_Profile = *profile;
    // Outside 0 to kMaxPlayers - 1 there is no own record to update, and indexing would leave the
    // array. Within it, the colour and name are carried over at once; the slot's other fields
    // stay.
    if (m_iMySlot >= 0 && m_iMySlot < kMaxPlayers) {
        strMultiPlayer& own = m_Players[m_iMySlot];
        own.m_iColor = m_Profile.m_iColor;
        CopyText(own.m_szName, sizeof own.m_szName, m_Profile.m_szName);
    }
}

void CMulti::GetPlayerProfile(strMultiPlayer* out) {
    // An empty name is replaced in the stored profile itself, not just in the copy, so a later
    // save writes the default name. This is why the method is not const.
    if (!m_Profile.m_szName[0]) CopyText(m_Profile.m_szName, sizeof m_Profile.m_szName, "Valdrin");
    if (out) *out = m_Profile;
}

void CMulti::SavePlayerProfile() const { SaveRecordFile(kProfileFile, m_Profile); }

// Read lets an empty name through; GetPlayerProfile fills it in on the next request.
void CMulti::LoadPlayerProfile() { LoadRecordFile(kProfileFile, m_Profile); }
