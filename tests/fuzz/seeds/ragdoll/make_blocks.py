#!/usr/bin/env python3
# Writes rag-doll block seeds for the small body of the RagDollBlock target:
# one never started, one falling (every value its own), and one whose names no
# particle of the body has, each followed by the next block's first word.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))

NAMES = (['glowa%d' % i for i in range(1, 9)] + ['miednica5', 'miednica6'] +
         ['L_tulow%d' % i for i in range(1, 5)] + ['L_miednica2', 'L_miednica3'] +
         ['L_poldupek%d' % i for i in range(1, 7)] + ['L_udo%d' % i for i in (1, 2, 3, 4, 5, 6, 8, 9)] +
         ['L_kolano%d' % i for i in range(1, 7)] + ['L_lydka%d' % i for i in range(1, 9)] +
         ['P_tulow%d' % i for i in range(1, 5)] + ['P_miednica1', 'P_miednica4'] +
         ['P_poldupek%d' % i for i in range(1, 7)] + ['P_udo%d' % i for i in (1, 2, 3, 4, 5, 6, 8, 9)] +
         ['P_kolano%d' % i for i in range(1, 7)] + ['P_lydka%d' % i for i in range(1, 9)] +
         ['L_ramie%d' % i for i in range(1, 9)] + ['L_lokiec%d' % i for i in range(1, 7)] +
         ['L_przedramie%d' % i for i in range(1, 9)] +
         ['P_ramie%d' % i for i in range(1, 9)] + ['P_lokiec%d' % i for i in range(1, 7)] +
         ['P_przedramie%d' % i for i in range(1, 9)])
assert len(NAMES) == 122
DISTANCE = [('miednica5', 'P_kolano1'), ('miednica5', 'L_kolano1'), ('glowa8', 'miednica5')]
SELF = [('glowa8', 'L_kolano1'), ('L_kolano1', 'P_kolano1')]


def floats(*values):
    return struct.pack('<%df' % len(values), *values)


def name(text):
    return text.encode('ascii').ljust(64, b'\0')


def block(started, prefix=''):
    b = floats(0.0215 if started else 0, 0.9 if started else 0, 1 if started else 0, 0.003)
    b += bytes([0]) + floats(0, 0) + bytes([1, 1 if started else 0])
    b += struct.pack('<iBi', 122, 0, 0)
    for i in range(12):
        b += floats(0, 2 if i == 4 and started else 0, 0, 0.1 if i == 4 and started else 0)
    b += floats(1.29 if started else 0) + bytes([1 if started else 0]) + floats(0, 90, 0)
    b += bytes([0, 1 if started else 0]) + struct.pack('<d', 1.5 if started else 0)
    b += floats(3, 4, 5, 6, 7, 8, 3, 4, 5)
    assert len(b) == 291
    b += struct.pack('<i', len(NAMES))
    for i, n in enumerate(NAMES):
        pos = (float(i), 100.0 - i, float(i % 5)) if started else (0, 0, 0)
        prev = (pos[0], pos[1] + 0.1 * i, pos[2]) if started else pos
        b += name(prefix + n) + floats(*pos, *prev, *pos, 0, 0, 0, 1, i, 1) + struct.pack('<I', i % 3)
    for pairs in (DISTANCE, SELF):
        b += struct.pack('<i', len(pairs))
        for k, (a, c) in enumerate(pairs):
            length = 10.0 + k if started else 0.0
            b += name(prefix + a) + name(prefix + c) + floats(length, length * length)
    return b + struct.pack('<I', 0x5A5A1234)


for file, content in (('never_started.blk', block(False)), ('falling.blk', block(True)),
                      ('other_names.blk', block(True, 'Q'))):
    with open(os.path.join(here, file), 'wb') as out:
        out.write(content)
