"""The cars' bodies, worked out from a few measures per car: one lofted shell
from nose to tail (bumpers, bonnet, windscreen, roof, rear window and boot
as one surface, wheel arches cut round the wheels), the lights, grille and
mirrors set into it, and the cabin the driver's seat looks out over.

Car space: +z forward, +y up, +x right, the body centred on the origin along
z; the wheels touch the road at GROUND when the car stands on its springs.
Used by make_cars.py; standard library only."""

import math

# Where the tyres meet the road, in car space, with the car at rest on its
# springs (the wheel models hang at their radius; the springs lift the body
# off them by about this much).
GROUND = 0.10

# The shell's columns, from the bottom of the mirror plane round the +x side
# to the top of it.
FLOOR, WELL_IN, WELL_TOP, LIP, SILL, SIDE, SHOULDER, BELT, GLASS_TOP, ROOF_EDGE, CROWN, TOP = range(12)
COLUMNS = 12


def r3(v):
    return [round(float(x), 3) for x in v]


def lerp(a, b, t):
    return a + (b - a) * t


def smooth(e0, e1, x):
    if e1 == e0:
        return 0.0 if x < e0 else 1.0
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


# Per kind: proportions of the body in metres (heights above the road, z
# measured from the front or the back) and the look. belt: window line;
# bonnet: the bonnet's front edge; cowl: the windscreen's foot; ws: the
# windscreen's foot behind the front axle and its rake (degrees from level);
# roof_end: where the roof meets the rear glass, from the back; deck: the
# rear glass's foot from the back; tail: the boot lid or tailgate top at the
# back; tumble: how far the glasshouse leans in; round: how round the
# section is (0 boxy .. 1); crown: the roof's rise across; setback: how far
# the face above the bumper sits behind it; bumper: its top; trim: bumpers
# and sills in black plastic; pillars: (from, to) spans of the side glass in
# paint, from the back; spokes: the rims'.
SHAPES = {
    "hatchback": dict(sill=0.17, belt=0.84, bonnet=0.60, cowl=0.80, ws=0.38, rake=30, roof_end=0.42, deck=0.10,
                      tail=0.82, tumble=0.13, round=0.8, crown=0.05, setback=0.04, bumper=0.42, trim=False,
                      pillars=[(1.32, 1.42)], spokes=4, tyre_w=0.20),
    "saloon": dict(sill=0.15, belt=0.80, bonnet=0.58, cowl=0.76, ws=0.60, rake=27, roof_end=1.25, deck=0.85,
                   tail=0.83, tumble=0.14, round=0.75, crown=0.05, setback=0.045, bumper=0.40, trim=False,
                   pillars=[(1.95, 2.05)], spokes=5, tyre_w=0.22),
    "estate": dict(sill=0.15, belt=0.82, bonnet=0.60, cowl=0.78, ws=0.55, rake=29, roof_end=0.22, deck=0.08,
                   tail=0.84, tumble=0.11, round=0.7, crown=0.04, setback=0.04, bumper=0.42, trim=False,
                   pillars=[(1.92, 2.02), (0.75, 0.85)], spokes=6, tyre_w=0.22),
    "pickup": dict(sill=0.30, belt=1.04, bonnet=0.92, cowl=1.04, ws=0.50, rake=40, cab=1.15, bed_floor=0.78,
                   rail=1.02, tail=1.02, tumble=0.08, round=0.45, crown=0.03, setback=0.02, bumper=0.62,
                   trim=True, pillars=[], spokes=6, tyre_w=0.26),
    "suv": dict(sill=0.26, belt=1.00, bonnet=0.84, cowl=0.98, ws=0.48, rake=33, roof_end=0.22, deck=0.10,
                tail=1.00, tumble=0.10, round=0.55, crown=0.03, setback=0.035, bumper=0.56, trim=True,
                pillars=[(1.82, 1.92)], spokes=5, tyre_w=0.26, rails=True),
    "van": dict(sill=0.22, belt=0.98, bonnet=0.86, cowl=1.02, ws=-0.40, rake=42, roof_end=0.06, deck=0.04,
                tail=1.85, tumble=0.05, round=0.4, crown=0.03, setback=0.02, bumper=0.50, trim=True,
                pillars=[], side_glass=(3.35, None), spokes=0, tyre_w=0.24),
    # Low and long-nosed: their wings rise in humps over the wheels and the
    # seats sit a little nearer the middle to look between them.
    "coupe": dict(sill=0.12, belt=0.72, bonnet=0.42, cowl=0.66, ws=0.80, rake=27, roof_end=1.25, deck=0.55,
                  tail=0.80, tumble=0.17, round=0.9, crown=0.04, setback=0.02, bumper=0.30, trim=False,
                  pillars=[], spokes=10, tyre_w=0.25, spoiler=True, humps=True, seat_x=0.26),
    "muscle": dict(sill=0.14, belt=0.70, bonnet=0.54, cowl=0.70, ws=0.95, rake=26, roof_end=1.40, deck=0.62,
                   tail=0.80, tumble=0.15, round=0.6, crown=0.03, setback=0.035, bumper=0.34, trim=False,
                   pillars=[], spokes=5, tyre_w=0.26, scoop=True, humps=True, seat_x=0.3),
    "taxi": dict(sill=0.15, belt=0.82, bonnet=0.60, cowl=0.78, ws=0.58, rake=28, roof_end=1.25, deck=0.85,
                 tail=0.84, tumble=0.14, round=0.7, crown=0.05, setback=0.045, bumper=0.42, trim=False,
                 pillars=[(1.92, 2.02)], spokes=7, tyre_w=0.22),
    "offroader": dict(sill=0.34, belt=1.06, bonnet=1.00, cowl=1.04, ws=0.40, rake=58, roof_end=0.12, deck=0.06,
                      tail=1.06, tumble=0.04, round=0.2, crown=0.02, setback=0.02, bumper=0.64, trim=True,
                      pillars=[(1.52, 1.62), (0.55, 0.65)], spokes=6, tyre_w=0.28),
}


