// The characters' block of a saved game: each record's fields at their fixed
// offsets with texts zero-filled, the body's skinned-mesh state behind it and
// the closing 0 byte; characters loaded back as they were, dead ones dead;
// damaged blocks refused or, where nothing follows a record, the record
// passed over; a loaded phase entered again without its one-shot actions.
#include "tests/characters/PhaseTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/WrittenBytes.h"

#include "base/Console.h"
#include "game/PlayerStatus.h"
#include "level/GameAI.h"
#include "render/ELaserMgr.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using phasetest::CountCalls;
using phasetest::PhaseName;
using phasetest::PhaseScene;

constexpr size_t kRecord = CPostacMgr::kSavedRecordBytes;

// Offsets within a record.
constexpr size_t kDescriptionAt = 1, kPositionAt = 65, kRotationAt = 77, kNameAt = 193, kPhaseAt = 257;
constexpr size_t kFlagsAt = 321, kFlags2At = 325, kBoolsAt = 329, kFleeingAt = 359, kAnimBotDnAt = 360;
constexpr size_t kBezierLenAt = 488, kIntsAt = 496, kFloatsAt = 528, kResumeAt = 648, kBotDirAt = 712;
constexpr size_t kRunToModeAt = 724, kAnimBaseAt = 728, kRunToBezierAt = 1048, kRotWeaponAt = 1112;
constexpr size_t kRotTargetAt = 1228, kVectorsAt = 1344, kPointsAt = 1452, kLookMeshAt = 2652;
constexpr size_t kTargetPointAt = 2664, kEndPointAt = 2676;
// Places within the lists.
constexpr size_t kDeadBool = 6, kLaserBool = 14, kLastReservedBool = 29;
constexpr size_t kPointIndexInt = 0, kSuspendInt = 1, kPlaceCountInt = 5, kPointCountInt = 6;
constexpr size_t kLastReservedInt = 7, kHealthFloat = 11, kCorpseFloat = 29, kReservedVector = 3;

// A soldier with a laser sight, a looped stance, a phase lying down, a phase
// that does everything a phase can do on entry and one that deletes its
// character; and a shadow with no model and so no body.
const std::string kScript =
    "postac wrog\n"
    "model models\\postac\\postac.x\n"
    "default_faza stoi\n"
    "socket_weapon bron\n"
    "laser_green bron\n"
    "HP 100\n"
    "faza stoi\nanimacja stoi\nloop\n"
    "faza lezy\nanimacja lezy\n"
    "faza wszystko\n"
    "animacja salutuje\n"
    "strzal_raz\n"
    "strzal 0.5\n"
    "FX iskry bron\n"
    "rakieta bron kolega\n"
    "set alarm_wszczety\n"
    "action drzwi1\n"
    "odepchnij_gracza\n"
    "sound sounds\\wrog\\krzyk.wav\n"
    "setfaza0 lezy kolega\n"
    "setfaza1 lezy kolega\n"
    "zabij\n"
    "faza znika\nself_delete\n"
    "\n"
    "postac cien\n"
    "HP 10\n"
    "default_faza stoi\n"
    "faza stoi\nloop\n";

