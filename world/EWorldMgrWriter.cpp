// The world file writer: the engine's current world back into the text format
// the reader takes (one block per world object, meshes first, then skinned
// meshes, lights and projectors, then the world-wide settings), then its
// Bezier paths beside it.
#include "world/EWorldMgr.h"

#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ELight.h"
#include "engine/EMesh.h"
#include "engine/EProjector.h"
#include "engine/Env.h"
#include "platform/Files.h"
#include "render/ELensFlare.h"
#include "world/BezierMgr.h"
#include "world/WorldParams.h"

#include <string>

using worldparams::AppendFormat;

namespace {

// Where the player starts: the last mesh (in slot order) whose file name says
// it marks the start point.
struct StartPoint {
    bool found = false;
    Vec3 position{};
    float angles[3] = {};
};

bool IsWritten(HOBJECT h, int32_t type) {
    if (!h || !h->m_bUsed || h->m_nType != type || !h->m_bWorldObject) return false;
    uint32_t kind = 0;
    Engine.GetObjectKind(h, &kind);
    return (kind & KIND_NOT_WRITTEN) == 0;
}

// The test lowers the mesh's file name in place, so every mesh reaches the
// file under its name in small letters.
bool IsStartPointMesh(HOBJECT h) {
    ToLowerPolish(h->m_szFileName);
    return ContainsNoCase(h->m_szFileName, "gamestartpoint");
}

// The flag word as the file keeps it: a hidden object that is invisible in
// the editor is written shown and not frozen, since its hiding belongs to the
// editor's view, not to the world.
uint32_t WrittenFlags(HOBJECT h) {
    uint32_t flags = 0, kind = 0;
    Engine.GetObjectFlags(h, &flags);
    Engine.GetObjectKind(h, &kind);
    if ((kind & KIND_INVISIBLE_IN_EDITOR) && !(flags & OF_VISIBLE)) flags = (flags | OF_VISIBLE) & ~OF_FROZEN;
    return flags;
}

void WriteIdentity(std::string& out, HOBJECT h) {
    AppendFormat(out, "name %s\n", h->m_szName);
    uint32_t time = 0, random = 0, index = 0;
    Engine.GetObjectPesel(h, &time, &random, &index);
    AppendFormat(out, "pesel %u %u %u\n", time, random, index);
    Vec3 p{};
    Engine.GetObjectPosition(h, &p);
    AppendFormat(out, "xpos %f\nypos %f\nzpos %f\n", double(p.x), double(p.y), double(p.z));
}

// The angles the loader kept, not the current orientation: an object turned
// since is written as it was loaded.
void WriteRotationAngles(std::string& out, HOBJECT h) {
    float degrees[3] = {};
    Engine.GetObjectRotationAngles(h, degrees);
    AppendFormat(out, "rotation_angles %f %f %f\n", double(degrees[0]), double(degrees[1]), double(degrees[2]));
}

void WriteDisappearRange(std::string& out, HOBJECT h) {
    float range = 0;
    Engine.GetDisappearRange(h, &range);
    AppendFormat(out, "disappear_range %f\n", double(range));
}

// Scale, flags, kind switches and flag2 of a mesh or skinned mesh, then its
// disappear range.
void WriteShapeAndFlags(std::string& out, HOBJECT h) {
    float x = 0, y = 0, z = 0;
    Engine.GetObjectScale(h, &x, &y, &z);
    AppendFormat(out, "scaling_axis %f %f %f\n", double(x), double(y), double(z));
    uint32_t kind = 0, flags2 = 0;
    Engine.GetObjectKind(h, &kind);
    Engine.GetObjectFlags2(h, &flags2);
    AppendFormat(out, "flags %u\n", WrittenFlags(h));
    AppendFormat(out, "invisible_in_game %d\n", (kind & KIND_INVISIBLE_IN_GAME) ? 1 : 0);
    AppendFormat(out, "invisible_in_edytor %d\n", (kind & KIND_INVISIBLE_IN_EDITOR) ? 1 : 0);
    AppendFormat(out, "flag2 %u\n", flags2);
    WriteDisappearRange(out, h);
}

// Flags as they stand (lights and projectors), flag2, range and power.
void WriteLightValues(std::string& out, HOBJECT h) {
    uint32_t flags = 0, flags2 = 0;
    Engine.GetObjectFlags(h, &flags);
    Engine.GetObjectFlags2(h, &flags2);
    float range = 0, power = 0;
    Engine.GetLightRange(h, &range);
    Engine.GetLightPower(h, &power);
    AppendFormat(out, "flags %u\nflag2 %u\nrange %f\npower %f\n", flags, flags2, double(range), double(power));
}

void WriteSocketLink(std::string& out, HOBJECT h) {
    bool linked = false;
    char object[ObjectSlot::kNameBytes] = "", socket[ObjectSlot::kNameBytes] = "";
    if (h->pPendingLinkObject) {
        // Read before the world was entered, the link still waits for its
        // parent: it is written as it will be made.
        linked = true;
        CopyText(object, sizeof object, h->pPendingLinkObject);
        CopyText(socket, sizeof socket, h->pPendingLinkSocket ? h->pPendingLinkSocket : "");
    } else {
        Engine.GetObjectSocketLink(h, &linked, object, sizeof object, socket, sizeof socket);
    }
    AppendFormat(out, "link_by_socket %d %s %s\n", linked ? 1 : 0, object, socket);
}

void WriteBlinking(std::string& out, HOBJECT h) {
    const LightBlinking* b = h->pLightBlinking;
    if (!b) return;
    AppendFormat(out, "blinking1 %d", b->On() ? 1 : 0);
    for (int v = LightBlinking::kLow; v <= LightBlinking::kPeriodRandom; ++v)
        AppendFormat(out, " %f", double(b->Get(LightBlinking::Value(v))));
    out += '\n';
}

// The rigid-body lines in the order the file has always had them, each with
// its key's fields; the no-collision list writes every entry that holds a
// name, with its index, so a list with a gap keeps its later entries.
void WriteRigidBody(std::string& out, HOBJECT h) {
    static constexpr const char* kOrder[] = {
        "rigid_body_physics_general",
        "rigid_body_physics_react_after_bullet_hit",
        "rigid_body_physics_react_after_explosion",
        "rigid_body_physics_friction_coef",
        "rigid_body_physics_joint_general",
        "rigid_body_physics_joint_my_socket",
        "rigid_body_physics_joint_to_object",
        "rigid_body_physics_joint_object_socket",
        "rigid_body_physics_give_action_to",
        "rigid_body_physics_sound_filename",
        "rigid_body_physics_sound_params",
        "rigid_body_physics_silence_between_sounds",
        "rigid_body_physics_collision_sound",
        "rigid_body_physics_disable_all_collisions",
        "rigid_body_physics_not_important",
        "rigid_body_physics_construction_prefab_filename",
        "rigid_body_physics_disable_collision_with_list",
    };
    RigidBodyPhysicsParams params;
    Engine.GetRigidBodyParams(h, &params);
    for (const char* key : kOrder)
        if (const worldparams::Key* row = worldparams::FindKey(worldparams::RigidBodyKeys(), key))
            worldparams::WriteLine(out, *row, &params);
}

// The object's sound, when it has one: range and file, then the variable it
// waits for. The variable line comes even when empty: it reads back as none.
void WriteObjectSound(std::string& out, HOBJECT h, const char* soundKey, const char* variableKey) {
    char file[ObjectSound::kFileBytes] = "", variable[ObjectSound::kVariableBytes] = "";
    float range = 0;
    Engine.GetObjectSound(h, file, sizeof file, &range, variable, sizeof variable);
    if (!file[0]) return;
    AppendFormat(out, "%s %f %s\n", soundKey, double(range), file);
    AppendFormat(out, "%s %s\n", variableKey, variable);
}

void WriteMesh(EWorldMgr& mgr, std::string& out, HOBJECT h) {
    AppendFormat(out, "\nmesh %s\n", h->m_szFileName);
    WriteIdentity(out, h);
    WriteRotationAngles(out, h);
    WriteShapeAndFlags(out, h);
    mgr.WriteBezierMoving(out, h);

    WriteObjectSound(out, h, "sound_for_mesh", "sound_for_mes_ifset");
    char bush[EMesh::kMaxName + 1] = "";
    float bushRange = 0;
    Engine.GetBushSound(h, bush, sizeof bush, &bushRange);
    if (bush[0]) AppendFormat(out, "bush_sound %f %s\n", double(bushRange), bush);

    int ambient = 0, fog = 0;
    Engine.GetAmbientLightIdx(h, &ambient);
    Engine.GetFogIdx(h, &fog);
    AppendFormat(out, "ambient_light_idx %d\nfog_idx %d\n", ambient, fog);

    mgr.WriteObjectFX(out, h);
    mgr.WriteActionParams(out, h);
    mgr.WriteDeathParams(out, h);
    mgr.WriteLightControlParams(out, h);
    WriteSocketLink(out, h);
    WriteRigidBody(out, h);

    path_generation paths;
    Engine.GetPathGeneration(h, &paths);
    worldparams::WriteLine(out, worldparams::PathGenerationKeys()[0], &paths);
    AppendFormat(out, "mesh_lightmap_texture %s\n", Engine.GetLightmapTexture(h));
    AppendFormat(out, "land_mine %d\ngreen_point %d\nred_point %d\n", h->m_bLandMine ? 1 : 0, h->m_bGreenPoint ? 1 : 0,
                 h->m_bRedPoint ? 1 : 0);
}

void WriteSkinMesh(EWorldMgr& mgr, std::string& out, HOBJECT h) {
    AppendFormat(out, "\nskinmesh %s\n", h->m_szFileName);
    WriteIdentity(out, h);
    WriteRotationAngles(out, h);
    // With its disappear range, or the world read back would lose it.
    WriteShapeAndFlags(out, h);
    WriteSocketLink(out, h);

    WriteObjectSound(out, h, "skinmesh_sound_range_and_filename", "skinmesh_sound_ifset");
    mgr.WriteObjectFX(out, h);
    mgr.WriteBezierMoving(out, h);
    mgr.WriteActionParams(out, h);
    mgr.WriteDeathParams(out, h);
    mgr.WriteLightControlParams(out, h);
}

void WriteCorona(std::string& out, HOBJECT h) {
    const auto* light = static_cast<const ELight*>(h->pObject);
    for (int index = 0; index < 2; ++index) {
        bool on = false, flag = false;
        float width = 0, height = 0, distance = 0;
        char name[ELight::kSpriteNameBytes] = "";
        if (light) light->GetSpriteProps(&on, name, sizeof name, &width, &height, &flag, &distance, index);
        if (index == 0) {
            AppendFormat(out, "sprite_options %d %f %f %d\n", on ? 1 : 0, double(width), double(height), flag ? 1 : 0);
            AppendFormat(out, "sprite_visible_distance %f\nsprite_name %s\n", double(distance), name);
        } else {
            AppendFormat(out, "sprite2_options %d %f %f %d %f\n", on ? 1 : 0, double(width), double(height),
                         flag ? 1 : 0, double(distance));
            AppendFormat(out, "sprite2_name %s\n", name);
        }
    }
}

void WriteLight(EWorldMgr& mgr, std::string& out, HOBJECT h) {
    out += "\nlight\n";
    WriteIdentity(out, h);
    WriteLightValues(out, h);
    WriteDisappearRange(out, h);
    float rgb[3] = {};
    Engine.GetLightDiffuse(h, rgb);
    AppendFormat(out, "diffuse %f %f %f\n", double(rgb[0]), double(rgb[1]), double(rgb[2]));
    mgr.WriteBezierMoving(out, h);
    WriteCorona(out, h);
    mgr.WriteObjectFX(out, h);
    mgr.WriteActionParams(out, h);
    mgr.WriteDeathParams(out, h);
    WriteSocketLink(out, h);
    WriteBlinking(out, h);
}

void WriteProjector(EWorldMgr& mgr, std::string& out, HOBJECT h) {
    out += "\nprojector\n";
    WriteIdentity(out, h);
    WriteRotationAngles(out, h);
    WriteLightValues(out, h);
    AppendFormat(out, "cone %f\n", double(Engine.GetProjectorConeDegrees(h)));
    WriteDisappearRange(out, h);
    float surface = 0;
    Engine.GetSurfaceDistance(h, &surface);
    AppendFormat(out, "surface_distance %f\n", double(surface));
    AppendFormat(out, "shadow_map_size %d\n", Engine.GetProjectorShadowMapSize(h));
    char texture[EProjector::kTextureBytes] = "";
    Engine.GetProjectorTexture(h, texture, sizeof texture);
    AppendFormat(out, "texture_for_projector %s\n", texture);
    WriteSocketLink(out, h);
    mgr.WriteObjectFX(out, h);
    mgr.WriteBezierMoving(out, h);
    mgr.WriteActionParams(out, h);
    mgr.WriteDeathParams(out, h);
    WriteBlinking(out, h);
}

// Every world object, pass by pass in slot order. The start-point mesh is
// also written as a mesh: the reader takes no start-point line, and without
// the mesh a written world would lose where the players start.
void WriteObjects(EWorldMgr& mgr, std::string& out, StartPoint& start) {
    static constexpr int32_t kPasses[] = {OT_MESH, OT_SKINMESH, OT_LIGHT, OT_PROJECTOR};
    for (int32_t type : kPasses) {
        for (int i = 0; i < kMaxObjects; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (!IsWritten(h, type)) continue;
            switch (type) {
            case OT_MESH:
                if (IsStartPointMesh(h)) {
                    start.found = true;
                    Engine.GetObjectPosition(h, &start.position);
                    Engine.GetObjectRotationAngles(h, start.angles);
                }
                WriteMesh(mgr, out, h);
                break;
            case OT_SKINMESH: WriteSkinMesh(mgr, out, h); break;
            case OT_LIGHT: WriteLight(mgr, out, h); break;
            default: WriteProjector(mgr, out, h); break;
            }
        }
    }
}

void WriteWorldSettings(const EWorldMgr& mgr, std::string& out, const StartPoint& start, bool fogInGame,
                        Vec3 skyLightAngles, Vec3 lensFlareAngles, bool writeSkyMesh) {
    uint32_t colour = 0;
    out += '\n';
    for (int i = 0; i < 4; ++i) {
        Env.GetAmbientColor(&colour, i);
        AppendFormat(out, "global_ambient_light%d %u\n", i, colour);
    }
    AppendFormat(out, "fog_in_game %d\n", fogInGame ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        float fogFar = 0, fogNear = 0;
        Env.GetFogColor(&colour, i);
        Env.GetFogFar(&fogFar, i);
        Env.GetFogNear(&fogNear, i);
        AppendFormat(out, "fog%d %u %f %f\n", i, colour, double(fogFar), double(fogNear));
    }
    // Reading a fog colour also makes it the clear colour, so the world's own
    // clear colour comes after the fog lines, or it would read back as the
    // last fog's.
    Camera.GetBackgroundColor(&colour);
    AppendFormat(out, "background_color %u\n", colour);
    float farZ = 0;
    Camera.GetFarZ(&farZ);
    AppendFormat(out, "farz %f\n", double(farZ));
    if (start.found) {
        AppendFormat(out, "game_start_point_pos %f %f %f\n", double(start.position.x), double(start.position.y),
                     double(start.position.z));
        AppendFormat(out, "game_start_point_rot_angles %f %f %f\n", double(start.angles[0]), double(start.angles[1]),
                     double(start.angles[2]));
    }
    AppendFormat(out, "lensflare_script %s\n", LensFlare.m_szScriptName);
    AppendFormat(out, "use_sky_light %d\n", GameSettings.UseSkyLight ? 1 : 0);
    // A direction the world did not name is left out, so the copy keeps the
    // environment's own direction as the original did.
    if (mgr.m_bSkyLightDirectionGiven)
        AppendFormat(out, "sky_light_direction %f %f\n", double(skyLightAngles.x), double(skyLightAngles.y));
    if (mgr.m_bLensFlareDirectionGiven)
        AppendFormat(out, "lens_flare_direction %f %f\n", double(lensFlareAngles.x), double(lensFlareAngles.y));
    float power = 0, bloomCone = 0, bloomPower = 0;
    Env.GetSkyLightColor(&colour);
    Env.GetSkyLightPower(&power);
    Env.GetBloomParams(&bloomCone, &bloomPower);
    AppendFormat(out, "sky_light_color %u\nsky_light_power %f\nbloom_params %f %f\n", colour, double(power),
                 double(bloomCone), double(bloomPower));
    if (writeSkyMesh)
        if (const char* sky = Env.GetSkyMeshName()) AppendFormat(out, "sky_mesh %s\n", sky);
    int mapSize = 0, orthoSize = 0, distance = 0;
    float bias = 0;
    Env.GetSkyLightProjector(&mapSize, &orthoSize, &distance, &bias);
    AppendFormat(out, "sky_light_projector %d %d %d %f\n\n", mapSize, orthoSize, distance, double(bias));
}

}  // namespace

int EWorldMgr::SaveWorld(const char* path, bool fogInGame, Vec3 skyLightAngles, Vec3 lensFlareAngles,
                         bool writeSkyMesh) {
    if (!path || !*path) return 0;

    // The whole file is built in memory and then takes the world file's place
    // in one step, so a failed write leaves the old world as it was and no
    // temporary file behind.
    std::string text;
    StartPoint start;
    WriteObjects(*this, text, start);
    WriteWorldSettings(*this, text, start, fogInGame, skyLightAngles, lensFlareAngles, writeSkyMesh);
    if (!plat::WriteFileAtomic(path, text.data(), text.size())) {
        Console.PrintConcat2("SaveWorld: cannot write ", path);
        return 0;
    }
    const std::string paths = PathFileName(path);
    return BezierMgr.SaveNodes(paths.c_str());
}