class Shape:
    """One car's measures in car space, and its shell section at any z."""

    def __init__(self, c):
        self.c = c
        s = SHAPES[c["kind"]]
        self.s = s
        self.kind = c["kind"]
        L, W = c["length"], c["width"]
        self.L, self.W, self.H = L, W, c["height"]
        z0 = c.get("z", 0.0)
        self.zf, self.zr = z0 + L / 2, z0 - L / 2
        self.r = c["wheel"]
        self.axles = (c["wheelbase"] / 2, -c["wheelbase"] / 2)
        self.g = c.get("ground", GROUND)
        self.lod = c.get("lod", 0)
        self.yc = self.r + self.g
        self.arch_r = self.r + 0.07
        self.tyre_w = s["tyre_w"]
        # The arches reach over the tyres: flared where the track is wider
        # than the body.
        self.flare = max(0.0, c["track"] / 2 + self.tyre_w / 2 + 0.02 - W / 2)
        g = self.g
        self.sill = g + s["sill"]
        self.belt = g + s["belt"]
        self.bonnet = g + s["bonnet"]
        self.cowl = g + s["cowl"]
        self.bumper_top = g + s["bumper"]
        self.tail_top = g + s["tail"]
        self.top = self.H
        # Windscreen: its foot behind the front axle, its top where the rake
        # meets the roof line.
        self.z_ws0 = self.axles[0] - s["ws"]
        self.roof_front = self.top - s["crown"] - 0.03
        self.z_ws1 = self.z_ws0 - (self.roof_front - self.cowl) / math.tan(math.radians(s["rake"]))
        if self.kind == "pickup":
            self.z_cab = self.z_ws1 - s["cab"]
            self.z_re = self.z_cab
            self.z_dk = self.z_cab
        else:
            self.z_re = self.zr + s["roof_end"]
            self.z_dk = self.zr + s["deck"]
        self.half_roof = W / 2 - s["tumble"] - 0.05

    # -- lines along the car

    def half_width(self, z):
        """The body side's half width at z, flared over the wheels."""
        w = self.W / 2
        for za in self.axles:
            w += self.flare * (1 - smooth(self.arch_r, self.arch_r + 0.35, abs(z - za)))
        return w

    def arch_height(self, z, open_edge):
        """The top of the wheel well's opening at z, or None outside it."""
        for za in self.axles:
            dz = abs(z - za)
            if dz < self.arch_r - 1e-6 or (open_edge and dz <= self.arch_r + 1e-6):
                return self.yc + math.sqrt(max(self.arch_r ** 2 - dz ** 2, 0.0))
        return None

    def end_shrink(self, z):
        """How much the section closes in at the nose and tail (0 full .. 1 at the very end)."""
        d = min(self.zf - z, z - self.zr)
        return 1 - smooth(0.0, 0.30, d)

    def upper_line(self, z, tag=None):
        """The glasshouse at z: (glass top, roof edge, crown, top, cabin), the
        last false on the bonnet or boot, where the heights are the lid's;
        None behind a pickup's cab."""
        s = self.s
        crown = s["crown"]
        if self.kind == "pickup" and (tag == "bed" or z < self.z_cab - 1e-6):
            return None
        if z > self.z_ws0 + 1e-6:
            # The bonnet, falling to its front edge and rounding over the nose.
            t = (z - self.z_ws0) / max(self.zf - self.z_ws0, 1e-3)
            y = lerp(self.cowl, self.bonnet, t ** 1.2) - 0.05 * smooth(0.8, 1.0, t)
            return (y, y, y + crown * 0.3, y + crown * 0.4, False)
        if z >= self.z_ws1:
            t = (self.z_ws0 - z) / max(self.z_ws0 - self.z_ws1, 1e-3)
            # The windscreen bows out a little.
            bow = 0.025 * math.sin(math.pi * t)
            edge = lerp(self.cowl, self.roof_front, t) + bow
            return (lerp(self.belt, self.roof_front - 0.05, t), edge, edge + crown * lerp(0.55, 0.85, t),
                    edge + crown * lerp(0.8, 1.0, t), True)
        if z >= self.z_re:
            # The roof, rising a touch behind the windscreen.
            t = (self.z_ws1 - z) / max(self.z_ws1 - self.z_re, 1e-3)
            y = self.roof_front + 0.025 * math.sin(math.pi * min(t * 1.6, 1.0) / 2)
            return (y - 0.05, y, y + crown * 0.85, y + crown, True)
        if z >= self.z_dk:
            # Rear glass, from the roof down to the boot lid or tailgate.
            t = (self.z_re - z) / max(self.z_re - self.z_dk, 1e-3)
            y0 = self.roof_front + 0.025
            y = lerp(y0, self.tail_top, t ** (0.75 if self.kind in ("coupe", "muscle") else 1.0))
            c = crown * (1 - t)
            return (max(y - 0.05, self.belt), y, y + c * 0.85, y + c + 0.002 * (1 - t), y - 0.05 > self.belt)
        # The boot lid or tailgate top, rounding down over the tail.
        t = (self.z_dk - z) / max(self.z_dk - self.zr, 1e-3)
        y = self.tail_top - 0.05 * smooth(0.7, 1.0, t)
        return (y, y, y + 0.012, y + 0.018, False)

    # -- the section

    def section(self, z, tag=None):
        """The 12 points of the shell's section at z (x, y, z), +x side."""
        s = self.s
        k = self.end_shrink(z)
        hw = self.half_width(z)
        rnd = s["round"]
        sill, belt = self.sill, self.belt
        # At the very ends the section closes in and the lower corners round off.
        side = hw - 0.10 * k ** 1.5 * (0.6 + 0.4 * rnd)
        floor = sill + 0.02 + 0.03 * k
        # Where the wings hump over the wheels the wells stop at the humps.
        cover = self.c["track"] / 2 - self.tyre_w / 2 - 0.01
        x_in = self.c["track"] / 2 - (0.40 if z > 0 else self.tyre_w / 2 + 0.07)
        if s.get("humps"):
            x_in = cover + 0.006
        arch = None if tag == "closed" else self.arch_height(z, tag == "open")
        lower_round = 0.05 + 0.05 * rnd
        up = self.upper_line(z, tag)
        lid = up is not None and not up[4]
        # Where there is no cabin the belt comes down to the lid.
        belt_here = min(belt, up[0]) if lid else belt
        if up is None:
            belt_here = self.g + s["rail"] - 0.02
        pts = [None] * COLUMNS
        pts[FLOOR] = (0.0, floor)
        pts[WELL_IN] = (x_in, floor)
        edge = tag in ("open", "closed")
        if arch is None and not edge:
            pts[WELL_TOP] = (x_in, floor)
            pts[LIP] = (side - lower_round, floor)
            y_sill = floor + lower_round * 0.8
        else:
            # In an arch, and on either side of its edge, the lip is square,
            # so that the edge's face is a clean step.
            pts[WELL_TOP] = (x_in, arch if arch is not None else floor)
            pts[LIP] = (side - 0.015, arch if arch is not None else floor)
            y_sill = (arch if arch is not None else floor) + 0.03
        # Sill, side, shoulder and belt climb in that order; where a wheel
        # stands higher than a low bonnet the wing rises over it in a hump.
        wing = (arch or 0) + 0.03
        y_shoulder = max(min(belt_here - 0.025, belt - 0.06), wing + 0.03)
        y_side = min(max(lerp(sill, belt, 0.45), wing), y_shoulder - 0.02)
        y_sill = min(y_sill, y_side - 0.01)
        belt_here = max(belt_here, y_shoulder + 0.02)
        pts[SILL] = (side - (0.0 if arch is not None or edge else lower_round * 0.25), y_sill)
        pts[SIDE] = (side, y_side)
        shoulder_in = 0.012 + 0.02 * rnd
        pts[SHOULDER] = (side - shoulder_in, y_shoulder)
        belt_x = side - shoulder_in - 0.01 - 0.025 * rnd
        pts[BELT] = (belt_x, belt_here)
        if up is None:
            return self._bed_section(z, pts, belt_x)
        glass_top, edge, crown, top, cabin = up
        if not cabin:
            # The lid stays low inside a hump.
            lid_x = belt_x - 0.04 - 0.03 * rnd
            lid = glass_top
            hump = smooth(0.0, 0.05, belt_here - lid)
            pts[GLASS_TOP] = (lerp(belt_x - 0.01, min(belt_x - 0.01, cover + 0.02), hump), max(glass_top, belt_here) + 0.004)
            pts[ROOF_EDGE] = (lerp(lid_x, min(lid_x, cover), hump), max(edge, lid) + 0.012)
            pts[CROWN] = (lid_x * 0.55, max(crown, lid) + 0.016)
            pts[TOP] = (0.0, max(top, lid) + 0.02)
        else:
            # The glasshouse leans in with its height above the belt.
            lean = s["tumble"] * min(max((glass_top - belt) / max(self.top - belt, 1e-3), 0.0), 1.0)
            gx = min(belt_x - lean, self.half_roof + 0.03)
            rx = min(gx - 0.025, self.half_roof)
            pts[GLASS_TOP] = (gx, glass_top)
            pts[ROOF_EDGE] = (rx, max(edge, glass_top + 0.01))
            pts[CROWN] = (rx * (0.55 + 0.2 * (1 - rnd)), max(crown, glass_top + 0.02))
            pts[TOP] = (0.0, max(top, glass_top + 0.025))
        return self._set_back(z, pts)

    def _set_back(self, z, pts):
        """The face above the bumper stands back from it at the ends."""
        back = self.s["setback"] * self.end_shrink(z)
        out = []
        for x, y in pts:
            dz = back * smooth(self.bumper_top - 0.02, self.bumper_top + 0.06, y)
            out.append((x, y, z - dz if z > 0 else z + dz))
        return out

    def _bed_section(self, z, pts, belt_x):
        """Behind a pickup's cab: the bed's walls and floor, open above."""
        s = self.s
        rail = self.g + s["rail"]
        floor = self.g + s["bed_floor"]
        pts[GLASS_TOP] = (belt_x - 0.012, rail)
        pts[ROOF_EDGE] = (belt_x - 0.07, rail)
        pts[CROWN] = (belt_x - 0.07, floor)
        pts[TOP] = (0.0, floor)
        return self._set_back(z, pts)

    # -- the rows

    def stations(self):
        """The shell's rows from nose to tail: (z, tag), tag saying which side
        of a step a doubled row lies on."""
        zs = []
        L = self.L
        # Fewer rows where the car is only ever seen from afar.
        ends = (0.0, 0.03, 0.09, 0.18, 0.30) if not self.lod else (0.0, 0.06, 0.30)
        arch = (0, 30, 60, 90, 120, 150, 180) if not self.lod else (0, 45, 90, 135, 180)
        for d in ends:
            zs.append((self.zf - d, None))
            zs.append((self.zr + d, None))
        for za in self.axles:
            R = self.arch_r
            for a in arch:
                zs.append((za + R * math.cos(math.radians(a)), None))
            zs.append((za + R, "closed"))
            zs.append((za - R, "closed"))
            for d in ((0.2, 0.35) if not self.lod else (0.3,)):
                zs.append((za + R + d, None))
                zs.append((za - R - d, None))
        zs += [(self.z_ws0, None), (self.z_ws1, None)]
        if not self.lod:
            zs.append(((self.z_ws0 + self.z_ws1) / 2, None))
        if self.kind == "pickup":
            zs += [(self.z_cab, "cab"), (self.z_cab, "bed")]
        else:
            zs += [(self.z_re, None), (self.z_dk, None)]
            if not self.lod:
                zs.append(((self.z_re + self.z_dk) / 2, None))
        for a, b in self.s["pillars"]:
            zs += [(self.zr + a, None), (self.zr + b, None)]
        if not self.lod:
            zs += [(lerp(self.z_ws1, self.z_re, t), None) for t in (0.33, 0.66)]
        # Nose to tail; at a doubled z the closed side of an arch's edge
        # lies away from the wheel, the cab before the bed.
        zs = [(z, t) for z, t in zs if self.zr - 1e-6 <= z <= self.zf + 1e-6]

        def order(item):
            z, t = item
            rank = 0
            if t == "closed":
                # Outside the arch: the far side from the axle.
                za = min(self.axles, key=lambda a: abs(a - z))
                rank = -1 if z > za else 1
            elif t == "bed":
                rank = 1
            return (-round(z, 4), rank)

        zs.sort(key=order)
        out = []
        for z, t in zs:
            if out and abs(out[-1][0] - z) < 0.004 and t is None and out[-1][1] is None:
                continue
            out.append((z, t))
        # Rows right at an arch's edge open onto it.
        fixed = []
        for z, t in out:
            if t is None and any(abs(abs(z - za) - self.arch_r) < 1e-6 for za in self.axles):
                t = "open"
            fixed.append((z, t))
        return fixed


