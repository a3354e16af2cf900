fog 4283455584 8000.000000 4000.000000 0
global_ambient_light 9467984
global_ambient_light1 9467984
background_color 3158064
farz 6000.000000
use_sky_light 0
sky_light_color 16773328
sky_light_power 1.000000
bloom_params 0.500000 0.400000

mesh meshes\syberia\hala.x
name hala
flags 13
ambient_light_idx 0

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\crate.x
name skrzynia
xpos -260.000000
ypos 32.000000
zpos 60.000000
rotation_angles 0.000000 20.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\testroom\door.x
name wyjscie
xpos 80.000000
ypos 0.000000
zpos 232.000000
flags 13
ambient_light_idx 1
action_general_opt 1 1
action_default_set end_game

light
name lampa
xpos 0.000000
ypos 340.000000
zpos 0.000000
range 800.000000
power 1.600000
diffuse 1.000000 0.850000 0.650000
flags 1
