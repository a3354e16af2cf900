#!/usr/bin/env python3
# Writes the skinned-mesh block seeds for the five-node rig of the layer tests:
# one saved in the middle of a blend, with the word 0, and one with the word 1
# and a rag doll's block behind it (two particles, one distance constraint,
# three self-collision constraints), followed by the next block's first word.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
NODES = 5
IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]


def floats(*values):
    return struct.pack('<%df' % len(values), *values)


def layer(animation, loop, step, time, finished, duration, remaining):
    return (struct.pack('<IB3x', animation, loop) + struct.pack('<dd', step, time) +
            struct.pack('<B7x', finished) + struct.pack('<dd', duration, remaining))


def block(rag_doll_word):
    b = floats(0.125)
    b += struct.pack('<22d', 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
    b += layer(1, 1, 0, 0, 0, 0.5, 0.25) + layer(2, 1, 0.125, 0.25, 0, 0, 0)
    b += layer(4, 0, 0.125, 0.5, 1, 0, 0) + layer(4, 1, 0, 0, 0, 0.25, 0.125)
    b += floats(1, 2, 3)                                           # position
    b += floats(0, 0, 0, 1, *IDENTITY, 0, 0, 1, 1, 0, 0, 0, 1, 0)  # orientation
    b += floats(1, 1, 1)                                           # scale
    b += bytes([0]) + floats(64, 10, 0, 0, 0, 0, -1, -2, -3, 4, 5, 6)
    b += bytes([1]) + struct.pack('<II', 0, 0) + floats(*IDENTITY[:12], 1, 2, 3, 1)
    b += struct.pack('<4i', 4, 1, 5, 4) + bytes([1, 0])
    assert len(b) == 652
    for i in range(NODES):
        node = floats(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0) + struct.pack('<iB', i % 3, 0)
        pose = floats(0, 10 * i, 0, 0, 0, 0, 1, 1, 1, 1)
        node += pose + pose + floats(*IDENTITY) + floats(*IDENTITY) + pose
        assert len(node) == 301
        b += node
    b += struct.pack('<i', rag_doll_word)
    if rag_doll_word:
        b += bytes(291) + struct.pack('<i', 2) + bytes(2 * 128)
        b += struct.pack('<i', 1) + bytes(136) + struct.pack('<i', 3) + bytes(3 * 136)
        b += struct.pack('<I', 0x5A5A1234)
    return b


for name, data in {'mid_blend.blk': block(0), 'rag_doll.blk': block(1)}.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
