#!/usr/bin/env python3
"""The staff as printed, against the screen it was printed from.

  print_bands.py screen SCREEN.ppm            the band the HP driver must print
  print_bands.py pdf PAGE.pgm [N]             band N (from 1; the first) of a page rendered at 100 dpi
  print_bands.py pcl OUT.pcl N                band N (from 1) of a PCL job
  print_bands.py count-pcl OUT.pcl            the bands of a PCL job
  print_bands.py diff A.pbm B.pbm             dots that differ

Bands are written as plain PBM on standard output. The screen band is made
the way the printer output makes it: the staff area (0, 260)..(1269, 790)
of the 1280 x 960 logical screen, 635 x 266 pixels, shrunk to 680 x 239
dots where a dot is ink when any black pixel falls into it, after a left
margin of 50 blank dots.
"""
import re
import sys

W, H, MARGIN = 680, 239, 50
X1, Y1, X2, Y2 = 0, 84, 634, 349  # screen pixels, both corners included
PDF_LEFT, PDF_TOP = 25, 50  # the page's margins at 100 dpi


def read_pnm(path):
    data = open(path, "rb").read()
    fields = []
    pos = 0
    while len(fields) < 4:
        m = re.match(rb"\s*(#[^\n]*\n\s*)*(\S+)", data[pos:])
        fields.append(m.group(2))
        pos += m.end()
    pos += 1
    kind, w, h = fields[0], int(fields[1]), int(fields[2])
    chans = 3 if kind == b"P6" else 1
    return w, h, chans, data[pos:]


def spans(n, span):
    out = []
    for t in range(n):
        a = t * span // n
        out.append((a, max(a + 1, (t + 1) * span // n)))
    return out


def screen_band(path):
    w, h, chans, px = read_pnm(path)
    black = lambda x, y: all(px[(y * w + x) * chans + c] == 0 for c in range(chans))
    cols, rows = X2 - X1 + 1, Y2 - Y1 + 1
    xs, ys = spans(W, cols), spans(H, rows)
    band = []
    for ya, yb in ys:
        row = [0] * MARGIN
        for xa, xb in xs:
            row.append(int(any(black(X1 + sx, Y1 + sy) for sy in range(ya, yb) for sx in range(xa, xb))))
        band.append(row)
    return band


def pdf_band(path, n=1):
    w, h, chans, px = read_pnm(path)
    top = PDF_TOP + (n - 1) * H  # a page's bands follow each other without a gap
    return [[int(px[(top + y) * w + PDF_LEFT + x] < 128) for x in range(W + MARGIN)] for y in range(H)]


def pcl_bands(path):
    data = open(path, "rb").read()
    bands, rows = [], None
    for m in re.finditer(rb"\x1b\*r1A|\x1b\*rB|\x1b\*b(\d+)W", data):
        if m.group(0) == b"\x1b*r1A":
            rows = []
        elif m.group(0) == b"\x1b*rB":
            bands.append(rows)
            rows = None
        elif rows is not None:
            n = int(m.group(1))
            raw = data[m.end():m.end() + n]
            bits = [(raw[i // 8] >> (7 - i % 8)) & 1 if i // 8 < n else 0 for i in range(W + MARGIN)]
            rows.append(bits)
    return bands


def write_pbm(band):
    print("P1\n%d %d" % (len(band[0]) if band else 0, len(band)))
    for row in band:
        print("".join(map(str, row)))


def read_pbm(path):
    tokens = open(path).read().split()
    w, h = int(tokens[1]), int(tokens[2])
    digits = "".join(tokens[3:])
    return [[int(c) for c in digits[y * w:(y + 1) * w]] for y in range(h)]


def main():
    cmd = sys.argv[1]
    if cmd == "screen":
        write_pbm(screen_band(sys.argv[2]))
    elif cmd == "pdf":
        write_pbm(pdf_band(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1))
    elif cmd == "pcl":
        write_pbm(pcl_bands(sys.argv[2])[int(sys.argv[3]) - 1])
    elif cmd == "count-pcl":
        print(len(pcl_bands(sys.argv[2])))
    elif cmd == "diff":
        a, b = read_pbm(sys.argv[2]), read_pbm(sys.argv[3])
        if len(a) != len(b) or any(len(r) != len(s) for r, s in zip(a, b)):
            print(999999)
        else:
            print(sum(x != y for r, s in zip(a, b) for x, y in zip(r, s)))


main()
