#!/usr/bin/env python3
"""Watches an X display for a program's first frame: the moment its window first shows the
picture it then keeps. Started before the program, it opens the display and waits for the
program's start time (nanoseconds since the epoch, as `date +%s%N` gives it) on the FIFO GO,
having said on the FIFO READY that it is ready. Until SECONDS after that start it then waits for
the server's word: that a window titled TITLE was mapped (the root window's structure events),
and then, through the DAMAGE extension, each time something was drawn into it. After each
drawing it grabs the window (through the server's shared memory, MIT-SHM, where it has it) and
keeps the grab if it differs from the one before. It prints the window id, the milliseconds from
the start to the drawing after which the window first showed what it shows at the end, and the
number of grabs.

A watcher that grabbed all the time (a grab every millisecond or so, each a copy of the whole
window) kept the server busy and so delayed every request the watched program made after its
window appeared, the more the more requests it made; told of each drawing, the watcher grabs a
few times in all. Without DAMAGE it grabs once a millisecond, as before.
    first_frame.py TITLE READY GO SECONDS"""
import ctypes
import select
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


class XAnyEvent(ctypes.Structure):  # what every event starts with; MapNotify's window follows
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("second_window", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("any", XAnyEvent), ("pad", ctypes.c_long * 24)]


class XShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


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
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
# A window that goes away or changes between two requests is an error to ignore, not to die of.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ERROR_HANDLER)
ALL_PLANES, Z_PIXMAP, IS_VIEWABLE = 0xFFFFFFFF, 2, 2
MAP_NOTIFY, SUBSTRUCTURE_NOTIFY_MASK = 19, 1 << 19
DAMAGE_REPORT_NON_EMPTY, X_DAMAGE_NOTIFY = 3, 0
POLL_PERIOD_NS = 1_000_000  # without DAMAGE


def library(name, functions):
    """The library with its functions' signatures (name: (restype, argtypes)), or None."""
    try:
        lib = ctypes.cdll.LoadLibrary(name)
    except OSError:
        return None
    for function, (restype, argtypes) in functions.items():
        getattr(lib, function).restype = restype
        getattr(lib, function).argtypes = argtypes
    return lib


void_p, ulong, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
xext = library("libXext.so.6", {
    "XShmQueryExtension": (c_int, [void_p]),
    "XShmCreateImage": (ctypes.POINTER(XImage), [void_p, void_p, ctypes.c_uint, c_int, ctypes.c_char_p,
                                                 ctypes.POINTER(XShmSegmentInfo), ctypes.c_uint, ctypes.c_uint]),
    "XShmAttach": (c_int, [void_p, ctypes.POINTER(XShmSegmentInfo)]),
    "XShmGetImage": (c_int, [void_p, ulong, ctypes.POINTER(XImage), c_int, c_int, ulong])})
xdamage = library("libXdamage.so.1", {
    "XDamageQueryExtension": (c_int, [void_p, ctypes.POINTER(c_int), ctypes.POINTER(c_int)]),
    "XDamageCreate": (ulong, [void_p, ulong, c_int]),
    "XDamageSubtract": (None, [void_p, ulong, ulong, ulong])})
libc = ctypes.CDLL(None, use_errno=True)
libc.shmget.argtypes = [c_int, ctypes.c_size_t, c_int]
libc.shmat.restype = void_p
libc.shmat.argtypes = [c_int, void_p, c_int]
libc.shmctl.argtypes = [c_int, c_int, void_p]
IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0

display = x11.XOpenDisplay(None)
if not display:
    with open(ready, "w") as f:  # the caller waits for a word either way
        f.write("failed\n")
    sys.exit("first_frame.py: cannot open the display")
root = x11.XDefaultRootWindow(display)
damage_event = c_int()
if xdamage and not xdamage.XDamageQueryExtension(display, ctypes.byref(damage_event), ctypes.byref(c_int())):
    xdamage = None
# Top-level windows mapped from now on are announced; one mapped already is found by looking.
x11.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)


def titled(window):
    """(window, width, height, visual, depth) when window is the one titled TITLE and viewable."""
    name = ctypes.c_char_p()
    if not x11.XFetchName(display, window, ctypes.byref(name)) or name.value is None:
        return None
    matches = name.value == title
    x11.XFree(name)
    attributes = XWindowAttributes()
    if matches and x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and \
            attributes.map_state == IS_VIEWABLE:
        return window, attributes.width, attributes.height, attributes.visual, attributes.depth
    return None


