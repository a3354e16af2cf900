fog 4287604416 20000.000000 10000.000000 0
global_ambient_light 5922928
global_ambient_light1 6318192
background_color 7372944
farz 20000.000000
use_sky_light 1
sky_light_direction 50.000000 120.000000
sky_light_color 13421772
sky_light_power 1.000000

mesh meshes\courtyard\ground.x
name ground
flags 13
ambient_light_idx 0

mesh meshes\courtyard\walls.x
name walls
flags 13
ambient_light_idx 0

mesh meshes\courtyard\crate.x
name skrzynia1
xpos -400.000000
ypos 0.000000
zpos 380.000000
rotation_angles 0.000000 15.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia2
xpos -320.000000
ypos 0.000000
zpos 420.000000
rotation_angles 0.000000 -20.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia3
xpos 420.000000
ypos 0.000000
zpos -380.000000
rotation_angles 0.000000 30.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name skrzynia4
xpos 360.000000
ypos 80.000000
zpos -360.000000
rotation_angles 0.000000 5.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\murek.x
name murek1
xpos 0.000000
ypos 0.000000
zpos 360.000000
flags 13
ambient_light_idx 0

mesh meshes\courtyard\murek.x
name murek2
xpos 0.000000
ypos 0.000000
zpos -360.000000
flags 13
ambient_light_idx 0

mesh meshes\courtyard\rain_marker.x
name Rain
xpos 0.000000
ypos -64.000000
zpos 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -800.000000
ypos 0.000000
zpos -800.000000
rotation_angles 0.000000 45.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 800.000000
ypos 0.000000
zpos -800.000000
rotation_angles 0.000000 -45.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -800.000000
ypos 0.000000
zpos 800.000000
rotation_angles 0.000000 135.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 800.000000
ypos 0.000000
zpos 800.000000
rotation_angles 0.000000 -135.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
ypos 0.000000
zpos -880.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
ypos 0.000000
zpos 880.000000
rotation_angles 0.000000 180.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos -880.000000
ypos 0.000000
zpos 0.000000
rotation_angles 0.000000 90.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 880.000000
ypos 0.000000
zpos 0.000000
rotation_angles 0.000000 -90.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name multi_camera
xpos 0.000000
ypos 700.000000
zpos -960.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name mc_flag0
xpos -560.000000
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
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1
scaling_axis 10.000000 1.000000 10.000000

mesh meshes\testroom\gamestartpoint.x
name mc_flag2
xpos 560.000000
ypos 0.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1
scaling_axis 10.000000 1.000000 10.000000

mesh prefabs\pickup\ak47_low.x
name ak47
xpos -200.000000
ypos 0.000000
zpos 600.000000
rotation_angles 0.000000 30.000000 0.000000
flags 13

mesh prefabs\pickup\mp7_low.x
name mp7
xpos 200.000000
ypos 0.000000
zpos -600.000000
rotation_angles 0.000000 -60.000000 0.000000
flags 13

mesh prefabs\pickup\remington_low.x
name remington
xpos 640.000000
ypos 0.000000
zpos 560.000000
rotation_angles 0.000000 10.000000 0.000000
flags 13

mesh prefabs\pickup\painkiller_low.x
name apteczka1
xpos -640.000000
ypos 0.000000
zpos -560.000000
flags 13

mesh prefabs\pickup\painkiller_low.x
name apteczka2
xpos 640.000000
ypos 0.000000
zpos -560.000000
flags 13
