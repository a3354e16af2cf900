// Building the sample soldier: skeleton, skinned body, helmet, textures,
// animations and descriptor files.
#include "tools/chargen/Soldier.h"

#include "tools/chargen/ModelFiles.h"

#include "platform/Files.h"
#include "platform/mesh/SkinInfo.h"
#include "tools/datafile/DataFile.h"
#include "tools/fontgen/Tga.h"
#include "tools/worldgen/WorldMedia.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace chargen {

using texgen::Grain;
using texgen::Paint;
using texgen::Shade;

namespace {

constexpr float kPi = 3.14159265f;
// Where the goggles sit in the head's frame: on the helmet's front, between
// the rim and the crown, where the shell comes 12 forward of the head.
constexpr Vec3 kGogglesOnHelmet{0, 16, 12};
constexpr uint32_t kTicksPerSecond = 4800;
constexpr float kHipHalfWidth = 7;
constexpr float kLegLength = 80;   // hip to sole in the bind pose

// --- the skeleton ---

// One arm or leg, mirrored: `side` is "L" or "R", `x` -1 for the left (the
// body faces +z, so its left lies towards -x).
void AddArm(std::vector<BoneDef>& out, const std::string& side, float x) {
    const std::string p = "Bip01_" + side + "_";
    out.push_back({p + "Clavicle", "Bip01_Neck", {2 * x, -3, 0}});
    out.push_back({p + "UpperArm", p + "Clavicle", {16 * x, 0, 0}});
    out.push_back({p + "Forearm", p + "UpperArm", {28 * x, 0, 0}});
    out.push_back({p + "Hand", p + "Forearm", {26 * x, 0, 0}});
    // The thumb points forward, the two fingers run on from the hand.
    const Vec3 starts[3] = {{2 * x, -1, 4}, {9 * x, 0, 2}, {9 * x, 0, -2}};
    for (int f = 0; f < 3; ++f) {
        const std::string finger = p + "Finger" + std::to_string(f);
        out.push_back({finger, p + "Hand", starts[f]});
        out.push_back({finger + "1", finger, {4 * x, 0, 0}});
        out.push_back({finger + "2", finger + "1", {3 * x, 0, 0}});
        out.push_back({finger + "Nub", finger + "2", {2 * x, 0, 0}});
    }
}

void AddLeg(std::vector<BoneDef>& out, const std::string& side, float x) {
    const std::string p = "Bip01_" + side + "_";
    // The hips as wide as the trunk is deep (14): the rag doll's buttock caps
    // are laid out from the hip width and close on the thigh's top ring only
    // when the two match; wider hips leave them standing behind the thighs.
    out.push_back({p + "Thigh", "Bip01_Pelvis", {kHipHalfWidth * x, -7, 0}});
    out.push_back({p + "Calf", p + "Thigh", {0, -40, 0}});
    out.push_back({p + "Foot", p + "Calf", {0, -40, 0}});
    out.push_back({p + "Toe0", p + "Foot", {0, -6, 12}});
    out.push_back({p + "Toe0Nub", p + "Toe0", {0, 0, 6}});
}

std::vector<BoneDef> MakeSkeleton() {
    std::vector<BoneDef> out;
    out.push_back({"Bip01", "", {0, 95, 0}});
    out.push_back({"Bip01_Pelvis", "Bip01", {0, 0, 0}});
    out.push_back({"Bip01_Spine", "Bip01_Pelvis", {0, 8, 0}});
    out.push_back({"Bip01_Spine1", "Bip01_Spine", {0, 15, 0}});
    out.push_back({"Bip01_Neck", "Bip01_Spine1", {0, 27, 0}});
    out.push_back({"Bip01_Head", "Bip01_Neck", {0, 8, 0}});
    out.push_back({"Bip01_HeadNub", "Bip01_Head", {0, 22, 0}});
    AddArm(out, "L", -1);
    AddArm(out, "R", 1);
    AddLeg(out, "L", -1);
    AddLeg(out, "R", 1);
    // The equipment on the belt: canteen on the left hip, mess tin at the
    // back, two pouches in front.
    out.push_back({"manierka", "Bip01_Pelvis", {-15, -4, -4}});
    out.push_back({"menazka", "Bip01_Pelvis", {0, 3, -14}});
    out.push_back({"ladownica1", "Bip01_Pelvis", {-8, 0, 12}});
    out.push_back({"ladownica2", "Bip01_Pelvis", {8, 0, 12}});
    return out;
}

// The frames below `parent` as a tree, in skeleton order.
std::vector<plat::XFrame> ChildFrames(const std::string& parent) {
    std::vector<plat::XFrame> out;
    for (const BoneDef& bone : SoldierSkeleton()) {
        if (bone.parent != parent) continue;
        plat::XFrame frame;
        frame.name = bone.name;
        frame.transform = MatrixTranslation(bone.offset);
        frame.children = ChildFrames(bone.name);
        out.push_back(std::move(frame));
    }
    return out;
}

plat::XFrame* FindXFrame(plat::XFrame& frame, const std::string& name) {
    if (frame.name == name) return &frame;
    for (plat::XFrame& child : frame.children)
        if (plat::XFrame* found = FindXFrame(child, name)) return found;
    return nullptr;
}

// --- skin weights ---

// Weights along a line of bones: a vertex at distance s along the axis belongs
// to the bone of its stretch between two joints, and within `blend` of a
// joint it is shared between the bones on either side, evenly at the joint.
struct Chain {
    Vec3 axis;
    std::vector<float> joints;         // ascending
    std::vector<std::string> bones;    // one more than the joints
    float blend = 4;

    std::vector<std::pair<std::string, float>> At(const Vec3& p) const {
        const float s = Dot(p, axis);
        for (size_t k = 0; k < joints.size(); ++k) {
            if (std::fabs(s - joints[k]) >= blend) continue;
            const float t = (s - joints[k] + blend) / (2 * blend);
            return {{bones[k], 1 - t}, {bones[k + 1], t}};
        }
        size_t region = 0;
        while (region < joints.size() && s >= joints[region]) ++region;
        return {{bones[region], 1.0f}};
    }
};

// The vertices a part of the body added, and how its bones weigh on them.
struct Part {
    size_t first, count;
    Chain chain;
};

struct Ring {
    float s;      // along the tube's axis
    float a, b;   // half-widths along u and v
};

// A closed tube of eight sides through the rings, capped at both ends.
void Tube(worldgen::MeshBuilder& mb, const Vec3& origin, const Vec3& axis, const Vec3& u, const Vec3& v,
          const std::vector<Ring>& rings, uint32_t material) {
    constexpr int kSides = 8;
    auto corner = [&](size_t ring, int side) {
        const float angle = 2 * kPi * float(side % kSides) / kSides;
        const Ring& r = rings[ring];
        return origin + axis * r.s + u * (r.a * std::cos(angle)) + v * (r.b * std::sin(angle));
    };
    const float last = float(rings.size() - 1);
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int k = 0; k < kSides; ++k) {
            const float mid = 2 * kPi * (float(k) + 0.5f) / kSides;
            const Vec3 normal = Normalize(u * std::cos(mid) + v * std::sin(mid));
            const Vec3 c[4] = {corner(i, k), corner(i, k + 1), corner(i + 1, k + 1), corner(i + 1, k)};
            const float u0 = float(k) / kSides, u1 = float(k + 1) / kSides;
            const float v0 = float(i) / last, v1 = float(i + 1) / last;
            const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
            mb.Quad(c, uv, normal, material);
        }
    }
    for (size_t end : {size_t(0), rings.size() - 1}) {
        const Vec3 centre = origin + axis * rings[end].s;
        const Vec3 normal = end == 0 ? -axis : axis;
        for (int k = 0; k < kSides; ++k) {
            const Vec3 c[3] = {centre, corner(end, k), corner(end, k + 1)};
            const float uv[3][2] = {{0.5f, 0.5f}, {0, 0}, {1, 0}};
            mb.Triangle(c, uv, normal, material);
        }
    }
}

