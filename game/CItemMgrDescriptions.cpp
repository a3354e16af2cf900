// Item descriptions: "scripts\items.txt", lookups by name and id, and the cache
// that keeps the weapons' models loaded.
#include "game/CItemMgr.h"

#include "base/TextUtils.h"

const strFXDesc* EffectList::Pick() const {
    if (count <= 0) return entries[0];
    return entries[RandomInt() % (count < kMax ? count : kMax)];
}

const EffectList& ItemDescription::SurfaceList(int material, bool melee) const {
    const EffectList* lists = melee ? Cut_FX : Hit_FX;
    switch (material) {
    case kMaterialMetal: return lists[kSurfaceMetal];
    case kMaterialWood: return lists[kSurfaceWood];
    case kMaterialSand: return lists[kSurfaceSand];
    case kMaterialSnow: return lists[kSurfaceSnow];
    case kMaterialWater: return lists[kSurfaceWater];
    // Melee blows have no coal, glass or plastic lists: they take concrete.
    case kMaterialCoal: return melee ? lists[kSurfaceConcrete] : lists[kSurfaceCoal];
    case kMaterialGlass: return melee ? lists[kSurfaceConcrete] : lists[kSurfaceGlass];
    case kMaterialPlastic: return melee ? lists[kSurfaceConcrete] : lists[kSurfacePlastic];
    default: return lists[kSurfaceConcrete];
    }
}

void CItemMgr::ReadItems() {}
void CItemMgr::ReadItemsFrom(FILE*) {}

ItemDescription* CItemMgr::AddDescription() {
    auto* d = new ItemDescription();
    d->m_pOlder = m_pDescriptions;
    if (m_pDescriptions) m_pDescriptions->m_pNewer = d;
    m_pDescriptions = d;
    return d;
}

ItemDescription* CItemMgr::FindDescription(const char* name) {
    if (!name || !*name) return nullptr;
    for (ItemDescription* d = m_pDescriptions; d; d = d->m_pOlder)
        if (CompareNoCase(d->Name, name) == 0) return d;
    return nullptr;
}

ItemDescription* CItemMgr::FindDescriptionById(int32_t id) {
    for (ItemDescription* d = m_pDescriptions; d; d = d->m_pOlder)
        if (d->Unique_Id == id) return d;
    return nullptr;
}

void CItemMgr::FreeDescriptions() {
    while (ItemDescription* d = m_pDescriptions) {
        m_pDescriptions = d->m_pOlder;
        delete d;
    }
}

void CItemMgr::CacheObjects() {}
void CItemMgr::ReleaseCache() {}
