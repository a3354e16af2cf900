// Building the sample weapons: boxes skinned whole to one bone each, keyed
// animations that only move the bones, the sockets' text, and the static
// meshes of items lying in the world.
#include "tools/chargen/Weapons.h"

#include "platform/mesh/SkinInfo.h"
#include "tools/chargen/ModelFiles.h"
#include "tools/datafile/DataFile.h"
#include "tools/fontgen/Tga.h"
#include "tools/texgen/SampleTextures.h"
#include "tools/worldgen/WorldMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace chargen {

namespace {

constexpr uint32_t kTicksPerSecond = 4800;
// The game draws a first-person model at a tenth of its size: these models
// are ten times the size they are seen at.
constexpr float kModelScale = 0.1f;

// Materials of the weapons and hands, by index in each model's list.
enum : uint32_t { kMetal = 0, kGrip = 1, kBlade = 2 };

struct Part {
    const char* bone;
    Vec3 lo, hi;   // in the model's space, bind pose
    uint32_t material;
};

// A bone, its parent (empty for the top frame) and its place relative to it.
struct BoneDef {
    const char* name;
    const char* parent;
    Vec3 offset;
};

// The three bones of a weapon: the body, the slide (or bolt, pump, scope)
// riding on it and the magazine under it.
std::vector<BoneDef> WeaponBones() {
    return {{kBodyBone, "", {0, 0, 0}}, {kSlideBone, kBodyBone, {0, 10, 0}}, {kMagazineBone, kBodyBone, {0, -30, 20}}};
}

std::vector<BoneDef> HandBones() {
    return {{kHandBone, "", {16, -12, 40}}, {kGrenadeBone, kHandBone, {0, 6, 6}}, {kPinBone, kGrenadeBone, {3, 5, 0}}};
}

// Where a bone stands in the bind pose, in the model's space.
Vec3 BindPosition(const std::vector<BoneDef>& bones, const std::string& name) {
    for (const BoneDef& b : bones)
        if (name == b.name) return b.parent[0] ? BindPosition(bones, b.parent) + b.offset : b.offset;
    return {};
}

// The boxes of each kind of weapon, and how far forward its muzzle stands.
struct Shape {
    std::vector<Part> parts;
    float muzzleZ = 0;
    float muzzleY = 0;
};

Shape ShapeOf(WeaponShape kind) {
    switch (kind) {
    case WeaponShape::Pistol:
        return {{{kBodyBone, {-6, -4, -10}, {6, 10, 70}, kMetal},
                 {kBodyBone, {-5, -40, -10}, {5, -4, 12}, kGrip},
                 {kSlideBone, {-6.5f, 0, -10}, {6.5f, 8, 72}, kMetal},
                 {kMagazineBone, {-4, -14, -18}, {4, 0, -8}, kMetal}},
                72, 14};
    case WeaponShape::SubmachineGun:
        return {{{kBodyBone, {-7, -4, -20}, {7, 14, 110}, kMetal},
                 {kBodyBone, {-5, -40, 0}, {5, -4, 20}, kGrip},
                 {kSlideBone, {-3, 4, 0}, {3, 9, 80}, kMetal},
                 {kMagazineBone, {-4, -30, 20}, {4, 26, 36}, kMetal}},
                112, 6};
    case WeaponShape::Rifle:
        return {{{kBodyBone, {-7, -6, -60}, {7, 16, 190}, kMetal},
                 {kBodyBone, {-6, -40, -20}, {6, -6, 0}, kGrip},
                 {kBodyBone, {-6, -20, -120}, {6, 14, -60}, kGrip},
                 {kSlideBone, {-4, 6, 0}, {4, 12, 120}, kMetal},
                 {kMagazineBone, {-5, -40, 20}, {5, 24, 44}, kMetal}},
                192, 6};
    case WeaponShape::Shotgun:
        return {{{kBodyBone, {-7, -2, -40}, {7, 14, 210}, kMetal},
                 {kBodyBone, {-6, -20, -130}, {6, 12, -40}, kGrip},
                 {kSlideBone, {-8, -22, 60}, {8, -10, 140}, kGrip},
                 {kMagazineBone, {-4, 20, -20}, {4, 28, 0}, kMetal}},
                212, 6};
    case WeaponShape::Sniper:
        return {{{kBodyBone, {-7, -6, -60}, {7, 14, 230}, kMetal},
                 {kBodyBone, {-6, -40, -20}, {6, -6, 0}, kGrip},
                 {kBodyBone, {-6, -20, -130}, {6, 12, -60}, kGrip},
                 {kSlideBone, {-6, 6, 10}, {6, 18, 110}, kMetal},
                 {kMagazineBone, {-4, -30, 20}, {4, 24, 36}, kMetal}},
                232, 4};
    case WeaponShape::Launcher:
        return {{{kBodyBone, {-14, -10, -80}, {14, 18, 220}, kGrip},
                 {kBodyBone, {-5, -40, 20}, {5, -10, 40}, kMetal},
                 {kSlideBone, {-3, 8, 40}, {3, 18, 70}, kMetal},
                 {kMagazineBone, {-10, 24, 200}, {10, 44, 240}, kMetal}},
                240, 4};
    case WeaponShape::Knife:
        return {{{kBodyBone, {-1.5f, 0, 0}, {1.5f, 12, 120}, kBlade},
                 {kBodyBone, {-4, -3, -45}, {4, 9, 0}, kGrip},
                 {kSlideBone, {-8, -14, -3}, {8, -8, 3}, kMetal},
                 {kMagazineBone, {-2, 28, -48}, {2, 32, -44}, kMetal}},
                120, 6};
    }
    return {};
}

plat::ExtendedMaterial Tinted(const char* texture, float tint) {
    plat::ExtendedMaterial m = worldgen::Textured(texture);
    m.MatD3D.Diffuse = {tint, tint, tint, 1};
    m.MatD3D.Ambient = {tint, tint, tint, 1};
    return m;
}

std::vector<plat::ExtendedMaterial> WeaponMaterials() {
    return {Tinted("bron_metal.tga", 1.0f), Tinted("bron_chwyt.tga", 1.0f), Tinted("bron_ostrze.tga", 1.0f)};
}

// The bones as frames, nested as their parents say, in their bind places.
std::vector<plat::XFrame> BoneFrames(const std::vector<BoneDef>& bones, const std::string& parent = "") {
    std::vector<plat::XFrame> frames;
    for (const BoneDef& b : bones) {
        if (parent != b.parent) continue;
        plat::XFrame f;
        f.name = b.name;
        f.transform = MatrixTranslation(b.offset);
        f.children = BoneFrames(bones, b.name);
        frames.push_back(std::move(f));
    }
    return frames;
}

// The boxes as one skinned mesh, each box's corners bound wholly to its bone,
// under a top frame holding the bones in their bind places.
plat::XFileData SkinnedModel(const std::string& top, const std::vector<BoneDef>& bones, const std::vector<Part>& parts,
                             std::vector<plat::ExtendedMaterial> materials) {
    worldgen::MeshBuilder mb;
    std::map<std::string, std::vector<uint32_t>> boneVertices;
    for (const Part& p : parts) {
        const auto first = uint32_t(mb.Vertices());
        mb.Box(p.lo, p.hi, 64, p.material);
        for (auto v = first; v < uint32_t(mb.Vertices()); ++v) boneVertices[p.bone].push_back(v);
    }
    plat::XMeshContainer body;
    body.name = top + "_bryla";
    body.mesh = mb.Build();
    auto skin = std::make_unique<plat::SkinInfo>();
    skin->m_NumVertices = body.mesh->GetNumVertices();
    for (const BoneDef& b : bones) {
        const auto found = boneVertices.find(b.name);
        if (found == boneVertices.end()) continue;
        plat::SkinInfo::Bone bone;
        bone.name = b.name;
        bone.offset = MatrixTranslation(-BindPosition(bones, b.name));
        bone.vertices = found->second;
        bone.weights.assign(found->second.size(), 1.0f);
        skin->m_Bones.push_back(std::move(bone));
    }
    skin->m_MaxVertexInfluences = 1;
    skin->m_MaxFaceInfluences = 1;
    body.skin = std::move(skin);
    body.materials = std::move(materials);
    body.hadNormals = true;

    plat::XFrame frame;
    frame.name = top;
    frame.meshes.push_back(std::move(body));
    frame.children = BoneFrames(bones);
    plat::XFileData file;
    file.root.children.push_back(std::move(frame));
    file.ticksPerSecond = kTicksPerSecond;
    return file;
}

// A bone's moves through one animation: at each share of its length (0 to 1)
// how far it stands from its bind place and how large it is.
struct Move {
    double at;
    Vec3 by;
    float scale = 1.0f;
};
using Moves = std::map<std::string, std::vector<Move>>;

// Every bone keyed at the same times: the moves given, or standing still.
plat::XAnimationSet Keyed(const char* name, double seconds, const std::vector<BoneDef>& bones, const Moves& moves) {
    plat::XAnimationSet set;
    set.name = name;
    for (const BoneDef& b : bones) {
        std::vector<Move> keys = {{0.0, {}}, {1.0, {}}};
        if (const auto found = moves.find(b.name); found != moves.end()) keys = found->second;
        plat::XAnimation animation;
        animation.frameName = b.name;
        plat::XAnimationKey rotation, scale, position;
        rotation.keyType = 0;
        scale.keyType = 1;
        position.keyType = 2;
        for (const Move& m : keys) {
            const auto tick = uint32_t(std::lround(m.at * seconds * kTicksPerSecond));
            const Vec3 p = b.offset + m.by;
            rotation.times.push_back(tick);
            rotation.values.push_back({1, 0, 0, 0});
            scale.times.push_back(tick);
            scale.values.push_back({m.scale, m.scale, m.scale});
            position.times.push_back(tick);
            position.values.push_back({p.x, p.y, p.z});
        }
        animation.keys = {rotation, scale, position};
        set.animations.push_back(std::move(animation));
    }
    return set;
}

// What each of the weapons' animations does: the body kicks back on a shot
// and the slide with it (staying back after the last one), a reload dips the
// weapon and swaps the magazine, a blow thrusts or sweeps, the draw brings
// the weapon up from below.
Moves WeaponMoves(const std::string& clip) {
    if (clip == "strzal")
        return {{kBodyBone, {{0, {}}, {0.3, {0, 1, -8}}, {1, {}}}}, {kSlideBone, {{0, {}}, {0.3, {0, 0, -14}}, {1, {}}}}};
    if (clip == "strzal_ostatni")
        return {{kBodyBone, {{0, {}}, {0.2, {0, 1, -8}}, {1, {}}}},
                {kSlideBone, {{0, {}}, {0.2, {0, 0, -14}}, {1, {0, 0, -14}}}}};
    if (clip == "przeladowanie")
        return {{kBodyBone, {{0, {}}, {0.25, {0, -20, 0}}, {0.75, {0, -20, 0}}, {1, {}}}},
                {kMagazineBone, {{0, {}}, {0.35, {0, -60, 0}}, {0.5, {0, -60, 0}}, {0.75, {}}, {1, {}}}}};
    if (clip == "ciecie") return {{kBodyBone, {{0, {}}, {0.35, {0, 4, 50}}, {1, {}}}}};
    if (clip == "ciecie2") return {{kBodyBone, {{0, {}}, {0.35, {-40, 0, 30}}, {1, {}}}}};
    if (clip == "wyjmuje") return {{kBodyBone, {{0, {0, -60, -10}}, {1, {}}}}};
    return {};
}

// The hand holds still, pulls the pin away (the pin then gone) and throws:
// it swings forward and up and the grenade leaves it.
Moves HandMoves(const std::string& clip) {
    if (clip == "odbezpiecza")
        return {{kPinBone, {{0, {}}, {0.7, {10, 5, 0}}, {1, {10, 5, 0}, 0.0f}}}};
    if (clip == "rzuca")
        return {{kHandBone, {{0, {}}, {0.6, {0, 15, 30}}, {1, {0, 10, 20}}}},
                {kGrenadeBone, {{0, {}}, {0.5, {0, 0, 0}, 0.0f}, {1, {}, 0.0f}}},
                {kPinBone, {{0, {10, 5, 0}, 0.0f}, {1, {10, 5, 0}, 0.0f}}}};
    return {};
}

std::string WeaponSocketsText(const Shape& s) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s %s        0.000000 %.6f %.6f      0.000000 0.000000 0.000000\n"
                  "%s %s        0.000000 6.000000 %.6f      0.000000 0.000000 0.000000\n"
                  "%s %s        0.000000 -8.000000 %.6f      0.000000 0.000000 0.000000\n",
                  kMuzzleSocket, kBodyBone, double(s.muzzleY), double(s.muzzleZ + 2), kBladeSocket, kBodyBone,
                  double(s.muzzleZ), kLightSocket, kBodyBone, double(s.muzzleZ - 10));
    return text;
}

