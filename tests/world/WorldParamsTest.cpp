// The object parameter lines: every key of every family, line in and record
// fields out; the defaults; the order rules between lines; and the writer read
// back by the reader.
#include "tests/world/WorldTestSupport.h"

#include "world/WorldParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

using worldtest::WorldTree;
namespace wp = worldparams;

namespace {

// Two overloads share the name so that F can be written the same way for text and numbers. A char
// array field with a text value lands here, because text does not convert to the double that the
// other overload wants. Taking the array by reference keeps the call to real buffers inside a
// record.
template <size_t N>
void Same(const char (&field)[N], const char* want, const char* name) {
    // EXPECT and not ASSERT, so one wrong field does not hide the remaining checks of the same
    // line.
    EXPECT_STREQ(field, want) << name;
}
// Covers the numeric fields of the records: floats, integers and switches. The wanted value
// arrives as a double, so one signature serves them all.
template <class T>
void Same(const T& field, double want, const char* name) {
    // Floating fields are compared as floats with gtest's small tolerance, so a wanted 1.1 matches
    // a stored 1.1f although the double 1.1 is a different number. Other fields go through
    // int64_t, which also cuts a fraction off the wanted value, so write whole numbers for them.
    if constexpr (std::is_floating_point_v<T>) EXPECT_FLOAT_EQ(field, float(want)) << name;
    else EXPECT_EQ(int64_t(field), int64_t(want)) << name;
}

// The lambda names the type Record, which the macro does not define: each test must declare its
// own alias of that name before using F. The field text doubles as the failure label, so
// F(moving[3], 25) reports "moving[3]". Indexes and nested members work because the field is
// pasted after "r.".
#define F(field, value) [](const Record& r) { Same(r.field, value, #field); }

// Pairs one input line with the checks to run on the record it produces. The record type is a
// parameter because each key family fills a struct of its own.
template <class Record>
struct Case {
    // The complete line, key included, since both the key lookup and ApplyLine work from it.
    const char* line;
    std::vector<std::function<void(const Record&)>> checks;
};

// Reads one line into a record of defaults through the family's table.
template <class Record>
void RunCases(std::span<const wp::Key> family, const std::vector<Case<Record>>& cases, size_t keys) {
    // Holds the keys as the table spells them, not as the case lines do. ACTION_IFSET therefore
    // counts as its table row, and two cases for one key count once, which leaves the final total
    // short.
    std::set<std::string> seen;
    for (const Case<Record>& c : cases) {
        // Adds the input line to each failure message below; the checks themselves know only the
        // field name.
        SCOPED_TRACE(c.line);
        const wp::Key* row = wp::FindKey(family, WorldMgr.GetWord(c.line, 0));
        // A failed ASSERT leaves RunCases at once, so the count at the end is not checked for a
        // family with an unknown key.
        ASSERT_NE(row, nullptr);
        seen.insert(row->key);
        // A fresh record for each line keeps values from leaking between cases. It also lets a
        // case check fields its line does not touch, such as respawnPhase1 staying "estimate"
        // after the phase0 line.
        Record r{};
        // Goes straight to the table and past the Read functions, so the rules about enable lines
        // and line order play no part here. That is why the motion blur line works on its own in
        // these cases.
        wp::ApplyLine(*row, c.line, &r);
        for (const auto& check : c.checks) check(r);
    }
    // The expected total is passed in by the test, so a new key needs both a case and a higher
    // number in the call.
    EXPECT_EQ(seen.size(), keys) << "every key has its case";
}

}  // namespace

