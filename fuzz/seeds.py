#!/usr/bin/python3
"""Writes small seed files for the source-reader fuzz harnesses: netpbm and
PAM, icons and cursors, TIFF and JPEG in the variants other programs write
(Pillow, ImageMagick, netpbm), a few pixels each so that the fuzzer's
mutations reach the pixel data. The committed corpora in fuzz/corpus/ were
grown from these and merged.

usage: fuzz/seeds.py <folder>   (makes <folder>/netpbm, icon, tiff, jpeg)
"""
import io
import os
import struct
import subprocess
import sys

from PIL import Image


def picture(w, h, mode="RGBA"):
    img = Image.new("RGBA", (w, h))
    img.putdata([((x * 37) % 256, (y * 53) % 256, (x * y * 11) % 256, (x * 29 + y * 71) % 256)
                 for y in range(h) for x in range(w)])
    return img.convert(mode)


def run(args, data=None):
    return subprocess.run(args, input=data, check=True, capture_output=True).stdout


def netpbm(put):
    put("p1.pbm", b"P1\n# c\n5 2\n01011\n1 0 1 0 0\n")
    put("p2.pgm", b"P2 3 2 7\n0 4 7\n1 #x\n2 3\n")
    put("p3.ppm", b"P3\n2 1\n1000\n1000 0 500 1 2 3\n")
    put("p4.pbm", b"P4\n9 2\n\x80\x80\x7f\x00")
    put("p5-16.pgm", b"P5 2 2 1000\n\x01\xf4\x03\xe8\x00\x00\x00\x01")
    put("p6.ppm", b"P6 2 1 255#x\n\x01\x02\x03\x04\x05\x06")
    for depth, tupltype in [(1, "BLACKANDWHITE"), (2, "GRAYSCALE_ALPHA"), (3, "RGB"), (4, "RGB_ALPHA")]:
        maxval = 1 if depth == 1 else 255
        header = f"P7\nWIDTH 3\nHEIGHT 2\nDEPTH {depth}\nMAXVAL {maxval}\nTUPLTYPE {tupltype}\nENDHDR\n"
        put(f"p7-{depth}.pam", header.encode() + bytes((i * 41) % (maxval + 1) for i in range(6 * depth)))
    put("p7-16.pam", b"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nTUPLTYPE RGB\nENDHDR\n\xff\xff\x00\x01\x80\x00")


def icon(put):
    small = picture(8, 8)
    for fmt in ("png", "bmp"):
        out = io.BytesIO()
        small.save(out, "ICO", sizes=[(8, 8), (4, 4)], bitmap_format=fmt)
        put(f"pillow-{fmt}.ico", out.getvalue())
    png = io.BytesIO()
    small.save(png, "PNG")
    for depth, args in [("32", []), ("8", ["-colors", "16"]), ("4", ["-colors", "4"]), ("1", ["-monochrome"])]:
        data = run(["convert", "png:-", *args, "ico:-"], png.getvalue())
        put(f"imagemagick-{depth}.ico", data)
        # A cursor differs in its type field and the hot spot in place of
        # the planes and depth.
        cur = bytearray(data)
        cur[2] = 2
        cur[10:14] = struct.pack("<HH", 3, 4)
        put(f"imagemagick-{depth}.cur", bytes(cur))


def tiff_line(bits, sample_format, values):
    fmt = {8: "b", 16: "h", 32: "i"}[bits] if sample_format == 2 else {8: "B", 16: "H", 32: "I"}[bits]
    data = struct.pack(f"<{len(values)}{fmt}", *values)
    entries = [(256, 3, 1, len(values)), (257, 3, 1, 1), (258, 3, 1, bits), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, 1), (279, 4, 1, len(data)), (339, 3, 1, sample_format)]
    offset = 8 + 2 + 12 * len(entries) + 4
    out = b"II*\0" + struct.pack("<IH", 8, len(entries))
    for tag, typ, count, value in entries:
        value = offset if tag == 273 else value
        out += struct.pack("<HHIHH" if typ == 3 else "<HHII", tag, typ, count, *((value, 0) if typ == 3 else (value,)))
    return out + struct.pack("<I", 0) + data


def tiff(put, folder):
    src = os.path.join(folder, "tiff-source.png")
    picture(6, 5).save(src)
    variants = {
        "rgba-8": ["-depth", "8"], "rgb-16": ["-alpha", "off", "-depth", "16"], "grey-12": ["-colorspace", "gray", "-depth", "12"],
        "grey-4": ["-colorspace", "gray", "-depth", "4"], "grey-2": ["-colorspace", "gray", "-depth", "2"],
        "rgb-32": ["-alpha", "off", "-depth", "32"], "bilevel": ["-monochrome"],
        "cmyk": ["-alpha", "off", "-colorspace", "CMYK"], "planar": ["-interlace", "plane"],
        "tiled": ["-define", "tiff:tile-geometry=16x16"], "lzw": ["-compress", "lzw"],
        "zip-predictor": ["-compress", "zip", "-define", "tiff:predictor=2"], "packbits": ["-compress", "rle"],
        "jpeg": ["-alpha", "off", "-compress", "jpeg"], "strips": ["-define", "tiff:rows-per-strip=2"],
        "float": ["-alpha", "off", "-define", "quantum:format=floating-point", "-depth", "32"],
        "big-endian": ["-endian", "MSB", "-depth", "16"],
    }
    for name, args in variants.items():
        put(f"imagemagick-{name}.tif", run(["convert", src, *args, "tiff:-"]))
    for name, mode in [("palette", "P"), ("grey", "L")]:
        out = io.BytesIO()
        picture(6, 5, "RGB").convert(mode).save(out, "TIFF")
        put(f"pillow-{name}.tif", out.getvalue())
    put("signed-8.tif", tiff_line(8, 2, [-128, -1, 0, 127]))
    put("signed-16.tif", tiff_line(16, 2, [-32768, -1, 0, 32767]))
    put("signed-32.tif", tiff_line(32, 2, [-2 ** 31, -1, 0, 2 ** 31 - 1]))


def jpeg(put):
    img = picture(19, 11, "RGB")
    for name, mode, kwargs in [("rgb-420", "RGB", {"subsampling": 2}), ("rgb-444", "RGB", {"subsampling": 0}),
                               ("grey", "L", {}), ("progressive", "RGB", {"progressive": True}),
                               ("cmyk", "CMYK", {}), ("optimised", "RGB", {"optimize": True, "quality": 30})]:
        out = io.BytesIO()
        img.convert(mode).save(out, "JPEG", **kwargs)
        put(f"pillow-{name}.jpg", out.getvalue())
    # Restart markers and an orientation tag, as cameras write them.
    put("imagemagick-restart.jpg", run(["convert", "ppm:-", "-define", "jpeg:restart-interval=1", "jpeg:-"],
                                       run(["convert", "png:-", "ppm:-"], png_bytes(img))))
    out = io.BytesIO()
    exif = Image.Exif()
    exif[0x0112] = 6
    img.save(out, "JPEG", exif=exif)
    put("pillow-rotated.jpg", out.getvalue())


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def main():
    root = sys.argv[1]
    for name, make in [("netpbm", netpbm), ("icon", icon), ("tiff", None), ("jpeg", jpeg)]:
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)

        def put(file, data, folder=folder):
            with open(os.path.join(folder, file), "wb") as out:
                out.write(data)
        if name == "tiff":
            tiff(put, root)
        else:
            make(put)


if __name__ == "__main__":
    main()
