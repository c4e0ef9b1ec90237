"""A minimal desktop-portal client used to check the test desktops on their
own: asks for a screen cast of the monitors (keeping the permission, as
the program does) or binds a global shortcut, and prints what the portal
answered as JSON.

    portal_probe.py screencast [RESTORE_TOKEN]
        -> {"response": 0|1|2, "streams": [[node, {"position":..., "size":...}]],
            "restore_token": "...", "ms": time from request to answer,
            "cursor_modes": the portal's AvailableCursorModes}
    portal_probe.py shortcut ID SECONDS
        -> binds ID (preferred trigger ALT+a), then prints {"bound": [...]} and one
           {"activated": ID, "ms": ...} line per activation within SECONDS
"""
import json
import sys
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
portal = bus.get_object(PORTAL, PATH)
sender = bus.get_unique_name()[1:].replace('.', '_')
counter = [0]


def request(method, *args, options=None, interface):
    """Calls a portal method that answers through a Request object and
    returns (response, results), waiting as long as a person might."""
    counter[0] += 1
    token = 'probe%d' % counter[0]
    opts = dict(options or {})
    opts['handle_token'] = token
    handle = '/org/freedesktop/portal/desktop/request/%s/%s' % (sender, token)
    loop = GLib.MainLoop()
    answer = {}

    def on_response(response, results):
        answer['response'] = int(response)
        answer['results'] = results
        loop.quit()

    match = bus.add_signal_receiver(on_response, 'Response', 'org.freedesktop.portal.Request', PORTAL, handle)
    getattr(portal, method)(*args, opts, dbus_interface=interface)
    GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    match.remove()
    if 'response' not in answer:
        raise SystemExit('no answer to %s' % method)
    return answer['response'], answer['results']


def plain(value):
    if isinstance(value, (dbus.Struct, tuple, list, dbus.Array)):
        return [plain(v) for v in value]
    if isinstance(value, (dict, dbus.Dictionary)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return int(value) if isinstance(value, (int, dbus.UInt32, dbus.Int32, dbus.UInt64, dbus.Int64)) else value


def screencast(token=None):
    sc = 'org.freedesktop.portal.ScreenCast'
    code, results = request('CreateSession', options={'session_handle_token': 'probe'}, interface=sc)
    if code:
        return {'response': code, 'step': 'CreateSession'}
    session = results['session_handle']
    # The pointer's position where the desktop offers it, else no pointer:
    # a mode it does not list makes it refuse the whole request.
    modes = int(portal.Get(sc, 'AvailableCursorModes', dbus_interface=dbus.PROPERTIES_IFACE))
    opts = {'types': dbus.UInt32(1), 'multiple': True, 'cursor_mode': dbus.UInt32(4 if modes & 4 else 1),
            'persist_mode': dbus.UInt32(2)}
    if token:
        opts['restore_token'] = token
    code, _ = request('SelectSources', dbus.ObjectPath(session), options=opts, interface=sc)
    if code:
        return {'response': code, 'step': 'SelectSources'}
    start = time.monotonic()
    code, results = request('Start', dbus.ObjectPath(session), '', interface=sc)
    out = {'response': code, 'ms': round((time.monotonic() - start) * 1000, 1), 'cursor_modes': modes}
    if code == 0:
        out['streams'] = plain(results.get('streams', []))
        out['restore_token'] = str(results.get('restore_token', ''))
    return out


def shortcut(name, seconds):
    gs = 'org.freedesktop.portal.GlobalShortcuts'
    wanted = dbus.Array([(name, {'description': 'probe', 'preferred_trigger': 'ALT+a'})],
                        signature='(sa{sv})')
    code, results = request('CreateSession', options={'session_handle_token': 'probe', 'shortcuts': wanted},
                            interface=gs)
    print(json.dumps({'response': code, 'bound': plain(results.get('shortcuts', []))}), flush=True)
    if code:
        return
    loop = GLib.MainLoop()

    def activated(session, shortcut_id, timestamp, options):
        print(json.dumps({'activated': str(shortcut_id), 'at': int(timestamp)}), flush=True)

    bus.add_signal_receiver(activated, 'Activated', gs, PORTAL, PATH)
    GLib.timeout_add_seconds(seconds, loop.quit)
    loop.run()


if __name__ == '__main__':
    if len(sys.argv) in (2, 3) and sys.argv[1] == 'screencast':
        print(json.dumps(screencast(sys.argv[2] if len(sys.argv) == 3 else None)), flush=True)
    elif len(sys.argv) == 4 and sys.argv[1] == 'shortcut':
        shortcut(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