TEST(WorldParams, EveryActionKey) {
    WorldTree tree;
    using Record = ActionParams;
    // Several lines carry odd values on purpose. Switches turn any of 5, 2 and 3 into 1, and a
    // count of 3.9 is cut to 3. The camera mesh and the weapon keep one word ("Colt M4" gives
    // "Colt"), while teleport_character_here keeps "guard two" whole. The console text loses its
    // outer spaces but keeps the double one inside. The door line with a single value sets the
    // missing ones to 0, replacing defaults such as the angle of 80.
    const std::vector<Case<Record>> cases = {
        {"action_general_opt 5 0", {F(enabled, 1), F(playerCanStart, 0)}},
        {"ACTION_IFSET has key", {F(ifSet, "has key")}},
        {"action_default_set a", {F(defaultSet, "a")}},
        {"action_default_unset b", {F(defaultUnset, "b")}},
        {"action_dest_set c", {F(destSet, "c")}},
        {"action_dest_unset d", {F(destUnset, "d")}},
        {"action_moving 0 1 0 25 300", {F(moving[1], 1), F(moving[3], 25), F(moving[4], 300)}},
        {"action_rotation 0.5 1 1.5 2", {F(rotation[0], 0.5), F(rotation[2], 1.5), F(rotation[3], 2)}},
        {"action_give_action_to___mesh lamp", {F(giveActionToMesh, "lamp")}},
        {"action_give_action_to___delay 2.5", {F(giveActionDelay, 2.5)}},
        {"action_sounds_activate sounds\\door open.wav", {F(soundActivate, "sounds\\door open.wav")}},
        {"action_sounds_deactivate shut.wav", {F(soundDeactivate, "shut.wav")}},
        {"action_sounds_range 600", {F(soundsRange, 600)}},
        {"action_camera_position_mesh 1 cam eye", {F(cameraPositionOn, 1), F(cameraPositionMesh, "cam")}},
        {"action_switch_moving_on_action 1", {F(switchMovingOnAction, 1)}},
        {"action_can_be_held_up 1", {F(canBeHeldUp, 1)}},
        {"action_target_name t", {F(targetName, "t")}},
        {"action_set_if_pickedup p", {F(setIfPickedUp, "p")}},
        {"action_set_if_ontarget o", {F(setIfOnTarget, "o")}},
        {"action_general_2 1 1", {F(contactTrigger, 1), F(singleUse, 1)}},
        {"action_respawn_character_name enemy", {F(respawnCharacterName, "enemy")}},
        {"action_respawn_character_phase0 attack", {F(respawnPhase0, "attack"), F(respawnPhase1, "estimate")}},
        {"action_respawn_character_phase1 hide", {F(respawnPhase1, "hide")}},
        {"action_respawn_params 2.5 3.9 7 7 7", {F(respawnSeconds, 2.5), F(respawnCount, 3)}},
        {"action_respawn_character_do_not_respawn_if v", {F(respawnDoNotIf, "v")}},
        {"action_respawn_character_action_after_last_respawn gate", {F(respawnActionAfterLast, "gate")}},
        {"action_general_3 1 0 2", {F(general3[0], 1), F(general3[1], 0), F(general3[2], 1)}},
        {"action_take_health_away 4", {F(takeHealthAway, 4)}},
        {"action_display_objective o1", {F(displayObjective, "o1")}},
        {"action_kill_object victim", {F(killObject, "victim")}},
        {"action_remove_objective o2", {F(removeObjective, "o2")}},
        {"action_display_hint h", {F(displayHint, "h")}},
        {"action_push_object crate", {F(pushObject, "crate")}},
        {"action_push_obj_force 9", {F(pushForce, 9)}},
        {"action_kill_delay 1.5", {F(killDelay, 1.5)}},
        {"action_set_phase_for guard", {F(setPhaseFor, "guard")}},
        {"action_teleport_character_here guard two", {F(teleportCharacterHere, "guard two")}},
        {"action_phase_name run", {F(phaseName, "run")}},
        {"action_teleport_player_here 1", {F(teleportPlayerHere, 1)}},
        {"action_switch_light 1", {F(switchLight, 1)}},
        {"action_allow_passing_blockers car", {F(allowPassingBlockers, "car")}},
        {"action_forbid_passing_blockers car", {F(forbidPassingBlockers, "car")}},
        {"action_action_if_not_set done", {F(actionIfNotSet, "done")}},
        {"action_activate_ai_action alarm", {F(activateAiAction, "alarm")}},
        {"action_play_music music\\a.ogg", {F(playMusic, "music\\a.ogg")}},
        {"action_rotation_acceleration 0.25", {F(rotationAcceleration, 0.25)}},
        {"action_start_world worlds\\b.w", {F(startWorld, "worlds\\b.w")}},
        {"action_emit_bullet_hit_effects 1", {F(emitBulletHitEffects, 1)}},
        {"action_shake_screen 1", {F(shakeScreen, 1)}},
        {"action_run_script scripts\\x.cfg", {F(runScript, "scripts\\x.cfg")}},
        {"action_console_print  hello  world ", {F(consolePrint, "hello  world")}},
        {"action_door 1", {F(door, 1), F(doorOpensAway, 0), F(doorAngle, 0), F(doorSpeed, 0), F(doorAutoClose, 0)}},
        {"action_2door_enemy_can_open_this_door 1", {F(enemyCanOpenDoor, 1)}},
        {"action_knob_general 1 30 60", {F(knob, 1), F(knobAngle, 30), F(knobSpeed, 60)}},
        {"action_knob_object knob1", {F(knobObject, "knob1")}},
        {"action_knob_socket s1", {F(knobSocket, "s1")}},
        {"action_default_set_fx smoke", {F(defaultSetFX, "smoke")}},
        {"action_default_unset_fx sparks", {F(defaultUnsetFX, "sparks")}},
        {"action_default_set_animation open", {F(defaultAnimation, "open")}},
        {"action_destination_set_animation close", {F(destinationAnimation, "close")}},
        {"action_shoot_general 1 3 -2", {F(shoot, 1), F(shootBase, 3), F(shootRandom, -2)}},
        {"action_shoot_target player", {F(shootTarget, "player")}},
        {"action_shoot_weapon Colt M4", {F(shootWeapon, "Colt")}},
        {"action_partner_runs_to spot", {F(partnerRunsTo, "spot")}},
        {"action_partner_uses_bezier path", {F(partnerUsesBezier, "path")}},
        {"action_partner_set_phase_on_target wait", {F(partnerPhaseOnTarget, "wait")}},
        {"action_partner_can_use 1", {F(partnerCanUse, 1)}},
        {"action_ladder 1", {F(ladder, 1)}},
        {"action_set_anim_for_object_name man", {F(setAnimForObject, "man")}},
        {"action_set_anim_for_animation_name wave", {F(setAnimForAnimation, "wave")}},
        {"action_start_moving_on_different_bezier n2", {F(startMovingOnDifferentBezier, "n2")}},
        {"action_make_object_move_on_bezier_object_name lift", {F(makeObjectMoveObject, "lift")}},
        {"action_make_object_move_on_bezier_bezier_name n3", {F(makeObjectMoveBezier, "n3")}},
        {"action_remove_joints_for bridge", {F(removeJointsFor, "bridge")}},
        {"action_direction_pointer_on 1", {F(directionPointerOn, 1)}},
        {"action_direction_pointer_number 999", {F(directionPointerNumber, 999)}},
        {"action_voice_rusko r1", {F(voiceRusko, "r1")}},
        {"action_voice_dallan d1", {F(voiceDallan, "d1")}},
        {"action_voice_other o1", {F(voiceOther, "o1")}},
        {"action_voice_enemy e1", {F(voiceEnemy, "e1")}},
        {"action_blackout 1", {F(blackout, 1)}},
        {"action_control_blackout 1", {F(controlBlackout, 1)}},
        {"action_switch_blinking 1", {F(switchBlinking, 1)}},
        {"action_camera_positioning 1 2 3 4 5 6 7 1",
         {F(camera.on, 1), F(camera.targetFov, 2), F(camera.fovRate, 3), F(camera.timeScale, 4),
          F(camera.targetRoll, 5), F(camera.rollRate, 6), F(camera.depthOfFieldSize, 7), F(camera.unused, 1),
          F(camera.motionBlur, 0)}},
        {"action_camera1_positioning_motion_blur 1", {F(camera.motionBlur, 1), F(camera.targetFov, 1.1)}},
        {"action_kill_character boss", {F(killCharacter, "boss")}},
        {"action_teleport_object_here box", {F(teleportObjectHere, "box")}},
        {"action_teleport_with_my_rotation 1", {F(teleportWithMyRotation, 1)}},
        {"action_set_default_animation_loop 1", {F(defaultAnimationLoop, 1)}},
        {"action_set_destination_animation_loop 1", {F(destinationAnimationLoop, 1)}},
        {"action_teleport_multi_partner_here 1", {F(teleportMultiPartnerHere, 1)}},
        {"action_make_object_move_on_bezier_loop 1", {F(makeObjectMoveLoop, 1)}},
        {"action_action_if_aimed_and_shot_with_rocket 1", {F(actionIfAimedAndShotWithRocket, 1)}},
        {"action_switch_green_point_for g", {F(switchGreenPointFor, "g")}},
        {"action_switch_red_point_for r", {F(switchRedPointFor, "r")}},
        {"action_hide_icon_if_action_invalid 3", {F(hideIconIfInvalid, 1)}},
        {"action_multi_check_point 1", {F(multiCheckPoint, 1)}},
    };
    // The writer test below expects the same 97 for actions: each key is written as one line.
    RunCases<Record>(wp::ActionKeys(), cases, 97);
}

