#!/usr/bin/env python3
"""Draws Korvane's icon and writes it as a Windows .ico file.

The mark: a bold geometric "K" on a rounded teal square. The stem and the upper arm are white (the
text that goes in); the lower leg is amber and comes out from under the arm (the text that comes
back). Everything is drawn from code, so the icon is reproducible byte for byte:

    python3 tools/make-icon.py app/resources/Korvane.ico          # write it
    python3 tools/make-icon.py --check app/resources/Korvane.ico  # exit 0 when the file is current

The file holds twelve images: 16, 24, 32, 48 and 64 px with a 256-colour palette (for screens and
remote sessions that use 8-bit colour), and 16, 24, 32, 48, 64, 128 and 256 px in 32-bit colour
with alpha; the 256 px image is stored as PNG, the others as DIBs with an AND mask.
Only the standard library is used.
"""

import argparse
import struct
import sys
import zlib

PALETTED_SIZES = (16, 24, 32, 48, 64)
TRUE_COLOUR_SIZES = (16, 24, 32, 48, 64, 128, 256)
PNG_FROM_SIZE = 256  # Windows reads PNG only from Vista on; smaller images stay DIBs for older readers.

TEAL_LIGHT = (32, 150, 176)
TEAL_DARK = (18, 66, 112)
WHITE = (255, 255, 255)
AMBER = (255, 178, 44)


# ---------------------------------------------------------------------------------------------
# Drawing: each shape is a signed distance in pixels (negative inside); coverage of a pixel is
# taken from the distance at its centre, which anti-aliases edges without supersampling.


def _half_plane(nx, ny, px, py):
    """Distance to the line through (px, py) with outward normal (nx, ny), positive outside."""
    length = (nx * nx + ny * ny) ** 0.5
    nx, ny = nx / length, ny / length
    return lambda x, y: (x - px) * nx + (y - py) * ny


def _strip(ax, ay, bx, by, thickness):
    """Distance to a band of the given thickness around the infinite line through a and b."""
    dx, dy = bx - ax, by - ay
    length = (dx * dx + dy * dy) ** 0.5
    nx, ny = -dy / length, dx / length
    return lambda x, y: abs((x - ax) * nx + (y - ay) * ny) - thickness / 2


def _intersection(*shapes):
    return lambda x, y: max(shape(x, y) for shape in shapes)


def _rounded_square(left, top, right, bottom, radius):
    def distance(x, y):
        qx = max(left + radius - x, x - (right - radius), 0.0)
        qy = max(top + radius - y, y - (bottom - radius), 0.0)
        if qx > 0 and qy > 0:
            return (qx * qx + qy * qy) ** 0.5 - radius
        return max(left - x, x - right, top - y, y - bottom)

    return distance


def _coverage(distance):
    return min(1.0, max(0.0, 0.5 - distance))


def _mix(under, over, amount):
    return tuple(u + (o - u) * amount for u, o in zip(under, over))


