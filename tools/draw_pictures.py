#!/usr/bin/env python3
"""Draw QelAddress's pictures.

    python3 tools/draw_pictures.py

writes, from nothing but the shapes below:

  resources/pictures/about.png  207 x 199, indexed, at most 256 colours, on white:
                                the start-up and About picture (an open address
                                book with a desk telephone in front of it);
  resources/pictures/qel.png    32 x 32, indexed, at most 16 colours (one of them
                                transparent): the window icon, the same motif.

Needs Python 3 with PIL (Debian package python3-pil) and the DejaVu fonts
(fonts-dejavu-core). The large picture is drawn at six times its size and
scaled down, so its edges are smooth, then reduced to a palette without
dithering; the icon is drawn pixel by pixel in its own sixteen colours. The
output depends only on this script, PIL and the fonts: running it again gives
the same files.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, os.pardir, "resources", "pictures")

# Colours (RGB).
WHITE = (255, 255, 255)
INK = (40, 44, 60)            # outlines
COVER = (33, 86, 150)         # book cover, blue
COVER_DARK = (22, 58, 106)
PAGE = (255, 252, 240)        # pages, warm white
PAGE_SHADE = (232, 226, 206)  # the fold near the spine
PAGE_EDGE = (214, 206, 182)   # stacked page edges
RULE = (170, 196, 226)        # ruled lines
TEXT = (92, 100, 120)         # "written" lines
PHONE = (206, 48, 40)         # telephone, red
PHONE_DARK = (150, 30, 28)
PHONE_LIGHT = (238, 110, 96)
DIAL = (250, 246, 238)
SHADOW = (226, 228, 232)
TABS = [(232, 72, 60), (246, 166, 35), (80, 170, 80), (60, 140, 210), (150, 90, 190)]


def font(size, bold=True):
    """A DejaVu font at SIZE pixels; PIL finds it among the system's fonts."""
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    try:
        return ImageFont.truetype(name, size)
    except OSError:
        sys.exit("draw_pictures: font %s not found (install fonts-dejavu-core)" % name)


class Canvas:
    """A drawing surface in final-pixel coordinates, S times finer underneath."""

    def __init__(self, w, h, s, bg):
        self.s = s
        self.img = Image.new("RGBA", (w * s, h * s), bg)
        self.d = ImageDraw.Draw(self.img)

    def p(self, pts):
        return [(x * self.s, y * self.s) for x, y in pts]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.s, y0 * self.s, x1 * self.s, y1 * self.s]

    def w(self, width):
        return max(1, round(width * self.s))

    def poly(self, pts, fill=None, outline=None, width=1.0):
        pts = self.p(pts)
        if fill is not None:
            self.d.polygon(pts, fill=fill)
        if outline is not None:
            self.d.line(pts + [pts[0]], fill=outline, width=self.w(width), joint="curve")

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, width=1.0):
        self.d.rounded_rectangle(self.box(x0, y0, x1, y1), radius=r * self.s,
                                 fill=fill, outline=outline,
                                 width=self.w(width) if outline else 0)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1.0):
        self.d.ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline,
                       width=self.w(width) if outline else 0)

    def line(self, pts, fill, width=1.0):
        self.d.line(self.p(pts), fill=fill, width=self.w(width), joint="curve")

    def text(self, xy, s, size, fill, anchor="mm", bold=True):
        self.d.text((xy[0] * self.s, xy[1] * self.s), s, font=font(round(size * self.s), bold),
                    fill=fill, anchor=anchor)

    def result(self, w, h):
        return self.img.resize((w, h), Image.LANCZOS)


def curve(x0, x1, y_at, n=24):
    """Points from x0 to x1 along y = y_at(t), t running 0..1."""
    return [(x0 + (x1 - x0) * i / n, y_at(i / n)) for i in range(n + 1)]


def page_shape(outer, spine, top, bottom, sag):
    """One page of an open book: outer edge at x OUTER, spine at x SPINE.
    The top and bottom edges dip by SAG towards the spine."""
    dip = lambda t: sag * t * t
    top_edge = curve(outer, spine, lambda t: top + dip(t))
    bottom_edge = curve(spine, outer, lambda t: bottom + sag * 0.6 * (1 - t) ** 2)
    return top_edge + bottom_edge


