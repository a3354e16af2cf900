// The player's weapons on a small real world for one test: the player's world
// (floor, bodies, sound manager on a loopback output), weapon descriptions made
// in code, carried weapons with or without a first-person skinned model that
// has muzzle, hit and light sockets and the named animations, a camera placed
// by hand, and frames of the weapons driven with a fixed frame time. Every call
// the components note is recorded.
#pragma once
#include "base/TextUtils.h"
#include "game/CItemMgr.h"
#include "objects/EEngineObject.h"
#include "platform/Files.h"
#include "render/CFX.h"
#include "skin/ESkinMeshAnimation.h"
#include "tests/game/PlayerTestSupport.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <string>
#include <vector>

namespace weapontest {

// The animations of every test model, named as the descriptions name them,
// with how long each plays.
struct ModelAnimation {
    const char* name;
    double seconds;
};
inline constexpr ModelAnimation kAnimations[] = {
    {"idle", 1.0}, {"shoot", 0.1}, {"last_shoot", 0.2}, {"reload", 0.5},
    {"hit", 0.3},  {"hit2", 0.3},  {"aim", 0.2},        {"wyjmuje", 0.5},
};

// Where the sockets of a test model sit in front of its origin (the model is
// placed at the eye, looking along the view, unscaled).
inline constexpr float kMuzzleAhead = 10.0f;
inline constexpr float kHitAhead = 20.0f;

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class WeaponWorld : public playertest::PlayerWorld {
public:
    static constexpr Vec3 kEye{0, 100, 0};
    static constexpr float kFarZ = 20000.0f;

    WeaponWorld() {
        Calls().clear();
        SetCallObserver([](const char* call) { Calls().push_back(call); });
        // The sets a world gives are another matter: these tests hand weapons out themselves.
        Bronie.m_bWeaponsGiven = true;
        // As a world sets it: effects beyond the far distance stand still.
        Camera.SetFarZ(kFarZ);
        Look(kEye, {0, 0, 1});
    }

    // How often a component noted this call since the last Forget().
    static int Count(const std::string& call) { return int(std::count(Calls().begin(), Calls().end(), call)); }
    static void Forget() { Calls().clear(); }

    // A weapon description with a muzzle and the test animations, in a group
    // and place, its magazine size and spare cap; tests change fields after.
    static ItemDescription* Describe(const char* name, int group, int place, int ammo = 30, int maxCarried = 90) {
        ItemDescription* d = ItemMgr.AddDescription();
        CopyText(d->Name, sizeof d->Name, name);
        d->Weapon = true;
        d->Category = group;
        d->Place = place;
        d->Ammo = ammo;
        d->Max_Ammo_Carried = maxCarried;
        d->Shoot_Delay = 0.1f;
        CopyText(d->Shoot_Socket, sizeof d->Shoot_Socket, "muzzle");
        CopyText(d->Socket_Hit, sizeof d->Socket_Hit, "hit");
        CopyText(d->Light_Socket, sizeof d->Light_Socket, "light");
        CopyText(d->Anim_Idle, sizeof d->Anim_Idle, "idle");
        CopyText(d->Anim_Shoot, sizeof d->Anim_Shoot, "shoot");
        CopyText(d->Anim_Reload, sizeof d->Anim_Reload, "reload");
        CopyText(d->Anim_Aim, sizeof d->Anim_Aim, "aim");
        return d;
    }

    // A live item of the description, made as the item manager makes every
    // item and then carried, with these cartridges; with `model` it gets its
    // first-person model (kind 256).
    ItemInstance* Carry(ItemDescription* d, int magazine, int spare, bool model = false) {
        ItemInstance* item = ItemMgr.AddItemFromDescription(d, nullptr, nullptr);
        if (!item) return nullptr;
        item->state = ItemInstance::kStateCarried;
        item->magazine = magazine;
        item->spare = spare;
        if (model) item->model = MakeModel(d->Name);
        return item;
    }

    // Takes the weapon into its slot and brings it up through the selection,
    // ready to act.
    static void Draw(ItemInstance* item) {
        const int slot = CBronie::SlotOf(item->group, item->place);
        if (slot < 0 || Bronie.m_pSlots[slot] != item) Bronie.TakeWeapon(item);
        Bronie.SelectGroup(item->group);
        for (int i = 0; i < 400 && (Bronie.m_fSwitchPhase != 0 || Bronie.m_iAction != kActionNone); ++i) Step(1);
    }

    // The camera at the eye looking along `forward`.
    static void Look(const Vec3& eye, const Vec3& forward) {
        ERotation view;
        view.SetDirection(&forward);
        Camera.SetPosition(&eye);
        Camera.SetOrientation(&view);
    }

    // Frames of the weapons: their update, then the weapon's model held at the
    // eye along the view and its animation stepped as the engine's object
    // update does, then the effects (streaks fly).
    static void Step(int n, float dt = kDt) {
        EngineTestAccess::FrameTime() = dt;
        for (int i = 0; i < n; ++i) {
            Bronie.Update();
            if (Bronie.m_pCurrentWeapon && Bronie.m_pCurrentWeapon->model) {
                HOBJECT model = Bronie.m_pCurrentWeapon->model;
                Vec3 eye;
                ERotation view;
                Camera.GetPosition(&eye);
                Camera.GetRotation(&view);
                Engine.SetObjectPositionAndRotation(model, &eye, &view, false);
                EngineObject.UpdateObject(model);
                Engine.UpdateSkinMeshMatrices(model);
            }
            FX.Update();
        }
    }

    // Live streaks of the effect manager.
    static int Streaks() {
        int n = 0;
        for (int i = 1; i < CFX::MAX_FX; ++i) n += FX.m_FX[i].active && FX.m_FX[i].type == FX_TRACER ? 1 : 0;
        return n;
    }

    // The first-person model of a weapon: two bones, the sockets and the test
    // animations, written by the game's own writers under
    // "models\!bronie\NAME\", made as the item manager makes it.
    HOBJECT MakeModel(const std::string& name) {
        const std::string folder = "models/!bronie/" + name + "/";
        const std::string model = folder + name + ".x";
        if (!scene.Exists(model)) {
            scene.Write(model, skintest::FramesX({{"Bip01", 0}, {"Gun", 1}}));
            char sockets[256];
            std::snprintf(sockets, sizeof sockets, "muzzle Bip01 0 0 %g 0 0 0\nhit Bip01 0 0 %g 0 0 0\nlight Bip01 2 0 %g 0 0 0\n",
                          double(kMuzzleAhead), double(kHitAhead), double(kMuzzleAhead));
            scene.Write(folder + "sockets.txt", sockets);
            EXPECT_TRUE(plat::MakeFolder(("models\\!bronie\\" + name + "\\animations").c_str()));
            for (const ModelAnimation& a : kAnimations) {
                skintest::AnimationSetSource set;
                set.period = a.seconds;
                set.tracks.push_back(skintest::Track("Bip01", {{0, 0, 0, 1}}));
                const std::string file = "models\\!bronie\\" + name + "\\animations\\" + a.name + ".bin";
                EXPECT_TRUE(SkinMeshAnimation.ExportAnimation(file.c_str(), &set)) << file;
            }
        }
        std::string path = model;
        std::replace(path.begin(), path.end(), '/', '\\');
        const Vec3 far{-1e8f, -1e8f, -1e8f};
        const Vec3 unscaled{1, 1, 1};
        HOBJECT h = Engine.AddObjectFromFile(OT_SKINMESH, path.c_str(), 0x2180, 0x2200D040, &far, &unscaled);
        EXPECT_NE(h, nullptr) << path;
        if (h) Engine.SetObjectKind(h, 256, 0xFFFFFFFF);
        return h;
    }
};

}  // namespace weapontest
