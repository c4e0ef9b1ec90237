"""The Windows build as a person meets it, under Wine on the virtual desktop:
the main window and its pages, picking colours, Alt+A, a region screenshot
saved through the dialog, conversions, where the skin is found, and a file
another program holds. Checked by what the X server shows and the files
written."""
import os
import subprocess
import time
import unittest

from PIL import Image

from harness import ARTIFACTS, wait_for
from test_capture import PATTERN, bmp_header, dimmed, expected_screen
from test_markup import renderer_picture
from test_picker import BACKGROUND as PICK_BACKGROUND, RECTS as PICK_RECTS, magnifier_faults
from wine import WINE, WineDesktop, windows_path

ALT_A_NOTICE = 'Alt+A 已被其他程序占用（常见于聊天软件的截图快捷键），按 Esc 停止取色'

# Where the controls sit in the main window's client area, as laid out: the
# tab widget's pages start below its tab bar.
TABS = {'取色': 0, '截图': 1, '转换': 2, '关于': 3}
PAGE = (10, 30)  # a page's top left corner in the client area


def page_point(d, win, x, y, scale=1):
    """Screen position of point (x, y) of the current page; `scale`: Windows'
    display scaling, by which the layout grows."""
    cx, cy, _, _ = d.geometry(win)
    return cx + round((PAGE[0] + x) * scale), cy + round((PAGE[1] + y) * scale)


def click_page(d, win, x, y, scale=1):
    d.click(*page_point(d, win, x, y, scale))


def open_tab(d, win, name, scale=1):
    """Clicks the tab. A click on the page after it reaches the program
    after this one, so the page is current by then; a test that looks at the
    page waits for it to be painted (see settled_look)."""
    # Tabs of two Chinese characters, side by side from the tab widget's left edge.
    cx, cy, _, _ = d.geometry(win)
    d.click(cx + round((28 + 38 * TABS[name]) * scale), cy + round(16 * scale))


def settled_look(d, box, unlike=None, timeout=10):
    """The screen's picture of `box` (x, y, w, h) once it differs from
    `unlike` and two readings in a row agree: the program has painted."""
    x, y, w, h = box
    last = [None]

    def settled():
        now = d.screenshot().crop((x, y, x + w, y + h))
        same = last[0] is not None and now.tobytes() == last[0].tobytes()
        last[0] = now
        return now if same and (unlike is None or now.tobytes() != unlike.tobytes()) else None
    return wait_for(settled, timeout, interval=0.1, what='window painted')


def swatch_page_origin(shot, guess, colour, reach=6):
    """The page origin that puts the swatch (page 145,119, 24 x 24 with a
    one-pixel frame) where the screenshot shows a 22 x 22 block of `colour`
    whose top left corner is not preceded by more of it."""
    gx, gy = guess
    for y in range(gy - reach, gy + reach + 1):
        for x in range(gx - reach, gx + reach + 1):
            if (shot.getpixel((x + 1, y + 1)) == colour and shot.getpixel((x, y + 1)) != colour
                    and shot.getpixel((x + 1, y)) != colour and shot.getpixel((x + 22, y + 22)) == colour):
                return x - 145, y - 119
    raise AssertionError('no swatch of %s near %s' % (colour, guess))


def new_window(d, known, timeout=15):
    """A window the window manager framed since `known` (a set of window
    ids): Wine's own helper windows and the manager's are never framed."""
    def framed(w):
        try:
            return any(d.frame_extents(w))
        except Exception:  # gone meanwhile
            return False
    return wait_for(lambda: next((w for w in d.find_windows() if w not in known and framed(w)), None),
                    timeout, what='a new window')


