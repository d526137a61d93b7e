#!/usr/bin/env python3
"""Takes a screenshot of the virtual display, saves it as a PNG, and finds the plate editor in it:
a 1000-pixel run of the default skin's header colour whose column reaches down 782 rows to the
window's background colour. Prints where it is; exit 1 when it is not there.
Usage: find_editor.py SCREENSHOT.png"""
import ctypes
import struct
import sys
import zlib

HEADER = (0x1F, 0x24, 0x2A)      # Brushed Steel's header
BACKGROUND = (0x15, 0x18, 0x1C)  # and its background
WIDTH, HEIGHT = 1000, 782


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def grab():
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("find_editor: no X display")
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height, 0xFFFFFFFF, 2).contents
    if image.bits_per_pixel != 32:
        sys.exit("find_editor: a %d-bit screen; the test display is 24-bit in 32-bit pixels" % image.bits_per_pixel)
    raw = ctypes.string_at(image.data, image.bytes_per_line * height)
    rows = [[(raw[y * image.bytes_per_line + 4 * x + 2], raw[y * image.bytes_per_line + 4 * x + 1],
              raw[y * image.bytes_per_line + 4 * x]) for x in range(width)] for y in range(height)]
    return width, height, rows


def save_png(path, width, height, rows):
    data = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(data, 6)) + chunk(b"IEND", b""))


def find(width, height, rows):
    for y in range(height - HEIGHT + 1):
        row = rows[y]
        x = 0
        while x < width:
            if row[x] != HEADER:
                x += 1
                continue
            start = x
            while x < width and row[x] == HEADER:
                x += 1
            if x - start == WIDTH and rows[y + HEIGHT - 1][start + 20] == BACKGROUND \
                    and (y + HEIGHT == height or rows[y + HEIGHT][start + 20] != BACKGROUND):
                return start, y
    return None


width, height, rows = grab()
save_png(sys.argv[1], width, height, rows)
found = find(width, height, rows)
if found is None:
    print("find_editor: no plate editor of 1000 x 782 on the screen; see %s" % sys.argv[1])
    sys.exit(1)
print("plate editor of 1000 x 782 at %d, %d; screenshot %s" % (found[0], found[1], sys.argv[1]))
