#!/usr/bin/env python3
"""Writes crafted Flash character templates whose frames carry something large from frame to frame,
compressed, for template_open_benchmark --open and the template fuzz corpora.

  make_template_floods.py KIND OUT.swf [--frames N] [--length N] [--depths N]

Every template defines one empty shape (id 1) and labels G(p) on frame 0, G(p, a) on frame 1 and
G(p, b) halfway, so it opens as a template of three clips. KIND:
  name         one placement named by a LENGTH-letter name, moved on each of FRAMES frames
  sprite-name  the same inside a sprite (id 2) of FRAMES frames, placed once on a main timeline of
               FRAMES frames that moves the sprite every frame
  name-depths  DEPTHS depths, each placed with its own LENGTH-letter name, every one moved on
               each of FRAMES frames
  same-name    DEPTHS depths, each placed with one LENGTH-letter name read again for each depth,
               every one moved on each of FRAMES frames
  filters      one placement moved on each of FRAMES frames by a PlaceObject3 carrying a blend mode
               and a list of LENGTH filters (at most 255)
  colour       DEPTHS depths placed once, each moved with a new colour transform (add and multiply,
               with alpha) on each of FRAMES frames
  still        DEPTHS depths placed once, each moved to where it stands on each of FRAMES frames
  alternate    DEPTHS depths placed once, each moved between two places in turn on each of FRAMES
               frames (every move a change, yet the file packs a thousandfold)
"""
import argparse
import struct
import sys
import zlib


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, bits):
        for k in range(bits - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> k) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                self.acc = self.n = 0

    def signed(self, value, bits):
        self.put(value & ((1 << bits) - 1), bits)

    def done(self):
        if self.n:
            self.put(0, 8 - self.n)
        return bytes(self.out)


def tag(code, body):
    if len(body) < 63:
        return struct.pack('<H', (code << 6) | len(body)) + body
    return struct.pack('<HI', (code << 6) | 63, len(body)) + body


def rect(xmin, xmax, ymin, ymax):
    b = Bits()
    b.put(16, 5)
    for v in (xmin, xmax, ymin, ymax):
        b.signed(v, 16)
    return b.done()


def matrix(x, y):
    b = Bits()
    b.put(0, 1)  # no scale
    b.put(0, 1)  # no rotation
    b.put(18, 5)
    b.signed(x, 18)
    b.signed(y, 18)
    return b.done()


def cxform_alpha(k):
    b = Bits()
    b.put(1, 1)  # add
    b.put(1, 1)  # multiply
    b.put(10, 4)
    for v in (256 - k % 200, 200, 256, 255):
        b.signed(v, 10)
    for v in (k % 255, -(k % 100), 3, 0):
        b.signed(v, 10)
    return b.done()


def cstring(text):
    return text.encode('latin-1') + b'\0'


def label(text):
    return tag(43, cstring(text))


def place2(depth, character=None, name=None, x=None, cxform=None):
    flags = 0
    body = b''
    if character is not None:
        flags |= 0x02
        body += struct.pack('<H', character)
    else:
        flags |= 0x01  # a move
    if x is not None:
        flags |= 0x04
        body += matrix(x, 0)
    if cxform is not None:
        flags |= 0x08
        body += cxform
    if name is not None:
        flags |= 0x20
        body += cstring(name)
    return tag(26, bytes([flags]) + struct.pack('<H', depth) + body)


def place3_filters(depth, x, filters):
    flags1 = 0x01 | 0x04  # a move with a matrix
    flags2 = 0x01 | 0x02  # a filter list and a blend mode
    body = bytes([flags1, flags2]) + struct.pack('<H', depth) + matrix(x, 0)
    body += bytes([filters])
    for k in range(filters):
        # a blur: its x and y (16.16), then passes in the top five bits
        body += bytes([1]) + struct.pack('<ii', 0x40000 + k, 0x40000) + bytes([1 << 3])
    body += bytes([3])  # blend mode: multiply
    return tag(70, body)


def shape(id_):
    return tag(2, struct.pack('<H', id_) + rect(0, 200, 0, 100) + bytes([0, 0, 0, 0]))


def show():
    return tag(1, b'')


def frames_with_labels(frames, per_frame, first):
    """first: the tags of frame 0; per_frame(f): the tags of frame f (f >= 1)."""
    out = bytearray(label('G(p)') + first)
    for f in range(1, frames):
        out += show()
        if f == 1:
            out += label('G(p, a)')
        if f == frames // 2 and f > 1:
            out += label('G(p, b)')
        out += per_frame(f)
    return bytes(out + show())


def letters(n, seed=0):
    """n letters, told apart by seed: its digits, then one letter repeated (packs a thousandfold)."""
    head = str(seed)[:n]
    return head + 'a' * (n - len(head))


def body(kind, frames, length, depths):
    tags = shape(1)
    if kind == 'name':
        tags += frames_with_labels(frames, lambda f: place2(1, x=f * 20), place2(1, 1, letters(length), 0))
    elif kind == 'sprite-name':
        inner = bytearray(place2(1, 1, letters(length), 0))
        for f in range(1, frames):
            inner += show() + place2(1, x=f * 20)
        inner += show() + tag(0, b'')
        tags += tag(39, struct.pack('<HH', 2, frames) + bytes(inner))
        tags += frames_with_labels(frames, lambda f: place2(1, x=f * 20), place2(1, 2, 'head', 0))
    elif kind in ('name-depths', 'same-name'):
        first = b''.join(place2(d, 1, letters(length, 0 if kind == 'same-name' else d), 0)
                         for d in range(1, depths + 1))
        tags += frames_with_labels(frames, lambda f: b''.join(place2(d, x=f * 20 + d) for d in range(1, depths + 1)),
                                   first)
    elif kind == 'filters':
        n = min(length, 255)
        tags += frames_with_labels(frames, lambda f: place3_filters(1, f * 20, n), place2(1, 1, None, 0))
    elif kind == 'colour':
        first = b''.join(place2(d, 1, None, 0) for d in range(1, depths + 1))
        tags += frames_with_labels(
            frames, lambda f: b''.join(place2(d, x=f, cxform=cxform_alpha(f * depths + d)) for d in range(1, depths + 1)),
            first)
    elif kind in ('still', 'alternate'):
        first = b''.join(place2(d, 1, None, 0) for d in range(1, depths + 1))
        steps = [b''.join(place2(d, x=20 * k) for d in range(1, depths + 1)) for k in (0, 1)]
        step = (lambda f: steps[f % 2]) if kind == 'alternate' else (lambda f: steps[0])
        tags += frames_with_labels(frames, step, first)
    else:
        raise SystemExit('unknown kind ' + kind)
    return tags + tag(0, b'')


def movie(kind, frames, length, depths):
    tags = body(kind, frames, length, depths)
    head = rect(0, 4000, 0, 3000) + struct.pack('<HH', 12 << 8, frames)
    plain_length = 8 + len(head) + len(tags)
    return b'CWS' + bytes([8]) + struct.pack('<I', plain_length) + zlib.compress(head + tags, 9)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('kind')
    p.add_argument('out')
    p.add_argument('--frames', type=int, default=2000)
    p.add_argument('--length', type=int, default=100000)
    p.add_argument('--depths', type=int, default=1)
    a = p.parse_args()
    data = movie(a.kind, a.frames, a.length, a.depths)
    with open(a.out, 'wb') as f:
        f.write(data)
    print('%s: %s, %d frames, length %d, %d depths, %d bytes' % (a.out, a.kind, a.frames, a.length, a.depths, len(data)))


if __name__ == '__main__':
    sys.exit(main())
