#!/usr/bin/python3
"""Takes the root window's substructure redirect, as a window manager does when it starts, and
drops every request to show a window instead of handling it: what a window manager that is still
starting can do with the request of a program started at the same moment.

Usage: mapswallower.py   (on $DISPLAY) - prints "ready" once it holds the redirect, then
"dropped 0x<window>" for each request it drops; it ends (and the redirect with it) when stopped.
"""
import ctypes
import sys

SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
MAP_REQUEST = 20


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong)]


class XMapRequestEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("any", XAnyEvent), ("map_request", XMapRequestEvent),
                ("pad", ctypes.c_long * 24)]


def main():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    dpy = x.XOpenDisplay(None)
    if not dpy:
        print("cannot open display", flush=True)
        return 1
    x.XSelectInput(dpy, x.XDefaultRootWindow(dpy), SUBSTRUCTURE_REDIRECT_MASK)
    # Another client holding the redirect makes this fail with BadAccess, and Xlib ends the program.
    x.XSync(dpy, 0)
    print("ready", flush=True)
    event = XEvent()
    while True:
        x.XNextEvent(dpy, ctypes.byref(event))
        if event.type == MAP_REQUEST:
            print("dropped 0x%x" % event.map_request.window, flush=True)


if __name__ == "__main__":
    sys.exit(main())
