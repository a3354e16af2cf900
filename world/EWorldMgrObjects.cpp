// The object keys of world files: the common keys that reach the current object
// in every state, the attribute keys of each object type with the parameter
// blocks they hand on, and the legacy spellings of older files.
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/ELight.h"
#include "engine/EMesh.h"
#include "engine/EProjector.h"
#include "platform/math/Math.h"
#include "world/EWorldMgr.h"
#include "world/WorldInternal.h"
#include "world/WorldParams.h"

#include <cstring>
#include <iterator>

using worldload::LineNumbers;

namespace {

// World files hold angles in degrees, while ERotation and the light cone are handed radians. A
// value of 90 times this factor gives half of kPi.
constexpr float kDegrees = kPi / 180.0f;
// The ambient colours and fog settings an object may name: 0..3.
constexpr int64_t kLastWorldIndex = 3;

// Object types as bits of a key's type set.
constexpr uint8_t kMesh = 1, kSkin = 2, kLight = 4, kProjector = 8;
// The four bits don't overlap, so a table row can name several types at once: kLight | kProjector
// is 12. A new object type needs a bit of its own, a place in this sum and a case in TypeBit.
constexpr uint8_t kAllTypes = kMesh | kSkin | kLight | kProjector;

// A type outside the four gives 0. As 0 & k.types is 0 for any row, such an object matches no
// attribute key, though HandleObjectKey still offers its line to the shared parameter blocks.
uint8_t TypeBit(int32_t type) {
    switch (type) {
    case OT_MESH: return kMesh;
    case OT_SKINMESH: return kSkin;
    case OT_LIGHT: return kLight;
    case OT_PROJECTOR: return kProjector;
    default: return 0;
    }
}

// A colour component or a light's power: any factor within the shared reach.
constexpr double kFactorReach = plat::meaning::kAngleReach;
// A projector's cone in degrees.
constexpr double kWidestCone = 360.0;

// A word of the line into a field of that capacity; a file name that leaves the
// data tree is refused.
void WordInto(const char* line, int n, const char* label, char* dest, unsigned capacity, bool isFile = false) {
    // The copy comes first because the data-tree test looks at what landed in dest. A refused file
    // name ends as an empty string, not as an early exit, so callers go on and hand that empty
    // name to the engine. Capacity must not exceed the real size of dest.
    safe_string_copy(label, capacity, dest, WorldMgr.GetWord(line, n));
    if (isFile && !worldload::DataNameOK(dest)) dest[0] = 0;
}

// Unlike WordInto, this takes everything after the key, so a name with spaces stays whole:
// "mesh_lightmap_texture old wall.dds" gives "old wall.dds", not "old".
void RestInto(const char* line, const char* label, char* dest, unsigned capacity, bool isFile = false) {
    safe_string_copy(label, capacity, dest, WorldMgr.RestAfterFirstWord(line));
    if (isFile && !worldload::DataNameOK(dest)) dest[0] = 0;
}

// Files give the three coordinates on separate lines, so one axis is changed inside the position
// the engine already holds. With the object at (1, 2, 3), "ypos 5" gives (1, 5, 3), and the lines
// may come in any order.
void SetCoordinate(HOBJECT h, const char* line, int axis) {
    LineNumbers n(line);
    const float value = n.Real(1, -plat::meaning::kWorldReach, plat::meaning::kWorldReach,
                               axis == 0 ? "xpos" : axis == 1 ? "ypos" : "zpos");
    // The pattern of this file: read all the numbers, ask Refused() once, and only then touch the
    // engine. One bad number therefore leaves the object as it was, not half changed.
    if (n.Refused()) return;
    Vec3 p;
    Engine.GetObjectPosition(h, &p);
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
    Engine.SetObjectPosition(h, &p, false);
}

// Word 1 is the switch, words 2 and 3 are the object and the socket. The capacity limits what is
// accepted from the line and must stay within the 1000 bytes of the local buffers; the light key
// passes 32, the other callers 1000.
void LinkBySocket(HOBJECT h, const char* line, unsigned capacity, const char* objectLabel, const char* socketLabel) {
    LineNumbers n(line);
    const bool link = n.Switch(1, "link_by_socket");
    if (n.Refused()) return;
    char object[1000], socket[1000];
    WordInto(line, 2, objectLabel, object, capacity);
    WordInto(line, 3, socketLabel, socket, capacity);
    Engine.LinkObjectBySocket(h, link, object, socket);
}

// Reads a record through the engine, changes it as the row says, stores it.
template <class Record>
void ChangeMeshRecord(HOBJECT h, const char* line, std::span<const worldparams::Key> family,
                      void (EEngine::*get)(HOBJECT, Record*), void (EEngine::*set)(HOBJECT, const Record*)) {
    // The row is looked up by the line's own first word, not by a key passed in. A line of another
    // family finds no row and leaves before the engine is asked, which lets HandleObjectKey try
    // several families one after another.
    const worldparams::Key* row = worldparams::FindKey(family, worldload::Keyword(line).text);
    if (!row) return;
    Record r;
    (Engine.*get)(h, &r);
    // The whole record goes back, so fields the row doesn't name keep the values just read. When
    // ApplyLine reports false, nothing is stored.
    if (worldparams::ApplyLine(*row, line, &r)) (Engine.*set)(h, &r);
}

// Index 0 is the sprite of "sprite_options", index 1 that of "sprite2_options". Both lines give
// switch, width, height and a second switch; the second sprite's line adds its distance as word 5.
void SpriteOptions(HOBJECT h, const char* line, int index) {
    auto* light = static_cast<ELight*>(h->pObject);
    if (!light) return;
    LineNumbers n(line);
    const char* key = index ? "sprite2_options" : "sprite_options";
    const bool on = n.Switch(1, key);
    const float width = n.Length(2, key), height = n.Length(3, key);
    const bool flag = n.Switch(4, key);
    float distance = index == 1 ? n.Length(5, key) : 0.0f;
    if (n.Refused()) return;
    // The first sprite's distance has its own key, "sprite_visible_distance", and isn't on this
    // line. It is read back here because the setter takes all values together; without this step
    // the 0 from above would replace it.
    if (index != 1) light->GetSpriteProps(nullptr, nullptr, 0, nullptr, nullptr, nullptr, &distance, index);
    light->SetSpriteProps(on, nullptr, width, height, flag, distance, index);
}

void SpriteName(HOBJECT h, const char* line, int index) {
    auto* light = static_cast<ELight*>(h->pObject);
    if (!light) return;
    char name[ELight::kSpriteNameBytes];
    RestInto(line, "", name, sizeof name);
    bool on = false, flag = false;
    float width = 0, height = 0, distance = 0;
    // The name line carries no other setting, so the switch, sizes, flag and distance are fetched
    // and handed back unchanged. This lets the name and options lines of a sprite come in either
    // order.
    light->GetSpriteProps(&on, nullptr, 0, &width, &height, &flag, &distance, index);
    light->SetSpriteProps(on, name, width, height, flag, distance, index);
}

// One row of the attribute table. The handlers are lambdas without captures, which turn into plain
// function pointers and let the table be constexpr; anything a shared helper needs, such as an
// axis or a sprite index, is written into the row's call.
struct ObjectKey {
    const char* key;
    uint8_t types;
    void (*apply)(HOBJECT h, const char* line);
};

// Attribute keys by object type. The parameter blocks and the rigid-body and
// path-generation records have their own tables (WorldParams).
constexpr ObjectKey kObjectKeys[] = {
    {"name", kAllTypes,
     [](HOBJECT h, const char* line) {
         const char* rest = WorldMgr.RestAfterFirstWord(line);
         if (!*rest) return;   // an empty name line keeps the name
         char name[32];
         // Room for 31 characters and the closing zero.
         safe_string_copy("", sizeof name, name, rest);
         Engine.SetObjectName(h, name);
     }},
    {"pesel", kAllTypes,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const PESEL pesel{n.Bits(1, "pesel"), n.Bits(2, "pesel"), n.Bits(3, "pesel")};
         if (!n.Refused()) Engine.SetObjectPesel(h, pesel.time, pesel.random, pesel.index);
     }},
    {"xpos", kAllTypes, [](HOBJECT h, const char* line) { SetCoordinate(h, line, 0); }},
    {"ypos", kAllTypes, [](HOBJECT h, const char* line) { SetCoordinate(h, line, 1); }},
    {"zpos", kAllTypes, [](HOBJECT h, const char* line) { SetCoordinate(h, line, 2); }},
    {"rotation_angles", kMesh | kSkin | kProjector,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float degrees[3] = {n.Degrees(1, "rotation_angles"), n.Degrees(2, "rotation_angles"),
                                   n.Degrees(3, "rotation_angles")};   // pitch, yaw, roll
         if (n.Refused()) return;
         Engine.SetObjectRotationAngles(h, degrees);
         // The file's order is pitch, yaw, roll, but ERotation takes yaw first, hence index 1
         // before 0. "rotation_angles 10 90 0" gives the engine {10, 90, 0} in degrees and a
         // rotation built from yaw 90 and pitch 10, both turned into radians.
         const ERotation r(degrees[1] * kDegrees, degrees[0] * kDegrees, degrees[2] * kDegrees);
         Engine.SetObjectRotation(h, &r);
         // The base rotation is set to the same value as the current one. The degrees, the
         // rotation and the base describe one orientation, so a change to one of these calls must
         // be made to all three.
         Engine.SetObjectBaseRotation(h, &r);
     }},
    {"scaling_axis", kMesh | kSkin,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float x = n.Real(1, -kFactorReach, kFactorReach, "scaling_axis");
         const float y = n.Real(2, -kFactorReach, kFactorReach, "scaling_axis");
         const float z = n.Real(3, -kFactorReach, kFactorReach, "scaling_axis");
         if (!n.Refused()) Engine.SetObjectScale(h, x, y, z);
     }},
    {"flags", kAllTypes,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const uint32_t flags = n.Bits(1, "flags");
         // The last argument is the mask of bits to change; with all 32 set the line replaces the
         // whole word. A "flags" line that comes after "invisible_in_game 1" therefore decides the
         // visible bit anew.
         if (!n.Refused()) Engine.SetObjectFlags(h, flags, 0xFFFFFFFFu);
     }},
    {"invisible_in_game", kMesh | kSkin,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const bool invisible = n.Switch(1, "invisible_in_game");
         if (n.Refused()) return;
         // The two branches are not mirror images. Switching on clears OF_VISIBLE and marks the
         // kind; switching off just removes the mark and leaves OF_VISIBLE as the flags have it,
         // so "invisible_in_game 0" doesn't by itself show a hidden object.
         if (invisible) {
             Engine.SetObjectFlags(h, 0, OF_VISIBLE);
             Engine.SetObjectKind(h, KIND_INVISIBLE_IN_GAME, KIND_INVISIBLE_IN_GAME);
         } else {
             Engine.SetObjectKind(h, 0, KIND_INVISIBLE_IN_GAME);
         }
     }},
    {"invisible_in_edytor", kMesh | kSkin,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const bool invisible = n.Switch(1, "invisible_in_edytor");
         // The mask confines the change to this one kind bit, so the mark for invisibility in the
         // game survives.
         if (!n.Refused()) Engine.SetObjectKind(h, invisible ? KIND_INVISIBLE_IN_EDITOR : 0, KIND_INVISIBLE_IN_EDITOR);
     }},
    {"flag2", kAllTypes,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const uint32_t flags = n.Bits(1, "flag2");
         if (!n.Refused()) Engine.SetObjectFlags2(h, flags, 0xFFFFFFFFu);
     }},
    {"sound_for_mesh", kMesh,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float range = n.Length(1, "sound_for_mesh");
         if (n.Refused()) return;
         char file[256];
         WordInto(line, 2, "sound_for_mesh", file, sizeof file, true);
         Engine.SetObjectSound(h, file, range, nullptr);
     }},
    {"sound_for_mes_ifset", kMesh,
     [](HOBJECT h, const char* line) {
         char variable[32];
         RestInto(line, "sound_for_mes_ifset", variable, sizeof variable);
         char file[ObjectSound::kFileBytes], unused[ObjectSound::kVariableBytes];
         float range = 0;
         // The setter takes file, range and variable together, so the first two are read back to
         // survive. The old variable lands in a buffer that is then ignored, as the line replaces
         // it.
         Engine.GetObjectSound(h, file, sizeof file, &range, unused, sizeof unused);
         Engine.SetObjectSound(h, file, range, variable);
     }},
    {"bush_sound", kMesh,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float range = n.Length(1, "bush_sound");
         if (n.Refused()) return;
         char file[256];
         WordInto(line, 2, "bush_sound", file, sizeof file, true);
         Engine.SetBushSound(h, file, range);
     }},
    // A land mine is a laser tripwire: its beam is switched on with it.
    {"land_mine", kMesh,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const bool mine = n.Switch(1, "land_mine");
         if (n.Refused()) return;
         Engine.SetLandMine(h, mine);
     }},
    {"green_point", kMesh,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const bool on = n.Switch(1, "green_point");
         if (!n.Refused()) Engine.SetGreenPoint(h, on);
     }},
    {"red_point", kMesh,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const bool on = n.Switch(1, "red_point");
         if (!n.Refused()) Engine.SetRedPoint(h, on);
     }},
    {"mesh_link_by_socket", kMesh,
     [](HOBJECT h, const char* line) { LinkBySocket(h, line, 1000, "szObjectName", "szSocketName"); }},
    {"mesh_lightmap_texture", kMesh,
     [](HOBJECT h, const char* line) {
         char name[ObjectSlot::kFileBytes];
         RestInto(line, "mesh_lightmap_texture", name, sizeof name, true);
         Engine.SetLightmapTexture(h, name);
     }},
    {"skinmesh_sound_range_and_filename", kSkin,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float newRange = n.Length(1, "skinmesh_sound_range_and_filename");
         if (n.Refused()) return;
         char file[255], oldFile[ObjectSound::kFileBytes], variable[ObjectSound::kVariableBytes];
         float range = 0;
         Engine.GetObjectSound(h, oldFile, sizeof oldFile, &range, variable, sizeof variable);
         // This must follow GetObjectSound, which writes the old range into the same variable. The
         // new range was read into newRange earlier so that a refused line could leave before
         // anything else happened. Of the old sound just the condition variable is kept.
         range = newRange;
         WordInto(line, 2, "skinmesh_sound_filename", file, sizeof file, true);
         Engine.SetObjectSound(h, file, range, variable);
     }},
    {"skinmesh_sound_ifset", kSkin,
     [](HOBJECT h, const char* line) {
         char variable[63], file[ObjectSound::kFileBytes], unused[ObjectSound::kVariableBytes];
         // One word is taken here, where the mesh key "sound_for_mes_ifset" takes the rest of the
         // line. File and range are read back below for the same reason as there.
         WordInto(line, 1, "skinmesh_sound_ifset", variable, sizeof variable);
         float range = 0;
         Engine.GetObjectSound(h, file, sizeof file, &range, unused, sizeof unused);
         Engine.SetObjectSound(h, file, range, variable);
     }},
    {"range", kLight | kProjector,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float range = n.Length(1, "range");
         if (!n.Refused()) Engine.SetLightRange(h, range);
     }},
    {"power", kLight | kProjector,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float power = n.Real(1, -kFactorReach, kFactorReach, "power");
         if (!n.Refused()) Engine.SetLightPower(h, power);
     }},
    {"diffuse", kLight,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float rgb[3] = {n.Real(1, -kFactorReach, kFactorReach, "diffuse"),
                               n.Real(2, -kFactorReach, kFactorReach, "diffuse"),
                               n.Real(3, -kFactorReach, kFactorReach, "diffuse")};
         if (!n.Refused()) Engine.SetLightDiffuse(h, rgb);
     }},
    {"sprite_options", kLight, [](HOBJECT h, const char* line) { SpriteOptions(h, line, 0); }},
    {"sprite_name", kLight, [](HOBJECT h, const char* line) { SpriteName(h, line, 0); }},
    {"sprite_visible_distance", kLight,
     [](HOBJECT h, const char* line) {
         auto* light = static_cast<ELight*>(h->pObject);
         if (!light) return;
         LineNumbers n(line);
         const float distance = n.Length(1, "sprite_visible_distance");
         if (n.Refused()) return;
         bool on = false, flag = false;
         float width = 0, height = 0;
         // The counterpart of SpriteOptions for the first sprite: everything but the distance is
         // read back, and the distance is passed as null because the line has just supplied it.
         light->GetSpriteProps(&on, nullptr, 0, &width, &height, &flag, nullptr, 0);
         light->SetSpriteProps(on, nullptr, width, height, flag, distance, 0);
     }},
    {"sprite2_options", kLight, [](HOBJECT h, const char* line) { SpriteOptions(h, line, 1); }},
    {"sprite2_name", kLight, [](HOBJECT h, const char* line) { SpriteName(h, line, 1); }},
    {"light_link_by_socket", kLight,
     [](HOBJECT h, const char* line) {
         LinkBySocket(h, line, 32, "light_link_by_socket_ObjectName", "light_link_by_socket_SocketName");
     }},
    {"cone", kProjector,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float degrees = n.Real(1, 0.0, kWidestCone, "cone");
         if (n.Refused()) return;
         // The cone is kept twice, in degrees for the projector and in radians for the light.
         // "cone 90" stores 90 in the one and half of kPi in the other; changing just one would
         // let them drift apart.
         Engine.SetProjectorConeDegrees(h, degrees);
         Engine.SetLightCone(h, degrees * kDegrees);
     }},
    {"shadow_map_size", kProjector,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         // The bounds of 0 to INT32_MAX make the narrowing to int lossless.
         const int size = int(n.Whole(1, 0, INT32_MAX, "shadow_map_size"));
         if (!n.Refused()) Engine.SetProjectorShadowMapSize(h, size);
     }},
    {"texture_for_projector", kProjector,
     [](HOBJECT h, const char* line) {
         // The projector holds 255 characters: a longer name is refused, not cut.
         char name[EProjector::kTextureBytes];
         RestInto(line, "texture_for_projector", name, sizeof name, true);
         Engine.SetProjectorTexture(h, name);
     }},
    {"surface_distance", kProjector,
     [](HOBJECT h, const char* line) {
         LineNumbers n(line);
         const float distance = n.Length(1, "surface_distance");
         if (!n.Refused()) Engine.SetSurfaceDistance(h, distance);
     }},
};

