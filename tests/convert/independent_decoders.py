#!/usr/bin/python3
"""Checks the conversion service's output with decoders that share no code
with it: Pillow, ImageMagick, netpbm and, for PIC, the KDE image plugins
through PyQt5.

Sources that other programs write in many variants (TGA by ImageMagick and
Pillow; TIFF of 1 to 32 bits a sample, planar, tiled and compressed, by
ImageMagick and tiffcp; netpbm files of other maxvals and plain bitmaps
without separators; icons of several sizes) are converted to 32-bit PNG
only, and must show what an independent reader reads in them: Pillow,
ImageMagick (deep samples rounded to 8 bits) or netpbm's own scaling.

A small set of pictures (RGB, with alpha, grey, a few colours) is made here
with Pillow and saved as PNG, JPEG, BMP, GIF, TIFF and PPM/PGM; SGI, PCX and
PIC sources come from netpbm and the KDE plugins, and from the service
itself. Every source is converted to every target; each output must match,
pixel for pixel, what the target keeps of the source as Pillow (or the KDE
plugin) decodes it. JPEG at quality 100 must reach 45 dB PSNR.

usage: independent_decoders.py <qorv_convert_cli> [work folder]
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from PyQt5.QtGui import QImage  # noqa: E402  (after the platform is chosen)

W, H = 61, 37

TARGETS = {
    # name: (cli arguments, extension, kind of reduction)
    "sgi": (["sgi"], "sgi", "rgba"),
    "pic": (["pic"], "pic", "rgba"),
    "pcx": (["pcx"], "pcx", "rgb"),
    "pbm": (["pbm"], "pbm", "bilevel"),
    "pgm": (["pgm", "1"], "pgm", "grey"),
    "pgm plain": (["pgm", "0"], "pgm", "grey"),
    "bmp": (["bmp"], "bmp", "rgb"),
    "tif": (["tif", "0"], "tif", "rgba"),
    "tif lzw": (["tif", "1"], "tif", "rgba"),
    "png 1": (["png", "1"], "png", "bilevel"),
    "png 8": (["png", "8"], "png", "eight"),
    "png 24": (["png", "24"], "png", "rgb"),
    "png 32": (["png", "32"], "png", "rgba"),
    "ppm": (["ppm", "1"], "ppm", "rgb"),
    "ppm plain": (["ppm", "0"], "ppm", "rgb"),
    "jpg": (["jpg", "0", "100", "1", "0"], "jpg", "lossy"),
}


def luma(r, g, b):
    return (19595 * r + 38470 * g + 7471 * b + 32768) >> 16


def pixels_of(img):
    """List of (r, g, b, a) tuples."""
    rgba = img.convert("RGBA")
    data = rgba.tobytes()
    return [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


# ---------------------------------------------------------------- decoders

def pillow(path):
    with Image.open(path) as img:
        return img.size, pixels_of(img), True


def imagemagick(path):
    out = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True, capture_output=True).stdout
    w, h = map(int, size.split())
    return (w, h), [tuple(out[i:i + 4]) for i in range(0, len(out), 4)], True


def netpbm(path, tool):
    """tool turns the file into PNM (None: it already is); pnmtoplainpnm
    makes text that needs no decoder of ours."""
    raw = open(path, "rb").read() if tool is None else subprocess.run(
        [tool, path], check=True, capture_output=True).stdout
    text = subprocess.run(["pnmtoplainpnm"], input=raw, check=True, capture_output=True).stdout.decode()
    tokens = [t for line in text.splitlines() for t in line.split("#")[0].split()]
    magic, w, h = tokens[0], int(tokens[1]), int(tokens[2])
    if magic == "P1":
        values = "".join(tokens[3:])
        px = [(0, 0, 0, 255) if c == "1" else (255, 255, 255, 255) for c in values]
    else:
        maxval = int(tokens[3])
        vals = [int(v) * 255 // maxval for v in tokens[4:]]
        if magic == "P2":
            px = [(v, v, v, 255) for v in vals]
        else:
            px = [(vals[i], vals[i + 1], vals[i + 2], 255) for i in range(0, len(vals), 3)]
    return (w, h), px, False  # no alpha in PNM


def kde_plugin(path):
    img = QImage(path)
    if img.isNull():
        raise RuntimeError("KDE image plugin cannot read " + path)
    img = img.convertToFormat(QImage.Format_RGBA8888)
    ptr = img.constBits()
    ptr.setsize(img.sizeInBytes())
    data = bytes(ptr)
    bpl = img.bytesPerLine()
    px = []
    for y in range(img.height()):
        row = data[y * bpl:y * bpl + 4 * img.width()]
        px += [tuple(row[i:i + 4]) for i in range(0, len(row), 4)]
    return (img.width(), img.height()), px, True


DECODERS = {
    "sgi": [("pillow", pillow), ("imagemagick", imagemagick), ("netpbm", lambda p: netpbm(p, "sgitopnm"))],
    "pic": [("kde plugin", kde_plugin)],
    "pcx": [("pillow", pillow), ("imagemagick", imagemagick), ("netpbm", lambda p: netpbm(p, "pcxtoppm"))],
    "pbm": [("pillow", pillow), ("imagemagick", imagemagick), ("netpbm", lambda p: netpbm(p, None))],
    "pgm": [("pillow", pillow), ("imagemagick", imagemagick), ("netpbm", lambda p: netpbm(p, None))],
    "ppm": [("pillow", pillow), ("imagemagick", imagemagick), ("netpbm", lambda p: netpbm(p, None))],
    "bmp": [("pillow", pillow), ("imagemagick", imagemagick)],
    "tif": [("pillow", pillow), ("imagemagick", imagemagick)],
    "png": [("pillow", pillow), ("imagemagick", imagemagick)],
    "jpg": [("pillow", pillow), ("imagemagick", imagemagick)],
}


# ---------------------------------------------------------------- pictures

def base_pictures():
    rgb = Image.new("RGB", (W, H))
    rgb.putdata([((x * 255) // (W - 1), (y * 255) // (H - 1), (x * 7919 + y * 104729) % 251)
                 for y in range(H) for x in range(W)])
    rgba = rgb.copy()
    rgba.putalpha(Image.linear_gradient("L").resize((W, H)))
    grey = Image.new("L", (W, H))
    grey.putdata([(x * 3 + y * 5) % 256 for y in range(H) for x in range(W)])
    colours = [(0, 0, 0), (255, 255, 255), (200, 30, 30), (20, 160, 60), (40, 40, 220)]
    few = Image.new("RGB", (W, H))
    few.putdata([colours[((x // 6) + (y // 5)) % len(colours)] for y in range(H) for x in range(W)])
    return {"rgb": rgb, "rgba": rgba, "grey": grey, "few": few}


def make_sources(folder, cli):
    """(name, path, truth) for every source; truth decodes the picture the
    source stands for."""
    sources = []
    for name, img in base_pictures().items():
        for ext, fmt in [("png", "PNG"), ("bmp", "BMP"), ("tif", "TIFF")]:
            if fmt == "BMP" and img.mode == "RGBA":
                continue
            path = os.path.join(folder, f"{name}.{ext}")
            img.save(path, fmt)
            sources.append((f"{name}.{ext}", path, lambda p=path: pillow(p)))
        if img.mode != "RGBA":
            path = os.path.join(folder, f"{name}.jpg")
            img.save(path, "JPEG", quality=92)
            sources.append((f"{name}.jpg", path, lambda p=path: pillow(p)))
            path = os.path.join(folder, f"{name}.{'pgm' if img.mode == 'L' else 'ppm'}")
            img.save(path)
            sources.append((os.path.basename(path), path, lambda p=path: pillow(p)))
        path = os.path.join(folder, f"{name}.gif")
        img.convert("RGB").save(path, "GIF")
        sources.append((f"{name}.gif", path, lambda p=path: pillow(p)))

    # Our formats as other programs write them.
    ppm = os.path.join(folder, "rgb.ppm")
    for label, args in [("rle", ["-rle"]), ("verbatim", ["-verbatim"])]:
        path = os.path.join(folder, f"netpbm-{label}.sgi")
        with open(path, "wb") as out:
            subprocess.run(["pnmtosgi", *args, ppm], check=True, stdout=out, stderr=subprocess.DEVNULL)
        sources.append((f"netpbm {label} sgi", path, lambda p=ppm: pillow(p)))
    for label, args, src in [("24bit", ["-24bit"], "rgb.ppm"), ("8bit", ["-8bit"], "few.ppm"),
                             ("planar", [], "few.ppm"),
                             ("packed", ["-packed"], "few.ppm")]:
        path = os.path.join(folder, f"netpbm-{label}.pcx")
        with open(path, "wb") as out:
            subprocess.run(["ppmtopcx", *args, os.path.join(folder, src)], check=True, stdout=out,
                           stderr=subprocess.DEVNULL)
        sources.append((f"netpbm {label} pcx", path, lambda p=os.path.join(folder, src): pillow(p)))
    for name in ["rgb", "rgba"]:
        path = os.path.join(folder, f"kde-{name}.pic")
        if not QImage(os.path.join(folder, f"{name}.png")).save(path, "PIC"):
            raise RuntimeError("KDE image plugin cannot write PIC")
        sources.append((f"kde {name} pic", path, lambda p=os.path.join(folder, f"{name}.png"): pillow(p)))

    # And as the service writes them.
    for name in ["rgb", "rgba", "grey"]:
        for fmt in ["sgi", "pcx", "pic"]:
            path = os.path.join(folder, f"ours-{name}.{fmt}")
            convert(cli, [fmt], os.path.join(folder, f"{name}.png"), path)
            truth = kde_plugin if fmt == "pic" else pillow
            sources.append((f"our {name} {fmt}", path, lambda p=path, t=truth: t(p)))
    # Large enough for several TIFF strips.
    big = Image.new("RGBA", (410, 300))
    big.putdata([(x % 256, y % 256, (x * y) % 256, (x + y) % 256) for y in range(300) for x in range(410)])
    path = os.path.join(folder, "big.png")
    big.save(path)
    sources.append(("big.png", path, lambda p=path: pillow(p)))
    # Large enough for the PNG writer to deflate it in several parts, some
    # filtered row by row (noise), some all with Up (noise enlarged tenfold).
    noise = Image.merge("RGB", [Image.effect_noise((700, 260), 60).convert("L") for _ in range(3)])
    smooth = Image.merge("RGB", [Image.effect_noise((70, 26), 80).convert("L") for _ in range(3)]).resize(
        (700, 260), Image.BILINEAR)
    parts = Image.new("RGBA", (700, 520))
    parts.paste(noise, (0, 0))
    parts.paste(smooth, (0, 260))
    parts.putalpha(Image.linear_gradient("L").resize((700, 520)))
    path = os.path.join(folder, "parts.png")
    parts.save(path)
    sources.append(("parts.png", path, lambda p=path: pillow(p)))
    return sources


# ------------------------------------------------------- reader variants

def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs).stdout


def imagemagick_deep(path, bits):
    """ImageMagick's reading at 16 bits a sample, rounded to 8 bits as a
    file of the given depth rounds: recover the stored value, then round."""
    raw = run(["convert", path + "[0]", "-depth", "16", "-endian", "MSB", "rgba:-"])
    w, h = map(int, run(["identify", "-format", "%w %h", path + "[0]"]).split())
    top = (1 << bits) - 1 if bits < 16 else 65535

    def eight(q):
        v = (q * top + 32767) // 65535  # the stored value (exact below 16 bits)
        return (v * 255 + top // 2) // top

    values = [eight(raw[i] << 8 | raw[i + 1]) for i in range(0, len(raw), 2)]
    return (w, h), [tuple(values[i:i + 4]) for i in range(0, len(values), 4)], True


def netpbm_rounded(path):
    """netpbm's own reading, its own change of maxval to 255."""
    text = run(["pnmtoplainpnm"], input=run(["pamdepth", "255", path])).decode()
    tokens = [t for line in text.splitlines() for t in line.split("#")[0].split()]
    magic, w, h = tokens[0], int(tokens[1]), int(tokens[2])
    vals = [int(v) for v in tokens[4:]]
    if magic == "P2":
        px = [(v, v, v, 255) for v in vals]
    else:
        px = [(vals[i], vals[i + 1], vals[i + 2], 255) for i in range(0, len(vals), 3)]
    return (w, h), px, True