def shell(shape, slots, keep=None):
    """The body shell as a mesh part in the body's material slots; with
    `keep`, only the faces in those slots (the rest left open)."""
    paint, trim, glass, dark = slots["paint"], slots["trim"], slots["glass"], slots["dark"]
    sh = shape.s
    rows = []
    tags = []
    for z, tag in shape.stations():
        rows.append(shape.section(z, tag))
        tags.append(tag)
    faces = []
    zr = shape.zr
    for i in range(len(rows) - 1):
        za, zb = rows[i][FLOOR][2], rows[i + 1][FLOOR][2]
        zm = (za + zb) / 2
        bed = shape.kind == "pickup" and (zm < shape.z_cab or tags[i] == "cab")
        for col in range(COLUMNS - 1):
            slot = paint
            if col <= WELL_TOP:
                slot = dark
            elif col == LIP and sh["trim"]:
                slot = trim
            if col == SILL and shape.end_shrink(zm) > 0.02:
                # Bumpers: the lowest band round the ends.
                slot = trim if sh["trim"] else paint
            if col == BELT and not bed:
                if glass_span(shape, zm):
                    slot = glass
            if col in (ROOF_EDGE, CROWN) and not bed:
                if shape.z_ws1 < zm < shape.z_ws0:
                    slot = glass
                elif shape.kind != "pickup" and shape.z_dk < zm < shape.z_re:
                    slot = glass
            faces.append(slot)
    # Ends: the bumper strips below, the face above; a van's and an
    # off-roader's back door has its window in it.
    def ends(front):
        row = rows[0] if front else rows[-1]
        out = []
        for col in range(COLUMNS - 1):
            y = (row[col][1] + row[col + 1][1]) / 2
            slot = paint
            if col <= WELL_TOP:
                slot = dark
            elif y < shape.bumper_top and sh["trim"]:
                slot = trim
            if not front and col == BELT and shape.kind in ("van", "offroader", "estate", "suv"):
                slot = glass if shape.kind in ("van", "offroader") else paint
            out.append(slot)
        return out

    points = []
    for row in rows:
        for p in row:
            points += r3(p)
    first, last = ends(True), ends(False)
    if keep is not None:
        faces, first, last = ([f if f in keep else -1 for f in lst] for lst in (faces, first, last))
    return {"primitive": "shell", "slot": -1,
            "shell": {"columns": COLUMNS, "points": points, "faces": faces,
                      "first_cap": first, "last_cap": last, "crease": 42}}