// Materials of the body; the helmet has its own.
constexpr uint32_t kUniform = 0, kSkin = 1;

plat::ExtendedMaterial Textured(float r, float g, float b, const char* texture) {
    plat::ExtendedMaterial m;
    m.MatD3D.Diffuse = {r, g, b, 1};
    m.MatD3D.Ambient = {r, g, b, 1};
    m.MatD3D.Specular = {0.1f, 0.1f, 0.1f, 1};
    m.MatD3D.Power = 8;
    m.TextureFilename = texture;
    return m;
}

// The body in model space, with the parts that say how its bones move it.
std::unique_ptr<plat::Mesh> BuildBody(std::vector<Part>& parts) {
    worldgen::MeshBuilder mb;
    auto part = [&](const Chain& chain, const std::function<void()>& build) {
        const size_t first = mb.Vertices();
        build();
        parts.push_back({first, mb.Vertices() - first, chain});
    };
    const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

    // The trunk, from below the belt to the shoulders.
    part(Chain{Y, {103, 118, 143}, {"Bip01_Pelvis", "Bip01_Spine", "Bip01_Spine1", "Bip01_Neck"}, 5}, [&] {
        Tube(mb, {0, 0, 0}, Y, X, Z,
             {{80, 14, 10}, {90, 15, 11}, {103, 14, 10}, {118, 16, 11}, {134, 18, 11}, {142, 15, 9}, {146, 7, 6}},
             kUniform);
    });
    // The neck and the head.
    part(Chain{Y, {153}, {"Bip01_Neck", "Bip01_Head"}, 3},
         [&] { Tube(mb, {0, 0, 0}, Y, X, Z, {{140, 5.5f, 5.5f}, {148, 5, 5}, {156, 5, 5.5f}}, kSkin); });
    part(Chain{Y, {}, {"Bip01_Head"}, 1}, [&] {
        Tube(mb, {0, 0, 0}, Y, X, Z, {{151, 7, 8}, {158, 9, 10}, {166, 9, 10}, {173, 7, 8}, {175, 4, 5}}, kSkin);
    });
    // The belt's equipment.
    for (const char* gear : {"manierka", "menazka", "ladownica1", "ladownica2"}) {
        const Vec3 at = BindPosition(gear);
        part(Chain{Y, {}, {"Bip01_Pelvis"}, 1}, [&] { mb.Box(at - Vec3{3, 4, 3}, at + Vec3{3, 4, 3}, 16, kUniform); });
    }
    for (float x : {-1.0f, 1.0f}) {
        const std::string p = x < 0 ? "Bip01_L_" : "Bip01_R_";
        // The leg hangs down from the hip: s runs down it.
        const Vec3 down{0, -1, 0};
        part(Chain{down, {-88, -48, -8}, {"Bip01_Pelvis", p + "Thigh", p + "Calf", p + "Foot"}, 5}, [&] {
            Tube(mb, {kHipHalfWidth * x, 0, 0}, down, X, Z,
                 {{-92, 7, 8.5f}, {-80, 7, 8}, {-62, 6.8f, 7}, {-52, 6.5f, 6.5f}, {-48, 6.5f, 6.5f}, {-44, 6.3f, 6.3f},
                  {-30, 5.5f, 5.5f}, {-12, 4.5f, 4.5f}, {-8, 4.5f, 4.5f}},
                 kUniform);
        });
        // The boot, its toe moved by the toe bone.
        part(Chain{Z, {10}, {p + "Foot", p + "Toe0"}, 3},
             [&] { mb.Box({kHipHalfWidth * x - 5, 0, -5}, {kHipHalfWidth * x + 5, 9, 18}, 16, kUniform); });
        // The arm held out sideways: s runs out along it.
        const Vec3 out{x, 0, 0};
        part(Chain{out, {18, 46, 72}, {p + "Clavicle", p + "UpperArm", p + "Forearm", p + "Hand"}, 4}, [&] {
            Tube(mb, {0, 142, 0}, out, Y, Z,
                 {{8, 7.5f, 7.5f}, {18, 7, 7}, {30, 6.5f, 6.5f}, {42, 5.5f, 5.5f}, {46, 5.5f, 5.5f}, {50, 5.2f, 5.2f},
                  {60, 4.5f, 4.5f}, {70, 4, 4}, {72, 4, 4}},
                 kUniform);
        });
        // The hand, its outer half moved by the fingers, and the thumb.
        part(Chain{out, {71, 80}, {p + "Forearm", p + "Hand", p + "Finger1"}, 2}, [&] {
            const float a = 72 * x, b = 86 * x;
            mb.Box({std::min(a, b), 139, -3}, {std::max(a, b), 145, 4}, 8, kSkin);
        });
        part(Chain{out, {}, {p + "Finger0"}, 1}, [&] {
            const float a = 74 * x, b = 80 * x;
            mb.Box({std::min(a, b), 140, 4}, {std::max(a, b), 143, 7}, 8, kSkin);
        });
    }
    return mb.Build();
}

// The skin of the body: one bone per frame that moves any vertex, in skeleton
// order, its offset taking model space to the bone's bind place.
std::unique_ptr<plat::SkinInfo> BuildSkin(const plat::Mesh& mesh, const std::vector<Part>& parts) {
    std::map<std::string, std::map<uint32_t, float>> weights;
    std::vector<std::set<std::string>> vertexBones(mesh.GetNumVertices());
    for (const Part& part : parts) {
        for (size_t i = part.first; i < part.first + part.count; ++i) {
            for (const auto& [bone, weight] : part.chain.At(mesh.Position(uint32_t(i)))) {
                if (weight <= 0) continue;
                weights[bone][uint32_t(i)] += weight;
                vertexBones[i].insert(bone);
            }
        }
    }
    auto skin = std::make_unique<plat::SkinInfo>();
    skin->m_NumVertices = mesh.GetNumVertices();
    for (const BoneDef& def : SoldierSkeleton()) {
        auto found = weights.find(def.name);
        if (found == weights.end()) continue;
        plat::SkinInfo::Bone bone;
        bone.name = def.name;
        bone.offset = MatrixTranslation(-BindPosition(def.name));
        for (const auto& [vertex, weight] : found->second) {
            bone.vertices.push_back(vertex);
            bone.weights.push_back(weight);
        }
        skin->m_Bones.push_back(std::move(bone));
    }
    for (const auto& bones : vertexBones)
        skin->m_MaxVertexInfluences = std::max(skin->m_MaxVertexInfluences, uint32_t(bones.size()));
    const uint32_t* indices = mesh.Indices();
    for (uint32_t face = 0; face < mesh.GetNumFaces(); ++face) {
        std::set<std::string> bones;
        for (int corner = 0; corner < 3; ++corner) {
            const auto& some = vertexBones[indices[face * 3 + uint32_t(corner)]];
            bones.insert(some.begin(), some.end());
        }
        skin->m_MaxFaceInfluences = std::max(skin->m_MaxFaceInfluences, uint32_t(bones.size()));
    }
    return skin;
}

// The helmet in the head's frame: a shell over the skull.
std::unique_ptr<plat::Mesh> BuildHelmet() {
    worldgen::MeshBuilder mb;
    Tube(mb, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1},
         {{10, 11.5f, 12.5f}, {14, 11.5f, 12.5f}, {20, 10, 11}, {24, 6, 7}, {25.5f, 2, 2}}, 0);
    return mb.Build();
}

