// The parameter-line tables of world files and the one reader and writer that
// walk them.
#include "world/WorldParams.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EMesh.h"
#include "engine/ObjectParams.h"
#include "platform/Paths.h"
#include "world/EWorldMgr.h"

#include <cmath>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace worldparams {

namespace {

// Capacity of a text of at most n characters in a field of Width bytes; a
// capacity the field cannot hold stops the build.
template <size_t Width>
consteval uint16_t Cap(int n) {
    // The throw never runs. Reaching it in a consteval call means the call is no constant, and
    // that stops the build. The n < 1 test comes first because a negative n turned into size_t
    // would wrap: n = -1 gives 0 after the + 1 and would pass the width test.
    if (n < 1 || size_t(n) + 1 > Width) throw "text capacity exceeds its field";
    // The extra byte is the terminator, so TX(AP, ifSet, 31) yields a capacity of 32 and needs a
    // field of at least 32 bytes.
    return uint16_t(n + 1);
}

// The cast to 16 bits is silent, so a field used in a row must start within the first 65536 bytes
// of its record.
#define OFF(R, f) uint16_t(offsetof(R, f))
// A row keeps just an offset, not the field's type, so the form must match the field by hand:
// SwitchInt, Whole and Count move four bytes as an int32, Real four as a float, the byte switches
// one. A wrong pairing still compiles and overwrites neighbouring fields.
#define SW(R, f) Arg{Form::SwitchInt, OFF(R, f)}
// Reading is the same as for SW and stores 0 or 1. The difference is in WriteLine: a field that
// other code set to 5 is written as 5 here, where SW would write 1.
#define SW_STORED(R, f) Arg{.form = Form::SwitchInt, .offset = OFF(R, f), .asStored = true}
#define SB(R, f) Arg{Form::SwitchByte, OFF(R, f)}
#define S1(R, f) Arg{Form::Switch1Byte, OFF(R, f)}
#define WH(R, f) Arg{Form::Whole, OFF(R, f)}
#define RE(R, f) Arg{Form::Real, OFF(R, f)}
// Elements are taken to be four bytes wide, so index 2 lies 8 bytes past the start of the array.
// The index is not checked against the array's length.
#define REi(R, f, i) Arg{Form::Real, uint16_t(offsetof(R, f) + 4 * (i))}
#define SWi(R, f, i) Arg{Form::SwitchInt, uint16_t(offsetof(R, f) + 4 * (i))}
#define CNT(R, f) Arg{Form::Count, OFF(R, f)}
#define TX(R, f, n) Arg{Form::Text, OFF(R, f), Cap<sizeof(R::f)>(n)}
#define TXF(R, f, n) Arg{.form = Form::Text, .offset = OFF(R, f), .capacity = Cap<sizeof(R::f)>(n), .isFile = true}
#define WD(R, f, n) Arg{Form::Word, OFF(R, f), Cap<sizeof(R::f)>(n)}
#define WDF(R, f, n) Arg{.form = Form::Word, .offset = OFF(R, f), .capacity = Cap<sizeof(R::f)>(n), .isFile = true}
#define REN(R, f) Arg{.form = Form::Real, .offset = OFF(R, f), .span = Span::NonNegative}
#define RES(R, f) Arg{.form = Form::Real, .offset = OFF(R, f), .span = Span::Seconds}
#define WHN(R, f) Arg{.form = Form::Whole, .offset = OFF(R, f), .span = Span::NonNegative}
// A skipped place still uses up a word of the line. In death_params_2 the leading SKIP is what
// makes thrownAtDeath come from word 2 and not word 1.
#define SKIP Arg{Form::Skip}
#define SKIPR Arg{Form::SkipReal}

using AP = ActionParams;
using CP = CameraPositioningParams;
// The camera settings are a record nested in ActionParams, so the offset of a camera field is the
// sum of the two offsets, and ApplyLine still receives the ActionParams.
constexpr uint16_t kCamera = uint16_t(offsetof(ActionParams, camera));
#define CAM_SB(f) Arg{Form::SwitchByte, uint16_t(kCamera + offsetof(CP, f))}
#define CAM_RE(f) Arg{Form::Real, uint16_t(kCamera + offsetof(CP, f))}

// The order of the rows is the order of the lines in a written file, and a later row can depend on
// an earlier one, as the camera rows do. A Text argument takes everything after the key, so it has
// to be the sole argument of its row; a Word can share its row with others, as in
// action_camera_position_mesh.
constexpr Key kActionKeys[] = {
    {"action_general_opt", "", {SW(AP, enabled), SW(AP, playerCanStart)}},
    {"action_ifset", "", {TX(AP, ifSet, 31)}},
    {"action_default_set", "", {TX(AP, defaultSet, 31)}},
    {"action_default_unset", "", {TX(AP, defaultUnset, 31)}},
    {"action_dest_set", "", {TX(AP, destSet, 31)}},
    {"action_dest_unset", "", {TX(AP, destUnset, 31)}},
    {"action_moving", "", {REi(AP, moving, 0), REi(AP, moving, 1), REi(AP, moving, 2), REi(AP, moving, 3), REi(AP, moving, 4)}},
    {"action_rotation", "", {REi(AP, rotation, 0), REi(AP, rotation, 1), REi(AP, rotation, 2), REi(AP, rotation, 3)}},
    {"action_give_action_to___mesh", "", {TX(AP, giveActionToMesh, 31)}},
    {"action_give_action_to___delay", "", {RES(AP, giveActionDelay)}},
    {"action_sounds_activate", "sound activate", {TXF(AP, soundActivate, 255)}},
    {"action_sounds_deactivate", "deactivate sound", {TXF(AP, soundDeactivate, 255)}},
    {"action_sounds_range", "", {REN(AP, soundsRange)}},
    {"action_camera_position_mesh", "", {SW_STORED(AP, cameraPositionOn), WD(AP, cameraPositionMesh, 31)}},
    {"action_switch_moving_on_action", "", {SW(AP, switchMovingOnAction)}},
    {"action_can_be_held_up", "", {SW_STORED(AP, canBeHeldUp)}},
    {"action_target_name", "", {TX(AP, targetName, 31)}},
    {"action_set_if_pickedup", "", {TX(AP, setIfPickedUp, 31)}},
    {"action_set_if_ontarget", "", {TX(AP, setIfOnTarget, 31)}},
    {"action_general_2", "", {SW(AP, contactTrigger), SW(AP, singleUse)}},
    {"action_respawn_character_name", "", {TX(AP, respawnCharacterName, 31)}},
    {"action_respawn_character_phase0", "", {TX(AP, respawnPhase0, 31)}},
    {"action_respawn_character_phase1", "", {TX(AP, respawnPhase1, 31)}},
    {"action_respawn_params", "", {RES(AP, respawnSeconds), CNT(AP, respawnCount), SKIPR, SKIPR, SKIPR}},
    {"action_respawn_character_do_not_respawn_if", "", {TX(AP, respawnDoNotIf, 31)}},
    {"action_respawn_character_action_after_last_respawn", "", {TX(AP, respawnActionAfterLast, 31)}},
    {"action_general_3", "", {SWi(AP, general3, 0), SWi(AP, general3, 1), SWi(AP, general3, 2)}},
    {"action_take_health_away", "", {RE(AP, takeHealthAway)}},
    {"action_display_objective", "", {TX(AP, displayObjective, 31)}},
    {"action_kill_object", "", {TX(AP, killObject, 31)}},
    {"action_remove_objective", "", {TX(AP, removeObjective, 31)}},
    {"action_display_hint", "", {TX(AP, displayHint, 31)}},
    {"action_push_object", "", {TX(AP, pushObject, 31)}},
    {"action_push_obj_force", "", {RE(AP, pushForce)}},
    {"action_kill_delay", "", {RES(AP, killDelay)}},
    {"action_set_phase_for", "", {TX(AP, setPhaseFor, 31)}},
    {"action_teleport_character_here", "", {TX(AP, teleportCharacterHere, 62)}},
    {"action_phase_name", "", {TX(AP, phaseName, 31)}},
    {"action_teleport_player_here", "", {SW(AP, teleportPlayerHere)}},
    {"action_switch_light", "", {SW(AP, switchLight)}},
    {"action_allow_passing_blockers", "", {TX(AP, allowPassingBlockers, 31)}},
    {"action_forbid_passing_blockers", "", {TX(AP, forbidPassingBlockers, 31)}},
    {"action_action_if_not_set", "", {TX(AP, actionIfNotSet, 31)}},
    {"action_activate_ai_action", "", {TX(AP, activateAiAction, 31)}},
    {"action_play_music", "play music", {TXF(AP, playMusic, 127)}},
    {"action_rotation_acceleration", "", {RE(AP, rotationAcceleration)}},
    {"action_start_world", "start_world", {TXF(AP, startWorld, 127)}},
    {"action_emit_bullet_hit_effects", "", {SW(AP, emitBulletHitEffects)}},
    {"action_shake_screen", "", {SW(AP, shakeScreen)}},
    {"action_run_script", "run_script", {TXF(AP, runScript, 254)}},
    {"action_console_print", "console_print", {TX(AP, consolePrint, 254)}},
    {"action_door", "", {SW(AP, door), SW(AP, doorOpensAway), RE(AP, doorAngle), RE(AP, doorSpeed), RE(AP, doorAutoClose)}},
    {"action_2door_enemy_can_open_this_door", "", {SW(AP, enemyCanOpenDoor)}},
    {"action_knob_general", "", {SW(AP, knob), RE(AP, knobAngle), RE(AP, knobSpeed)}},
    {"action_knob_object", "action_knob_prefab", {WD(AP, knobObject, 30)}},
    {"action_knob_socket", "action_knob_socket", {WD(AP, knobSocket, 30)}},
    {"action_default_set_fx", "action_default_set_fx", {WD(AP, defaultSetFX, 30)}},
    {"action_default_unset_fx", "action_default_unset_fx", {WD(AP, defaultUnsetFX, 30)}},
    {"action_default_set_animation", "action_default_set_animation", {WD(AP, defaultAnimation, 30)}},
    {"action_destination_set_animation", "action_destination_set_animation", {WD(AP, destinationAnimation, 30)}},
    {"action_shoot_general", "", {SW(AP, shoot), WH(AP, shootBase), WH(AP, shootRandom)}},
    {"action_shoot_target", "action_shoot_target", {WD(AP, shootTarget, 30)}},
    {"action_shoot_weapon", "action_shoot_weapon", {WD(AP, shootWeapon, 30)}},
    {"action_partner_runs_to", "action_partner_runs_to", {WD(AP, partnerRunsTo, 62)}},
    {"action_partner_uses_bezier", "action_partner_uses_bezier", {WD(AP, partnerUsesBezier, 62)}},
    {"action_partner_set_phase_on_target", "action_partner_set_phase_on_target", {WD(AP, partnerPhaseOnTarget, 62)}},
    {"action_partner_can_use", "", {SW(AP, partnerCanUse)}},
    {"action_ladder", "", {SW(AP, ladder)}},
    {"action_set_anim_for_object_name", "set_anim_for_object_name", {WD(AP, setAnimForObject, 62)}},
    {"action_set_anim_for_animation_name", "set_anim_for_animation_name", {WD(AP, setAnimForAnimation, 62)}},
    {"action_start_moving_on_different_bezier", "start_moving_on_different_bezier",
     {WD(AP, startMovingOnDifferentBezier, 62)}},
    {"action_make_object_move_on_bezier_object_name", "action_make_object_move_on_bezier_object_name",
     {WD(AP, makeObjectMoveObject, 62)}},
    {"action_make_object_move_on_bezier_bezier_name", "action_make_object_move_on_bezier_bezier_name",
     {WD(AP, makeObjectMoveBezier, 62)}},
    {"action_remove_joints_for", "action_remove_joints_for", {WD(AP, removeJointsFor, 62)}},
    {"action_direction_pointer_on", "", {SW(AP, directionPointerOn)}},
    {"action_direction_pointer_number", "", {WH(AP, directionPointerNumber)}},
    {"action_voice_rusko", "action_voice_rusko", {WD(AP, voiceRusko, 62)}},
    {"action_voice_dallan", "action_voice_dallan", {WD(AP, voiceDallan, 62)}},
    {"action_voice_other", "action_voice_other", {WD(AP, voiceOther, 62)}},
    {"action_voice_enemy", "action_voice_enemy", {WD(AP, voiceEnemy, 62)}},
    {"action_blackout", "", {SW(AP, blackout)}},
    {"action_control_blackout", "", {SW(AP, controlBlackout)}},
    {"action_switch_blinking", "", {SW(AP, switchBlinking)}},
    {"action_camera_positioning", "",
     {CAM_SB(on), CAM_RE(targetFov), CAM_RE(fovRate), CAM_RE(timeScale), CAM_RE(targetRoll), CAM_RE(rollRate),
      CAM_RE(depthOfFieldSize), CAM_SB(unused)},
     kFreshCamera},
    {"action_camera1_positioning_motion_blur", "", {CAM_SB(motionBlur)}},
    {"action_kill_character", "action_kill_character", {WD(AP, killCharacter, 62)}},
    {"action_teleport_object_here", "action_teleport_object_here", {WD(AP, teleportObjectHere, 62)}},
    {"action_teleport_with_my_rotation", "", {SW(AP, teleportWithMyRotation)}},
    {"action_set_default_animation_loop", "", {SW(AP, defaultAnimationLoop)}},
    {"action_set_destination_animation_loop", "", {SW(AP, destinationAnimationLoop)}},
    {"action_teleport_multi_partner_here", "", {SW(AP, teleportMultiPartnerHere)}},
    {"action_make_object_move_on_bezier_loop", "", {SW(AP, makeObjectMoveLoop)}},
    {"action_action_if_aimed_and_shot_with_rocket", "", {SW(AP, actionIfAimedAndShotWithRocket)}},
    {"action_switch_green_point_for", "action_switch_green_point_for", {WD(AP, switchGreenPointFor, 62)}},
    {"action_switch_red_point_for", "action_switch_red_point_for", {WD(AP, switchRedPointFor, 62)}},
    {"action_hide_icon_if_action_invalid", "", {SB(AP, hideIconIfInvalid)}},
    {"action_multi_check_point", "", {SB(AP, multiCheckPoint)}},
};
// Adding or dropping a row stops the build here until the count is changed on purpose; the count
// given in the header has to change with it.
static_assert(std::size(kActionKeys) == 97);

using DP = DeathParams;
// death_params_1 uses all eleven argument places, so no None entry ends it and loops over a row
// must also stop at kMaxArgs. Giving it another argument means raising that constant.
constexpr Key kDeathKeys[] = {
    {"death_params_1", "",
     {SB(DP, enabled), SB(DP, passActionOn), SB(DP, deadAnimationOn), SB(DP, hitAnimationOn), SB(DP, killOtherOn),
      SB(DP, deleteAtDeath), SB(DP, explosionHurts), SB(DP, secondKindHurts), SB(DP, bulletHurts),
      SB(DP, playDeathSound), RE(DP, hitPoints)},
     kWideFirstGap},
    {"death_params_ActivateObjectName", "", {TX(DP, activateObjectName, 31)}},
    {"death_params_DeadAnimName", "", {TX(DP, deadAnimName, 31)}},
    {"death_params_DestroyObjectName", "", {TX(DP, destroyObjectName, 31)}},
    {"death_params_HitAnimName", "", {TX(DP, hitAnimName, 31)}},
    {"death_params_SetWhenDead", "", {TX(DP, setWhenDead, 31)}},
    {"death_params_SetWhenHit", "", {TX(DP, setWhenHit, 31)}},
    {"death_params_SoundName", "Sound Name", {TXF(DP, soundName, 255)}},
    {"death_params_UnsetWhenDead", "", {TX(DP, unsetWhenDead, 31)}},
    {"death_params_UnsetWhenHit", "", {TX(DP, unsetWhenHit, 31)}},
    {"death_params_2", "", {SKIP, SB(DP, thrownAtDeath), SKIP, SB(DP, deathParams2Fourth), SB(DP, deathParams2Fifth)}},
    {"death_params_HitGroundAnimName", "", {TX(DP, hitGroundAnimName, 31)}, kWriteOnly},
    {"death_params_CreateMeshOnDeath", "Create Mesh On Death", {TXF(DP, createMeshOnDeath, 255)}},
    {"death_params_CreateMeshOnGroundHit", "Create Mesh On Ground Hit", {TXF(DP, createMeshOnGroundHit, 255)}},
    {"death_params_4", "", {SB(DP, deathParams4)}},
    {"death_params_5", "", {SB(DP, deathParams5)}},
    {"death_params_AddSpeed", "", {REi(DP, addSpeed, 0), REi(DP, addSpeed, 1), REi(DP, addSpeed, 2)}},
    {"death_params_DestroyOtherPause", "", {RES(DP, destroyOtherPause)}},
    {"death_params_HandleDeathIf", "", {TX(DP, handleDeathIf, 31)}},
    {"death_params_ExplosionPowerCoef", "", {RE(DP, explosionPowerCoef)}},
    {"death_params_6", "",
     {SB(DP, deathParams6First), SB(DP, createdMeshGetsValues), REi(DP, createdMeshValues, 0),
      REi(DP, createdMeshValues, 1), REi(DP, createdMeshValues, 2)}},
    {"death_params_created_mesh_name", "", {TX(DP, createdMeshName, 31)}},
    {"death_params_created_mesh_disappears", "", {SB(DP, createdMeshDisappears)}},
    {"death_params_time_to_disappear_created_mesh", "", {RES(DP, timeToDisappearCreatedMesh)}},
    {"death_params_console_print", "console_print", {TX(DP, consolePrint, 254)}},
    {"death_params_FX_On_Hit", "death_params_FX_On_Hit", {TX(DP, fxOnHit, 30)}},
    {"death_params_FX_On_Death", "death_params_FX_On_Death", {TX(DP, fxOnDeath, 30)}},
    {"death_params_FX_On_GroundHit", "death_params_FX_On_GroundHit", {TX(DP, fxOnGroundHit, 30)}},
    {"death_params_FX_In_HighestPoint", "death_params_FX_In_HighestPoint", {TX(DP, fxInHighestPoint, 30)}},
    // Any line with this key turns the switch off, and the writer always writes
    // 0: world files have never been able to set it, and existing files rely on
    // that.
    {"death_params_remove_joints_when_dead", "", {Arg{Form::ClearByte, OFF(DP, removeJointsWhenDead)}}},
    {"death_params_kill_if_player_closer_than", "", {REN(DP, killIfPlayerCloserThan)}},
    {"death_params_teleport_object_here_on_death", "death_params_teleport_object_here_on_death",
     {TX(DP, teleportObjectHereOnDeath, 62)}},
    {"death_params_shake_screen", "", {SB(DP, shakeScreen)}},
    {"death_params_kill_other_object_if_hp_less_than_object", "death_params_kill_other_object_if_hp_less_than_object",
     {WD(DP, killOtherIfHpLessThanObject, 62)}},
    {"death_params_kill_other_object_if_hp_less_than_hp", "", {RE(DP, killOtherIfHpLessThanHp)}},
};
// The write-only row is included, so FindKey can reach 34 of these 35.
static_assert(std::size(kDeathKeys) == 35);

using LP = LightControlParams;
// The second key appears on one line per light: an index, then the name for that entry. The entry
// size and count come straight from LightControlParams and must describe the real layout of names,
// since Cap does not check them.
constexpr Key kLightControlKeys[] = {
    {"object_light_control_params", "", {SB(LP, enabled), SB(LP, secondSwitch)}},
    {"object_light_control2_light",
     "object_light_control2_light",
     {Arg{.form = Form::IndexedWord, .offset = OFF(LP, names), .capacity = LP::kNameBytes, .count = LP::kLights}},
     0,
     "ERROR: blad w pliku *.w, zly numer swiatla na obiekt..."},
};

using BS = BezierSettings;
// The three S1 switches are on for exactly 1, while SB takes any nonzero number: a 2 turns
// timedLaps on but startsMoving off. An empty word reads as 0, so it also switches off
// startsMoving and passesBlockers, whose defaults are 1.
constexpr Key kBezierKeys[] = {
    {"bezier_moving_____start_node_name", "start_bezier_node_name", {TX(BS, startNode, 129)}},
    {"bezier_moving_____other_parameters", "",
     {WH(BS, laps), SB(BS, enabled), RE(BS, storedValue), SB(BS, timedLaps), RES(BS, lapPeriod), S1(BS, startsMoving),
      S1(BS, storedSwitch), S1(BS, passesBlockers)}},
    {"bezier_moving_____distance_to_calc_rotation", "", {REN(BS, lookAhead)}},
};

using RB = RigidBodyPhysicsParams;
// The two disable_collision_with keys share one field: the _1 key fills entry 0 and the list key
// any entry by its index, so whichever line comes later decides entry 0. Their capacity of 32 is
// spelled out because sizeof the field would cover the whole list, not one entry.
constexpr Key kRigidBodyKeys[] = {
    {"rigid_body_physics_general", "", {WH(RB, bodyKind), RE(RB, generalValue), SB(RB, generalSwitch)}},
    {"rigid_body_physics_react_after_bullet_hit", "", {SB(RB, reactAfterBulletHit)}},
    {"rigid_body_physics_react_after_explosion", "", {SB(RB, reactAfterExplosion)}},
    {"rigid_body_physics_not_important", "", {SB(RB, notImportant)}},
    {"rigid_body_physics_friction_coef", "", {RE(RB, frictionCoef)}},
    {"rigid_body_physics_joint_general", "", {SB(RB, jointSwitch), RE(RB, jointValue)}},
    {"rigid_body_physics_joint_my_socket", "szJointMySocket", {WD(RB, szJointMySocket, 31)}},
    {"rigid_body_physics_joint_to_object", "szJointToObject", {WD(RB, szJointToObject, 31)}},
    {"rigid_body_physics_joint_object_socket", "szJointObjectSocket", {WD(RB, szJointObjectSocket, 31)}},
    {"rigid_body_physics_give_action_to", "rigid_body_physics_give_action_to", {WD(RB, szGiveActionTo, 31)}},
    {"rigid_body_physics_sound_filename", "rigid_body_physics_sound_filename", {WDF(RB, szSoundFileName, 254)}},
    {"rigid_body_physics_sound_params", "", {SB(RB, soundSwitch), RE(RB, soundValue)}},
    {"rigid_body_physics_silence_between_sounds", "", {RES(RB, silenceBetweenSounds)}},
    {"rigid_body_physics_collision_sound", "rigid_body_physics_collision_sound",
     {RE(RB, collisionSoundValue), WDF(RB, szCollisionSound, 254)}},
    {"rigid_body_physics_disable_all_collisions", "", {SB(RB, disableAllCollisions)}},
    {"rigid_body_physics_disable_collision_with_1", "szDisableCollisionWith",
     {Arg{Form::Word, OFF(RB, szDisableCollisionWith), 32}}},
    {"rigid_body_physics_disable_collision_with_list",
     "szDisableCollisionWith",
     {Arg{.form = Form::IndexedWord, .offset = OFF(RB, szDisableCollisionWith), .capacity = 32,
          .count = RB::kDisableList}},
     0,
     "ERROR: rigid_body_physics_disable_collision_with_list: numer spoza 0..24, linia pominieta"},
    {"rigid_body_physics_construction_prefab_filename", "rigid_body_physics_construction_prefab_filename",
     {WDF(RB, szConstructionPrefab, 127)}},
};
static_assert(std::size(kRigidBodyKeys) == 18);

using PG = path_generation;
// WHN sets the lower bound of maxPlaces to 0, so a line with -1 there is refused and the other
// four values of that line are not stored either.
constexpr Key kPathGenerationKeys[] = {
    {"path_generation", "",
     {SW(PG, enabled), REN(PG, step), REN(PG, secondDistance), REN(PG, radius), WHN(PG, maxPlaces)}},
};

// The record is handled as plain bytes. Copying with memcpy keeps the access valid whatever the
// alignment, and T must be the field's real, trivially copyable type.
template <class T>
T Load(const void* record, uint16_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(record) + offset, sizeof v);
    return v;
}