def deep_samples(w, h, channels):
    """16-bit samples whose low bits matter: rounding to 8 bits shows."""
    return [[(x * 65535 // (w - 1) + y * 997 + c * 4099 + (x * y * 131) % 257) % 65536 for c in range(channels)]
            for y in range(h) for x in range(w)]


def write_pam16(path, w, h, channels):
    tupltype = {1: "GRAYSCALE", 2: "GRAYSCALE_ALPHA", 3: "RGB", 4: "RGB_ALPHA"}[channels]
    header = f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH {channels}\nMAXVAL 65535\nTUPLTYPE {tupltype}\nENDHDR\n"
    body = bytearray()
    for px in deep_samples(w, h, channels):
        for v in px:
            body += bytes((v >> 8, v & 0xff))
    with open(path, "wb") as out:
        out.write(header.encode() + bytes(body))


def tga_sources(folder):
    pics = base_pictures()
    sources = []
    pillow_modes = {"rgb": pics["rgb"], "rgba": pics["rgba"], "grey": pics["grey"],
                    "grey alpha": pics["rgba"].convert("LA"), "palette": pics["few"].convert("P"),
                    "bilevel": pics["grey"].convert("1")}
    for name, img in pillow_modes.items():
        # Pillow cannot read back its own run-length bitmaps.
        for rle in (False, True) if name != "bilevel" else (False,):
            for orientation in (-1, 1):
                label = f"pillow {name}{' rle' if rle else ''} {'top' if orientation > 0 else 'bottom'} tga"
                path = os.path.join(folder, label.replace(" ", "-") + ".tga")
                img.save(path, "TGA", rle=rle, orientation=orientation)
                sources.append((label, path, lambda p=path: pillow(p)))
    magick = [("truecolour", "rgb", []), ("alpha", "rgba", ["-type", "TrueColorAlpha"]),
              ("palette", "few", ["-type", "Palette"]), ("grey", "grey", ["-type", "Grayscale"]),
              ("16-bit", "rgb", ["-depth", "5"]), ("with id", "rgb", ["-set", "comment", "an id field"]),
              ("top left", "rgb", ["-orient", "TopLeft"]), ("top right", "rgba", ["-orient", "TopRight"]),
              ("bottom right", "rgb", ["-orient", "BottomRight"])]
    for label, src, args in magick:
        for compress in ("None", "RLE"):
            name = f"imagemagick {label} {compress} tga"
            path = os.path.join(folder, name.replace(" ", "-") + ".tga")
            run(["convert", os.path.join(folder, f"{src}.png"), *args, "-compress", compress, path])
            sources.append((name, path, lambda p=path: pillow(p)))
    # 32-bit files whose header declares no alpha bits but whose fourth
    # bytes hold alpha, as many texture writers leave them; Pillow and
    # ImageMagick read the alpha. Where the fourth byte is zero everywhere
    # the writer meant none: Pillow's colours, opaque.
    clear = pics["rgba"].copy()
    clear.putalpha(0)
    for rle in (False, True):
        for origin, name in [(0x00, "bottom left"), (0x20, "top left"), (0x30, "top right")]:
            for alpha_name, img in [("alpha", pics["rgba"]), ("zero alpha", clear)]:
                label = f"32-bit {'rle ' if rle else ''}{name} undeclared {alpha_name} tga"
                path = os.path.join(folder, label.replace(" ", "-") + ".tga")
                img.save(path, "TGA", rle=rle)
                data = bytearray(open(path, "rb").read())
                data[17] = origin  # no attribute bits; the truth is read with the same origin
                with open(path, "wb") as out:
                    out.write(data)
                opaque = alpha_name == "zero alpha"
                sources.append((label, path, lambda p=path, o=opaque: pillow_opaque(p) if o else pillow(p)))
    return sources


def pillow_opaque(path):
    size, px, _ = pillow(path)
    return size, [(r, g, b, 255) for r, g, b, _ in px], True


def signed_tiff(path, bits, channels, samples, width):
    """A little-endian TIFF of signed integer samples in one strip."""
    code = {8: "b", 16: "h", 32: "i"}[bits]
    data = struct.pack(f"<{len(samples)}{code}", *samples)
    height = len(samples) // channels // width
    entries = [(256, 3, [width]), (257, 3, [height]), (258, 3, [bits] * channels), (259, 3, [1]),
               (262, 3, [1 if channels == 1 else 2]), (273, 4, [0]), (277, 3, [channels]), (278, 3, [height]),
               (279, 4, [len(data)]), (284, 3, [1]), (339, 3, [2] * channels)]
    ifd = 8
    extra = ifd + 2 + 12 * len(entries) + 4  # values that do not fit in their entry
    out, tail = struct.pack("<H", len(entries)), b""
    for tag, typ, values in entries:
        packed = struct.pack(f"<{len(values)}{'H' if typ == 3 else 'I'}", *values)
        if len(packed) <= 4:
            out += struct.pack("<HHI", tag, typ, len(values)) + packed.ljust(4, b"\0")
        else:
            out += struct.pack("<HHII", tag, typ, len(values), extra + len(tail))
            tail += packed
    data_offset = extra + len(tail)
    out = out.replace(struct.pack("<HHI", 273, 4, 1) + b"\0" * 4, struct.pack("<HHII", 273, 4, 1, data_offset))
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd) + out + struct.pack("<I", 0) + tail + data)