// The legacy action suffixes: "mesh_action_S" in a mesh block and
// "light_action_S" in a light block stand for "action_S".
constexpr const char* kMeshActionSuffixes[] = {
    "general_opt", "ifset", "default_set", "default_unset", "dest_set", "dest_unset", "moving", "rotation",
    "give_action_to___mesh", "give_action_to___delay", "sounds_activate", "sounds_deactivate", "sounds_range",
    "camera_position_mesh", "switch_moving_on_action", "can_be_held_up", "target_mesh_name", "set_if_pickedup",
    "set_if_ontarget", "respawn_character_name", "respawn_character_phase0", "respawn_character_phase1", "general_2",
    "respawn_params", "general_3", "take_health_away", "display_objective", "kill_object", "remove_objective",
    "display_hint", "push_object", "push_obj_force", "kill_delay", "set_phase_for", "phase_name",
    "teleport_player_here", "allow_passing_blockers", "forbid_passing_blockers", "action_if_not_set",
    "activate_ai_action", "play_music", "rotation_acceleration", "start_world", "emit_bullet_hit_effects",
    "shake_screen", "run_script", "console_print",
};
// Guards the list against a lost comma: C++ joins neighbouring string literals, so "ifset"
// "default_set" would silently become one suffix and the count 46. Adding or removing a suffix
// means changing this number too.
static_assert(std::size(kMeshActionSuffixes) == 47);