// Callers name T when the value's own type is not the field's. Storing a switch without <uint8_t>
// would deduce int and write four bytes over a one-byte field.
template <class T>
void Store(void* record, uint16_t offset, T v) {
    std::memcpy(static_cast<uint8_t*>(record) + offset, &v, sizeof v);
}

char* TextAt(void* record, uint16_t offset) { return static_cast<char*>(record) + offset; }
const char* TextAt(const void* record, uint16_t offset) { return static_cast<const char*>(record) + offset; }

// A file name from data that would leave the data tree is refused (the
// resolver prints why) and the field emptied.
void RefuseOutsideTree(char* field) {
    std::string unused;
    // An empty name is left alone, so a line without a file does not reach the resolver. The
    // resolved path is dropped: the field keeps the name as the data gave it.
    if (field[0] && !plat::ResolveDataPath(field, unused)) field[0] = 0;
}

// Converting a float outside the int32 range is undefined, so such values are clamped first. The
// limit is 2147483648.0f because a float cannot hold INT32_MAX exactly. NaN fails both comparisons
// and gives 0. Otherwise 2.9 gives 2 and -2.9 gives -2.
int32_t CutTowardZero(float f) {
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return f > 0 ? INT32_MAX : f < 0 ? INT32_MIN : 0;
    return int32_t(f);
}

}  // namespace