// Every animation at its own speed, unturned.
template <size_t N>
std::string AnimationsDescText(const ClipDef (&clips)[N]) {
    std::string text;
    for (const ClipDef& c : clips) text += std::string(c.name) + "       0.000000     0.000000     0.000000     1.000000\n";
    return text;
}

// A box of the model's parts as it lies on the ground at its seen size: turned
// onto its side about the length.
std::vector<Part> LyingParts(const std::vector<Part>& parts) {
    std::vector<Part> out;
    float lowest = 0;
    for (const Part& p : parts) {
        const Vec3 lo{-p.hi.y * kModelScale, p.lo.x * kModelScale, p.lo.z * kModelScale};
        const Vec3 hi{-p.lo.y * kModelScale, p.hi.x * kModelScale, p.hi.z * kModelScale};
        out.push_back({p.bone, lo, hi, p.material});
        lowest = out.size() == 1 ? lo.y : std::min(lowest, lo.y);
    }
    for (Part& p : out) p.lo.y -= lowest, p.hi.y -= lowest;
    return out;
}

StaticModel Boxes(const std::string& path, const std::vector<Part>& parts, std::vector<plat::ExtendedMaterial> materials) {
    worldgen::MeshBuilder mb;
    for (const Part& p : parts) mb.Box(p.lo, p.hi, 8, p.material);
    return StaticModel{path, mb.Build(), std::move(materials)};
}

