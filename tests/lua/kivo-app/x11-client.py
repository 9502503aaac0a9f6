# Another X client's doings to a game's window, through Xlib, for the window
# tests: the window named on the command line (hexadecimal)
#   destroy WINDOW   destroyed (XDestroyWindow)
#   kill WINDOW      its client's connection killed (XKillClient)
#   close WINDOW     asked to close, as a window manager asks (WM_DELETE_WINDOW)
#   focus WINDOW     given the keyboard focus
#   unfocus          the keyboard focus taken from every window
import ctypes, sys

x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XKillClient.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit("x11-client: no display")
action = sys.argv[1]
window = int(sys.argv[2], 16) if len(sys.argv) > 2 else 0
if action == "destroy":
    x.XDestroyWindow(display, window)
elif action == "kill":
    x.XKillClient(display, window)
elif action == "close":
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.l[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
elif action == "focus":
    x.XSetInputFocus(display, window, 0, 0)
elif action == "unfocus":
    x.XSetInputFocus(display, 0, 0, 0)
else:
    sys.exit("x11-client: unknown action " + action)
x.XSync(display, 0)
x.XCloseDisplay(display)