def outer_rect(d, window):
    """The outer frame (x, y, w, h) of `window` as a person sees it on
    Windows (None without such a window): the window rectangle less the
    resize borders that Windows 10 and later leave invisible. Under Wine the
    window manager draws its own decoration in place of the Windows frame,
    so the X server's frame is not the one the program sets. `window` is a
    title, or the X window (an int) that Wine made for the program's window:
    while picking the title changes with every tick, and a title read just
    before may be gone by the time a Windows process looks it up."""
    exe = os.path.join(d.tmp, 'outer_rect.exe')
    if not os.path.exists(exe):
        src = os.path.join(d.tmp, 'outer_rect.c')
        with open(src, 'w') as f:
            f.write(OUTER_RECT_SOURCE)
        subprocess.run(['x86_64-w64-mingw32-gcc-posix', '-municode', '-O1', '-o', exe, src], check=True)
    which = '#%d' % window if isinstance(window, int) else window
    out = subprocess.run(['/usr/lib/wine/wine64', exe, which], env=d.env, capture_output=True, text=True,
                         timeout=60)
    return tuple(int(v) for v in out.stdout.split()) if out.returncode == 0 else None


# "#<X window>" finds the window whose X window Wine keeps in the window's
# property "__wine_x11_whole_window"; anything else is a title.
OUTER_RECT_SOURCE = r'''
#include <windows.h>
#include <stdio.h>
#include <wchar.h>
static HANDLE wanted;
static HWND found;
static BOOL CALLBACK same_x_window(HWND w, LPARAM unused)
{
    (void)unused;
    if (GetPropA(w, "__wine_x11_whole_window") != wanted)
        return TRUE;
    found = w;
    return FALSE;
}
int wmain(int argc, wchar_t **argv)
{
    RECT r;
    HWND w = NULL;
    if (argc > 1 && argv[1][0] == L'#') {
        wanted = (HANDLE)(ULONG_PTR)wcstoul(argv[1] + 1, NULL, 10);
        EnumWindows(same_x_window, 0);
        w = found;
    } else if (argc > 1) {
        w = FindWindowW(NULL, argv[1]);
    }
    if (!w || !GetWindowRect(w, &r))
        return 1;
    int gap = 0;
    if (GetWindowLongW(w, GWL_STYLE) & WS_THICKFRAME)
        gap = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    printf("%ld %ld %ld %ld\n", r.left + gap, r.top, r.right - r.left - 2 * gap, r.bottom - r.top - gap);
    return 0;
}
'''


def answer(d, win, text):
    """Types into the dialog's focused entry and confirms."""
    d.activate(win)
    wait_for(lambda: d.active_window() == win, 10, what='dialog active')
    d.xdotool('key', '--clearmodifiers', 'ctrl+a')
    d.type_text(text)
    d.xdotool('key', '--clearmodifiers', 'Return')


def dismiss(d, win, shot=None):
    if shot:
        d.screenshot(shot)
    d.send_key(win, 'Return')
    wait_for(lambda: win not in d.find_windows(), 10, what='message closed')


class WindowsMainWindowTest(unittest.TestCase):
    def test_frame_on_top_pages_and_esc(self):
        with WineDesktop() as d:
            app = d.start_windows_program()
            w = app.main_window
            self.assertEqual(outer_rect(d, 'Qorvinel')[2:], (220, 291))
            self.assertIn('_NET_WM_STATE_ABOVE', d.net_wm_state(w))
            x, y, fw, fh = d.frame_geometry(w)
            pages, shown = {}, settled_look(d, (x, y, fw, fh))
            for name in TABS:
                open_tab(d, w, name)
                # The first tab is the one shown at the start.
                if name != next(iter(TABS)):
                    shown = settled_look(d, (x, y, fw, fh), unlike=shown)
                pages[name] = shown
                pages[name].save(os.path.join(ARTIFACTS, 'windows-page-%s.png' % name))
            # Four different pages, each with more than a background on it.
            self.assertEqual(len({p.tobytes() for p in pages.values()}), 4)
            for name, p in pages.items():
                self.assertGreater(len(set(p.getdata())), 10, name)
            d.send_key(w, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)

    def test_skin_from_the_current_folder_first(self):
        with WineDesktop() as d:
            # A folder with a non-ASCII name, holding a skin of its own colour.
            folder = os.path.join(d.tmp, '皮肤 测试')
            os.makedirs(os.path.join(folder, 'skin'))
            with open(os.path.join(folder, 'skin', 'black.she'), 'w') as f:
                f.write('QWidget { background-color: #0a8040; }\n')
            app = d.start_windows_program(cwd=folder)
            cx, cy, cw, ch = d.geometry(app.main_window)
            self.assertEqual(d.pixel(cx + 3, cy + ch - 3), (0x0a, 0x80, 0x40))
            d.send_key(app.main_window, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)