// The goggles worn on the helmet's brow, in the frame of the goggles' socket
// (on the helmet's front, above the rim): two lenses and the bridge between
// them standing out in front of the shell, and the strap round the helmet,
// just outside it. The lenses are glass (material 1), the rest rubber.
std::unique_ptr<plat::Mesh> BuildGoggles() {
    worldgen::MeshBuilder mb;
    mb.Box({-9, -2.5f, 0}, {-1, 2.5f, 3}, 8, 1);
    mb.Box({1, -2.5f, 0}, {9, 2.5f, 3}, 8, 1);
    mb.Box({-1, -1, 0.5f}, {1, 1, 2.5f}, 8, 0);
    // The helmet's middle lies kGogglesOnHelmet.z behind the socket; at the
    // socket's height its shell is about 11 across and 12 deep.
    Tube(mb, {0, -1, -kGogglesOnHelmet.z}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {{0, 11.5f, 12.5f}, {2, 11.3f, 12.3f}}, 0);
    return mb.Build();
}

// --- animations ---

// The pose of one frame at phase `phase` (radians through one run): its
// rotation and how far it moves from its bind place.
using PoseFunction = std::function<void(const std::string& frame, float phase, Quat& rotation, Vec3& shift)>;

Quat About(const Vec3& axis, float angle) { return QuaternionRotationAxis(axis, angle); }

// --- the arms ---
//
// Poses place the arms by where the wrists go, in the body's bind frame (he
// faces +z, his right lies towards +x, the floor at y = 0), and the turns of
// the bones follow. Every bone of the skeleton stands unturned in the bind
// pose, so a bone's turn in that frame is given by where its own axes go: x
// runs along the bone (out from the body: with the arm on the right, against
// it on the left), y is the back of the hand.

// The turn that takes x to `x` and y as near to `y` as stays square to it.
Quat TurnFromAxes(const Vec3& x, const Vec3& y) {
    const Vec3 ux = Normalize(x);
    Vec3 uy = y - ux * Dot(y, ux);
    if (LengthSq(uy) < 1e-6f) uy = Cross(Vec3{0, 0, 1}, ux);
    if (LengthSq(uy) < 1e-6f) uy = Vec3{0, 1, 0};
    uy = Normalize(uy);
    Mat4 m;
    m.SetRow(0, ux, 0);
    m.SetRow(1, uy, 0);
    m.SetRow(2, Cross(ux, uy), 0);
    m.SetRow(3, Vec3{}, 1);
    return QuaternionNormalize(QuaternionRotationMatrix(m));
}

// A child's turn relative to its parent from the turns of both in the body's
// frame: the child's, then the parent's undone.
Quat Relative(const Quat& child, const Quat& parent) {
    return QuaternionNormalize(QuaternionMultiply(child, QuaternionConjugate(parent)));
}

// The three bones of one arm, each turned relative to its parent.
struct ArmTurns {
    Quat upper, fore, hand;
};

// One arm (`side` +1 the right, -1 the left) reaching with its wrist to
// `wrist`, or as far towards it as it reaches; the elbow bends out towards
// `pole`, the hand runs on along `along` with its back towards `back`. The
// forearm shares the hand's back and the upper arm the forearm's, so that no
// joint twists the sleeve more than it must.
ArmTurns ReachArm(float side, const Vec3& wrist, const Vec3& pole, const Vec3& along, const Vec3& back) {
    const std::string p = side > 0 ? "Bip01_R_" : "Bip01_L_";
    const Vec3 shoulder = BindPosition(p + "UpperArm");
    const float a = Length(BindPosition(p + "Forearm") - shoulder);
    const float b = Length(BindPosition(p + "Hand") - BindPosition(p + "Forearm"));
    const Vec3 to = wrist - shoulder;
    const Vec3 n = LengthSq(to) > 1e-6f ? Normalize(to) : Vec3{0, -1, 0};
    const float d = std::clamp(Length(to), std::fabs(a - b) + 0.5f, a + b - 0.01f);
    // The elbow on the circle where the two bones meet, towards the pole.
    const float x = (a * a - b * b + d * d) / (2 * d);
    const float h = std::sqrt(std::max(0.0f, a * a - x * x));
    Vec3 bend = pole - n * Dot(pole, n);
    bend = LengthSq(bend) > 1e-6f ? Normalize(bend) : Vec3{0, -1, 0};
    const Vec3 elbow = shoulder + n * x + bend * h;
    const Vec3 hand = shoulder + n * d;

    const Quat wHand = TurnFromAxes(along * side, back);
    const Quat wFore = TurnFromAxes((hand - elbow) * side, back);
    const Quat wUpper = TurnFromAxes((elbow - shoulder) * side, MatrixRotationQuaternion(wFore).Row3(1));
    // The clavicle above stays unturned.
    return {wUpper, Relative(wFore, wUpper), Relative(wHand, wFore)};
}

// Both arms of a pose; `grip` curls the fingers round what the hands hold.
struct ArmsPose {
    ArmTurns right, left;
    bool grip = false;
};

// How far the fingers curl round a grip, at each of their joints.
constexpr float kFingerCurl = 0.6f;

// The arms' bones and fingers take their turns from the pose; other frames
// are left as they are.
void ApplyArms(const ArmsPose& arms, const std::string& frame, Quat& rotation) {
    for (const float side : {1.0f, -1.0f}) {
        const std::string p = side > 0 ? "Bip01_R_" : "Bip01_L_";
        if (!frame.starts_with(p)) continue;
        const ArmTurns& arm = side > 0 ? arms.right : arms.left;
        const std::string rest = frame.substr(p.size());
        if (rest == "UpperArm") rotation = arm.upper;
        else if (rest == "Forearm") rotation = arm.fore;
        else if (rest == "Hand") rotation = arm.hand;
        // The two fingers bend towards the palm (-y) at every joint, the
        // thumb a little.
        else if (arms.grip && (rest == "Finger1" || rest == "Finger11" || rest == "Finger12" || rest == "Finger2" ||
                               rest == "Finger21" || rest == "Finger22"))
            rotation = About({0, 0, 1}, -side * kFingerCurl);
        else if (arms.grip && rest == "Finger0") rotation = About({0, 0, 1}, -side * 0.3f);
    }
}

constexpr Vec3 kUp{0, 1, 0};

// Holding a long weapon in both hands: the right wrist at `wrist` with the
// hand along `aim` (the weapon's socket lies along the hand), the left hand
// `reach` further along and a little below, under the barrel, palm up. The
// elbows bend out and down.
ArmsPose HoldWeapon(const Vec3& wrist, const Vec3& aim, float reach) {
    const Vec3 dir = Normalize(aim);
    const Vec3 right = Normalize(Cross(kUp, dir));
    ArmsPose pose;
    pose.grip = true;
    pose.right = ReachArm(1, wrist, {1, -0.6f, -0.4f}, dir, kUp);
    const Vec3 support = wrist + dir * reach - kUp * 3.0f;
    pose.left = ReachArm(-1, support, {-1, -0.7f, -0.2f}, Normalize(dir * 0.5f + right), -kUp - right * 0.3f);
    return pose;
}

// The arms hanging at the sides, a little bent, the palms turned in; `swing`
// (radians) takes the right one forward and the left one back.
ArmsPose HangingArms(float swing) {
    ArmsPose pose;
    for (const float side : {1.0f, -1.0f}) {
        const Vec3 shoulder = BindPosition(side > 0 ? "Bip01_R_UpperArm" : "Bip01_L_UpperArm");
        const float s = side * swing;
        const Vec3 wrist = shoulder + Vec3{3 * side, -51 * std::cos(s), 51 * std::sin(s) + 4};
        const Vec3 along = Normalize(Vec3{0, -std::cos(s), std::sin(s) + 0.1f});
        ArmTurns arm = ReachArm(side, wrist, {0.2f * side, 0, -1}, along, {side, 0, 0});
        (side > 0 ? pose.right : pose.left) = arm;
    }
    return pose;
}