Bytes F32(float v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
Bytes I32(int32_t v) {
    Bytes b(4);
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    return b;
}
Bytes F64(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
Bytes Vec(const Vec3& v) {
    Bytes b = F32(v.x);
    for (float f : {v.y, v.z}) {
        const Bytes more = F32(f);
        b.insert(b.end(), more.begin(), more.end());
    }
    return b;
}
// A text field: the text, then zeros to 64 bytes.
Bytes Text(const char* text) {
    Bytes b(64, 0);
    std::memcpy(b.data(), text, std::strlen(text));
    return b;
}
Bytes Rot(const ERotation& r) {
    Bytes b(ERotation::kBytes);
    r.ToBytes(b.data());
    return b;
}

void Put(Bytes& bytes, size_t at, const Bytes& value) { std::copy(value.begin(), value.end(), bytes.begin() + long(at)); }

template <class Writer>
Bytes Written(Writer write) {
    return test::WrittenBytes(write);
}

Bytes SavedBlock() {
    return Written([](plat::ByteWriter& f) { return PostacMgr.Save(f); });
}
Bytes SkinState(const strpostac& c) {
    return Written([&c](plat::ByteWriter& f) { return SkinMeshOf(c.hObject)->SaveGame(f); });
}

// The block read back over an empty table, as a load does.
bool LoadBlock(const Bytes& bytes) {
    PostacMgr.DeleteAllCharacters();
    test::MemoryStream f;
    f.Writer().WriteBytes(bytes.data(), bytes.size());
    f.Rewind();
    const bool loaded = PostacMgr.Load(f);
    return loaded;
}

class SaveScene : public PhaseScene {
public:
    SaveScene() { ReadScript(kScript); }

    // A character made as a respawner makes one: bodies, then its phase.
    static strpostac* Make(const char* description, const char* name, const Vec3& at,
                           const ERotation& facing = ERotation(Vec3{1, 0, 0})) {
        strpostac* c = PostacMgrTestAccess::CreateCharacter(description, &at, &facing);
        EXPECT_NE(c, nullptr) << description;
        if (!c) return nullptr;
        std::snprintf(c->name, sizeof c->name, "%s", name);
        PostacMgrTestAccess::InitCharacter(c);
        PostacMgr.SetFaza(c, "stoi", 0);
        return c;
    }
};

strpostac* Find(const char* name) { return PostacMgr.FindCharacterByName(name); }

// A living soldier with a value in every kind of field, what an array held
// past a text's terminator included; a dead soldier; a shadow without a body.
struct ThreeCharacters {
    strpostac* alive;
    strpostac* dead;
    strpostac* shadow;

    ThreeCharacters() {
        alive = SaveScene::Make("wrog", "Marek", {100, 0, 200});
        dead = SaveScene::Make("wrog", "Jurek", {-300, 0, 50}, ERotation(Vec3{0, 0, -1}));
        shadow = SaveScene::Make("cien", "cien", {0, 0, -700});
        if (!alive || !dead || !shadow) return;
        strpostac& a = *alive;
        a.bMoving = true;
        a.bLaser = true;
        a.reservedFlags[5] = true;
        a.bFleeing = true;
        std::memset(a.animBotDn, 'x', sizeof a.animBotDn);
        std::strcpy(a.animBotDn, "dol_idzie");
        a.runToBezierLen = 1234.5;
        a.pointIndex = 3;
        a.suspendCount = 7;
        a.placeCount = 4;
        a.pointCount = 6;
        a.reservedInts[2] = -9;
        a.fCameraDist = 11.5f;
        a.fHealth = 77.25f;
        std::strcpy(a.resumePhase, "lezy");
        a.botDir = 5;
        a.runToMode = 1;
        std::strcpy(a.runToBezier, "trasa");
        a.rotWeapon = ERotation(Vec3{0, 0, 1});
        a.rotTarget = ERotation(Vec3{-1, 0, 0});
        a.vWeaponPos = {1, 2, 3};
        a.vReserved = {4, 5, 6};
        for (int i = 0; i < strpostac::kPoints; ++i) a.points[i] = {float(i), 0.5f, 100.0f - float(i)};
        a.vLookMeshPos = {7, 8, 9};
        a.vTargetPoint = {10, 11, 12};
        a.vEndPoint = {13, 14, 15};

        // Dead as a death leaves it: see-through, its kind that of a corpse.
        dead->bDead = true;
        dead->fHealth = -20;
        dead->fCorpseTime = 12.5f;
        Engine.SetObjectFlags2(dead->hObject, 0x22001000u, 0xFFFFFFFFu);
        Engine.SetObjectKind(dead->hObject, KIND_DEAD_CHARACTER, 0xFFFFFFFFu);
    }
};

TEST(CharacterSave, EachRecordHasItsFieldsAtTheirOffsetsThenTheBodysStateThenAZeroByte) {
    SaveScene scene;
    ThreeCharacters three;
    ASSERT_TRUE(three.alive && three.dead && three.shadow);
    const Bytes aliveSkin = SkinState(*three.alive), deadSkin = SkinState(*three.dead);
    ASSERT_GT(aliveSkin.size(), 652u);
    uint32_t aliveFlags = 0, aliveFlags2 = 0;
    Engine.GetObjectFlags(three.alive->hObject, &aliveFlags);
    Engine.GetObjectFlags2(three.alive->hObject, &aliveFlags2);

    const Bytes block = SavedBlock();
    ASSERT_EQ(block.size(), kRecord + aliveSkin.size() + kRecord + deadSkin.size() + kRecord + 1);
    const size_t deadAt = kRecord + aliveSkin.size();
    const size_t shadowAt = deadAt + kRecord + deadSkin.size();
    // The body's state right behind its record; the bodiless shadow has none.
    EXPECT_EQ(Bytes(block.begin() + long(kRecord), block.begin() + long(deadAt)), aliveSkin);
    EXPECT_EQ(Bytes(block.begin() + long(deadAt + kRecord), block.begin() + long(shadowAt)), deadSkin);
    EXPECT_EQ(block.back(), 0);

    struct Field {
        const char* what;
        size_t at;   // from the block's start
        Bytes bytes;
    };
    const Field fields[] = {
        {"living type", 0, {1}},
        {"description", kDescriptionAt, Text("wrog")},
        {"position", kPositionAt, Vec({100, 0, 200})},
        {"orientation", kRotationAt, Rot(three.alive->rotCurrent)},
        {"name", kNameAt, Text("Marek")},
        {"phase", kPhaseAt, Text("stoi")},
        {"flag word", kFlagsAt, I32(int32_t(aliveFlags))},
        {"second flag word", kFlags2At, I32(int32_t(aliveFlags2))},
        {"bMoving", kBoolsAt + 1, {1}},
        {"bDead", kBoolsAt + kDeadBool, {0}},
        {"bLaser", kBoolsAt + kLaserBool, {1}},
        {"last reserved flag", kBoolsAt + kLastReservedBool, {1}},
        {"bFleeing", kFleeingAt, {1}},
        {"animBotDn zero-filled", kAnimBotDnAt, Text("dol_idzie")},
        {"runToBezierLen", kBezierLenAt, F64(1234.5)},
        {"pointIndex", kIntsAt + 4 * kPointIndexInt, I32(3)},
        {"suspendCount", kIntsAt + 4 * kSuspendInt, I32(7)},
        {"placeCount", kIntsAt + 4 * kPlaceCountInt, I32(4)},
        {"pointCount", kIntsAt + 4 * kPointCountInt, I32(6)},
        {"last reserved int", kIntsAt + 4 * kLastReservedInt, I32(-9)},
        {"fCameraDist", kFloatsAt, F32(11.5f)},
        {"fHealth", kFloatsAt + 4 * kHealthFloat, F32(77.25f)},
        {"resumePhase", kResumeAt, Text("lezy")},
        {"botDir", kBotDirAt, I32(5)},
        {"runToMode", kRunToModeAt, I32(1)},
        {"animBase", kAnimBaseAt, Text("stoi")},
        {"runToBezier", kRunToBezierAt, Text("trasa")},
        {"rotWeapon", kRotWeaponAt, Rot(ERotation(Vec3{0, 0, 1}))},
        {"rotTarget", kRotTargetAt, Rot(ERotation(Vec3{-1, 0, 0}))},
        {"vWeaponPos", kVectorsAt, Vec({1, 2, 3})},
        {"reserved vector", kVectorsAt + 12 * kReservedVector, Vec({4, 5, 6})},
        {"first point", kPointsAt, Vec({0, 0.5f, 100})},
        {"last point", kPointsAt + 12 * 99, Vec({99, 0.5f, 1})},
        {"vLookMeshPos", kLookMeshAt, Vec({7, 8, 9})},
        {"vTargetPoint", kTargetPointAt, Vec({10, 11, 12})},
        {"vEndPoint", kEndPointAt, Vec({13, 14, 15})},
        {"dead type", deadAt, {2}},
        {"dead name", deadAt + kNameAt, Text("Jurek")},
        {"dead second flag word", deadAt + kFlags2At, I32(0x22001000)},
        {"dead bDead", deadAt + kBoolsAt + kDeadBool, {1}},
        {"dead fHealth", deadAt + kFloatsAt + 4 * kHealthFloat, F32(-20)},
        {"corpse timer", deadAt + kFloatsAt + 4 * kCorpseFloat, F32(12.5f)},
        {"bodiless flag word", shadowAt + kFlagsAt, I32(128)},
        {"bodiless second flag word", shadowAt + kFlags2At, I32(0)},
        {"bodiless description", shadowAt + kDescriptionAt, Text("cien")},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        ASSERT_LE(f.at + f.bytes.size(), block.size());
        EXPECT_EQ(Bytes(block.begin() + long(f.at), block.begin() + long(f.at + f.bytes.size())), f.bytes);
    }
}

// Nothing to save is the closing byte alone: an empty table, ghosts (gone for
// good) and characters the frame's end is about to delete.
TEST(CharacterSave, GhostsAndDeletedCharactersAreNotSaved) {
    SaveScene scene;
    EXPECT_EQ(SavedBlock(), Bytes{0});
    strpostac* ghost = SaveScene::Make("wrog", "duch", {0, 0, 0});
    strpostac* leaving = SaveScene::Make("wrog", "odchodzi", {50, 0, 0});
    ASSERT_TRUE(ghost && leaving);
    ghost->bGhost = true;
    leaving->bDelete = true;
    EXPECT_EQ(SavedBlock(), Bytes{0});
    EXPECT_TRUE(LoadBlock(Bytes{0}));
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 0);
}

TEST(CharacterSave, CharactersComeBackAsTheyWereAndTheDeadStayDead) {
    SaveScene scene;
    ThreeCharacters three;
    ASSERT_TRUE(three.alive && three.dead && three.shadow);
    const Bytes block = SavedBlock();
    const Vec3 point42 = three.alive->points[42];
    PostacMgr.AddAlarm(&point42, 500, 500, 500, 10);

    ASSERT_TRUE(LoadBlock(block));
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 3);
    for (const strAlarm& a : PostacMgrTestAccess::Alarms()) EXPECT_FALSE(a.used) << "alarms are cleared after a load";

    strpostac* alive = Find("Marek");
    ASSERT_NE(alive, nullptr);
    ASSERT_NE(alive->hObject, nullptr);
    EXPECT_EQ(PhaseName(*alive), "stoi");
    EXPECT_EQ(alive->fHealth, 77.25f);
    EXPECT_EQ(alive->points[42], point42);
    EXPECT_EQ(alive->pointCount, 6);
    EXPECT_STREQ(alive->animBotDn, "dol_idzie");
    EXPECT_EQ(alive->runToBezierLen, 1234.5);
    EXPECT_EQ(alive->reservedInts[2], -9);
    EXPECT_LT(Length(alive->rotTarget.forward - Vec3{-1, 0, 0}), 1e-6f);
    EXPECT_EQ(alive->hObject->m_nKind, KIND_CHARACTER);
    EXPECT_STREQ(alive->hObject->m_szName, "Marek") << "the body carries its character's name";
    EXPECT_LT(Length(alive->hObject->m_vPosition - Vec3{100, 0, 200}), 1e-4f);
    // Pointers into the navigation graph start empty.
    EXPECT_EQ(alive->pActPlace, nullptr);

    strpostac* dead = Find("Jurek");
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(dead->hObject, nullptr);
    EXPECT_TRUE(dead->bDead);
    EXPECT_EQ(dead->fCorpseTime, 12.5f) << "the corpse timer goes on from where it was";
    EXPECT_EQ(dead->hObject->m_nKind, KIND_DEAD_CHARACTER);
    EXPECT_EQ(dead->hObject->m_nFlags2, 0x22001000u);

    // The beams went with the game the load replaced: the sight is put on
    // again where the model has its socket.
    const strLaser beam = LaserMgr.GetBeam(alive->laserSlot);
    EXPECT_TRUE(alive->bLaser);
    EXPECT_TRUE(beam.used);
    EXPECT_EQ(beam.colour, strPostacDsc::kLaserGreen);
    EXPECT_FALSE(dead->bLaser);

    strpostac* shadow = Find("cien");
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->hObject, nullptr);

    // Saved again, the same bytes: every field went back where it came from.
    EXPECT_EQ(SavedBlock(), block);
}

