#!/usr/bin/env python3
"""Draws the delivery truck's pictures (level 5) into assets/res/Truck with ImageMagick's
`convert`: the plain truck, its 12 bodies, 12 tyre pairs (front and "B" rear) and 12 lights, each
with its thumbnail, and the tools, spots, tabs and hint hand of the level. Run it again after
changing a shape; the pictures are committed, so the game itself never needs ImageMagick."""
import math
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "res", "Truck")
FONT = "DejaVu-Sans-Bold"

COLOURS = ["#e53935", "#fb8c00", "#fdd835", "#43a047", "#00897b", "#1e88e5",
           "#3949ab", "#8e24aa", "#ec407a", "#8d6e63", "#7cb342", "#4fc3f7"]
LAMPS = ["#fff176", "#ffffff", "#ffb74d", "#ef5350", "#64b5f6", "#81c784",
         "#f48fb1", "#ce93d8", "#80deea", "#dce775", "#ffd54f", "#ff8a65"]


def shade(colour, factor):
    r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return "#%02x%02x%02x" % tuple(max(0, min(255, int(c * factor))) for c in (r, g, b))


def draw(path, width, height, commands, extra=()):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    args = ["convert", "-size", "%dx%d" % (width, height), "xc:none"]
    for fill, stroke, width_, primitive in commands:
        args += ["-fill", fill, "-stroke", stroke, "-strokewidth", str(width_), "-draw", primitive]
    args += list(extra) + ["-define", "png:exclude-chunks=date,time", "PNG32:" + path]
    subprocess.run(args, check=True)


def star(cx, cy, outer, inner, points=5, turn=-90):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180 / points)
        pts.append("%.1f,%.1f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return "polygon " + " ".join(pts)


def heart(cx, cy, s):
    return [("circle %d,%d %d,%d" % (cx - s / 2, cy, cx, cy)),
            ("circle %d,%d %d,%d" % (cx + s / 2, cy, cx + s, cy)),
            ("polygon %d,%d %d,%d %d,%d" % (cx - s, cy + s / 5, cx + s, cy + s / 5, cx, cy + s * 1.3))]


# --- the truck body: a cargo box, the cab with its window, the chassis and two wheel arches ---
def body_pattern(item, colour):
    light, dark = shade(colour, 1.35), shade(colour, 0.7)
    kind = item % 6
    out = []
    if kind == 0:  # a band with a thin line under it
        out += [(light, "none", 0, "rectangle 8,110 314,134"), (dark, "none", 0, "rectangle 8,140 314,146")]
    elif kind == 1:  # dots
        for row in range(3):
            for col in range(6):
                x, y = 30 + col * 48 + (row % 2) * 24, 40 + row * 50
                out.append((light, "none", 0, "circle %d,%d %d,%d" % (x, y, x + 10, y)))
    elif kind == 2:  # a chequered band
        for col in range(12):
            for row in range(2):
                if (col + row) % 2 == 0:
                    x, y = 17 + col * 24, 100 + row * 24
                    out.append(("#ffffff", "none", 0, "rectangle %d,%d %d,%d" % (x, y, x + 23, y + 23)))
    elif kind == 3:  # waves
        for base in (70, 130):
            pts = " ".join("%d,%d" % (x, base + 12 * math.sin(x / 22.0)) for x in range(10, 316, 6))
            out.append(("none", light, 10, "polyline " + pts))
    elif kind == 4:  # stars
        for x, y in ((60, 60), (160, 110), (260, 60), (90, 150), (230, 155)):
            out.append(("#fff59d", dark, 2, star(x, y, 24, 10)))
    else:  # hearts
        for x, y in ((70, 70), (170, 120), (270, 70), (120, 140), (230, 150)):
            out += [("#ffffff", "none", 0, p) for p in heart(x, y - 10, 14)]
    return out


def truck_body(path, colour, pattern):
    dark = shade(colour, 0.65)
    cab = shade(colour, 0.85)
    cmds = [
        ("#4a4a4a", "none", 0, "roundrectangle 0,186 458,214 8,8"),  # chassis
        (colour, dark, 4, "roundrectangle 4,4 318,194 16,16"),  # cargo box
    ]
    cmds += pattern
    cmds += [
        (cab, dark, 4, "path 'M 324,194 L 324,58 L 392,58 Q 420,58 434,84 L 454,130 L 456,194 Z'"),
        ("#c9ecff", "#37474f", 3, "polygon 338,74 390,74 424,126 338,126"),  # window
        ("none", dark, 3, "line 334,134 334,188"),  # door
        (dark, "none", 0, "roundrectangle 344,142 362,148 3,3"),  # handle
        ("#9e9e9e", "#616161", 2, "roundrectangle 430,168 458,190 5,5"),  # bumper
        ("#2e2e2e", "none", 0, "circle 100,218 100,164"),  # wheel arches
        ("#2e2e2e", "none", 0, "circle 370,218 370,164"),
    ]
    draw(path, 460, 230, cmds)


# --- a tyre: black rubber, tread marks, a coloured rim with spokes; "B" is the rear one, turned ---
def tyre(path, rim, spokes, turn):
    cmds = [("#212121", "#000000", 2, "circle 48,48 48,3"),
            ("none", "#424242", 4, "circle 48,48 48,10"),
            (rim, shade(rim, 0.6), 3, "circle 48,48 48,20")]
    for i in range(spokes):
        a = math.radians(turn + i * 360.0 / spokes)
        cmds.append(("none", "#ffffff", 5, "line 48,48 %.1f,%.1f" % (48 + 25 * math.cos(a), 48 + 25 * math.sin(a))))
    cmds.append(("#eeeeee", "#757575", 2, "circle 48,48 48,39"))
    draw(path, 96, 96, cmds)


# --- a headlight: a dark housing and a lamp of its own shape and colour ---
def lamp(path, colour, kind):
    glow = shade(colour, 0.75)
    shapes = {
        0: "circle 20,26 20,10",
        1: "roundrectangle 6,10 34,42 6,6",
        2: star(20, 26, 17, 8),
        3: "ellipse 20,26 14,18 0,360",
        4: "polygon 20,8 36,26 20,44 4,26",
        5: "roundrectangle 8,6 32,46 12,12",
    }
    cmds = [("#424242", "#212121", 2, "roundrectangle 1,1 39,51 8,8"),
            (colour, glow, 3, shapes[kind % 6]),
            ("#ffffff", "none", 0, "circle 15,20 15,16")]
    draw(path, 40, 52, cmds)


def thumbnail(source, path, fit):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", "84x84", "xc:none",
                    "-fill", "#ffffff", "-stroke", "#c8b49a", "-strokewidth", "3",
                    "-draw", "roundrectangle 2,2 81,81 14,14",
                    "(", source, "-resize", fit, ")", "-gravity", "center", "-composite",
                    "-define", "png:exclude-chunks=date,time", "PNG32:" + path], check=True)


