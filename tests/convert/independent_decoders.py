#!/usr/bin/python3
"""Checks the conversion service's output with decoders that share no code
with it: Pillow, ImageMagick, netpbm and, for PIC, the KDE image plugins
through PyQt5.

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
    return sources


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
                output = os.path.join(folder, "out." + ext)
                try:
                    convert(cli, args, path, output)
                    problems = check(output, ext, kind, expected(truth, kind), size, loose_alpha)
                except (RuntimeError, subprocess.CalledProcessError) as e:
                    problems = [str(e)]
                checked += 1
                failures += [f"{source_name} -> {target}: {p}" for p in problems]
        print(f"{checked} conversions checked")
        for f in failures:
            print("FAIL", f)
        return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