def signed_to_eight(v, bits):
    """The signed range moved up by half and rounded to 8 bits."""
    top = (1 << bits) - 1
    return ((v + (1 << (bits - 1))) * 255 + top // 2) // top


def signed_sources(folder):
    """Signed integer TIFF: the stored values as ImageMagick (16 bits),
    Pillow (32 bits, exact) and netpbm (8 bits, read as unsigned) read them,
    mapped from the signed range onto 0-255. ImageMagick 6.9 moves 16-bit
    grey samples up itself, but reads RGB ones as if unsigned."""
    w, h = 45, 33
    sources = []
    for bits, channels in [(8, 1), (16, 1), (16, 3), (32, 1)]:
        low, span = -(1 << (bits - 1)), 1 << bits
        samples = [low + (v * span) // 65536 for px in deep_samples(w, h, channels) for v in px]
        path = os.path.join(folder, f"signed-{bits}-bit-{channels}.tif")
        signed_tiff(path, bits, channels, samples, w)
        if bits == 16 and channels == 1:
            truth = lambda p=path: imagemagick_deep(p, 16)
        elif bits == 16:
            truth = lambda p=path: signed_imagemagick(p)
        elif bits == 32:
            truth = lambda p=path: signed_pillow(p)
        else:
            truth = lambda p=path: signed_netpbm(p)
        sources.append((f"signed {bits}-bit {channels}-channel tif", path, truth))
    return sources


def signed_pillow(path):
    with Image.open(path) as img:
        assert img.mode == "I", img.mode
        px = [(v, v, v, 255) for v in (signed_to_eight(s, 32) for s in img.getdata())]
        return img.size, px, True


def signed_imagemagick(path):
    raw = run(["convert", path, "-depth", "16", "-endian", "MSB", "rgb:-"])
    w, h = map(int, run(["identify", "-format", "%w %h", path]).split())
    stored = [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw), 2)]
    values = [signed_to_eight(u - 65536 if u >= 32768 else u, 16) for u in stored]
    return (w, h), [(*values[i:i + 3], 255) for i in range(0, len(values), 3)], True


