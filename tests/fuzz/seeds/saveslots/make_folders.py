#!/usr/bin/env python3
# Writes the slot-scan seeds: save folders as the slot-scan target takes them
# (each file a line with its name, then its bytes, files parted by a line
# "@@"), with whole headers of this version, another version, a cut file, the
# automatic and quick saves and a long run of digits in a name.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def text(b):
    return struct.pack('<i', len(b)) + b


def header(description, time, version=9, hero=True, difficulty=1, world=b'worlds\\a.w'):
    return (struct.pack('<iBi', version, int(hero), difficulty) + text(world) + text(description) +
            struct.pack('<8H', *time))


def folder(files):
    return b'\n@@\n'.join(name + b'\n' + data for name, data in files)


folders = {
    'slots.txt': folder([
        (b'3.sav', header(b'Courtyard', (2026, 5, 5, 1, 9, 5, 0, 0))),
        (b'10.sav', header(b'Gate', (2026, 5, 5, 1, 10, 0, 0, 0), hero=False, difficulty=2)),
        (b'_quick.sav', header(b'Quick save', (2027, 1, 5, 1, 0, 0, 0, 0))),
        (b'_auto.sav', header(b'Auto', (2027, 1, 5, 1, 0, 0, 0, 0))),
        (b'old.sav', header(b'Version 8', (2027, 1, 5, 1, 0, 0, 0, 0), version=8)),
        (b'cut.sav', header(b'Cut', (2027, 1, 5, 1, 0, 0, 0, 0))[:20]),
    ]),
    'odd.txt': folder([
        (b'99999999999999999999.sav', header(b'x' * 60, (2026, 13, 0, 40, 25, 61, 61, 0), difficulty=7)),
        (b'Upper.SAV', header(b'', (0, 0, 0, 0, 0, 0, 0, 0))),
        (b'a' * 45 + b'.sav', header(b'long', (2026, 1, 4, 1, 1, 1, 0, 0))),
    ]),
}
for name, data in folders.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
