#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_smf and fuzz_kmf: small Standard MIDI
Files that reach the loader's paths, and .kmf files converted from them by
`orvindale --convert` (path to the program as the first argument). fuzz_load,
which takes either kind, starts from both and from longer songs."""
import os
import shutil
import subprocess
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
smf_dir = os.path.join(root, "fuzz/corpus/fuzz_smf")
kmf_dir = os.path.join(root, "fuzz/corpus/fuzz_kmf")
load_dir = os.path.join(root, "fuzz/corpus/fuzz_load")


def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, (v & 0x7F) | 0x80)
        v >>= 7
    return bytes(out)


def header(fmt, ntrks, division, length=6):
    return b"MThd" + length.to_bytes(4, "big") + bytes(
        [fmt >> 8, fmt & 255, ntrks >> 8, ntrks & 255, division >> 8, division & 255]) + bytes(length - 6)


def chunk(events, kind=b"MTrk"):
    return kind + len(events).to_bytes(4, "big") + events


def meta(delta, kind, data):
    return vlq(delta) + bytes([0xFF, kind]) + vlq(len(data)) + data


def eot(delta=0):
    return meta(delta, 0x2F, b"")


notes = b"".join(vlq(30) + bytes([0x90 | (i % 2), 60 + i % 5, 80]) + vlq(10) + bytes([60 + i % 5, 0])
                 for i in range(12))
seeds = {
    "format0.mid": header(0, 1, 96) + chunk(meta(0, 3, b"Melody") + notes + eot(5)),
    "format1.mid": header(1, 3, 480) + chunk(
        meta(0, 3, b"Title") + meta(0, 0x51, b"\x07\xa1\x20") + meta(0, 0x58, b"\x06\x03\x24\x08")
        + meta(0, 0x59, b"\xfd\x00") + eot()) + chunk(notes + eot()) + chunk(
        vlq(0) + b"\xc3\x05" + vlq(7) + b"\xe3\x00\x40" + vlq(3) + b"\xf0\x03\x7e\x7f\xf7" + vlq(1) + b"\x00\x41"
        + vlq(0) + b"\xb3\x07\x64" + vlq(0) + b"\x93\x30\x40" + eot(100)),
    "loose.mid": header(1, 2, 120, 10) + chunk(b"junk", b"XFIH") + chunk(notes) + chunk(
        vlq(0) + b"\x90\x40\x40" + meta(5, 1, b"text") + vlq(5) + b"\x40\x00" + eot()),
    "smpte.mid": header(0, 1, 0xE728) + chunk(notes + eot()),
}


# fuzz_load's own, for its event array of 128 records: songs of 112 and 120
# notes. The first loads in either form; the second is refused as a
# Standard MIDI File (the loader keeps ten records spare) but not as .kmf,
# and then cannot come back from the .mid it saves.
def long_song(notes):
    return header(1, 2, 120) + chunk(meta(0, 0x51, b"\x07\xa1\x20") + eot()) + chunk(
        vlq(0) + b"\xb2\x07\x64" + vlq(0) + b"\xb2\x0a\x20" + b"".join(
            vlq(15) + bytes([0x92, 36 + i % 40, 90]) + vlq(15) + bytes([36 + i % 40, 0])
            for i in range(notes)) + eot())


load_seeds = dict(seeds, **{"long.mid": long_song(112), "full.mid": long_song(120)})
os.makedirs(smf_dir, exist_ok=True)
os.makedirs(kmf_dir, exist_ok=True)
os.makedirs(load_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(smf_dir, name), "wb") as f:
        f.write(data)
for name, data in load_seeds.items():
    with open(os.path.join(load_dir, name), "wb") as f:
        f.write(data)
if len(sys.argv) > 1:
    for name in ("format0.mid", "format1.mid", "loose.mid"):
        out = os.path.join(kmf_dir, name.replace(".mid", ".kmf"))
        subprocess.run([sys.argv[1], "--convert", os.path.join(smf_dir, name), out], check=True)
        shutil.copyfile(out, os.path.join(load_dir, os.path.basename(out)))
    for name in ("long.mid", "full.mid"):
        subprocess.run([sys.argv[1], "--convert", os.path.join(load_dir, name),
                        os.path.join(load_dir, name.replace(".mid", ".kmf"))], check=True)