def signed_netpbm(path):
    size, px, _ = netpbm(path, "tifftopnm")  # the stored bytes, read as unsigned
    return size, [(r ^ 0x80, g ^ 0x80, b ^ 0x80, 255) for r, g, b, _ in px], True


def tiff_sources(folder):
    sources = []
    w, h = 45, 33
    pams = {}
    for channels, name in [(1, "grey"), (3, "rgb"), (4, "rgba")]:
        pams[name] = os.path.join(folder, f"deep-{name}.pam")
        write_pam16(pams[name], w, h, channels)
    magick = [
        ("grey", 16, []), ("rgb", 16, []), ("rgba", 16, []), ("grey", 12, []), ("rgb", 12, []),
        ("rgba", 12, []), ("rgb", 32, []), ("grey", 4, []), ("grey", 2, []),
        ("rgb", 16, ["-interlace", "plane"]), ("rgba", 16, ["-interlace", "plane"]),
        ("rgb", 16, ["-define", "tiff:tile-geometry=16x16"]),
        ("rgba", 12, ["-define", "tiff:tile-geometry=16x16", "-interlace", "plane"]),
        ("rgba", 16, ["-define", "tiff:tile-geometry=32x16", "-interlace", "plane", "-compress", "zip"]),
        ("rgb", 16, ["-compress", "zip"]), ("rgba", 16, ["-compress", "lzw"]),
        ("grey", 16, ["-compress", "zip", "-define", "tiff:predictor=2"]),
        ("rgb", 8, ["-define", "tiff:rows-per-strip=5"]),
    ]
    for name, bits, args in magick:
        label = f"imagemagick {bits}-bit {name} {' '.join(args)} tif".replace("  ", " ")
        path = os.path.join(folder, "".join(c if c.isalnum() else "-" for c in label) + ".tif")
        run(["convert", pams[name], "-depth", str(bits), *args, path])
        sources.append((label, path, lambda p=path, b=bits: imagemagick_deep(p, b)))
    # One bit a sample, and the photometric kinds other programs choose.
    for label, src, args in [("bilevel", "grey.png", ["-monochrome"]),
                             ("cmyk", "rgb.png", ["-colorspace", "CMYK"])]:
        path = os.path.join(folder, f"imagemagick-{label}.tif")
        run(["convert", os.path.join(folder, src), *args, path])
        sources.append((f"imagemagick {label} tif", path, lambda p=path: pillow(p)))
    for label, img in [("palette", base_pictures()["few"].convert("P")),
                       ("bilevel", base_pictures()["grey"].convert("1"))]:
        path = os.path.join(folder, f"pillow-{label}.tif")
        img.save(path, "TIFF")
        sources.append((f"pillow {label} tif", path, lambda p=path: pillow(p)))
    # tiffcp rewrites 16-bit RGBA files in its own layouts (it keeps the
    # planar configuration of samples deeper than 8 bits, and its planar
    # tiles of them are not readable, by libtiff's own tools either).
    contiguous = os.path.join(folder, "imagemagick-16-bit-rgba-tif.tif")
    planar = os.path.join(folder, "imagemagick-16-bit-rgba--interlace-plane-tif.tif")
    for label, base, args in [("lzw predictor", contiguous, ["-c", "lzw:2"]), ("deflate", contiguous, ["-c", "zip"]),
                              ("packbits", contiguous, ["-c", "packbits"]),
                              ("tiles", contiguous, ["-t", "-w", "16", "-l", "16"]),
                              ("planar strips of 7", planar, ["-r", "7", "-c", "lzw:2"])]:
        path = os.path.join(folder, f"tiffcp-{label.replace(' ', '-')}.tif")
        run(["tiffcp", *args, base, path])
        sources.append((f"tiffcp {label} tif", path, lambda p=path: imagemagick_deep(p, 16)))
    return sources