def blob(path, colour, seed):
    edge = shade(colour, 0.8)
    cmds = [(colour, "none", 0, "ellipse 45,35 34,24 0,360")]
    for i in range(7):
        a = math.radians(seed * 37 + i * 51)
        x, y = 45 + 28 * math.cos(a), 35 + 20 * math.sin(a)
        r = 10 + (i * seed) % 7
        cmds.append((edge if i % 2 else colour, "none", 0, "circle %.1f,%.1f %.1f,%.1f" % (x, y, x + r, y)))
    draw(path, 90, 70, cmds)


def text(path, width, height, fill, stroke, label, size, colour="#ffffff"):
    draw(path, width, height, [(fill, stroke, 3, "roundrectangle 2,2 %d,%d 12,12" % (width - 3, height - 3))],
         extra=["-font", FONT, "-pointsize", str(size), "-fill", colour, "-stroke", "none",
                "-gravity", "center", "-annotate", "+0+0", label])


def tools():
    # The shop sign the first tool puts on the roof, its button, the towel, the duster.
    text(os.path.join(ROOT, "sign.png"), 200, 56, "#f06292", "#ad1457", "ATELIER", 30)
    text(os.path.join(ROOT, "signSmall.png"), 100, 34, "#f06292", "#ad1457", "ATELIER", 15)
    draw(os.path.join(ROOT, "towel.png"), 110, 90, [
        ("#4fc3f7", "#0277bd", 3, "roundrectangle 4,8 106,82 10,10"),
        ("#ffffff", "none", 0, "rectangle 6,22 104,30"),
        ("#ffffff", "none", 0, "rectangle 6,60 104,68"),
        ("#81d4fa", "#0277bd", 2, "roundrectangle 4,4 106,16 6,6")])
    duster = [("#8d6e63", "#4e342e", 2, "roundrectangle 50,52 60,98 4,4")]
    for i, c in enumerate(["#f48fb1", "#ce93d8", "#fff59d", "#80deea", "#f48fb1", "#ce93d8"]):
        a = math.radians(200 + i * 28)
        x, y = 55 + 30 * math.cos(a), 42 + 26 * math.sin(a)
        duster.append((c, "none", 0, "ellipse %.1f,%.1f 22,14 0,360" % (x, y)))
    duster.append(("#fff59d", "none", 0, "ellipse 55,40 26,20 0,360"))
    draw(os.path.join(ROOT, "duster.png"), 110, 100, duster)
    for name, inner in (("btnSign", "signSmall.png"), ("btnTowel", "towel.png"), ("btnDuster", "duster.png")):
        button(os.path.join(ROOT, name + ".png"), os.path.join(ROOT, inner), "#fff3e0")


