// The sample soldier, made in code: a T-pose biped about 175 units tall with
// the skeleton every character of the game binds by name, a skinned body in two
// materials, a rigid helmet, goggles worn on its brow, its textures, its
// animations (idling with the weapon held low, walking with it at the hip,
// aiming it from the shoulder, a bot's shot and reload, and the lower body's
// walk set with the arms hanging), its descriptor files and the rag doll's
// files. No animation leaves the arms held out as the bind pose has them.
#pragma once
#include "platform/math/Math.h"
#include "platform/mesh/XFile.h"
#include "tools/texgen/SampleTextures.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace chargen {

// The model's folder in the data tree, and the model as the game names it.
inline constexpr const char* kSoldierFolder = "models\\zolnierz";
inline constexpr const char* kSoldierModel = "models\\zolnierz\\zolnierz.x";
// The goggles a description may give the soldier, a mesh of its own.
inline constexpr const char* kGogglesModel = "models\\zolnierz\\gogle.x";

// One frame of the skeleton: its parent (empty for the top) and its place
// relative to the parent; every frame stands unrotated in the bind pose.
struct BoneDef {
    std::string name;
    std::string parent;
    Vec3 offset;
};
// Every frame of the skeleton, a parent before its children, in the file's
// order: the 49 bones the game binds and the four equipment frames.
const std::vector<BoneDef>& SoldierSkeleton();
// A frame's place in the bind pose (model space); (0, 0, 0) for an unknown name.
Vec3 BindPosition(const std::string& frame);

// The whole ".x" file: the top frame "zolnierz" holding the skinned body and
// the skeleton from "Bip01" down, the helmet in the head's frame.
plat::XFileData SoldierModel();
// The goggles' ".x" file: one frame holding the mesh.
plat::XFileData GogglesModel();

// A keyframed animation of the whole skeleton: every frame keyed at the same
// times in translation, rotation and scale.
struct SoldierAnimation {
    std::string file;   // in the model's "animations" folder
    plat::XAnimationSet set;
    double seconds;     // the length of one run
};
std::vector<SoldierAnimation> SoldierAnimations();

// The lower-body walk set "dol_" + gait + direction + suffix: each gait with
// its pose suffix, its legs' swing (radians each way), its cycle and how deep
// it crouches; each direction whether it swings sideways, which way the cycle
// runs and the share of the swing it takes.
struct GaitSet {
    const char* gait;     // "biegnie_" or "idzie_"
    const char* suffix;   // "", "_kucki" or "_nisko_kucki"
    float swing;
    float seconds;
    float crouch;
};
struct GaitDirection {
    const char* name;     // "tyl", "lewo", "przod" or "prawo"
    bool sideways;
    float direction;
    float swingShare;
};
const std::vector<GaitSet>& GaitSets();
const std::vector<GaitDirection>& GaitDirections();
// How fast the planted foot of that animation travels, in units a second.
float GaitSpeed(const GaitSet& set, const GaitDirection& direction);

struct TextFile {
    std::string path;   // below the model's folder, with backslashes
    std::string text;
};
// "animations\animations_desc.txt", "sockets.txt", "physics.txt" and the three
// rag-doll files in "death".
std::vector<TextFile> SoldierTextFiles();

struct Texture {
    std::string file;   // beside the model
    texgen::Picture picture;
};
std::vector<Texture> SoldierTextures();

// The eleven hit zones every one of which has a sphere in "physics.txt".
const std::vector<std::string>& HitZones();
// The 122 rag-doll particles in the order the rag doll binds them.
const std::vector<std::string>& RagDollParticles();

// Writes every file of the soldier into the data tree at `dataRoot`; the
// animation files through the game's own writer, from the sets written into
// an ".x" file and read back through the animation controller, as the export
// tool reads a model. The process's data root is restored afterwards. False,
// with a line on standard error, when anything cannot be made or written.
bool WriteSoldier(const std::filesystem::path& dataRoot);

// The avatars of a session's players: the soldier in four liveries, each in
// its own folder "models\<stem>" with its own textures, the soldier's
// animations and files, and what an avatar needs besides: the jump, an
// upper-body pose for every weapon it can hold, the grenade throw, the
// shooting pose its corpse keeps, and a socket for every weapon.
struct Livery {
    const char* stem;       // "multi_tobiah", ...
    uint32_t uniform;       // the uniform's and the helmet's base colours
    uint32_t helmet;
};
const std::vector<Livery>& MultiplayerLiveries();
// "models\<stem>\<stem>.x".
std::string MultiplayerModel(const Livery& livery);
// The sockets the avatars hold their weapons at, by weapon.
const std::vector<std::string>& MultiplayerWeaponSockets();
plat::XFileData MultiplayerSoldierModel(const Livery& livery);
std::vector<SoldierAnimation> MultiplayerSoldierAnimations();
std::vector<TextFile> MultiplayerSoldierTextFiles();
std::vector<Texture> MultiplayerSoldierTextures(const Livery& livery);
// The four avatars and the goggles one of them wears
// ("prefabs\postacie\rusko_gogle.x"). The animations are exported once and
// copied into the other folders.
inline constexpr const char* kAvatarGoggles = "prefabs\\postacie\\rusko_gogle.x";
bool WriteMultiplayerSoldiers(const std::filesystem::path& dataRoot);

}  // namespace chargen
