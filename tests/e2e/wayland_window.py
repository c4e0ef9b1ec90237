"""A native Wayland window of known colours for the Wayland end-to-end tests:
GTK 3 on the Wayland backend (never XWayland: start it without DISPLAY),
undecorated and maximised, painting the requested blocks at window
coordinates over a background colour.

    wayland_window.py JSON   where JSON = {"title": ..., "background": [r, g, b],
                                           "rects": [[x, y, w, h, [r, g, b]], ...],
                                           "flip": [x, y, w, h] (optional, see below)}
"""
import json
import sys

import gi

gi.require_version('Gtk', '3.0')
gi.require_version('Gdk', '3.0')
from gi.repository import Gdk, Gtk  # noqa: E402


def main(request):
    if not Gdk.Display.get_default() or 'Wayland' not in type(Gdk.Display.get_default()).__name__:
        sys.exit('not a Wayland display: %s' % type(Gdk.Display.get_default()).__name__)
    win = Gtk.Window(title=request['title'])
    win.set_decorated(False)
    area = Gtk.DrawingArea()
    win.add(area)
    flip = request.get('flip')
    frame = [0]

    def draw(_widget, cr):
        # Whole device pixels, no antialiasing, so that every block's edge is
        # exactly where the tests expect it.
        cr.set_antialias(0)
        r, g, b = request['background']
        cr.set_source_rgb(r / 255, g / 255, b / 255)
        cr.paint()
        for x, y, w, h, (r, g, b) in request['rects']:
            cr.set_source_rgb(r / 255, g / 255, b / 255)
            cr.rectangle(x, y, w, h)
            cr.fill()
        if flip:
            k = frame[0]
            cr.set_source_rgb((k & 255) / 255, (k >> 8 & 255) / 255, 77 / 255)
            cr.rectangle(*flip)
            cr.fill()
        return True

    if flip:
        # A block whose colour changes on every frame the compositor asks
        # for: colour k is (k & 255, k >> 8 & 255, 77). Each colour's
        # presentation time (CLOCK_MONOTONIC, microseconds) is printed once
        # the compositor reports it: "shown K MICROSECONDS".
        pending = {}

        def tick(widget, clock):
            frame[0] += 1
            pending[clock.get_frame_counter()] = frame[0]
            for counter in sorted(pending):
                timings = clock.get_timings(counter)
                if timings is None:
                    del pending[counter]
                elif timings.get_complete():
                    shown = timings.get_presentation_time() or timings.get_frame_time()
                    print('shown %d %d' % (pending.pop(counter), shown), flush=True)
            widget.queue_draw_area(*flip)
            return True
        area.add_tick_callback(tick)
    area.connect('draw', draw)
    # Where the pointer is, in window coordinates, for tests of the input
    # that moves it.
    area.add_events(Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.ENTER_NOTIFY_MASK)
    for signal in ('motion-notify-event', 'enter-notify-event'):
        area.connect(signal, lambda _w, ev: print('pointer %d %d' % (ev.x, ev.y), flush=True))
    win.connect('destroy', Gtk.main_quit)
    win.maximize()
    win.show_all()
    Gtk.main()


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(json.loads(sys.argv[1]))
