#!/usr/bin/python3
"""Remakes the launcher's built-in pictures: logo.svg, icon.png (with icon.ico) and backdrop.jpg.

Run from anywhere with Debian's python: `/usr/bin/python3 assets/make_assets.py [logo]
[icon] [backdrop]` (no names: all three). Needs python3-fonttools with
python3-brotli (to read the WOFF2 font), python3-shapely, rsvg-convert (librsvg2-bin) and ImageMagick's
convert, and the font package from `npm ci`. The output is deterministic: every random
choice comes from fixed seeds and no file carries a timestamp, so a rerun gives the same
bytes and a diff only shows up when the artwork really changed.
"""

import math
import random
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
from shapely.geometry import MultiPolygon, Polygon
from shapely.ops import unary_union

ASSETS = Path(__file__).resolve().parent
FONT = ASSETS.parent / "node_modules/@fontsource-variable/saira/files/saira-latin-wdth-italic.woff2"

OFF_WHITE = "#efe8dc"
ACCENT = "#ff3b1f"

# The launcher's own text uses this instance, so the logo matches the window's lettering.
FONT_AXES = {"wdth": 50, "wght": 800}

# Logo geometry in view-box units. The bottom 188 units below the baseline leave room for
# the tail of the Q and for the accent copy, which sits 38 units right of and below the face.
VIEW_BOX = (-140, -846, 6284, 1034)
LOGO_FIRST, LOGO_REST = "QUARN", "VALE"
LOGO_CAP_HEIGHT = 800
LOGO_OUTLINE = 24
LOGO_SHIFT = 38
LOGO_MARGIN = 8

ICON_SIZE = 256
ICO_SIZES = (32, 128, 256)  # the Windows executable's icon group
BACKDROP_SIZE = (1920, 1080)
BACKDROP_QUALITY = 88


# ---------------------------------------------------------------------------------------
# Font outlines
# ---------------------------------------------------------------------------------------

def load_font():
    """Returns (glyph set, cmap, cap height) of the launcher's font instance."""
    if not FONT.is_file():
        sys.exit(f"font not found: {FONT} (run `npm ci` in the repository first)")
    font = instancer.instantiateVariableFont(TTFont(str(FONT)), FONT_AXES)
    return font.getGlyphSet(), font.getBestCmap(), font["OS/2"].sCapHeight


def number(value):
    """Formats a coordinate with one decimal at most, so the SVG stays small."""
    text = f"{round(value, 1):.1f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def glyph_path(glyphs, name, scale, x, y=0.0):
    """Returns the SVG path data of one glyph; font units grow upwards, SVG's downwards."""
    pen = SVGPathPen(glyphs, ntos=number)
    glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, x, y)))
    return pen.getCommands()


def ink_bounds(glyphs, name):
    pen = BoundsPen(glyphs)
    glyphs[name].draw(pen)
    return pen.bounds


class FlattenPen(BasePen):
    """Collects a glyph's contours as polygons, curves cut into short straight pieces."""

    STEPS = 24

    def __init__(self, glyphs):
        super().__init__(glyphs)
        self.contours, self.points = [], []

    def _moveTo(self, p):
        self.points = [p]

    def _lineTo(self, p):
        self.points.append(p)

    def _qCurveToOne(self, p1, p2):
        p0 = self.points[-1]
        for i in range(1, self.STEPS + 1):
            t = i / self.STEPS
            a, b, c = (1 - t) ** 2, 2 * t * (1 - t), t * t
            self.points.append((a * p0[0] + b * p1[0] + c * p2[0], a * p0[1] + b * p1[1] + c * p2[1]))

    def _curveToOne(self, p1, p2, p3):
        p0 = self.points[-1]
        for i in range(1, self.STEPS + 1):
            t, u = i / self.STEPS, 1 - i / self.STEPS
            k = (u ** 3, 3 * t * u * u, 3 * t * t * u, t ** 3)
            self.points.append(tuple(sum(w * q[j] for w, q in zip(k, (p0, p1, p2, p3))) for j in (0, 1)))

    def _closePath(self):
        if len(self.points) > 2:
            self.contours.append(self.points)
        self.points = []

    _endPath = _closePath