def draw_book(c, x0, y0, x1, y1):
    """An open address book inside the box, lying slightly open towards us."""
    mid = (x0 + x1) / 2
    sag = (y1 - y0) * 0.05
    # Cover, a little larger than the pages.
    c.rrect(x0, y0 + 6, x1, y1, 5, fill=COVER, outline=INK, width=1.4)
    c.rrect(mid - 3, y0 + 8, mid + 3, y1 - 1, 2, fill=COVER_DARK)
    # Stacked page edges below each page.
    for k in (3, 2, 1):
        off = k * 1.6
        for outer in (x0 + 5, x1 - 5):
            c.poly(page_shape(outer, mid, y0 + off, y1 - 6 + off, sag),
                   fill=PAGE_EDGE, outline=INK, width=0.6)
    # The two top pages.
    left = page_shape(x0 + 5, mid, y0, y1 - 6, sag)
    right = page_shape(x1 - 5, mid, y0, y1 - 6, sag)
    c.poly(left, fill=PAGE, outline=INK, width=1.1)
    c.poly(right, fill=PAGE, outline=INK, width=1.1)
    # Shading along the fold.
    for i, shade in enumerate((PAGE_SHADE, (242, 237, 220))):
        wdt = 7 - 3 * i
        c.poly(page_shape(mid - wdt, mid, y0 + sag * 0.9, y1 - 6, sag * 0.1),
               fill=shade)
        c.poly(page_shape(mid + wdt, mid, y0 + sag * 0.9, y1 - 6, sag * 0.1),
               fill=shade)
    c.line([(mid, y0 + sag + 1), (mid, y1 - 6)], fill=INK, width=1.0)
    return mid, sag


def draw_entry_lines(c, x0, x1, y, dy, n, sag_at, color, width, lengths):
    for i in range(n):
        yy = y + i * dy
        length = lengths[i % len(lengths)]
        xa, xb = x0, x0 + (x1 - x0) * length
        c.line(curve(xa, xb, lambda t, xa=xa, xb=xb, yy=yy: yy + sag_at(xa + (xb - xa) * t)),
               fill=color, width=width)


def draw_phone(c, cx, base_y, scale):
    """A desk telephone with a rotary dial, standing on BASE_Y, centred on CX."""
    u = scale
    # Body: a trapezoid with rounded corners.
    top_w, bot_w, h = 30 * u, 44 * u, 26 * u
    body = [(cx - top_w / 2, base_y - h), (cx + top_w / 2, base_y - h),
            (cx + bot_w / 2, base_y - 2 * u), (cx + bot_w / 2 - 2 * u, base_y),
            (cx - bot_w / 2 + 2 * u, base_y), (cx - bot_w / 2, base_y - 2 * u)]
    c.poly(body, fill=PHONE, outline=INK, width=1.4)
    # Light on the upper face.
    c.poly([(cx - top_w / 2 + 3 * u, base_y - h + 2 * u), (cx + top_w / 2 - 3 * u, base_y - h + 2 * u),
            (cx + top_w / 2 - 1 * u, base_y - h + 6 * u), (cx - top_w / 2 + 1 * u, base_y - h + 6 * u)],
           fill=PHONE_LIGHT)
    # Cradle posts.
    for sx in (-1, 1):
        px = cx + sx * 12 * u
        c.rrect(px - 3 * u, base_y - h - 5 * u, px + 3 * u, base_y - h + 1 * u, 1.5 * u,
                fill=PHONE_DARK, outline=INK, width=1.0)
    # Handset: a curved grip with an ear and a mouth piece.
    hy = base_y - h - 7 * u
    grip = curve(cx - 18 * u, cx + 18 * u, lambda t: hy - 5 * u * math.sin(math.pi * t))
    c.line(grip, fill=INK, width=9.2 * u)
    c.line(grip, fill=PHONE, width=6.6 * u)
    c.line(curve(cx - 14 * u, cx + 14 * u, lambda t: hy - 2.5 * u - 5 * u * math.sin(math.pi * t)),
           fill=PHONE_LIGHT, width=1.6 * u)
    for sx in (-1, 1):
        ex = cx + sx * 19 * u
        c.rrect(ex - 7 * u, hy - 3 * u, ex + 7 * u, hy + 5 * u, 3.5 * u,
                fill=PHONE, outline=INK, width=1.3)
        c.rrect(ex - 5 * u, hy + 2.5 * u, ex + 5 * u, hy + 4 * u, 0.8 * u, fill=PHONE_DARK)
    # Rotary dial.
    dy = base_y - h / 2 + 1 * u
    r = 10.5 * u
    c.ellipse(cx - r, dy - r, cx + r, dy + r, fill=DIAL, outline=INK, width=1.2)
    for k in range(10):
        a = math.radians(-60 + k * 30)
        hx, hy2 = cx + math.cos(a) * 7 * u, dy + math.sin(a) * 7 * u
        c.ellipse(hx - 1.7 * u, hy2 - 1.7 * u, hx + 1.7 * u, hy2 + 1.7 * u,
                  fill=PHONE_DARK if k else INK)
    c.ellipse(cx - 3.2 * u, dy - 3.2 * u, cx + 3.2 * u, dy + 3.2 * u, fill=PHONE, outline=INK, width=0.8)


