// A world file ("worlds\*.w") as the engine's world switch reads it: object
// blocks with their attribute lines and parameter blocks, legacy spellings and
// the world-wide settings, the text keys expanded. Whatever the reader took
// must mean something: every object's position, scale, light and parameter
// records, and the world-wide settings, finite and within their ranges. The sample room's meshes
// are loaded once and kept, as the mesh manager keeps a mesh for every object
// that shows it, so that mesh blocks naming them make objects whose lines are
// then read.
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "engine/Env.h"
#include "objects/EEngineObject.h"
#include "render/ELensFlare.h"
#include "render/ERenderer.h"
#include "render/VisBlockers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/TempTree.h"
#include "world/EWorldMgr.h"
#include "world/WorldParams.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The meshes of the sample world, named as it names them, and a visibility
// blocker (a crate under the blocker's name).
struct KeptMesh {
    const char* name;
    const char* sample;   // its file in the sample data tree
};
constexpr KeptMesh kKeptMeshes[] = {
    {"meshes\\testroom\\floor.x", "meshes/testroom/floor.x"},
    {"meshes\\testroom\\walls.x", "meshes/testroom/walls.x"},
    {"meshes\\testroom\\ceiling.x", "meshes/testroom/ceiling.x"},
    {"meshes\\testroom\\crate.x", "meshes/testroom/crate.x"},
    {"meshes\\testroom\\ramp.x", "meshes/testroom/ramp.x"},
    {"meshes\\testroom\\steps.x", "meshes/testroom/steps.x"},
    {"meshes\\testroom\\door.x", "meshes/testroom/door.x"},
    {"meshes\\testroom\\klamka.x", "meshes/testroom/klamka.x"},
    {"meshes\\testroom\\plate.x", "meshes/testroom/plate.x"},
    {"meshes\\testroom\\corridor.x", "meshes/testroom/corridor.x"},
    {"meshes\\testroom\\gamestartpoint.x", "meshes/testroom/gamestartpoint.x"},
    {"meshes\\testroom\\barrel.x", "meshes/testroom/barrel.x"},
    {"meshes\\testroom\\ball.x", "meshes/testroom/ball.x"},
    {"meshes\\testroom\\bracket.x", "meshes/testroom/bracket.x"},
    {"meshes\\testroom\\hook.x", "meshes/testroom/hook.x"},
    {"meshes\\testroom\\lamp.x", "meshes/testroom/lamp.x"},
    {"meshes\\testroom\\visibility_blocker.x", "meshes/testroom/crate.x"},
};

bool Kept(const strmesh* record) {
    for (const KeptMesh& kept : kKeptMeshes)
        if (MeshMgr.FindMesh(kept.name) == record) return true;
    return false;
}

// What the sample room's bodies are built from and joined by: the prefabs of
// their shapes and the sockets of their meshes; and the door's sockets, where
// its action puts its handle.
constexpr const char* kBodyFiles[] = {
    "prefabs/special/rigidbody_box.x", "prefabs/special/rigidbody_cylinder.x", "prefabs/special/rigidbody_sphere.x",
    "prefabs/object_physics/bracket_object_physics.x", "scripts/mesh_sockets/testroom_crate.txt",
    "scripts/mesh_sockets/testroom_hook.txt", "scripts/mesh_sockets/testroom_lamp.txt",
    "scripts/mesh_sockets/door.txt",
};

bool LoadKeptMeshes(const fuzz::Input& input) {
    for (const char* file : kBodyFiles) input.CopyFromSampleData(file);
    for (const KeptMesh& kept : kKeptMeshes) {
        const std::string bytes = test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + kept.sample);
        std::string relative = kept.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        input.Write(relative, bytes);
        if (bytes.empty() || MeshMgr.AddMesh(kept.name) < 0) {
            std::fprintf(stderr, "fuzz: the sample mesh %s does not load\n", kept.sample);
            std::abort();
        }
    }
    return true;
}

// What a world leaves behind goes, except the kept meshes: the objects, the
// textures their meshes asked for, the world-wide settings, and any mesh an
// input made load (one whose file is the world file itself, say).
void LeaveWorld() {
    Engine.Reset();
    EngineObject.Reset();
    for (int i = 0; i < EMeshMgr::kMaxMeshes; ++i)
        if (strmesh* record = MeshMgr.GetMesh(i); record && !Kept(record)) MeshMgr.DeleteMesh(record);
    Renderer.DeleteAllTextures();
    Env.Reset();
    Camera.Reset();
    VisBlockers.Clear();
    LensFlare.Reset();
    WorldMgr.Reset();
    GameSettings.SetDefaults();
}

// --- what a world may hold ---

constexpr double kReach = plat::meaning::kWorldReach;

void Real(const char* record, const char* what, double value, double lo, double hi) {
    if (!fuzz::Within(value, lo, hi))
        fuzz::Implausible(std::string(record) + ": " + what + " = " + std::to_string(value));
}

