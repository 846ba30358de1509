#!/usr/bin/env python3
"""Writes hand-built .drx documents (version 0 and 1, raw bodies) into a folder: seeds for the document
reader's fuzz target. Run by hand: tools/make-drx-seeds.py fuzz/corpus/fuzz_drx_reader"""
import struct
import sys
from pathlib import Path


def string(s: bytes) -> bytes:
    return struct.pack("<i", len(s)) + s


def header(version: int) -> bytes:
    out = b"DRX" + str(version).encode()
    for s in (b"Title", b"Subtitle", b"Composer", b"", b"100"):
        out += string(s)
    out += bytes([0, 1]) + string(b"") + struct.pack("<iii", 0, 250, 700) + bytes([0]) + struct.pack("<i", 400)
    key = bytearray(550)
    for row, line, glyph in ((0, 8, 11), (2, 4, 11), (10, 0, 13), (12, -1, 20)):
        if line >= 0:
            key[row * 22 + line] = 1
        key[row * 22 + glyph] = 1
    out += bytes(key) + bytes([1, 1, 1]) + struct.pack("<7f", 15, 25, 150, 2, 13.5, 0.5, 0)
    return out


def bar(width, cells, simile=0, line_break=None, notes=None):
    out = struct.pack("<f", width) + bytes([0, 0])
    if line_break is not None:
        out += bytes([line_break])
    out += struct.pack("<ii", simile, cells)
    if simile == 0:
        for i in range(cells):
            cell = bytearray(564)
            for track, pos, volume in (notes or {}).get(i, ()):
                cell[track * 12 + pos] = 1
                cell[276 + track * 12 + pos] = volume
            out += bytes(cell)
    return out


def annotation(flags, lines):
    out = struct.pack("<fffB", 10, -20, 3, flags) + struct.pack("<i", len(lines))
    for line in lines:
        out += string(line + b"\0")
    return out


def document(version, bars, annotations):
    payload = struct.pack("<i", len(bars)) + b"".join(bars) + struct.pack("<i", len(annotations)) + b"".join(annotations)
    return header(version) + struct.pack("<ii", 0, len(payload)) + payload


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    beat = {0: [(0, 0, 190), (22, 0, 190)], 1: [(2, 0, 230), (22, 6, 25)]}
    (folder / "new-v1.drx").write_bytes(document(1, [bar(68, 4, line_break=0)], []))
    (folder / "old-v0.drx").write_bytes(document(0, [bar(68, 4, notes=beat), bar(51, 3)], []))
    (folder / "similes-annotations.drx").write_bytes(document(1, [
        bar(68, 4, line_break=0, notes=beat), bar(34, 4, simile=1, line_break=1), bar(68, 4, line_break=0),
        bar(68, 4, simile=2, line_break=0)], [annotation(7, [b"Title"]), annotation(0, [b"two", b"lines"])]))


if __name__ == "__main__":
    main()
