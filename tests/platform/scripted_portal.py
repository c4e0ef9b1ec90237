'''A desktop portal for tests, as a python-dbusmock template: global shortcuts
that grant every session, and, when the parameter "registry" asks for it, the
host application registry of newer portals.

  registry: "accept"  Register() succeeds, a moment after it is called
            "refuse"  Register() answers with the portal's error
            absent    no registry at all, as on portals before it

Every call to a method the portal has lands in the mock's call log
(org.freedesktop.DBus.Mock.GetCalls), in the order the portal received them;
a call to a method it lacks is answered UnknownMethod and not logged.
'''

import dbus
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REGISTRY_IFACE = 'org.freedesktop.host.portal.Registry'
REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(1)})
    mock.registering = False
    registry = parameters.get('registry')
    if registry == 'accept':
        # Answers a moment later, as a busy portal may: a caller that does not
        # wait for the answer reaches CreateSession while the id is still
        # being registered, and is refused there.
        @dbus.service.method(REGISTRY_IFACE, in_signature='sa{sv}', out_signature='',
                             async_callbacks=('reply', 'error'))
        def Register(self, app_id, options, reply=None, error=None):
            self.registering = True

            def answer():
                self.registering = False
                reply()
                return False

            GLib.timeout_add(100, answer)

        mock.methods.setdefault(REGISTRY_IFACE, {})['Register'] = (
            'sa{sv}', '', '', mockobject.loggedmethod(mock, Register))
    elif registry == 'refuse':
        mock.AddMethod(REGISTRY_IFACE, 'Register', 'sa{sv}', '',
                       "raise dbus.exceptions.DBusException('Registered too late', "
                       "name='org.freedesktop.portal.Error.InvalidArgument')")


def _caller(sender):
    return sender[1:].replace('.', '_')


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender=None):
    '''Grants the session, answering on the request object the caller
    expects, once the method's own reply has gone out. Refused while an
    application id is being registered: the portal knows the caller only by
    the id it ends up with.'''
    if self.registering:
        raise dbus.exceptions.DBusException('An app id is required', name='org.freedesktop.portal.Error.NotAllowed')
    request = f'{MAIN_OBJ}/request/{_caller(sender)}/{options["handle_token"]}'
    session = f'{MAIN_OBJ}/session/{_caller(sender)}/{options["session_handle_token"]}'
    self.AddObject(request, REQUEST_IFACE, {}, [('Close', '', '', '')])
    self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', '')])

    def respond():
        mockobject.objects[request].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                                               [dbus.UInt32(0), {'session_handle': dbus.String(session)}])
        return False

    GLib.idle_add(respond)
    return dbus.ObjectPath(request)