def netpbm_sources(folder):
    sources = []
    grey, rgb = os.path.join(folder, "grey.pgm"), os.path.join(folder, "rgb.ppm")
    for label, command, src in [("P5 maxval 1000", ["pamdepth", "1000"], grey),
                                ("P6 maxval 4095", ["pamdepth", "4095"], rgb),
                                ("P3 maxval 100", ["pamdepth", "100"], rgb)]:
        path = os.path.join(folder, label.replace(" ", "-") + ".pnm")
        data = run([*command, src])
        if label.startswith("P3"):
            data = run(["pnmtoplainpnm"], input=data)
        with open(path, "wb") as out:
            out.write(data)
        sources.append((f"netpbm {label}", path, lambda p=path: netpbm_rounded(p)))
    # netpbm writes plain bitmaps without separators; this one also has
    # comments where netpbm allows them.
    pbm = run(["pnmtoplainpnm"], input=run(["pgmtopbm", "-threshold", grey])).decode()
    lines = pbm.splitlines()
    text = f"P1\n# a comment\n{lines[1]}#another\n" + "#x\n".join(lines[2:]) + "\n"
    path = os.path.join(folder, "plain-bitmap.pbm")
    with open(path, "w") as out:
        out.write(text)
    sources.append(("P1 without separators", path, lambda p=path: netpbm(p, None)))
    # PAM with alpha, from netpbm's own tools: the grey picture as alpha.
    path = os.path.join(folder, "rgba.pam")
    with open(path, "wb") as out:
        out.write(run(["pamstack", "-tupletype", "RGB_ALPHA", rgb, grey]))
    truth = [(r, g, b, a) for (r, g, b, _), (a, _, _, _) in zip(pillow(rgb)[1], pillow(grey)[1])]
    sources.append(("netpbm RGB_ALPHA pam", path, lambda t=truth: ((W, H), t, True)))
    return sources


