#!/usr/bin/env python3
"""The rest marks of one track of a .kmf song file, and the rests a guess
over that track's notes must give, worked out here on their own from the
rules of the guesser, to check the program's guess against.

    kmf_rests.py saved FILE TRACK     the guessed rests in FILE (one per line)
    kmf_rests.py entered FILE TRACK   the rests entered by hand in FILE
    kmf_rests.py expect FILE TRACK    the rests a guess over FILE's notes gives

Each rest is printed as "time status data2", sorted.
"""
import struct
import sys

HEADER = 260
TRACK_HEADER = 45
RECORD = 9


def read_song(path):
    data = open(path, "rb").read()
    numerator, denominator = struct.unpack_from("<hh", data, 62)
    (blocks,) = struct.unpack_from("<h", data, 258)
    pos = HEADER
    tracks = {}
    for _ in range(blocks):
        (number,) = struct.unpack_from("<h", data, pos)
        has_data = data[pos + 24]
        pos += TRACK_HEADER
        records = []
        while has_data:
            time, duration, status, d1, d2 = struct.unpack_from("<IHBBB", data, pos)
            pos += RECORD
            records.append((time, duration, status, d1, d2))
            if status == 0xFC:
                break
        tracks[number] = records
    return numerator, denominator, tracks


def is_rest(r):
    return r[2] & 0xF0 == 0xB0 and r[3] == 115


def rests(records, duration):
    return sorted((r[0], r[2], r[4]) for r in records if is_rest(r) and r[1] == duration)


def rounded(t):
    return (t // 30 + (1 if t % 30 > 15 else 0)) * 30


def stands_for(d):
    for upto, length in ((44, 29), (74, 59), (104, 89), (149, 119), (209, 179), (299, 239),
                         (419, 359), (509, 479), (570, 540), (630, 600), (690, 659),
                         (780, 719), (960, 840)):
        if d <= upto:
            return length
    return d


def rest_codes(position, count, per_beat, measure_sixteenths):
    if count == measure_sixteenths:
        return [0]
    codes = []
    while count > 0:
        if position in (1, 5) and count >= 4:
            code, step = 2, 4
        elif position % 2 == 1 and count != 1:
            code, step = 3, 2
        else:
            code, step = 4, 1
        codes.append(code)
        position += step
        count -= step
        if position > per_beat:
            position = 1
    return codes


def expected(numerator, denominator, records):
    per_beat = 16 // denominator
    tpb = 480 // denominator
    tsix = tpb // per_beat
    tpm = numerator * tpb
    end = numerator * per_beat + 1
    notes = [r for r in records if r[2] & 0xF0 == 0x90 and 21 <= r[3] <= 108]
    out = []
    carry = {0: [], 1: []}
    i = 0
    m = 0
    while True:
        lists = {0: carry[0], 1: carry[1]}
        carry = {0: [], 1: []}
        while i < len(notes):
            time, duration, _, note, _ = notes[i]
            rt = rounded(time)
            if rt // tpm > m:
                break
            start = (rt % tpm) // tsix + 1
            length = stands_for(duration)
            staff = 0 if note >= 60 else 1
            lists[staff].append((start, note, length))
            beyond = (start - 1) * tsix + length - tpm
            if beyond > 0:
                carry[staff].append((1, note, beyond))
            i += 1
        for staff in (0, 1):
            entries = sorted(lists[staff] + [(end, 0, 0)], key=lambda e: (e[0], -e[1]))
            p = 1
            for start, _, length in entries:
                gap = start - p
                if gap < 0:
                    continue
                for code in rest_codes((p - 1) % per_beat + 1, gap, per_beat, end - 1):
                    at = m * tpm + (tpm // 2 if code == 0 else (p - 1) * tsix)
                    pitch = (74 if code == 0 else 71) if staff == 0 else (53 if code == 0 else 52)
                    out.append((at, 0xB0 | code, pitch))
                    p += (16, 8, 4, 2, 1)[code]
                p = start + (length + 1) // tsix
        m += 1
        if i >= len(notes):
            break
    return sorted(out)


def main():
    what, path, track = sys.argv[1], sys.argv[2], int(sys.argv[3])
    numerator, denominator, tracks = read_song(path)
    records = tracks.get(track, [])
    if what == "saved":
        rows = rests(records, 0)
    elif what == "entered":
        rows = rests(records, 1)
    else:
        rows = expected(numerator, denominator, records)
    for time, status, pitch in rows:
        print(time, status, pitch)


main()
