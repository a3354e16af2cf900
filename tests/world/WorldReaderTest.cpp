// The world reader's line loop and state machine, the object keys, the stored
// error lines, the end-of-file steps and hostile files.
#include "tests/world/WorldTestSupport.h"

#include "engine/ELight.h"
#include "engine/EProjector.h"
#include "world/WorldParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using worldtest::WorldTree;

namespace {

// Walks the whole slot table instead of stopping at the object count, and skips slots whose
// m_bUsed is clear. The handle is dereferenced unchecked, so GetObject must return a valid pointer
// for any index below kMaxObjects, used or not.
int CountObjects(int32_t type) {
    int n = 0;
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed && h->m_nType == type) ++n;
    }
    return n;
}

// Slots are searched in ascending order, so with several objects of one type the lowest slot wins.
// It returns nullptr when none matches, which a test must rule out before reading a field.
HOBJECT FirstOfType(int32_t type) {
    for (int i = 0; i < kMaxObjects; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (h->m_bUsed && h->m_nType == type) return h;
    }
    return nullptr;
}

}  // namespace

// --- the word helpers and the bounded copy ---

TEST(WorldWords, FirstWordRestAndWordN) {
    WorldTree tree;
    EXPECT_TRUE(WorldMgr.IsFirstWord("   MESH a.x", "mesh"));
    // The first word has to match as a whole: "fog0" does not count as "fog", so a numbered key
    // cannot be taken for the shorter one.
    EXPECT_FALSE(WorldMgr.IsFirstWord("fog0 1 2 3", "fog"));
    EXPECT_FALSE(WorldMgr.IsFirstWord("", "fog"));
    // Blanks before the keyword, after it and at the end of the line go, but the double space
    // inside the value stays. That is how names with several words survive.
    EXPECT_STREQ(WorldMgr.RestAfterFirstWord("  name   Big  Door   "), "Big  Door");
    EXPECT_STREQ(WorldMgr.RestAfterFirstWord("name"), "");
    EXPECT_STREQ(WorldMgr.GetWord("  pesel 1   2 3  ", 0), "pesel");
    // Words are counted from zero with the keyword included, so index 2 is the second argument.
    // Index 4 is past the last word and gives an empty string, not null.
    EXPECT_STREQ(WorldMgr.GetWord("  pesel 1   2 3  ", 2), "2");
    EXPECT_STREQ(WorldMgr.GetWord("pesel 1 2 3", 4), "");
}

