// Item descriptions: "scripts\items.txt", lookups by name and id, and the cache
// that keeps the weapons' models loaded.
#include "game/CItemMgr.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Files.h"
#include "render/CFX.h"

#include <cstdio>

const strFXDesc* EffectList::Pick() const {
    if (count <= 0) return entries[0];
    return entries[RandomInt() % (count < kMax ? count : kMax)];
}

const char* ItemDescription::EnemyShotSound() const {
    const int sounds = Shoot_Sound_Enemy_Count < kMaxVariants ? Shoot_Sound_Enemy_Count : kMaxVariants;
    return sounds > 0 ? Shoot_Sound_Enemy[RandomInt() % sounds] : Shoot_Sound;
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

namespace {

// What a keyword's value is and how it lands in the description.
enum class ValueKind {
    Flag,          // no value: switches the field on
    Integer,
    Real,
    Name,          // 31 characters
    File,          // 255 characters
    Vector,        // three reals; missing ones read 0
    AimPosition,   // a vector that also marks the weapon as able to aim
    Effects,       // appends an effect to a list
    HitEffects,    // appends to the bullet list of a surface
    CutEffects,    // appends to the melee list of a surface
    EnemySound,    // appends a sound file to the characters' shot sounds
    SlotNumber,    // Category and Place: 0..4, they index the 5 x 5 weapon slots
    UniqueId,      // 0..255: it travels as one byte
};

// Keys that only the hero being played reads.
enum class Hero { Any, First, Second };

struct Keyword {
    const char* word;
    ValueKind kind;
    Hero hero = Hero::Any;
    bool ItemDescription::*flag = nullptr;
    int32_t ItemDescription::*integer = nullptr;
    float ItemDescription::*real = nullptr;
    char (ItemDescription::*name)[ItemDescription::kNameBytes] = nullptr;
    char (ItemDescription::*file)[ItemDescription::kFileBytes] = nullptr;
    Vec3 ItemDescription::*vector = nullptr;
    EffectList ItemDescription::*effects = nullptr;
    int surface = 0;
};

using D = ItemDescription;
using K = ValueKind;

// Every keyword of "scripts\items.txt", in the order a line is tested.
const Keyword kKeywords[] = {
    {.word = "Weapon", .kind = K::Flag, .flag = &D::Weapon},
    {.word = "Lethal", .kind = K::Flag, .flag = &D::Lethal},
    {.word = "Unique_Id", .kind = K::UniqueId, .integer = &D::Unique_Id},
    {.word = "Single_Shot", .kind = K::Flag, .flag = &D::Single_Shot},
    {.word = "slow_down", .kind = K::Real, .real = &D::slow_down},
    {.word = "Hit", .kind = K::Real, .real = &D::Hit},
    {.word = "Enemy_Hit", .kind = K::Real, .real = &D::Enemy_Hit},
    {.word = "Partner_Hit", .kind = K::Real, .real = &D::Partner_Hit},
    {.word = "Melee", .kind = K::Flag, .flag = &D::Melee},
    {.word = "Rocket_Launcher", .kind = K::Flag, .flag = &D::Rocket_Launcher},
    {.word = "Grenade_Launcher", .kind = K::Flag, .flag = &D::Grenade_Launcher},
    {.word = "Bright_Bullet", .kind = K::Flag, .flag = &D::Bright_Bullet},
    {.word = "dispersion", .kind = K::Real, .real = &D::dispersion},
    {.word = "HitBack", .kind = K::Real, .real = &D::HitBack},
    {.word = "PainKiller", .kind = K::Flag, .flag = &D::PainKiller},
    {.word = "Shotgun", .kind = K::Flag, .flag = &D::Shotgun},
    {.word = "Grenade", .kind = K::Flag, .flag = &D::Grenade},
    {.word = "Ammo", .kind = K::Integer, .integer = &D::Ammo},
    {.word = "Max_Ammo_Carried", .kind = K::Integer, .integer = &D::Max_Ammo_Carried},
    {.word = "Category", .kind = K::SlotNumber, .integer = &D::Category},
    {.word = "Place", .kind = K::SlotNumber, .integer = &D::Place},
    {.word = "Snajper_Celownik", .kind = K::Flag, .flag = &D::Snajper_Celownik},
    {.word = "Super_Snajper_Celownik", .kind = K::Flag, .flag = &D::Super_Snajper_Celownik},
    {.word = "Latarka", .kind = K::Flag, .flag = &D::Latarka},
    {.word = "Laser", .kind = K::Flag, .flag = &D::Laser},
    {.word = "Light_Socket", .kind = K::Name, .name = &D::Light_Socket},
    {.word = "Socket_Hit", .kind = K::Name, .name = &D::Socket_Hit},
    {.word = "Anim_Shoot", .kind = K::Name, .name = &D::Anim_Shoot},
    {.word = "Anim_Last_Bullet_Shoot", .kind = K::Name, .name = &D::Anim_Last_Bullet_Shoot},
    {.word = "Anim_Idle", .kind = K::Name, .name = &D::Anim_Idle},
    {.word = "Anim_Hit", .kind = K::Name, .name = &D::Anim_Hit},
    {.word = "Anim_Hit2", .kind = K::Name, .name = &D::Anim_Hit2},
    {.word = "Anim_Reload", .kind = K::Name, .name = &D::Anim_Reload},
    {.word = "Anim_Aim", .kind = K::Name, .name = &D::Anim_Aim},
    {.word = "Reload_Sound", .kind = K::File, .file = &D::Reload_Sound},
    {.word = "Enemy_Shoot_FX", .kind = K::Effects, .effects = &D::Enemy_Shoot_FX},
    {.word = "Player_Shoot_FX", .kind = K::Effects, .effects = &D::Player_Shoot_FX},
    {.word = "Player_After_Shoot_FX", .kind = K::Effects, .effects = &D::Player_After_Shoot_FX},
    {.word = "Hit_Concrete_FX", .kind = K::HitEffects, .surface = kSurfaceConcrete},
    {.word = "Hit_Snow_FX", .kind = K::HitEffects, .surface = kSurfaceSnow},
    {.word = "Hit_Metal_FX", .kind = K::HitEffects, .surface = kSurfaceMetal},
    {.word = "Hit_Wood_FX", .kind = K::HitEffects, .surface = kSurfaceWood},
    {.word = "Hit_Sand_FX", .kind = K::HitEffects, .surface = kSurfaceSand},
    {.word = "Hit_Water_FX", .kind = K::HitEffects, .surface = kSurfaceWater},
    {.word = "Hit_Coal_FX", .kind = K::HitEffects, .surface = kSurfaceCoal},
    {.word = "Hit_Glass_FX", .kind = K::HitEffects, .surface = kSurfaceGlass},
    {.word = "Hit_Plastic_FX", .kind = K::HitEffects, .surface = kSurfacePlastic},
    {.word = "Hit_Body_FX", .kind = K::HitEffects, .surface = kSurfaceBody},
    // Melee blows have no coal, glass or plastic keys.
    {.word = "Cut_Concrete_FX", .kind = K::CutEffects, .surface = kSurfaceConcrete},
    {.word = "Cut_Snow_FX", .kind = K::CutEffects, .surface = kSurfaceSnow},
    {.word = "Cut_Metal_FX", .kind = K::CutEffects, .surface = kSurfaceMetal},
    {.word = "Cut_Wood_FX", .kind = K::CutEffects, .surface = kSurfaceWood},
    {.word = "Cut_Sand_FX", .kind = K::CutEffects, .surface = kSurfaceSand},
    {.word = "Cut_Water_FX", .kind = K::CutEffects, .surface = kSurfaceWater},
    {.word = "Cut_Body_FX", .kind = K::CutEffects, .surface = kSurfaceBody},
    {.word = "Shoot_Sound", .kind = K::File, .file = &D::Shoot_Sound},
    {.word = "Shoot_Sound_Enemy", .kind = K::EnemySound},
    {.word = "Shoot_Socket", .kind = K::Name, .name = &D::Shoot_Socket},
    {.word = "Shoot_Delay", .kind = K::Real, .real = &D::Shoot_Delay},
    {.word = "Drop_Object", .kind = K::File, .file = &D::Drop_Object},
    {.word = "Rusko_Ammo_Icon", .kind = K::File, .hero = Hero::First, .file = &D::Ammo_Icon},
    {.word = "Dallan_Ammo_Icon", .kind = K::File, .hero = Hero::Second, .file = &D::Ammo_Icon},
    {.word = "Rusko_Top_Icon", .kind = K::File, .hero = Hero::First, .file = &D::Top_Icon},
    {.word = "Dallan_Top_Icon", .kind = K::File, .hero = Hero::Second, .file = &D::Top_Icon},
    {.word = "Rusko_Object", .kind = K::File, .hero = Hero::First, .file = &D::Object},
    {.word = "Dallan_Object", .kind = K::File, .hero = Hero::Second, .file = &D::Object},
    {.word = "Carried_Pos", .kind = K::Vector, .vector = &D::Carried_Pos},
    {.word = "Aim_Pos", .kind = K::AimPosition, .vector = &D::Aim_Pos},
    {.word = "Aim_Fov", .kind = K::Real, .real = &D::Aim_Fov},
    {.word = "Scale", .kind = K::Real, .real = &D::Scale},
    {.word = "Movement", .kind = K::Real, .real = &D::Movement},
};

bool ForPlayedHero(Hero hero) {
    if (hero == Hero::Any) return true;
    return (hero == Hero::First) == GameSettings.m_bFirstHero;
}

// The range a number of a keyword can mean: slot numbers index the 5 x 5
// weapon slots, an id travels as one byte, counts of cartridges and the
// damage and push of a hit are 0 or more, a delay is within a day, and the
// aim's field of view, the scale and the movement factor are positive
// factors. Far beyond what any item holds, far below what would overflow.
constexpr int kMostCartridges = 1000000;
constexpr double kLargestFactor = 1.0e6;

struct Range {
    double low, high;
};

Range RangeOf(const Keyword& key) {
    switch (key.kind) {
    case K::SlotNumber: return {0, 4};
    case K::UniqueId: return {0, 255};
    case K::Integer: return {0, kMostCartridges};
    default: break;
    }
    if (key.real == &D::Shoot_Delay) return {0, plat::meaning::kDaySeconds};
    if (key.real == &D::dispersion) return {0, plat::meaning::kAngleReach};
    return {0, kLargestFactor};
}

// The line's value checked, then stored; a value the keyword cannot mean
// refuses the line whole (the field stays as it was) with one console line.
void Apply(ItemDescription& d, const Keyword& key, const char* value, int lineNumber) {
    TextRecord record("items", CItemMgr::kItemsFile, lineNumber);
    const Range range = RangeOf(key);
    switch (key.kind) {
    case K::Flag: d.*key.flag = true; break;
    case K::Integer:
    case K::SlotNumber:
    case K::UniqueId: {
        const int number = record.Int(value, int(range.low), int(range.high), key.word);
        if (!record.Refused()) d.*key.integer = number;
        break;
    }
    case K::Real: {
        const float number = record.Real(value, range.low, range.high, key.word);
        if (!record.Refused()) d.*key.real = number;
        break;
    }
    case K::Name: CopyText(d.*key.name, ItemDescription::kNameBytes, value); break;
    case K::File: CopyText(d.*key.file, ItemDescription::kFileBytes, value); break;
    case K::AimPosition:
    case K::Vector: {
        const Vec3 v = record.ReadVector<Vec3>(value, key.word);
        if (record.Refused()) break;
        if (key.kind == K::AimPosition) d.Has_Aim = true;
        d.*key.vector = v;
        break;
    }
    case K::Effects: (d.*key.effects).Append(FX.FindDescription(value)); break;
    case K::HitEffects: d.Hit_FX[key.surface].Append(FX.FindDescription(value)); break;
    case K::CutEffects: d.Cut_FX[key.surface].Append(FX.FindDescription(value)); break;
    case K::EnemySound:
        if (d.Shoot_Sound_Enemy_Count < ItemDescription::kMaxVariants)
            CopyText(d.Shoot_Sound_Enemy[d.Shoot_Sound_Enemy_Count++], ItemDescription::kSoundBytes, value);
        break;
    }
}

}  // namespace

void CItemMgr::ReadItems() {
    FILE* file = plat::OpenFile(kItemsFile, "rb");
    if (!file) return;
    ReadItemsFrom(file);
    std::fclose(file);
}

void CItemMgr::ReadItemsFrom(FILE* file) {
    if (!file) return;
    constexpr int kLineChars = 255;
    char line[kLineChars + 1];
    ItemDescription* current = nullptr;
    int lineNumber = 0;
    while (ReadTextLine(file, line, kLineChars)) {
        ++lineNumber;
        if (IsFirstWord(line, "item")) {
            current = AddDescription();
            CopyText(current->Name, sizeof current->Name, RestAfterFirstWord(line));
            continue;
        }
        if (!current) continue;   // lines before the first block
        for (const Keyword& key : kKeywords)
            if (ForPlayedHero(key.hero) && IsFirstWord(line, key.word)) Apply(*current, key, RestAfterFirstWord(line), lineNumber);
    }
}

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

// The weapons' first-person models stay loaded for the whole world: one object
// per cached id, far out of sight, so that taking a weapon never waits for its
// model. The drop mesh is loaded once and dropped again, which leaves it in the
// mesh cache.
void CItemMgr::CacheObjects() {
    static const Vec3 kOutOfSight{-100000000.0f, -100000000.0f, -100000000.0f};
    char line[ItemDescription::kFileBytes + 16];
    for (ItemDescription* d = m_pDescriptions; d; d = d->m_pOlder) {
        if (!d->Object[0] || !d->Weapon) continue;
        std::snprintf(line, sizeof line, "Cache object %s", d->Object);
        TraceTechs(line);
        // Only ids 0..15 have a cache slot.
        if (d->Unique_Id < 0 || d->Unique_Id >= kCacheSlots) continue;
        HOBJECT& cached = m_hCache[d->Unique_Id];
        Engine.DeleteObject(cached);
        cached = Engine.AddObjectFromFile(OT_SKINMESH, d->Object, 1, 0, &kOutOfSight, nullptr);
        if (d->Drop_Object[0]) {
            std::snprintf(line, sizeof line, "Cache object %s", d->Drop_Object);
            TraceTechs(line);
            Engine.DeleteObject(Engine.AddObjectFromFile(OT_MESH, d->Drop_Object, 1, 0, nullptr, nullptr));
        }
    }
}

void CItemMgr::ReleaseCache() {
    for (HOBJECT& cached : m_hCache) {
        Engine.DeleteObject(cached);
        cached = nullptr;
    }
}
