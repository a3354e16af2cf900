// The character table: creating, finding and deleting characters, world entry
// and exit.
#include "characters/CPostacMgr.h"

#include "base/TextUtils.h"

CPostacMgr PostacMgr;

CPostacMgr::CPostacMgr() = default;
CPostacMgr::~CPostacMgr() { FreeDescriptions(); }

void CPostacMgr::Reset() {
    FreeDescriptions();
    for (strpostac& c : m_Characters) c = strpostac{};
    for (strAlarm& a : alarms) a = strAlarm{};
    for (strPostacDsc& d : descriptions) d = strPostacDsc{};
    for (HOBJECT& h : hazards) h = nullptr;
    for (int i = 0; i < kPrecachedModels; ++i) {
        precachedModels[i] = nullptr;
        precachedModelNames[i][0] = 0;
    }
    suspendDistance = 36000;
    suspendFrames = 3;
    fFrameTime = 0;
    for (strSound*& s : voiceSounds) s = nullptr;
    freeVoice = 0;
    m_nRespawnRequests = 0;
    m_LastRespawn = RespawnRequest{};
}

void CPostacMgr::OnEnterWorld() { NoteCall("CPostacMgr::OnEnterWorld"); }
void CPostacMgr::OnExitWorld() { NoteCall("CPostacMgr::OnExitWorld"); }
strpostac* CPostacMgr::NewCharacter(strPostacDsc*) { return nullptr; }
strpostac* CPostacMgr::NewCharacterByDescription(const char*) { return nullptr; }
strpostac* CPostacMgr::CreateCharacter(const char*, const Vec3*, const ERotation*) { return nullptr; }
void CPostacMgr::DeleteAllCharacters() {}
strpostac* CPostacMgr::DeleteCharacter(strpostac* character) { return character; }

strpostac* CPostacMgr::FindCharacterByName(const char* name) {
    if (!name || !*name) return nullptr;
    for (strpostac& c : m_Characters)
        if (c.used && CompareNoCase(c.name, name) == 0) return &c;
    return nullptr;
}

strpostac* CPostacMgr::FindCharacterByObject(HOBJECT) { return nullptr; }
strpostac* CPostacMgr::FindCharacterByDescription(const char*) { return nullptr; }
void CPostacMgr::HitPlayer(strpostac*) {}

int CPostacMgr::CountCharacters() const {
    int n = 0;
    for (const strpostac& c : m_Characters) n += c.used ? 1 : 0;
    return n;
}