TEST(WorldWords, WholeNumbersWrapModulo2To32) {
    using worldparams::ParseWhole;
    // 4294967295 is 2^32 - 1, the largest value that fits. One more wraps to 0, and -1 wraps round
    // to the same all-ones value.
    EXPECT_EQ(ParseWhole("4294967295"), 4294967295u);
    EXPECT_EQ(ParseWhole("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseWhole("4294967296"), 0u);
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is not a digit. Text with no digits in front gives 0, so a caller cannot tell it from a
    // written zero.
    EXPECT_EQ(ParseWhole("  +12abc"), 12u);
    EXPECT_EQ(ParseWhole("x12"), 0u);
    EXPECT_EQ(ParseWhole(""), 0u);
}

TEST(WorldWords, SafeStringCopyRefusesWithoutCutting) {
    WorldTree tree;
    // Eight bytes hold seven characters and the terminator, so "1234567" is the longest text that
    // fits.
    char dest[8] = "keep";
    safe_string_copy("field", sizeof dest, dest, "1234567");
    EXPECT_STREQ(dest, "1234567");
    // Eight characters would need nine bytes. The destination ends up empty: it keeps neither its
    // old "1234567" nor a shortened copy.
    safe_string_copy("my_field", sizeof dest, dest, "12345678");
    EXPECT_STREQ(dest, "");
    // The report is two lines, the message and then the field name passed as first argument. The
    // newest console line sits at kLines - 1, so the message is one before it.
    EXPECT_EQ(Console.GetLine(Console.kLines - 2), "ERROR: safe_string_copy() Source String Too Long!");
    EXPECT_EQ(Console.GetLine(Console.kLines - 1), "my_field");
    EXPECT_NE(tree.Read("!error.txt").find("ERROR: safe_string_copy() Source String Too Long!\nmy_field\n"),
              std::string::npos);
}

// --- the state machine ---

TEST(WorldReader, MissingFileFailsAndChangesNothing) {
    WorldTree tree;
    EXPECT_FALSE(WorldMgr.LoadWorld("worlds\\none.w"));
    EXPECT_TRUE(WorldMgr.m_bLoadError);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
    // This flag stays false when the file cannot be opened, while an empty file that does open
    // sets it.
    EXPECT_FALSE(Engine.BezierWorldLoaded());
}

TEST(WorldReader, EmptyFileLoadsNothingAndStillFinishes) {
    WorldTree tree;
    // No lines is still a successful read: the steps after the line loop run, and the loaded flag
    // goes up with no object created.
    EXPECT_TRUE(tree.Load("empty.w", ""));
    EXPECT_FALSE(WorldMgr.m_bLoadError);
    EXPECT_EQ(Engine.GetObjectCount(), 0);
    EXPECT_TRUE(Engine.BezierWorldLoaded());
}

TEST(WorldReader, KeywordCaseAndIndentation) {
    WorldTree tree;
    // Covers keywords in mixed case, indented by spaces or a tab, and a light line with no
    // argument. Each name must land on the object opened just before it.
    ASSERT_TRUE(tree.Load("case.w", "   MESH a.x\n\tNaMe first\nmesh b.x\n  name second\nLIGHT\nName lamp\n"));
    EXPECT_EQ(CountObjects(OT_MESH), 2);
    EXPECT_EQ(CountObjects(OT_LIGHT), 1);
    HOBJECT first = WorldTree::Find("first");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->m_szFileName, "a.x");
    EXPECT_EQ(first->m_bWorldObject, 1);
    EXPECT_NE(WorldTree::Find("second"), nullptr);
    EXPECT_NE(WorldTree::Find("lamp"), nullptr);
}

TEST(WorldReader, OneCharacterMeshNameKeepsThePreviousObjectWithItsBlockClosed) {
    WorldTree tree;
    // "mesh x" creates nothing but closes the block, so "name lost" is dropped. disappear_range
    // does not depend on an open block and still acts on the current object, which is the first
    // mesh, hence its 77.
    ASSERT_TRUE(tree.Load("short.w", "mesh a.x\nname first\nmesh x\nname lost\ndisappear_range 77\n"));
    EXPECT_EQ(CountObjects(OT_MESH), 1);
    HOBJECT first = WorldTree::Find("first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WorldTree::Find("lost"), nullptr);
    EXPECT_FLOAT_EQ(first->m_fDisappearRange, 77.0f);
}

TEST(WorldReader, KeysBeforeTheFirstBlockDoNothing) {
    WorldTree tree;
    // With no object yet, these values have nowhere to go. They are not saved for the next block
    // either, so the mesh that follows starts with its defaults.
    ASSERT_TRUE(tree.Load("before.w", "name nobody\nambient_light_idx 2\nxpos 5\nmesh a.x\n"));
    HOBJECT h = FirstOfType(OT_MESH);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->m_szName, "");
    EXPECT_EQ(h->m_nAmbientIndex, 0);
    EXPECT_FLOAT_EQ(h->m_vPosition.x, 0.0f);
}

TEST(WorldReader, BlockClosingWorldKeysLeaveCommonKeysWorking) {
    WorldTree tree;
    // The fog line closes the block of the first mesh, so its name is lost, yet link_by_socket
    // still reaches that mesh. In the same way farz closes the third block, and "xpos 50" has no
    // effect.
    ASSERT_TRUE(tree.Load("close.w",
                          "mesh a.x\nfog 0 100 10 1\nname lost\nlink_by_socket 1 parent hand\nmesh b.x\n"
                          "sky_light_color 5\nname kept\nmesh c.x\nfarz 9000\nxpos 50\nfog_idx 9\n"));
    // Objects take slots in file order starting at 0, which lets the tests address them by index.
    HOBJECT a = Engine.GetObject(0), b = Engine.GetObject(1), c = Engine.GetObject(2);
    EXPECT_STREQ(a->m_szName, "");
    // The world is still being read, so the link waits for world entry.
    ASSERT_NE(a->pPendingLinkObject, nullptr);
    EXPECT_STREQ(a->pPendingLinkObject, "parent");
    EXPECT_STREQ(b->m_szName, "kept");   // sky_light_color leaves the block open
    EXPECT_FLOAT_EQ(c->m_vPosition.x, 0.0f);
    EXPECT_EQ(c->m_nFogIndex, 0);   // an index past 3 is refused, not held at 3
}

TEST(WorldReader, PeselAndFlagsAreBitExact) {
    WorldTree tree;
    // 4294967295 does not fit a signed 32-bit integer and has no exact float, so parsing through
    // either type would change bits. The -2 must come out as 2^32 - 2, that is 4294967294.
    ASSERT_TRUE(tree.Load("bits.w", "mesh a.x\npesel 4294967295 -2 17\nflags -1\nflag2 4286611584\n"));
    HOBJECT h = FirstOfType(OT_MESH);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->m_Pesel, (PESEL{4294967295u, 4294967294u, 17u}));
    EXPECT_EQ(h->m_nFlags, 0xFFFFFFFFu);
    EXPECT_EQ(h->m_nFlags2, 4286611584u);
}