std::span<const Key> ActionKeys() { return kActionKeys; }
std::span<const Key> DeathKeys() { return kDeathKeys; }
std::span<const Key> LightControlKeys() { return kLightControlKeys; }
std::span<const Key> BezierKeys() { return kBezierKeys; }
std::span<const Key> RigidBodyKeys() { return kRigidBodyKeys; }
std::span<const Key> PathGenerationKeys() { return kPathGenerationKeys; }

// Null and empty keywords match nothing, and the first matching row wins. The pointer leads into
// the family's own table, so it stays good as long as that table does.
const Key* FindKey(std::span<const Key> family, const char* keyword) {
    if (!keyword || !*keyword) return nullptr;
    for (const Key& row : family)
        if (!(row.flags & kWriteOnly) && CompareNoCase(row.key, keyword) == 0) return &row;
    return nullptr;
}

// Unsigned arithmetic makes the wrap well defined: 4294967297 gives 1, and -1 gives 4294967295,
// the same 32 bits as the unsigned spelling. Text such as 12abc gives 12. Nothing is reported;
// CheckedWhole is the variant that refuses bad text.
uint32_t ParseWhole(const char* text) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) v = v * 10u + uint32_t(*text - '0');
    return negative ? 0u - v : v;
}

float ParseReal(const char* text) { return text ? TextToReal(text) : 0.0f; }