class Mark:
    """The geometry of the mark at one size, in pixels. Vertical and horizontal edges fall on pixel
    boundaries so that small sizes stay sharp."""

    def __init__(self, size):
        inset = round(size / 32)
        self.background = _rounded_square(inset, inset, size - inset, size - inset, 0.21 * (size - 2 * inset))
        self.size = size

        stem_left = round(0.27 * size)
        stem_width = max(3, round(0.185 * size))
        stem_right = stem_left + stem_width
        top = round(0.20 * size)
        bottom = size - top
        right = round(0.775 * size)
        diagonal = 0.94 * stem_width  # diagonals look heavier than verticals of the same width

        self.stem = _intersection(
            _half_plane(-1, 0, stem_left, 0),
            _half_plane(1, 0, stem_right, 0),
            _half_plane(0, -1, 0, top),
            _half_plane(0, 1, 0, bottom),
        )

        # The arm runs from the stem's right edge, a little below the middle, up to the top right.
        joint_x, joint_y = stem_right, top + 0.45 * (bottom - top)
        tip_x = right - 0.55 * diagonal
        self.arm = _intersection(
            _strip(joint_x, joint_y, tip_x, top, diagonal),
            _half_plane(0, -1, 0, top),
            _half_plane(0, 1, 0, bottom),
            _half_plane(-1, 0, stem_left + stem_width / 2, 0),
        )

        # The leg starts under the arm and leaves it towards the bottom right; only the side of
        # the arm's centre line that faces the leg belongs to it.
        start = 0.28
        leg_x = joint_x + start * (tip_x - joint_x)
        leg_y = joint_y + start * (top - joint_y)
        foot_x = right + 0.02 * size - 0.55 * diagonal
        self.leg = _intersection(
            _strip(leg_x, leg_y, foot_x, bottom, diagonal),
            _half_plane(0, 1, 0, bottom),
            _half_plane(top - joint_y, joint_x - tip_x, joint_x, joint_y),
        )

    def pixel(self, column, row):
        """Straight (not premultiplied) RGBA of one pixel, channels 0..255."""
        x, y = column + 0.5, row + 0.5
        alpha = _coverage(self.background(x, y))
        if alpha == 0:
            return (0, 0, 0, 0)
        shade = min(1.0, max(0.0, (0.35 * x + 0.65 * y) / self.size))
        colour = _mix(TEAL_LIGHT, TEAL_DARK, shade)
        colour = _mix(colour, AMBER, _coverage(self.leg(x, y)))
        colour = _mix(colour, WHITE, _coverage(min(self.stem(x, y), self.arm(x, y))))
        return tuple(int(c + 0.5) for c in colour) + (int(255 * alpha + 0.5),)


def render(size):
    """The image as rows of RGBA tuples, top row first."""
    mark = Mark(size)
    return [[mark.pixel(column, row) for column in range(size)] for row in range(size)]


# ---------------------------------------------------------------------------------------------
# 8-bit images: a palette of the image's own colours, chosen by median cut.

TRANSPARENT_INDEX = 0  # black, so that the colour XORed into the screen under a set mask bit is 0