// The hand grenade at its seen size, centred on its origin: the body the
// physics builds for a thrown one is this very box.
constexpr Vec3 kGrenadeHalf{2.0f, 3.0f, 2.0f};

bool WriteModel(const std::filesystem::path& dataRoot, const std::string& folder, const plat::XFileData& model,
                const std::string& socketsText, const std::string& descText, const std::vector<BoneDef>& bones,
                const std::vector<plat::XAnimationSet>& sets) {
    const std::string stem = folder.substr(folder.find_last_of('\\') + 1);
    const std::filesystem::path dir = Below(dataRoot, folder);
    if (!datafile::WriteDataFile(dir / (stem + ".x"), plat::WriteXFileBinary(model), "make_weapons")) return false;
    if (!socketsText.empty() && !WriteText(dir / "sockets.txt", socketsText)) return false;
    if (!WriteText(dir / "animations" / "animations_desc.txt", descText)) return false;
    std::error_code error;
    std::filesystem::create_directories(dir / "animations", error);
    DataRootFor root(dataRoot);
    for (const plat::XAnimationSet& set : sets)
        if (!ExportAnimation(BoneFrames(bones), set, kTicksPerSecond, folder, set.name + ".bin")) return false;
    return true;
}

}  // namespace

const std::vector<WeaponModelDef>& WeaponModels() {
    static const std::vector<WeaponModelDef> models = {
        {"deagle", WeaponShape::Pistol},       {"remington", WeaponShape::Shotgun},
        {"p2000", WeaponShape::Pistol},        {"mp7", WeaponShape::SubmachineGun},
        {"scorpion", WeaponShape::SubmachineGun}, {"ak47", WeaponShape::Rifle},
        {"famas", WeaponShape::Rifle},         {"coltm4", WeaponShape::Rifle},
        {"z300", WeaponShape::Sniper},         {"hk69", WeaponShape::Launcher},
        {"m72", WeaponShape::Launcher},        {"kbar", WeaponShape::Knife},
        {"cs", WeaponShape::Knife},
    };
    return models;
}