def icon_sources(folder):
    sources = []
    big = base_pictures()["rgba"].resize((64, 64))
    path = os.path.join(folder, "pillow.ico")
    big.save(path, sizes=[(16, 16), (64, 64), (32, 32)])
    sources.append(("pillow ico of three sizes", path, lambda p=path: pillow(p)))
    path = os.path.join(folder, "imagemagick.ico")
    big_png = os.path.join(folder, "big-icon.png")
    big.save(big_png)
    run(["convert", big_png, "-define", "icon:auto-resize=16,48,32", path])
    sources.append(("imagemagick ico of three sizes", path, lambda p=path: pillow(p)))
    return sources


def reader_sources(folder):
    return (tga_sources(folder) + tiff_sources(folder) + signed_sources(folder) + netpbm_sources(folder)
            + icon_sources(folder))


# ---------------------------------------------------------------- checking

def convert(cli, args, src, dst):
    out = subprocess.run([cli, args[0], src, dst, *args[1:]], capture_output=True, text=True)
    code = out.stdout.strip()
    if out.returncode != 0 or code != "1":
        raise RuntimeError(f"{cli} {args} {src}: exit {out.returncode}, result {code!r} {out.stderr}")


def expected(truth, kind):
    if kind == "rgba":
        return truth
    if kind == "rgb" or kind == "lossy":
        return [(r, g, b, 255) for r, g, b, _ in truth]
    if kind == "grey":
        return [(v, v, v, 255) for v in (luma(r, g, b) for r, g, b, _ in truth)]
    if kind == "bilevel":
        return [(v, v, v, 255) for v in (0 if luma(r, g, b) < 128 else 255 for r, g, b, _ in truth)]
    if kind == "eight":  # the exact palette when it fits, else grey
        return truth if len(set(truth)) <= 256 else expected(truth, "grey")
    raise ValueError(kind)


