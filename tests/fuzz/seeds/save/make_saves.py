#!/usr/bin/env python3
# Writes the saved-game header seeds: the fields the save manager reads before
# loading (version, hero flag, difficulty, the world's name as a length and its
# bytes), once as the game writes them and once with a name longer than the
# game's world-name field.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def header(world, version=9, hero=True, difficulty=1):
    return struct.pack('<iBii', version, int(hero), difficulty, len(world)) + world


for name, data in {
    '_auto.sav': header(b'worlds\\test.w'),
    '_quick.sav': header(b'worlds\\' + b'x' * 300 + b'.w', hero=False, difficulty=3),
}.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
