fog 4283455584 6000.000000 1200.000000 1
fog1 255 3000.000000 100.000000
fog_in_game 1
global_ambient_light 8421504
global_ambient_light2 9467984
background_color 2107440
farz 8000.000000
use_sky_light 1
sky_light_direction 45.000000 30.000000
sky_light_color 16773328
sky_light_power 1.000000
sky_light_projector 1024 2048 4000 1.500000
sky_mesh meshes\testroom\ceiling.x
lensflare_script fx\flare.txt
lens_flare_direction 20.000000 -10.000000
bloom_params 0.500000 0.400000

mesh meshes\testroom\crate.x
name >GameName crate
pesel 1 2 3
xpos -300.000000
ypos 10.000000
zpos 200.000000
rotation_angles 0.000000 15.000000 0.000000
scaling_axis 1.000000 2.000000 1.000000
flags 29
flag2 4
invisible_in_edytor 1
disappear_range 2000.000000
sound_for_mesh 600.000000 sounds\pickup\ammo.wav
sound_for_mes_ifset crate_open
bush_sound 2.000000 sounds\hero\step.wav
land_mine 0
green_point 1
red_point 0
mesh_link_by_socket 1 door1 hinge
mesh_lightmap_texture textures\crate_lm.tga
ambient_light_idx 1
fog_idx 1
set_fx smoke
blinking1 1 0.5 1.0 0.2 0.3 0.4 0.5
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_react_after_bullet_hit 1
rigid_body_physics_react_after_explosion 1
rigid_body_physics_not_important 0
rigid_body_physics_friction_coef 0.500000
rigid_body_physics_joint_general 1 2.000000
rigid_body_physics_joint_my_socket s1
rigid_body_physics_joint_to_object door1
rigid_body_physics_joint_object_socket s2
rigid_body_physics_give_action_to door1
rigid_body_physics_sound_filename sounds\weapons\exp1.wav
rigid_body_physics_sound_params 1 0.500000
rigid_body_physics_silence_between_sounds 1.000000
rigid_body_physics_collision_sound 0.200000 sounds\weapons\ryko0.wav
rigid_body_physics_disable_all_collisions 0
rigid_body_physics_disable_collision_with_1 floor
rigid_body_physics_disable_collision_with_list 3 walls
rigid_body_physics_construction_prefab_filename prefabs\special\hero.x
path_generation 1 96.000000 32.000000 1536.000000 2000
action_general_opt 1 1
action_ifset key_found
action_moving 0.000000 10.000000 0.000000 2.000000 1.000000
action_rotation 0.000000 90.000000 0.000000 1.000000
action_door 1 1 80.000000 80.000000 5.000000
action_camera_position_mesh 1 cam1
action_camera_positioning 1 2.000000 1.000000 0.500000 0.300000 1.000000 100.000000 1
action_respawn_params 10.000000 3 0 0 0
action_knob_object knob
action_shoot_general 1 100 50
action_console_print Drzwi >GameName otwarte
mesh_action_sounds_activate sounds\pickup\ammo.wav
mesh_action_target_mesh_name door1
mesh_light_control_params 1 0
mesh_light_control2_light 2 lamp_warm
mesh_light_control_light4 lamp_cold
object_light_control_params 1 1
object_light_control2_light 1 lamp_warm
death_params_1    1 1 0 0 1 0 1 1 1 0 100.000000
death_params_SoundName sounds\weapons\exp1.wav
death_params_2 0 1 0 1 0
death_params_AddSpeed 1.000000 2.000000 3.000000
death_params_6 1 1 1.000000 2.000000 3.000000
death_params_remove_joints_when_dead 1
death_params_kill_other_object_if_hp_less_than_object door1
bezier_moving_____start_node_name node 1
bezier_moving_____other_parameters 2 1 0.500000 1 10.000000 1 0 1
bezier_moving_____distance_to_calc_rotation 64.000000

mesh meshes\testroom\visibility_blocker.x
name blocker

skinmesh prefabs\special\hero.x
name hero
xpos 10.000000
skinmesh_sound_range_and_filename 300.000000 sounds\hero\step.wav
skinmesh_sound_ifset hero_sound
action_ladder 1

light
name lamp_warm
xpos -120.000000
ypos 300.000000
zpos 200.000000
range 640.000000
power 2.000000
diffuse 1.000000 0.600000 0.300000
sprite_options 1 32.000000 32.000000 1
sprite_name misc\flare.tga
sprite_visible_distance 900.000000
sprite2_options 1 16.000000 16.000000 0 500.000000
sprite2_name misc\flare2.tga
light_link_by_socket 1 crate1 top
light_action_switch_light 1
light_action_sounds_activate sounds\pickup\ammo.wav
link_by_socket 0 crate1 top
flags 17

projector
name spot
xpos 0.000000
ypos 370.000000
zpos 0.000000
rotation_angles 90.000000 0.000000 0.000000
range 500.000000
power 1.500000
cone 60.000000
shadow_map_size 512
texture_for_projector latarka.tga
surface_distance 1.000000
flags 1