def glyph_shape(glyphs, name):
    """Returns the glyph's filled area as one shape. TrueType draws outer contours clockwise
    and counters anticlockwise, and each counter cuts the outer contour that holds it."""
    pen = FlattenPen(glyphs)
    glyphs[name].draw(pen)
    rings = [Polygon(points) for points in pen.contours]
    outers = [ring for ring, points in zip(rings, pen.contours) if signed_area(points) < 0]
    counters = [ring for ring, points in zip(rings, pen.contours) if signed_area(points) > 0]
    parts = []
    for outer in outers:
        holes = [c for c in counters if outer.contains(c.representative_point())]
        parts.append(outer.difference(unary_union(holes)) if holes else outer)
    return unary_union(parts), outers


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def hollow_glyph_path(glyphs, name, scale, x):
    """Returns a glyph's path for drawing as an outline only. Where a glyph builds its shape
    from overlapping contours (the tail of the Q over its bowl), an outline would show the
    hidden edges, so such a glyph is drawn from the union of its contours instead."""
    shape, outers = glyph_shape(glyphs, name)
    overlapping = any(a.intersection(b).area > 0 for i, a in enumerate(outers) for b in outers[i + 1:])
    if not overlapping:
        return glyph_path(glyphs, name, scale, x)
    polygons = shape.geoms if isinstance(shape, MultiPolygon) else [shape]
    rings = [ring for polygon in polygons for ring in (polygon.exterior, *polygon.interiors)]
    return "".join(
        "M" + "L".join(f"{number(x + px * scale)} {number(-py * scale)}"
                       for px, py in ring.simplify(0.2).coords[:-1]) + "Z"
        for ring in rings)


# ---------------------------------------------------------------------------------------
# Logo
# ---------------------------------------------------------------------------------------

def layout_name(glyphs, cmap, scale, tracking):
    """Returns [(glyph name, pen x)] for the whole name with the given extra tracking."""
    placed, x = [], 0.0
    for ch in LOGO_FIRST + LOGO_REST:
        name = cmap[ord(ch)]
        placed.append((name, x))
        x += (glyphs[name].width + tracking) * scale
    return placed


def name_extent(glyphs, placed, scale):
    """Returns the left and right ink edges, outline and accent copy included."""
    first, last = placed[0], placed[-1]
    left = first[1] + ink_bounds(glyphs, first[0])[0] * scale - LOGO_OUTLINE / 2
    right = last[1] + ink_bounds(glyphs, last[0])[2] * scale + LOGO_SHIFT
    return left, right


def fit_name(glyphs, cmap, cap_height):
    """Chooses the tracking that makes the name fill the view box's width at the set size.

    The ink width grows linearly with the tracking, so two layouts give the exact value."""
    scale = LOGO_CAP_HEIGHT / cap_height
    target = VIEW_BOX[2] - 2 * LOGO_MARGIN
    widths = []
    for tracking in (0.0, 100.0):
        left, right = name_extent(glyphs, layout_name(glyphs, cmap, scale, tracking), scale)
        widths.append(right - left)
    tracking = 100.0 * (target - widths[0]) / (widths[1] - widths[0])
    placed = layout_name(glyphs, cmap, scale, tracking)
    left, _ = name_extent(glyphs, placed, scale)
    shift = VIEW_BOX[0] + LOGO_MARGIN - left
    return scale, [(name, x + shift) for name, x in placed]