// Standing watch, bored, the weapon held low across the body, pointing
// forward and down: the weapon rises and falls a little with the breath, the
// head looks round, the chest breathes.
void IdlePose(const std::string& frame, float phase, Quat& rotation, Vec3& shift) {
    const float s = std::sin(phase), s2 = std::sin(2 * phase);
    if (frame == "Bip01") shift = {0, 1.0f * s2, 0};
    else if (frame == "Bip01_Spine") rotation = About({0, 0, 1}, 0.04f * s);
    else if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, 0.03f * s2);
    else if (frame == "Bip01_Neck") rotation = About({1, 0, 0}, 0.08f * s2);
    else if (frame == "Bip01_Head") rotation = About({0, 1, 0}, 0.35f * s);
    else
        ApplyArms(HoldWeapon(Vec3{10, 114, 18} + Vec3{0, 2.5f * s, 1.5f * std::cos(phase)},
                             {-0.3f, -0.2f - 0.05f * s, 0.93f}, 16),
                  frame, rotation);
}

// The upper body walking with the weapon at the hip, level and pointing
// forward, breathing.
void AimPose(const std::string& frame, float phase, Quat& rotation, Vec3&) {
    const float s = std::sin(phase);
    if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, 0.02f * s);
    else if (frame == "Bip01_Head") rotation = About({1, 0, 0}, 0.05f * s);
    else ApplyArms(HoldWeapon({9, 116, 20}, {-0.12f, -0.03f, 1}, 14), frame, rotation);
}

// The upper body aiming down the sights: the weapon raised to the right
// shoulder, level under the eyes, the head bent over it.
void SightPose(const std::string& frame, float phase, Quat& rotation, Vec3&) {
    const float s = std::sin(phase);
    if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, 0.02f * s);
    else if (frame == "Bip01_Head") rotation = About({1, 0, 0}, 0.15f);
    else ApplyArms(HoldWeapon({5, 145, 16}, {-0.03f, 0, 1}, 18), frame, rotation);
}

// A shot down the sights: the rifle kicks the chest back, which settles again.
void RecoilPose(const std::string& frame, float phase, Quat& rotation, Vec3& shift) {
    SightPose(frame, phase, rotation, shift);
    const float kick = 0.5f - 0.5f * std::cos(phase);   // 0 at both ends, 1 halfway
    if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, -0.08f * kick);
}

// Reloading: the rifle lowered to the chest and canted up, the head bent over
// it, the left hand going from under the barrel down to the magazine and back.
void ReloadPose(const std::string& frame, float phase, Quat& rotation, Vec3&) {
    if (frame == "Bip01_Head") {
        rotation = About({1, 0, 0}, 0.3f);
        return;
    }
    const Vec3 wrist{8, 128, 18};
    const Vec3 dir = Normalize(Vec3{-0.35f, 0.15f, 0.92f});
    const Vec3 right = Normalize(Cross(kUp, dir));
    ArmsPose arms = HoldWeapon(wrist, dir, 16);
    const Vec3 support = wrist + dir * 16.0f - kUp * 3.0f, magazine = wrist + dir * 5.0f - kUp * 10.0f;
    const float w = 0.5f - 0.5f * std::cos(phase);
    arms.left = ReachArm(-1, support + (magazine - support) * w, {-1, -0.7f, -0.2f}, Normalize(dir * 0.5f + right),
                         -kUp - right * 0.3f);
    ApplyArms(arms, frame, rotation);
}

// The lower body's gaits for characters walking their routes. A gait swings
// the legs from the hips by `swing` radians each way, forward and back or,
// sideways, out to the side; the foot on the ground (the lower one: the knee
// of the swinging leg bends) travels 2 * reach * sin(swing) against the walk
// every half cycle, so a cycle of `seconds` walks at
// 4 * reach * sin(swing) / seconds units a second, the reach from hip to foot
// being 80 * cos(crouch). Crouching bends hips and knees by `crouch` and
// lowers the body to keep the feet on the floor.
struct Gait {
    float swing = 0;
    float seconds = 1;
    bool sideways = false;
    float direction = 1;   // -1: the cycle runs backwards (walking back, or to the other side)
    float crouch = 0;
};

void GaitPose(const Gait& g, const std::string& frame, float phase, Quat& rotation, Vec3& shift) {
    // The left leg plants at p = 0 and swings through p = pi, pushing the
    // body the gait's way: its hip turns the foot back as p runs on.
    const float p = -g.direction * phase, s = std::sin(p);
    const Vec3 swingAxis = g.sideways ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    // Only the swinging leg bends its knee, so the planted one reaches the
    // whole stride and stays the lower.
    auto bend = [](float q) { return 0.7f * std::max(0.0f, -std::cos(q)); };
    // The crouch first, then the swing from the crouched hip.
    auto hip = [&](float angle) {
        return QuaternionMultiply(About({1, 0, 0}, -g.crouch), About(swingAxis, angle));
    };
    if (frame == "Bip01")
        shift = {0, -kLegLength * (1 - std::cos(g.crouch)) + 1.5f * std::cos(2 * p), 0};
    else if (frame == "Bip01_L_Thigh") rotation = hip(-g.swing * s);
    else if (frame == "Bip01_R_Thigh") rotation = hip(g.swing * s);
    else if (frame == "Bip01_L_Calf") rotation = About({1, 0, 0}, 2 * g.crouch + bend(p));
    else if (frame == "Bip01_R_Calf") rotation = About({1, 0, 0}, 2 * g.crouch + bend(p + kPi));
    else if (frame == "Bip01_L_Foot") rotation = About({1, 0, 0}, -g.crouch);
    else if (frame == "Bip01_R_Foot") rotation = About({1, 0, 0}, -g.crouch);
    // The arms hang and, walking forward or back, swing against the legs: the
    // right one forward with the left leg. The upper body's layer gives them
    // their weapon; played alone, the set keeps them down.
    else ApplyArms(HangingArms(g.sideways ? 0.0f : 0.5f * g.swing * s), frame, rotation);
}

// Standing still, upright or down on one knee: the same legs, at rest.
void StandPose(float crouch, const std::string& frame, Quat& rotation, Vec3& shift) {
    GaitPose(Gait{0, 1, false, 1, crouch}, frame, 0, rotation, shift);
    if (frame == "Bip01") shift.y -= 1.5f;   // no bob
    // Both knees alike: no leg swings.
    if (frame == "Bip01_L_Calf" || frame == "Bip01_R_Calf") rotation = About({1, 0, 0}, 2 * crouch);
}

// Every frame keyed `keys` times over `seconds`; the last key repeats the
// first, so the run loops without a jump.
plat::XAnimationSet KeyedSet(const char* name, double seconds, int keys, const PoseFunction& pose) {
    plat::XAnimationSet set;
    set.name = name;
    for (const BoneDef& bone : SoldierSkeleton()) {
        plat::XAnimation animation;
        animation.frameName = bone.name;
        plat::XAnimationKey rotation, scale, position;
        rotation.keyType = 0;
        scale.keyType = 1;
        position.keyType = 2;
        Quat previous;
        for (int k = 0; k < keys; ++k) {
            const uint32_t tick = uint32_t(std::lround(seconds * kTicksPerSecond * k / (keys - 1)));
            const float phase = 2 * kPi * float(k % (keys - 1)) / float(keys - 1);
            Quat q;
            Vec3 shift;
            pose(bone.name, phase, q, shift);
            // A turn and its negative are the same turn: each key takes the
            // one nearer the key before, so no run between them goes the
            // long way round.
            if (Dot(q, previous) < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};
            previous = q;
            // The file keeps the conjugate of the rotation, w first.
            rotation.times.push_back(tick);
            rotation.values.push_back({q.w, -q.x, -q.y, -q.z});
            scale.times.push_back(tick);
            scale.values.push_back({1, 1, 1});
            const Vec3 t = bone.offset + shift;
            position.times.push_back(tick);
            position.values.push_back({t.x, t.y, t.z});
        }
        animation.keys = {rotation, scale, position};
        set.animations.push_back(std::move(animation));
    }
    return set;
}

// --- descriptor files ---

