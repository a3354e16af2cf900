fog 4283455584 6000.000000 1200.000000 1
global_ambient_light 8421504
global_ambient_light1 9467984
background_color 2107440
farz 8000.000000
use_sky_light 0
sky_light_color 16773328
sky_light_power 1.000000
bloom_params 0.500000 0.400000

mesh meshes\testroom\floor.x
name floor
xpos 0.000000
ypos 0.000000
zpos 0.000000
flags 13
ambient_light_idx 0
fog_idx 0

mesh meshes\testroom\walls.x
name walls
flags 13
ambient_light_idx 0

mesh meshes\testroom\ceiling.x
name ceiling
ypos 0.000000
flags 13
ambient_light_idx 0

mesh meshes\testroom\crate.x
name crate1
xpos -300.000000
ypos 32.000000
zpos 200.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\crate.x
name crate2
xpos -230.000000
ypos 32.000000
zpos 190.000000
rotation_angles 0.000000 15.000000 0.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\crate.x
name crate3
xpos -268.000000
ypos 96.000000
zpos 196.000000
rotation_angles 0.000000 -8.000000 0.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\crate.x
name stack1
xpos -200.000000
ypos 32.000000
zpos 275.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\crate.x
name stack2
xpos -200.000000
ypos 96.000000
zpos 275.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\crate.x
name stack3
xpos -200.000000
ypos 160.000000
zpos 275.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\ramp.x
name ramp
xpos 260.000000
zpos -420.000000
flags 13

mesh meshes\testroom\steps.x
name steps
xpos 260.000000
zpos 150.000000
flags 13

mesh meshes\testroom\door.x
name door1
xpos 80.000000
zpos 764.000000
flags 13
action_general_opt 1 1
action_ifset zasilanie
action_door 1 1 80.000000 80.000000 15.000000
action_2door_enemy_can_open_this_door 1
action_knob_general 1 45.000000 45.000000
action_knob_object klamka
action_knob_socket klamka
action_sounds_activate sounds\doors\drzwi_otwarcie.wav
action_sounds_deactivate sounds\doors\drzwi_zamkniecie.wav
action_sounds_range 600.000000
action_camera_position_mesh 1 kamera_drzwi
action_camera_positioning 1 0.800000 0.500000 0.500000 0.000000 0.000000 6.000000 0
action_console_print Drzwi otwarte

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
zpos 240.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

light
name lamp_warm
xpos -120.000000
ypos 300.000000
zpos 200.000000
range 640.000000
power 2.000000
diffuse 1.000000 0.600000 0.300000
flags 17

light
name lamp_cold
xpos 260.000000
ypos 300.000000
zpos -300.000000
range 640.000000
power 2.000000
diffuse 0.300000 0.500000 1.000000
flags 1
action_general_opt 1 0
action_switch_light 1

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

projector
name okno
xpos 214.000000
ypos 370.000000
zpos 650.000000
rotation_angles 60.000000 -90.000000 0.000000
range 600.000000
power 3.500000
cone 22.000000
shadow_map_size 512
texture_for_projector okno.tga
surface_distance 1.000000
flags 1

skinmesh models\zolnierz\zolnierz.x
name zolnierz1
xpos -110.000000
ypos 0.000000
zpos 440.000000
rotation_angles 0.000000 180.000000 0.000000
flags 21

skinmesh models\zolnierz\zolnierz.x
name zolnierz2
xpos 300.000000
ypos 0.000000
zpos 520.000000
rotation_angles 0.000000 -90.000000 0.000000
flags 21

mesh meshes\testroom\barrel.x
name barrel
xpos 100.000000
ypos 28.000000
zpos 390.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 2 12.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\ball.x
name ball
xpos 160.000000
ypos 16.000000
zpos 390.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 3 3.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\bracket.x
name bracket
xpos 220.000000
ypos 20.000000
zpos 390.000000
rotation_angles 0.000000 30.000000 0.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 4 4.000000 1
rigid_body_physics_construction_prefab_filename prefabs\object_physics\bracket_object_physics.x
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\hook.x
name lamp_hook
xpos 102.000000
ypos 376.000000
zpos 285.000000
flags 13
ambient_light_idx 0

