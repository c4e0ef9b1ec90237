"""The Windows build on the displays its users have, under Wine: two
monitors, where a capture across their edge is saved exactly, the picker
reads the monitor the pointer is on (also one left of the primary, at
negative coordinates) and Alt+A centres the window on that monitor; and display scaling of 125, 150 and 200%, where the window
grows with the scaling, lands on the screen's corners exactly, and the
picker and the capture work in physical pixels."""
import os
import unittest

from PIL import Image
from Xlib import X

from harness import wait_for
from test_capture import BACKGROUND, PATTERN, dimmed, expected_screen
from test_desktops import ACROSS, WINDOW, edge_pattern
from test_picker import BACKGROUND as PICK_BACKGROUND, CANVAS_H, CANVAS_W, GREY, RECTS as PICK_RECTS
from test_picker import colour_at, magnifier_faults
from test_windows import (answer, click_page, dismiss, new_window, open_tab, outer_rect, page_point,
                          settled_look, start_capture, swatch_page_origin)
from wine import WineDesktop, WineMonitorsDesktop, windows_path

# Per arrangement: a point on the monitor that is not the primary one (X
# coordinates) and the colour the edge pattern has there.
PICK = {
    'side-by-side': ((1935, 121), (40, 40, 200)),
    'left-of-primary': ((1265, 321), (200, 40, 40)),
}


