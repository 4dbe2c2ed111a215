#!/usr/bin/env python3
"""Watches an X display for a program's first frame: the moment its window first shows the
picture it then keeps. Started before the program, it opens the display and waits for the
program's start time (nanoseconds since the epoch, as `date +%s%N` gives it) on the FIFO GO,
having said on the FIFO READY that it is ready;
then it grabs the window titled TITLE as fast as the server answers (about a millisecond each),
until SECONDS after that start, and prints the window id and the milliseconds from the start to
the first grab equal to the last one. In-process grabs are some ten times finer than a new xwd
process for each.
    first_frame.py TITLE READY GO SECONDS"""
import ctypes
import hashlib
import sys
import time

title, ready, go, seconds = sys.argv[1].encode(), sys.argv[2], sys.argv[3], float(sys.argv[4])


class XImage(ctypes.Structure):  # the leading fields of Xlib's XImage
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
# A window that goes away or changes between two requests is an error to ignore, not to die of.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)
ALL_PLANES, Z_PIXMAP, IS_VIEWABLE = 0xFFFFFFFF, 2, 2

display = x11.XOpenDisplay(None)
if not display:
    with open(ready, "w") as f:  # the caller waits for a word either way
        f.write("failed\n")
    sys.exit("first_frame.py: cannot open the display")
root = x11.XDefaultRootWindow(display)


def find_window():
    parent, top = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(top), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(display, children[i], ctypes.byref(name)) and name.value is not None:
            matches = name.value == title
            x11.XFree(name)
            attributes = XWindowAttributes()
            if matches and x11.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)) and \
                    attributes.map_state == IS_VIEWABLE:
                found = (children[i], attributes.width, attributes.height)
                break
    if children:
        x11.XFree(children)
    return found


def grab(window, width, height):
    image = x11.XGetImage(display, window, 0, 0, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    digest = hashlib.md5(ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)).digest()
    x11.XDestroyImage(image)
    return digest


with open(ready, "w") as f:
    f.write("ready\n")
with open(go) as f:
    start = int(f.readline())
window = None
grabs = []
while time.time_ns() - start < seconds * 1e9:
    if window is None:
        window = find_window()
        if window is None:
            time.sleep(0.0005)
            continue
    asked = time.time_ns() - start
    grabs.append((asked, grab(*window)))
if window is None:
    sys.exit(1)
settled = grabs[-1][1]
first = next(t for t, d in grabs if d == settled)
print(window[0], first / 1e6, len(grabs))