// Not a copy of the mesh list: "switch_light" is found just here, while the respawn, music, script
// and shake suffixes belong to meshes alone. "light_action_run_script" is thus not taken as a
// legacy key.
constexpr const char* kLightActionSuffixes[] = {
    "general_opt", "ifset", "default_set", "default_unset", "dest_set", "dest_unset", "moving", "rotation",
    "give_action_to___mesh", "give_action_to___delay", "sounds_activate", "sounds_deactivate", "sounds_range",
    "camera_position_mesh", "switch_moving_on_action", "can_be_held_up", "target_mesh_name", "set_if_pickedup",
    "set_if_ontarget", "general_2", "general_3", "take_health_away", "display_objective", "kill_object",
    "remove_objective", "display_hint", "push_object", "push_obj_force", "switch_light", "kill_delay",
    "set_phase_for", "phase_name", "teleport_player_here", "allow_passing_blockers", "forbid_passing_blockers",
    "action_if_not_set", "activate_ai_action", "console_print",
};
static_assert(std::size(kLightActionSuffixes) == 38);

// When key is prefix + one of the suffixes, the action key it stands for.
bool LegacyActionKey(const char* key, const char* prefix, std::span<const char* const> suffixes, char* out,
                     size_t capacity) {
    const size_t n = std::strlen(prefix);
    // The key must have at least one character beyond the prefix; this also keeps key + n below
    // inside the string.
    if (std::strlen(key) <= n) return false;
    char head[32];
    // Copies the first n characters and a closing zero, so the prefix can be compared without
    // regard to case. For "MESH_ACTION_Ifset" n is 12, head becomes "MESH_ACTION_", and key + 12
    // is "Ifset", which matches "ifset" and gives "action_ifset".
    CopyText(head, n + 1 < sizeof head ? n + 1 : sizeof head, key);
    if (CompareNoCase(head, prefix) != 0) return false;
    for (const char* suffix : suffixes) {
        if (CompareNoCase(key + n, suffix) != 0) continue;
        // The one suffix whose name differs in the new spelling: "mesh_action_target_mesh_name"
        // stands for "action_target_name".
        const bool target = CompareNoCase(suffix, "target_mesh_name") == 0;
        std::snprintf(out, capacity, "action_%s", target ? "target_name" : suffix);
        return true;
    }
    return false;
}

}  // namespace