TEST(WorldParams, EveryDeathKey) {
    WorldTree tree;
    using Record = DeathParams;
    // The zeros in death_params_1 fall on switches that default to 1, so they prove the line
    // overwrites them. In death_params_2 the checks on enabled and killOtherOn make sure its
    // values do not spill into the fields of death_params_1. AddSpeed with two numbers sets the
    // third to 0. The remove_joints_when_dead line passes 1 and the field is still expected to be
    // 0.
    const std::vector<Case<Record>> cases = {
        {"death_params_1 1 1 1 1 1 0 0 0 0 1 50",
         {F(enabled, 1), F(passActionOn, 1), F(deadAnimationOn, 1), F(hitAnimationOn, 1), F(killOtherOn, 1),
          F(deleteAtDeath, 0), F(explosionHurts, 0), F(secondKindHurts, 0), F(bulletHurts, 0), F(playDeathSound, 1),
          F(hitPoints, 50)}},
        {"death_params_ActivateObjectName a", {F(activateObjectName, "a")}},
        {"death_params_DeadAnimName die", {F(deadAnimName, "die")}},
        {"death_params_DestroyObjectName b", {F(destroyObjectName, "b")}},
        {"death_params_HitAnimName hit", {F(hitAnimName, "hit")}},
        {"death_params_SetWhenDead dead", {F(setWhenDead, "dead")}},
        {"death_params_SetWhenHit hurt", {F(setWhenHit, "hurt")}},
        {"death_params_SoundName sounds\\boom.wav", {F(soundName, "sounds\\boom.wav")}},
        {"death_params_UnsetWhenDead u1", {F(unsetWhenDead, "u1")}},
        {"death_params_UnsetWhenHit u2", {F(unsetWhenHit, "u2")}},
        {"death_params_2 1 1 1 1 1",
         {F(thrownAtDeath, 1), F(deathParams2Fourth, 1), F(deathParams2Fifth, 1), F(enabled, 0), F(killOtherOn, 0)}},
        {"death_params_CreateMeshOnDeath wreck.x", {F(createMeshOnDeath, "wreck.x")}},
        {"death_params_CreateMeshOnGroundHit bits.x", {F(createMeshOnGroundHit, "bits.x")}},
        {"death_params_4 1", {F(deathParams4, 1)}},
        {"death_params_5 1", {F(deathParams5, 1)}},
        {"death_params_AddSpeed 1 2", {F(addSpeed[0], 1), F(addSpeed[1], 2), F(addSpeed[2], 0)}},
        {"death_params_DestroyOtherPause 3", {F(destroyOtherPause, 3)}},
        {"death_params_HandleDeathIf armed", {F(handleDeathIf, "armed")}},
        {"death_params_ExplosionPowerCoef 0.5", {F(explosionPowerCoef, 0.5)}},
        {"death_params_6 1 1 4 5 90",
         {F(deathParams6First, 1), F(createdMeshGetsValues, 1), F(createdMeshValues[0], 4),
          F(createdMeshValues[2], 90)}},
        {"death_params_created_mesh_name wreck", {F(createdMeshName, "wreck")}},
        {"death_params_created_mesh_disappears 1", {F(createdMeshDisappears, 1)}},
        {"death_params_time_to_disappear_created_mesh 8", {F(timeToDisappearCreatedMesh, 8)}},
        {"death_params_console_print it  broke", {F(consolePrint, "it  broke")}},
        {"death_params_FX_On_Hit sparks", {F(fxOnHit, "sparks")}},
        {"death_params_FX_On_Death fire", {F(fxOnDeath, "fire")}},
        {"death_params_FX_On_GroundHit dust", {F(fxOnGroundHit, "dust")}},
        {"death_params_FX_In_HighestPoint flash", {F(fxInHighestPoint, "flash")}},
        {"death_params_remove_joints_when_dead 1", {F(removeJointsWhenDead, 0)}},
        {"death_params_kill_if_player_closer_than 120", {F(killIfPlayerCloserThan, 120)}},
        {"death_params_teleport_object_here_on_death ghost", {F(teleportObjectHereOnDeath, "ghost")}},
        {"death_params_shake_screen 1", {F(shakeScreen, 1)}},
        {"death_params_kill_other_object_if_hp_less_than_object boss", {F(killOtherIfHpLessThanObject, "boss")}},
        {"death_params_kill_other_object_if_hp_less_than_hp 10", {F(killOtherIfHpLessThanHp, 10)}},
    };
    RunCases<Record>(wp::DeathKeys(), cases, 34);
    // The writer emits this key, which makes 35 written lines against 34 readable ones. Reading
    // such a line back has to find no row.
    EXPECT_EQ(wp::FindKey(wp::DeathKeys(), "death_params_HitGroundAnimName"), nullptr);   // written only
}

