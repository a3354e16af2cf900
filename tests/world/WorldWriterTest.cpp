// The world file writer: a world read, written and read again has the same
// objects, records and world-wide values; written again it gives the same
// bytes. Then the writer's own rules: which objects it leaves out, the flag
// word it writes, the start point, the sound lines, the no-collision list,
// the case of stored names and a file that cannot be made.
#include "tests/world/WorldTestSupport.h"

#include "engine/EEngineSaveRecords.h"
#include "engine/ELight.h"
#include "engine/EProjector.h"
#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using worldtest::WorldTree;

namespace {

// --- what a world holds, taken as plain values ---

struct Corona {
    bool on = false, flag = false;
    float width = 0, height = 0, distance = 0;
    std::string name;
};

struct Bezier {
    bool enabled = false, flag = false, option1 = false, option2 = false, option3 = false;
    std::string startNode;
    int32_t laps = 0;
    float param1 = 0, param2 = 0, lookAhead = 0;
};

struct ObjectShot {
    int32_t type = 0;
    std::string file, name;
    PESEL pesel;
    Vec3 position{};
    float angles[3] = {}, scale[3] = {};
    uint32_t flags = 0, flags2 = 0, kind = 0;
    float disappear = 0;
    std::string soundFile, soundVariable, bushSound;
    float soundRange = 0, bushRange = 0;
    int ambient = 0, fog = 0;
    std::string fx;
    bool linked = false;
    std::string linkObject, linkSocket;
    bool hasAction = false, hasDeath = false, hasLightControl = false;
    // The records in their stored layouts: every field, pointers as zeros.
    std::vector<uint8_t> action, death, lightControl, rigidBody, blinking;
    Bezier bezier;
    path_generation paths;
    std::string lightmap;
    int landMine = 0, greenPoint = 0, redPoint = 0;
    float range = 0, power = 0, diffuse[3] = {};
    Corona corona[2];
    float cone = 0, surface = 0;
    int shadowMap = 0;
    std::string texture;
};

struct WorldShot {
    uint32_t background = 0, ambient[4] = {}, fogColour[4] = {}, skyColour = 0;
    float fogFar[4] = {}, fogNear[4] = {}, farZ = 0, skyPower = 0, bloom[2] = {}, bias = 0;
    bool fogOn = false, useSkyLight = false;
    std::string flare, skyMesh;
    Vec3 skyDirection{}, flareDirection{};
    int projector[3] = {};
    // What the reader remembered for the writer.
    bool fogInGame = false, skyMeshGiven = false;
    float skyAngles[3] = {}, flareAngles[3] = {};
};

template <class Record, class Write>
std::vector<uint8_t> Stored(const Record& record, Write write) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter out(bytes);
    EXPECT_TRUE(write(out, record));
    return bytes;
}

ObjectShot Take(HOBJECT h) {
    ObjectShot s;
    s.type = h->m_nType;
    s.file = h->m_szFileName;
    s.name = h->m_szName;
    s.pesel = h->m_Pesel;
    Engine.GetObjectPosition(h, &s.position);
    Engine.GetObjectRotationAngles(h, s.angles);
    Engine.GetObjectScale(h, &s.scale[0], &s.scale[1], &s.scale[2]);
    Engine.GetObjectFlags(h, &s.flags);
    Engine.GetObjectFlags2(h, &s.flags2);
    Engine.GetObjectKind(h, &s.kind);
    Engine.GetDisappearRange(h, &s.disappear);

    char file[ObjectSound::kFileBytes] = "", variable[ObjectSound::kVariableBytes] = "";
    Engine.GetObjectSound(h, file, sizeof file, &s.soundRange, variable, sizeof variable);
    s.soundFile = file;
    s.soundVariable = variable;
    char bush[EMesh::kMaxName + 1] = "";
    Engine.GetBushSound(h, bush, sizeof bush, &s.bushRange);
    s.bushSound = bush;
    Engine.GetAmbientLightIdx(h, &s.ambient);
    Engine.GetFogIdx(h, &s.fog);
    s.fx = Engine.GetObjectFX(h) ? Engine.GetObjectFX(h) : "";

    // A link read before the world is entered waits for its parent.
    if (h->pPendingLinkObject) {
        s.linked = true;
        s.linkObject = h->pPendingLinkObject;
        s.linkSocket = h->pPendingLinkSocket ? h->pPendingLinkSocket : "";
    } else {
        char object[ObjectSlot::kNameBytes] = "", socket[ObjectSlot::kNameBytes] = "";
        Engine.GetObjectSocketLink(h, &s.linked, object, sizeof object, socket, sizeof socket);
        s.linkObject = object;
        s.linkSocket = socket;
    }

    s.hasAction = h->pActionParams != nullptr;
    s.hasDeath = h->pDeathParams != nullptr;
    s.hasLightControl = h->pLightControlParams != nullptr;
    s.action = Stored(Engine.GetActionParams(h), engine_save::WriteActionParams);
    s.death = Stored(Engine.GetDeathParams(h), engine_save::WriteDeathParams);
    s.lightControl = Stored(Engine.GetLightControlParams(h), engine_save::WriteLightControlParams);
    RigidBodyPhysicsParams body;
    Engine.GetRigidBodyParams(h, &body);
    s.rigidBody.resize(RigidBodyPhysicsParams::kBytes);
    body.ToBytes(s.rigidBody.data());
    if (h->pLightBlinking) s.blinking = Stored(*h->pLightBlinking, engine_save::WriteLightBlinking);

    char node[132] = "";
    Bezier& b = s.bezier;
    Engine.GetBezierMoving(h, &b.enabled, node, sizeof node, &b.laps, &b.param1, &b.flag, &b.param2, &b.option1,
                           &b.option2, &b.option3, &b.lookAhead);
    b.startNode = node;
    Engine.GetPathGeneration(h, &s.paths);
    s.lightmap = Engine.GetLightmapTexture(h);
    s.landMine = h->m_bLandMine;
    s.greenPoint = h->m_bGreenPoint;
    s.redPoint = h->m_bRedPoint;

    Engine.GetLightRange(h, &s.range);
    Engine.GetLightPower(h, &s.power);
    Engine.GetLightDiffuse(h, s.diffuse);
    if (h->m_nType == OT_LIGHT && h->pObject) {
        for (int i = 0; i < 2; ++i) {
            Corona& c = s.corona[i];
            char name[ELight::kSpriteNameBytes] = "";
            static_cast<const ELight*>(h->pObject)
                ->GetSpriteProps(&c.on, name, sizeof name, &c.width, &c.height, &c.flag, &c.distance, i);
            c.name = name;
        }
    }
    s.cone = Engine.GetProjectorConeDegrees(h);
    Engine.GetSurfaceDistance(h, &s.surface);
    s.shadowMap = Engine.GetProjectorShadowMapSize(h);
    char texture[EProjector::kTextureBytes] = "";
    Engine.GetProjectorTexture(h, texture, sizeof texture);
    s.texture = texture;
    return s;
}

