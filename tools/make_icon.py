#!/usr/bin/env python3
"""Draws the program icon (32x32, 32 bits per pixel) and writes it as
resources/qorvinel.ico (one image, BMP-encoded as icon files hold it) and
resources/qorvinel.png. Run it again only to change the design."""
import math
import os
import struct
import zlib

N = 32


def pixel(x, y):
    cx = cy = 15.5
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    # rounded dark tile
    corner = 6
    qx = max(abs(dx) - (15.5 - corner), 0)
    qy = max(abs(dy) - (15.5 - corner), 0)
    if math.hypot(qx, qy) > corner:
        return (0, 0, 0, 0)
    # a colour wheel ring in three thirds: red, green, blue
    if 8.5 <= r <= 13.0:
        a = (math.degrees(math.atan2(dy, dx)) + 360 + 90) % 360
        return [(230, 57, 70, 255), (46, 196, 102, 255), (52, 120, 246, 255)][int(a // 120)]
    # crosshair through the centre
    if (abs(dx) < 1 or abs(dy) < 1) and r < 7.5:
        return (236, 236, 236, 255)
    return (32, 38, 46, 255)


def main():
    px = [[pixel(x, y) for x in range(N)] for y in range(N)]
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')

    # ICO: header, one directory entry, BITMAPINFOHEADER (double height),
    # bottom-up BGRA rows, then the 1-bit AND mask (rows padded to 32 bits).
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask = b''
    for row in reversed(px):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack('>I', bits)
    dib = struct.pack('<IiiHHIIiiII', 40, N, N * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    ico = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', N, N, 0, 0, 1, 32, len(dib), 22) + dib
    assert len(ico) == 4286, len(ico)
    with open(os.path.join(here, 'qorvinel.ico'), 'wb') as f:
        f.write(ico)

    raw = b''.join(b'\0' + b''.join(bytes(p) for p in row) for row in px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', N, N, 8, 6, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    with open(os.path.join(here, 'qorvinel.png'), 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    main()
