// The sample weapons, made in code: the first-person models the player holds
// (a few boxes on three bones, with the animations "scripts\items.txt" names,
// the draw "wyjmuje" and the sockets for the muzzle, the blade and the light),
// the two grenade hands, the meshes of items lying in the world, the marker
// of items without one, the thrown grenade and its body's shape.
#pragma once
#include "platform/math/Math.h"
#include "platform/mesh/XFile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace chargen {

// What a first-person model looks like: the kind decides its boxes.
enum class WeaponShape { Pistol, SubmachineGun, Rifle, Shotgun, Sniper, Launcher, Knife };

struct WeaponModelDef {
    std::string stem;   // "models\!bronie\<stem>\<stem>.x" and "prefabs\pickup\<stem>_low.x"
    WeaponShape shape;
};
// Every weapon of the sample items, by the stem its files carry.
const std::vector<WeaponModelDef>& WeaponModels();

// The grenade hands' folders and models.
inline constexpr const char* kGrenadeHands[] = {"m26", "rusko_m26"};

// Bones of a first-person weapon and of a grenade hand.
inline constexpr const char* kBodyBone = "bron_korpus";
inline constexpr const char* kSlideBone = "bron_zamek";
inline constexpr const char* kMagazineBone = "bron_magazynek";
inline constexpr const char* kHandBone = "dlon";
inline constexpr const char* kGrenadeBone = "granat";
inline constexpr const char* kPinBone = "zawleczka";

// Sockets of every first-person weapon: muzzle, blade (the melee hit test
// aims at it) and the laser's and flashlight's start.
inline constexpr const char* kMuzzleSocket = "blik";
inline constexpr const char* kBladeSocket = "ostrze";
inline constexpr const char* kLightSocket = "swiatlo";

// Animations of the weapons and of the hands, and how long each runs.
struct ClipDef {
    const char* name;
    double seconds;
};
inline constexpr ClipDef kWeaponClips[] = {
    {"spoczynek", 1.0}, {"strzal", 0.1},         {"strzal_ostatni", 0.15}, {"przeladowanie", 0.8},
    {"celowanie", 0.2}, {"ciecie", 0.35},        {"ciecie2", 0.35},        {"wyjmuje", 0.5},
};
inline constexpr ClipDef kHandClips[] = {{"trzyma", 1.0}, {"odbezpiecza", 0.3}, {"rzuca", 0.3}};

// The whole ".x" file of a first-person weapon and of a grenade hand.
plat::XFileData WeaponModel(const WeaponModelDef& def);
plat::XFileData GrenadeHandModel(bool firstHero);

// A static mesh file to write: its data-tree path and its mesh.
struct StaticModel {
    std::string path;   // relative to the data tree, with slashes
    std::unique_ptr<plat::Mesh> mesh;
    std::vector<plat::ExtendedMaterial> materials;
};
// The meshes of items lying in the world (one per weapon, the medkit, the
// hand grenade), the marker, and the thrown grenade's body shape.
std::vector<StaticModel> ItemMeshes();

// Writes every file above into the data tree at `dataRoot`: the models with
// their sockets, animations and animation descriptions (through the game's
// own writer), and the static meshes. The process's data root is restored
// afterwards. False, with a line on standard error, when anything fails.
bool WriteWeapons(const std::filesystem::path& dataRoot);

}  // namespace chargen