def glass_span(shape, z):
    """Whether the side glass runs at z (between the windscreen and the last
    side window, outside the pillars)."""
    sh = shape.s
    if "side_glass" in sh:
        a, b = sh["side_glass"]
        lo = shape.zr + a
        if z < lo or z > shape.z_ws0:
            return False
    if z > shape.z_ws0:
        return False
    rear = shape.z_dk if shape.kind in ("coupe", "muscle") else shape.z_re
    if shape.kind in ("hatchback", "estate", "suv", "offroader", "van"):
        rear = shape.z_re + 0.02
    if shape.kind == "pickup":
        rear = shape.z_cab + 0.12
    if z < rear:
        return False
    for a, b in sh["pillars"]:
        if shape.zr + a < z < shape.zr + b:
            return False
    return True


def box(kind, pos, scale, slot, rot=None, **extra):
    p = {"primitive": kind, "position": r3(pos), "scale": r3(scale), "slot": slot}
    if rot:
        p["rotation"] = r3(rot)
    p.update(extra)
    return p


def face_z(shape, front, y):
    """Where the end face stands at height y (above the bumper), from the
    shell's end row."""
    row = shape.section(shape.zf if front else shape.zr)
    best = min(row, key=lambda p: abs(p[1] - y) if p[0] > 0.05 else 9)
    return best[2], row