// The world objects in the writer's order: type by type, each in slot order.
std::vector<ObjectShot> TakeObjects() {
    std::vector<ObjectShot> out;
    for (int32_t type : {OT_MESH, OT_SKINMESH, OT_LIGHT, OT_PROJECTOR}) {
        for (int i = 0; i < kMaxObjects; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (h->m_bUsed && h->m_bWorldObject && h->m_nType == type) out.push_back(Take(h));
        }
    }
    return out;
}

WorldShot TakeWorld() {
    WorldShot w;
    Camera.GetBackgroundColor(&w.background);
    for (int i = 0; i < 4; ++i) {
        Env.GetAmbientColor(&w.ambient[i], i);
        Env.GetFogColor(&w.fogColour[i], i);
        Env.GetFogFar(&w.fogFar[i], i);
        Env.GetFogNear(&w.fogNear[i], i);
    }
    w.fogOn = Env.IsFogEnabled();
    Camera.GetFarZ(&w.farZ);
    w.flare = LensFlare.m_szScriptName;
    w.useSkyLight = GameSettings.UseSkyLight;
    Env.GetSkyLightDirection(&w.skyDirection);
    Env.GetLensFlareDirection(&w.flareDirection);
    Env.GetSkyLightColor(&w.skyColour);
    Env.GetSkyLightPower(&w.skyPower);
    Env.GetBloomParams(&w.bloom[0], &w.bloom[1]);
    w.skyMesh = Env.GetSkyMeshName() ? Env.GetSkyMeshName() : "";
    Env.GetSkyLightProjector(&w.projector[0], &w.projector[1], &w.projector[2], &w.bias);
    w.fogInGame = WorldMgr.m_bFogInGame;
    w.skyMeshGiven = WorldMgr.m_bSkyMeshGiven;
    for (int i = 0; i < 3; ++i) {
        w.skyAngles[i] = WorldMgr.m_fSkyLightAngles[i];
        w.flareAngles[i] = WorldMgr.m_fLensFlareAngles[i];
    }
    return w;
}

// Equal within what six decimals keep.
void ExpectNear(float a, float b, const char* what) {
    EXPECT_NEAR(a, b, 1e-6f + 2e-7f * std::fabs(a)) << what;
}
void ExpectNear(const Vec3& a, const Vec3& b, const char* what) {
    ExpectNear(a.x, b.x, what);
    ExpectNear(a.y, b.y, what);
    ExpectNear(a.z, b.z, what);
}

// A text in small letters, as the writer gives mesh file names.
std::string Lowered(std::string text) {
    ToLowerPolish(text.data());
    return text;
}