def psnr(a, b):
    se = sum((p[c] - q[c]) ** 2 for p, q in zip(a, b) for c in range(3))
    mse = se / (3 * len(a))
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def premultiplied(px):
    return [((r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255, a) for r, g, b, a in px]


def check(output, ext, kind, want, size_wanted, loose_alpha=False):
    problems = []
    for decoder_name, decode in DECODERS[ext]:
        size, got, has_alpha = decode(output)
        if size != size_wanted:
            problems.append(f"{decoder_name}: size {size}")
            continue
        target = want if has_alpha else [(r, g, b, 255) for r, g, b, _ in want]
        if kind == "lossy":
            quality = psnr(got, target)
            if quality < 45:
                problems.append(f"{decoder_name}: PSNR {quality:.1f} dB")
        elif loose_alpha and premultiplied([(*p[:3], q[3]) for p, q in zip(got, want)]) == premultiplied(want):
            pass
        elif got != target:
            bad = sum(1 for p, q in zip(got, target) if p != q)
            first = next(i for i, (p, q) in enumerate(zip(got, target)) if p != q)
            problems.append(f"{decoder_name}: {bad} pixels differ, first at {first}: {got[first]} != {target[first]}")
    return problems


def main():
    cli = sys.argv[1]
    with tempfile.TemporaryDirectory(dir=sys.argv[2] if len(sys.argv) > 2 else None) as folder:
        failures = []
        checked = 0
        for source_name, path, truth_of in make_sources(folder, cli):
            size, truth, _ = truth_of()
            # Qt's TIFF reader premultiplies alpha, so colours under low
            # alpha come back only as exact as premultiplied 8 bits hold
            # them; only targets that keep alpha can be held to that.
            loose_alpha = source_name == "rgba.tif"
            for target, (args, ext, kind) in TARGETS.items():
                if loose_alpha and kind != "rgba":
                    continue
                if source_name == "big.png" and not target.startswith("tif"):
                    continue
                if source_name == "parts.png" and target not in ("png 24", "png 32"):
                    continue
                output = os.path.join(folder, "out." + ext)
                try:
                    convert(cli, args, path, output)
                    problems = check(output, ext, kind, expected(truth, kind), size, loose_alpha)
                except (RuntimeError, subprocess.CalledProcessError) as e:
                    problems = [str(e)]
                checked += 1
                failures += [f"{source_name} -> {target}: {p}" for p in problems]
        # Sources in the formats we read in many variants: to 32-bit PNG.
        args, ext, kind = TARGETS["png 32"]
        for source_name, path, truth_of in reader_sources(folder):
            output = os.path.join(folder, "out.png")
            try:
                size, truth, has_alpha = truth_of()
                if not has_alpha:
                    truth = [(r, g, b, 255) for r, g, b, _ in truth]
                convert(cli, args, path, output)
                problems = check(output, ext, kind, truth, size)
            except (RuntimeError, subprocess.CalledProcessError) as e:
                problems = [str(e)]
            checked += 1
            failures += [f"{source_name} -> png 32: {p}" for p in problems]
        print(f"{checked} conversions checked")
        for f in failures:
            print("FAIL", f)
        return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