plat::XFileData WeaponModel(const WeaponModelDef& def) {
    return SkinnedModel(def.stem, WeaponBones(), ShapeOf(def.shape).parts, WeaponMaterials());
}

plat::XFileData GrenadeHandModel(bool firstHero) {
    const std::vector<Part> parts = {
        {kHandBone, {-6, -8, -8}, {6, 4, 8}, kGrip},
        {kHandBone, {-7, -20, -16}, {7, -8, 2}, kGrip},
        {kGrenadeBone, {-4, -5, -4}, {4, 6, 4}, kMetal},
        {kPinBone, {-1, -1, -1}, {4, 1, 1}, kBlade},
    };
    // The first hero wears dark gloves, the second light ones.
    const float glove = firstHero ? 0.55f : 1.0f;
    return SkinnedModel(firstHero ? "rusko_m26" : "m26", HandBones(), parts,
                        {Tinted("granat.tga", 1.0f), Tinted("rekawica.tga", glove), Tinted("bron_ostrze.tga", 1.0f)});
}

std::vector<StaticModel> ItemMeshes() {
    std::vector<StaticModel> out;
    for (const WeaponModelDef& def : WeaponModels())
        out.push_back(Boxes("prefabs/pickup/" + def.stem + "_low.x", LyingParts(ShapeOf(def.shape).parts),
                            WeaponMaterials()));
    // A first-aid box and the grenade, which lies and flies centred on its origin.
    out.push_back(Boxes("prefabs/pickup/painkiller_low.x", {{"", {-12, 0, -8}, {12, 10, 8}, 0}},
                        {worldgen::Textured("apteczka.tga")}));
    out.push_back(Boxes("prefabs/pickup/m26_low.x", {{"", -kGrenadeHalf, kGrenadeHalf, 0}},
                        {worldgen::Textured("granat.tga")}));
    out.push_back(Boxes("prefabs/object_physics/m26_object_physics.x", {{"", -kGrenadeHalf, kGrenadeHalf, 0}},
                        {worldgen::Textured("granat.tga")}));
    // What an item without a mesh of its own lies as: a small bright block.
    out.push_back(Boxes("prefabs/special/marker.x", {{"", {-4, 0, -4}, {4, 8, 4}, 0}},
                        {worldgen::Textured("apteczka.tga")}));
    return out;
}