void ExpectSame(const ObjectShot& a, const ObjectShot& b) {
    SCOPED_TRACE("object \"" + a.name + "\" of " + a.file);
    EXPECT_EQ(a.type, b.type);
    // Mesh file names come back in small letters.
    EXPECT_EQ(a.type == OT_MESH ? Lowered(a.file) : a.file, b.file);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.pesel, b.pesel);
    ExpectNear(a.position, b.position, "position");
    for (int i = 0; i < 3; ++i) {
        ExpectNear(a.angles[i], b.angles[i], "rotation angle");
        ExpectNear(a.scale[i], b.scale[i], "scale");
        ExpectNear(a.diffuse[i], b.diffuse[i], "diffuse");
    }
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.flags2, b.flags2);
    EXPECT_EQ(a.kind, b.kind);
    ExpectNear(a.disappear, b.disappear, "disappear range");
    EXPECT_EQ(a.soundFile, b.soundFile);
    EXPECT_EQ(a.soundVariable, b.soundVariable);
    ExpectNear(a.soundRange, b.soundRange, "sound range");
    EXPECT_EQ(a.bushSound, b.bushSound);
    ExpectNear(a.bushRange, b.bushRange, "bush sound");
    EXPECT_EQ(a.ambient, b.ambient);
    EXPECT_EQ(a.fog, b.fog);
    EXPECT_EQ(a.fx, b.fx);
    EXPECT_EQ(a.linked, b.linked);
    EXPECT_EQ(a.linkObject, b.linkObject);
    EXPECT_EQ(a.linkSocket, b.linkSocket);
    EXPECT_EQ(a.hasAction, b.hasAction);
    EXPECT_EQ(a.hasDeath, b.hasDeath);
    EXPECT_EQ(a.hasLightControl, b.hasLightControl);
    EXPECT_EQ(a.action, b.action) << "action record";
    EXPECT_EQ(a.death, b.death) << "death record";
    EXPECT_EQ(a.lightControl, b.lightControl) << "light control record";
    EXPECT_EQ(a.rigidBody, b.rigidBody) << "rigid-body record";
    EXPECT_EQ(a.blinking, b.blinking) << "blinking record";
    EXPECT_EQ(a.bezier.enabled, b.bezier.enabled);
    EXPECT_EQ(a.bezier.startNode, b.bezier.startNode);
    EXPECT_EQ(a.bezier.laps, b.bezier.laps);
    EXPECT_EQ(a.bezier.flag, b.bezier.flag);
    EXPECT_EQ(a.bezier.option1, b.bezier.option1);
    EXPECT_EQ(a.bezier.option2, b.bezier.option2);
    EXPECT_EQ(a.bezier.option3, b.bezier.option3);
    ExpectNear(a.bezier.param1, b.bezier.param1, "bezier value");
    ExpectNear(a.bezier.param2, b.bezier.param2, "bezier lap period");
    ExpectNear(a.bezier.lookAhead, b.bezier.lookAhead, "bezier look-ahead");
    EXPECT_EQ(a.paths.enabled, b.paths.enabled);
    ExpectNear(a.paths.step, b.paths.step, "path step");
    ExpectNear(a.paths.secondDistance, b.paths.secondDistance, "path distance");
    ExpectNear(a.paths.radius, b.paths.radius, "path radius");
    EXPECT_EQ(a.paths.maxPlaces, b.paths.maxPlaces);
    EXPECT_EQ(a.lightmap, b.lightmap);
    EXPECT_EQ(a.landMine, b.landMine);
    EXPECT_EQ(a.greenPoint, b.greenPoint);
    EXPECT_EQ(a.redPoint, b.redPoint);
    ExpectNear(a.range, b.range, "range");
    ExpectNear(a.power, b.power, "power");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a.corona[i].on, b.corona[i].on);
        EXPECT_EQ(a.corona[i].flag, b.corona[i].flag);
        ExpectNear(a.corona[i].width, b.corona[i].width, "corona width");
        ExpectNear(a.corona[i].height, b.corona[i].height, "corona height");
        ExpectNear(a.corona[i].distance, b.corona[i].distance, "corona distance");
        EXPECT_EQ(a.corona[i].name, b.corona[i].name);
    }
    ExpectNear(a.cone, b.cone, "cone");
    ExpectNear(a.surface, b.surface, "surface distance");
    EXPECT_EQ(a.shadowMap, b.shadowMap);
    EXPECT_EQ(a.texture, b.texture);
}

// A world that does not name a direction keeps the environment's; it is
// written with the angles the reader remembered, 0 and 0, which name one. So
// the directions themselves are compared where the world named them, and the
// remembered angles always.
void ExpectSame(const WorldShot& a, const WorldShot& b) {
    EXPECT_EQ(a.background, b.background);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.ambient[i], b.ambient[i]) << i;
        EXPECT_EQ(a.fogColour[i], b.fogColour[i]) << i;
        ExpectNear(a.fogFar[i], b.fogFar[i], "fog far");
        ExpectNear(a.fogNear[i], b.fogNear[i], "fog near");
    }
    EXPECT_EQ(a.fogOn, b.fogOn);
    ExpectNear(a.farZ, b.farZ, "far plane");
    EXPECT_EQ(a.flare, b.flare);
    EXPECT_EQ(a.useSkyLight, b.useSkyLight);
    ExpectNear(a.skyDirection, b.skyDirection, "sky light direction");
    ExpectNear(a.flareDirection, b.flareDirection, "lens flare direction");
    EXPECT_EQ(a.skyColour, b.skyColour);
    ExpectNear(a.skyPower, b.skyPower, "sky light power");
    ExpectNear(a.bloom[0], b.bloom[0], "bloom cone");
    ExpectNear(a.bloom[1], b.bloom[1], "bloom power");
    EXPECT_EQ(a.skyMesh, b.skyMesh);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a.projector[i], b.projector[i]) << i;
    ExpectNear(a.bias, b.bias, "sky projector bias");
    EXPECT_EQ(a.fogInGame, b.fogInGame);
    EXPECT_EQ(a.skyMeshGiven, b.skyMeshGiven);
    for (int i = 0; i < 3; ++i) {
        ExpectNear(a.skyAngles[i], b.skyAngles[i], "sky light angles");
        ExpectNear(a.flareAngles[i], b.flareAngles[i], "lens flare angles");
    }
}

// --- reading and writing ---

// Every skinned model a world names, as the test box (the tree writes the
// static meshes itself).
void WriteSkinnedModels(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key, file;
        words >> key >> file;
        if (CompareNoCase(key.c_str(), "skinmesh") == 0 && !file.empty()) test::EngineTree::WriteMesh(file.c_str());
    }
}

// Writes the loaded world as the game would: with the values the reader
// remembered.
int SaveLoaded(const char* path, bool writeSkyMesh) {
    const float* sky = WorldMgr.m_fSkyLightAngles;
    const float* flare = WorldMgr.m_fLensFlareAngles;
    return WorldMgr.SaveWorld(path, WorldMgr.m_bFogInGame, Vec3{sky[0], sky[1], sky[2]},
                              Vec3{flare[0], flare[1], flare[2]}, writeSkyMesh);
}
int SaveLoaded(const char* path) { return SaveLoaded(path, WorldMgr.m_bSkyMeshGiven); }

