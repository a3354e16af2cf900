// The effect manager: the folder scan, loading through the scrambler, the
// cached handles and the list of loaded effects.
#include "engine/EEffectMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/EFileScrambler.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "platform/gfx/Device.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Compiles the shader effects of one folder and keeps them in a linked list that is searched by
// name. Init empties the list, takes the device and hands each accepted file to AddEffect, which
// reads, compiles and picks a technique before it links a record, so a failed load leaves the list
// as it was. Loss and reset of the device are passed to the loaded effects through the same list,
// and Shutdown frees the records and forgets the device.
EEffectMgr EffectMgr;

namespace {

using plat::effect::Effect;
using plat::gfx::Result;

struct HandleName {
    const char* name;
    EffectHandle efekt::*field;
};

// One macro makes both the looked-up string and the field it fills, so the two cannot drift apart:
// techM becomes {"techM", &efekt::techM}.
#define EFEKT_ENTRY(n) {#n, &efekt::n},
const HandleName kParameters[] = {EFEKT_PARAMETERS(EFEKT_ENTRY)};
const HandleName kTechniques[] = {EFEKT_TECHNIQUES(EFEKT_ENTRY)};
#undef EFEKT_ENTRY

static_assert(std::size(kParameters) == EEffectMgr::kParameterHandles);
// The two shadow-volume handles are outside the table because their names depend on the device: 76
// entries and 2 make 78.
static_assert(std::size(kTechniques) + 2 == EEffectMgr::kTechniqueHandles);

const char* ErrorName(Result r) {
    if (r == Result::InvalidCall) return "D3DERR_INVALIDCALL";
    if (r == plat::effect::kInvalidData) return "D3DXERR_INVALIDDATA";
    return "UNKNOWN";
}

// A console line of any length (compiler messages can be long).
template <class... Args>
void Printf(const char* format, Args... args) {
    // The first call only measures; n leaves out the terminating zero, hence the extra byte in the
    // buffer.
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n < 0) return;
    std::vector<char> line(size_t(n) + 1);
    std::snprintf(line.data(), line.size(), format, args...);
    Console.Print(line.data());
}

} // namespace

EEffectMgr::~EEffectMgr() { Shutdown(); }

void EEffectMgr::Init(plat::gfx::Device* device) {
    NoteCall("EEffectMgr::Init");
    // Must come before the device is stored, since Shutdown sets m_pDevice to null.
    Shutdown();
    m_pDevice = device;
    for (const plat::DirEntry& e : plat::ScanFolder("fx\\*.fx")) {
        if (e.name.empty() || e.name[0] == '.' || e.folder) continue;
        // The last three characters are the ".fx" cut off below, so a shorter name would leave
        // nothing to register.
        if (e.name.size() <= 3) continue;
        char path[efekt::kMaxPath + 1];
        char name[efekt::kMaxName + 1];
        int pathLength = std::snprintf(path, sizeof path, "%s\\%s", "fx", e.name.c_str());
        size_t nameLength = e.name.size() - 3;
        // snprintf returns the length it needed, so a result of 512 or more means the path was
        // cut.
        if (pathLength < 0 || size_t(pathLength) >= sizeof path || nameLength > size_t(efekt::kMaxName)) {
            // Names longer than the record holds are refused like unreadable files.
            std::string whole = std::string("fx\\") + e.name;
            Printf("ERROR in EEffectMgr::AddEffect(): problem with file %s", whole.c_str());
            continue;
        }
        std::memcpy(name, e.name.data(), nameLength);
        name[nameLength] = '\0';
        AddEffect(name, path);
    }
}

efekt* EEffectMgr::AddEffect(const char* name, const char* path) {
    if (!name || !path) return nullptr;
    // A match by name wins even when the path differs; the path is then not looked at.
    if (efekt* found = FindEffect(name)) return found;
    if (std::strlen(name) > size_t(efekt::kMaxName) || std::strlen(path) > size_t(efekt::kMaxPath)) {
        Printf("ERROR in EEffectMgr::AddEffect(): problem with file %s", path);
        return nullptr;
    }

    std::vector<uint8_t> bytes;
    if (!FileScrambler.LoadFile(path, bytes)) {
        Printf("ERROR in EEffectMgr::AddEffect(): problem with file %s", path);
        return nullptr;
    }
    std::unique_ptr<Effect> effect;
    std::string errors;
    std::string_view source(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Result r = Effect::Create(m_pDevice, source, path, effect, &errors);
    bytes.clear();
    bytes.shrink_to_fit();
    if (!Succeeded(r)) {
        Printf("effect %s (%s) create error %s (%i): %s!", name, path, ErrorName(r), int(uint32_t(r) & 0xFFFFu),
               errors.c_str());
        return nullptr;
    }

    EffectHandle technique;
    // A null start asks for the first technique that validates on this device.
    effect->FindNextValidTechnique(nullptr, &technique);
    if (!technique) {
        Printf("effect %s - no valid technique!", path);
        return nullptr;
    }
    effect->SetTechnique(technique);

    auto* rec = new efekt;
    // The new record goes in front, so it is the first one FindEffect meets.
    rec->next = m_pEffects;
    if (m_pEffects) m_pEffects->prev = rec;
    m_pEffects = rec;
    CopyText(rec->name, sizeof rec->name, name);
    CopyText(rec->path, sizeof rec->path, path);
    rec->technique = technique;
    for (const HandleName& h : kParameters) rec->*h.field = effect->GetParameterByName(nullptr, h.name);
    for (const HandleName& h : kTechniques) rec->*h.field = effect->GetTechniqueByName(h.name);
    bool twoSided = m_pDevice && (m_pDevice->GetDeviceCaps().stencilCaps & plat::gfx::kStencilCapsTwoSided);
    rec->RenderShadowVolume = effect->GetTechniqueByName(twoSided ? "RenderShadowVolume2Sided" : "RenderShadowVolume");
    rec->RenderShadowVolumeW =
        effect->GetTechniqueByName(twoSided ? "RenderShadowVolume2SidedW" : "RenderShadowVolumeW");
    // Ownership moves last because the lookups above still go through the local pointer, which is
    // empty afterwards.
    rec->effect = std::move(effect);
    return rec;
}

efekt* EEffectMgr::FindEffect(const char* name) const {
    for (efekt* e = m_pEffects; e; e = e->next)
        if (CompareNoCase(e->name, name) == 0) return e;
    return nullptr;
}

void EEffectMgr::Shutdown() {
    NoteCall("EEffectMgr::Shutdown");
    // The effects go with their records: they hold the device's programs.
    while (efekt* e = m_pEffects) {
        // The head moves on before the record is deleted, as next is read from it.
        m_pEffects = e->next;
        delete e;
    }
    m_pDevice = nullptr;
}

void EEffectMgr::OnLostDevice() {
    NoteCall("EEffectMgr::OnLostDevice");
    for (efekt* e = m_pEffects; e; e = e->next)
        if (e->effect) e->effect->OnLostDevice();
}

void EEffectMgr::OnResetDevice() {
    NoteCall("EEffectMgr::OnResetDevice");
    for (efekt* e = m_pEffects; e; e = e->next)
        if (e->effect) e->effect->OnResetDevice();
}