def _median_cut(counts, boxes_wanted):
    boxes = [sorted(counts.items())]
    while len(boxes) < boxes_wanted:

        def spread(box):
            return max(max(c[0][i] for c in box) - min(c[0][i] for c in box) for i in range(3))

        candidates = [box for box in boxes if len(box) > 1]
        if not candidates:
            break
        box = max(candidates, key=lambda b: (spread(b) * sum(c[1] for c in b), b[0][0]))
        channel = max(range(3), key=lambda i: (max(c[0][i] for c in box) - min(c[0][i] for c in box), -i))
        box.sort(key=lambda c: (c[0][channel], c[0]))
        total, running, cut = sum(c[1] for c in box), 0, 1
        for index, (_, count) in enumerate(box[:-1]):
            running += count
            cut = index + 1
            if running * 2 >= total:
                break
        boxes.remove(box)
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        weight = sum(c[1] for c in box)
        palette.append(tuple((sum(c[0][i] * c[1] for c in box) + weight // 2) // weight for i in range(3)))
    return sorted(palette)


def _nearest(palette, colour):
    return min(
        range(len(palette)),
        key=lambda i: (sum((p - c) * (p - c) for p, c in zip(palette[i], colour)), i),
    )


def _opaque_in_8_bits(rgba):
    return rgba[3] >= 128


def quantise(image):
    """(palette of 256 RGB colours, rows of indices); pixels that are mostly transparent get
    TRANSPARENT_INDEX and a set mask bit."""
    counts = {}
    for row in image:
        for rgba in row:
            if _opaque_in_8_bits(rgba):
                counts[rgba[:3]] = counts.get(rgba[:3], 0) + 1
    colours = _median_cut(counts, 255)
    palette = [(0, 0, 0)] + colours + [(0, 0, 0)] * (255 - len(colours))
    lookup = {colour: 1 + _nearest(colours, colour) for colour in counts}
    indices = [[lookup[p[:3]] if _opaque_in_8_bits(p) else TRANSPARENT_INDEX for p in row] for row in image]
    return palette, indices


# ---------------------------------------------------------------------------------------------
# Encoders.


def _padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def _and_mask(image, transparent):
    """1 bit per pixel, rows bottom-up and padded to 32 bits; a set bit lets the screen through."""
    rows = []
    for row in reversed(image):
        bits = bytearray((len(row) + 7) // 8)
        for column, rgba in enumerate(row):
            if transparent(rgba):
                bits[column // 8] |= 0x80 >> (column % 8)
        rows.append(_padded(bytes(bits)))
    return b"".join(rows)


def _bitmap_info_header(size, bits, image_bytes, colours_used):
    # The height counts the colour image and the AND mask together, as icon DIBs do.
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, image_bytes, 0, 0, colours_used, 0)


def encode_dib32(image):
    size = len(image)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(image) for r, g, b, a in row)
    mask = _and_mask(image, lambda rgba: rgba[3] == 0)
    return _bitmap_info_header(size, 32, len(pixels) + len(mask), 0) + pixels + mask


def encode_dib8(image):
    size = len(image)
    palette, indices = quantise(image)
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    pixels = b"".join(_padded(bytes(row)) for row in reversed(indices))
    mask = _and_mask(image, lambda rgba: not _opaque_in_8_bits(rgba))
    return _bitmap_info_header(size, 8, len(pixels) + len(mask), 256) + colour_table + pixels + mask


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def _filtered_rows(image):
    """Each row with the PNG filter that gives the smallest sum of signed differences."""
    previous = bytes(4 * len(image[0]))
    for row in image:
        raw = bytes(channel for rgba in row for channel in rgba)
        left = bytes(4) + raw[:-4]
        up_left = bytes(4) + previous[:-4]
        candidates = [
            bytes(raw),
            bytes((x - a) & 0xFF for x, a in zip(raw, left)),
            bytes((x - b) & 0xFF for x, b in zip(raw, previous)),
            bytes((x - (a + b) // 2) & 0xFF for x, a, b in zip(raw, left, previous)),
            bytes((x - _paeth(a, b, c)) & 0xFF for x, a, b, c in zip(raw, left, previous, up_left)),
        ]
        costs = [sum(v if v < 128 else 256 - v for v in candidate) for candidate in candidates]
        kind = costs.index(min(costs))
        yield bytes((kind,)) + candidates[kind]
        previous = raw


def encode_png(image):
    size = len(image)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8 bits per channel, RGBA
    data = zlib.compress(b"".join(_filtered_rows(image)), 9)
    return b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) + _png_chunk(b"IDAT", data) + _png_chunk(b"IEND", b"")


# ---------------------------------------------------------------------------------------------
# The .ico container.


def icon_images():
    """(size, bits per pixel, encoded image) in the order they appear in the file."""
    images = {size: render(size) for size in sorted(set(PALETTED_SIZES + TRUE_COLOUR_SIZES))}
    entries = [(size, 8, encode_dib8(images[size])) for size in PALETTED_SIZES]
    for size in TRUE_COLOUR_SIZES:
        encoder = encode_png if size >= PNG_FROM_SIZE else encode_dib32
        entries.append((size, 32, encoder(images[size])))
    return entries


def icon_file():
    entries = icon_images()
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(directory) + 16 * len(entries)
    data = b""
    for size, bits, image in entries:
        side = size if size < 256 else 0  # 0 stands for 256 in a one-byte field
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, bits, len(image), offset + len(data))
        data += image
    return directory + data


def main():
    parser = argparse.ArgumentParser(description="Writes Korvane's icon.")
    parser.add_argument("file", help="the .ico file to write (or to compare with --check)")
    parser.add_argument("--check", action="store_true", help="exit 0 when FILE is what this tool writes")
    arguments = parser.parse_args()

    wanted = icon_file()
    if arguments.check:
        try:
            with open(arguments.file, "rb") as existing:
                current = existing.read()
        except OSError as error:
            print(f"{arguments.file}: {error.strerror}", file=sys.stderr)
            return 1
        if current != wanted:
            print(
                f"{arguments.file} is not what tools/make-icon.py draws: run"
                f" 'python3 tools/make-icon.py {arguments.file}' and commit the result",
                file=sys.stderr,
            )
            return 1
        return 0
    with open(arguments.file, "wb") as out:
        out.write(wanted)
    return 0


if __name__ == "__main__":
    sys.exit(main())