struct RoundTrip {
    std::vector<ObjectShot> objects, objectsAgain;
    WorldShot world, worldAgain;
    std::string written, writtenAgain;
};

// Reads the world text in a fresh engine and writes it as NAME: what it held
// and the text written.
void ReadAndWrite(const std::string& text, const std::string& name, std::vector<ObjectShot>& objects,
                  WorldShot& world, std::string& written) {
    WorldTree tree;
    WriteSkinnedModels(text);
    EXPECT_TRUE(tree.Load("read.w", text));
    EXPECT_FALSE(WorldMgr.m_bLoadError) << WorldMgr.m_LoadErrors[0] << " " << WorldMgr.m_LoadErrors[1];
    objects = TakeObjects();
    world = TakeWorld();
    SaveLoaded(("worlds\\" + name).c_str());
    written = tree.Read("worlds/" + name);
}

// Reads the world text, writes it, reads what was written in a fresh engine
// and writes that again.
RoundTrip ReadWriteRead(const std::string& text) {
    RoundTrip r;
    ReadAndWrite(text, "kopia.w", r.objects, r.world, r.written);
    ReadAndWrite(r.written, "kopia2.w", r.objectsAgain, r.worldAgain, r.writtenAgain);
    return r;
}

// The first line where two texts differ, and its number, for a failure message.
std::string FirstDifferentLine(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string u, v;
    for (int n = 1;; ++n) {
        const bool more = bool(std::getline(x, u)), moreToo = bool(std::getline(y, v));
        if (!more && !moreToo) return "none";
        if (more != moreToo || u != v) return std::to_string(n) + ": \"" + u + "\" / \"" + v + "\"";
    }
}

void ExpectRoundTrip(const RoundTrip& r) {
    ASSERT_FALSE(r.written.empty());
    ASSERT_EQ(r.objects.size(), r.objectsAgain.size());
    for (size_t i = 0; i < r.objects.size(); ++i) ExpectSame(r.objects[i], r.objectsAgain[i]);
    ExpectSame(r.world, r.worldAgain);
    EXPECT_TRUE(r.written == r.writtenAgain) << "write, read, write gives other bytes, first at line "
                                             << FirstDifferentLine(r.written, r.writtenAgain);
}

// The block of the file that holds the line "name NAME", from its empty line
// to the next.
std::string BlockNamed(const std::string& text, const std::string& name) {
    const size_t at = text.find("\nname " + name + "\n");
    if (at == std::string::npos) return "";
    const size_t begin = text.rfind("\n\n", at);
    const size_t from = begin == std::string::npos ? 0 : begin + 2;
    const size_t end = text.find("\n\n", at);
    return text.substr(from, (end == std::string::npos ? text.size() : end + 1) - from);
}

// The rest of the first line of the block that begins with key and a blank.
std::string ValueOf(const std::string& block, const std::string& key) {
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "<none>";
}

int CountLines(const std::string& text, const std::string& prefix) {
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

std::string SampleWorld(const char* name) {
    return test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/worlds/" + name);
}

// tests/fixtures/world_writer/every_block.w: a world with every kind of block
// and every parameter block, values unlike the defaults, each with at most six
// decimals. Its projector comes before its light: the file writes lights
// first.
std::string EveryBlock() { return test::ReadWholeFile(test::FixturePath("world_writer/every_block.w")); }

}  // namespace

// --- read, write, read ---

TEST(WorldWriter, EveryBlockAndParameterBlockComesBackTheSame) {
    const RoundTrip r = ReadWriteRead(EveryBlock());
    ASSERT_EQ(r.objects.size(), 7u);
    ExpectRoundTrip(r);

    // The values survived, not merely the same defaults twice over.
    const ObjectShot& crate = r.objectsAgain[0];
    EXPECT_EQ(crate.name, "Crate Big");
    EXPECT_EQ(crate.pesel, (PESEL{4294967295u, 123456u, 7u}));
    EXPECT_EQ(crate.flags2, 3735928559u);
    EXPECT_EQ(crate.soundVariable, "power on");
    EXPECT_EQ(crate.linkObject, "door1");
    EXPECT_TRUE(crate.hasAction && crate.hasDeath && crate.hasLightControl);
    EXPECT_EQ(crate.bezier.startNode, "node a");
    const ObjectShot& soldier = r.objectsAgain[4];
    EXPECT_EQ(soldier.type, OT_SKINMESH);
    EXPECT_FLOAT_EQ(soldier.disappear, 3000.0f);
    EXPECT_EQ(soldier.soundVariable, "alarm");
    const ObjectShot& lamp = r.objectsAgain[5];
    EXPECT_EQ(lamp.name, "lamp_warm");
    EXPECT_EQ(lamp.corona[0].name, "corona tex");
    EXPECT_EQ(lamp.blinking.size(), 28u);
    EXPECT_EQ(r.objectsAgain[6].name, "okno");
    EXPECT_EQ(r.worldAgain.ambient[3], 4294967295u);
    EXPECT_EQ(r.worldAgain.skyMesh, "meshes\\sky.x");
    EXPECT_FALSE(r.worldAgain.useSkyLight);

    // Lights are written before projectors, whatever their slots.
    EXPECT_LT(r.written.find("\nlight\n"), r.written.find("\nprojector\n"));
    // The reader ignores the start-point lines; the marker's own block brings
    // it back.
    EXPECT_NE(r.written.find("\ngame_start_point_pos 0.000000 0.000000 240.000000\n"
                             "game_start_point_rot_angles 0.000000 90.000000 0.000000\n"),
              std::string::npos);
}