TEST(WorldParams, LightControlAndBezierKeys) {
    WorldTree tree;
    {
        using Record = LightControlParams;
        // The first number of a light line picks the slot and the rest is the name. Checking slot
        // 0 as well shows that only slot 31 was filled.
        const std::vector<Case<Record>> cases = {
            {"object_light_control_params 1 1", {F(enabled, 1), F(secondSwitch, 1)}},
            {"object_light_control2_light 31 lamp_b", {F(names[31], "lamp_b"), F(names[0], "")}},
        };
        RunCases<Record>(wp::LightControlKeys(), cases, 2);
    }
    {
        using Record = wp::BezierSettings;
        // The sixth and eighth values are 2 and must give 0: these switches are on only for
        // exactly 1, unlike the action switches, where 2 counts as on. Both fields default to 1,
        // so the zeros can only come from the line.
        const std::vector<Case<Record>> cases = {
            {"bezier_moving_____start_node_name node A", {F(startNode, "node A")}},
            {"bezier_moving_____other_parameters 3 1 2.5 1 10 2 1 2",
             {F(laps, 3), F(enabled, 1), F(storedValue, 2.5), F(timedLaps, 1), F(lapPeriod, 10),
              F(startsMoving, 0), F(storedSwitch, 1), F(passesBlockers, 0)}},
            {"bezier_moving_____distance_to_calc_rotation 128", {F(lookAhead, 128)}},
        };
        RunCases<Record>(wp::BezierKeys(), cases, 3);
    }
}

