#!/usr/bin/python3
"""Draws a 3840x2160 desktop as the capture tab would save it: a photo
wallpaper, a panel, and windows full of text (an editor, a terminal, a
document, a file manager), saved as a 24-bit BMP. Screen content like this
(large flat areas, anti-aliased text, one photograph) compresses very
differently from a photograph, so the PNG writer is measured on both.

    make_screenshot.py WALLPAPER OUT.bmp

The picture depends only on the wallpaper: the text is drawn from a fixed
seed.
"""
import random
import sys

from PIL import Image, ImageDraw, ImageFont

W, H = 3840, 2160
FONTS = '/usr/share/fonts/truetype/dejavu/'
WORDS = ('the picture is converted line by line while a second thread decodes the source and '
         'each part of the stream is deflated on its own core before the parts are joined into '
         'one zlib stream whose checksum is combined from theirs so the file stays valid for '
         'every decoder that reads it').split()
CODE = ['#include <vector>', '', 'namespace demo {', '', 'int sum(const std::vector<int> &values)', '{',
        '    int total = 0;', '    for (int v : values)', '        total += v;', '    return total;', '}', '',
        '} // namespace demo', '']


def font(name, size):
    return ImageFont.truetype(FONTS + name, size)


def window(draw, box, title, body='#ffffff', active=False):
    x0, y0, x1, y1 = box
    draw.rectangle((x0 + 8, y0 + 8, x1 + 8, y1 + 8), fill='#1c1c1c')  # flat shadow
    draw.rectangle(box, fill=body, outline='#3a3a3a', width=2)
    draw.rectangle((x0, y0, x1, y0 + 56), fill='#2f6fb2' if active else '#5a5a5a')
    draw.text((x0 + 24, y0 + 12), title, font=font('DejaVuSans-Bold.ttf', 26), fill='#ffffff')
    for i, colour in enumerate(('#e0443e', '#e8b339', '#3fae49')):
        cx = x1 - 40 - i * 44
        draw.ellipse((cx - 13, y0 + 15, cx + 13, y0 + 41), fill=colour)
    return x0 + 20, y0 + 76


def paragraph(draw, rng, x, y, width, lines, size, colour):
    f = font('DejaVuSans.ttf', size)
    for _ in range(lines):
        words, line = rng.randint(8, 16), []
        for _ in range(words):
            line.append(rng.choice(WORDS))
        text = ' '.join(line).capitalize() + '.'
        while draw.textlength(text, font=f) > width:
            text = text[:-6]
        draw.text((x, y), text, font=f, fill=colour)
        y += int(size * 1.5)
    return y


def main():
    wallpaper, out = sys.argv[1], sys.argv[2]
    rng = random.Random(20261213)
    screen = Image.open(wallpaper).convert('RGB').resize((W, H), Image.LANCZOS)
    draw = ImageDraw.Draw(screen)

    # Editor: line numbers, highlighted code.
    x, y = window(draw, (120, 100, 1700, 1500), 'main.cpp - Editor', body='#fbfbfb')
    draw.rectangle((x - 20, y - 20, x + 70, 1498), fill='#ececec')
    mono = font('DejaVuSansMono.ttf', 24)
    for n in range(38):
        line = CODE[n % len(CODE)]
        draw.text((x, y), f'{n + 1:3d}', font=mono, fill='#9a9a9a')
        colour = '#7a2f9e' if line.startswith('#') else '#1d4f91' if 'int' in line else '#202020'
        draw.text((x + 100, y), line, font=mono, fill=colour)
        y += 36

    # Terminal: light text on a dark ground.
    x, y = window(draw, (1300, 900, 2900, 2000), 'Terminal', body='#101418')
    for n in range(28):
        prompt = f'user@desk:~/pictures$ qorvinel convert --to png shot-{n:02d}.bmp -d out'
        draw.text((x, y), prompt if n % 3 == 0 else f'[{n}/28] shot-{n:02d}.bmp  {rng.randint(100, 999)} KB',
                  font=mono, fill='#b8e0b0' if n % 3 == 0 else '#d0d0d0')
        y += 34

    # Document: headings and paragraphs, with an embedded photograph.
    x, y = window(draw, (2000, 140, 3700, 1940), 'Notes - Document', active=True)
    draw.text((x + 40, y + 10), 'Converting screenshots', font=font('DejaVuSerif-Bold.ttf', 44), fill='#202020')
    y = paragraph(draw, rng, x + 40, y + 90, 1560, 9, 26, '#303030')
    photo = Image.open(wallpaper).convert('RGB').resize((720, 405), Image.LANCZOS)
    screen.paste(photo, (x + 40, y + 20))
    paragraph(draw, rng, x + 800, y + 30, 800, 10, 24, '#404040')
    paragraph(draw, rng, x + 40, y + 470, 1560, 14, 26, '#303030')

    # File manager: a grid of icons with names.
    x, y = window(draw, (300, 1580, 1250, 2040), 'Pictures - Files')
    for i in range(18):
        gx, gy = x + (i % 6) * 150, y + (i // 6) * 120
        draw.rounded_rectangle((gx + 30, gy, gx + 100, gy + 60), radius=8,
                               fill=('#e7b84a', '#6aa5d8', '#8cc16b')[i % 3])
        draw.text((gx + 10, gy + 68), f'img_{i:03d}.png', font=font('DejaVuSans.ttf', 18), fill='#303030')

    # Panel with a clock.
    draw.rectangle((0, H - 48, W, H), fill='#2b2b2b')
    for i in range(8):
        draw.rounded_rectangle((16 + i * 60, H - 42, 56 + i * 60, H - 6), radius=6, fill='#4a4a4a')
    draw.text((W - 180, H - 40), '17:42', font=font('DejaVuSans-Bold.ttf', 26), fill='#ffffff')

    screen.save(out, 'BMP')


if __name__ == '__main__':
    main()