TEST(WorldWriter, SampleWorldsComeBackTheSame) {
    for (const char* name : {"test.w", "courtyard.w"}) {
        SCOPED_TRACE(name);
        const std::string text = SampleWorld(name);
        ASSERT_FALSE(text.empty());
        const RoundTrip r = ReadWriteRead(text);
        EXPECT_GT(r.objects.size(), 10u);
        ExpectRoundTrip(r);
        EXPECT_EQ(CountLines(r.written, "game_start_point_pos "), 1);
        // A direction the world does not name is not invented (the copy keeps
        // the environment's own, as the original did).
        for (const char* key : {"sky_light_direction ", "lens_flare_direction "})
            EXPECT_EQ(CountLines(r.written, key), CountLines(text, key)) << key;
    }
}

// As the game holds them: the sample worlds with their own meshes, models and
// effects, entered through the world switch, written and entered again.
TEST(WorldWriter, SampleWorldsWrittenOnceEnteredComeBackThroughTheWorldSwitch) {
    WorldTree tree(true);
    test::SampleDataCopy copy;
    ASSERT_FALSE(copy.Root().empty());
    plat::SetDataRoot(copy.Root().string());
    Engine.Init(nullptr);
    for (const char* name : {"test.w", "courtyard.w"}) {
        SCOPED_TRACE(name);
        const std::string text = copy.Read(std::string("worlds/") + name);
        ASSERT_TRUE(Engine.ProcessStartWorld(("worlds\\" + std::string(name)).c_str()));
        const std::vector<ObjectShot> before = TakeObjects();
        const WorldShot worldBefore = TakeWorld();
        SaveLoaded("worlds\\kopia.w");
        ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\kopia.w"));
        EXPECT_FALSE(WorldMgr.m_bLoadError) << WorldMgr.m_LoadErrors[0] << " " << WorldMgr.m_LoadErrors[1];
        const std::vector<ObjectShot> after = TakeObjects();
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) ExpectSame(before[i], after[i]);
        ExpectSame(worldBefore, TakeWorld());
    }
}

// --- what the writer writes ---

// The keys of a block in file order, a parameter family's run of lines as one
// entry ("action_*"), as the reader needs them: the sound before its
// variable, the flags before the kind switches, each family's enable line
// first (the families' own order is theirs).
std::vector<std::string> KeysOf(const std::string& block) {
    static const char* const kFamilies[] = {"action_", "death_params_", "bezier_moving_____", "object_light_control",
                                            "rigid_body_physics_disable_collision_with_list"};
    std::vector<std::string> keys;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::string key = line.substr(0, line.find(' '));
        for (const char* family : kFamilies)
            if (key.rfind(family, 0) == 0) key = std::string(family) + "*";
        if (keys.empty() || keys.back() != key) keys.push_back(key);
    }
    return keys;
}

TEST(WorldWriter, EveryBlockHasItsLinesInTheFilesOrder) {
    using Keys = std::vector<std::string>;
    const Keys mesh = {"mesh", "name", "pesel", "xpos", "ypos", "zpos", "rotation_angles", "scaling_axis", "flags",
                       "invisible_in_game", "invisible_in_edytor", "flag2", "disappear_range", "bezier_moving_____*",
                       "sound_for_mesh", "sound_for_mes_ifset", "bush_sound", "ambient_light_idx", "fog_idx", "set_fx",
                       "action_*", "death_params_*", "object_light_control*", "link_by_socket",
                       "rigid_body_physics_general", "rigid_body_physics_react_after_bullet_hit",
                       "rigid_body_physics_react_after_explosion", "rigid_body_physics_friction_coef",
                       "rigid_body_physics_joint_general", "rigid_body_physics_joint_my_socket",
                       "rigid_body_physics_joint_to_object", "rigid_body_physics_joint_object_socket",
                       "rigid_body_physics_give_action_to", "rigid_body_physics_sound_filename",
                       "rigid_body_physics_sound_params", "rigid_body_physics_silence_between_sounds",
                       "rigid_body_physics_collision_sound", "rigid_body_physics_disable_all_collisions",
                       "rigid_body_physics_not_important", "rigid_body_physics_construction_prefab_filename",
                       "rigid_body_physics_disable_collision_with_list*", "path_generation", "mesh_lightmap_texture",
                       "land_mine", "green_point", "red_point"};
    const Keys skin = {"skinmesh", "name", "pesel", "xpos", "ypos", "zpos", "rotation_angles", "scaling_axis",
                       "flags", "invisible_in_game", "invisible_in_edytor", "flag2", "disappear_range",
                       "link_by_socket", "skinmesh_sound_range_and_filename", "skinmesh_sound_ifset", "set_fx",
                       "bezier_moving_____*", "action_*", "death_params_*", "object_light_control*"};
    const Keys light = {"light", "name", "pesel", "xpos", "ypos", "zpos", "flags", "flag2", "range", "power",
                        "disappear_range", "diffuse", "bezier_moving_____*", "sprite_options",
                        "sprite_visible_distance", "sprite_name", "sprite2_options", "sprite2_name", "set_fx",
                        "action_*", "death_params_*", "link_by_socket", "blinking1"};
    const Keys projector = {"projector", "name", "pesel", "xpos", "ypos", "zpos", "rotation_angles", "flags",
                            "flag2", "range", "power", "cone", "disappear_range", "surface_distance",
                            "shadow_map_size", "texture_for_projector", "link_by_socket", "set_fx",
                            "bezier_moving_____*", "action_*", "death_params_*", "blinking1"};
    const Keys world = {"global_ambient_light0", "global_ambient_light1", "global_ambient_light2",
                        "global_ambient_light3", "fog_in_game", "fog0", "fog1", "fog2", "fog3", "background_color",
                        "farz", "game_start_point_pos", "game_start_point_rot_angles", "lensflare_script",
                        "use_sky_light", "sky_light_direction", "lens_flare_direction", "sky_light_color",
                        "sky_light_power", "bloom_params", "sky_mesh", "sky_light_projector"};

    WorldTree tree;
    const std::string everyBlock = EveryBlock();
    WriteSkinnedModels(everyBlock);
    ASSERT_TRUE(tree.Load("order.w", everyBlock));
    SaveLoaded("worlds\\order_copy.w");
    const std::string text = tree.Read("worlds/order_copy.w");
    ASSERT_EQ(text.substr(0, 1), "\n") << "every block begins with an empty line";
    ASSERT_EQ(text.substr(text.size() - 2), "\n\n") << "the file ends with an empty line";
    struct Case {
        const char* name;
        const Keys& keys;
    };
    for (const Case& c : {Case{"Crate Big", mesh}, Case{"zolnierz", skin}, Case{"lamp_warm", light},
                          Case{"okno", projector}}) {
        EXPECT_EQ(KeysOf(BlockNamed(text, c.name)), c.keys) << c.name;
    }
    const size_t last = text.rfind("\n\n", text.size() - 3);
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(KeysOf(text.substr(last)), world);
}