def bezier(p0, p1, p2, p3, n=200):
    """Points along the cubic curve through the four control points."""
    pts = []
    for i in range(n + 1):
        t = i / n
        a, b, c_, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
        pts.append((a * p0[0] + b * p1[0] + c_ * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c_ * p2[1] + d * p3[1]))
    return pts


def coil(pts, turns, amp):
    """The path PTS with a telephone cord's coil wound round it."""
    out = []
    n = len(pts) - 1
    for i, (x, y) in enumerate(pts):
        xa, ya = pts[max(0, i - 1)]
        xb, yb = pts[min(n, i + 1)]
        dx, dy = xb - xa, yb - ya
        ln = math.hypot(dx, dy) or 1.0
        off = amp * math.sin(2 * math.pi * turns * i / n)
        out.append((x - dy / ln * off, y + dx / ln * off))
    return out


def draw_pencil(c, eraser_end, tip_end, width):
    """A yellow pencil from its eraser to its graphite point."""
    (x0, y0), (x1, y1) = eraser_end, tip_end
    ln = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / ln, (y1 - y0) / ln     # along the pencil
    nx, ny = -uy, ux                             # across it
    h = width / 2
    at = lambda s, q: (x0 + ux * s + nx * q, y0 + uy * s + ny * q)
    band = lambda s0, s1, q0, q1: [at(s0, q0), at(s1, q0), at(s1, q1), at(s0, q1)]
    wood = ln - 14
    c.poly(band(0, 9, -h, h), fill=(236, 130, 150))                # eraser
    c.poly(band(8, 15, -h, h), fill=(190, 194, 204))               # metal band
    c.line([at(11.5, -h), at(11.5, h)], fill=(140, 146, 160), width=1.0)
    c.poly(band(15, wood, -h, h), fill=(248, 196, 48))             # painted wood
    c.poly(band(15, wood, -h, -h / 3), fill=(252, 220, 110))
    c.poly(band(15, wood, h / 3, h), fill=(222, 160, 30))
    c.poly([at(wood, -h), at(ln, 0), at(wood, h)], fill=(238, 204, 160))   # cut wood
    c.poly([at(ln - 5, -h * 5 / 14), at(ln, 0), at(ln - 5, h * 5 / 14)], fill=INK)
    c.poly([at(0, -h), at(wood, -h), at(ln, 0), at(wood, h), at(0, h)],
           outline=INK, width=1.1)


