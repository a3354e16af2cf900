#!/usr/bin/env python3
# Writes the physics blocks of a saved game's engine objects, as the game
# saves them for one of the sample room's crates: a present byte, the body's
# 2252 bytes, the four states of its history (504 bytes each) and its last
# step's code (4273 bytes); and the one zero byte of an object without a body.
#   python3 make_blocks.py    (writes *.blk beside itself)
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

MASS = 8.0
SIDE = 64.0   # the crate's box, scaled from the unit box prefab
GRAVITY = 9.81 * 64.0


def box_tensor(mass, s):
    diag = [mass * (s * s + s * s) / 12.0] * 3
    return diag


def state(time, x, q, P, L, awake_force=True):
    # 63 doubles: time, mass, Ibody, Ibodyinv, x, q (x y z w), P, L, R, Iinv,
    # v, omega, force, torque.
    ib = box_tensor(MASS, SIDE)
    ibody = [ib[0], 0, 0, 0, ib[1], 0, 0, 0, ib[2]]
    inv = [1.0 / ib[0], 0, 0, 0, 1.0 / ib[1], 0, 0, 0, 1.0 / ib[2]]
    qx, qy, qz, qw = q
    R = [1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qw * qz), 2 * (qx * qz + qw * qy),
         2 * (qx * qy + qw * qz), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qw * qx),
         2 * (qx * qz - qw * qy), 2 * (qy * qz + qw * qx), 1 - 2 * (qx * qx + qy * qy)]
    # A cube's tensor is the same in every orientation.
    iinv = inv
    v = [p / MASS for p in P]
    omega = [iinv[0] * L[0], iinv[4] * L[1], iinv[8] * L[2]]
    force = [0.0, -MASS * GRAVITY if awake_force else 0.0, 0.0]
    values = [time, MASS] + ibody + inv + list(x) + list(q) + list(P) + list(L) + R + iinv + v + omega + force + [0.0] * 3
    assert len(values) == 63
    return struct.pack('<63d', *values)


def text(s, width):
    b = s.encode('cp1250')
    return b + b'\0' * (width - len(b))


def crate_params():
    # RigidBodyPhysicsParams as "rigid_body_physics_general 1 8 1" and the
    # collision sound key leave a crate's record, field by field.
    out = bytearray(1616)
    struct.pack_into('<if', out, 0, 1, MASS)
    out[8:14] = bytes([1, 1, 1, 0, 0, 0])
    struct.pack_into('<f', out, 16, 1.0)       # friction coefficient
    struct.pack_into('<f', out, 120, 1.0)      # joint value
    struct.pack_into('<ff', out, 416, 0.0, 0.0)
    out[424:424 + 256] = text('sounds\\physics\\stuk_skrzyni.wav', 256)
    struct.pack_into('<f', out, 680, 1200.0)
    out[1485:1485 + 128] = text('prefabs\\special\\rigidbody_box.x', 128)
    return bytes(out)


def body_block(st, awake, awake_time, steps, x):
    r = math.sqrt(3 * (SIDE / 2) ** 2) + 1.0
    out = b'\x01' + st + bytes([1 if awake else 0]) + struct.pack('<d', awake_time) + struct.pack('<i', steps)
    out += crate_params()
    out += b'\0' + struct.pack('<d', 0.0) + struct.pack('<ddd', 0.0, 0.0, 0.0)   # silence, attenuations, timer
    out += b'\0'                                                                  # not a rag-doll part
    out += struct.pack('<3d', -r, -r, -r) + struct.pack('<3d', r, r, r)
    out += struct.pack('<3f', *(c - r - 4 for c in x)) + struct.pack('<3f', *(c + r + 4 for c in x))
    out += struct.pack('<3f', 1.0, 1.0, 1.0)
    assert len(out) == 2252, len(out)
    return out


def physics_block(body, history, last):
    out = b'\x01' + body + b''.join(history) + struct.pack('<i', last)
    assert len(out) == 4273, len(out)
    return out


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


# A crate at rest on the floor, asleep, its history the same state.
rest_x = (-200.0, 32.0, 275.0)
rest = state(0.0, rest_x, (0.0, 0.0, 0.0, 1.0), (0, 0, 0), (0, 0, 0), awake_force=False)
write('crate_asleep.blk', physics_block(body_block(rest, False, 10.02, 512, rest_x), [rest] * 4, 2))

# A crate tumbling through the air, turned 30 degrees about Y, awake: its
# history the three frames before, a falling step's code.
half = math.radians(15.0)
q = (0.0, math.sin(half), 0.0, math.cos(half))
history = []
for i in range(4):
    t = 0.0
    y = 150.0 - 0.5 * GRAVITY * (i * 0.02) ** 2
    history.append(state(t, (-240.0 - 3.0 * i, y, 270.0), q, (-240.0, -MASS * GRAVITY * i * 0.02, 0.0),
                         (0.0, 4000.0, 1500.0)))
falling_x = (-240.0, 150.0, 270.0)
write('crate_falling.blk', physics_block(body_block(history[0], True, 1.25, 63, falling_x), history, 1))

# An object without a body saves one zero byte.
write('no_body.blk', b'\x00')
