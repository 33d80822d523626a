"""Building blocks for level scenes, and the route the level's solution drives.

A level is written as a few calls (roads, a spot, cones, parked cars, traffic,
road blockers, a ferry) and a route: waypoints of the car's middle that
tools/levels/tightspot_drive.cpp follows in the real game to write the level's
solution script. scripts/make_levels.py lists the levels; see its docstring.

Coordinates: x and z on the ground, y up; a yaw of 0 faces +z and 90 faces +x.
"""
import math

import start_view
from content_root import LEVELS, ROUTES
from menu_ui import scene_text

PARKED_PAINTS = ["parked_red", "parked_white", "parked_green", "parked_yellow", "parked_silver"]
# Ground of each environment, in the order the gameplay scene lists them.
GROUND = {1: ["grass", "asphalt", "forest_dirt"], 2: ["sand", "asphalt", "desert_rock"]}

# The longest garage car is 4.9 m; spots leave room around it.
SPOT_LENGTH = 5.6
SPOT_WIDTH = 3.0


def r(v):
    """Rounded for the file: millimetres are plenty and keep it readable."""
    if isinstance(v, (list, tuple)):
        return [r(x) for x in v]
    f = round(float(v), 3)
    return int(f) if f == int(f) else f


def forward(yaw):
    a = math.radians(yaw)
    return math.sin(a), math.cos(a)


def plane(name, tag, pos, yaw, sx, sz, material):
    return {
        "name": name, "tag": tag, "position": r(pos), "rotation": r([0, yaw, 0]), "scale": r([sx, 1, sz]),
        "components": [{"type": "MeshFilter", "mesh": "plane"},
                       {"type": "MeshRenderer", "materials": [material], "cast_shadows": False}],
    }


def heading_window(h, w):
    """(min, max) of a yaw window around h, kept inside -180..180."""
    lo, hi = h - w, h + w
    if lo < -180:
        lo, hi = lo + 360, hi + 360
    if hi > 180:
        lo, hi = lo - 360, hi - 360
    return lo, hi