def about_picture():
    W, H, S = 207, 199, 6
    c = Canvas(W, H, S, WHITE + (255,))
    # Soft shadow under everything.
    c.ellipse(10, 168, 200, 192, fill=SHADOW)
    # Book.
    bx0, by0, bx1, by1 = 8, 14, 196, 150
    mid, sag = draw_book(c, bx0, by0, bx1, by1)
    sag_at = lambda x: sag * ((x - (bx0 + 5)) / (mid - bx0 - 5)) ** 2 if x < mid else \
        sag * ((bx1 - 5 - x) / (bx1 - 5 - mid)) ** 2
    # Index tabs on the right page's edge.
    for i, col in enumerate(TABS):
        ty = by0 + 12 + i * 19
        c.rrect(bx1 - 8, ty, bx1 + 7, ty + 16, 3, fill=col, outline=INK, width=1.0)
        c.rrect(bx1 - 8, ty - 1, bx1 - 4, ty + 17, 0, fill=PAGE)
        c.line([(bx1 - 5, ty), (bx1 - 5, ty + 16)], fill=INK, width=1.0)
        c.text((bx1 + 1.5, ty + 8.5), "ABCDE"[i], 10, WHITE)
    # Left page: an address card with a portrait and lines of text.
    lx0, lx1 = bx0 + 15, mid - 12
    ctop = by0 + 18
    c.rrect(lx0, ctop, lx1, ctop + 40, 3, fill=(236, 244, 252), outline=RULE, width=1.0)
    c.ellipse(lx0 + 5, ctop + 5, lx0 + 31, ctop + 35, fill=(200, 220, 240))
    c.ellipse(lx0 + 12, ctop + 8, lx0 + 24, ctop + 21, fill=COVER)
    c.d.pieslice(c.box(lx0 + 7, ctop + 22, lx0 + 29, ctop + 44), 180, 360, fill=COVER)
    c.rrect(lx0 + 5, ctop + 33, lx0 + 31, ctop + 36, 0, fill=(236, 244, 252))
    for i, length in enumerate((1.0, 0.75, 0.85)):
        y = ctop + 10 + i * 9
        c.line([(lx0 + 37, y), (lx0 + 37 + (lx1 - lx0 - 43) * length, y)],
               fill=TEXT if i else INK, width=2.6 if i == 0 else 1.8)
    draw_entry_lines(c, lx0, lx1, ctop + 52, 11, 5, sag_at, RULE, 1.0, [1.0])
    draw_entry_lines(c, lx0 + 1, lx1, ctop + 49, 11, 5, sag_at, TEXT, 1.8,
                     [0.7, 0.5, 0.85, 0.6, 0.4])
    # Right page: a big letter heading and ruled lines.
    rx0, rx1 = mid + 12, bx1 - 14
    c.text((rx0 + 10, by0 + 24), "A", 26, COVER)
    c.line([(rx0 + 24, by0 + 33), (rx1, by0 + 33)], fill=COVER, width=1.4)
    draw_entry_lines(c, rx0, rx1, by0 + 48, 11, 7, sag_at, RULE, 1.0, [1.0])
    draw_entry_lines(c, rx0 + 1, rx1, by0 + 45, 11, 3, sag_at, TEXT, 1.8, [0.55, 0.8, 0.45])
    # A pencil lying in front of the book.
    draw_pencil(c, (20, 184), (98, 166), 8.5)
    # Telephone in front, its coiled cord looping out on the right.
    cx, base, u = 138, 184, 1.45
    draw_phone(c, cx, base, u)
    cord = coil(bezier((cx + 20 * u, base - 28 * u), (cx + 44 * u, base - 27 * u),
                       (cx + 43 * u, base - 3 * u), (cx + 20.5 * u, base - 8 * u)), 11, 2.2)
    c.line(cord, fill=INK, width=3.0)
    c.line(cord, fill=PHONE_DARK, width=1.5)
    img = c.result(W, H).convert("RGB")
    pal = img.quantize(colors=256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    return pal


# The icon is drawn pixel by pixel: at 32 x 32, crisp edges read better than
# smooth ones. Each palette entry is one colour; entry 0 is transparent.
ICON_COLOURS = [
    (255, 255, 255),  # 0 transparent
    INK, COVER, COVER_DARK, PAGE, PAGE_SHADE, PAGE_EDGE, RULE, TEXT,
    PHONE, PHONE_DARK, PHONE_LIGHT, DIAL, TABS[1], TABS[2], TABS[3],
]


def icon_picture():
    (CLEAR, K, BL, BD, PG, SH, ED, RU, TX,
     RD, RDD, RDL, DL, TAB1, TAB2, TAB3) = range(16)
    img = Image.new("P", (32, 32), CLEAR)
    img.putpalette([v for rgb in ICON_COLOURS for v in rgb])
    d = ImageDraw.Draw(img)
    pt = lambda x, y, c: d.point((x, y), fill=c)
    hl = lambda x0, x1, y, c: d.line([(x0, y), (x1, y)], fill=c)
    vl = lambda x, y0, y1, c: d.line([(x, y0), (x, y1)], fill=c)

    # Index tabs sticking out on the right.
    for y, c in ((6, TAB1), (11, TAB2), (16, TAB3)):
        d.rectangle([26, y, 31, y + 3], fill=c, outline=K)
    # Cover.
    d.rectangle([0, 4, 28, 23], fill=BL, outline=K)
    vl(14, 5, 22, BD)
    # Stacked page edges, then the two pages.
    hl(2, 26, 21, ED)
    pt(2, 21, K); pt(26, 21, K)
    d.rectangle([2, 2, 26, 20], fill=PG, outline=K)
    hl(12, 16, 2, CLEAR)                  # the pages dip towards the spine
    hl(12, 16, 3, K)
    vl(14, 3, 21, K)
    vl(13, 4, 19, SH); vl(15, 4, 19, SH)
    # Left page: a name in bold, then written lines on ruled lines.
    hl(4, 11, 5, K); hl(4, 9, 6, TX)
    for y, length in ((9, 7), (12, 5), (15, 6), (18, 4)):
        hl(4, 11, y + 1, RU)
        hl(4, 4 + length, y, TX)
    # Right page: the letter A and ruled lines.
    for x, y in ((19, 5), (18, 6), (20, 6), (18, 7), (20, 7), (17, 8), (21, 8),
                 (17, 9), (21, 9), (17, 10), (21, 10)):
        pt(x, y, BL)
    hl(18, 20, 8, BL)
    for y in (13, 16):
        hl(17, 25, y, RU)
    hl(17, 23, 12, TX)
    hl(23, 25, 9, TX)
    # Telephone in front: the handset on its cradle, the body with a dial.
    d.polygon([(16, 24), (26, 24), (30, 31), (12, 31)], fill=RD, outline=K)
    hl(16, 26, 25, RDL)
    for x in (18, 24):                    # cradle posts
        d.rectangle([x - 1, 20, x + 1, 24], fill=RDD, outline=K)
    d.rectangle([14, 16, 27, 19], fill=RD, outline=K)   # the grip
    hl(15, 26, 17, RDL)
    for x0 in (10, 25):                   # ear and mouth pieces
        d.rounded_rectangle([x0, 18, x0 + 6, 23], radius=2, fill=RD, outline=K)
        hl(x0 + 2, x0 + 4, 22, RDD)
    hl(15, 16, 18, RD); hl(25, 26, 18, RD)   # join the grip to both pieces
    hl(12, 15, 19, RD); hl(26, 29, 19, RD)
    pt(11, 19, RDL); pt(30, 19, K)
    d.ellipse([18, 25, 24, 31], fill=DL, outline=K)
    for x, y in ((20, 26), (22, 26), (19, 28), (23, 28), (20, 30), (22, 30)):
        pt(x, y, RDD)
    pt(21, 28, K)
    img.info["transparency"] = CLEAR
    return img


def save(img, name, max_colours):
    used = len(img.getcolors(256) or [])
    assert img.mode == "P" and 0 < used <= max_colours, (name, img.mode, used)
    path = os.path.join(OUT, name)
    kwargs = {"optimize": True}
    if "transparency" in img.info:
        kwargs["transparency"] = img.info["transparency"]
    img.save(path, **kwargs)
    print("%s: %dx%d, %d colours" % (os.path.relpath(path), img.width, img.height, used))


def main():
    os.makedirs(OUT, exist_ok=True)
    save(about_picture(), "about.png", 256)
    save(icon_picture(), "qel.png", 16)


if __name__ == "__main__":
    main()