template <class... Values>
std::string Line(const char* format, Values... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// The node, radius and zone of every hit sphere.
std::string PhysicsText() {
    struct Sphere {
        std::string node;
        float radius;
        const char* zone;
    };
    std::vector<Sphere> spheres = {
        {"Bip01_Pelvis", 14, "dolny_tulow"}, {"Bip01_Spine", 14, "dolny_tulow"}, {"Bip01_Spine1", 16, "gorny_tulow"},
        {"Bip01_Neck", 7, "gorny_tulow"},    {"Bip01_Head", 11, "glowa"},       {"Bip01_HeadNub", 9, "glowa"},
    };
    for (const bool left : {true, false}) {
        const std::string p = left ? "Bip01_L_" : "Bip01_R_";
        const char* arm = left ? "lewa_reka" : "prawa_reka";
        const char* leg = left ? "lewa_noga" : "prawa_noga";
        spheres.push_back({p + "UpperArm", 7, arm});
        spheres.push_back({p + "Forearm", 6, arm});
        spheres.push_back({p + "Hand", 5, arm});
        spheres.push_back({p + "Thigh", 9, leg});
        spheres.push_back({p + "Calf", 7, leg});
        spheres.push_back({p + "Foot", 6, leg});
    }
    for (const char* gear : {"manierka", "menazka", "ladownica1", "ladownica2"})
        spheres.push_back({gear, std::string(gear).starts_with("ladownica") ? 4.0f : 5.0f, gear});
    std::string text;
    for (const Sphere& s : spheres) text += Line("%s   %d %f %s\n", s.node.c_str(), 1, double(s.radius), s.zone);
    return text;
}

std::string SocketsText() {
    struct Socket {
        const char* name;
        const char* bone;
        Vec3 offset;
        float pitch, yaw, roll;
    };
    // The weapon in the right hand, turned to point along the arm's forward;
    // goggles on the helmet's brow; a pack on the back.
    const Socket sockets[] = {
        {"bron", "Bip01_R_Hand", {8, -2, 1}, 0, 90, 0},
        {"gogle", "Bip01_Head", kGogglesOnHelmet, 0, 0, 0},
        {"plecak", "Bip01_Spine1", {0, 10, -12}, 0, 0, 0},
        // The eyes under the brow, and the muzzle of the weapon in the hand,
        // a rifle's length along it.
        {"oczy", "Bip01_Head", {0, 9, 9}, 0, 0, 0},
        {"lufa", "Bip01_R_Hand", {58, -2, 1}, 0, 90, 0},
    };
    std::string text;
    for (const Socket& s : sockets)
        text += Line("%s %s        %f %f %f      %f %f %f\n", s.name, s.bone, double(s.offset.x), double(s.offset.y),
                     double(s.offset.z), double(s.pitch), double(s.yaw), double(s.roll));
    return text;
}

std::string AnimationsDescText() {
    std::string text;
    for (const SoldierAnimation& animation : SoldierAnimations())
        text += Line("%s       %f     %f     %f     %lf\n", animation.set.name.c_str(), 0.0, 0.0, 0.0, 1.0);
    return text;
}

// The particle's family: its name without the side and the number.
std::string Family(const std::string& particle) {
    std::string stem = particle;
    if (stem.starts_with("L_") || stem.starts_with("P_")) stem = stem.substr(2);
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back()))) stem.pop_back();
    return stem;
}

// The bone a particle follows.
std::string ParticleBone(const std::string& particle) {
    const std::string family = Family(particle);
    const std::string side = particle.starts_with("P_") ? "Bip01_R_" : "Bip01_L_";
    if (family == "glowa") return particle.back() <= '4' ? "Bip01_Neck" : "Bip01_Head";
    if (family == "tulow") return "Bip01_Spine1";
    if (family == "miednica") return "Bip01_Pelvis";
    if (family == "poldupek" || family == "udo") return side + "Thigh";
    if (family == "kolano" || family == "lydka") return side + "Calf";
    if (family == "ramie") return side + "UpperArm";
    return side + "Forearm";   // lokiec, przedramie
}

std::vector<std::string> Numbered(const std::string& stem, std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(stem + std::to_string(n));
    return out;
}

std::string ParticlesText() {
    std::string text;
    for (const std::string& name : RagDollParticles()) {
        const std::string family = Family(name);
        const float radius = family == "glowa" ? 6.0f : family == "tulow" || family == "miednica" ? 5.0f : 3.0f;
        text += Line("%s %s %d %f %s\n", name.c_str(), ParticleBone(name).c_str(), 1, double(radius), family.c_str());
    }
    return text;
}

// Distance constraints: every particle of a segment tied to every other, the
// joint caps to the rings on either side of them, the limbs to the trunk.
std::string DistanceConstraintsText() {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::pair<std::string, std::string>> seen;
    auto tie = [&](const std::string& a, const std::string& b) {
        if (a == b || seen.count({a, b}) || seen.count({b, a})) return;
        seen.insert({a, b});
        pairs.push_back({a, b});
    };
    auto all = [&](const std::vector<std::string>& group) {
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j) tie(group[i], group[j]);
    };
    auto across = [&](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        for (const std::string& x : a)
            for (const std::string& y : b) tie(x, y);
    };
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto head = Numbered("glowa", {1, 2, 3, 4, 5, 6, 7, 8});
    const auto neck = Numbered("glowa", {1, 2, 3, 4});
    const auto chest = join(Numbered("L_tulow", {1, 2, 3, 4}), Numbered("P_tulow", {1, 2, 3, 4}));
    const std::vector<std::string> pelvis = {"miednica5", "miednica6", "L_miednica2",
                                             "L_miednica3", "P_miednica1", "P_miednica4"};
    all(head);
    all(chest);
    all(pelvis);
    across(chest, pelvis);
    across(neck, chest);
    for (const std::string x : {"L_", "P_"}) {
        const auto thigh = Numbered(x + "udo", {1, 2, 3, 4, 5, 6, 8, 9});
        const auto calf = Numbered(x + "lydka", {1, 2, 3, 4, 5, 6, 7, 8});
        const auto upper = Numbered(x + "ramie", {1, 2, 3, 4, 5, 6, 7, 8});
        const auto fore = Numbered(x + "przedramie", {1, 2, 3, 4, 5, 6, 7, 8});
        const auto knee = Numbered(x + "kolano", {1, 2, 3, 4, 5, 6});
        const auto elbow = Numbered(x + "lokiec", {1, 2, 3, 4, 5, 6});
        const auto buttock = Numbered(x + "poldupek", {1, 2, 3, 4, 5, 6});
        for (const auto* segment : {&thigh, &calf, &upper, &fore, &knee, &elbow, &buttock}) all(*segment);
        // Each cap between the end ring of the bone above and the start ring
        // of the bone below.
        across(elbow, join(Numbered(x + "ramie", {2, 3, 6, 7}), Numbered(x + "przedramie", {5, 6, 7, 8})));
        across(knee, join(Numbered(x + "udo", {1, 2, 3, 4}), Numbered(x + "lydka", {1, 2, 7, 8})));
        const std::vector<std::string> hipSide = {"miednica5", "miednica6", x == "L_" ? "L_miednica2" : "P_miednica1",
                                                  x == "L_" ? "L_miednica3" : "P_miednica4"};
        across(buttock, join(hipSide, Numbered(x + "udo", {5, 6, 8, 9})));
        // The limbs hang from the trunk: the shoulder ring from the chest, the
        // top of the thigh from the pelvis. The fit lays each corner of the
        // shoulder ring on one corner of the chest (ramie1 on tulow1, ramie5 on
        // tulow2, ramie8 on tulow3, ramie4 on tulow4); a tie of length zero
        // would be nudged apart on every pass, so those four are left out and
        // the other three ties of each corner hold it there.
        const auto shoulder = Numbered(x + "ramie", {1, 5, 8, 4});
        const auto chestSide = Numbered(x + "tulow", {1, 2, 3, 4});
        for (size_t i = 0; i < shoulder.size(); ++i)
            for (size_t j = 0; j < chestSide.size(); ++j)
                if (i != j) tie(shoulder[i], chestSide[j]);
        across(Numbered(x + "udo", {5, 6, 8, 9}), pelvis);
    }
    std::string text;
    for (const auto& [a, b] : pairs)
        text += Line("%s %s %f %f %d %d %f %s\n", a.c_str(), b.c_str(), 0.5, 0.5, 0, 0, 0.0, Family(a).c_str());
    return text;
}

