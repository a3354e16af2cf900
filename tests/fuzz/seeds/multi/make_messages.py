#!/usr/bin/env python3
"""Writes the wire-message fuzz target's seeds: one file per role with a
well-formed message of every code the role handles, each framed as the target
reads it (a role byte, then 16-bit length, sender byte, message)."""
import struct, pathlib

here = pathlib.Path(__file__).parent

def vec(*v): return struct.pack('<3f', *v)

def frame(sender, message):
    body = bytes([sender]) + message
    return struct.pack('<H', len(body)) + body

to_server = [
    bytes([0, 1]) + b'czesc\0',
    bytes([2]) + bytes(364),
    bytes([4, 1, 0, 0, 0]) + vec(1, 2, 3) + bytes([10, 20, 0, 0]),
    bytes([5, 1, 3, 7]),
    bytes([9, 1]),
    bytes([11, 2, 1, 0, 0]) + vec(1, 2, 3) + bytes(4),
    bytes([12, 1, 4]) + vec(1, 2, 3),
    bytes([16, 1, 200]),
    bytes([21]),
    bytes([23, 1]) + b'drzwi\0',
    bytes([32]) + struct.pack('<3I', 1, 2, 3),
    bytes([39]) + vec(0, 0, 0) + vec(0, 0, 1) + bytes([7, 1, 0, 1, 0, 0, 0, 0]) + vec(1, 1, 1) + vec(0, 1, 0) + struct.pack('<I', 3),
    bytes([40]) + struct.pack('<I', 5) + bytes([1, 0, 0, 0]) + vec(0, 0, 0) + vec(0, 0, 1),
    bytes([41, 1, 0, 0, 0]) + struct.pack('<i', -1) + b'wybuch'.ljust(64, b'\0') + vec(1, 2, 3),
    bytes([43, 1, 0, 0, 0]) + struct.pack('<i', 4) + b'granat'.ljust(64, b'\0') + vec(1, 2, 3),
]
to_client = [
    bytes([0, 2]) + b'witam\0',
    bytes([1]) + struct.pack('<iI', 1, 101),
    bytes([3]) + bytes(364) + bytes([2]),
    bytes([6, 2]),
    bytes([10, 1]) + vec(1, 2, 3),
    bytes([13, 5, 200, 0, 0]) + vec(1, 2, 3) + struct.pack('<4f', 0, 0, 0, 1),
    bytes([15, 200]),
    bytes([17]) + struct.pack('<f', 300),
    bytes([18]),
    bytes([19, 2]) + bytes(64),
    bytes([20, 1, 1, 0, 0, 0]) + vec(1, 2, 3) + bytes([1, 2, 3, 4]),
    bytes([24, 1]) + b'drzwi\0',
    bytes([25, 9, 0, 0, 0]) + vec(1, 2, 3) + vec(4, 5, 6),
    bytes([26, 9]) + b'wrog\0',
    bytes([27, 9, 0, 0, 0]) + vec(1, 2, 3) + struct.pack('<i', 2),
    bytes([28, 9, 0, 0, 0]) + vec(1, 2, 3) + vec(4, 5, 6) + bytes([2, 1, 1, 0]),
    bytes([29, 9, 0, 0, 0]) + vec(1, 2, 3) + vec(4, 5, 6) + bytes([1, 0, 0, 0]),
    bytes([30]) + vec(1, 2, 3),
    bytes([31]) + struct.pack('<3I', 1, 2, 3) + vec(0, 0, 0) + vec(0, 100, 0),
    bytes([36]) + struct.pack('<3f', -1, 0, 1),
    bytes([37]) + struct.pack('<2f', 3, 4),
    bytes([38]) + struct.pack('<2i', 5, 6),
]

(here / 'server.bin').write_bytes(bytes([2]) + b''.join(frame(1, m) for m in to_server))
(here / 'client.bin').write_bytes(bytes([1]) + b''.join(frame(0, m) for m in to_client))
