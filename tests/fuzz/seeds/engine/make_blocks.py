#!/usr/bin/env python3
# Writes engine blocks of a saved game for the small world of the EngineBlock
# target: the floor, a crate with a body, a crate without one and a lamp, with
# the PESELs the target gives them. Each object is its mark, its 2592-byte
# slot, the trigger node's number, its orientation and scale, the presence
# bytes and records, a mesh's body parameters and physics block (the crate's
# block of ../physics), the light-control record; then the end mark and the
# direction pointer.
#   python3 make_blocks.py    (writes *.blk beside itself)
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
PHYSICS = os.path.join(HERE, '..', 'physics')

OT_MESH, OT_LIGHT = 0, 2
IDENTITY = struct.pack('<4f', 0, 0, 0, 1) + struct.pack('<16f', 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) + \
    struct.pack('<9f', 0, 0, 1, 1, 0, 0, 0, 1, 0)
assert len(IDENTITY) == 116


def text(s, width):
    b = s.encode('cp1250')
    return b + b'\0' * (width - len(b))


def slot(index, pesel, name, file, kind, position, flags=0x1F, hp=0.0):
    out = bytearray(2592)
    out[0] = 1
    struct.pack_into('<i', out, 4, index)
    struct.pack_into('<i', out, 56, 4096)               # lit by no light
    struct.pack_into('<3I', out, 96, *pesel)
    out[108:172] = text(name, 64)
    struct.pack_into('<ff', out, 304, 320.0, 2.0)      # range, power
    struct.pack_into('<f', out, 316, 1.0)              # surface distance
    struct.pack_into('<3f', out, 328, 1.0, 1.0, 1.0)   # diffuse
    out[1502:1630] = text(file, 128)
    struct.pack_into('<iI', out, 1764, kind, flags)
    out[1788] = 1                                       # a world object
    struct.pack_into('<3f', out, 1792, *position)
    struct.pack_into('<3f', out, 1804, *position)
    out[1840:1956] = IDENTITY
    out[1956:2072] = IDENTITY
    struct.pack_into('<f', out, 2244, hp)
    out[2280 + 5] = 1                                   # the Bezier options' defaults
    out[2280 + 7] = 1
    struct.pack_into('<f', out, 2280 + 156, 64.0)
    struct.pack_into('<i', out, 2560, 256)             # no laser
    return bytes(out)


def head(s):
    return b'\x01' + s + struct.pack('<i', -1) + IDENTITY + struct.pack('<3f', 1, 1, 1)


def optional(record):
    return b'\x00' if record is None else b'\x01' + record


def sound(file, rng, variable):
    return b'\0' * 4 + text(file, 256) + struct.pack('<f', rng) + text(variable, 64)


def blinking():
    return b'\x01\0\0\0' + struct.pack('<6f', 0.2, 0.1, 2.0, 0.5, 1.0, 0.25)


def action():
    out = bytearray(3780)
    struct.pack_into('<i', out, 0, 1)                    # enabled
    struct.pack_into('<i', out, 2240, 1)                 # a door
    struct.pack_into('<iff', out, 2244, 1, 80.0, 80.0)
    struct.pack_into('<f', out, 3400 + 4, 1.1)
    struct.pack_into('<f', out, 3400 + 12, 1.0)
    return bytes(out)


def death():
    out = bytearray(1720)
    out[0] = 1
    out[40:43] = b'\x01\x01\x01'
    struct.pack_into('<f', out, 44, 5.0)
    out[176] = 1                                         # deleted at death
    out[179:179 + 16] = text('sounds\\boom.wav', 16)
    return bytes(out)


def light_control():
    out = bytearray(1156)
    out[0] = 1
    out[2 + 32:2 + 32 + 5] = b'lamp1'
    return bytes(out)


def body_params(kind):
    out = bytearray(1616)
    struct.pack_into('<if', out, 0, kind, 8.0)
    out[8:11] = b'\x01\x01\x01'
    struct.pack_into('<f', out, 16, 1.0)
    struct.pack_into('<f', out, 120, 1.0)
    return bytes(out)


def mesh(index, pesel, name, position, physics=b'\x00', records=(None,) * 6, hp=0.0):
    blink, snd, fx, act, dth, lc = records
    out = head(slot(index, pesel, name, 'meshes\\testroom\\' + ('floor.x' if name == 'floor' else 'crate.x'),
                    OT_MESH, position, hp=hp))
    out += optional(blink) + optional(snd) + optional(fx) + optional(act) + optional(dth)
    out += body_params(1 if physics != b'\x00' else 0) + physics
    return out + optional(lc)


def light(index, pesel, name, position):
    out = head(slot(index, pesel, name, '', OT_LIGHT, position))
    return out + optional(blinking()) + b'\x00' * 4 + optional(None)


def trailer(number=0, position=(0, 0, 0)):
    return b'\x00' + struct.pack('<i3f', number, *position)


def physics(name):
    with open(os.path.join(PHYSICS, name), 'rb') as f:
        return f.read()


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


floor = mesh(0, (1, 1, 0), 'floor', (0, 0, 0))
crate = mesh(1, (1, 1, 1), 'crate1', (-200, 32, 275), physics('crate_asleep.blk'))
plain = mesh(2, (1, 1, 2), 'crate2', (0, 32, 0),
             records=(blinking(), sound('sounds\\hum.wav', 300.0, 'generator'), text('dym', 64), action(), death(),
                      light_control()), hp=3.0)
lamp = light(2560, (1, 1, 2560), 'lamp1', (0, 100, 0))

# The world as it stands, with every record on the second crate.
write('small_world.blk', floor + crate + plain + lamp + trailer(3, (10, 20, 30)))
# The crate falling, the plain crate gone and a crate the world lacks, to be
# made again.
stranger = mesh(3, (7, 7, 7), 'stranger', (100, 32, 100), physics('crate_falling.blk'))
write('changed_world.blk', floor + mesh(1, (1, 1, 1), 'crate1', (-240, 150, 270), physics('crate_falling.blk')) +
      lamp + stranger + trailer())
# Nothing at all in the world.
write('empty_world.blk', trailer())