namespace {

// ApplyLine is not told the file or the line, so LineRecord takes them from here, and SetLinePlace
// has to run before each line. These are plain globals without a lock, which allows one load at a
// time. The name is copied, so the caller's string may go away.
std::string g_LineFile;
int g_LineNumber = 0;

// The range of a real of that span.
void SpanRange(Span span, double* lo, double* hi) {
    // A span without a case would leave lo and hi as the caller set them, so a new Span value
    // needs its own case here.
    switch (span) {
    case Span::Any: *lo = -plat::meaning::kWorldReach, *hi = plat::meaning::kWorldReach; return;
    case Span::NonNegative: *lo = 0, *hi = plat::meaning::kLongest; return;
    case Span::Seconds: *lo = 0, *hi = plat::meaning::kDaySeconds; return;
    }
}

// The value one argument of the row takes from the line, checked; what a
// text argument takes is left to the store.
struct Taken {
    // Accepted whole numbers run from -2147483648 to 4294967295, a range that no 32-bit type
    // covers.
    int64_t whole = 0;
    float real = 0;
};

}  // namespace

void SetLinePlace(const char* file, int line) {
    g_LineFile = file ? file : "";
    g_LineNumber = line;
}

TextRecord LineRecord() { return TextRecord("world file", g_LineFile.c_str(), g_LineNumber); }