TEST(WorldParams, DefaultsOfFreshRecords) {
    // These are the values a record has before any line is read. They matter because a line
    // changes only its own fields, and the rest of the record goes on with what is checked here.
    const ActionParams a;
    // One word without a space, which fits the shoot_weapon line: it keeps only the first word of
    // its value.
    EXPECT_STREQ(a.shootWeapon, "ColtM4");
    EXPECT_STREQ(a.respawnPhase0, "estimate");
    EXPECT_STREQ(a.partnerPhaseOnTarget, "estimate");
    EXPECT_EQ(a.respawnCount, 1);
    EXPECT_EQ(a.doorOpensAway, 1);
    EXPECT_FLOAT_EQ(a.doorAngle, 80.0f);
    EXPECT_FLOAT_EQ(a.knobSpeed, 45.0f);
    EXPECT_EQ(a.shootBase, 10);
    EXPECT_EQ(a.shootRandom, 5);
    EXPECT_FLOAT_EQ(a.camera.targetFov, 1.1f);
    EXPECT_FLOAT_EQ(a.camera.timeScale, 1.0f);
    EXPECT_FLOAT_EQ(a.camera.depthOfFieldSize, 6.0f);
    const DeathParams d;
    EXPECT_EQ(d.deleteAtDeath, 1);
    // With switches of 0 or 1 the sum reaches 3 only if all three are on.
    EXPECT_EQ(d.bulletHurts + d.explosionHurts + d.secondKindHurts, 3);
    EXPECT_FLOAT_EQ(d.hitPoints, 1.0f);
    EXPECT_FLOAT_EQ(d.addSpeed[1], 64.0f);
    EXPECT_FLOAT_EQ(d.explosionPowerCoef, 1.0f);
    const wp::BezierSettings b;
    EXPECT_EQ(b.startsMoving, 1);
    EXPECT_EQ(b.passesBlockers, 1);
    EXPECT_FLOAT_EQ(b.lookAhead, 64.0f);
}