// True means that the key is one of the common ones, not that something changed: a refused number
// or the lack of a current object also gives true.
bool EWorldMgr::HandleCommonKey(const char* key, const char* line, LoadState& st) {
    HOBJECT h = st.current;
    if (CompareNoCase(key, "set_fx") == 0) {
        // The current object may be null here, as the test for it comes further down; ReadObjectFX
        // makes that test itself.
        ReadObjectFX(line, h);
        return true;
    }
    const bool ambient = CompareNoCase(key, "ambient_light_idx") == 0;
    const bool fog = CompareNoCase(key, "fog_idx") == 0;
    const bool disappear = CompareNoCase(key, "disappear_range") == 0;
    const bool link = CompareNoCase(key, "link_by_socket") == 0;
    const bool blinking = CompareNoCase(key, "blinking1") == 0;
    // Unknown keys are turned down before the object is looked at, so the answer depends on the
    // key alone, whether or not an object is current.
    if (!ambient && !fog && !disappear && !link && !blinking) return false;
    if (!h) return true;
    if (link) {
        LinkBySocket(h, line, 1000, "szObjectName", "szSocketName");
        return true;
    }
    LineNumbers n(line);
    if (ambient || fog) {
        // Two keys share this read, so the key itself serves as the label. The range 0 to 3 also
        // makes the cast to unsigned lossless.
        const uint32_t index = uint32_t(n.Whole(1, 0, kLastWorldIndex, key));
        if (n.Refused()) return true;
        if (ambient) Engine.SetAmbientLightIdx(h, index);
        else Engine.SetFogIdx(h, index);
    }
    if (disappear) {
        const float range = n.Length(1, "disappear_range");
        if (!n.Refused()) Engine.SetDisappearRange(h, range);
    }
    if (blinking) {
        // A fresh record: on, then the six values in line order; missing ones are 0.
        LightBlinking b;
        b.SetOn(n.Switch(1, "blinking1"));
        // Word 1 is the switch, so value i comes from word 2 + i: the first from word 2, the sixth
        // from word 7.
        for (int i = 0; i < LightBlinking::kValues; ++i) b.Set(LightBlinking::Value(i), n.Any(2 + i, "blinking1"));
        if (!n.Refused()) Engine.SetLightBlinking(h, &b);
    }
    return true;
}

