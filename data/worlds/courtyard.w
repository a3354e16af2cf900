fog 4287604416 20000.000000 10000.000000 0
global_ambient_light 5922928
global_ambient_light1 6318192
background_color 9414336
farz 20000.000000
use_sky_light 1
sky_light_direction 40.000000 140.000000
sky_light_color 16773328
sky_light_power 1.400000
sky_light_projector 2048 12000 8000 1.000000
lens_flare_direction 15.000000 180.000000
lensflare_script scripts\lensflare\slonce.txt
bloom_params 4.000000 0.500000

mesh meshes\courtyard\ground.x
name ground
flags 13
ambient_light_idx 0

mesh meshes\courtyard\walls.x
name walls
flags 13
ambient_light_idx 0

mesh meshes\courtyard\crate.x
name crate1
xpos 420.000000
ypos 0.000000
zpos 150.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name crate2
xpos 500.000000
ypos 0.000000
zpos 230.000000
rotation_angles 0.000000 20.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name crate3
xpos 460.000000
ypos 80.000000
zpos 190.000000
rotation_angles 0.000000 -10.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\crate.x
name crate4
xpos -650.000000
ypos 0.000000
zpos 520.000000
rotation_angles 0.000000 35.000000 0.000000
flags 13
ambient_light_idx 1

mesh meshes\courtyard\drum.x
name drum
xpos -120.000000
ypos 72.000000
zpos -150.000000
flags 13
ambient_light_idx 1
set_fx dym

mesh meshes\testroom\laser.x
name laser_emiter
xpos 1024.000000
ypos 40.000000
zpos -300.000000
rotation_angles 0.000000 -90.000000 0.000000
flags 13
ambient_light_idx 1
land_mine 1
death_params_1 1    0 0 0 1 1 1 1 1 1 1.000000
death_params_SoundName sounds\objects\laser_zgon.wav

mesh meshes\courtyard\rain_marker.x
name Rain
xpos 0.000000
ypos -64.000000
zpos -900.000000
flags 128
invisible_in_game 1

mesh meshes\testroom\gamestartpoint.x
name game_start_point
xpos 0.000000
zpos -600.000000
rotation_angles 0.000000 0.000000 0.000000
flags 128
invisible_in_game 1

mesh meshes\courtyard\murek.x
name murek
xpos 80.000000
ypos 0.000000
zpos 112.000000
flags 13
ambient_light_idx 0

mesh meshes\courtyard\murek.x
name murek_bialy
xpos 500.000000
ypos 0.000000
zpos 600.000000
rotation_angles 0.000000 90.000000 0.000000
flags 13
ambient_light_idx 0

mesh meshes\courtyard\crate.x
name crate5
xpos -420.000000
ypos 0.000000
zpos 150.000000
rotation_angles 0.000000 25.000000 0.000000
flags 8205
ambient_light_idx 1
