#!/usr/bin/env python3
"""Packs square PNG pictures into one Windows icon file (.ico).

    make-ico.py OUT.ico IN.png...

Each picture becomes one image of the icon, stored as PNG (Windows Vista and
later, and Wine, read PNG images in icons). The pictures must be square, 1 to
256 pixels wide, and of distinct sizes; they are written smallest first. The
build makes the product icon with this from the skin's pictures.
"""
import os
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    # The IHDR chunk comes first: length, type, width, height.
    if len(data) < 24 or not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        raise ValueError(f"{name}: not a PNG picture")
    width, height = struct.unpack(">II", data[16:24])
    return width, height


def main(argv):
    if len(argv) < 3:
        print("usage: make-ico.py OUT.ico IN.png...", file=sys.stderr)
        return 2
    out, inputs = argv[1], argv[2:]
    images = []
    try:
        for name in inputs:
            with open(name, "rb") as f:
                data = f.read()
            width, height = png_size(data, name)
            if width != height or not 1 <= width <= 256:
                raise ValueError(f"{name}: {width}x{height} is not a square of 1 to 256 pixels")
            images.append((width, data))
    except (OSError, ValueError) as e:
        print(f"make-ico: {e}", file=sys.stderr)
        return 1
    images.sort(key=lambda image: image[0])
    sizes = [size for size, _ in images]
    if len(set(sizes)) != len(sizes):
        print(f"make-ico: two pictures of the same size among {sizes}", file=sys.stderr)
        return 1
    # Header (reserved, type 1 = icon, count), one 16-byte entry per image,
    # then the images. A width or height of 256 is written as 0.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        side = size % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    tmp = out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(header + entries + blobs)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