def make_logo(glyphs, cmap, cap_height):
    scale, placed = fit_name(glyphs, cmap, cap_height)
    split = len(LOGO_FIRST)
    first = "".join(hollow_glyph_path(glyphs, name, scale, x) for name, x in placed[:split])
    rest = "".join(glyph_path(glyphs, name, scale, x) for name, x in placed[split:])
    box = " ".join(str(v) for v in VIEW_BOX)
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{box}">'
        "<title>Quarnvale</title>"
        f'<path d="{first}" fill="none" stroke="{OFF_WHITE}" '
        f'stroke-width="{LOGO_OUTLINE}" stroke-linejoin="miter"/>'
        f'<path d="{rest}" fill="{ACCENT}" transform="translate({LOGO_SHIFT} {LOGO_SHIFT})"/>'
        f'<path d="{rest}" fill="{OFF_WHITE}"/>'
        "</svg>\n"
    )


# ---------------------------------------------------------------------------------------
# Raster helpers
# ---------------------------------------------------------------------------------------

def png_rgb(width, height, rgb):
    """Encodes 8-bit RGB without alpha (colour type 2) and without any time or text chunk."""
    stride = width * 3
    rows = [bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height)]

    def filtered(kind):
        out = bytearray()
        previous = bytes(stride)
        for row in rows:
            out.append(kind)
            if kind == 0:
                out += row
            elif kind == 1:
                out += bytes((row[i] - (row[i - 3] if i >= 3 else 0)) & 255 for i in range(stride))
            else:
                out += bytes((row[i] - previous[i]) & 255 for i in range(stride))
            previous = row
        return zlib.compress(bytes(out), 9)

    data = min((filtered(kind) for kind in (0, 1, 2)), key=len)

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
            + chunk(b"IEND", b""))


def write_png_rgb(path, width, height, rgb):
    Path(path).write_bytes(png_rgb(width, height, rgb))


def write_ico(path, images):
    """Writes an icon file whose images are all PNG-compressed, given as (size, png bytes)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, png in images:
        # A size of 256 is written as 0; colour count 0, one plane, 24 bits per pixel.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 24, len(png), offset)
        blobs += png
        offset += len(png)
    Path(path).write_bytes(header + entries + blobs)


def read_ppm(data):
    """Returns (width, height, pixels) of a binary 8-bit PPM as ImageMagick writes it."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    magic, width, height, depth = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6" or depth != 255:
        sys.exit("unexpected PPM from convert")
    return width, height, data[pos + 1:pos + 1 + width * height * 3]