def end_half_width(row, y):
    """The end row's half width at height y."""
    xs = [p[0] for p in row if abs(p[1] - y) < 0.08]
    return max(xs) if xs else row[SIDE][0]


def details(shape, slots, cheap=False):
    """Lights, grille, mirrors and what makes each kind its own, standing a
    few millimetres proud of the shell so that no face lies on it; `cheap`
    keeps lights, grille and mirrors only."""
    sl = slots
    sh = shape.s
    kind = shape.kind
    parts = []
    # Headlights and grille on the front face, above the bumper.
    hi = shape.upper_line(shape.zf)[0]
    y0, y1 = shape.bumper_top + 0.07, hi - 0.03
    if y1 - y0 < 0.08:
        y0 = y1 - 0.08
    yh = (y0 + y1) / 2
    zface, row = face_z(shape, True, yh)
    hw = end_half_width(row, yh)
    lamp_h = min(0.14, y1 - y0)
    lamp_w = 0.30 if kind not in ("offroader",) else 0.20
    depth = 0.05
    for x in (-1, 1):
        cx = x * (hw - 0.05 - lamp_w / 2)
        if kind == "offroader":
            parts.append(box("cylinder", (cx, yh, zface - depth / 2 + 0.007), (0.2, depth, 0.2), sl["headlight"],
                             rot=(90, 0, 0), segments=12))
        else:
            parts.append(box("box", (cx, yh, zface - depth / 2 + 0.007), (lamp_w, lamp_h, depth), sl["headlight"]))
    grille_w = max(2 * (hw - 0.10 - lamp_w) - 0.04, 0.3)
    parts.append(box("box", (0, yh - 0.01, zface - depth / 2 + 0.004), (grille_w, lamp_h + 0.02, depth), sl["trim"]))
    # The lower intake in the bumper.
    if not cheap:
        parts.append(box("box", (0, shape.sill + 0.14, shape.zf - 0.036), (shape.W * 0.41, 0.07, 0.08), sl["dark"]))
    # Tail lights at the back corners.
    ty0, ty1 = shape.bumper_top + 0.06, shape.tail_top - 0.04
    tall = kind in ("hatchback", "estate", "suv", "van", "offroader")
    if tall:
        ty1 = min(shape.tail_top + 0.25, shape.belt + 0.2) if kind != "van" else shape.belt + 0.25
    zt, trow = face_z(shape, False, (ty0 + ty1) / 2)
    thw = end_half_width(trow, (ty0 + ty1) / 2)
    tw = 0.12 if tall else 0.34
    th = (ty1 - ty0) if tall else min(0.13, ty1 - ty0)
    ty = ty0 + th / 2 if tall else (ty0 + ty1) / 2 + 0.02
    for x in (-1, 1):
        parts.append(box("box", (x * (thw - 0.03 - tw / 2), ty, zt + depth / 2 - 0.007), (tw, th, depth),
                         sl["taillight"]))
    # Door mirrors at the foot of the A-pillars, on a stalk from the door;
    # where an upright windscreen puts that too far back for the driver to
    # see, forward on the wings.
    mz = shape.z_ws0 - 0.16
    if not cheap:
        ex, _, ez = eye_point(shape)
        lateral = shape.half_width(mz) + 0.085 + ex
        mz = min(max(mz, ez + lateral / math.tan(math.radians(26))), shape.z_ws0 + (0.4 if sh.get("humps") else 0.25))
    side = shape.half_width(mz)
    belt_x = shape.section(mz)[BELT][0]
    my = shape.belt + 0.07
    for x in (-1, 1):
        parts.append(box("box", (x * (belt_x + side + 0.06) / 2, shape.belt + 0.025, mz + 0.01),
                         (side + 0.06 - belt_x + 0.02, 0.05, 0.07), sl["trim"]))
        housing = sl["paint"] if not (sh["trim"] or cheap) else sl["trim"]
        parts.append(box("box", (x * (side + 0.085), my, mz), (0.15, 0.10, 0.075), housing))
        if not cheap:
            parts.append(box("box", (x * (side + 0.085), my, mz - 0.041), (0.125, 0.078, 0.01), sl["chrome"]))
    if cheap:
        return parts
    # What tells the kinds apart at a glance.
    roof = shape.roof_front + 0.025 + sh["crown"]
    zmid_roof = (shape.z_ws1 + shape.z_re) / 2
    roof_len = shape.z_ws1 - shape.z_re
    if kind == "taxi":
        parts.append(box("box", (0, roof + 0.09, zmid_roof), (0.62, 0.14, 0.26), sl["accent"]))
        parts.append(box("box", (0, roof + 0.015, zmid_roof), (0.5, 0.04, 0.18), sl["trim"]))
    if sh.get("rails") or kind == "estate":
        for x in (-1, 1):
            rx = shape.half_roof - 0.08
            parts.append(box("box", (x * rx, roof + 0.05, zmid_roof - 0.05), (0.04, 0.04, roof_len * 0.9), sl["chrome"]))
            for dz in (-0.42, 0.42):
                parts.append(box("box", (x * rx, roof + 0.015, zmid_roof - 0.05 + dz * roof_len), (0.05, 0.05, 0.06),
                                 sl["trim"]))
    if kind == "offroader":
        # Spare wheel on the back door, roof rack and a bull bar.
        zt2, _ = face_z(shape, False, shape.belt)
        parts.append(box("tyre", (0, shape.belt - 0.02, zt2 - 0.13), (0.24, 0.72, 0.72), sl["trim"],
                         rot=(0, 90, 0), rim=0.55, segments=16))
        parts.append(box("cylinder", (0, shape.belt - 0.02, zt2 - 0.07), (0.40, 0.08, 0.40), sl["chrome"],
                         rot=(90, 0, 0), segments=12))
        for x in (-1, 1):
            parts.append(box("box", (x * (shape.half_roof - 0.05), roof + 0.09, zmid_roof), (0.05, 0.05, roof_len * 0.95),
                             sl["trim"]))
            parts.append(box("box", (x * 0.34, shape.sill + 0.28, shape.zf + 0.05), (0.06, 0.5, 0.06), sl["chrome"]))
        for t in (-0.4, -0.13, 0.13, 0.4):
            parts.append(box("box", (0, roof + 0.09, zmid_roof + t * roof_len), (2 * shape.half_roof - 0.06, 0.04, 0.05),
                             sl["trim"]))
        for dy in (0.12, 0.42):
            parts.append(box("box", (0, shape.sill + dy, shape.zf + 0.05), (0.72, 0.05, 0.075), sl["chrome"]))
    if kind == "pickup":
        # The tailgate's inside, and a bar behind the cab.
        zt2, trow2 = face_z(shape, False, shape.g + sh["bed_floor"] + 0.1)
        inner = trow2[CROWN][0]
        outer = trow2[BELT][0] - 0.002
        floor = shape.g + sh["bed_floor"]
        rail = shape.g + sh["rail"]
        # The shell's end is the bed's outline: the tailgate closes it.
        parts.append(box("box", (0, (floor + rail) / 2 - 0.002, zt2 - 0.005 + 0.03), (2 * outer, rail - floor - 0.004, 0.06),
                         sl["paint"]))
        for x in (-1, 1):
            parts.append(box("box", (x * (inner - 0.06), rail + 0.22, shape.z_cab - 0.12), (0.06, 0.46, 0.06), sl["trim"]))
        parts.append(box("box", (0, rail + 0.43, shape.z_cab - 0.12), (2 * inner - 0.12, 0.05, 0.075), sl["trim"]))
    if kind == "coupe":
        zs, srow = face_z(shape, False, shape.tail_top)
        for x in (-1, 1):
            parts.append(box("box", (x * 0.55, shape.tail_top + 0.06, shape.zr + 0.18), (0.05, 0.12, 0.08), sl["trim"]))
        parts.append(box("box", (0, shape.tail_top + 0.13, shape.zr + 0.16), (shape.W * 0.86, 0.035, 0.24), sl["accent"],
                         rot=(-8, 0, 0)))
    if kind == "muscle":
        zs_b = (shape.z_ws0 + shape.zf) / 2
        parts.append(box("box", (0, shape.upper_line(zs_b)[3] + 0.03, zs_b), (0.46, 0.10, 0.7), sl["trim"], rot=(-3, 0, 0)))
        parts.append(box("box", (0, shape.upper_line(zs_b)[3] + 0.04, zs_b + 0.36), (0.40, 0.05, 0.02), sl["dark"]))
    if kind == "hatchback":
        parts.append(box("box", (0, roof - 0.01, shape.z_re + 0.02), (2 * shape.half_roof - 0.06, 0.03, 0.2), sl["paint"],
                         rot=(6, 0, 0)))
    if kind == "van":
        for x in (-1, 1):
            parts.append(box("box", (x * (shape.W / 2 + 0.006), shape.belt - 0.2, -0.3), (0.02, 0.05, 2.2), sl["trim"]))
    return parts