bool WriteWeapons(const std::filesystem::path& dataRoot) {
    for (const WeaponModelDef& def : WeaponModels()) {
        std::vector<plat::XAnimationSet> sets;
        for (const ClipDef& c : kWeaponClips) sets.push_back(Keyed(c.name, c.seconds, WeaponBones(), WeaponMoves(c.name)));
        const std::string folder = "models\\!bronie\\" + def.stem;
        if (!WriteModel(dataRoot, folder, WeaponModel(def), WeaponSocketsText(ShapeOf(def.shape)),
                        AnimationsDescText(kWeaponClips), WeaponBones(), sets))
            return false;
    }
    for (const char* hand : kGrenadeHands) {
        const bool firstHero = std::string(hand) == "rusko_m26";
        std::vector<plat::XAnimationSet> sets;
        for (const ClipDef& c : kHandClips) sets.push_back(Keyed(c.name, c.seconds, HandBones(), HandMoves(c.name)));
        if (!WriteModel(dataRoot, std::string("models\\!bronie\\") + hand, GrenadeHandModel(firstHero), "",
                        AnimationsDescText(kHandClips), HandBones(), sets))
            return false;
    }
    for (const StaticModel& m : ItemMeshes()) {
        if (!m.mesh) {
            std::fprintf(stderr, "make_weapons: cannot build %s\n", m.path.c_str());
            return false;
        }
        if (!datafile::WriteDataFile(dataRoot / m.path, plat::WriteMeshToXBinary(*m.mesh, m.materials), "make_weapons"))
            return false;
    }
    return true;
}