def rasterise_svg(svg, size, background):
    """Renders an SVG to size x size RGB pixels flattened on the background colour."""
    with tempfile.TemporaryDirectory() as tmp:
        source, png = Path(tmp) / "in.svg", Path(tmp) / "out.png"
        source.write_text(svg)
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size),
                        "-o", str(png), str(source)], check=True)
        ppm = subprocess.run(["convert", str(png), "-background", background, "-flatten",
                              "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout
    width, height, pixels = read_ppm(ppm)
    if (width, height) != (size, size):
        sys.exit("unexpected icon size from rsvg-convert")
    return pixels


# ---------------------------------------------------------------------------------------
# Icon
# ---------------------------------------------------------------------------------------

def make_icon(glyphs, cmap, cap_height, path, ico_path):
    """A solid Q with the logo's accent copy, centred on a near-black square; also the Windows
    executable's icon group, the same picture rendered at each of its sizes."""
    name = cmap[ord("Q")]
    x0, y0, x1, y1 = ink_bounds(glyphs, name)
    scale = 176 / (y1 - y0)
    shift = LOGO_SHIFT / LOGO_CAP_HEIGHT * cap_height * scale  # the logo's offset, to scale
    width, height = (x1 - x0) * scale + shift, (y1 - y0) * scale + shift
    left = (ICON_SIZE - width) / 2 - x0 * scale
    baseline = (ICON_SIZE - height) / 2 + y1 * scale
    outline = glyph_path(glyphs, name, scale, left, baseline)
    svg = (
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {ICON_SIZE} {ICON_SIZE}">'
        '<defs><radialGradient id="g" cx="0.5" cy="0.42" r="0.75">'
        '<stop offset="0" stop-color="#1d1c1f"/><stop offset="1" stop-color="#0a0a0b"/>'
        '</radialGradient></defs>'
        f'<rect width="{ICON_SIZE}" height="{ICON_SIZE}" fill="url(#g)"/>'
        f'<path d="{outline}" fill="{ACCENT}" transform="translate({number(shift)} {number(shift)})"/>'
        f'<path d="{outline}" fill="{OFF_WHITE}"/>'
        "</svg>"
    )
    write_png_rgb(path, ICON_SIZE, ICON_SIZE, rasterise_svg(svg, ICON_SIZE, "#0a0a0b"))
    images = [(size, png_rgb(size, size, rasterise_svg(svg, size, "#0a0a0b")))
              for size in ICO_SIZES if size != ICON_SIZE]
    write_ico(ico_path, images + [(ICON_SIZE, Path(path).read_bytes())])


# ---------------------------------------------------------------------------------------
# Backdrop: a moonlit mountain valley with a lit hill town, painted in plain Python
# ---------------------------------------------------------------------------------------

def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


class Noise1D:
    """Smooth seeded value noise summed over octaves; returns roughly -1..1."""

    def __init__(self, seed, octaves=6):
        rng = random.Random(seed)
        self.octaves = octaves
        self.table = [rng.uniform(-1, 1) for _ in range(4096)]

    def value(self, x):
        i = math.floor(x)
        t = x - i
        t = t * t * (3 - 2 * t)
        a, b = self.table[i & 4095], self.table[(i + 1) & 4095]
        return a + (b - a) * t

    def fbm(self, x):
        total, amplitude, norm = 0.0, 1.0, 0.0
        for _ in range(self.octaves):
            total += amplitude * self.value(x)
            norm += amplitude
            x, amplitude = x * 2.03, amplitude * 0.5
        return total / norm


def ridge_line(seed, width, base, height, period, sharp=0.0):
    """Returns the y of a mountain ridge for every column; sharp > 0 gives peaked crests."""
    noise = Noise1D(seed)
    line = []
    for x in range(width):
        n = noise.fbm(x / period)
        if sharp:
            n = (1 - sharp) * n + sharp * (1 - 2 * abs(noise.fbm(x / period * 0.5 + 17.3)))
        line.append(base - height * n)
    return line


def add_town(terrain, rng, centre):
    """Returns the skyline of a hill town with towers over the terrain, and its lit windows
    as (x, y, width, height, strength)."""
    skyline, windows = list(terrain), []
    x = centre - 190
    while x < centre + 190:
        w = rng.randint(14, 30)
        base = terrain[x + w // 2] + 6
        rise = 22 + 46 * math.exp(-((x + w / 2 - centre) / 110) ** 2) + rng.uniform(-6, 12)
        tower = rng.random() < 0.12
        add_building(skyline, windows, rng, x, w, base, rise * (1.9 if tower else 1), tower)
        x += w - rng.randint(0, 3)
    add_building(skyline, windows, rng, centre - 15, 30, terrain[centre] + 6, 150, True)
    return skyline, windows


def add_building(skyline, windows, rng, x, w, base, rise, tower):
    top = base - rise
    roof = w * (1.1 if tower else 0.4) if rng.random() < 0.7 or tower else 0
    for px in range(x, x + w):
        peak = top - roof * (1 - abs((px - x - w / 2 + 0.5) / (w / 2)))
        skyline[px] = min(skyline[px], peak)
    for wy in range(int(top) + 5, int(base) - 8, 11):
        for wx in range(x + 3, x + w - 5, 8):
            if rng.random() < 0.22:
                windows.append((wx, wy, 3, 5, rng.uniform(0.45, 1.0)))


def fir_width(s, half):
    """Half-width of a fir at s (0 at the tip, 1 at the foot): tiers of drooping boughs."""
    tiers = 3 + 5 * s
    return half * s * (0.62 + 0.38 * (tiers - math.floor(tiers)))


def add_trees(skyline, terrain, rng, ranges):
    """Lines stretches of the terrain with dark firs, drawn into the skyline."""
    for start, end in ranges:
        x = float(start)
        while x < end:
            h = rng.uniform(45, 110)
            half = h * rng.uniform(0.17, 0.23)
            foot = terrain[min(len(terrain) - 1, int(x))] + 8
            tip = foot - h
            for step in range(int(h)):
                reach = fir_width(step / h, half)
                for px in range(int(x - reach), int(x + reach) + 1):
                    if 0 <= px < len(skyline):
                        skyline[px] = min(skyline[px], tip + step)
            x += rng.uniform(5, 18)


def make_stars(rng, width, horizon):
    """Returns [(x, y, brightness, tint)] with most stars faint and a few bright."""
    stars = []
    for _ in range(1700):
        x = rng.uniform(0, width)
        y = horizon * rng.random() ** 1.25
        brightness = 0.08 + 0.92 * rng.random() ** 7
        tint = rng.choice(((1.0, 0.95, 0.85), (0.85, 0.9, 1.0), (1.0, 1.0, 1.0)))
        stars.append((x, y, brightness, tint))
    # The galaxy's band rises from behind the mountains, crowded with faint stars.
    for _ in range(3200):
        t = rng.random()
        x, y = band_point(t)
        offset = rng.gauss(0, 70)
        stars.append((x + offset * BAND_ACROSS[0], y + offset * BAND_ACROSS[1],
                      0.05 + 0.3 * rng.random() ** 4, (0.9, 0.92, 1.0)))
    return stars


BAND_START, BAND_END = (1180, 700), (380, -60)
BAND_ACROSS = (0.689, -0.725)  # unit vector square to the band


def band_point(t):
    return (BAND_START[0] + (BAND_END[0] - BAND_START[0]) * t,
            BAND_START[1] + (BAND_END[1] - BAND_START[1]) * t)


class Band:
    """The galaxy's diffuse glow: a soft streak with a patchy, noisy brightness."""

    def __init__(self, seed):
        dx, dy = BAND_END[0] - BAND_START[0], BAND_END[1] - BAND_START[1]
        self.length = math.hypot(dx, dy)
        self.ux, self.uy = dx / self.length, dy / self.length
        self.along, self.across = Noise1D(seed), Noise1D(seed + 1)

    def light(self, x, y):
        rx, ry = x - BAND_START[0], y - BAND_START[1]
        t = rx * self.ux + ry * self.uy
        d = rx * -self.uy + ry * self.ux
        d -= 30 * self.across.fbm(t / 300)
        patches = 0.55 + 0.45 * self.along.fbm(t / 90 + d / 140)
        return 30 * patches * math.exp(-(d / 110) ** 2) * clamp(t / 200) * clamp(1 - t / self.length)


def splat_stars(stars, width, height, moon, horizon):
    """Renders the stars into a float RGB light buffer."""
    light = [0.0] * (width * height * 3)
    mx, my = moon
    for x, y, b, tint in stars:
        d2 = (x - mx) ** 2 + (y - my) ** 2
        b *= clamp(1 - y / horizon) ** 0.6 * d2 / (d2 + 160.0 ** 2)  # lost in haze and moonlight
        sigma = 0.55 + 0.75 * b
        reach = 1 if b < 0.5 else 3
        for py in range(int(y) - reach, int(y) + reach + 1):
            for px in range(int(x) - reach, int(x) + reach + 1):
                if 0 <= px < width and 0 <= py < height:
                    r2 = (px + 0.5 - x) ** 2 + (py + 0.5 - y) ** 2
                    v = b * 255 * math.exp(-r2 / (2 * sigma * sigma))
                    i = (py * width + px) * 3
                    light[i] += v * tint[0]
                    light[i + 1] += v * tint[1]
                    light[i + 2] += v * tint[2]
    return light


class Moon:
    """A full moon with darker seas on its face and a wide scattered glow."""

    def __init__(self, centre, radius, seed):
        self.x, self.y = centre
        self.r = radius
        rng = random.Random(seed)
        self.spots = [(rng.uniform(-0.7, 0.7), rng.uniform(-0.7, 0.7), rng.uniform(0.15, 0.45))
                      for _ in range(9)]

    def glow(self, x, y):
        """Scattered moonlight around the disc, as added light."""
        d2 = (x - self.x) ** 2 + (y - self.y) ** 2
        return 70 / (1 + d2 / 90.0 ** 2) + 26 / (1 + d2 / 380.0 ** 2)

    def disc(self, x, y):
        """Returns (coverage, colour) of the disc at a pixel."""
        dx, dy = (x - self.x) / self.r, (y - self.y) / self.r
        d = math.sqrt(dx * dx + dy * dy)
        coverage = clamp((1 - d) * self.r + 0.5)
        if coverage == 0:
            return 0.0, None
        shade = 0.82 + 0.18 * math.sqrt(max(0.0, 1 - d * d))
        for sx, sy, sr in self.spots:
            shade -= 0.09 * clamp(1 - ((dx - sx) ** 2 + (dy - sy) ** 2) / (sr * sr))
        return coverage, (246 * shade, 240 * shade, 224 * shade)


SKY_TOP = (3, 5, 12)
SKY_MID = (9, 14, 32)
SKY_LOW = (26, 32, 60)
WARM = (150, 62, 28)

# Far to near: (colour at the crest, haze colour it fades into towards its foot, haze depth)
LAYERS = [
    ((58, 66, 100), (76, 80, 110), 160),
    ((36, 44, 74), (60, 62, 92), 140),
    ((20, 25, 45), (46, 46, 72), 120),
    ((10, 13, 25), (40, 33, 46), 150),
    ((3, 4, 9), (7, 8, 14), 400),
]


def sky_colour(y, horizon):
    t = clamp(y / horizon)
    if t < 0.55:
        return mix(SKY_TOP, SKY_MID, t / 0.55)
    return mix(SKY_MID, SKY_LOW, ((t - 0.55) / 0.45) ** 1.6)


class Layer:
    """One silhouette: its skyline (buildings and trees included) and the bare terrain
    under it that its valley haze is measured from."""

    def __init__(self, terrain, skyline, style):
        self.terrain, self.skyline = terrain, skyline
        self.crest, self.haze, self.haze_depth = style


def make_layers(width, rng, town_x):
    peaks = ridge_line(11, width, 585, 170, 330, sharp=0.85)
    far = ridge_line(53, width, 650, 90, 280, sharp=0.7)
    middle = ridge_line(23, width, 720, 60, 240, sharp=0.5)
    hill = [y - 80 * math.exp(-((x - town_x) / 230) ** 2)
            for x, y in enumerate(ridge_line(37, width, 800, 40, 380))]
    # The foreground rises at both sides so the valley frames the town.
    near = [y - 170 * (abs(x - width * 0.55) / (width * 0.55)) ** 2.2
            for x, y in enumerate(ridge_line(41, width, 965, 35, 240))]
    town, windows = add_town(hill, rng, town_x)
    trees = list(near)
    add_trees(trees, near, rng, [(0, 470), (1540, width)])
    terrains = [(peaks, peaks), (far, far), (middle, middle), (hill, town), (near, trees)]
    layers = [Layer(terrain, skyline, style) for (terrain, skyline), style in zip(terrains, LAYERS)]
    return layers, windows


def paint_pixel(x, y, sky, warm, moon, band, layers):
    coverage, disc = moon.disc(x, y)
    glow = moon.glow(x, y) + (band.light(x, y) if y < layers[0].skyline[x] else 0)
    colour = (sky[0] + glow * 0.55 + warm * WARM[0],
              sky[1] + glow * 0.62 + warm * WARM[1],
              sky[2] + glow * 0.80 + warm * WARM[2])
    if coverage:
        colour = mix(colour, disc, coverage)
    for layer in layers:
        cover = clamp(y - layer.skyline[x] + 0.5)
        if not cover:
            continue
        depth = max(0.0, y - layer.terrain[x])
        shade = mix(layer.crest, layer.haze, clamp(depth / layer.haze_depth) ** 1.5)
        lit = glow * 0.05  # the moon's haze lies over the near hills too
        colour = mix(colour, (shade[0] + lit + warm * 22, shade[1] + lit * 1.05 + warm * 9,
                              shade[2] + lit * 1.3 + warm * 3), cover)
    return colour


def render_backdrop(width, height):
    rng = random.Random(1979)
    horizon, town_x = 800, 1230
    moon = Moon((1500, 245), 44, 7)
    layers, windows = make_layers(width, rng, town_x)
    light = splat_stars(make_stars(rng, width, horizon), width, height, (moon.x, moon.y), horizon)
    grain = random.Random(5)
    band = Band(71)
    warm_x = [math.exp(-((x - town_x) / 520) ** 2) for x in range(width)]
    pixels = bytearray(width * height * 3)
    for y in range(height):
        sky = sky_colour(y, horizon)
        warm_row = 0.7 * math.exp(-((y - 690) / 170) ** 2)
        vignette_y = ((y - height * 0.5) / (height * 0.5)) ** 2
        for x in range(width):
            r, g, b = paint_pixel(x, y, sky, warm_x[x] * warm_row, moon, band, layers)
            i = (y * width + x) * 3
            starlight = y < layers[0].skyline[x]
            vignette = 1 - 0.28 * (((x - width * 0.5) / (width * 0.5)) ** 2 * 0.6 + vignette_y * 0.4)
            noise = grain.random() * 3.2 - 1.6
            for c, v in enumerate((r, g, b)):
                v = (v + (light[i + c] if starlight else 0)) * vignette + noise
                pixels[i + c] = int(clamp(v, 0, 255) + 0.5) if v < 254.5 else 255
    paint_windows(pixels, width, windows, layers[3].skyline)
    return pixels


def paint_windows(pixels, width, windows, ridge):
    """Lights the town's windows, each with a small warm halo."""
    for wx, wy, ww, wh, strength in windows:
        for py in range(wy - 3, wy + wh + 3):
            for px in range(wx - 3, wx + ww + 3):
                if py < ridge[px] + 3:
                    continue
                inside = wx <= px < wx + ww and wy <= py < wy + wh
                k = strength if inside else strength * 0.12
                i = (py * width + px) * 3
                for c, v in enumerate((255, 178, 92)):
                    pixels[i + c] = min(255, int(pixels[i + c] + v * k))


def make_backdrop(path):
    width, height = BACKDROP_SIZE
    pixels = render_backdrop(width, height)
    ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels)
    subprocess.run(["convert", "ppm:-", "-strip", "-sampling-factor", "2x2,1x1,1x1",
                    "-interlace", "none", "-quality", str(BACKDROP_QUALITY), f"jpg:{path}"],
                   input=ppm, check=True)


def main():
    only = set(sys.argv[1:]) or {"logo", "icon", "backdrop"}
    glyphs, cmap, cap_height = load_font()
    if "logo" in only:
        (ASSETS / "logo.svg").write_text(make_logo(glyphs, cmap, cap_height))
    if "icon" in only:
        make_icon(glyphs, cmap, cap_height, ASSETS / "icon.png", ASSETS / "icon.ico")
    if "backdrop" in only:
        make_backdrop(ASSETS / "backdrop.jpg")


if __name__ == "__main__":
    main()