def button(path, inner, fill, size="84x84"):
    subprocess.run(["convert", "-size", "110x100", "xc:none",
                    "-fill", fill, "-stroke", "#ff9800", "-strokewidth", "4",
                    "-draw", "roundrectangle 3,3 106,96 20,20",
                    "(", inner, "-resize", size, ")", "-gravity", "center", "-composite",
                    "-define", "png:exclude-chunks=date,time", "PNG32:" + path], check=True)


def chrome():
    # Tabs show what they dress; "tick" is a green check; the arrows page the picker.
    button(os.path.join(ROOT, "tabTyres.png"), os.path.join(ROOT, "item0", "3.png"), "#fffde7", "64x64")
    button(os.path.join(ROOT, "tabLights.png"), os.path.join(ROOT, "item1", "0.png"), "#fffde7", "64x64")
    button(os.path.join(ROOT, "tabBody.png"), os.path.join(ROOT, "item2", "5.png"), "#fffde7", "92x92")
    draw(os.path.join(ROOT, "tick.png"), 90, 90, [
        ("#43a047", "#1b5e20", 4, "circle 45,45 45,4"),
        ("none", "#ffffff", 12, "polyline 22,46 38,62 68,28")])
    draw(os.path.join(ROOT, "up.png"), 40, 60, [("#ff9800", "#e65100", 3, "polygon 6,4 36,30 6,56")])
    draw(os.path.join(ROOT, "down.png"), 40, 60, [("#ff9800", "#e65100", 3, "polygon 34,4 4,30 34,56")])
    draw(os.path.join(ROOT, "hand.png"), 60, 80, [
        ("#ffe0bd", "#8d5524", 3, "roundrectangle 22,2 36,44 7,7"),
        ("#ffe0bd", "#8d5524", 3, "roundrectangle 8,34 52,76 14,14"),
        ("none", "#8d5524", 2, "line 22,46 22,56"),
        ("none", "#8d5524", 2, "line 36,46 36,56")])
    draw(os.path.join(ROOT, "marker.png"), 34, 34, [("#fff176", "#f9a825", 2, star(17, 18, 16, 7))])


def main():
    if subprocess.run(["convert", "-version"], capture_output=True).returncode != 0:
        sys.exit("draw-truck-pictures: needs ImageMagick's convert")
    truck_body(os.path.join(ROOT, "car.png"), "#e0e0e0", [])
    tyre(os.path.join(ROOT, "tire.png"), "#9e9e9e", 5, -90)
    lamp(os.path.join(ROOT, "lights.png"), "#bdbdbd", 0)
    for n in range(12):
        body = os.path.join(ROOT, "item2", "%d.png" % n)
        truck_body(body, COLOURS[n], body_pattern(n, COLOURS[n]))
        thumbnail(body, os.path.join(ROOT, "item2", "small", "%d.png" % n), "78x78")
        rim, spokes = COLOURS[(n * 5) % 12], 3 + n % 4
        front = os.path.join(ROOT, "item0", "%d.png" % n)
        tyre(front, rim, spokes, -90)
        tyre(os.path.join(ROOT, "item0", "%dB.png" % n), rim, spokes, -90 + 180.0 / spokes)
        thumbnail(front, os.path.join(ROOT, "item0", "small", "%d.png" % n), "72x72")
        light = os.path.join(ROOT, "item1", "%d.png" % n)
        lamp(light, LAMPS[n], n)
        thumbnail(light, os.path.join(ROOT, "item1", "small", "%d.png" % n), "70x70")
    blob(os.path.join(ROOT, "mud.png"), "#7b4a25", 1)
    blob(os.path.join(ROOT, "dust.png"), "#a8a39a", 3)
    tools()
    chrome()


if __name__ == "__main__":
    main()