const std::vector<MultiplayerWeaponDef>& MultiplayerWeapons() {
    static const std::vector<MultiplayerWeaponDef> weapons = {
        {"desert_eagle", "deagle"}, {"remington", "remington"}, {"p2000", "p2000"}, {"mp7", "mp7"},
        {"scorpion", "scorpion"},   {"ak47", "ak47"},           {"famas", "famas"}, {"coltm4", "coltm4"},
        {"z300", "z300"},           {"m72", "m72"},
    };
    return weapons;
}

namespace {

const WeaponModelDef& ModelDefOf(const std::string& stem) {
    for (const WeaponModelDef& def : WeaponModels())
        if (def.stem == stem) return def;
    return WeaponModels().front();
}

// A socket file naming one mesh and its muzzle, given in the mesh's own axes;
// the file keeps x, then depth (z) and height (y).
std::string MuzzleSocketText(const std::string& mesh, const Vec3& muzzle) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "// The muzzle of %s, where its shots' flash and tracer start.\n"
                  "mesh_filename %s\nsocket %s %.4f %.4f %.4f\n",
                  mesh.c_str(), mesh.c_str(), kMuzzleSocket, double(muzzle.x), double(muzzle.z), double(muzzle.y));
    return text;
}

// Just in front of the middle of the part reaching furthest forward: the
// barrel's end, or the rocket's tip.
Vec3 MuzzleOf(const std::vector<Part>& parts) {
    const Part* front = &parts.front();
    for (const Part& p : parts)
        if (p.hi.z > front->hi.z) front = &p;
    return {(front->lo.x + front->hi.x) / 2, (front->lo.y + front->hi.y) / 2, front->hi.z + 2};
}

}  // namespace

std::vector<SocketedModel> MultiplayerWeaponMeshes() {
    std::vector<SocketedModel> out;
    for (const MultiplayerWeaponDef& w : MultiplayerWeapons()) {
        const Shape shape = ShapeOf(ModelDefOf(w.stem).shape);
        std::vector<Part> parts;
        for (const Part& p : shape.parts) parts.push_back({p.bone, p.lo * kModelScale, p.hi * kModelScale, p.material});
        const std::string name = std::string("prefabs\\pickup\\") + w.name + "_multi_low.x";
        out.push_back({Boxes(std::string("prefabs/pickup/") + w.name + "_multi_low.x", parts, WeaponMaterials()),
                       std::string("scripts/mesh_sockets/multi_") + w.name + ".txt",
                       MuzzleSocketText(name, MuzzleOf(shape.parts) * kModelScale)});
    }
    // The launcher lies on its side as every item does: the muzzle goes where
    // the lying turn and the lift onto the ground take it.
    const Shape launcher = ShapeOf(ModelDefOf("hk69").shape);
    float lowest = 0;
    for (size_t i = 0; i < launcher.parts.size(); ++i)
        lowest = i == 0 ? launcher.parts[i].lo.x * kModelScale : std::min(lowest, launcher.parts[i].lo.x * kModelScale);
    const Vec3 front = MuzzleOf(launcher.parts) * kModelScale;
    out.push_back({Boxes("prefabs/pickup/hk69_low.x", LyingParts(launcher.parts), WeaponMaterials()),
                   "scripts/mesh_sockets/pickup_hk69.txt",
                   MuzzleSocketText("prefabs\\pickup\\hk69_low.x", Vec3{-front.y, front.x - lowest, front.z}), false});
    return out;
}