def drag(d, start, end):
    """A left-button drag from `start` to `end` in eight moves, pressed once
    the capture has shown what lies under `start`, as a person presses after
    seeing the pointer arrive, and moved once the press has shown. Under
    Wine a scaled press position can be a pixel off; the program takes the
    pointer's own position instead, which it can only do while the pointer
    is still where it was pressed."""
    x, y = start
    box = (max(0, x - 100), max(0, y - 100), 200, 200)
    before = d.screenshot().crop((box[0], box[1], box[0] + box[2], box[1] + box[3]))
    d.move(*start)
    hovered = settled_look(d, box, unlike=before)
    d.xdotool('mousedown', 1)
    # Moved on once the program has taken the press (the magnifier and the
    # outline go): a press it handles after the pointer left has only its
    # rounded position.
    settled_look(d, box, unlike=hovered)
    for i in range(1, 9):
        d.move(start[0] + (end[0] - start[0]) * i // 8, start[1] + (end[1] - start[1]) * i // 8)
    d.xdotool('mouseup', 1)


def save_selection(test, d, app, inside, path, want):
    """Double-clicks the selection at `inside`, saves it as `path`.bmp
    through the dialog and checks the file's pixels against `want`."""
    d.click(*inside, repeat=2)
    dialog = d.wait_window('请选择图片保存位置')
    known = set(d.find_windows())
    answer(d, dialog, windows_path(path))  # the dialog adds ".bmp"
    dismiss(d, new_window(d, known))
    wait_for(lambda: d.is_viewable(app.main_window), 10, what='main window back')
    with Image.open(path + '.bmp') as got:
        test.assertEqual(got.size, want.size)
        test.assertEqual(list(got.convert('RGB').getdata()), list(want.getdata()))


def selection_layer_active(d):
    """Whether the window with the keyboard is the selection layer's on its
    monitor: of the monitor's size, and above the frozen screen's there."""
    win = d.active_window()
    if win is None or d.geometry(win) not in [tuple(m) for m in d.monitors]:
        return False
    stacking = d.dpy.screen().root.get_full_property(d.dpy.intern_atom('_NET_CLIENT_LIST_STACKING'),
                                                     X.AnyPropertyType)
    shown = [w for w in (stacking.value if stacking else []) if d.is_viewable(w)]
    return [w for w in shown if d.geometry(w) == d.geometry(win)][-1:] == [win]


def open_capture(d, app):
    """Clicks 截图; returns once every monitor shows the frozen screen dimmed,
    one window of the monitor's size for each layer on each monitor, and the
    selection layer has the keyboard."""
    open_tab(d, app.main_window, '截图')
    click_page(d, app.main_window, 29 + 68, 42 + 68)  # 截图
    wait_for(lambda: not d.is_viewable(app.main_window), 10, what='main window hidden')
    corners = [(x + w - 5, y + h - 5) for x, y, w, h in d.monitors]
    wait_for(lambda: all(d.pixel(*p) == dimmed(BACKGROUND) for p in corners), 10, what='every monitor dimmed')
    wait_for(lambda: selection_layer_active(d), 10, what='selection layer active')


class WindowsMonitorsTest(unittest.TestCase):
    def test_pick_place_and_capture_on_two_monitors(self):
        for arrangement, (pointer, colour) in PICK.items():
            with self.subTest(arrangement=arrangement), WineMonitorsDesktop(arrangement) as d:
                selection, edge, inside = ACROSS[arrangement]
                pattern = edge_pattern(selection, edge)
                screen = expected_screen(d.width, d.height, pattern)
                d.colour_window(pattern, background=BACKGROUND)
                app = d.start_windows_program()
                w = app.main_window
                self.pick_and_place(d, w, arrangement, pointer, colour, screen)
                self.capture_across_the_edge(d, app, arrangement, selection, edge, inside, screen)
                d.send_key(w, 'Escape')
                self.assertEqual(app.wait_exit(15), 0)

    def capture_across_the_edge(self, d, app, arrangement, selection, edge, inside, screen):
        # The keys go to the selection layer from the first moment: Esc, to
        # whichever window has the keyboard, ends the capture.
        open_capture(d, app)
        d.xdotool('key', 'Escape')
        wait_for(lambda: d.is_viewable(app.main_window), 10, what='main window back after Esc')
        open_capture(d, app)
        left, top, width, height = selection
        known = set(d.find_windows())
        drag(d, (left, top), (left + width, top + height))
        dismiss(d, new_window(d, known))
        # Undimmed on both sides of the monitors' edge.
        axis, at = edge
        near_edge = ([(at - 3, top + 10), (at + 2, top + 10)] if axis == 'x'
                     else [(left + 10, at - 3), (left + 10, at + 2)])
        wait_for(lambda: all(d.pixel(*p) == screen.getpixel(p) for p in near_edge), 10,
                 what='selection undimmed on both monitors')
        d.screenshot('windows-monitors-%s-selected.png' % arrangement)
        save_selection(self, d, app, inside, os.path.join(d.tmp, 'across-%s' % arrangement),
                       screen.crop((left, top, left + width, top + height)))

    def pick_and_place(self, d, w, arrangement, pointer, colour, screen):
        click_page(d, w, 41 + 56, 183 + 16)  # 开始取色
        d.move(*pointer)
        wait_for(lambda: d.window_name(w) == 'X:%d Y:%d' % d.to_windows(*pointer), 10, what='title')
        sx, sy = page_point(d, w, 145, 119)
        wait_for(lambda: d.pixel(sx + 12, sy + 12) == colour, 5, what='swatch %s' % (colour,))
        shot = d.screenshot('windows-monitors-%s-pick.png' % arrangement)
        px, py = swatch_page_origin(shot, (sx, sy), colour)
        faults = magnifier_faults(shot, (px + 21, py + 9, 152, 104), pointer,
                                  colour=lambda x, y: screen.getpixel((x, y)))
        self.assertEqual(faults[:5], [], '%d magnifier pixels wrong' % len(faults))
        # Alt+A with the pointer there: centred on that monitor.
        d.send_key(w, 'alt+a')
        mx, my, mw, mh = d.monitor_at(*pointer)
        centred = d.to_windows(mx + (mw - WINDOW[0]) // 2, my + (mh - WINDOW[1]) // 2)
        wait_for(lambda: outer_rect(d, w)[:2] == centred, 10, what='window centred')


def frozen_faults(shot, monitor, screen, pointer, step=41):
    """Points on a grid over `monitor` (x, y, w, h) where `shot` does not show
    `screen` dimmed, as the frozen screen shows it before a selection: clear
    of the outline round the monitor and of its size in the corner, and of
    the magnifier by `pointer`."""
    mx, my, mw, mh = monitor
    px, py = pointer
    faults = []
    for y in range(my + 5, my + mh - 5, step):
        for x in range(mx + 5, mx + mw - 5, step):
            if (x < mx + 200 and y < my + 60) or (abs(x - px) < 220 and abs(y - py) < 220):
                continue
            if shot.getpixel((x, y)) != dimmed(screen.getpixel((x, y))):
                faults.append(((x, y), shot.getpixel((x, y))))
    return faults


class WindowsMonitorsChangeTest(unittest.TestCase):
    def test_monitor_plugged_in_then_unplugged_during_a_capture(self):
        # The second output switched on while the program runs: Wine hears of
        # it from the X server, Qt is not told. Unplugged during a capture,
        # the capture's windows on it go and the capture goes on over the
        # monitor left, with that monitor's frozen picture; the main window
        # that was on it comes back on the one left.
        arrangement = 'side-by-side'
        pointer, colour = PICK[arrangement]
        selection, edge, inside = ACROSS[arrangement]
        full = (3200, 1080)
        pattern = edge_pattern(selection, edge)
        screen = expected_screen(*full, pattern)
        with WineMonitorsDesktop(arrangement, plugged=1) as d:
            d.colour_window(pattern, background=BACKGROUND, size=full)
            app = d.start_windows_program()
            w = app.main_window
            d.plug(1)
            WindowsMonitorsTest.pick_and_place(self, d, w, arrangement, pointer, colour, screen)
            WindowsMonitorsTest.capture_across_the_edge(self, d, app, arrangement, selection, edge, inside, screen)
            # Unplugged during a capture, with the pointer on it.
            open_capture(d, app)
            d.screenshot('windows-monitor-before-unplug.png')
            d.move(2500, 500)
            d.unplug(1)
            # Its windows on the monitor that went are gone, not moved over
            # the one left (Wine fits them to it): the frozen screen and the
            # selection layer there, nothing more.
            def only_on_what_is_left():
                shown = [d.geometry(win) for win in d.windows_named('Qorvinel')]
                return shown == [(0, 0, 1920, 1080)] * 2
            wait_for(only_on_what_is_left, 15, what='capture windows on the monitor left only')
            # The monitor left shows its own frozen picture, dimmed: the X
            # server clamped the pointer to its edge.
            kept = d.monitors[0]
            try:
                wait_for(lambda: not frozen_faults(d.screenshot(), kept, screen, (1919, 500)), 10)
            except AssertionError:
                pass
            faults = frozen_faults(d.screenshot('windows-monitor-unplugged.png'), kept, screen, (1919, 500))
            self.assertEqual(faults[:5], [], '%d frozen screen pixels wrong' % len(faults))
            # The capture goes on there: a selection by the edge the other
            # monitor had shows the frozen screen undimmed.
            left, top, width, height = 1863, 91, 45, 27
            known = set(d.find_windows())
            drag(d, (left, top), (left + width, top + height))
            dismiss(d, new_window(d, known))
            # Clear of its border and handles.
            inner = [(x, y) for x in (left + 5, left + 27, left + 28, left + 35) for y in (top + 6, top + 9, top + 20)]
            wait_for(lambda: all(d.pixel(*p) == screen.getpixel(p) for p in inner), 10,
                     what='selection undimmed on the monitor left')
            d.screenshot('windows-monitor-unplugged-selected.png')
            # Saved pixel for pixel; the main window, hidden on the monitor
            # that went, comes back wholly on the one left.
            save_selection(self, d, app, (left + 20, top + 15), os.path.join(d.tmp, 'left'),
                           screen.crop((left, top, left + width, top + height)))
            x, y, fw, fh = outer_rect(d, w)
            self.assertTrue(x >= 0 and y >= 0 and x + fw <= 1920 and y + fh <= 1080, (x, y, fw, fh))
            d.send_key(w, 'Escape')
            self.assertEqual(app.wait_exit(15), 0)


def crosshair(shot, guess, reach=12):
    """Where the magnifier's grey crosshair lines cross, near `guess`: the
    first column and row of grey running through the box around it."""
    gx, gy = guess
    box = range(-reach, reach + 1)
    column = next(x for x in (gx + i for i in box)
                  if all(shot.getpixel((x, gy + j)) == GREY for j in range(-3, 4)))
    row = next(y for y in (gy + i for i in box)
               if all(shot.getpixel((gx + j, y)) == GREY for j in range(-3, 4) if gx + j != column))
    return column, row


class WindowsScalingTest(unittest.TestCase):
    def test_window_picker_and_capture_at_each_scaling(self):
        for dpi in (120, 144, 192):
            with self.subTest(dpi=dpi), WineDesktop(dpi=dpi) as d:
                s = dpi / 96
                d.colour_window(PICK_RECTS + PATTERN, background=PICK_BACKGROUND)
                app = d.start_windows_program()
                w = app.main_window
                # The layout in Windows' logical units: the window grows.
                size = (int(WINDOW[0] * s + 0.5), int(WINDOW[1] * s + 0.5))
                self.assertEqual(outer_rect(d, 'Qorvinel')[2:], size)
                self.pick(d, w, dpi, s, size)
                d.send_key(w, 'alt+a')
                wait_for(lambda: (outer_rect(d, w) or (None, None))[:2] == (
                    (d.width - size[0]) // 2, (d.height - size[1]) // 2), 10, what='window centred')
                self.capture(d, app, dpi, s)
                d.send_key(w, 'Escape')
                self.assertEqual(app.wait_exit(15), 0)

    def pick(self, d, w, dpi, s, size):
        click_page(d, w, 41 + 56, 183 + 16, s)  # 开始取色
        # The window's corners land on the screen's exactly: top left, then
        # top right once the pointer comes over it.
        wait_for(lambda: (outer_rect(d, w) or (None, None))[:2] == (0, 0), 10,
                 what='window parked top left')
        # A person's pointer goes on moving over the window. Wine hands a
        # window the first move over it as the pointer's arrival only, and two
        # quick moves sometimes reached the program as that arrival alone.
        nudges = iter(range(1000))

        def dodged():
            i = next(nudges)
            d.move(size[0] // 2 + i % 20, size[1] // 2 + i % 7)
            return outer_rect(d, w) == (d.width - size[0], 0, *size)
        wait_for(dodged, 10, interval=0.1, what='window in the top right corner')
        # Single-pixel checks, a block one pixel off shows; far enough from
        # the window, which the magnifier would show too.
        pointer = (820, 330)
        d.move(*pointer)
        wait_for(lambda: d.window_name(w) == 'X:%d Y:%d' % pointer, 10, what='title in physical pixels')
        sx, sy = page_point(d, w, 145 + 12, 119 + 12, s)
        wait_for(lambda: d.pixel(sx, sy) == colour_at(*pointer), 5, what='swatch')
        shot = d.screenshot('windows-scaled-%d-pick.png' % dpi)
        cx, cy = crosshair(shot, page_point(d, w, 21 + CANVAS_W // 2, 9 + CANVAS_H // 2, s))
        canvas_w, canvas_h = round(CANVAS_W * s), round(CANVAS_H * s)
        # The canvas's corner from the crosshair, within the pixel a
        # fractional scaling may round either way.
        candidates = [(cx - int(CANVAS_W // 2 * s) + i, cy - int(CANVAS_H // 2 * s) + j)
                      for i in (-1, 0, 1) for j in (-1, 0, 1)]
        faults = min((magnifier_faults(shot, (x, y, canvas_w, canvas_h), pointer, scale=s, slack=1)
                      for x, y in candidates), key=len)
        self.assertEqual(faults[:5], [], '%d magnifier pixels wrong' % len(faults))

    def capture(self, d, app, dpi, s):
        start_capture(d, app, s)
        known = set(d.find_windows())
        # Odd physical positions, which no logical position names at 150%.
        start, end = (101, 97), (151, 128)
        drag(d, start, end)
        dismiss(d, new_window(d, known), 'windows-scaled-%d-released.png' % dpi)
        save_selection(self, d, app, (125, 115), os.path.join(d.tmp, 'scaled-%d' % dpi),
                       expected_screen(d.width, d.height, PICK_RECTS + PATTERN).crop((*start, *end)))


if __name__ == '__main__':
    unittest.main()