// A record whose numbers no game writes (a route's count beyond its array, an
// index past its points, a value not finite or beyond the world) is refused
// whole with one line naming the block and the record; a character without
// a body is then left out and the block goes on. A text filling its field is
// ended within it.
TEST(CharacterSave, RecordsWithNumbersNoGameWritesAreRefusedAndTextsEnded) {
    SaveScene scene;
    ASSERT_NE(SaveScene::Make("cien", "cien", {0, 0, 0}), nullptr);
    const Bytes good = SavedBlock();
    ASSERT_EQ(good.size(), kRecord + 1);
    auto patched = [&good](size_t at, const Bytes& value) {
        Bytes b = good;
        Put(b, at, value);
        return b;
    };
    struct Case {
        Bytes bytes;
        const char* said;
    };
    const Case cases[] = {
        {patched(kIntsAt + 4 * kPointCountInt, I32(5000)), "the route's point count 5000 is not within 0 .. 100"},
        {patched(kIntsAt + 4 * kPointCountInt, I32(-1)), "the route's point count -1 is not within"},
        {patched(kIntsAt + 4 * kPointCountInt, I32(INT32_MIN)), "the route's point count -2.14748e+09 is not within"},
        {patched(kIntsAt + 4 * kPlaceCountInt, I32(34)), "the route's place count 34 is not within 0 .. 33"},
        {patched(kIntsAt + 4 * kPointIndexInt, I32(3)), "the index into the route 3 is not within 0 .. 0"},
        {patched(kPositionAt, F32(-2.1e9f)), "the position -2.1e+09 is not within"},
        {patched(kPositionAt + 4, F32(NAN)), "the position is not a finite number"},
        {patched(kRotationAt, F32(INFINITY)), "the orientation is not a finite turn"},
        {patched(kFloatsAt + 4 * kHealthFloat, F32(3.4e38f)), "a time, length or timer 3.4e+38 is not within"},
        {patched(kBezierLenAt, F64(NAN)), "the length along the path is not a finite number"},
        {patched(kBoolsAt + kDeadBool, {7}), "a flag 7 is not within 0 .. 1"},
        {patched(kRotWeaponAt + 4, F32(NAN)), "an orientation is not a finite turn"},
        {patched(kPointsAt + 12 * 5, Vec({0, 1e30f, 0})), "a point or direction 1e+30 is not within"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.said);
        ASSERT_TRUE(LoadBlock(k.bytes)) << "a record without a body is left out, the block goes on";
        EXPECT_EQ(Find("cien"), nullptr);
        const std::string said = scene.NewConsole();
        EXPECT_NE(said.find(std::string("ERROR in saved game: the characters' block, record 1: ") + k.said),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("; character refused"), std::string::npos) << said;
    }
    Bytes named = good;
    Put(named, kAnimBaseAt, Bytes(64, 'A'));
    Put(named, kNameAt, Bytes(64, 'B'));
    ASSERT_TRUE(LoadBlock(named));
    const strpostac* c = Find(std::string(63, 'B').c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::strlen(c->animBase), 63u);
}

