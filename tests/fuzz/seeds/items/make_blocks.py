#!/usr/bin/env python3
# Writes items' blocks of a saved game as the game saves them: 182-byte
# records (a 1, the description's id, has aim, spare, magazine, state, seven
# floats, position, the 116-byte orientation, the two flag words), then a 0.
#   python3 make_blocks.py    (writes *.blk beside itself)
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
IDENTITY = ([0, 0, 0, 1] + [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]
            + [0, 0, 1] + [1, 0, 0] + [0, 1, 0])


def record(uid, state, spare, magazine, floats=(0,) * 7, position=(0, 0, 0), has_aim=False,
           flags=0x7031, flags2=0x22000000):
    out = struct.pack('<BiBiii', 1, uid, 1 if has_aim else 0, spare, magazine, state)
    out += struct.pack('<7f', *floats)
    out += struct.pack('<3f', *position)
    out += struct.pack('<29f', *IDENTITY)
    out += struct.pack('<II', flags, flags2)
    assert len(out) == 182
    return out


BLOCKS = {
    # A carried rifle with a loaded magazine and a medkit lying on the floor.
    'two.blk': record(7, 1, 40, 12, (0.3, 0.05, 0, 1, 1, 2.5, 0), (100, 4, -20), True, 0x80, 0)
               + record(12, 0, 0, 0, (0, 0, 0, 0, 0, 0, 150), (0, 4, 300)) + b'\0',
    # An unknown id, an item held by a character, then a rifle lying.
    'odd.blk': record(99, 0, 0, 30) + record(7, 2, 0, 30) + record(7, 0, -5, 30) + b'\0',
    'empty.blk': b'\0',
}

for name, data in BLOCKS.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