def cabin_parts(shape, slots, eye):
    """Seats, dashboard and steering wheel, in the body's mesh: seen through
    the glass from outside and over from the driver's seat."""
    sl = slots
    ex, ey, ez = eye
    parts = []
    floor = shape.sill + 0.12
    seat_y = floor + 0.22
    seat_w = min(0.46, 2 * abs(ex) - 0.02)
    for x in (ex, -ex):
        parts.append(box("box", (x, seat_y, ez - 0.12), (seat_w, 0.12, 0.48), sl["interior"]))
        parts.append(box("box", (x, seat_y + 0.32, ez - 0.40), (seat_w - 0.03, 0.58, 0.11), sl["interior"], rot=(-12, 0, 0)))
        parts.append(box("box", (x, ey + 0.06, ez - 0.47), (0.26, 0.17, 0.09), sl["interior"], rot=(-12, 0, 0)))
    if shape.kind not in ("pickup", "coupe"):
        rz = ez - 0.95
        if rz > shape.z_re - 0.1 or shape.kind in ("hatchback", "estate", "suv", "van", "offroader"):
            parts.append(box("box", (0, seat_y, rz), (2 * (shape.W / 2 - 0.2), 0.12, 0.46), sl["interior"]))
            parts.append(box("box", (0, seat_y + 0.3, rz - 0.27), (2 * (shape.W / 2 - 0.22), 0.52, 0.11), sl["interior"],
                             rot=(-10, 0, 0)))
    # The dashboard sits low and falls away to the windscreen, so it stays
    # under the road's picture.
    dash_top_y = dash_top(shape, eye)
    dash_back = ez + DASH_AHEAD
    dash_front = shape.z_ws0 - 0.03
    depth = max(dash_front - dash_back, 0.15)
    front_y = min(dash_top_y, ey - math.tan(math.radians(bonnet_down(shape) + 2)) * (dash_front - ez))
    fall = math.degrees(math.atan2(dash_top_y - front_y, depth))
    half = shape.half_width(dash_back) - 0.065
    mid_y = (dash_top_y + front_y) / 2 - 0.13 * math.cos(math.radians(fall))
    parts.append(box("box", (0, mid_y, dash_back + depth / 2), (2 * half, 0.26, depth / math.cos(math.radians(fall))),
                     sl["interior"], rot=(fall, 0, 0)))
    # The hood over the instruments (its face 3 cm behind the dashboard's
    # edge), the centre console, the wheel.
    parts.append(box("box", (ex, dash_top_y + HOOD_RISE / 2, dash_back + 0.03 + 0.07), (0.28, HOOD_RISE + 0.06, 0.14),
                     sl["trim"]))
    parts.append(box("box", (0, floor + 0.12, ez + 0.2), (0.2, 0.24, 0.8), sl["interior"]))
    wheel_at = (ex, ey - 0.34, ez + 0.40)
    parts.append(box("tyre", wheel_at, (0.06, 0.36, 0.36), sl["trim"], rot=(115, 0, 90), rim=0.82, segments=10))
    parts.append(box("cylinder", (ex, wheel_at[1] - 0.04, wheel_at[2] + 0.09), (0.1, 0.2, 0.1), sl["trim"],
                     rot=(115, 0, 0), segments=8))
    parts.append(box("box", (ex, wheel_at[1], wheel_at[2]), (0.3, 0.035, 0.03), sl["trim"], rot=(25, 0, 0)))
    # The mirror at the top of the windscreen.
    parts.append(box("box", (0, shape.roof_front - 0.1, shape.z_ws1 - 0.05), (0.2, 0.06, 0.03), sl["trim"]))
    parts.append(box("box", (0, shape.roof_front - 0.1, shape.z_ws1 - 0.066), (0.18, 0.045, 0.004), sl["chrome"]))
    return parts