// Only the body knows how long its state is: a record that had a body and
// cannot be made again leaves the rest of the stream unreadable, so the load
// is refused; one without a body is passed over.
TEST(CharacterSave, DamagedBlocksAreRefusedWithAConsoleLine) {
    SaveScene scene;
    ASSERT_NE(SaveScene::Make("wrog", "Marek", {100, 0, 200}), nullptr);
    const Bytes good = SavedBlock();
    ASSERT_GT(good.size(), kRecord + 1);
    auto cut = [&good](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    auto patched = [&good](size_t at, const Bytes& value) {
        Bytes b = good;
        Put(b, at, value);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        const char* line;
    } cases[] = {
        {"nothing at all", {}, "Characters block refused: the block ends before its closing 0 byte"},
        {"cut inside a record", cut(1000), "Characters block refused: a record is cut short"},
        {"cut inside the body's state", cut(kRecord + 40), "ESkinMesh::LoadGame: the saved game ends inside"},
        {"no closing byte", cut(good.size() - 1), "Characters block refused: the block ends before its closing"},
        {"an unknown record type", patched(0, {7}), "Characters block refused: record type 7"},
        {"a description no longer there", patched(kDescriptionAt, Text("nieznany")),
         "Characters block refused: a character with a body cannot be made again: nieznany"},
        {"a position that is no number", patched(kPositionAt, F32(NAN)),
         "ERROR in saved game: the characters' block, record 1: the position is not a finite number; block refused"},
        {"a route beyond its array", patched(kIntsAt + 4 * kPointCountInt, I32(101)),
         "ERROR in saved game: the characters' block, record 1: the route's point count 101 is not within 0 .. 100; "
         "block refused"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(LoadBlock(k.bytes));
        EXPECT_TRUE(scene.NewConsole().find(k.line) != std::string::npos) << k.line;
    }
    ASSERT_TRUE(LoadBlock(good)) << "the good block itself loads";
}

TEST(CharacterSave, ARecordWithoutABodyWhoseCharacterCannotBeMadeIsPassedOver) {
    SaveScene scene;
    ASSERT_NE(SaveScene::Make("wrog", "Marek", {100, 0, 200}), nullptr);
    const Bytes good = SavedBlock();
    // A record of a description that is gone, saved without a body: nothing
    // of a body follows it.
    Bytes lost(good.begin(), good.begin() + long(kRecord));
    Put(lost, kDescriptionAt, Text("nieznany"));
    Put(lost, kNameAt, Text("zgubiony"));
    Put(lost, kFlagsAt, I32(128));
    Put(lost, kFlags2At, I32(0));
    Bytes block = lost;
    block.insert(block.end(), good.begin(), good.end());

    ASSERT_TRUE(LoadBlock(block));
    EXPECT_EQ(PostacMgrTestAccess::CountCharacters(), 1);
    EXPECT_EQ(Find("zgubiony"), nullptr);
    const strpostac* c = Find("Marek");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->hObject, nullptr) << "the record behind it was read in step";
    EXPECT_TRUE(scene.ConsoleSaid("Nie ma description nieznany"));
}

// The saved phase is entered again with all of its entry actions, each once:
// those that rebuild the character (its animation, its variable, its action,
// sound and effect) and those that act on the player, on others or on the
// character itself. The rest of the record is then laid over what they set.
TEST(CharacterSave, ALoadedPhaseIsEnteredAgainWithAllItsEntryActions) {
    SaveScene scene;
    scene.PlayerAt({0, 0, 3000});
    strpostac* kolega = SaveScene::Make("wrog", "kolega", {-500, 0, 0});
    strpostac* c = SaveScene::Make("wrog", "Marek", {100, 0, 200});
    strpostac* leaving = SaveScene::Make("wrog", "Tomek", {300, 0, 200});
    ASSERT_TRUE(kolega && c && leaving);
    // In their phases as a save finds them, their entry long over.
    c->pActFaza = PostacMgrTestAccess::FindPhase(c->pDsc, "wszystko");
    leaving->pActFaza = PostacMgrTestAccess::FindPhase(leaving->pDsc, "znika");
    const Bytes block = SavedBlock();

    phasetest::Calls().clear();
    ASSERT_TRUE(LoadBlock(block));
    for (const char* call : {"EEngine::SetAnimation", "GameAI::SetVariable", "EEngine::RunObjectActionByName",
                             "CPostacMgr::PlayCharacterSound", "CFX::AddFXByName", "CPlayer::TakeDamage"})
        EXPECT_GE(CountCalls(call), 1u) << call;
    for (const char* call : {"CPostacMgr::StrzalWlasciwy", "CPostacMgr::FireRocket", "CPostacMgr::Zabij"})
        EXPECT_EQ(CountCalls(call), 1u) << call;
    EXPECT_EQ(CountCalls("CPostacMgr::SetFazaByName"), 2u);
    EXPECT_TRUE(GameAI.IsVariableSet("alarm_wszczety"));
    // Read before Marek, kolega is put down by Marek's phase.
    ASSERT_NE(Find("kolega"), nullptr);
    EXPECT_EQ(PhaseName(*Find("kolega")), "lezy");
    // Marek's record, read after his phase, has him alive in it.
    const strpostac* marek = Find("Marek");
    ASSERT_NE(marek, nullptr);
    EXPECT_EQ(PhaseName(*marek), "wszystko");
    EXPECT_FALSE(marek->bDead);
    EXPECT_EQ(marek->hObject->m_nKind, KIND_CHARACTER);
    ASSERT_NE(Find("Tomek"), nullptr);
    EXPECT_TRUE(Find("Tomek")->bDelete) << "a phase that deletes its character does so again";
}

}  // namespace