// Maximum distances: each pair kept at most as far apart as its reference
// pair stood at the start, plus a margin.
std::string SelfCollisionConstraintsText() {
    struct Limit {
        const char *a, *b, *r1, *r2;
        float offset;
    };
    const Limit limits[] = {
        {"glowa8", "miednica5", "glowa8", "miednica5", 2},                 // the back does not stretch
        {"glowa5", "L_tulow2", "glowa5", "L_tulow2", 3},                   // nor the neck to either shoulder
        {"glowa6", "P_tulow2", "glowa6", "P_tulow2", 3},
        {"L_przedramie1", "P_przedramie1", "L_przedramie1", "P_przedramie1", 5},   // the hands
        {"L_lydka3", "P_lydka3", "L_udo5", "L_lydka3", 10},                // the feet: a leg's length apart
        {"L_kolano3", "P_kolano3", "L_poldupek1", "P_poldupek1", 20},      // the knees
    };
    std::string text;
    for (const Limit& l : limits)
        text += Line("%s %s %f %f %s %s %f\n", l.a, l.b, 0.5, 0.5, l.r1, l.r2, double(l.offset));
    return text;
}

}  // namespace

const std::vector<BoneDef>& SoldierSkeleton() {
    static const std::vector<BoneDef> skeleton = MakeSkeleton();
    return skeleton;
}

Vec3 BindPosition(const std::string& frame) {
    for (const BoneDef& bone : SoldierSkeleton())
        if (bone.name == frame) return bone.offset + (bone.parent.empty() ? Vec3{} : BindPosition(bone.parent));
    return {};
}

plat::XFileData SoldierModel() {
    plat::XFileData file;
    plat::XFrame body;
    body.name = "zolnierz";
    std::vector<Part> parts;
    plat::XMeshContainer skinned;
    skinned.name = "zolnierz_cialo";
    skinned.mesh = BuildBody(parts);
    skinned.skin = BuildSkin(*skinned.mesh, parts);
    skinned.materials = {Textured(0.45f, 0.5f, 0.35f, "zolnierz_mundur.tga"),
                         Textured(0.9f, 0.75f, 0.6f, "zolnierz_skora.tga")};
    skinned.hadNormals = true;
    body.meshes.push_back(std::move(skinned));

    // One top frame, so that every loader makes it the root: it carries the
    // body, the skeleton hangs below it.
    body.children = ChildFrames("");
    file.root.children.push_back(std::move(body));
    plat::XMeshContainer helmet;
    helmet.name = "zolnierz_helm";
    helmet.mesh = BuildHelmet();
    helmet.materials = {Textured(0.3f, 0.35f, 0.25f, "zolnierz_helm.tga")};
    helmet.hadNormals = true;
    FindXFrame(file.root, "Bip01_Head")->meshes.push_back(std::move(helmet));
    file.ticksPerSecond = kTicksPerSecond;
    return file;
}

std::vector<SoldierAnimation> SoldierAnimations() {
    std::vector<SoldierAnimation> out = {
        {"czujna_nuda_DEFAULT.bin", KeyedSet("czujna_nuda", 2.0, 9, IdlePose), 2.0},
        {"gora_bron_n.bin", KeyedSet("gora_bron_n", 1.0, 5, AimPose), 1.0},
    };
    auto add = [&out](const std::string& name, double seconds, int keys, const PoseFunction& pose) {
        out.push_back({name + ".bin", KeyedSet(name.c_str(), seconds, keys, pose), seconds});
    };
    // The lower body's walk set, as far as a walking character's choice of
    // gait, direction and pose reaches: running upright or crouched, walking
    // upright, crouched or low. Four keys a cycle keep the files small; the
    // feet still travel the full swing between them.
    for (const GaitSet& set : GaitSets())
        for (const GaitDirection& d : GaitDirections()) {
            Gait gait{set.swing * d.swingShare, set.seconds, d.sideways, d.direction, set.crouch};
            add(std::string("dol_") + set.gait + d.name + set.suffix, set.seconds, 5,
                [gait](const std::string& frame, float phase, Quat& rotation, Vec3& shift) {
                    GaitPose(gait, frame, phase, rotation, shift);
                });
        }
    add("dol_stoi", 1.0, 2, [](const std::string& frame, float, Quat& rotation, Vec3& shift) {
        StandPose(0, frame, rotation, shift);
    });
    add("dol_kleczy", 1.0, 2, [](const std::string& frame, float, Quat& rotation, Vec3& shift) {
        StandPose(1.0f, frame, rotation, shift);
    });
    add("gora_bron_oko", 1.0, 5, SightPose);
    // What a bot's upper body plays over the aim: a shot, once, and the
    // reload, looped while it lasts.
    add("gora_bron_oko_strzela", 0.4, 5, RecoilPose);
    add("gora_bron_oko_reload", 1.0, 5, ReloadPose);
    return out;
}

const std::vector<GaitSet>& GaitSets() {
    static const std::vector<GaitSet> sets = {
        {"biegnie_", "", 0.7f, 0.6f, 0},
        {"biegnie_", "_kucki", 0.6f, 0.6f, 0.6f},
        {"idzie_", "", 0.5f, 1.0f, 0},
        {"idzie_", "_kucki", 0.45f, 1.0f, 0.6f},
        {"idzie_", "_nisko_kucki", 0.35f, 1.2f, 1.0f},
    };
    return sets;
}

const std::vector<GaitDirection>& GaitDirections() {
    // Sideways the legs reach less far than forward.
    static const std::vector<GaitDirection> directions = {
        {"tyl", false, -1, 1.0f},
        {"lewo", true, 1, 0.6f},
        {"przod", false, 1, 1.0f},
        {"prawo", true, -1, 0.6f},
    };
    return directions;
}

float GaitSpeed(const GaitSet& set, const GaitDirection& direction) {
    // A crouch shortens the leg's reach from hip to foot.
    return 4 * kLegLength * std::cos(set.crouch) * std::sin(set.swing * direction.swingShare) / set.seconds;
}

std::vector<TextFile> SoldierTextFiles() {
    return {
        {"animations\\animations_desc.txt", AnimationsDescText()},
        {"sockets.txt", SocketsText()},
        {"physics.txt", PhysicsText()},
        {"death\\particles.txt", ParticlesText()},
        {"death\\distance_constraints.txt", DistanceConstraintsText()},
        {"death\\selfcollision_constraints.txt", SelfCollisionConstraintsText()},
    };
}

std::vector<Texture> SoldierTextures() {
    constexpr int kSize = 64;
    std::vector<Texture> out;
    // Olive drab with darker blotches.
    out.push_back({"zolnierz_mundur.tga", Paint(kSize, [](int x, int y) {
                       const bool blotch = ((x / 8 + y / 12) % 3 == 0) ^ ((x * 3 + y) / 20 % 2 == 0);
                       return Shade(blotch ? 0xFF465032u : 0xFF6E7850u, Grain(x, y, 6));
                   })});
    // The uniform's two substitutes (scripts\texture_substitutes.txt), so that
    // soldiers side by side wear different ones: plain olive, and olive
    // camouflage with dark green and brown patches.
    out.push_back({"zolnierz_mundur_oliwka.tga",
                   Paint(kSize, [](int x, int y) { return Shade(0xFF6E7850u, Grain(x, y, 5)); })});
    out.push_back({"zolnierz_mundur_moro.tga", Paint(kSize, [](int x, int y) {
                       const int patch = (x / 10 + 2 * (y / 7) + (x * y) / 97) % 5;
                       const uint32_t colour = patch == 0 ? 0xFF3E4A2Au : patch == 1 ? 0xFF5E5034u : 0xFF6E7850u;
                       return Shade(colour, Grain(x, y, 6));
                   })});
    out.push_back({"zolnierz_skora.tga",
                   Paint(kSize, [](int x, int y) { return Shade(0xFFD7AA8Cu, Grain(x, y, 5)); })});
    // Painted steel, a rim band at the bottom.
    out.push_back({"zolnierz_helm.tga", Paint(kSize, [](int x, int y) {
                       const int band = y > kSize - 8 ? -25 : 0;
                       return Shade(0xFF4B553Cu, Grain(x, y, 4) + band);
                   })});
    return out;
}

