#!/usr/bin/python3
"""Reading the text in a capture, timed as a person meets it: the real
program on Xvfb + openbox, a 1000x300 selection of 14 px Chinese and English
text, the bar's 识别文字 clicked with the real pointer; from the click to
the text on the clipboard (read by xclip, polled every 5 ms). Goal: median
1.0 s. Baseline in the same run: the engine's own command line on the same
picture (`tesseract FILE - -l chi_sim+eng`), its start-up included, with
its OpenMP threads and in one thread.

usage: run_ocr_bench.py [qorvinel binary] [rounds]   (run it with taskset -c 12,13)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'e2e'))

from PIL import Image, ImageDraw, ImageFont  # noqa: E402

from harness import Desktop, wait_for  # noqa: E402
import test_ocr  # noqa: E402
from test_capture import BACKGROUND, RELEASED, Capture  # noqa: E402
from test_capture_tools import clipboard_text  # noqa: E402
from test_markup import bar_buttons, press_button  # noqa: E402

AT = (100, 150)
SIZE = (1000, 300)
LINES = ['无法保存文件“季度报告.xlsx”：磁盘空间不足，请删除一些文件后重试。',
         'Error 0x80070070: There is not enough space on the disk.',
         '是否要打开“设置”以释放空间？选择“取消”将放弃本次保存。',
         'The file was not saved. Free some space, then try again.',
         '正在同步 12 个文件，剩余时间约 3 分钟。',
         'Sync in progress: 12 files, about 3 minutes left.']


def picture(width, height):
    img = Image.new('RGB', (width, height), BACKGROUND)
    draw = ImageDraw.Draw(img)
    draw.rectangle((AT[0], AT[1], AT[0] + SIZE[0] - 1, AT[1] + SIZE[1] - 1), fill=(245, 245, 245))
    font = ImageFont.truetype(test_ocr.FONT, 14)
    for i, line in enumerate(LINES):
        draw.text((AT[0] + 20, AT[1] + 25 + 40 * i), line, font=font, fill=(20, 20, 20))
    return img


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', 'build', 'qorvinel'))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    os.environ['QORVINEL_BIN'] = binary
    ours = []
    with Desktop(width=1280, height=800) as d:
        img = picture(d.width, d.height)
        d.colour_window = lambda rects, background, size=None: test_ocr.show_picture(d, img)
        test_ocr.TEXT_AT = AT
        c = Capture(None, d, [], env=json.loads(os.environ.get('QORV_BENCH_ENV', '{}')))
        for _ in range(rounds):
            subprocess.run(['xclip', '-selection', 'clipboard', '-i'], input=b'-', env=d.env, timeout=10)
            wait_for(lambda: clipboard_text(d) == '-', 10, what='clipboard reset')
            c.click_middle(c.app.control('按钮_截图')['extents'])
            wait_for(lambda: len(c.full_screen_windows()) == 2, 10, what='capture')
            time.sleep(0.5)
            c.drag(AT, (AT[0] + SIZE[0], AT[1] + SIZE[1]))
            c.dismiss(RELEASED)
            wait_for(lambda: '识别文字' in bar_buttons(c), 10, what='bar')
            t0 = time.monotonic()
            press_button(c, '识别文字')
            wait_for(lambda: (clipboard_text(d) or '-') != '-', 30, interval=0.005, what='text')
            ours.append(time.monotonic() - t0)
            win = wait_for(lambda: (d.find_windows(name='识别结果') or [None])[0], 10, what='result window')
            d.key('Escape', window=win)
            wait_for(lambda: not d.find_windows(name='识别结果'), 10, what='closed')
            wait_for(lambda: d.is_viewable(c.app.main_window), 10, what='main window back')
        text = clipboard_text(d)
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'text.png')
        img.crop((AT[0], AT[1], AT[0] + SIZE[0], AT[1] + SIZE[1])).save(path)
        cli, cli_one = [], []
        for _ in range(rounds):
            for times, env in ((cli, os.environ), (cli_one, dict(os.environ, OMP_THREAD_LIMIT='1'))):
                t0 = time.monotonic()
                subprocess.run(['tesseract', path, '-', '-l', 'chi_sim+eng'], capture_output=True, check=True, env=env)
                times.append(time.monotonic() - t0)
    print('text read:\n%s' % text)
    print('click to text on the clipboard, %d rounds: median %.3f s (min %.3f, max %.3f); goal 1.0 s'
          % (rounds, statistics.median(ours), min(ours), max(ours)))
    print('tesseract command line on the same 1000x300 picture: median %.3f s (min %.3f, max %.3f)'
          % (statistics.median(cli), min(cli), max(cli)))
    print('the same, OMP_THREAD_LIMIT=1 (one thread, as the program reads): median %.3f s (min %.3f, max %.3f)'
          % (statistics.median(cli_one), min(cli_one), max(cli_one)))


if __name__ == '__main__':
    main()
