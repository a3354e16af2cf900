// The sample weapons, made in code: the first-person models the player holds
// (a few boxes on three bones, with the animations "scripts\items.txt" names,
// the draw "wyjmuje" and the sockets for the muzzle, the blade and the light),
// the two grenade hands, the meshes of items lying in the world, the marker
// of items without one, the thrown grenade and its body's shape.
#pragma once
#include "platform/math/Math.h"
#include "platform/mesh/XFile.h"

#include <cstdint>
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

// The weapons other players' avatars hold, by the name their files carry
// ("prefabs\pickup\<name>_multi_low.x") and the first-person model they
// look like.
struct MultiplayerWeaponDef {
    const char* name;
    const char* stem;
};
const std::vector<MultiplayerWeaponDef>& MultiplayerWeapons();
// A mesh with named points: the static model and the text of its file in
// "scripts\mesh_sockets" (the socket "blik" at the muzzle).
struct SocketedModel {
    StaticModel model;
    std::string socketsFile;   // below the data tree, with slashes
    std::string socketsText;
    bool ownMesh = true;       // false: another tool writes the mesh, this only its sockets
};
// The avatars' weapons at their seen size, the grip at the origin and the
// barrel along +z, and the lying grenade launcher, each with its muzzle.
std::vector<SocketedModel> MultiplayerWeaponMeshes();

// The flags of the map-control game: a pole and a cloth skinned to two bones,
// the cloth waving; neutral grey, the mercenaries' red and the marines' blue.
struct FlagDef {
    const char* folder;   // "models\!obiekty!\<stem>"
    uint32_t rgb;
};
inline constexpr FlagDef kFlags[] = {
    {"models\\!obiekty!\\multi_flaga_neutral", 0x808080},
    {"models\\!obiekty!\\multi_flaga_merc", 0x8e0808},
    {"models\\!obiekty!\\multi_flaga_marine", 0x0c7fba},
};
inline constexpr const char* kFlagPoleBone = "maszt";
inline constexpr const char* kFlagClothBone = "plotno";
plat::XFileData FlagModel(const FlagDef& flag);

// Writes the avatars' weapons with their socket files and the three flags
// with their cloth's texture and waving animation into the data tree.
bool WriteMultiplayerObjects(const std::filesystem::path& dataRoot);

// Writes every file above into the data tree at `dataRoot`: the models with
// their sockets, animations and animation descriptions (through the game's
// own writer), and the static meshes. The process's data root is restored
// afterwards. False, with a line on standard error, when anything fails.
bool WriteWeapons(const std::filesystem::path& dataRoot);

}  // namespace chargen