mesh meshes\testroom\lamp.x
name hanging_lamp
xpos 110.452365
ypos 109.873844
zpos 285.000000
rotation_angles 0.000000 0.000000 25.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 2.000000 1
rigid_body_physics_joint_general 1 1.000000
rigid_body_physics_joint_to_object lamp_hook
rigid_body_physics_joint_my_socket top
rigid_body_physics_joint_object_socket lamp_eye

mesh meshes\testroom\hook.x
name chain_hook
xpos 110.000000
ypos 376.000000
zpos 240.000000
flags 13
ambient_light_idx 0

mesh meshes\testroom\crate.x
name chain_crate1
xpos 101.717791
ypos 169.090374
zpos 240.000000
rotation_angles 0.000000 0.000000 -15.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav
rigid_body_physics_joint_general 1 1.000000
rigid_body_physics_joint_to_object chain_hook
rigid_body_physics_joint_my_socket top
rigid_body_physics_joint_object_socket chain_eye

mesh meshes\testroom\crate.x
name chain_crate2
xpos 104.380226
ypos 108.110583
zpos 240.000000
rotation_angles 0.000000 0.000000 20.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav
rigid_body_physics_joint_general 1 1.000000
rigid_body_physics_joint_to_object chain_crate1
rigid_body_physics_joint_my_socket top
rigid_body_physics_joint_object_socket bottom

mesh meshes\testroom\crate.x
name bumper
xpos 110.000000
ypos 32.000000
zpos 240.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

mesh meshes\testroom\klamka.x
name klamka
xpos -64.000000
ypos 100.000000
zpos 760.000000
flags 129

mesh meshes\testroom\plate.x
name plyta
xpos 0.000000
ypos 0.000000
zpos 500.000000
flags 13
ambient_light_idx 1
action_general_opt 1 1
action_general_2 1 1
action_moving 0.000000 -1.000000 0.000000 4.000000 2.000000
action_default_set zasilanie
action_give_action_to___mesh door1
action_give_action_to___delay 0.500000
action_voice_rusko plyta_zasilanie

mesh meshes\testroom\gamestartpoint.x
name kamera_drzwi
xpos -40.000000
ypos 370.000000
zpos 620.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\corridor.x
name korytarz
flags 13
ambient_light_idx 0

mesh meshes\testroom\laser.x
name laser_emiter
xpos -512.000000
ypos 60.000000
zpos 340.000000
rotation_angles 0.000000 90.000000 0.000000
flags 13
ambient_light_idx 1
land_mine 1
death_params_1 1    0 0 0 1 1 1 1 1 1 1.000000
death_params_DestroyObjectName beczka
death_params_SetWhenDead alarm
death_params_SoundName sounds\objects\laser_zgon.wav
death_params_DestroyOtherPause 0.500000

mesh meshes\testroom\beczka.x
name beczka
xpos -470.000000
ypos 0.000000
zpos 400.000000
flags 13
ambient_light_idx 1
death_params_1 1    1 0 0 0 1 1 1 1 1 1.000000
death_params_ActivateObjectName spawner
death_params_SoundName sounds\objects\beczka_peka.wav
death_params_CreateMeshOnDeath meshes\testroom\beczka_rozbita.x
death_params_created_mesh_name beczka_rozbita
death_params_FX_On_Death beczka_peka

mesh prefabs\special\action.x
name spawner
xpos -400.000000
ypos 0.000000
zpos -500.000000
flags 128
invisible_in_game 1
action_general_opt 1 0
action_respawn_character_name zolnierz_respawn
action_respawn_character_phase0 czuwa
action_respawn_character_phase1 czuwa
action_respawn_params 1.000000 2 0.000000 0.000000 0.000000
action_respawn_character_action_after_last_respawn generator