TEST(WorldWriter, LeavesOutWhatIsNotTheWorldsOwn) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("own.w", "mesh a.x\nname kept\nmesh b.x\nname dropped\n"
                                   "light\nname lamp\nsprite_options 1 8 8 0\n"));
    Engine.SetObjectKind(WorldTree::Find("dropped"), KIND_NOT_WRITTEN, KIND_NOT_WRITTEN);
    HOBJECT loose = tree.Add(OT_MESH, "c.x");
    ASSERT_NE(loose, nullptr);
    Engine.SetObjectName(loose, "loose");
    SaveLoaded("worlds\\own_copy.w");
    const std::string text = tree.Read("worlds/own_copy.w");
    EXPECT_NE(text.find("\nname kept\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_EQ(text.find("loose"), std::string::npos);
    // The lamp's corona sprite is an object of its own and is never written.
    EXPECT_EQ(CountLines(text, "mesh "), 1);
    EXPECT_EQ(CountLines(text, "light"), 1);
    EXPECT_EQ(CountLines(text, "projector"), 0);
}

// The editor's hiding is not written: a hidden object that is invisible in
// the editor is written shown and not frozen. Lights keep their flags.
TEST(WorldWriter, HiddenObjectsInvisibleInTheEditorAreWrittenShown) {
    struct Case {
        const char* name;
        uint32_t kind, flags, written;
    };
    const Case cases[] = {
        {"mesh_hidden", KIND_INVISIBLE_IN_EDITOR, OF_FROZEN | 0x8, OF_VISIBLE | 0x8},
        {"mesh_shown", KIND_INVISIBLE_IN_EDITOR, OF_FROZEN | OF_VISIBLE, OF_FROZEN | OF_VISIBLE},
        {"mesh_only_hidden", 0, OF_FROZEN | 0x8, OF_FROZEN | 0x8},
        {"mesh_hidden_in_game", KIND_INVISIBLE_IN_GAME, OF_FROZEN, OF_FROZEN},
        {"soldier_hidden", KIND_INVISIBLE_IN_EDITOR, OF_FROZEN, OF_VISIBLE},
        {"lamp_hidden", KIND_INVISIBLE_IN_EDITOR, OF_FROZEN, OF_FROZEN},
    };
    WorldTree tree;
    const std::string text = "mesh a.x\nname mesh_hidden\nmesh a.x\nname mesh_shown\nmesh a.x\nname mesh_only_hidden\n"
                             "mesh a.x\nname mesh_hidden_in_game\nskinmesh soldier.x\nname soldier_hidden\n"
                             "light\nname lamp_hidden\n";
    WriteSkinnedModels(text);
    ASSERT_TRUE(tree.Load("flags.w", text));
    for (const Case& c : cases) {
        HOBJECT h = WorldTree::Find(c.name);
        ASSERT_NE(h, nullptr) << c.name;
        Engine.SetObjectKind(h, c.kind, 0xFFFFFFFFu);
        Engine.SetObjectFlags(h, c.flags, 0xFFFFFFFFu);
    }
    SaveLoaded("worlds\\flags_copy.w");
    const std::string written = tree.Read("worlds/flags_copy.w");
    for (const Case& c : cases) {
        const std::string block = BlockNamed(written, c.name);
        EXPECT_EQ(ValueOf(block, "flags"), std::to_string(c.written)) << c.name;
    }
    // The object itself keeps its flags.
    uint32_t flags = 0;
    Engine.GetObjectFlags(WorldTree::Find("mesh_hidden"), &flags);
    EXPECT_EQ(flags, OF_FROZEN | 0x8);
}

// A mesh with a sound writes its variable line even when empty, which reads
// back as no variable; a mesh without one writes neither line.
TEST(WorldWriter, SoundVariableLineIsWrittenEmptyAndReadsBackAsNone) {
    std::string written;
    {
        WorldTree tree;
        ASSERT_TRUE(tree.Load("sound.w", "mesh a.x\nname hum\nsound_for_mesh 200 buzz.wav\n"
                                         "mesh a.x\nname alarm\nsound_for_mesh 300 siren.wav\nsound_for_mes_ifset alarm\n"
                                         "mesh a.x\nname quiet\n"));
        SaveLoaded("worlds\\sound_copy.w");
        written = tree.Read("worlds/sound_copy.w");
    }
    const std::string hum = BlockNamed(written, "hum");
    EXPECT_EQ(ValueOf(hum, "sound_for_mesh"), "200.000000 buzz.wav");
    EXPECT_NE(hum.find("\nsound_for_mes_ifset \n"), std::string::npos);
    EXPECT_EQ(ValueOf(BlockNamed(written, "alarm"), "sound_for_mes_ifset"), "alarm");
    const std::string quiet = BlockNamed(written, "quiet");
    ASSERT_FALSE(quiet.empty());
    EXPECT_EQ(quiet.find("sound_for_mes"), std::string::npos);

    WorldTree tree;
    ASSERT_TRUE(tree.Load("sound_copy.w", written));
    ASSERT_NE(WorldTree::Find("hum")->pObjectSound, nullptr);
    EXPECT_STREQ(WorldTree::Find("hum")->pObjectSound->file, "buzz.wav");
    EXPECT_STREQ(WorldTree::Find("hum")->pObjectSound->variable, "");
    EXPECT_STREQ(WorldTree::Find("alarm")->pObjectSound->variable, "alarm");
    EXPECT_EQ(WorldTree::Find("quiet")->pObjectSound, nullptr);
}

// Of two start-point markers the one in the higher slot gives the start
// lines. The test for the marker lowers every mesh's file name in place, so
// the file has them in small letters; other names keep their case.
TEST(WorldWriter, TwoStartPointsTheHigherSlotWinsAndMeshNamesAreLowered) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("start.w", "mesh meshes\\GameStartPoint.x\nname First\nxpos 1\nzpos 2\n"
                                     "rotation_angles 0 45 0\n"
                                     "mesh meshes\\Crate.x\nname between\n"
                                     "mesh meshes\\OLD_gamestartpoint.x\nname second\nxpos 30\nypos 4\nzpos 50\n"
                                     "rotation_angles 5 90 0\n"));
    SaveLoaded("worlds\\start_copy.w");
    const std::string text = tree.Read("worlds/start_copy.w");
    EXPECT_EQ(ValueOf(text, "game_start_point_pos"), "30.000000 4.000000 50.000000");
    EXPECT_EQ(ValueOf(text, "game_start_point_rot_angles"), "5.000000 90.000000 0.000000");
    EXPECT_EQ(CountLines(text, "game_start_point_pos "), 1);
    EXPECT_NE(text.find("\nmesh meshes\\gamestartpoint.x\nname First\n"), std::string::npos);
    EXPECT_NE(text.find("\nmesh meshes\\old_gamestartpoint.x\nname second\n"), std::string::npos);
    EXPECT_NE(text.find("\nmesh meshes\\crate.x\nname between\n"), std::string::npos);
    EXPECT_STREQ(WorldTree::Find("First")->m_szFileName, "meshes\\gamestartpoint.x");
    EXPECT_STREQ(WorldTree::Find("between")->m_szFileName, "meshes\\crate.x");
}