// Needs a current object, since its type is read at once. The line passes through the attribute
// table, then for meshes the rigid-body and path records, then the legacy spellings, and last the
// parameter blocks. A key that none of them knows is passed over silently.
void EWorldMgr::HandleObjectKey(const char* key, const char* line, LoadState& st) {
    HOBJECT h = st.current;
    const int32_t type = h->m_nType;
    const uint8_t bit = TypeBit(type);
    for (const ObjectKey& k : kObjectKeys) {
        // Both the type and the name must fit: "range" has the types 12, so on a mesh (bit 1) it
        // is skipped. The first fit ends the search, so a second row with the same key and type
        // would never run. The break leaves just the loop; the line still goes on to the steps
        // below.
        if ((k.types & bit) && CompareNoCase(k.key, key) == 0) {
            k.apply(h, line);
            break;
        }
    }
    if (type == OT_MESH) {
        ChangeMeshRecord<RigidBodyPhysicsParams>(h, line, worldparams::RigidBodyKeys(), &EEngine::GetRigidBodyParams,
                                                 &EEngine::SetRigidBodyParams);
        ChangeMeshRecord<path_generation>(h, line, worldparams::PathGenerationKeys(), &EEngine::GetPathGeneration,
                                          &EEngine::SetPathGeneration);
    }
    // A legacy line has been dealt with in full, so the parameter blocks aren't tried on it.
    if (HandleLegacyKey(key, line, st)) return;

    // The parameter blocks: every type reads action, death and Bezier lines;
    // meshes and skinned meshes also light control.
    ReadBezierMoving(line, h);
    // Each of these readers looks the line's first word up in its own table and does nothing when
    // it isn't there, so they can all be called without first sorting out whose key it is.
    ReadActionParams(line, h);
    ReadDeathParams(line, h);
    if (type == OT_MESH || type == OT_SKINMESH) ReadLightControlParams(line, h);
}