DASH_AHEAD = 0.62  # the dashboard's back edge ahead of the eyes
HOOD_RISE = 0.05   # the instrument hood over it
DASH_BELOW = 20    # degrees under the eye line


def dash_top(shape, eye):
    return eye[1] - DASH_AHEAD * math.tan(math.radians(DASH_BELOW))


def plate_place(shape):
    """The number plate's centre (y, z): above the bumper on the tail, or on
    the bumper under a spare wheel, standing a centimetre proud."""
    y = shape.sill + 0.2 if shape.kind == "offroader" else shape.bumper_top + 0.13
    z, _ = face_z(shape, False, y)
    return round(y, 3), round(z - 0.004, 3)


# The driver's-seat camera's vertical field of view and pitch (VehicleCamera's
# driver_field_of_view, driver_pitch): the roof may take its top tenth, the bonnet and
# dashboard its bottom quarter, so the windscreen's top must be seen at
# least ROOF_UP above the eye line and everything ahead of the windscreen at
# least bonnet_down() below it (half a degree to spare each).
DRIVER_FOV = 36
DRIVER_PITCH = -1.5  # VehicleCamera's driver_pitch: looking up a little
ROOF_UP = math.degrees(math.atan(0.8 * math.tan(math.radians(DRIVER_FOV / 2)))) + 0.5 - DRIVER_PITCH


