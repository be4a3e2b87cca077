#!/usr/bin/python3
"""Draws the built-in textures of the texture-build filters and writes them as baseline TIFF
files (little-endian, 8-bit grey, uncompressed) beside this script. Every picture tiles without
a seam, since the filters repeat it across the image. Deterministic: the same files every run.

    /usr/bin/python3 make_textures.py
"""
import os
import struct

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def write_tiff(path, pixels, rows_per_strip):
    height, width = pixels.shape
    data = pixels.astype(np.uint8).tobytes()
    strips = [data[r * width:(r + rows_per_strip) * width]
              for r in range(0, height, rows_per_strip)]
    entries = 12
    ifd_offset = 8
    ifd_size = 2 + entries * 12 + 4
    extra = ifd_offset + ifd_size
    resolution_offset = extra
    extra += 16
    offsets_offset = counts_offset = 0
    if len(strips) > 1:
        offsets_offset = extra
        counts_offset = extra + 4 * len(strips)
        extra += 8 * len(strips)
    strip_offsets = []
    position = extra
    for strip in strips:
        strip_offsets.append(position)
        position += len(strip)

    def entry(tag, kind, count, value):
        return struct.pack('<HHII', tag, kind, count, value)

    short, long_, rational = 3, 4, 5
    many = len(strips) > 1
    ifd = struct.pack('<H', entries)
    ifd += entry(254, long_, 1, 0)
    ifd += entry(256, long_, 1, width)
    ifd += entry(257, long_, 1, height)
    ifd += entry(258, short, 1, 8)
    ifd += entry(259, short, 1, 1)
    ifd += entry(262, short, 1, 1)
    ifd += entry(273, long_, len(strips), offsets_offset if many else strip_offsets[0])
    ifd += entry(277, short, 1, 1)
    ifd += entry(278, long_, 1, rows_per_strip)
    ifd += entry(279, long_, len(strips), counts_offset if many else len(strips[0]))
    ifd += entry(282, rational, 1, resolution_offset)
    ifd += entry(283, rational, 1, resolution_offset + 8)
    ifd += struct.pack('<I', 0)
    out = b'II' + struct.pack('<HI', 42, ifd_offset) + ifd
    out += struct.pack('<IIII', 72, 1, 72, 1)
    if many:
        out += b''.join(struct.pack('<I', o) for o in strip_offsets)
        out += b''.join(struct.pack('<I', len(s)) for s in strips)
    out += b''.join(strips)
    with open(os.path.join(HERE, path), 'wb') as f:
        f.write(out)


def smooth_noise(rng, height, width, scale):
    """Noise low-passed in the frequency domain, so it wraps at the edges."""
    noise = rng.standard_normal((height, width))
    fy = np.fft.fftfreq(height)[:, None]
    fx = np.fft.fftfreq(width)[None, :]
    mask = np.exp(-(fx * fx + fy * fy) * (scale * scale))
    field = np.real(np.fft.ifft2(np.fft.fft2(noise) * mask))
    field -= field.mean()
    return field / (np.abs(field).max() + 1e-9)


def to_bytes(field):
    return np.clip(np.rint(field), 0, 255)


def brick(rng):
    h, w = 120, 128
    y, x = np.mgrid[0:h, 0:w]
    course = y // 15
    shifted = (x + (course % 2) * 16) % w
    ey = np.minimum(y % 15, 14 - y % 15)          # distance to the horizontal joint
    ex = np.minimum(shifted % 32, 31 - shifted % 32)
    edge = np.minimum(ex, ey)
    face = 175 + 25 * smooth_noise(rng, h, w, 6) + 10 * rng.standard_normal((h, w))
    bevel = np.clip(edge / 3.0, 0, 1)
    return to_bytes(np.where(edge < 1, 55, 55 + (face - 55) * bevel))


def weave(rng, size, period, depth):
    y, x = np.mgrid[0:size, 0:size]
    phase_x = np.sin(2 * np.pi * x / period)
    phase_y = np.sin(2 * np.pi * y / period)
    over = ((x // period + y // period) % 2) * 2 - 1
    threads = np.abs(np.where(over > 0, phase_x, phase_y))
    fibres = smooth_noise(rng, size, size, 1.5)
    return 128 + depth * (threads - 0.5) * 2 + 18 * fibres


def burlap(rng):
    return to_bytes(weave(rng, 128, 8, 60) + 12 * smooth_noise(rng, 128, 128, 10))


def canvas(rng):
    return to_bytes(weave(rng, 128, 4, 40))


def sandstone(rng):
    field = 0.6 * smooth_noise(rng, 128, 128, 12) + 0.4 * smooth_noise(rng, 128, 128, 3)
    grain = rng.standard_normal((128, 128))
    return to_bytes(140 + 70 * field + 14 * grain)


def blocks(rng):
    y, x = np.mgrid[0:128, 0:128]
    ex, ey = x % 16, y % 16
    lit = np.where((ex < 2) | (ey < 2), 230, np.where((ex > 13) | (ey > 13), 40, 140))
    return to_bytes(lit + 6 * rng.standard_normal((128, 128)))


def frost(rng):
    field = smooth_noise(rng, 128, 128, 2.5)
    crystals = np.abs(smooth_noise(rng, 128, 128, 6))
    return to_bytes(120 + 90 * field * (1 - crystals) + 40 * crystals)


def tiny_lens():
    cell = 37                                      # three lenses across 111 pixels
    y, x = np.mgrid[0:111, 0:111]
    dy = (y % cell) - (cell - 1) / 2.0
    dx = (x % cell) - (cell - 1) / 2.0
    r = np.sqrt(dx * dx + dy * dy) / (cell / 2.0)
    dome = np.sqrt(np.clip(1 - r * r, 0, 1))
    return to_bytes(20 + 230 * dome)


def main():
    rng = np.random.default_rng(65)
    write_tiff('brick.tif', brick(rng), 78)
    write_tiff('burlap.tif', burlap(rng), 78)
    write_tiff('canvas.tif', canvas(rng), 78)
    write_tiff('sandstone.tif', sandstone(rng), 78)
    write_tiff('refract-block.tif', blocks(rng), 128)
    write_tiff('refract-canvas.tif', canvas(rng), 128)
    write_tiff('refract-frost.tif', frost(rng), 128)
    write_tiff('refract-lens.tif', tiny_lens(), 111)


if __name__ == '__main__':
    main()