class WindowsPickerTest(unittest.TestCase):
    def test_pick_over_known_colours_then_alt_a(self):
        with WineDesktop() as d:
            d.colour_window(PICK_RECTS, background=PICK_BACKGROUND)
            app = d.start_windows_program()
            w = app.main_window
            click_page(d, w, 41 + 56, 183 + 16)  # 开始取色
            wait_for(lambda: outer_rect(d, w)[:2] == (0, 0), 10, what='window parked top left')
            for pointer, colour in [((430, 330), (255, 0, 0)), ((530, 330), (255, 255, 255)),
                                    ((830, 330), (255, 0, 0))]:
                with self.subTest(pointer=pointer):
                    d.move(*pointer)
                    wait_for(lambda: d.window_name(w) == 'X:%d Y:%d' % pointer, 10,
                             what='title at %d,%d' % pointer)
                    sx, sy = page_point(d, w, 145, 119)
                    wait_for(lambda: d.pixel(sx + 12, sy + 12) == colour, 5, what='swatch %s' % (colour,))
                    shot = d.screenshot('windows-pick-%d-%d.png' % pointer)
                    # The page's exact origin (the tab bar's height depends on
                    # the style and font) from the swatch's filled inside.
                    px, py = swatch_page_origin(shot, (sx, sy), colour)
                    swatch = {shot.getpixel((x, y)) for x in range(px + 146, px + 168) for y in range(py + 120, py + 142)}
                    self.assertEqual(swatch, {colour})
                    faults = magnifier_faults(shot, (px + 21, py + 9, 152, 104), pointer)
                    self.assertEqual(faults[:5], [], '%d magnifier pixels wrong' % len(faults))
            # Alt+A, sent to the program's window: pick mode ends, the window is centred.
            d.send_key(w, 'alt+a')
            centred = ((d.width - 220) // 2, (d.height - 291) // 2)
            wait_for(lambda: outer_rect(d, w)[:2] == centred, 10, what='window centred')
            title = d.window_name(w)
            d.move(600, 500)
            time.sleep(0.5)
            self.assertEqual(d.window_name(w), title, 'no more picking after Alt+A')
            d.send_key(w, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)


HOLD_ALT_A_SOURCE = r'''
#include <windows.h>
#include <stdio.h>
/* Holds Alt+A system-wide, as a chat program's screenshot key does, until
   it is ended; creates the file named by its argument once it has the key. */
int main(int argc, char **argv)
{
    if (argc < 2 || !RegisterHotKey(NULL, 1, MOD_ALT, 'A'))
        return 1;
    FILE *f = fopen(argv[1], "w");
    if (!f)
        return 2;
    fclose(f);
    MSG m;
    while (GetMessageW(&m, NULL, 0, 0) > 0)
        ;
    return 0;
}
'''


class WindowsAltATakenTest(unittest.TestCase):
    def test_notice_and_esc_ends_pick_mode(self):
        """Another program of the session holds Alt+A first: picking says so
        in the title, Esc ends pick mode (window centred) and the program
        keeps running; a second Esc ends it."""
        with WineDesktop() as d:
            src = os.path.join(d.tmp, 'hold_alt_a.c')
            exe = os.path.join(d.tmp, 'hold_alt_a.exe')
            with open(src, 'w') as f:
                f.write(HOLD_ALT_A_SOURCE)
            subprocess.run(['x86_64-w64-mingw32-gcc-posix', '-O1', '-o', exe, src], check=True)
            held = os.path.join(d.tmp, 'held')
            holder = subprocess.Popen(['/usr/lib/wine/wine64', exe, windows_path(held)], env=d.env)
            try:
                wait_for(lambda: os.path.exists(held) or holder.poll() is not None, 60, what='Alt+A held')
                self.assertTrue(os.path.exists(held), 'the helper could not hold Alt+A')
                app = d.start_windows_program()
                w = app.main_window
                click_page(d, w, 41 + 56, 183 + 16)  # 开始取色
                d.move(600, 500)
                wait_for(lambda: d.window_name(w) == 'X:600 Y:500  ' + ALT_A_NOTICE, 10, what='notice in the title')
                d.screenshot('windows-alt-a-taken.png')
                d.send_key(w, 'Escape')
                centred = ((d.width - 220) // 2, (d.height - 291) // 2)
                wait_for(lambda: outer_rect(d, w)[:2] == centred, 10, what='window centred')
                self.assertIsNone(app.proc.poll())
                d.send_key(w, 'Escape')
                self.assertEqual(app.wait_exit(15), 0)
            finally:
                holder.kill()
                holder.wait()


class WindowsCommandTest(unittest.TestCase):
    def test_pick_and_capture_handed_to_the_running_program(self):
        """`qorvinel.exe pick`, as a shortcut's command line runs it, starts
        pick mode in the program already running and ends with 0; during a
        capture it is refused with the reason and status 1."""
        with WineDesktop() as d:
            d.colour_window(PICK_RECTS, background=PICK_BACKGROUND)
            app = d.start_windows_program()
            w = app.main_window

            def command(word):
                return subprocess.run(['/usr/lib/wine/wine64', d.exe, word], env=d.env, cwd=d.program_dir,
                                      capture_output=True, text=True, timeout=120)
            r = command('pick')
            self.assertEqual(r.returncode, 0, r.stderr)
            wait_for(lambda: (outer_rect(d, w) or (None, None))[:2] == (0, 0), 10,
                     what='window parked top left')
            d.move(430, 330)
            wait_for(lambda: d.window_name(w) == 'X:430 Y:330', 10, what='picking')
            sx, sy = page_point(d, w, 145, 119)
            wait_for(lambda: d.pixel(sx + 12, sy + 12) == (255, 0, 0), 5, what='swatch red')
            d.screenshot('windows-command-pick.png')

            r = command('capture')
            self.assertEqual(r.returncode, 0, r.stderr)
            wait_for(lambda: not d.is_viewable(w), 10, what='main window hidden by the capture')
            r = command('pick')
            self.assertEqual((r.returncode, r.stderr.strip()), (1, 'Qorvinel 正在截图或有对话框未关闭，请先完成它'))
            self.assertIsNone(app.proc.poll())


def start_capture(d, app, scale=1):
    """Opens a capture over PATTERN; returns once the frozen screen shows
    dimmed and the selection window has the keyboard."""
    open_tab(d, app.main_window, '截图', scale)
    click_page(d, app.main_window, 29 + 68, 42 + 68, scale)
    wait_for(lambda: not d.is_viewable(app.main_window), 10, what='main window hidden')
    wait_for(lambda: d.pixel(420, 420) == dimmed((250, 250, 250)), 10, what='frozen screen dimmed')
    def covering_window_active():
        w = d.active_window()
        return w is not None and d.geometry(w) == (0, 0, d.width, d.height)
    wait_for(covering_window_active, 10, what='selection window active')


class WindowsCaptureTest(unittest.TestCase):
    def start_capture(self, d, app):
        start_capture(d, app)

    def select(self, d, start, end):
        d.move(*start)
        d.xdotool('mousedown', 1)
        for i in range(1, 9):
            d.move(start[0] + (end[0] - start[0]) * i // 8, start[1] + (end[1] - start[1]) * i // 8)
            time.sleep(0.03)
        d.xdotool('mouseup', 1)

    def test_drag_double_click_and_save(self):
        with WineDesktop() as d:
            d.colour_window(PATTERN, background=(64, 64, 64))
            app = d.start_windows_program()
            self.start_capture(d, app)
            d.screenshot('windows-capture-dimmed.png')
            known = set(d.find_windows())
            self.select(d, (100, 100), (150, 130))
            dismiss(d, new_window(d, known), 'windows-capture-released.png')
            d.click(125, 115, repeat=2)
            dialog = d.wait_window('请选择图片保存位置')
            path = os.path.join(d.tmp, 'shot')
            known = set(d.find_windows())
            answer(d, dialog, windows_path(path))  # the dialog adds ".bmp"
            dismiss(d, new_window(d, known), 'windows-capture-saved.png')
            wait_for(lambda: d.is_viewable(app.main_window), 10, what='main window back')
            head = bmp_header(path + '.bmp')
            self.assertEqual((head['magic'], head['width'], abs(head['height']), head['bits']), (b'BM', 50, 30, 24))
            self.assertEqual(head['size'], head['file_size'])
            want = expected_screen(d.width, d.height).crop((100, 100, 150, 130))
            with Image.open(path + '.bmp') as got:
                self.assertEqual(list(got.convert('RGB').getdata()), list(want.getdata()))
            d.send_key(app.main_window, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)

    def selection_made(self, d, start, end):
        """The program over PATTERN, a capture with the selection dragged and
        its message dismissed."""
        d.colour_window(PATTERN, background=(64, 64, 64))
        app = d.start_windows_program()
        self.start_capture(d, app)
        known = set(d.find_windows())
        self.select(d, start, end)
        dismiss(d, new_window(d, known))
        return app

    def test_rectangle_and_text_marked_then_saved(self):
        with WineDesktop() as d:
            app = self.selection_made(d, (100, 100), (400, 300))
            capture = d.active_window()
            d.send_key(capture, 'r')
            before = d.pixel(160, 120)
            self.select(d, (120, 120), (200, 180))
            wait_for(lambda: d.pixel(160, 120) != before, 10, what='rectangle drawn')
            d.send_key(capture, 't')
            box = (222, 142, 280, 185)
            before = list(d.screenshot().crop(box).getdata())
            d.click(230, 150)
            # The editor's frame and caret are the sign that it takes the typing.
            wait_for(lambda: list(d.screenshot().crop(box).getdata()) != before, 10, what='the text editor')
            d.type_text('Hi')
            d.send_key(capture, 'ctrl+Return')
            d.screenshot('windows-markup.png')
            known = set(d.find_windows())
            d.send_key(capture, 'ctrl+s')
            dialog = d.wait_window('请选择图片保存位置')
            path = os.path.join(d.tmp, 'marked.png')
            known = set(d.find_windows())
            answer(d, dialog, windows_path(path))
            dismiss(d, new_window(d, known), 'windows-markup-saved.png')
            wait_for(lambda: d.is_viewable(app.main_window), 10, what='main window back')
            want = renderer_picture(expected_screen(d.width, d.height), (100, 100, 300, 200), [
                'rectangle colour=0 width=1 filled=0 font=1 scale=1 from=120,120 to=200,180',
            ], d.tmp)
            got = Image.open(path).convert('RGB')
            # Windows draws the text with its own fonts: the rectangle and
            # the untouched pixels exact, the text's box different.
            text_box = (125, 45, 200, 90)
            faults = [(x, y) for y in range(200) for x in range(300)
                      if not (text_box[0] <= x < text_box[2] and text_box[1] <= y < text_box[3])
                      and got.getpixel((x, y)) != want.getpixel((x, y))]
            self.assertEqual(faults[:10], [], '%d pixels differ' % len(faults))
            self.assertNotEqual(list(got.crop(text_box).getdata()), list(want.crop(text_box).getdata()))
            d.send_key(app.main_window, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)

    def test_file_held_without_sharing_is_not_overwritten(self):
        with WineDesktop() as d:
            path = os.path.join(d.tmp, 'held.bmp')
            with open(path, 'wb') as f:
                f.write(b'an older picture' * 64)
            holder = HeldFile(d, path)
            try:
                app = self.selection_made(d, (100, 100), (150, 130))
                d.click(125, 115, repeat=2)
                dialog = d.wait_window('请选择图片保存位置')
                known = set(d.find_windows())
                answer(d, dialog, windows_path(path))
                # Qt's dialog asks before replacing: yes; then the program's own answer.
                question = new_window(d, known)
                d.send_key(question, 'alt+y')
                message = new_window(d, known | {question})
                dismiss(d, message, 'windows-capture-held.png')
                with open(path, 'rb') as f:
                    self.assertEqual(f.read(), b'an older picture' * 64)
                self.assertFalse(d.is_viewable(app.main_window), 'the capture goes on')
                d.key('Escape')
                wait_for(lambda: d.is_viewable(app.main_window), 10, what='main window back')
                d.send_key(app.main_window, 'Escape')
                self.assertEqual(app.wait_exit(15), 0)
            finally:
                holder.close()


class HeldFile:
    """A Windows program that opens a file for reading and shares nothing, as
    an editor does with the file it has open, until it is stopped."""

    SOURCE = r'''
#include <windows.h>
int wmain(int argc, wchar_t **argv)
{
    HANDLE h = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return 1;
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}
'''

    def __init__(self, d, path):
        src = os.path.join(d.tmp, 'holder.c')
        exe = os.path.join(d.tmp, 'holder.exe')
        with open(src, 'w') as f:
            f.write(self.SOURCE)
        subprocess.run(['x86_64-w64-mingw32-gcc-posix', '-municode', '-O1', '-o', exe, src], check=True)
        ready = os.path.join(d.tmp, 'holder.ready')
        self.proc = d._start(['/usr/lib/wine/wine64', exe, windows_path(path), windows_path(ready)], 'holder')
        wait_for(lambda: os.path.exists(ready), 30, what='file held')

    def close(self):
        self.proc.kill()
        self.proc.wait()


COLOUR_WINDOW_SOURCE = r'''
#include <windows.h>
#include <stdlib.h>
// A window of another Windows program: borderless, filled with one colour.
// argv: left top width height red green blue
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 8)
        return 1;
    int v[7];
    for (int i = 0; i < 7; ++i)
        v[i] = _wtoi(argv[i + 1]);
    WNDCLASSW c = {};
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = instance;
    c.hbrBackground = CreateSolidBrush(RGB(v[4], v[5], v[6]));
    c.lpszClassName = L"QorvColour";
    RegisterClassW(&c);
    CreateWindowExW(0, L"QorvColour", L"colour-window", WS_POPUP | WS_VISIBLE, v[0], v[1], v[2], v[3], NULL, NULL,
                    instance, NULL);
    MSG m;
    while (GetMessageW(&m, NULL, 0, 0) > 0)
        DispatchMessageW(&m);
    return 0;
}
'''


class WindowsWindowClickTest(unittest.TestCase):
    def test_a_windows_window_taken_by_a_click(self):
        outline = (0x1E, 0x90, 0xFF)
        colour = (30, 170, 120)
        # Clear of the main window, centred and always on top until the
        # capture hides it: Wine stacks another program's new window above it
        # or below it, as it happens.
        x, y, w, h = 820, 60, 200, 150
        with WineDesktop() as d:
            d.colour_window(PATTERN, background=(64, 64, 64))
            exe = os.path.join(d.tmp, 'colour_window.exe')
            src = os.path.join(d.tmp, 'colour_window.c')
            with open(src, 'w') as f:
                f.write(COLOUR_WINDOW_SOURCE)
            subprocess.run(['x86_64-w64-mingw32-gcc-posix', '-municode', '-mwindows', '-O1', '-o', exe, src],
                           check=True)
            app = d.start_windows_program()
            d._start([WINE, exe, *map(str, (x, y, w, h, *colour))], 'colour-window')
            wait_for(lambda: d.pixel(x + w // 2, y + h // 2) == colour, 30, what='the other program\'s window')
            start_capture(d, app)
            d.move(x + 40, y + 40)

            def outlined():
                shot = d.screenshot()
                on = [(x + 12, y), (x + 12, y + h - 1), (x, y + h - 13), (x + w - 1, y + 12)]
                off = [(x + 12, y - 1), (x + 12, y + 2), (x - 1, y + h - 13), (x + w, y + 12)]
                return (all(shot.getpixel(p) == outline for p in on)
                        and all(shot.getpixel(p) != outline for p in off))
            wait_for(outlined, 10, what='outline of the other window')
            d.screenshot('windows-window-outline.png')
            known = set(d.find_windows())
            d.click(x + 40, y + 40)
            dismiss(d, new_window(d, known))
            d.click(x + 40, y + 40, repeat=2)
            dialog = d.wait_window('请选择图片保存位置')
            path = os.path.join(d.tmp, 'window')
            known = set(d.find_windows())
            answer(d, dialog, windows_path(path))
            dismiss(d, new_window(d, known))
            wait_for(lambda: d.is_viewable(app.main_window), 10, what='main window back')
            with Image.open(path + '.bmp') as got:
                self.assertEqual(got.size, (w, h))
                self.assertEqual(set(got.convert('RGB').getdata()), {colour})
            d.send_key(app.main_window, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)


class WindowsConvertTest(unittest.TestCase):
    RADIOS = {'PNG': (44 + 21, 120 + 12), 'PCX': (115 + 19, 89 + 12)}

    def test_png_and_pcx_through_the_dialogs(self):
        with WineDesktop() as d:
            source = os.path.join(d.tmp, 'source.bmp')
            img = Image.new('RGB', (40, 30))
            img.putdata([((x * 6) % 256, (y * 8) % 256, (x * y) % 256) for y in range(30) for x in range(40)])
            img.save(source)
            app = d.start_windows_program()
            w = app.main_window
            open_tab(d, w, '转换')
            for fmt, pos in self.RADIOS.items():
                with self.subTest(format=fmt):
                    click_page(d, w, *pos)
                    # (each window may follow the last one within moments:
                    # the ones seen so far are set aside, not re-listed)
                    known = set(d.find_windows())
                    click_page(d, w, 64 + 36, 185 + 12)  # 转换
                    opened = new_window(d, known)
                    answer(d, opened, windows_path(source))
                    known.add(opened)
                    saved = new_window(d, known)
                    dest = os.path.join(d.tmp, 'out-' + fmt.lower())
                    answer(d, saved, windows_path(dest))
                    known.add(saved)
                    dismiss(d, new_window(d, known), 'windows-convert-%s.png' % fmt)
                    with Image.open(dest + '.' + fmt.lower()) as out:
                        self.assertEqual(out.format, fmt)
                        self.assertEqual(list(out.convert('RGB').getdata()), list(img.getdata()))
                    self.assertIn('_NET_WM_STATE_ABOVE', d.net_wm_state(w))
            d.send_key(w, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)


if __name__ == '__main__':
    unittest.main()


class WindowsOcrTest(unittest.TestCase):
    def test_ocr_of_a_file_with_the_zips_engine_and_data(self):
        """`qorvinel.exe ocr` reads a picture file with the engine and the
        language data the zip carries, and prints its text; with the
        engine's module taken away it says so."""
        from test_ocr import LINES, TEXT_AT, text_screen
        with WineDesktop() as d:
            path = os.path.join(d.tmp, 'text.png')
            text_screen(700, 400).crop((TEXT_AT[0], TEXT_AT[1], TEXT_AT[0] + 400, TEXT_AT[1] + 120)).save(path)
            r = subprocess.run(['/usr/lib/wine/wine64', d.exe, 'ocr', windows_path(path)], env=d.env,
                               cwd=d.program_dir, capture_output=True, timeout=180)
            self.assertEqual(r.returncode, 0, r.stderr.decode('utf-8', 'replace'))
            got = [l.strip() for l in r.stdout.decode('utf-8').splitlines() if l.strip()]
            self.assertEqual(got, LINES)
            # Without the engine's module beside the program, the command
            # says which file is missing.
            module = os.path.join(d.program_dir, 'qorvinel-ocr.dll')
            os.remove(module)
            r = subprocess.run(['/usr/lib/wine/wine64', d.exe, 'ocr', windows_path(path)], env=d.env,
                               cwd=d.program_dir, capture_output=True, timeout=180)
            self.assertEqual((r.returncode, r.stdout), (1, b''))
            self.assertEqual(r.stderr.decode('utf-8', 'replace').strip().lower(),
                             ('qorvinel ocr: 缺少文字识别引擎 %s' % windows_path(module)).lower())