TEST(WorldReader, NamesOfThirtyTwoCharactersAreRefusedAndEmptyNamesKeep) {
    WorldTree tree;
    const std::string name31(31, 'n'), name32(32, 'n');
    // A bare "name" line leaves the 31-character name in place, whereas the 32-character name
    // wipes "first". The second goes through the bounded copy, which empties its destination when
    // the source does not fit.
    ASSERT_TRUE(tree.Load("names.w", "mesh a.x\nname " + name31 + "\nname\nmesh b.x\nname first\nname " + name32 + "\n"));
    EXPECT_EQ(std::string(Engine.GetObject(0)->m_szName), name31);
    EXPECT_STREQ(Engine.GetObject(1)->m_szName, "");
    EXPECT_TRUE(WorldTree::ConsoleHas("ERROR: safe_string_copy() Source String Too Long!"));
}

TEST(WorldReader, PlacementKeys) {
    WorldTree tree;
    // xpos appears twice and the later line wins, without disturbing y or z.
    ASSERT_TRUE(tree.Load("place.w",
                          "mesh a.x\nxpos 1\nypos 2\nzpos 3\nxpos 5\nrotation_angles 0 90 0\nscaling_axis 2 3 4\n"
                          "projector\nrotation_angles 90 0 0\ncone 60\n"));
    HOBJECT h = Engine.GetObject(0);
    EXPECT_FLOAT_EQ(h->m_vPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(h->m_vPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(h->m_vBasePosition.x, 5.0f);   // the start position follows
    // Yaw 90: the forward axis turns from +z to +x.
    EXPECT_NEAR(h->m_Rotation.forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(h->m_BaseRotation.forward.x, 1.0f, 1e-5f);
    EXPECT_EQ(h->m_bUseBaseRotation, 1);
    float angles[3];
    Engine.GetObjectRotationAngles(h, angles);
    // Compared exactly, not within a tolerance: the angle has to come back as the file gave it.
    EXPECT_EQ(angles[1], 90.0f);
    EXPECT_EQ(WorldTree::MeshOf(h)->m_vScale, (Vec3{2, 3, 4}));

    HOBJECT p = FirstOfType(OT_PROJECTOR);
    ASSERT_NE(p, nullptr);
    // Pitch 90 looks straight down.
    EXPECT_NEAR(p->m_Rotation.forward.y, -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Engine.GetProjectorConeDegrees(p), 60.0f);
    // The file and GetProjectorConeDegrees use degrees while m_fCone holds radians, so 60 is
    // stored as about 1.047.
    EXPECT_FLOAT_EQ(p->m_fCone, 60.0f * kPi / 180.0f);
}

TEST(WorldReader, VisibilityAndKindKeys) {
    WorldTree tree;
    ASSERT_TRUE(tree.Load("kind.w", "mesh a.x\ninvisible_in_game 1\ninvisible_in_edytor 1\nmesh b.x\n"
                                    "invisible_in_game 0\nland_mine 1\ngreen_point 1\nred_point 7\n"));
    HOBJECT a = Engine.GetObject(0), b = Engine.GetObject(1);
    // Hiding an object in the game clears its visible flag as well as setting a kind bit. The
    // editor key adds its own bit, so the two combine.
    EXPECT_EQ(a->m_nFlags & OF_VISIBLE, 0u);
    EXPECT_EQ(a->m_nKind, KIND_INVISIBLE_IN_GAME | KIND_INVISIBLE_IN_EDITOR);
    // "invisible_in_game 0" must leave both the visible flag and the kind bits alone, so the value
    // counts and not just the presence of the key.
    EXPECT_EQ(b->m_nFlags & OF_VISIBLE, OF_VISIBLE);
    EXPECT_EQ(b->m_nKind, 0u);
    EXPECT_EQ(b->m_bLandMine, 1);
    EXPECT_EQ(b->m_bLaserOn, 1);   // a land mine is a laser tripwire
    EXPECT_EQ(a->m_bLaserOn, 0);
    EXPECT_EQ(b->m_bGreenPoint, 1);
    // The file says 7 and the field holds 1: any nonzero number becomes a plain switch.
    EXPECT_EQ(b->m_bRedPoint, 1);
}

TEST(WorldReader, SoundIfsetBeforeSoundIsLost) {
    WorldTree tree;
    // The variable name is kept in the sound record that sound_for_mesh creates. In the first
    // block that record does not exist yet, so "alarm" is dropped; in the second the order is
    // right and the name stays.
    ASSERT_TRUE(tree.Load("sound.w", "mesh a.x\nsound_for_mes_ifset alarm\nsound_for_mesh 300 hum.wav\n"
                                     "mesh b.x\nsound_for_mesh 200 buzz.wav\nsound_for_mes_ifset power on\n"
                                     "bush_sound 5 leaves.wav\n"));
    ASSERT_NE(Engine.GetObject(0)->pObjectSound, nullptr);
    EXPECT_STREQ(Engine.GetObject(0)->pObjectSound->file, "hum.wav");
    EXPECT_STREQ(Engine.GetObject(0)->pObjectSound->variable, "");
    ASSERT_NE(Engine.GetObject(1)->pObjectSound, nullptr);
    EXPECT_FLOAT_EQ(Engine.GetObject(1)->pObjectSound->range, 200.0f);
    // The variable is the rest of the line, so its space is kept.
    EXPECT_STREQ(Engine.GetObject(1)->pObjectSound->variable, "power on");
    // The bush sound belongs to the mesh itself and does not replace the object's sound record,
    // although its key comes later in the same block.
    EXPECT_STREQ(WorldTree::MeshOf(Engine.GetObject(1))->m_szBushSound, "leaves.wav");
}

TEST(WorldReader, LightAndProjectorKeys) {
    WorldTree tree;
    // Words after "light" are ignored. sprite_options fills sprite 0 and sprite2_options fills
    // sprite 1; the distance may come from its own key, as with 900, or as the fifth number of the
    // options, as with 44.
    ASSERT_TRUE(tree.Load("light.w",
                          "light ignored words\nrange 640\npower 3\ndiffuse 1 0.5 0.25\nsprite_options 1 8 9 1\n"
                          "sprite_name corona tex\nsprite_visible_distance 900\nsprite2_options 1 2 3 0 44\n"
                          "cone 50\nrotation_angles 10 0 0\n"
                          "projector\nrange 500\nshadow_map_size 512\ntexture_for_projector latarka.tga\n"
                          "surface_distance 7\nsprite_name nothing\n"));
    HOBJECT l = FirstOfType(OT_LIGHT);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->m_fRange, 640.0f);
    EXPECT_FLOAT_EQ(l->m_fPower, 3.0f);
    EXPECT_EQ(l->m_vDiffuse, (Vec3{1, 0.5f, 0.25f}));
    // The cast relies on the object type found above: an OT_LIGHT slot holds an ELight behind
    // pObject. A cast for another type would read the wrong layout.
    const auto* light = static_cast<const ELight*>(l->pObject);
    EXPECT_TRUE(light->m_Sprites[0].on);
    EXPECT_FLOAT_EQ(light->m_Sprites[0].width, 8.0f);
    EXPECT_STREQ(light->m_Sprites[0].name, "corona tex");
    EXPECT_FLOAT_EQ(light->m_Sprites[0].distance, 900.0f);
    EXPECT_FLOAT_EQ(light->m_Sprites[1].distance, 44.0f);
    EXPECT_FLOAT_EQ(l->m_fCone, 0.0f);   // cone is a projector key
    EXPECT_EQ(l->m_Rotation.forward, (Vec3{0, 0, 1}));   // so is rotation_angles

    HOBJECT p = FirstOfType(OT_PROJECTOR);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->m_fRange, 500.0f);
    const auto* projector = static_cast<const EProjector*>(p->pObject);
    EXPECT_EQ(projector->m_nShadowMapSize, 512);
    EXPECT_STREQ(projector->m_szTexture, "latarka.tga");
    EXPECT_FLOAT_EQ(p->m_fSurfaceDistance, 7.0f);
}

TEST(WorldReader, BlinkingRecordIsFreshEachTime) {
    WorldTree tree;
    // The numbers fill the record in order: 1 switches it on, 0.5 is the low value, 2 its random
    // part. Words absent from the line count as 0 and overwrite the defaults.
    ASSERT_TRUE(tree.Load("blink.w", "light\nblinking1 1 0.5 2\n"));
    HOBJECT l = FirstOfType(OT_LIGHT);
    ASSERT_NE(l->pLightBlinking, nullptr);
    const LightBlinking& b = *l->pLightBlinking;
    EXPECT_TRUE(b.On());
    EXPECT_FLOAT_EQ(b.Get(LightBlinking::kLow), 0.5f);
    EXPECT_FLOAT_EQ(b.Get(LightBlinking::kLowRandom), 2.0f);
    EXPECT_FLOAT_EQ(b.Get(LightBlinking::kHigh), 0.0f);   // not the record's default 2.0
    EXPECT_FLOAT_EQ(b.Get(LightBlinking::kPeriod), 0.0f);
}

TEST(WorldReader, RigidBodyAndPathGenerationRecords) {
    WorldTree tree;
    // List index 24 is the last one accepted; 25 is refused with a console line. The numbered
    // spelling counts from one, so "with_1" writes entry 0.
    ASSERT_TRUE(tree.Load("rigid.w",
                          "mesh a.x\nrigid_body_physics_general 3 12.5 0\nrigid_body_physics_joint_my_socket hand x\n"
                          "rigid_body_physics_collision_sound 40 bang.wav\n"
                          "rigid_body_physics_disable_collision_with_list 24 wall\n"
                          "rigid_body_physics_disable_collision_with_list 25 beyond\n"
                          "rigid_body_physics_disable_collision_with_1 floor\n"
                          "path_generation 1 64 16 900 12\nlight\nrigid_body_physics_general 1 1 1\n"));
    // The light block at the end repeats the general key with other numbers. The mesh must still
    // hold 3, 12.5 and 0, so the key has no effect through a light.
    const RigidBodyPhysicsParams& r = WorldTree::MeshOf(Engine.GetObject(0))->m_RigidBodyParams;
    EXPECT_EQ(r.bodyKind, 3);
    EXPECT_FLOAT_EQ(r.generalValue, 12.5f);
    EXPECT_EQ(r.generalSwitch, 0);
    EXPECT_EQ(r.reactAfterBulletHit, 1);   // untouched default
    // The socket name is a single word, so the trailing "x" is ignored.
    EXPECT_STREQ(r.szJointMySocket, "hand");
    EXPECT_FLOAT_EQ(r.collisionSoundValue, 40.0f);
    EXPECT_STREQ(r.szCollisionSound, "bang.wav");
    EXPECT_STREQ(r.szDisableCollisionWith[24], "wall");
    EXPECT_STREQ(r.szDisableCollisionWith[0], "floor");
    EXPECT_TRUE(WorldTree::ConsoleHas("rigid_body_physics_disable_collision_with_list"));
    const path_generation& g = WorldTree::MeshOf(Engine.GetObject(0))->m_PathGeneration;
    EXPECT_EQ(g.enabled, 1);
    // The radius is the fourth number on the line and the place limit the fifth.
    EXPECT_FLOAT_EQ(g.radius, 900.0f);
    EXPECT_EQ(g.maxPlaces, 12);
}

TEST(WorldReader, ParameterBlocksReachTheirObjectTypes) {
    WorldTree tree;
    GameSettings.m_bEditorMode = true;
    // The run of underscores in the bezier key is part of its spelling. One object of each type is
    // enough here, because the checks look them up by type.
    ASSERT_TRUE(tree.Load("blocks.w",
                          "light\nobject_light_control_params 1 0\naction_ifset lit\nbezier_moving_____start_node_name n1\n"
                          "mesh a.x\nobject_light_control_params 1 1\nobject_light_control2_light 3 lamp\n"
                          "death_params_1 1 0 0 0 0 1 1 1 1 0 25\nprojector\naction_ifset shown\n"));
    HOBJECT l = FirstOfType(OT_LIGHT), m = FirstOfType(OT_MESH), p = FirstOfType(OT_PROJECTOR);
    EXPECT_EQ(l->pLightControlParams, nullptr);   // lights take no light control
    ASSERT_NE(l->pActionParams, nullptr);
    EXPECT_STREQ(l->pActionParams->ifSet, "lit");
    EXPECT_STREQ(l->m_Bezier.startNode, "n1");
    ASSERT_NE(m->pLightControlParams, nullptr);
    // The first argument is the index into the names and the second the light's name, so "3 lamp"
    // fills entry 3.
    EXPECT_STREQ(m->pLightControlParams->names[3], "lamp");
    ASSERT_NE(m->pDeathParams, nullptr);
    // The last number of death_params_1 ends up as the hit points of the object itself, not just
    // in the death record.
    EXPECT_FLOAT_EQ(m->m_fHP, 25.0f);
    ASSERT_NE(p->pActionParams, nullptr);
    EXPECT_STREQ(p->pActionParams->ifSet, "shown");
}

TEST(WorldReader, LegacyKeys) {
    WorldTree tree;
    // Old keys with a mesh_ or light_ prefix feed the same parameter records as the newer
    // spellings. Light index 31 is the last valid one and 32 is reported.
    ASSERT_TRUE(tree.Load(
        "legacy.w",
        "mesh a.x\nmesh_action_general_opt 1 0\nmesh_action_target_mesh_name tgt\nmesh_action_door 1\n"
        "mesh_light_control_params 1 0\nmesh_light_control2_light 32 far\nmesh_light_control2_light 31 last\n"
        "mesh_light_control_light2 lamp with spaces\n"
        "light\nlight_action_general_opt 1 0\nlight_action_switch_light 1\nlight_action_respawn_params 5 5\n"
        "light_action_sounds_activate " +
            std::string(300, 's') + "\n"));
    HOBJECT m = FirstOfType(OT_MESH), l = FirstOfType(OT_LIGHT);
    ASSERT_NE(m->pActionParams, nullptr);
    EXPECT_STREQ(m->pActionParams->targetName, "tgt");
    EXPECT_EQ(m->pActionParams->door, 0);   // no legacy spelling for action_door
    ASSERT_NE(m->pLightControlParams, nullptr);
    EXPECT_TRUE(WorldTree::ConsoleHas("ERROR: blad w pliku *.w, zly numer swiatla na mesha..."));
    EXPECT_STREQ(m->pLightControlParams->names[31], "last");
    // Here the digit in the key is the index itself, so light2 writes entry 2, unlike the
    // collision keys that count from one. The name is the rest of the line, spaces included.
    EXPECT_STREQ(m->pLightControlParams->names[2], "lamp with spaces");
    ASSERT_NE(l->pActionParams, nullptr);
    EXPECT_EQ(l->pActionParams->switchLight, 1);
    EXPECT_FLOAT_EQ(l->pActionParams->respawnSeconds, 0.0f);   // not a light suffix
    // The 300-character sound name is too long for its field, and the report carries this field
    // name, which differs from the key in the file.
    EXPECT_TRUE(WorldTree::ConsoleHas("light_sound_activate"));
}

// --- failed objects ---

TEST(WorldReader, ThirteenFailedMeshesStoreThirtySixLines) {
    WorldTree tree;
    std::string text;
    for (int i = 0; i < 13; ++i) text += "mesh missing" + std::to_string(i) + ".x\nname ghost\n";
    // Failed objects do not fail the load: it returns true while m_bLoadError is set. Callers that
    // care have to check both.
    ASSERT_TRUE(tree.Load("failed.w", text));
    EXPECT_TRUE(WorldMgr.m_bLoadError);
    // A failure takes three lines: heading, file name, blank. Twelve failures fill all 36, and the
    // thirteenth is not stored.
    EXPECT_EQ(WorldMgr.m_nLoadErrors, 36);
    EXPECT_STREQ(WorldMgr.m_LoadErrors[0], "Mesh loading failed:");
    EXPECT_STREQ(WorldMgr.m_LoadErrors[1], "missing0.x");
    EXPECT_STREQ(WorldMgr.m_LoadErrors[2], "");
    // Failure number i has its file name at index 3 * i + 1, so number 11 is at 34.
    EXPECT_STREQ(WorldMgr.m_LoadErrors[34], "missing11.x");
    // A failed mesh leaves no object open, so the name lines after it are dropped.
    EXPECT_EQ(WorldTree::Find("ghost"), nullptr);
    // A later load starts counting again.
    ASSERT_TRUE(tree.Load("ok.w", "mesh a.x\n"));
    EXPECT_FALSE(WorldMgr.m_bLoadError);
    EXPECT_EQ(WorldMgr.m_nLoadErrors, 0);
}

TEST(WorldReader, ErrorLinesAreCutTo127Characters) {
    WorldTree tree;
    const std::string name = "missing" + std::string(110, 'x') + ".x";   // 119 characters: fits the descriptor
    // Too long for the descriptor: refused, so the skinned mesh fails, its name cut in the lines.
    ASSERT_TRUE(tree.Load("cut.w", "skinmesh skins\\" + std::string(140, 'y') + ".x\nmesh " + name + "\n"));
    EXPECT_STREQ(WorldMgr.m_LoadErrors[0], "SkinMesh loading failed:");
    EXPECT_EQ(std::strlen(WorldMgr.m_LoadErrors[1]), 127u);
    // The second failure starts at index 3, after the heading, name and blank line of the first.
    EXPECT_STREQ(WorldMgr.m_LoadErrors[3], "Mesh loading failed:");
    EXPECT_EQ(std::string(WorldMgr.m_LoadErrors[4]), name);
    EXPECT_TRUE(WorldTree::ConsoleHas("skin mesh file name"));
}

// --- hostile files ---

TEST(WorldReader, NamesLeavingTheDataTreeAreRefused) {
    WorldTree tree;
    // Mixes both slash styles, climbing paths and an absolute path over several keys. The world
    // name that stays inside the tree must still be accepted.
    ASSERT_TRUE(tree.Load("outside.w",
                          "mesh ..\\..\\etc\\passwd\nname evil\nmesh /etc/passwd\nmesh ok.x\n"
                          "sound_for_mesh 100 ..\\..\\secret.wav\nmesh_lightmap_texture ../../x.tga\n"
                          "action_general_opt 1 0\naction_play_music ..\\..\\music.ogg\naction_start_world worlds\\next.w\n"
                          "projector\ntexture_for_projector ../../../spot.tga\n"));
    EXPECT_EQ(CountObjects(OT_MESH), 1);
    EXPECT_EQ(WorldTree::Find("evil"), nullptr);
    EXPECT_EQ(WorldMgr.m_nLoadErrors, 6);   // two refused meshes
    EXPECT_TRUE(WorldTree::ConsoleHas("Refused file name outside the data tree"));
    HOBJECT ok = FirstOfType(OT_MESH);
    // With its file refused, the sound key leaves no record at all, not one with an empty name.
    EXPECT_EQ(ok->pObjectSound, nullptr);
    EXPECT_STREQ(ok->m_szLightmapTexture, "");
    ASSERT_NE(ok->pActionParams, nullptr);
    EXPECT_STREQ(ok->pActionParams->playMusic, "");
    EXPECT_STREQ(ok->pActionParams->startWorld, "worlds\\next.w");
    // A refused name is an empty one, as for a name too long, and an empty
    // name leaves the projector the texture it had.
    EXPECT_STREQ(static_cast<EProjector*>(FirstOfType(OT_PROJECTOR)->pObject)->m_szTexture, "latarka.tga");
}

TEST(WorldReader, WorldNameItselfMustStayInTheTree) {
    WorldTree tree;
    // A refused world name ends like a missing file, with false and the error flag set. An
    // over-long name fails as well.
    EXPECT_FALSE(WorldMgr.LoadWorld("..\\outside.w"));
    EXPECT_TRUE(WorldMgr.m_bLoadError);
    EXPECT_FALSE(WorldMgr.LoadWorld(std::string(300, 'w').c_str()));
}

TEST(WorldReader, OverLongLineIsDroppedWholeWithALine) {
    WorldTree tree;
    // The 3001st character would start "name stolen" as a line of its own.
    const std::string longLine = "name " + std::string(2995, 'a') + "name stolen";
    // The xpos line after the dropped one must still reach the mesh: reading resumes at the next
    // real line with the block still open.
    ASSERT_TRUE(tree.Load("long.w", "mesh a.x\n" + longLine + "\nxpos 3\n"));
    HOBJECT h = FirstOfType(OT_MESH);
    EXPECT_STREQ(h->m_szName, "");
    EXPECT_FLOAT_EQ(h->m_vPosition.x, 3.0f);
    EXPECT_TRUE(WorldTree::ConsoleHas("World file line longer than 3000 characters"));
    // Exactly 3000 characters is a whole line.
    const std::string exact = "xpos 7" + std::string(2994, ' ');
    ASSERT_TRUE(tree.Load("exact.w", "mesh b.x\n" + exact + "\r\nname fits\n"));
    EXPECT_NE(WorldTree::Find("fits"), nullptr);
}

TEST(WorldReader, CrLfAndTabsAndATruncatedLastLine) {
    WorldTree tree;
    // A tab separates keyword and value as a space does. The carriage return must not stay in the
    // name or the lookups would fail, and the last line counts even without a newline.
    ASSERT_TRUE(tree.Load("crlf.w", "mesh\ta.x\r\nname\tRusko\r\nxpos 4\r\nmesh b.x\r\nname Dallan\r"));
    EXPECT_NE(WorldTree::Find("Rusko"), nullptr);
    EXPECT_NE(WorldTree::Find("Dallan"), nullptr);
    EXPECT_STREQ(Engine.GetObject(0)->m_szFileName, "a.x");
}

TEST(WorldReader, TruncatedAndGarbageBlocksLoadTheRest) {
    WorldTree tree;
    // None of these lines may stop the loop: missing numbers, nan and inf, control bytes, negative
    // indexes and a number too big for 32 bits. The last mesh and its name show that reading went
    // on.
    ASSERT_TRUE(tree.Load("garbage.w",
                          "mesh a.x\nxpos\npesel 1\nrotation_angles nan inf\nscaling_axis\n"
                          "\x01\x02\xff garbage\nrigid_body_physics_disable_collision_with_list -1 x\n"
                          "object_light_control2_light -1 x\nshadow_map_size 99999999999\nmesh b.x\nname after\n"));
    EXPECT_NE(WorldTree::Find("after"), nullptr);
    HOBJECT a = Engine.GetObject(0);
    // Only the first part was given; the missing two read as 0.
    EXPECT_EQ(a->m_Pesel, (PESEL{1, 0, 0}));
}

// --- end of the file ---

TEST(WorldReader, VisibilityBlockerMeshesBecomeBlockers) {
    WorldTree tree;
    // The file name after the last separator must match completely, ignoring case. The first and
    // last lines match and become blockers; the "old_" prefix and the ".bak" ending keep the other
    // two as meshes.
    ASSERT_TRUE(tree.Load("blockers.w",
                          "mesh meshes\\VISIBILITY_BLOCKER.X\nmesh old_visibility_blocker.x\n"
                          "mesh visibility_blocker.x.bak\nmesh visibility_blocker.x\nname kept\n"));
    EXPECT_EQ(VisBlockers.m_nBlockers, 2);
    EXPECT_EQ(CountObjects(OT_MESH), 2);
    // The mesh is deleted once it has become a blocker, so the name it was given goes with it.
    EXPECT_EQ(WorldTree::Find("kept"), nullptr);
    EXPECT_TRUE(EWorldMgr::IsVisibilityBlockerName("a\\b/Visibility_Blocker.x"));
    EXPECT_FALSE(EWorldMgr::IsVisibilityBlockerName("old_visibility_blocker.x"));
}

TEST(WorldReader, FullBlockerTableReportsAndStillDeletes) {
    WorldTree tree;
    // Setting the count to its maximum makes the next blocker hit the limit without loading a
    // table full of them.
    VisBlockers.m_nBlockers = VisBlockers::MAX_VISIBILITY_BLOCKERS;
    ASSERT_TRUE(tree.Load("full.w", "mesh visibility_blocker.x\n"));
    // The mesh goes even when no blocker could be stored, so it never remains as an ordinary
    // object, and the load still succeeds.
    EXPECT_EQ(CountObjects(OT_MESH), 0);
    EXPECT_TRUE(WorldTree::ConsoleHas("MAX_VISIBILITY_BLOCKERS exceeded!"));
    EXPECT_TRUE(WorldTree::ConsoleHas("visibility blocker FAILED..."));
}

TEST(WorldNames, CompanionPathFile) {
    EXPECT_EQ(EWorldMgr::PathFileName("worlds\\test.w"), "worlds\\test.bzr");
    // Just the part from the last dot is replaced, so "a.b.w" keeps its "a.b".
    EXPECT_EQ(EWorldMgr::PathFileName("worlds\\a.b.w"), "worlds\\a.b.bzr");
    EXPECT_EQ(EWorldMgr::PathFileName("worlds\\noext"), "worlds\\noext.bzr");
    // A dot in a folder name does not start an extension. Cutting at the last dot of the whole
    // path would give "worlds.bzr".
    EXPECT_EQ(EWorldMgr::PathFileName("worlds.v2\\noext"), "worlds.v2\\noext.bzr");
}

TEST(WorldNames, WorldNamesFromPeersAndSaves) {
    // Accepted names start in the worlds folder and end in ".w", with either slash, any case and
    // subfolders allowed. A ".." part is refused even where the path would end up back inside the
    // folder, as in "worlds\a\..\b.w".
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"worlds\\test.w", true},     {"Worlds/Level2.W", true},       {"worlds\\sub\\a.w", true},
        {"worlds\\..\\zq.cfg", false}, {"worlds\\a\\..\\b.w", false},  {"..\\worlds\\a.w", false},
        {"/worlds/a.w", false},       {"c:\\worlds\\a.w", false},      {"scripts\\a.w", false},
        {"worlds\\a.txt", false},     {"worlds\\", false},             {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EWorldMgr::IsWorldFileName(c.name), c.ok) << c.name;
    // A null name is answered with false, so callers need no check of their own.
    EXPECT_FALSE(EWorldMgr::IsWorldFileName(nullptr));
}