const std::vector<std::string>& HitZones() {
    static const std::vector<std::string> zones = {"lewa_reka",  "prawa_reka", "lewa_noga",  "prawa_noga",
                                                   "gorny_tulow", "dolny_tulow", "manierka", "menazka",
                                                   "ladownica1", "ladownica2", "glowa"};
    return zones;
}

const std::vector<std::string>& RagDollParticles() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        auto add = [&](const std::vector<std::string>& some) { out.insert(out.end(), some.begin(), some.end()); };
        add(Numbered("glowa", {1, 2, 3, 4, 5, 6, 7, 8}));
        add({"miednica5", "miednica6"});
        // Each side's trunk and leg; the side pelvis particles are numbered
        // apart.
        for (const std::string x : {"L_", "P_"}) {
            add(Numbered(x + "tulow", {1, 2, 3, 4}));
            add(x == "L_" ? Numbered(x + "miednica", {2, 3}) : Numbered(x + "miednica", {1, 4}));
            add(Numbered(x + "poldupek", {1, 2, 3, 4, 5, 6}));
            add(Numbered(x + "udo", {1, 2, 3, 4, 5, 6, 8, 9}));
            add(Numbered(x + "kolano", {1, 2, 3, 4, 5, 6}));
            add(Numbered(x + "lydka", {1, 2, 3, 4, 5, 6, 7, 8}));
        }
        for (const std::string x : {"L_", "P_"}) {
            add(Numbered(x + "ramie", {1, 2, 3, 4, 5, 6, 7, 8}));
            add(Numbered(x + "lokiec", {1, 2, 3, 4, 5, 6}));
            add(Numbered(x + "przedramie", {1, 2, 3, 4, 5, 6, 7, 8}));
        }
        return out;
    }();
    return names;
}

plat::XFileData GogglesModel() {
    plat::XFileData file;
    plat::XFrame frame;
    frame.name = "gogle";
    plat::XMeshContainer goggles;
    goggles.name = "gogle";
    goggles.mesh = BuildGoggles();
    goggles.materials = {Textured(0.15f, 0.15f, 0.12f, "zolnierz_helm.tga"),
                         Textured(0.8f, 0.95f, 1.0f, "zolnierz_helm.tga")};
    goggles.materials[1].MatD3D.Specular = {0.8f, 0.8f, 0.8f, 1};
    goggles.materials[1].MatD3D.Power = 32;
    goggles.hadNormals = true;
    frame.meshes.push_back(std::move(goggles));
    file.root.children.push_back(std::move(frame));
    return file;
}

bool WriteSoldier(const std::filesystem::path& dataRoot) {
    const std::filesystem::path folder = Below(dataRoot, kSoldierFolder);
    if (!datafile::WriteDataFile(Below(dataRoot, kSoldierModel), plat::WriteXFileBinary(SoldierModel()),
                                 "make_character"))
        return false;
    if (!datafile::WriteDataFile(Below(dataRoot, kGogglesModel), plat::WriteXFileBinary(GogglesModel()),
                                 "make_character"))
        return false;
    for (const Texture& t : SoldierTextures()) {
        const auto bytes = fontgen::EncodeTgaBgra(t.picture.bgra, t.picture.width, t.picture.height);
        if (!datafile::WriteDataFile(folder / t.file, bytes, "make_character")) return false;
    }
    for (const TextFile& f : SoldierTextFiles())
        if (!WriteText(Below(folder, f.path), f.text)) return false;

    std::error_code error;
    std::filesystem::create_directories(folder / "animations", error);
    DataRootFor root(dataRoot);
    for (const SoldierAnimation& animation : SoldierAnimations())
        if (!ExportAnimation(ChildFrames(""), animation.set, kTicksPerSecond, kSoldierFolder, animation.file))
            return false;
    return true;
}

// --- the avatars of a session ---

const std::vector<Livery>& MultiplayerLiveries() {
    // Black fatigues, the soldier's olive, the marines' blue, the
    // mercenaries' brick red.
    static const std::vector<Livery> liveries = {
        {"multi_tobiah", 0xFF3A3C40u, 0xFF2A2A2Eu},
        {"multi_rusko", 0xFF6E7850u, 0xFF4B553Cu},
        {"multi_marine", 0xFF2C5A8Au, 0xFF1E3E60u},
        {"multi_mercenary", 0xFF7A2E24u, 0xFF4A2420u},
    };
    return liveries;
}

std::string MultiplayerModel(const Livery& livery) {
    return std::string("models\\") + livery.stem + "\\" + livery.stem + ".x";
}

const std::vector<std::string>& MultiplayerWeaponSockets() {
    static const std::vector<std::string> sockets = {"desert_eagle", "remington", "p2000", "mp7", "scorpion",
                                                     "ak47",         "famas",     "m4",    "z300", "m72"};
    return sockets;
}

plat::XFileData MultiplayerSoldierModel(const Livery& livery) {
    plat::XFileData file = SoldierModel();
    const std::string stem = livery.stem;
    plat::XFrame& top = file.root.children[0];
    top.name = stem;
    // Each livery's textures lie beside its own model.
    auto rename = [&stem](plat::XMeshContainer& mesh) {
        for (plat::ExtendedMaterial& m : mesh.materials)
            if (m.TextureFilename.starts_with("zolnierz_"))
                m.TextureFilename = stem + m.TextureFilename.substr(std::string("zolnierz").size());
    };
    for (plat::XMeshContainer& mesh : top.meshes) rename(mesh);
    for (plat::XMeshContainer& mesh : FindXFrame(file.root, "Bip01_Head")->meshes) rename(mesh);
    return file;
}

namespace {

// A pistol held out in both hands at chest height, the left hand cupping the
// right from below.
void PistolPose(const std::string& frame, float phase, Quat& rotation, Vec3&) {
    const float s = std::sin(phase);
    if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, 0.02f * s);
    else if (frame == "Bip01_Head") rotation = About({1, 0, 0}, 0.1f);
    else {
        ArmsPose arms;
        arms.grip = true;
        const Vec3 wrist{6, 136, 32};
        arms.right = ReachArm(1, wrist, {1, -1, -0.3f}, {-0.1f, 0.05f, 1}, kUp);
        arms.left = ReachArm(-1, wrist + Vec3{-4, -4, -2}, {-1, -1, -0.3f}, Normalize(Vec3{0.6f, 0.1f, 0.8f}),
                             Normalize(Vec3{-0.3f, -1, 0}));
        ApplyArms(arms, frame, rotation);
    }
}

// The launcher on the shoulder: the right hand high on its grip, the left
// under the tube further forward, the head leaning beside it.
void ShoulderPose(const std::string& frame, float phase, Quat& rotation, Vec3&) {
    const float s = std::sin(phase);
    if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, 0.02f * s);
    else if (frame == "Bip01_Head") rotation = QuaternionMultiply(About({1, 0, 0}, 0.1f), About({0, 0, 1}, 0.2f));
    else ApplyArms(HoldWeapon({9, 150, 14}, {0, 0, 1}, 20), frame, rotation);
}