void PlausibleVector(const char* record, const char* what, const Vec3& v, double reach) {
    Real(record, what, v.x, -reach, reach);
    Real(record, what, v.y, -reach, reach);
    Real(record, what, v.z, -reach, reach);
}

// Every real of a parameter record, by the rows the reader takes it with.
void PlausibleRecord(const char* record, std::span<const worldparams::Key> family, const void* bytes) {
    for (const worldparams::Key& row : family)
        for (const worldparams::Arg& a : row.args) {
            if (a.form == worldparams::Form::None) break;
            if (a.form != worldparams::Form::Real) continue;
            float v = 0;
            std::memcpy(&v, static_cast<const uint8_t*>(bytes) + a.offset, sizeof v);
            const bool nonNegative = a.span != worldparams::Span::Any;
            const double hi = a.span == worldparams::Span::Seconds ? plat::meaning::kDaySeconds : kReach;
            Real(record, row.key, v, nonNegative ? 0.0 : -kReach, hi);
        }
}

void PlausibleObject(HOBJECT h) {
    PlausibleVector("object", "position", h->m_vPosition, kReach);
    Real("object", "disappear range", h->m_fDisappearRange, 0, kReach);
    Real("object", "range", h->m_fRange, 0, kReach);
    Real("object", "power", h->m_fPower, -kReach, kReach);
    PlausibleVector("object", "diffuse", h->m_vDiffuse, kReach);
    float x = 0, y = 0, z = 0;
    Engine.GetObjectScale(h, &x, &y, &z);
    PlausibleVector("object", "scale", Vec3{x, y, z}, kReach);
    if (h->m_nType == OT_PROJECTOR) Real("projector", "cone", Engine.GetProjectorConeDegrees(h), 0, 360);
    const ActionParams action = Engine.GetActionParams(h);
    PlausibleRecord("action parameters", worldparams::ActionKeys(), &action);
    const DeathParams death = Engine.GetDeathParams(h);
    PlausibleRecord("death parameters", worldparams::DeathKeys(), &death);
    if (h->m_nType == OT_MESH) {
        RigidBodyPhysicsParams body;
        Engine.GetRigidBodyParams(h, &body);
        PlausibleRecord("rigid body", worldparams::RigidBodyKeys(), &body);
        path_generation generation;
        Engine.GetPathGeneration(h, &generation);
        PlausibleRecord("path generation", worldparams::PathGenerationKeys(), &generation);
        if (generation.maxPlaces < 0) fuzz::Implausible("path generation: negative count of places");
    }
    worldparams::BezierSettings b;
    bool enabled = false, timed = false, starts = true, stored = false, passes = true;
    char node[sizeof b.startNode] = "";
    Engine.GetBezierMoving(h, &enabled, node, int(sizeof node), &b.laps, &b.storedValue, &timed, &b.lapPeriod, &starts,
                           &stored, &passes, &b.lookAhead);
    PlausibleRecord("Bezier motion", worldparams::BezierKeys(), &b);
}

void PlausibleSettings() {
    for (int i = 0; i < 4; ++i) {
        float fogFar = 0, fogNear = 0;
        Env.GetFogFar(&fogFar, i);
        Env.GetFogNear(&fogNear, i);
        Real("fog", "far", fogFar, 0, kReach);
        Real("fog", "near", fogNear, 0, kReach);
    }
    float farZ = 0, power = 0, cone = 0, bloom = 0;
    Camera.GetFarZ(&farZ);
    Real("world", "farz", farZ, 0, kReach);
    Env.GetSkyLightPower(&power);
    Real("world", "sky light power", power, -kReach, kReach);
    Env.GetBloomParams(&cone, &bloom);
    Real("world", "bloom", cone, -kReach, kReach);
    Real("world", "bloom", bloom, -kReach, kReach);
    Vec3 direction;
    Env.GetSkyLightDirection(&direction);
    PlausibleVector("world", "sky light direction", direction, 2);
    for (float angle : WorldMgr.m_fSkyLightAngles) Real("world", "sky light angle", angle, -1e6, 1e6);
    for (float angle : WorldMgr.m_fLensFlareAngles) Real("world", "lens flare angle", angle, -1e6, 1e6);
}

void PlausibleWorld() {
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        // The world's own blocks; the sky mesh is parked far outside the world
        // on purpose.
        if (h->m_bUsed && h->m_bWorldObject) PlausibleObject(h);
    }
    PlausibleSettings();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    static const bool meshesLoaded = LoadKeptMeshes(input);
    (void)meshesLoaded;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("worlds/fuzz.w", data, size);
    TextKeys.Init();
    WorldMgr.LoadWorld("worlds\\fuzz.w");
    PlausibleWorld();
    TextKeys.Shutdown();
    LeaveWorld();
    return 0;
}
