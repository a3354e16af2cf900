#!/usr/bin/env python3
# Writes the characters' block seeds: records of 2688 bytes as the game lays
# them out, for the fuzz target's soldier "wrog" (a skinned body of six bones)
# and its bodiless shadow "cien", each soldier followed by a skinned-mesh state
# of zeros that an instance of that body takes, and the closing 0 byte.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

RECORD = 2688
SKIN_FIXED = 652
SKIN_NODE = 301
SKIN_CREATED_AT = 512
NODES = 6


def text(s):
    b = s.encode('latin-1')
    return b + b'\0' * (64 - len(b))


def rotation(forward):
    # Quaternion, matrix rows right, up, forward, then the three axes.
    fx, fy, fz = forward
    right = (fz, 0.0, -fx)
    up = (0.0, 1.0, 0.0)
    matrix = list(right) + [0.0] + list(up) + [0.0] + [fx, fy, fz, 0.0] + [0.0, 0.0, 0.0, 1.0]
    quat = (0.0, 0.0, 0.0, 1.0) if fz > 0 else (0.0, 1.0, 0.0, 0.0)
    return struct.pack('<4f', *quat) + struct.pack('<16f', *matrix) + struct.pack('<9f', *forward, *right, *up)


def record(description, name, phase, position=(0.0, 0.0, 0.0), dead=False, body=True,
           point_count=0, place_count=0, point_index=0):
    r = bytearray(RECORD)
    r[0] = 2 if dead else 1
    r[1:65] = text(description)
    r[65:77] = struct.pack('<3f', *position)
    r[77:193] = rotation((0.0, 0.0, 1.0))
    r[193:257] = text(name)
    r[257:321] = text(phase)
    r[321:329] = struct.pack('<II', 0x2011, 0x22000000) if body else struct.pack('<II', 128, 0)
    r[329 + 6] = 1 if dead else 0        # bDead
    r[329 + 7] = 1                       # bInitialized
    r[728:792] = text('stoi')            # animBase
    r[496:500] = struct.pack('<i', point_index)
    r[516:520] = struct.pack('<i', place_count)
    r[520:524] = struct.pack('<i', point_count)
    r[528 + 11 * 4:528 + 12 * 4] = struct.pack('<f', -5.0 if dead else 100.0)   # fHealth
    r[528 + 29 * 4:528 + 30 * 4] = struct.pack('<f', 3.5 if dead else 0.0)      # fCorpseTime
    r[1228:1344] = rotation((0.0, 0.0, 1.0))                                  # rotTarget
    for i in range(point_count):
        r[1452 + 12 * i:1464 + 12 * i] = struct.pack('<3f', float(i * 10), 0.0, 0.0)
    return bytes(r)


def skin_state():
    s = bytearray(SKIN_FIXED + SKIN_NODE * NODES + 4)
    s[SKIN_CREATED_AT] = 1
    return bytes(s)


soldier = record('wrog', 'Marek', 'stoi', (100.0, 0.0, 200.0), point_count=3, place_count=2, point_index=1)
corpse = record('wrog', 'Jurek', 'stoi', (-300.0, 0.0, 50.0), dead=True)
shadow = record('cien', 'cien', 'stoi', body=False)
lost = record('nieznany', 'zgubiony', 'stoi', body=False)

for name, data in {
    'empty.blk': b'\0',
    'shadow.blk': shadow + b'\0',
    'soldier.blk': soldier + skin_state() + b'\0',
    'two.blk': soldier + skin_state() + corpse + skin_state() + shadow + b'\0',
    'lost.blk': lost + shadow + b'\0',
    'ghost.blk': record('wrog', 'duch', 'duch') + skin_state() + b'\0',
}.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