TEST(WorldParams, TextCapacitiesAreExact) {
    WorldTree tree;
    // The limits belong to the single keys and follow no common size: 30 and 62 stand next to 31
    // and 127. Changing a text field or its table row means checking its number here.
    const struct {
        const char* key;
        size_t most;   // characters stored
    } cases[] = {
        {"action_ifset", 31}, {"action_knob_object", 30}, {"action_teleport_character_here", 62},
        {"action_play_music", 127}, {"action_run_script", 254}, {"action_sounds_activate", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const wp::Key* row = wp::FindKey(wp::ActionKeys(), c.key);
        ASSERT_NE(row, nullptr);
        // Two separate records, so the text that fits cannot hide what happens to the one that
        // does not.
        ActionParams fits, over;
        // The joined string is a temporary that lives until the end of the full statement, long
        // enough for ApplyLine to read it. For action_ifset this line carries 31 letters and the
        // next one 32.
        wp::ApplyLine(*row, (std::string(c.key) + " " + std::string(c.most, 'k')).c_str(), &fits);
        wp::ApplyLine(*row, (std::string(c.key) + " " + std::string(c.most + 1, 'k')).c_str(), &over);
        // Finds the field through the offset in the table row, so the loop needs no field names.
        // This works because the first argument of each listed key is its text.
        const char* kept = reinterpret_cast<const char*>(&fits) + row->args[0].offset;
        const char* refused = reinterpret_cast<const char*>(&over) + row->args[0].offset;
        EXPECT_EQ(std::strlen(kept), c.most);
        // A name that is one character too long must leave the field at its empty default. A
        // shortened name could silently point at another object.
        EXPECT_STREQ(refused, "") << "refused, not cut";
    }
    // The refusals are found by their console wording, which differs from the key in the line:
    // "play music" has a space, and action_knob_prefab is not one of the keys read above.
    EXPECT_TRUE(WorldTree::ConsoleHas("play music"));
    EXPECT_TRUE(WorldTree::ConsoleHas("action_knob_prefab"));
}

// --- the readers with the engine's records ---

TEST(WorldParams, LinesBeforeTheEnableLineAreLostOutsideTheEditor) {
    WorldTree tree;
    // Both objects get the same two lines in opposite order, so any difference between them comes
    // from the order alone.
    HOBJECT a = test::EngineTree::Add(OT_MESH), b = test::EngineTree::Add(OT_MESH);
    WorldMgr.ReadActionParams("action_ifset key", a);
    WorldMgr.ReadActionParams("action_general_opt 1 1", a);
    WorldMgr.ReadActionParams("action_general_opt 1 1", b);
    WorldMgr.ReadActionParams("action_ifset key", b);
    // The enable line has created the record even though the line before it was dropped. ASSERT
    // protects the reads through the pointer that follow.
    ASSERT_NE(a->pActionParams, nullptr);
    EXPECT_STREQ(a->pActionParams->ifSet, "");
    EXPECT_STREQ(b->pActionParams->ifSet, "key");
    // A later enable line switched off drops everything read so far.
    WorldMgr.ReadActionParams("action_general_opt 0 1", b);
    // The record itself is gone, not just marked as off, so a pointer taken before this line must
    // not be used after it.
    EXPECT_EQ(b->pActionParams, nullptr);

    // In editor mode a parameter line creates the record by itself, for actions and deaths alike,
    // so settings of a disabled object survive loading. The flag is global, and the light slot
    // test below counts on it being off without setting it.
    GameSettings.m_bEditorMode = true;
    HOBJECT c = test::EngineTree::Add(OT_MESH);
    WorldMgr.ReadActionParams("action_ifset key", c);
    WorldMgr.ReadDeathParams("death_params_SetWhenDead gone", c);
    ASSERT_NE(c->pActionParams, nullptr);
    EXPECT_STREQ(c->pActionParams->ifSet, "key");
    ASSERT_NE(c->pDeathParams, nullptr);
    EXPECT_STREQ(c->pDeathParams->setWhenDead, "gone");
}

TEST(WorldParams, MotionBlurCountsOnlyAfterCameraPositioning) {
    WorldTree tree;
    // Editor mode removes the enable rule from the picture. Without it the first blur line would
    // be lost for lack of a record, and the test would say nothing about the order of the two
    // camera lines.
    GameSettings.m_bEditorMode = true;
    HOBJECT a = test::EngineTree::Add(OT_MESH), b = test::EngineTree::Add(OT_MESH);
    WorldMgr.ReadActionParams("action_camera1_positioning_motion_blur 1", a);
    WorldMgr.ReadActionParams("action_camera_positioning 1 2 0 1 0 0 6 0", a);
    WorldMgr.ReadActionParams("action_camera_positioning 1 2 0 1 0 0 6 0", b);
    WorldMgr.ReadActionParams("action_camera1_positioning_motion_blur 1", b);
    // Blur first and positioning second ends with 0; the other way round it stays 1. A writer
    // therefore has to put the positioning line before the blur line, or the setting is lost on
    // loading.
    EXPECT_EQ(a->pActionParams->camera.motionBlur, 0);
    EXPECT_EQ(b->pActionParams->camera.motionBlur, 1);
}

TEST(WorldParams, LightSlotOutOfRangeChangesNothing) {
    WorldTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH);
    WorldMgr.ReadLightControlParams("object_light_control2_light 1 early", h);   // before the enable line: lost
    WorldMgr.ReadLightControlParams("object_light_control_params 1 0", h);
    // The two numbers just outside the valid slots 0 to 31.
    for (const char* bad : {"object_light_control2_light 32 x", "object_light_control2_light -1 x"}) {
        WorldMgr.ReadLightControlParams(bad, h);
        EXPECT_TRUE(WorldTree::ConsoleHas("ERROR: blad w pliku *.w, zly numer swiatla na obiekt..."));
    }
    // The slot is valid this time but the name of 32 characters is too long, so it is refused and
    // slot 2 stays empty.
    WorldMgr.ReadLightControlParams(("object_light_control2_light 2 " + std::string(32, 'L')).c_str(), h);
    ASSERT_NE(h->pLightControlParams, nullptr);
    // Goes through all slots, so it also catches the early line for slot 1 and any bad number that
    // ended up in some other slot.
    for (int i = 0; i < LightControlParams::kLights; ++i) EXPECT_STREQ(h->pLightControlParams->names[i], "") << i;
    // The highest slot still takes a name, which shows that the refused lines did no harm to later
    // ones.
    WorldMgr.ReadLightControlParams("object_light_control2_light 31 last", h);
    EXPECT_STREQ(h->pLightControlParams->names[31], "last");
}