mesh meshes\testroom\generator.x
name generator
xpos -440.000000
ypos 0.000000
zpos 660.000000
rotation_angles 0.000000 90.000000 0.000000
flags 13
ambient_light_idx 1
sound_for_mesh 300.000000 sounds\objects\generator_szum.wav
sound_for_mes_ifset generator_on
action_general_opt 1 0
action_default_set generator_on

mesh meshes\testroom\crate.x
name smoking_crate
xpos 460.000000
ypos 32.000000
zpos -720.000000
rotation_angles 0.000000 12.000000 0.000000
flags 13
ambient_light_idx 1
set_fx dym

mesh meshes\testroom\lamp.x
name sparking_lamp
xpos 484.000000
ypos 300.000000
zpos -560.000000
flags 13
ambient_light_idx 1
set_fx iskry

mesh meshes\testroom\plama_krwi.x
name bleeding_mark
xpos 506.000000
ypos 200.000000
zpos -640.000000
flags 129
ambient_light_idx 1
set_fx krew

mesh meshes\testroom\filar.x
name filar
xpos 120.000000
ypos 0.000000
zpos 670.000000
flags 13
ambient_light_idx 0

mesh prefabs\special\action.x
name koniec_intra
xpos -380.000000
ypos 0.000000
zpos 600.000000
flags 128
invisible_in_game 1
action_general_opt 1 0
action_default_set intro_koniec

mesh meshes\testroom\crate.x
name winda
xpos -450.000000
ypos 340.000000
zpos -650.000000
flags 13
ambient_light_idx 1
bezier_moving_____start_node_name winda_a
bezier_moving_____other_parameters 0 1 0.000000 0 0.000000 1 0 1
bezier_moving_____distance_to_calc_rotation 64.000000

mesh prefabs\special\action.x
name blokada_postaci
xpos -240.000000
ypos 2.000000
zpos -96.000000
scaling_axis 256.000000 4.000000 256.000000
flags 13
invisible_in_game 1
flag2 2048

mesh prefabs\special\action.x
name generator_sciezek_sala
xpos -240.000000
ypos 0.000000
zpos -480.000000
flags 128
invisible_in_game 1
path_generation 1 96 32 1536 2000

mesh prefabs\special\action.x
name generator_sciezek_pod_sciana
xpos -430.000000
ypos 0.000000
zpos -470.000000
flags 128
invisible_in_game 1
path_generation 1 96 32 1536 2000

mesh prefabs\special\action.x
name generator_sciezek_korytarz
xpos 0.000000
ypos 0.000000
zpos 912.000000
flags 128
invisible_in_game 1
path_generation 1 96 32 1536 2000

mesh prefabs\special\action.x
name start_partnera
xpos 0.000000
ypos 64.000000
zpos 240.000000
scaling_axis 128.000000 256.000000 128.000000
flags 128
invisible_in_game 1
action_general_opt 1 1
action_general_2 1 1
action_give_action_to___mesh partner_spawner

mesh prefabs\special\action.x
name partner_spawner
xpos 96.000000
ypos 0.000000
zpos 150.000000
flags 128
invisible_in_game 1
action_general_opt 1 0
action_respawn_character_name dallan
action_respawn_character_phase0 czeka
action_respawn_character_phase1 czeka
action_respawn_params 4.000000 1 0.000000 0.000000 0.000000

mesh prefabs\special\action.x
name rozkaz_partnera
xpos 200.000000
ypos 64.000000
zpos -40.000000
scaling_axis 96.000000 256.000000 96.000000
flags 128
invisible_in_game 1
action_general_opt 1 1
action_general_2 1 1
action_partner_runs_to smoking_crate
action_partner_uses_bezier do_skrzyni_a
action_partner_set_phase_on_target na_miejscu

mesh prefabs\special\action.x
name spawner_zbrojny
xpos 420.000000
ypos 0.000000
zpos -300.000000
rotation_angles 0.000000 -45.000000 0.000000
flags 128
invisible_in_game 1
action_general_opt 1 0
action_respawn_character_name zolnierz_zbrojny
action_respawn_character_phase0 czuwa
action_respawn_character_phase1 czuwa
action_respawn_params 0.000000 1 0.000000 0.000000 0.000000
