fog 4278190080 12000.000000 6000.000000 0
global_ambient_light 3158064
global_ambient_light1 4210752
background_color 1052688
farz 12000.000000
use_sky_light 1
sky_light_direction 30.000000 200.000000
sky_light_color 10526880
sky_light_power 0.700000

mesh meshes\courtyard\ground.x
name ground
flags 13
ambient_light_idx 0

mesh meshes\courtyard\walls.x
name walls
flags 13
ambient_light_idx 0

mesh meshes\courtyard\crate.x
name skrzynia_a0
xpos -340.000000
ypos 0.000000
zpos -520.000000
rotation_angles 0.000000 -20.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_a1
xpos -340.000000
ypos 0.000000
zpos -260.000000
rotation_angles 0.000000 -3.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_a2
xpos -340.000000
ypos 0.000000
zpos 260.000000
rotation_angles 0.000000 14.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_a3
xpos -340.000000
ypos 0.000000
zpos 520.000000
rotation_angles 0.000000 -9.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_b0
xpos 340.000000
ypos 0.000000
zpos -520.000000
rotation_angles 0.000000 -20.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_b1
xpos 340.000000
ypos 0.000000
zpos -260.000000
rotation_angles 0.000000 -3.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_b2
xpos 340.000000
ypos 0.000000
zpos 260.000000
rotation_angles 0.000000 14.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia_b3
xpos 340.000000
ypos 0.000000
zpos 520.000000
rotation_angles 0.000000 -9.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\murek.x
name murek_srodek
xpos 0.000000
ypos 0.000000
zpos 0.000000
rotation_angles 0.000000 90.000000 0.000000
flags 13
ambient_light_idx 0

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -800.000000
ypos 0.000000
zpos -900.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -400.000000
ypos 0.000000
zpos -900.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 800.000000
ypos 0.000000
zpos -900.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 400.000000
ypos 0.000000
zpos -900.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -800.000000
ypos 0.000000
zpos 900.000000
rotation_angles 0.000000 180.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -400.000000
ypos 0.000000
zpos 900.000000
rotation_angles 0.000000 180.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 800.000000
ypos 0.000000
zpos 900.000000
rotation_angles 0.000000 180.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 400.000000
ypos 0.000000
zpos 900.000000
rotation_angles 0.000000 180.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name multi_camera
xpos 0.000000
ypos 900.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name mc_flag0
xpos -700.000000
ypos 0.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1
scaling_axis 10.000000 1.000000 10.000000

mesh meshes\testroom\gamestartpoint.x
name mc_flag1
xpos 0.000000
ypos 0.000000
zpos -700.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1
scaling_axis 10.000000 1.000000 10.000000

mesh meshes\testroom\gamestartpoint.x
name mc_flag2
xpos 700.000000
ypos 0.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1
scaling_axis 10.000000 1.000000 10.000000

mesh prefabs\pickup\famas_low.x
name famas
xpos 0.000000
ypos 0.000000
zpos 700.000000
rotation_angles 0.000000 90.000000 0.000000
flags 13

mesh prefabs\pickup\p2000_low.x
name p2000
xpos -700.000000
ypos 0.000000
zpos 400.000000
rotation_angles 0.000000 0.000000 0.000000
flags 13

mesh prefabs\pickup\scorpion_low.x
name scorpion
xpos 700.000000
ypos 0.000000
zpos -400.000000
rotation_angles 0.000000 45.000000 0.000000
flags 13

mesh prefabs\pickup\z300_low.x
name z300
xpos 0.000000
ypos 0.000000
zpos -900.000000
rotation_angles 0.000000 0.000000 0.000000
flags 13

mesh prefabs\pickup\painkiller_low.x
name apteczka1
xpos -700.000000
ypos 0.000000
zpos -400.000000
flags 13

mesh prefabs\pickup\painkiller_low.x
name apteczka2
xpos 700.000000
ypos 0.000000
zpos 400.000000
flags 13