TEST(WorldParams, BezierLinesKeepTheOtherSettings) {
    WorldTree tree;
    HOBJECT h = test::EngineTree::Add(OT_SKINMESH, "man.x");
    // No enable line is needed first: the settings sit in the object itself and not in a record
    // created on demand. The name read here has to survive the two lines after it.
    WorldMgr.ReadBezierMoving("bezier_moving_____start_node_name gate", h);
    // Values six to eight are 2, 1 and 2, and they land in option1, option2 and option3 as 0, 1
    // and 0.
    WorldMgr.ReadBezierMoving("bezier_moving_____other_parameters 2 1 0 0 0 2 1 2", h);
    WorldMgr.ReadBezierMoving("bezier_moving_____distance_to_calc_rotation 32", h);
    const BezierMovingState& s = h->m_Bezier;
    EXPECT_STREQ(s.startNode, "gate");
    EXPECT_EQ(s.loop, 2);
    EXPECT_EQ(s.enabled, 1);
    EXPECT_EQ(s.option1, 0);   // starts moving: only exactly 1 is on
    EXPECT_EQ(s.option2, 1);
    EXPECT_EQ(s.option3, 0);
    EXPECT_FLOAT_EQ(s.distanceToCalcRotation, 32.0f);
}

TEST(WorldParams, EffectNames) {
    WorldTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH);
    // Spaces around the name are dropped while the one inside it stays, so an effect name may have
    // several words.
    WorldMgr.ReadObjectFX("set_fx  smoke trail ", h);
    ASSERT_NE(Engine.GetObjectFX(h), nullptr);
    EXPECT_STREQ(Engine.GetObjectFX(h), "smoke trail");
    // The engine holds 63 characters: a longer name is refused, not cut.
    WorldMgr.ReadObjectFX(("set_fx " + std::string(64, 'f')).c_str(), h);
    // The refused line also takes away "smoke trail" from before: after a bad name the object has
    // no effect at all, not the old one.
    EXPECT_EQ(Engine.GetObjectFX(h), nullptr);
    EXPECT_TRUE(WorldTree::ConsoleHas("set_fx"));
    // 63 characters is the longest name accepted, and it must come back complete.
    WorldMgr.ReadObjectFX(("set_fx " + std::string(63, 'f')).c_str(), h);
    EXPECT_EQ(std::string(Engine.GetObjectFX(h)), std::string(63, 'f'));
    // A line with the key alone is the way to remove an effect.
    WorldMgr.ReadObjectFX("set_fx", h);
    EXPECT_EQ(Engine.GetObjectFX(h), nullptr);
    WorldMgr.ReadObjectFX("set_fx x", nullptr);   // nothing happens
}

// --- the writers ---

namespace {

// Runs a writer on an empty string and cuts the result into lines without their line ends.
// "a\nb\n" and "a\nb" both give two lines, since a final line end adds no empty entry, but an
// empty line in the middle is kept.
std::vector<std::string> WrittenLines(const std::function<void(std::string&)>& write) {
    std::string text;
    write(text);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Needed for a last line without a line end. Left at npos, end + 1 would wrap round to 0
        // and the loop would start again from the top forever.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST(WorldParamsWriter, AnObjectWithoutRecordsWritesEveryKeyWithDefaults) {
    WorldTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH);
    const auto action = WrittenLines([&](std::string& text) { WorldMgr.WriteActionParams(text, h); });
    const auto death = WrittenLines([&](std::string& text) { WorldMgr.WriteDeathParams(text, h); });
    // The counts are asserted because fixed indexes into both lists follow.
    ASSERT_EQ(action.size(), 97u);
    ASSERT_EQ(death.size(), 35u);
    // The enable line has to come first, since outside the editor the reader drops whatever stands
    // before it.
    EXPECT_EQ(action[0], "action_general_opt 0 0");
    // An empty text is still written, as the key and one space.
    EXPECT_EQ(action[1], "action_ifset ");
    EXPECT_EQ(action[23], "action_respawn_params 0.000000 1 0.000000 0.000000 0.000000");
    // Compared to the character, including the run of spaces after the first value. The four ones
    // are deleteAtDeath and the three kinds of hurt, which default to on, and the last number is
    // the default of one hit point.
    EXPECT_EQ(death[0], "death_params_1 0    0 0 0 0 1 1 1 1 0 1.000000");
    EXPECT_EQ(death[10], "death_params_2 0 0 0 0 0");
    EXPECT_EQ(death[11], "death_params_HitGroundAnimName ");
    EXPECT_EQ(death[29], "death_params_remove_joints_when_dead 0");
    // Read back outside the editor, the object again has no records.
    for (const auto& line : action) WorldMgr.ReadActionParams(line.c_str(), h);
    for (const auto& line : death) WorldMgr.ReadDeathParams(line.c_str(), h);
    // The written enable lines say 0, so no record is created and the lines after them find
    // nothing to fill.
    EXPECT_EQ(h->pActionParams, nullptr);
    EXPECT_EQ(h->pDeathParams, nullptr);
}

