fog 4283455584 8000.000000 4000.000000 0
global_ambient_light 8421504
global_ambient_light1 9467984
background_color 2107440
farz 6000.000000
use_sky_light 0
sky_light_color 16773328
sky_light_power 1.000000
bloom_params 0.500000 0.400000

mesh meshes\syberia\hala.x
name hala
flags 13
ambient_light_idx 0

mesh meshes\syberia\wystep.x
name wystep
xpos 0.000000
ypos 0.000000
zpos 112.000000
flags 13
ambient_light_idx 0

mesh meshes\syberia\drabina.x
name drabina
xpos 0.000000
ypos 104.000000
zpos 114.000000
flags 13
ambient_light_idx 1
action_general_opt 1 1
action_ladder 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh prefabs\pickup\painkiller_low.x
name apteczka
xpos -96.000000
ypos 0.000000
zpos 48.000000
flags 13

mesh meshes\syberia\wylacznik.x
name wylacznik
xpos 384.000000
ypos 120.000000
zpos 0.000000
flags 13
ambient_light_idx 1
action_general_opt 1 1
action_give_action_to___mesh lampa_wystep
action_sounds_activate sounds\doors\drzwi_zamkniecie.wav
action_sounds_range 400.000000

mesh meshes\testroom\door.x
name wyjscie
xpos 80.000000
ypos 160.000000
zpos 232.000000
flags 13
ambient_light_idx 1
action_general_opt 1 1
action_start_world worlds\07_siberia_03_Tobiah.w

light
name lampa_dol
xpos 0.000000
ypos 320.000000
zpos -120.000000
range 700.000000
power 1.500000
diffuse 1.000000 0.950000 0.850000
flags 1

light
name lampa_wystep
xpos 0.000000
ypos 400.000000
zpos 170.000000
range 640.000000
power 1.500000
diffuse 0.850000 0.900000 1.000000
flags 1
action_general_opt 1 0
action_switch_light 1