// The players are placed at the meshes named game_start_point, and the reader
// takes no start-point line: a written world keeps its start-point meshes, or
// read back it would have nowhere to put the player.
TEST(WorldWriter, AWrittenWorldKeepsItsStartPoints) {
    std::string written;
    {
        WorldTree tree;
        ASSERT_TRUE(tree.Load("starts.w", "mesh meshes\\gamestartpoint.x\nname game_start_point\nxpos 10\n"
                                          "mesh meshes\\gamestartpoint.x\nname game_start_point\nxpos 20\n"
                                          "mesh meshes\\crate.x\nname crate\n"));
        SaveLoaded("worlds\\starts_copy.w");
        written = tree.Read("worlds/starts_copy.w");
    }
    WorldTree tree;
    ASSERT_TRUE(tree.Load("starts_copy.w", written));
    std::vector<float> xs;
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed && h->m_nType == OT_MESH && CompareNoCase(h->m_szName, "game_start_point") == 0)
            xs.push_back(h->m_vPosition.x);
    }
    EXPECT_EQ(xs, (std::vector<float>{10.0f, 20.0f}));
    HOBJECT start = Engine.FindObject("game_start_point");
    ASSERT_NE(start, nullptr);
}

// Read before the world is entered a socket link waits for its parent and is
// written as given; once entered it is written as the engine made it (a link
// whose parent lacks the socket was not made).
TEST(WorldWriter, SocketLinksAreWrittenAsGivenBeforeEntryAndAsMadeAfter) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("linked.w", "mesh a.x\nname parent\nmesh b.x\nname child\nlink_by_socket 1 nobody top\n"
                                      "mesh c.x\nname orphan\nlink_by_socket 1 parent nosocket\n"));
    SaveLoaded("worlds\\before_entry.w");
    const std::string before = tree.Read("worlds/before_entry.w");
    EXPECT_EQ(ValueOf(BlockNamed(before, "child"), "link_by_socket"), "1 nobody top");
    EXPECT_EQ(ValueOf(BlockNamed(before, "orphan"), "link_by_socket"), "1 parent nosocket");
    EXPECT_EQ(ValueOf(BlockNamed(before, "parent"), "link_by_socket"), "0  ");

    Engine.Init(nullptr);
    ASSERT_TRUE(Engine.ProcessStartWorld("worlds\\linked.w"));
    SaveLoaded("worlds\\after_entry.w");
    const std::string after = tree.Read("worlds/after_entry.w");
    EXPECT_EQ(ValueOf(BlockNamed(after, "child"), "link_by_socket"), "1 nobody top");
    EXPECT_EQ(ValueOf(BlockNamed(after, "orphan"), "link_by_socket"), "0  ");
}