TEST(WorldParamsWriter, FullRecordsReadBackTheSame) {
    WorldTree tree;
    HOBJECT h = test::EngineTree::Add(OT_MESH), copy = test::EngineTree::Add(OT_MESH);
    // Fill every field through the readers, each key with values of its own.
    const char* lines[] = {
        "action_general_opt 1 1", "action_ifset need it", "action_moving 1 2 3 4 5", "action_door 1 0 90 45 3",
        "action_respawn_params 2.5 3", "action_shoot_general 1 -4 7", "action_camera_positioning 1 2 3 4 5 6 7 1",
        "action_camera1_positioning_motion_blur 1", "action_console_print two  words", "action_ladder 1",
        "action_multi_check_point 1", "death_params_1 1 0 1 0 1 0 1 0 1 0 33.5", "death_params_2 9 1 9 0 1",
        "death_params_AddSpeed 1 -2 3", "death_params_console_print bye bye", "death_params_6 1 0 4 5 6",
        "object_light_control_params 1 1", "object_light_control2_light 0 first", "object_light_control2_light 31 last",
        "bezier_moving_____start_node_name start here", "bezier_moving_____other_parameters 4 1 1.5 1 9 1 0 1",
        "bezier_moving_____distance_to_calc_rotation 12.25", "set_fx glow",
    };
    // Each line is offered to all five readers, and each must leave the keys of other families
    // alone. This matters most for the effect reader, which clears the effect when its own line
    // has no usable name.
    for (const char* line : lines) {
        WorldMgr.ReadActionParams(line, h);
        WorldMgr.ReadDeathParams(line, h);
        WorldMgr.ReadLightControlParams(line, h);
        WorldMgr.ReadBezierMoving(line, h);
        WorldMgr.ReadObjectFX(line, h);
    }
    // All writers append to one text, so this also checks that none of them wipes what the
    // previous one wrote.
    const auto written = WrittenLines([&](std::string& text) {
        WorldMgr.WriteActionParams(text, h);
        WorldMgr.WriteDeathParams(text, h);
        WorldMgr.WriteLightControlParams(text, h);
        WorldMgr.WriteBezierMoving(text, h);
        WorldMgr.WriteObjectFX(text, h);
    });
    // The copy sees nothing but the written text, so a value can reach it only if it was both
    // written and read.
    for (const auto& line : written) {
        WorldMgr.ReadActionParams(line.c_str(), copy);
        WorldMgr.ReadDeathParams(line.c_str(), copy);
        WorldMgr.ReadLightControlParams(line.c_str(), copy);
        WorldMgr.ReadBezierMoving(line.c_str(), copy);
        WorldMgr.ReadObjectFX(line.c_str(), copy);
    }
    // Outside the editor these records exist only if each family wrote its enable line switched on
    // and ahead of the others.
    ASSERT_NE(copy->pActionParams, nullptr);
    ASSERT_NE(copy->pDeathParams, nullptr);
    ASSERT_NE(copy->pLightControlParams, nullptr);
    // The copy writes the very same lines.
    EXPECT_EQ(WrittenLines([&](std::string& text) {
                  WorldMgr.WriteActionParams(text, copy);
                  WorldMgr.WriteDeathParams(text, copy);
                  WorldMgr.WriteLightControlParams(text, copy);
                  WorldMgr.WriteBezierMoving(text, copy);
                  WorldMgr.WriteObjectFX(text, copy);
              }),
              written);
    // Equal texts alone would not reveal a value lost on the very first read, because both objects
    // would then lack it. The checks from here on compare the copy with the numbers in the
    // original lines, here a negative one.
    EXPECT_EQ(copy->pActionParams->shootBase, -4);
    // Survives only because the positioning line is written before the blur line.
    EXPECT_EQ(copy->pActionParams->camera.motionBlur, 1);
    EXPECT_STREQ(copy->pActionParams->consolePrint, "two  words");
    // The fractions used, such as 33.5 and 12.25, are exact both in a float and in six decimals,
    // so going through text costs no precision.
    EXPECT_FLOAT_EQ(copy->pDeathParams->hitPoints, 33.5f);
    EXPECT_EQ(copy->pDeathParams->deathParams2Fifth, 1);
    EXPECT_STREQ(copy->pLightControlParams->names[31], "last");
    EXPECT_STREQ(copy->m_Bezier.startNode, "start here");
    EXPECT_EQ(copy->m_Bezier.loop, 4);
    // The fifth value of other_parameters, called lapPeriod in BezierSettings and param2 in the
    // state of the object.
    EXPECT_FLOAT_EQ(copy->m_Bezier.param2, 9.0f);
    EXPECT_FLOAT_EQ(copy->m_Bezier.distanceToCalcRotation, 12.25f);
    EXPECT_STREQ(Engine.GetObjectFX(copy), "glow");
}
