// "scripts\items.txt" as the item manager reads it at a world entry, for
// either hero, with two effects known to the effect manager. Whatever the
// file, every description must end its texts within their fields, keep its
// lists within eight entries and hold a weapon slot and an id the slots and
// the wire can take.
#include "base/GameSettings.h"
#include "game/CItemMgr.h"
#include "render/CFX.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: after reading items.txt %s\n", what);
    std::abort();
}

template <size_t N>
bool Ended(const char (&text)[N]) {
    return std::memchr(text, '\0', N) != nullptr;
}

bool ListOk(const EffectList& list) { return list.count >= 0 && list.count <= EffectList::kMax; }

void Check(const ItemDescription& d) {
    for (const char* field : {d.Name, d.Light_Socket, d.Anim_Shoot, d.Anim_Last_Bullet_Shoot, d.Anim_Idle, d.Anim_Hit,
                              d.Anim_Hit2, d.Anim_Reload, d.Anim_Aim, d.Shoot_Socket, d.Socket_Hit})
        Require(std::memchr(field, '\0', ItemDescription::kNameBytes) != nullptr, "a name runs past its field");
    Require(Ended(d.Drop_Object) && Ended(d.Object) && Ended(d.Top_Icon) && Ended(d.Ammo_Icon) &&
                Ended(d.Shoot_Sound) && Ended(d.Reload_Sound),
            "a file name runs past its field");
    Require(d.Shoot_Sound_Enemy_Count >= 0 && d.Shoot_Sound_Enemy_Count <= ItemDescription::kMaxVariants,
            "too many enemy shot sounds");
    for (const auto& sound : d.Shoot_Sound_Enemy) Require(Ended(sound), "a sound runs past its field");
    Require(ListOk(d.Enemy_Shoot_FX) && ListOk(d.Player_Shoot_FX) && ListOk(d.Player_After_Shoot_FX),
            "a shot effect list holds more than eight");
    for (int s = 0; s < kSurfaces; ++s)
        Require(ListOk(d.Hit_FX[s]) && ListOk(d.Cut_FX[s]), "a surface list holds more than eight");
    for (int s : {kSurfaceCoal, kSurfaceGlass, kSurfacePlastic})
        Require(d.Cut_FX[s].Empty(), "a melee list without a keyword was filled");
    Require(d.Category >= 0 && d.Category <= 4 && d.Place >= 0 && d.Place <= 4, "a weapon slot out of the table");
    Require(d.Unique_Id >= 0 && d.Unique_Id <= 255, "an id that does not fit one byte");
    // Every material finds a list.
    for (int material = -1; material <= 9; ++material) {
        Require(ListOk(d.SurfaceList(material, false)), "a material's bullet list is broken");
        Require(ListOk(d.SurfaceList(material, true)), "a material's melee list is broken");
    }
}

// The numbers a description holds are what the file's keywords can mean:
// counts of cartridges and the hit's values 0 or more, a delay within a day,
// positions within the world's reach.
void Plausible(const ItemDescription& d) {
    auto within = [&d](const char* what, double value, double low, double high) {
        if (!fuzz::Within(value, low, high))
            fuzz::Implausible(std::string("items.txt: ") + d.Name + " " + what + " " + std::to_string(value));
    };
    within("Ammo", d.Ammo, 0, 1000000);
    within("Max_Ammo_Carried", d.Max_Ammo_Carried, 0, 1000000);
    for (float v : {d.Hit, d.Enemy_Hit, d.Partner_Hit, d.slow_down, d.HitBack, d.Aim_Fov, d.Scale, d.Movement})
        within("a factor", v, 0, 1.0e6);
    within("dispersion", d.dispersion, 0, 1.0e4);
    within("Shoot_Delay", d.Shoot_Delay, 0, 86400);
    for (const Vec3& v : {d.Carried_Pos, d.Aim_Pos})
        for (float c : {v.x, v.y, v.z}) within("a position", c, -1.0e6, 1.0e6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    static bool effectsRead = false;
    if (!effectsRead) {
        input.Write("afx/iskra.afx", "Type Spark\n");
        input.Write("afx/dym.afx", "Type Sprite\n");
        FX.ReadAllDescriptions();
        effectsRead = true;
    }
    GameSettings.m_bFirstHero = (size & 1) != 0;
    ItemMgr.Reset();

    FILE* file = size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::fopen("/dev/null", "rb");
    if (!file) return 0;
    ItemMgr.ReadItemsFrom(file);
    std::fclose(file);

    const ItemDescription* newer = nullptr;
    for (const ItemDescription* d = ItemMgr.m_pDescriptions; d; d = d->m_pOlder) {
        Require(d->m_pNewer == newer, "the list's links disagree");
        Check(*d);
        Plausible(*d);
        Require(ItemMgr.FindDescription(d->Name) != nullptr || !d->Name[0], "a description is not found by its name");
        newer = d;
    }
    ItemMgr.Reset();
    return 0;
}