int64_t CheckedWhole(TextRecord& record, const char* field, int64_t lo, int64_t hi, const char* what) {
    const char* p = field ? field : "";
    while (*p == ' ' || *p == '\t') ++p;
    // A blank field counts as 0, but that 0 still goes through the range check, so leaving a field
    // out does not get round a lower bound above 0.
    if (!*p || *p == '\r' || *p == '\n') return record.Check().Whole(0, lo, hi, what);
    // Without this test a word such as abc would yield no digits and pass quietly as 0.
    if (!BeginsWithNumber(p)) {
        record.Check().Fail(what, "is not a number");
        return 0;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Digits past what any field can mean saturate, so that the range refuses them.
    int64_t v = 0;
    // Once v reaches 2^40 further digits are read but ignored. A run of thirty nines stays at
    // 9999999999999, far inside int64 and far above the 32-bit ranges used here. Wrapping as
    // ParseWhole does could bring a huge number back into range.
    for (; *p >= '0' && *p <= '9'; ++p) v = v < (int64_t(1) << 40) ? v * 10 + (*p - '0') : v;
    if (negative) v = -v;
    record.Check().Whole(v, lo, hi, what);
    // Ok() is asked of the record, not of this one number, so after an earlier failure on the line
    // a good number also comes back as 0. Callers must look at the record before they use the
    // result.
    return record.Ok() ? v : 0;
}

bool ApplyLine(const Key& row, const char* line, void* record, const char* labelOverride) {
    if (!line || !record) return false;
    const char* label = labelOverride ? labelOverride : row.label;

    // Every number of the line first: a line with one bad number stores none.
    Taken taken[kMaxArgs];
    TextRecord check = LineRecord();
    // i counts arguments and place counts words. They part at an IndexedWord, which is one
    // argument but two words, so both passes have to advance place in the same way.
    int place = 1;   // word 0 is the key
    for (int i = 0; i < kMaxArgs && row.args[i].form != Form::None; ++i, ++place) {
        const Arg& a = row.args[i];
        switch (a.form) {
        case Form::SwitchInt:
        case Form::SwitchByte:
        case Form::Switch1Byte:
            // Switches accept the full 32-bit range here and are reduced to on or off when stored:
            // -1 turns a SwitchByte on and leaves a Switch1Byte off.
            taken[i].whole = CheckedWhole(check, WorldMgr.GetWord(line, place), kLeastBits, kMostBits, row.key);
            break;
        case Form::Whole:
            // The upper bound is INT32_MAX, not kMostBits, so that the cast to int32 in the second
            // pass cannot change the value.
            taken[i].whole = CheckedWhole(check, WorldMgr.GetWord(line, place),
                                          a.span == Span::NonNegative ? 0 : INT32_MIN, INT32_MAX, row.key);
            break;
        case Form::Real:
        case Form::Count: {
            double lo = 0, hi = 0;
            SpanRange(a.span, &lo, &hi);
            taken[i].real = check.Real(WorldMgr.GetWord(line, place), lo, hi, row.key);
            break;
        }
        case Form::IndexedWord: {
            taken[i].whole = CheckedWhole(check, WorldMgr.GetWord(line, place), kLeastBits, kMostBits, row.key);
            // The index is judged only if it was a number at all; otherwise the record's own
            // refusal below reports the line. This test also keeps the write in the second pass
            // inside the list: with a count of 25, indices 0 to 24 pass while -1 and 25 do not.
            if (check.Ok() && (taken[i].whole < 0 || taken[i].whole >= a.count)) {
                // The row's own line says which index was wrong.
                Console.Print(row.badIndexLine ? row.badIndexLine : "ERROR: index out of range");
                return false;
            }
            ++place;
            break;
        }
        // Words, texts, skipped places and ClearByte are not checked, so a skipped place may hold
        // any text without the line being refused.
        default: break;
        }
    }
    // No store may come before this point, since the promise that a refused line leaves the record
    // untouched rests on it.
    if (check.Refused()) return false;

    // This resets the whole nested camera record, motionBlur included, although that switch has a
    // key of its own. The motion blur line must therefore follow the action_camera_positioning
    // line, as it does in the table, or its value is lost.
    if (row.flags & kFreshCamera) Store(record, uint16_t(offsetof(ActionParams, camera)), CameraPositioningParams{});
    place = 1;
    for (int i = 0; i < kMaxArgs && row.args[i].form != Form::None; ++i, ++place) {
        const Arg& a = row.args[i];
        const int64_t whole = taken[i].whole;
        switch (a.form) {
        case Form::SwitchInt: Store<int32_t>(record, a.offset, whole ? 1 : 0); break;
        case Form::SwitchByte: Store<uint8_t>(record, a.offset, whole ? 1 : 0); break;
        case Form::Switch1Byte: Store<uint8_t>(record, a.offset, whole == 1 ? 1 : 0); break;
        case Form::Whole: Store<int32_t>(record, a.offset, int32_t(whole)); break;
        case Form::Real: Store<float>(record, a.offset, taken[i].real); break;
        // The number was read as a real, so 3.7 on the line is stored as 3.
        case Form::Count: Store<int32_t>(record, a.offset, CutTowardZero(taken[i].real)); break;
        case Form::Word:
        case Form::Text: {
            char* field = TextAt(record, a.offset);
            // Text ignores place and takes the rest of the line, blanks included: for
            // action_console_print, "door is open" is kept whole, where a Word would keep just
            // "door".
            const char* value = a.form == Form::Text ? WorldMgr.RestAfterFirstWord(line) : WorldMgr.GetWord(line, place);
            safe_string_copy(label, a.capacity, field, value);
            // The check runs on the field after the copy, so it judges the name as it was actually
            // stored.
            if (a.isFile) RefuseOutsideTree(field);
            break;
        }
        case Form::ClearByte: Store<uint8_t>(record, a.offset, 0); break;
        case Form::IndexedWord: {
            // Entries lie back to back, so with a capacity of 32 index 3 starts 96 bytes past the
            // field. The first pass has already held the index below count.
            char* entry = TextAt(record, uint16_t(a.offset + whole * a.capacity));
            // Clearing the entire entry first leaves nothing of a longer old name behind the new
            // terminator.
            std::memset(entry, 0, a.capacity);
            safe_string_copy(label, a.capacity, entry, WorldMgr.GetWord(line, place + 1));
            ++place;
            break;
        }
        case Form::Skip:
        case Form::SkipReal:
        case Form::None: break;
        }
    }
    // True means that the numbers were accepted. It does not tell whether a text fitted or whether
    // a file name was emptied.
    return true;
}

void WriteLine(std::string& text, const Key& row, const void* record) {
    if (!record) return;
    // An indexed row becomes one line per filled entry, with no line for an empty one, so an empty
    // list writes nothing. Just the first argument is looked at, so an IndexedWord must stand
    // first in its row, and arguments after it would not be written.
    if (row.args[0].form == Form::IndexedWord) {
        const Arg& a = row.args[0];
        for (int i = 0; i < a.count; ++i) {
            const char* entry = TextAt(record, uint16_t(a.offset + i * a.capacity));
            if (entry[0]) AppendFormat(text, "%s %d %.*s\n", row.key, i, int(a.capacity) - 1, entry);
        }
        return;
    }
    text += row.key;
    int place = 0;
    for (const Arg& a : row.args) {
        if (a.form == Form::None) break;
        // The gap stands before the second value, so death_params_1 starts as "death_params_1 1
        // 0".
        text += place == 1 && (row.flags & kWideFirstGap) ? "    " : " ";
        switch (a.form) {
        case Form::SwitchInt: {
            const int32_t v = Load<int32_t>(record, a.offset);
            AppendFormat(text, "%d", a.asStored ? v : v ? 1 : 0);
            break;
        }
        case Form::SwitchByte:
        case Form::Switch1Byte: text += Load<uint8_t>(record, a.offset) ? '1' : '0'; break;
        case Form::Whole:
        case Form::Count: AppendFormat(text, "%d", Load<int32_t>(record, a.offset)); break;
        // %f keeps six decimals, so 0.0000001 is written as 0.000000 and reads back as 0. It also
        // uses the decimal point of the current locale, which must be a dot for ParseReal to read
        // the number again.
        case Form::Real: AppendFormat(text, "%f", double(Load<float>(record, a.offset))); break;
        case Form::Word:
        // The precision stops the read at capacity - 1 characters even if the field has no
        // terminator. An empty text still gives a line with the key and one blank.
        case Form::Text: AppendFormat(text, "%.*s", int(a.capacity) - 1, TextAt(record, a.offset)); break;
        case Form::Skip:
        case Form::ClearByte: text += '0'; break;
        case Form::SkipReal: text += "0.000000"; break;
        case Form::IndexedWord:
        case Form::None: break;
        }
        ++place;
    }
    text += '\n';
}

void AppendFormat(std::string& text, const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second formatting needs this copy, taken
    // beforehand.
    va_copy(again, args);
    char line[256];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    // n leaves out the terminator, so 255 characters still fit the buffer and 256 take the second
    // way. An error or an empty result appends nothing.
    if (n > 0 && size_t(n) < sizeof line) {
        text.append(line, size_t(n));
    } else if (n > 0) {
        // Longer than the line buffer: formatted again straight into the text.
        const size_t at = text.size();
        // The extra byte gives vsnprintf room for its terminator, and the last resize cuts it off
        // again: for n = 300 the text grows by 301 and ends 300 longer. Growing may move the
        // buffer, so no argument may point into text itself.
        text.resize(at + size_t(n) + 1);
        std::vsnprintf(text.data() + at, size_t(n) + 1, format, again);
        text.resize(at + size_t(n));
    }
    va_end(again);
    va_end(args);
}

}  // namespace worldparams