# How much of the picture's width must see the road (the middle third), at
# the landscape screen it is measured on (16:9).
MIDDLE = 1 / 3
WIDEST = 16 / 9


def bonnet_down(shape):
    """Degrees under the eye line that the car ahead of the windscreen must
    keep to, for the picture's bottom quarter."""
    bottom = 0.25
    t = math.tan(math.radians(DRIVER_FOV / 2))
    return math.degrees(math.atan((1 - 2 * bottom) * t)) + 0.5 + DRIVER_PITCH


def ahead_of_screen(shape, ex, ez):
    """The shell's points the driver looks over (bonnet, wings, cowl) that
    lie in the middle of the picture for eyes at (ex, ez)."""
    # A little wider, for faces that reach into it from outside.
    reach = 1.1 * MIDDLE * math.tan(math.radians(DRIVER_FOV / 2)) * WIDEST
    pts = []
    for z, tag in shape.stations():
        if z < shape.z_ws0 - 1e-6:
            continue
        for x, y, zz in shape.section(z, tag)[LIP:]:
            for side in (x, -x):
                if zz > ez and abs(side - ex) <= reach * (zz - ez):
                    pts.append((y, zz))
    return pts


def eye_point(shape):
    """The driver's eyes, on the left: as far behind the windscreen's top as
    the two edges of the picture allow (0.55 m at most), at the height that
    keeps the roof above its top tenth and everything ahead of the
    windscreen below its bottom quarter."""
    ex = -round(shape.s.get("seat_x", shape.W * 0.2), 3)
    header = shape.roof_front - 0.045  # the lining's front edge
    up, down = math.tan(math.radians(ROOF_UP)), math.tan(math.radians(bonnet_down(shape)))
    for step in range(56):
        d = 0.55 - 0.01 * step
        ez = shape.z_ws1 - d
        high = header - up * d
        low = max(y + down * (z - ez) for y, z in ahead_of_screen(shape, ex, ez))
        if low <= high:
            return (ex, round((low + high) / 2, 3), round(ez, 3))
    raise SystemExit("%s: no eye point sees over the bonnet under the roof" % shape.kind)


def lining(shape, slots):
    """The cabin seen from inside: floor, door cards, pillars and headliner,
    with the windows left open; a shell turned inward."""
    sl = slots
    rows, faces = [], []
    front = shape.z_ws0 - 0.04
    back = shape.z_cab + 0.04 if shape.kind == "pickup" else max(shape.z_dk, shape.zr + 0.10) + 0.04
    zs = [z for z, t in shape.stations() if back <= z <= front and t in (None, "open")]
    zs = sorted(set([front] + zs + [back]), reverse=True)
    floor = shape.sill + 0.10
    glass_rows = []
    for z in zs:
        outer = shape.section(z)
        side = outer[SIDE][0] - 0.05
        belt = outer[BELT]
        gt = outer[GLASS_TOP]
        re = outer[ROOF_EDGE]
        top = outer[TOP]
        pts = [(0, floor), (side, floor), (side + 0.005, belt[1] - 0.14), (belt[0] - 0.04, belt[1] - 0.02),
               (gt[0] - 0.04, max(gt[1] - 0.02, belt[1] - 0.01)), (re[0] - 0.05, max(re[1] - 0.04, gt[1] - 0.015)),
               (0, max(top[1] - 0.04, re[1] - 0.03))]
        rows.append([(x, y, z) for x, y in pts])
    for i in range(len(rows) - 1):
        zm = (rows[i][0][2] + rows[i + 1][0][2]) / 2
        for col in range(6):
            slot = sl["interior"]
            if col == 0:
                slot = sl["dark"]
            elif col == 3:
                slot = -1 if glass_span(shape, zm) else sl["interior"]
            elif col in (4, 5):
                if shape.z_ws1 < zm < shape.z_ws0 + 0.05:
                    slot = -1
                elif shape.kind != "pickup" and shape.z_dk < zm < shape.z_re:
                    slot = -1
                else:
                    slot = sl["lining"]
            faces.append(slot)
    points = []
    for row in rows:
        for p in row:
            points += r3(p)
    rear_window = shape.kind in ("van", "offroader")
    last = [sl["interior"], sl["interior"], sl["interior"], -1 if rear_window else sl["interior"], sl["lining"],
            sl["lining"]]
    return {"primitive": "shell", "slot": -1,
            # Open at the front: the dashboard closes it, lower than the belt.
            "shell": {"columns": 7, "points": points, "faces": faces, "first_cap": [-1],
                      "last_cap": last, "crease": 50, "inward": True}}