class Level:
    """One level scene. `env` 1 is the forest, 2 the desert; `forward` says
    whether the car parks nose first; `reverse_start` starts it in reverse."""

    def __init__(self, name, env=1, ground=0, forward=True, window=15, reverse_start=False):
        self.name = name
        self.env = env
        self.ground = ground
        self.forward_parking = forward
        self.window = window
        self.reverse_start = reverse_start
        self.objects = []
        self.props = []
        self.traffic = []
        self.route_lines = []
        self.spawn_pose = None
        self.spot_pose = None
        self.cam = None
        self._names = {}

    # -- naming --------------------------------------------------------------
    def _name(self, base):
        n = self._names.get(base, 0)
        self._names[base] = n + 1
        return f"{base}{n}"

    # -- the level's frame ---------------------------------------------------
    def spawn(self, x, z, yaw):
        self.spawn_pose = (x, z, yaw)

    def spot(self, x, z, heading):
        """The spot, with the heading the parked car must have."""
        self.spot_pose = (x, z, heading)

    def camera(self, x, y, z, look_x, look_z):
        """The way the start view looks, from (x, y, z) at a ground point: the
        kit frames the car and the spot from as near that direction as it can."""
        self.cam = (x, y, z, look_x, look_z)

    # -- ground and roads ----------------------------------------------------
    def road(self, x0, z0, x1, z1, width=6.0):
        """A straight strip of asphalt from one end to the other."""
        dx, dz = x1 - x0, z1 - z0
        length = math.hypot(dx, dz)
        yaw = math.degrees(math.atan2(dx, dz))
        self.objects.append(plane(self._name("Road"), "Road", [(x0 + x1) / 2, 0.01, (z0 + z1) / 2], yaw, width,
                                  length, "asphalt"))

    def pad(self, x, z, sx, sz):
        """A square of asphalt (a car park)."""
        self.objects.append(plane(self._name("Pad"), "Road", [x, 0.008, z], 0, sx, sz, "asphalt"))

    # -- props ---------------------------------------------------------------
    def _prop(self, base, prefab, x, z, yaw=0, y=0, overrides=None):
        o = {"name": self._name(base), "prefab": prefab, "position": r([x, y, z])}
        if yaw:
            o["rotation"] = r([0, yaw, 0])
        if overrides:
            o["overrides"] = overrides
        self.props.append(o)
        return o

    def cone(self, x, z):
        self._prop("Cone", "prefabs/play/cone.json", x, z)

    def cones(self, x0, z0, x1, z1, step=2.0):
        """A row of cones from one end to the other, both ends included."""
        n = max(1, round(math.hypot(x1 - x0, z1 - z0) / step))
        for i in range(n + 1):
            t = i / n
            self.cone(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t)

    def barrier(self, x, z, yaw=0):
        self._prop("Barrier", "prefabs/play/barrier.json", x, z, yaw)

    def crate(self, x, z, yaw=0):
        self._prop("Crate", "prefabs/play/crate.json", x, z, yaw)

    def parked(self, x, z, yaw, paint=None):
        paint = paint or PARKED_PAINTS[len([p for p in self.props if "Parked" in p["name"]]) % len(PARKED_PAINTS)]
        self._prop("Parked", "prefabs/play/parked_car.json", x, z, yaw,
                   overrides=[{"type": "MeshRenderer", "values": {"materials": [paint, "glass", "tyre"]}}])

    def spinner(self, x, z):
        self._prop("Spinner", "prefabs/world/spinner.json", x, z)

    def blocker(self, x, z, yaw):
        """A road blocker across the road at (x, z), rising and sinking."""
        self.objects.append({"name": self._name("Blocker"), "prefab": "prefabs/world/road_blocker.json",
                             "position": r([x, -0.7, z]), "rotation": r([0, yaw, 0])})

    def mud(self, x, z, sx, sz, message="Stuck in the mud. Try again!"):
        self.objects.append({
            "name": self._name("Mud"), "tag": "failed", "position": r([x, 0, z]),
            "components": [
                {"type": "FailZoneMessage", "message": message},
                {"type": "BoxCollider", "is_trigger": True, "size": r([sx, 1, sz]), "center": [0, 0.5, 0]},
                {"type": "MeshFilter", "parts": [{"primitive": "box", "position": [0, 0.012, 0],
                                                  "scale": r([sx, 0.02, sz])}]},
                {"type": "MeshRenderer", "materials": ["forest_dirt" if self.env == 1 else "desert_rock"],
                 "cast_shadows": False}]})

    def traffic_car(self, kind, points, loop=True, start_zone=None, start=None):
        """A traffic car (kind "van" or "sedan") that starts at points[0] and
        drives through the rest of `points`. A looping car comes back to
        points[0] at the end, facing its first waypoint as it did at the
        start; `start` (x, z) puts it elsewhere on its way when the level
        starts, so that cars sharing a lane run apart. A car with a start
        zone (x, z, yaw) waits until the player drives into it."""
        name = self._name("Traffic")
        path = f"{name}Path"
        self.objects.append({"name": path, "components": [{"type": "PathO"}],
                             "children": [{"name": f"P{i}", "position": r([x, 0, z])}
                                          for i, (x, z) in enumerate(points[1:])]})
        dx, dz = points[1][0] - points[0][0], points[1][1] - points[0][1]
        yaw = math.degrees(math.atan2(dx, dz))
        values = {"PathGroup": f"/{path}"}
        if loop:
            reset = f"{name}Reset"
            self.objects.append({"name": reset, "position": r([points[0][0], 0.1, points[0][1]]),
                                 "rotation": r([0, yaw, 0])})
            values.update({"ResetPoint": f"/{reset}", "CarInLoopBool": True})
        if start_zone:
            values["enabled"] = False
        x, z = start or points[0]
        car = {"name": name, "prefab": f"prefabs/world/traffic_{kind}.json",
               "position": r([x, 0.1, z]), "rotation": r([0, yaw, 0]),
               "overrides": [{"type": "AICarScript", "values": values}]}
        self.traffic.append(car)
        if start_zone:
            x, z, zyaw = start_zone
            self.objects.append({"name": f"{name}Start", "tag": "StartAi", "position": r([x, 0, z]),
                                 "rotation": r([0, zyaw, 0]),
                                 "components": [{"type": "BoxCollider", "is_trigger": True, "size": [6, 2, 1],
                                                 "center": [0, 1.0, 0]},
                                                {"type": "AIStartScript", "AICarScriptScript": f"/Traffic/{name}"}]})

    # -- the route -----------------------------------------------------------
    def route(self, text):
        """Route lines for tightspot-drive (see tools/levels/tightspot_drive.cpp)."""
        self.route_lines += [line.strip() for line in text.strip().splitlines()]

    # -- output --------------------------------------------------------------
    def _spot_objects(self):
        x, z, h = self.spot_pose
        fx, fz = forward(h)
        half = SPOT_LENGTH / 2
        # The ground arrow points into the spot from the side the car comes in.
        side = -1 if self.forward_parking else 1
        arrow_yaw = h if self.forward_parking else h + 180
        spot = {
            "name": "ParkingSpot", "position": r([x, 0, z]), "rotation": r([0, h, 0]),
            "children": [
                {"name": "Marking", "tag": "Road", "position": [0, 0.02, 0], "scale": [SPOT_WIDTH, 1, SPOT_LENGTH],
                 "components": [{"type": "MeshFilter", "mesh": "plane"},
                                {"type": "MeshRenderer", "materials": ["parking_yellow"], "cast_shadows": False}]},
                {"name": "Lines", "tag": "Road", "components": [
                    {"type": "MeshFilter", "parts": [
                        {"primitive": "box", "position": r([-SPOT_WIDTH / 2 - 0.05, 0.015, 0]),
                         "scale": r([0.12, 0.02, SPOT_LENGTH + 0.1])},
                        {"primitive": "box", "position": r([SPOT_WIDTH / 2 + 0.05, 0.015, 0]),
                         "scale": r([0.12, 0.02, SPOT_LENGTH + 0.1])},
                        # A little thicker than the side lines it crosses:
                        # their tops would fight at the corners.
                        {"primitive": "box", "position": r([0, 0.015, side * -(half + 0.05)]),
                         "scale": r([SPOT_WIDTH + 0.2, 0.026, 0.12])}]},
                    {"type": "MeshRenderer", "materials": ["white"], "cast_shadows": False}]},
                {"name": "ParkF", "tag": "ParkF", "position": [0, 0, 1.9],
                 "components": [{"type": "BoxCollider", "is_trigger": True, "size": [1.2, 2, 0.6],
                                 "center": [0, 1, 0]}]},
                {"name": "ParkB", "tag": "ParkB", "position": [0, 0, -1.9],
                 "components": [{"type": "BoxCollider", "is_trigger": True, "size": [1.2, 2, 0.6],
                                 "center": [0, 1, 0]}]},
                {"name": "ParkingArrow", "position": [0, 2.6, 0], "components": [
                    {"type": "MeshFilter", "parts": [
                        {"primitive": "cone", "position": [0, 0, 0], "rotation": [180, 0, 0],
                         "scale": [0.8, 1.0, 0.8]},
                        {"primitive": "cylinder", "position": [0, 0.9, 0], "scale": [0.3, 1.0, 0.3]}]},
                    {"type": "MeshRenderer", "materials": ["arrow_green"], "cast_shadows": False}]}]}
        d = half + 3.7
        arrow = {"name": "GroundArrow", "tag": "Road", "position": r([x + side * fx * d, 0, z + side * fz * d]),
                 "rotation": r([0, arrow_yaw, 0]), "components": [
                     {"type": "MeshFilter", "parts": [
                         {"primitive": "box", "position": [0, 0.02, -0.5], "scale": [0.5, 0.02, 1.6]},
                         {"primitive": "cone", "position": [0, 0.02, 0.7], "rotation": [90, 0, 0],
                          "scale": [1.3, 0.9, 0.04]}]},
                     {"type": "MeshRenderer", "materials": ["arrow_green"], "cast_shadows": False}]}
        return [spot, arrow]

    def _start_view(self):
        """Where the fly-in begins: the nearest view that shows the car and the
        spot clear of the controls and of anything solid (see start_view.py)."""
        sx, sz, syaw = self.spawn_pose
        px, pz, ph = self.spot_pose
        if self.cam:
            x, y, z, lx, lz = self.cam
            yaw = math.degrees(math.atan2(lx - x, lz - z))
            elevation = math.degrees(math.atan2(y, math.hypot(lx - x, lz - z)))
        else:
            # From behind the car, over it towards the spot.
            yaw = math.degrees(math.atan2(px - sx, pz - sz)) if math.hypot(px - sx, pz - sz) > 3 else syaw
            elevation = 50.0
        car = start_view.car_points(sx, sz, syaw)
        spot = start_view.rect_points(px, pz, ph, SPOT_WIDTH, SPOT_LENGTH, 0.02)
        chase = start_view.chase_start(sx, 0.05, sz, syaw, self.reverse_start)
        view = start_view.frame(car, spot, start_view.solid_boxes(self.objects + self.props), yaw, elevation,
                                touch_steering=self.name.startswith("Steering"), arrive_yaw=syaw)
        assert view, f"{self.name}: no start view shows both the car and the spot"
        (x, y, z), pitch, yaw = view
        # As written, so the fly-in's length is that of the file.
        pos, pitch, yaw = r([x, y, z]), r(pitch), r(yaw)
        speed = start_view.fly_in_speed((pos, pitch, yaw), chase, start_view.fly_in_seconds(self.name))
        return {"name": "StartCamView", "position": pos, "rotation": [pitch, yaw, 0]}, speed

    def scene(self):
        assert self.spawn_pose and self.spot_pose, f"{self.name}: a spawn point and a spot"
        start_cam, camspeed = self._start_view()
        h = self.spot_pose[2]
        right = heading_window(h, self.window)
        wrong = heading_window(h + 180, self.window)
        fwd, rev = (right, wrong) if self.forward_parking else (wrong, right)
        script = {
            "type": "LevelScript", "camspeed": camspeed,
            "Maxanglefrwd": r(fwd[1]), "minianglefrwd": r(fwd[0]), "MaxangleRev": r(rev[1]),
            "miniangleRev": r(rev[0]), "forwardparking": self.forward_parking, "_Env_Check": self.env,
            "_groundMatid": self.ground}
        for i in range(1, 11):
            script[f"Car_Template_{i}"] = f"prefabs/cars/car{i}.json"
        script.update({"parkingArrow": "/ParkingSpot/ParkingArrow", "groundArrow": "/GroundArrow",
                       "IntanstiatePoint": "/SpawnPoint", "_GroundMat_Env_1": "/Ground",
                       "ReverseParkingBool": self.reverse_start, "Startcam": "/StartCamView"})
        sx, sz, syaw = self.spawn_pose
        objects = [
            {"name": "Level", "components": [script]},
            {"name": "Ground", "tag": "Ground", "position": [0, 0, 0], "scale": [160, 1, 160], "components": [
                {"type": "MeshFilter", "mesh": "plane"},
                {"type": "MeshRenderer", "materials": [GROUND[self.env][self.ground]], "cast_shadows": False},
                {"type": "BoxCollider", "size": [1, 1, 1], "center": [0, -0.5, 0], "friction": 1}]},
        ]
        objects += self.objects
        objects.append({"name": "SpawnPoint", "position": r([sx, 0.05, sz]), "rotation": r([0, syaw, 0])})
        objects.append(start_cam)
        objects += self._spot_objects()
        if self.traffic:
            objects.append({"name": "Traffic", "children": self.traffic})
        objects.append({"name": "Props", "children": self.props})
        # Last: what stands around the level (scripts/scenery.py writes it).
        objects.append({"name": "Scenery", "prefab": f"levels/scenery/{self.name}.json"})
        return {"objects": objects}

    def write(self):
        scene = self.scene()
        (LEVELS / f"{self.name}.json").write_text(scene_text(scene), encoding="utf-8")
        ROUTES.mkdir(parents=True, exist_ok=True)
        header = f"# The way {self.name}'s solution drives; scripts/make_levels.py writes this file.\n"
        (ROUTES / f"{self.name}.route").write_text(header + "\n".join(self.route_lines) + "\n", encoding="utf-8")
