#!/usr/bin/env python3
# Writes the weapons' blocks of a saved game (400 bytes each) as the game saves
# them: empty hands; a rifle (id 7) in hand in group 3 with a rocket launcher
# (id 12) coming next in group 4, aiming; and a throw saved half done.
#   python3 make_blocks.py    (writes *.blk beside itself)
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
NONE = 0xFFFF


def rotation(yaw):
    # Quaternion about +Y, then its matrix row by row, then forward, right, up.
    s, c = math.sin(yaw / 2), math.cos(yaw / 2)
    q = (0.0, s, 0.0, c)
    cy, sy = math.cos(yaw), math.sin(yaw)
    right = (cy, 0.0, -sy)
    up = (0.0, 1.0, 0.0)
    forward = (sy, 0.0, cy)
    matrix = list(right) + [0.0] + list(up) + [0.0] + list(forward) + [0.0] + [0.0, 0.0, 0.0, 1.0]
    return struct.pack("<4f", *q) + struct.pack("<16f", *matrix) + struct.pack("<9f", *(forward + right + up))


def block(flags, action, floats, anim, current, slots, nxt, yaw, position):
    b = struct.pack("<8B", *flags)
    b += struct.pack("<i", 0)                      # grenades taken as weapons
    b += struct.pack("<5i", 0, 0, 0, 0, 1)         # remembered place per group
    b += struct.pack("<i", action)
    b += struct.pack("<16f", *floats)
    b += anim.encode("ascii").ljust(64, b"\0")
    b += struct.pack("<i", current)
    b += struct.pack("<25i", *slots)
    b += struct.pack("<i", nxt)
    b += rotation(yaw)
    b += struct.pack("<3f", *position)
    assert len(b) == 400
    return b


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


empty = [NONE] * 25
armed = list(empty)
armed[15] = 7
armed[20] = 12
still = [0.0] * 16
aiming = [0.2, 1.0, 0.01, 0.5, 1.5, 0.0, 2.0, 0.0, 0.0, 0.0, 0.2, 0.0, 0.3, 2.0, 3.0, 0.4]

write("empty_hands.blk", block([0] * 8, 0, still, "", NONE, empty, NONE, 0.0, (0.0, 0.0, 0.0)))
write("aiming.blk", block([1, 0, 0, 0, 1, 1, 0, 1], 2, aiming, "celuje", 7, armed, 12, 0.7, (3.0, 64.0, -5.0)))
write("mid_throw.blk", block([0, 0, 0, 0, 1, 0, 0, 0], 7, still, "idle", 7, armed, NONE, 1.2, (0.0, 60.0, 0.0)))