// Firing a rifle: the aim down the sights with a kick on every beat.
void FiringPose(const std::string& frame, float phase, Quat& rotation, Vec3& shift) {
    SightPose(frame, phase, rotation, shift);
    const float kick = 0.5f + 0.5f * std::cos(4 * phase);
    if (frame == "Bip01_Spine1") rotation = About({1, 0, 0}, -0.06f * kick);
}

// A throw over the shoulder: the right hand, holding the grenade by the hip,
// goes back and up behind the head, over the shoulder and forward, and follows
// through down to where it began; the left arm points ahead. The chest turns
// with the throw.
void ThrowPose(const std::string& frame, float phase, Quat& rotation, Vec3&) {
    const float t = phase / (2 * kPi);   // 0 .. 1 through the throw
    if (frame == "Bip01_Spine1") {
        rotation = About({0, 1, 0}, 0.4f * std::sin(phase / 2));
        return;
    }
    // The right wrist's way, a point for each sixth of the throw, back to
    // the start.
    static const Vec3 way[] = {{22, 96, 8},  {28, 120, -14}, {26, 158, -16}, {18, 162, 12},
                               {14, 140, 38}, {14, 108, 30}, {22, 96, 8}};
    const float at = t * 6;
    const int i = std::min(5, int(at));
    const Vec3 wrist = way[i] + (way[i + 1] - way[i]) * (at - float(i));
    ArmsPose arms;
    arms.grip = true;
    arms.right = ReachArm(1, wrist, {1, -0.5f, -0.5f}, Normalize(wrist - BindPosition("Bip01_R_UpperArm")), {1, 0, 0});
    arms.left = ReachArm(-1, {-20, 128, 40}, {-1, -1, 0}, {0, 0, 1}, {-1, 0, 0});
    ApplyArms(arms, frame, rotation);
}

// The jump: the knees drawn up, the body raised, the arms down.
void JumpPose(const std::string& frame, float, Quat& rotation, Vec3& shift) {
    if (frame == "Bip01") shift = {0, 6, 0};
    else if (frame == "Bip01_L_Thigh" || frame == "Bip01_R_Thigh") rotation = About({1, 0, 0}, -0.7f);
    else if (frame == "Bip01_L_Calf" || frame == "Bip01_R_Calf") rotation = About({1, 0, 0}, 1.1f);
    else if (frame == "Bip01_L_Foot" || frame == "Bip01_R_Foot") rotation = About({1, 0, 0}, -0.3f);
    else ApplyArms(HangingArms(0), frame, rotation);
}

std::string DescriptionText(const std::vector<SoldierAnimation>& animations) {
    std::string text;
    for (const SoldierAnimation& animation : animations)
        text += Line("%s       %f     %f     %f     %lf\n", animation.set.name.c_str(), 0.0, 0.0, 0.0, 1.0);
    return text;
}

}  // namespace

std::vector<SoldierAnimation> MultiplayerSoldierAnimations() {
    std::vector<SoldierAnimation> out = SoldierAnimations();
    auto add = [&out](const std::string& name, double seconds, int keys, const PoseFunction& pose) {
        out.push_back({name + ".bin", KeyedSet(name.c_str(), seconds, keys, pose), seconds});
    };
    add("dol_skacze", 0.6, 2, JumpPose);
    for (const std::string& weapon : MultiplayerWeaponSockets()) {
        const bool pistol = weapon == "desert_eagle" || weapon == "p2000";
        add("gora_" + weapon, 1.0, 5, pistol ? PoseFunction(PistolPose) : weapon == "m72" ? PoseFunction(ShoulderPose)
                                                                                           : PoseFunction(SightPose));
    }
    // The throw plays once; like every run here it ends where it began, the
    // arm back at rest after following through.
    out.push_back({"gora_rzut_granatem.bin", KeyedSet("gora_rzut_granatem", 0.6, 7,
                                                      [](const std::string& frame, float phase, Quat& r, Vec3& s) {
                                                          ThrowPose(frame, phase, r, s);
                                                      }),
                   0.6});
    add("gora_strzela_m4", 0.4, 5, FiringPose);
    return out;
}

std::vector<TextFile> MultiplayerSoldierTextFiles() {
    std::vector<TextFile> files = SoldierTextFiles();
    for (TextFile& f : files) {
        if (f.path == "animations\\animations_desc.txt") f.text = DescriptionText(MultiplayerSoldierAnimations());
        // Every weapon is held where the soldier holds his.
        if (f.path == "sockets.txt")
            for (const std::string& weapon : MultiplayerWeaponSockets())
                f.text += Line("%s Bip01_R_Hand        %f %f %f      %f %f %f\n", weapon.c_str(), 8.0, -2.0, 1.0, 0.0,
                               90.0, 0.0);
    }
    return files;
}

std::vector<Texture> MultiplayerSoldierTextures(const Livery& livery) {
    constexpr int kSize = 64;
    const std::string stem = livery.stem;
    const uint32_t uniform = livery.uniform, helmet = livery.helmet;
    std::vector<Texture> out;
    out.push_back({stem + "_mundur.tga", Paint(kSize, [uniform](int x, int y) {
                       const bool blotch = ((x / 8 + y / 12) % 3 == 0) ^ ((x * 3 + y) / 20 % 2 == 0);
                       return Shade(uniform, (blotch ? -24 : 0) + Grain(x, y, 6));
                   })});
    out.push_back({stem + "_skora.tga", Paint(kSize, [](int x, int y) { return Shade(0xFFD7AA8Cu, Grain(x, y, 5)); })});
    out.push_back({stem + "_helm.tga", Paint(kSize, [helmet](int x, int y) {
                       const int band = y > kSize - 8 ? -25 : 0;
                       return Shade(helmet, Grain(x, y, 4) + band);
                   })});
    return out;
}

bool WriteMultiplayerSoldiers(const std::filesystem::path& dataRoot) {
    if (!datafile::WriteDataFile(Below(dataRoot, kAvatarGoggles), plat::WriteXFileBinary(GogglesModel()),
                                 "make_multiplayer"))
        return false;
    const std::vector<SoldierAnimation> animations = MultiplayerSoldierAnimations();
    const std::vector<TextFile> texts = MultiplayerSoldierTextFiles();
    std::filesystem::path exported;
    for (const Livery& livery : MultiplayerLiveries()) {
        const std::string folderName = std::string("models\\") + livery.stem;
        const std::filesystem::path folder = Below(dataRoot, folderName);
        if (!datafile::WriteDataFile(Below(dataRoot, MultiplayerModel(livery)),
                                     plat::WriteXFileBinary(MultiplayerSoldierModel(livery)), "make_multiplayer"))
            return false;
        for (const Texture& t : MultiplayerSoldierTextures(livery)) {
            const auto bytes = fontgen::EncodeTgaBgra(t.picture.bgra, t.picture.width, t.picture.height);
            if (!datafile::WriteDataFile(folder / t.file, bytes, "make_multiplayer")) return false;
        }
        for (const TextFile& f : texts)
            if (!WriteText(Below(folder, f.path), f.text)) return false;
        std::error_code error;
        std::filesystem::create_directories(folder / "animations", error);
        // Every avatar shares the skeleton, so the first one's animation
        // files serve the others as they are.
        if (exported.empty()) {
            DataRootFor root(dataRoot);
            for (const SoldierAnimation& animation : animations)
                if (!ExportAnimation(ChildFrames(""), animation.set, kTicksPerSecond, folderName, animation.file))
                    return false;
            exported = folder / "animations";
            continue;
        }
        for (const SoldierAnimation& animation : animations) {
            std::filesystem::copy_file(exported / animation.file, folder / "animations" / animation.file,
                                       std::filesystem::copy_options::overwrite_existing, error);
            if (error) {
                std::fprintf(stderr, "make_multiplayer: cannot copy %s into %s: %s\n", animation.file.c_str(),
                             folderName.c_str(), error.message().c_str());
                return false;
            }
        }
    }
    return true;
}

}  // namespace chargen
