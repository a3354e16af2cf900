fog 4283455584 8000.000000 4000.000000 0
global_ambient_light 10526880
global_ambient_light1 11579568
background_color 2107440
farz 6000.000000
use_sky_light 0
sky_light_color 16773328
sky_light_power 1.000000
bloom_params 0.500000 0.400000

mesh meshes\strzelnica\hala.x
name hala
flags 13
ambient_light_idx 0

mesh meshes\strzelnica\tarcza.x
name tarcza
flags 13
ambient_light_idx 1

mesh meshes\strzelnica\basen.x
name basen
flags 13
ambient_light_idx 0

mesh meshes\strzelnica\tablica.x
name tablica_lewa
xpos -400.000000
ypos 140.000000
zpos 900.000000
rotation_angles 0.000000 0.000000 0.000000
flags 13
ambient_light_idx 0
mesh_lightmap_texture tablica_lightmap.tga

mesh meshes\strzelnica\tablica.x
name tablica_prawa
xpos 400.000000
ypos 140.000000
zpos 900.000000
rotation_angles 0.000000 180.000000 0.000000
flags 13
ambient_light_idx 0

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
zpos 0.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh prefabs\pickup\coltm4_low.x
name karabin
xpos 0.000000
ypos 0.000000
zpos 96.000000
rotation_angles 0.000000 70.000000 0.000000
flags 13

mesh prefabs\pickup\painkiller_low.x
name apteczka
xpos 90.000000
ypos 0.000000
zpos 110.000000
flags 13

mesh prefabs\pickup\m26_low.x
name granat
xpos -90.000000
ypos 3.000000
zpos 110.000000
flags 13

mesh meshes\testroom\crate.x
name skrzynia
xpos 220.000000
ypos 32.000000
zpos 320.000000
rotation_angles 0.000000 15.000000 0.000000
flags 29
ambient_light_idx 1
rigid_body_physics_general 1 8.000000 1
rigid_body_physics_react_after_bullet_hit 1
rigid_body_physics_react_after_explosion 1
rigid_body_physics_collision_sound 1200.000000 sounds\physics\stuk_skrzyni.wav

light
name lampa_start
xpos 0.000000
ypos 320.000000
zpos 40.000000
range 700.000000
power 1.500000
diffuse 1.000000 0.950000 0.850000
flags 1

light
name lampa_tarcza
xpos 0.000000
ypos 300.000000
zpos 380.000000
range 640.000000
power 2.000000
diffuse 1.000000 1.000000 0.950000
flags 1

light
name lampa_koniec
xpos 0.000000
ypos 320.000000
zpos 1200.000000
range 800.000000
power 1.500000
diffuse 0.850000 0.900000 1.000000
flags 1
