"""Close requests as the desktop sends them, through libX11 (ctypes)."""
import ctypes
import ctypes.util

_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


class Display:
    def __init__(self):
        self._x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XInternAtom.restype = ctypes.c_ulong
        self._x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                       ctypes.POINTER(_Event)]
        self._x.XFlush.argtypes = [ctypes.c_void_p]
        self._dpy = self._x.XOpenDisplay(None)
        if not self._dpy:
            raise RuntimeError("cannot open the X display")

    def _atom(self, name):
        return self._x.XInternAtom(self._dpy, name.encode(), 0)

    def _send(self, destination, window, message_type, data, mask):
        event = _Event()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = message_type
        event.xclient.format = 32
        for i, value in enumerate(data):
            event.xclient.data[i] = value
        self._x.XSendEvent(self._dpy, destination, 0, mask, ctypes.byref(event))
        self._x.XFlush(self._dpy)

    def request_close_through_wm(self, window):
        """_NET_CLOSE_WINDOW: asks the window manager to close the window, as its close button does."""
        root = self._x.XDefaultRootWindow(self._dpy)
        self._send(root, window, self._atom("_NET_CLOSE_WINDOW"), [0, 2],
                   _SUBSTRUCTURE_NOTIFY | _SUBSTRUCTURE_REDIRECT)

    def send_delete_window(self, window):
        """WM_DELETE_WINDOW straight to the client, as the window manager delivers a close."""
        self._send(window, window, self._atom("WM_PROTOCOLS"), [self._atom("WM_DELETE_WINDOW"), 0], 0)