// True means that the key was a legacy spelling and is finished with, even if its value was
// refused. False sends the line on to the parameter blocks.
bool EWorldMgr::HandleLegacyKey(const char* key, const char* line, LoadState& st) {
    HOBJECT h = st.current;
    const int32_t type = h->m_nType;
    // The longest result is "action_respawn_character_phase0", 31 characters, so 96 bytes leave
    // ample room.
    char actionKey[96];
    const bool mesh = type == OT_MESH, light = type == OT_LIGHT;
    if ((mesh && LegacyActionKey(key, "mesh_action_", kMeshActionSuffixes, actionKey, sizeof actionKey)) ||
        (light && LegacyActionKey(key, "light_action_", kLightActionSuffixes, actionKey, sizeof actionKey))) {
        const worldparams::Key* row = worldparams::FindKey(worldparams::ActionKeys(), actionKey);
        // A known suffix without a row in the action table is still a legacy key: it is consumed
        // and changes nothing.
        if (!row) return true;
        const char* label = nullptr;
        if (light && CompareNoCase(actionKey, "action_sounds_activate") == 0) label = "light_sound_activate";
        if (light && CompareNoCase(actionKey, "action_sounds_deactivate") == 0) label = "light_sound_deactivate";
        // The row is passed in because the line still begins with the old spelling, which a lookup
        // by first word would not match to the translated key. The label stays null except for the
        // two light sound keys.
        worldload::ChangeRecord(h, *row, line, &EEngine::GetActionParams, &EEngine::SetActionParams, label);
        return true;
    }
    if (!mesh) return false;
    if (CompareNoCase(key, "mesh_light_control_params") == 0) {
        // The row is chosen by its place in the table, 0 here and 1 for the light line below.
        // Reordering LightControlKeys() would make these legacy keys write other fields.
        worldload::ChangeRecord(h, worldparams::LightControlKeys()[0], line, &EEngine::GetLightControlParams,
                                &EEngine::SetLightControlParams);
        return true;
    }
    if (CompareNoCase(key, "mesh_light_control2_light") == 0) {
        LineNumbers n(line);
        // Read with the widest bounds on purpose: a number that is readable but no valid light
        // gets past Refused() and reaches the console message below. The value serves for this
        // check alone; ChangeRecord reads the line again.
        const int64_t light = n.Whole(1, worldparams::kLeastBits, worldparams::kMostBits, "mesh_light_control2_light");
        if (n.Refused()) return true;
        if (light < 0 || light >= LightControlParams::kLights) {
            Console.Print("ERROR: blad w pliku *.w, zly numer swiatla na mesha...");
            return true;
        }
        worldload::ChangeRecord(h, worldparams::LightControlKeys()[1], line, &EEngine::GetLightControlParams,
                                &EEngine::SetLightControlParams);
        return true;
    }
    static constexpr char kLightN[] = "mesh_light_control_light";
    const size_t n = sizeof kLightN - 1;
    // Exactly one digit from 0 to 6 may follow the 24 characters of the prefix.
    // "mesh_light_control_light3" has length 25 and means slot 3; "mesh_light_control_light10" is
    // too long and "mesh_light_control_light7" is out of range, so both fall through to false.
    if (std::strlen(key) == n + 1 && key[n] >= '0' && key[n] <= '6') {
        char head[sizeof kLightN];
        // head has room for the prefix and its closing zero, so the copy drops the digit and
        // leaves just the part to compare.
        CopyText(head, sizeof head, key);
        if (CompareNoCase(head, kLightN) != 0) return false;
        LightControlParams p = Engine.GetLightControlParams(h);
        // The rest of the line, spaces included, cut to what a slot holds.
        char* slot = p.names[key[n] - '0'];
        // Clears the whole slot first, so that a shorter name leaves no bytes of a longer old one
        // behind its closing zero.
        std::memset(slot, 0, LightControlParams::kNameBytes);
        CopyText(slot, LightControlParams::kNameBytes, RestAfterFirstWord(line));
        Engine.SetLightControlParams(h, &p);
        return true;
    }
    return false;
}
