# Starts a desktop entry as the desktops built on GLib start their autostart
# entries (GDesktopAppInfo: its own reading of the file and of Exec's
# quoting). Exits 0 once the program is started.
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

try:
    entry = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:
    entry = None
if entry is None:
    sys.exit("GLib does not take %s as a desktop entry" % sys.argv[1])
sys.exit(0 if entry.launch([], None) else "GLib could not start %s" % sys.argv[1])