namespace {

// The pole stands on the origin, 160 high; the cloth, 64 by 40 in the model's
// space, hangs from the bone at its top edge.
std::vector<BoneDef> FlagBones() { return {{kFlagPoleBone, "", {0, 0, 0}}, {kFlagClothBone, kFlagPoleBone, {2, 150, 0}}}; }

// The cloth flutters: it swings a little sideways and back, and sags.
Moves FlagMoves() {
    return {{kFlagClothBone,
             {{0, {}}, {0.25, {0, -2, 3}}, {0.5, {0, -1, -2}, 0.97f}, {0.75, {0, -3, 2}}, {1, {}}}}};
}

// The cloth's texture: the team's colour with a lighter border and folds.
texgen::Picture ClothPicture(uint32_t rgb) {
    return texgen::Paint(32, [rgb](int x, int y) {
        const bool border = x < 2 || y < 2 || x > 29 || y > 29;
        const int fold = (x / 4) % 2 ? -12 : 0;
        return texgen::Shade(0xFF000000u | rgb, (border ? 30 : fold) + texgen::Grain(x, y, 4));
    });
}

std::string FlagStem(const FlagDef& flag) {
    const std::string folder = flag.folder;
    return folder.substr(folder.find_last_of('\\') + 1);
}

}  // namespace

plat::XFileData FlagModel(const FlagDef& flag) {
    const std::string stem = FlagStem(flag);
    const std::vector<Part> parts = {
        {kFlagPoleBone, {-2, 0, -2}, {2, 160, 2}, 0},
        {kFlagClothBone, {2, 110, -0.5f}, {66, 150, 0.5f}, 1},
    };
    return SkinnedModel(stem, FlagBones(), parts,
                        {Tinted("bron_metal.tga", 0.8f), worldgen::Textured((stem + ".tga").c_str())});
}

bool WriteMultiplayerObjects(const std::filesystem::path& dataRoot) {
    for (const SocketedModel& m : MultiplayerWeaponMeshes()) {
        if (!m.model.mesh) {
            std::fprintf(stderr, "make_multiplayer: cannot build %s\n", m.model.path.c_str());
            return false;
        }
        if ((m.ownMesh && !datafile::WriteDataFile(dataRoot / m.model.path,
                                                   plat::WriteMeshToXBinary(*m.model.mesh, m.model.materials),
                                                   "make_multiplayer")) ||
            !WriteText(dataRoot / m.socketsFile, m.socketsText))
            return false;
    }
    static constexpr ClipDef kFlagClips[] = {{"powiewa", 2.0}};
    for (const FlagDef& flag : kFlags) {
        const std::string stem = FlagStem(flag);
        const texgen::Picture cloth = ClothPicture(flag.rgb);
        if (!datafile::WriteDataFile(Below(dataRoot, std::string(flag.folder) + "\\" + stem + ".tga"),
                                     fontgen::EncodeTgaBgra(cloth.bgra, cloth.width, cloth.height), "make_multiplayer"))
            return false;
        const std::vector<plat::XAnimationSet> sets = {Keyed("powiewa", 2.0, FlagBones(), FlagMoves())};
        if (!WriteModel(dataRoot, flag.folder, FlagModel(flag), "", AnimationsDescText(kFlagClips), FlagBones(), sets))
            return false;
    }
    return true;
}

}  // namespace chargen