def find_window():
    parent, top = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(top), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        found = titled(children[i])
        if found:
            break
    if children:
        x11.XFree(children)
    return found


class Grabber:
    """Grabs one window, through shared memory where the server offers it."""

    def __init__(self, window, width, height, visual, depth):
        self.window, self.width, self.height = window, width, height
        self.image = None
        if not (xext and xext.XShmQueryExtension(display)):
            return
        info = XShmSegmentInfo()
        image = xext.XShmCreateImage(display, visual, depth, Z_PIXMAP, None, ctypes.byref(info), width, height)
        if not image:
            return
        size = image.contents.bytes_per_line * height
        info.shmid = libc.shmget(IPC_PRIVATE, size, IPC_CREAT | 0o600)
        if info.shmid < 0:
            return
        address = libc.shmat(info.shmid, None, 0)
        if address in (None, ctypes.c_void_p(-1).value):
            return
        info.shmaddr = address
        image.contents.data = address
        attached = xext.XShmAttach(display, ctypes.byref(info))
        x11.XSync(display, 0)
        # Marked for removal at once: it goes when both sides have let go of it.
        libc.shmctl(info.shmid, IPC_RMID, None)
        if attached:
            self.image, self.info, self.size = image, info, size

    def grab(self):
        if self.image:
            if not xext.XShmGetImage(display, self.window, self.image, 0, 0, ALL_PLANES):
                return None
            return ctypes.string_at(self.info.shmaddr, self.size)
        image = x11.XGetImage(display, self.window, 0, 0, self.width, self.height, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * self.height)
        x11.XDestroyImage(image)
        return pixels


with open(ready, "w") as f:
    f.write("ready\n")
with open(go) as f:
    start = int(f.readline())
since = lambda: time.time_ns() - start
end = seconds * 1e9
fd = x11.XConnectionNumber(display)
event = XEvent()
window = None
damage = None
grabber = None
found_at = None
changes = []  # (ns since the start, pixels): only the grabs that differ from the one before
count = 0


def note(at):
    """Grabs the window and keeps the grab, at ns since the start, if it shows something new."""
    global count
    pixels = grabber.grab()
    count += 1
    if not changes or pixels != changes[-1][1]:
        changes.append((at, pixels))


def watch(found, at):
    global window, damage, grabber, found_at
    window, found_at = found, at
    grabber = Grabber(*window)
    if xdamage:
        # Told of every drawing from here on. No grab now: the window was mapped a moment ago
        # and the program is at its busiest, which a copy of the window would only delay; a
        # window never drawn into after this showed its picture already (see the end).
        damage = xdamage.XDamageCreate(display, window[0], DAMAGE_REPORT_NON_EMPTY)
        # Emptied first: a new object may start with the window's whole area as drawn.
        xdamage.XDamageSubtract(display, damage, 0, 0)
        x11.XFlush(display)
    else:
        note(at)


while since() < end:
    if window is None:
        # Announced by its map, or (mapped before the watch began, or its title set after the
        # map) found by looking about once a millisecond.
        while window is None and x11.XPending(display):
            x11.XNextEvent(display, ctypes.byref(event))
            if event.any.type == MAP_NOTIFY:
                found = titled(event.any.second_window)
                if found:
                    watch(found, since())  # the events after it are the damage's
        if window is None:
            found = find_window()
            if found:
                watch(found, since())
            else:
                select.select([fd], [], [], 0.001)
        continue
    if not damage:
        wait = start + count * POLL_PERIOD_NS - time.time_ns()
        if wait > 0:
            time.sleep(wait / 1e9)
        note(since())
        continue
    drawn = None
    while x11.XPending(display):
        x11.XNextEvent(display, ctypes.byref(event))
        if event.any.type == damage_event.value + X_DAMAGE_NOTIFY:
            drawn = since() if drawn is None else drawn
    if drawn is None:
        select.select([fd], [], [], max(0.0, (end - since()) / 1e9))
        continue
    # Emptied before the grab, so a drawing after it is announced again.
    xdamage.XDamageSubtract(display, damage, 0, 0)
    note(drawn)
if window is None:
    sys.exit(1)
# What the window shows at the end, to be sure no drawing was missed.
drawings = len(changes)
note(since())
settled = changes[-1][1]
first = next(t for t, p in changes if p == settled) if drawings or not damage else found_at
print(window[0], first / 1e6, count)