TEST(WorldWriter, NoStartPointNoStartLines) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("nostart.w", "mesh a.x\nname a\n"));
    SaveLoaded("worlds\\nostart_copy.w");
    const std::string text = tree.Read("worlds/nostart_copy.w");
    EXPECT_EQ(text.find("game_start_point"), std::string::npos);
}

// Every entry of the no-collision list that holds a name is written with its
// index, past an empty one, and comes back in its place.
TEST(WorldWriter, NoCollisionListWithAGapKeepsItsLaterEntries) {
    std::string written;
    {
        WorldTree tree;
        ASSERT_TRUE(tree.Load("gap.w", "mesh a.x\nname body\n"
                                       "rigid_body_physics_disable_collision_with_list 0 floor\n"
                                       "rigid_body_physics_disable_collision_with_list 2 wall\n"
                                       "rigid_body_physics_disable_collision_with_list 24 roof\n"));
        SaveLoaded("worlds\\gap_copy.w");
        written = tree.Read("worlds/gap_copy.w");
    }
    const std::string block = BlockNamed(written, "body");
    EXPECT_NE(block.find("\nrigid_body_physics_disable_collision_with_list 0 floor\n"
                         "rigid_body_physics_disable_collision_with_list 2 wall\n"
                         "rigid_body_physics_disable_collision_with_list 24 roof\n"),
              std::string::npos);
    EXPECT_EQ(CountLines(block, "rigid_body_physics_disable_collision_with_list "), 3);
    EXPECT_EQ(block.find("rigid_body_physics_disable_collision_with_1"), std::string::npos);

    WorldTree tree;
    ASSERT_TRUE(tree.Load("gap_copy.w", written));
    RigidBodyPhysicsParams body;
    Engine.GetRigidBodyParams(WorldTree::Find("body"), &body);
    EXPECT_STREQ(body.szDisableCollisionWith[0], "floor");
    EXPECT_STREQ(body.szDisableCollisionWith[1], "");
    EXPECT_STREQ(body.szDisableCollisionWith[2], "wall");
    EXPECT_STREQ(body.szDisableCollisionWith[24], "roof");
}

// The sky line is written only when asked for and there is a sky.
TEST(WorldWriter, SkyMeshLineOnlyWhenAskedAndPresent) {
    struct Case {
        const char* world;
        bool ask;
        bool line;
    };
    const Case cases[] = {
        {"mesh a.x\nsky_mesh meshes\\niebo.x\n", true, true},
        {"mesh a.x\nsky_mesh meshes\\niebo.x\n", false, false},
        {"mesh a.x\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.world) + (c.ask ? " asked" : " not asked"));
        WorldTree tree;
        ASSERT_TRUE(tree.Load("sky.w", c.world));
        SaveLoaded("worlds\\sky_copy.w", c.ask);
        const std::string text = tree.Read("worlds/sky_copy.w");
        EXPECT_EQ(ValueOf(text, "sky_mesh"), c.line ? "meshes\\niebo.x" : "<none>");
    }
}

// A file that cannot be made gives 0 and leaves nothing: no file, no
// temporary beside it, and the old file at that name untouched.
TEST(WorldWriter, AFileThatCannotBeMadeGivesZeroAndLeavesNothing) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("fail.w", "mesh a.x\nname a\n"));
    ASSERT_TRUE(plat::MakeFolder("worlds/katalog.w"));
    struct Case {
        const char* path;
        const char* leftover;
    };
    const Case cases[] = {
        {"worlds\\brak\\kopia.w", "worlds/brak"},
        {"worlds\\katalog.w", "worlds/katalog.w.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SaveLoaded(c.path), 0);
        EXPECT_FALSE(tree.Exists(c.leftover));
        EXPECT_TRUE(WorldTree::ConsoleHas(std::string("SaveWorld: cannot write ") + c.path));
    }
    EXPECT_TRUE(plat::IsFolder("worlds/katalog.w"));
    EXPECT_FALSE(tree.Exists("worlds/katalog.bzr"));
}

// A write that fails keeps the older world file as it was, byte for byte,
// and writes no paths beside it.
TEST(WorldWriter, AFailedWriteKeepsTheOlderFileWhole) {
    WorldTree tree;
    const std::string old = "mesh stary.x\nname stary\n" + std::string(20000, 'x') + "\n";
    tree.Write("worlds/stary.w", old);
    ASSERT_TRUE(tree.Load("nowy.w", "mesh a.x\nname a\n"));
    // A folder where the new text would first go: the write cannot be made.
    ASSERT_TRUE(plat::MakeFolder("worlds/stary.w.tmp"));
    EXPECT_EQ(SaveLoaded("worlds\\stary.w"), 0);
    EXPECT_EQ(tree.Read("worlds/stary.w"), old);
    EXPECT_FALSE(tree.Exists("worlds/stary.bzr"));
    EXPECT_TRUE(WorldTree::ConsoleHas("SaveWorld: cannot write worlds\\stary.w"));
}

TEST(WorldWriter, ReplacesAnOlderFileWhole) {
    WorldTree tree;
    tree.Write("worlds/stary.w", std::string(20000, 'x'));
    ASSERT_TRUE(tree.Load("nowy.w", "mesh a.x\nname a\n"));
    SaveLoaded("worlds\\stary.w");
    const std::string text = tree.Read("worlds/stary.w");
    EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
    EXPECT_EQ(text.rfind("\nmesh a.x\nname a\n", 0), 0u);
    EXPECT_FALSE(tree.Exists("worlds/stary.w.tmp"));
}
