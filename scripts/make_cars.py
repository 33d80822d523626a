#!/usr/bin/env python3
"""Builds the ten cars from one description each: the drivable template that
the levels create (content/prefabs/cars/carN.json), the garage model that the
menu shows (content/prefabs/garage/carN.json), the garage set that holds them
(content/prefabs/garage/garage.json) and the cars' own materials. With
--levels it also points every level file's Car_Template_1..10 at its car.

Standard library only; run it again after changing a car. Output files are
overwritten, so edit the table below, not the JSON."""

import argparse
import glob
import json
import os
import re

import car_body
import content_root

CONTENT = str(content_root.CONTENT)

# The paint material slot of each car's body and the rim slot of its wheels
# are fixed by car index: the paint, rim and applier screens index them.
PAINT_SLOT = [0, 1, 0, 0, 0, 0, 2, 3, 5, 1]
RIM_SLOT = [0, 1, 0, 1, 1, 1, 1, 1, 1, 1]

# One row per car index. Sizes in metres: length, width, height of the body,
# wheelbase, track, wheel radius, ground clearance. Handling: mass (kg), the
# template's own torque, brake and top speed (the applier replaces them from
# the upgrade stages), steering lock, driven wheels (0 front, 1 rear, 2 all),
# spring and damper. `applier` is the set-up applier variant the car carries.
#
# What makes the cars differ once the applier has given each the same engine
# and brake stages: `ratio` is the gearing (wheel torque per engine torque),
# `aero` the air drag (N per (m/s)^2) that holds it below its top speed,
# `stop_g` the deceleration its brakes give on the stock stage (the brakes are
# sized from it), `tyre` and `grip` the tyres' grip along and across,
# `reverse` its top speed backwards (km/h). The dearer the car, the quicker it
# pulls away; and each is the best of the ten at one thing:
# hatchback shortest, saloon narrowest, estate quickest backwards, pickup
# highest off the ground, suv shortest stop, van highest seat, coupe most grip
# in a bend, muscle car fastest, taxi tightest turn, off-roader quickest away
# (tests/game/garage/car_table_test.cpp holds them to it).
CARS = [
    dict(kind="hatchback", length=4.05, width=1.74, height=1.48, wheelbase=2.53, track=1.56, wheel=0.33,
         clearance=0.34, mass=1100, torque=900, brake=9000, speed=40, steer=36, drive=0, spring=32000,
         damper=3800, paint="#D8342C", rim="#C4C8CE", cabin=(0.62, -0.30, 0.52), applier="GetSetCarColor",
         ratio=1.09, aero=13.2, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
    dict(kind="saloon", length=4.50, width=1.70, height=1.42, wheelbase=2.72, track=1.48, wheel=0.32,
         clearance=0.30, mass=1350, torque=1000, brake=12000, speed=44, steer=34, drive=1, spring=34000,
         damper=4000, paint="#1E4FA8", rim="#D6D8DC", cabin=(0.46, -0.10, 0.48), applier="GetSetCarColor",
         ratio=1.32, aero=15.1, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
    dict(kind="estate", length=4.70, width=1.80, height=1.50, wheelbase=2.80, track=1.56, wheel=0.32,
         clearance=0.30, mass=1450, torque=1000, brake=12000, speed=42, steer=34, drive=0, spring=36000,
         damper=4200, paint="#2E7D4F", rim="#9AA0A6", cabin=(0.66, -0.40, 0.50), applier="GetSetCarColor",
         ratio=1.46, aero=16.8, stop_g=0.50, tyre=1.0, grip=1.0, reverse=22),
    dict(kind="pickup", length=4.90, width=1.90, height=1.82, wheelbase=3.00, track=1.66, wheel=0.38,
         clearance=0.52, mass=1800, torque=1200, brake=16000, speed=38, steer=32, drive=2, spring=46000,
         damper=5200, paint="#E0901C", rim="#2B2B2B", cabin=(0.34, 0.55, 0.62), applier="GetSetCarColor",
         ratio=2.26, aero=25.5, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
    dict(kind="suv", length=4.60, width=1.90, height=1.76, wheelbase=2.76, track=1.64, wheel=0.38,
         clearance=0.42, mass=1900, torque=1200, brake=16000, speed=40, steer=33, drive=2, spring=48000,
         damper=5400, paint="#EDEDEA", rim="#5A5F66", cabin=(0.70, -0.25, 0.56), applier="GetSetCarColor",
         ratio=2.45, aero=26.5, stop_g=0.60, tyre=1.2, grip=1.0, reverse=18),
    dict(kind="van", length=4.90, width=1.92, height=2.00, wheelbase=3.00, track=1.66, wheel=0.34,
         clearance=0.36, mass=2000, torque=1100, brake=16000, speed=36, steer=32, drive=0, spring=52000,
         damper=5600, paint="#8FB3C8", rim="#E8E8E8", cabin=(0.86, -0.20, 0.78), applier="GetSetCarColor",
         ratio=2.43, aero=34.3, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
    dict(kind="coupe", length=4.30, width=1.88, height=1.22, wheelbase=2.56, track=1.62, wheel=0.33,
         clearance=0.26, mass=1250, torque=1300, brake=14000, speed=48, steer=34, drive=1, spring=40000,
         damper=4600, paint="#F05A14", rim="#1A1A1A", cabin=(0.40, -0.15, 0.36), applier="GetSetTireColor",
         ratio=1.45, aero=14.1, stop_g=0.50, tyre=1.0, grip=1.2, reverse=18),
    dict(kind="muscle", length=4.80, width=1.88, height=1.34, wheelbase=2.86, track=1.60, wheel=0.35,
         clearance=0.30, mass=1600, torque=1400, brake=14000, speed=46, steer=35, drive=1, spring=38000,
         damper=4400, paint="#5B2A86", rim="#D4AF37", cabin=(0.40, -0.25, 0.42), applier="GetSetTireColor",
         ratio=1.98, aero=10.0, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
    dict(kind="taxi", length=4.60, width=1.80, height=1.48, wheelbase=2.72, track=1.56, wheel=0.32,
         clearance=0.30, mass=1400, torque=1000, brake=12000, speed=42, steer=43, drive=1, spring=34000,
         damper=4000, paint="#F7C600", rim="#BFC3C7", cabin=(0.48, -0.10, 0.48), applier="GetSetCarColor",
         ratio=1.69, aero=18.1, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
    dict(kind="offroader", length=4.30, width=1.90, height=1.86, wheelbase=2.50, track=1.66, wheel=0.42,
         clearance=0.46, mass=1900, torque=1300, brake=16000, speed=36, steer=34, drive=2, spring=50000,
         damper=5600, paint="#5E6B2F", rim="#3A3A3A", cabin=(0.60, -0.20, 0.60), applier="GetSetTireColor",
         ratio=3.27, aero=33.5, stop_g=0.50, tyre=1.0, grip=1.0, reverse=18),
]

PLATE_SIZE = (0.52, 0.12)
PLATE_SPRITES = ["plate_%d" % (i + 1) for i in range(12)]


def r3(v):
    return [round(float(x), 3) for x in v]


def body_materials(n, c):
    """The body's material list with the paint at the car's slot."""
    others = ["car_trim", "glass", "headlight", "taillight", "car_chrome", "car_accent_%d" % n, "car_interior",
              "car_dark", "car_lining"]
    slot = PAINT_SLOT[n - 1]
    mats = others[:slot] + ["car%d_paint" % n] + others[slot:]
    return mats, {m: i for i, m in enumerate(mats)}


def body_slots(n, slots):
    """The slots by role."""
    return {"paint": slots["car%d_paint" % n], "trim": slots["car_trim"], "glass": slots["glass"],
            "headlight": slots["headlight"], "taillight": slots["taillight"], "chrome": slots["car_chrome"],
            "accent": slots["car_accent_%d" % n], "interior": slots["car_interior"], "dark": slots["car_dark"],
            "lining": slots["car_lining"]}


box = car_body.box


def body_parts(n, c, s):
    """The body as primitives, in the car's own space (z forward, y up)."""
    shape = car_body.Shape(c)
    roles = body_slots(n, s)
    eye = car_body.eye_point(shape)
    return ([car_body.shell(shape, roles)] + car_body.details(shape, roles) +
            car_body.cabin_parts(shape, roles, eye))


def cabin_parts(n, c, s):
    """The cabin's lining, seen through the glass and from the driver's seat."""
    return [car_body.lining(car_body.Shape(c), body_slots(n, s))]


def wheel_layout(n, c):
    """Wheel model materials and parts: a tyre with its side walls, a spoked
    rim set into it and a dark brake disc behind the spokes. Where the rim
    sits in slot 1, slot 0 is its centre cap in the same factory colour."""
    rim = "car%d_rim" % n
    spokes = car_body.SHAPES[c["kind"]]["spokes"]
    rim_frac = 0.64 if c["wheel"] < 0.36 else 0.6
    if RIM_SLOT[n - 1] == 0:
        mats, rim_slot, cap_slot, tyre_slot = [rim, "tyre"], 0, 0, 1
    else:
        mats, rim_slot, cap_slot, tyre_slot = [rim, rim, "tyre"], 1, 0, 2
    parts = [box("tyre", (0, 0, 0), (1, 1, 1), tyre_slot, rim=rim_frac, segments=18),
             box("spoked_rim", (0, 0, 0), (1, 1, 1), rim_slot, rim=rim_frac, spokes=spokes, segments=18),
             box("cylinder", (-0.06, 0, 0), (0.08, rim_frac - 0.04, rim_frac - 0.04), tyre_slot, rot=(0, 0, 90),
                 segments=8),
             box("cylinder", (0.345, 0, 0), (0.06, 0.12, 0.12), cap_slot, rot=(0, 0, 90), segments=8)]
    return mats, parts


WHEELS = [("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)]


def wheel_objects(c):
    x, z, r = c["track"] / 2, c["wheelbase"] / 2, c["wheel"]
    colliders, models = [], []
    for name, sx, sz in WHEELS:
        colliders.append({
            "name": name, "position": r3((sx * x, r + 0.12, sz * z)),
            "components": [{"type": "WheelCollider", "radius": r, "mass": 18 + r * 10, "suspension_distance": 0.22,
                            "spring": c["spring"], "damper": c["damper"], "target_position": 0.5,
                            "forward_friction": {"extremum_value": c["tyre"]},
                            "sideways_friction": {"stiffness": c["grip"]}}]})
    return colliders


def wheel_models(n, c):
    mats, parts = wheel_layout(n, c)
    x, z, r = c["track"] / 2, c["wheelbase"] / 2, c["wheel"]
    width = car_body.SHAPES[c["kind"]]["tyre_w"]
    out = []
    for name, sx, sz in WHEELS:
        # Mirrored on the left, so that every rim faces out.
        out.append({
            "name": name, "position": r3((sx * x, r, sz * z)), "scale": r3((sx * width, 2 * r, 2 * r)),
            "components": [{"type": "MeshFilter", "parts": parts}, {"type": "MeshRenderer", "materials": mats}]})
    return out


def plate_object(c, drivable):
    """The rear plate: a plate board that shows the picture and text held by
    its Image and Text, drawn in the world by PlateFace."""
    w, h = PLATE_SIZE
    # On the tail above the bumper, or on the bumper under a spare wheel; a
    # centimetre proud of the face.
    y, z = car_body.plate_place(car_body.Shape(c))
    comps = [
        {"type": "MeshFilter", "parts": [box("box", (0, 0, 0), (w, h, 0.012), 0)]},
        {"type": "MeshRenderer", "materials": ["plate_board"], "cast_shadows": False},
        {"type": "Image", "sprite": PLATE_SPRITES[0], "raycast_target": False},
        {"type": "Text", "text": "BRONVEL", "color": "#0D255B"},
        {"type": "PlateFace", "Picture": ".", "Lettering": ".", "Letters": "./Letters"},
    ]
    if drivable:
        comps.append({"type": "GetSetPlateNumber", "PlateText": ".", "CarNumberP": ".",
                      "NumberPlate": PLATE_SPRITES})
    return {
        # Unturned, so its rear (-z) face shows the picture and the letters read left to right.
        "name": "NumberPlate", "position": r3((0, y, z)),
        "components": comps,
        "children": [{"name": "Letters", "position": [0, 0, -0.008],
                      "components": [{"type": "MeshFilter", "parts": []},
                                     {"type": "MeshRenderer", "materials": ["plate_letters"],
                                      "cast_shadows": False}]}]}


def applier(n, c, mat_slots):
    # Every car has rims to buy, so every applier colours them.
    return {"type": c["applier"], "MatNumber": PAINT_SLOT[n - 1], "GetColorrr": c["paint"], "CarController": "..",
            "Rim": ["../WheelModels/%s" % w for w, _, _ in WHEELS], "tirematnumbr": RIM_SLOT[n - 1],
            "tirecolor": c["rim"]}


# The brakes: the stock stage's rating, the rating that gives half of what the
# brakes can do, and the front axle's share.
STOCK_BRAKE = 20000
BRAKE_HALF = 20000
BRAKE_BIAS = 0.65


def brake_capacity(c):
    """N m at the four wheels that the brakes approach, sized so that the
    stock stage decelerates the car at its stop_g."""
    stock_share = STOCK_BRAKE / (STOCK_BRAKE + BRAKE_HALF)
    return c["stop_g"] * 9.81 * c["mass"] * c["wheel"] / stock_share


def vehicle_controller(c, drivable):
    v = {
        "type": "VehicleController",
        "front_left_wheel": "./Wheels/FL", "front_right_wheel": "./Wheels/FR",
        "rear_left_wheel": "./Wheels/RL", "rear_right_wheel": "./Wheels/RR",
        "front_left_model": "./WheelModels/FL", "front_right_model": "./WheelModels/FR",
        "rear_left_model": "./WheelModels/RL", "rear_right_model": "./WheelModels/RR",
        "drive_wheels": c["drive"], "max_engine_torque": c["torque"], "drive_ratio": c["ratio"],
        "brake_torque": c["brake"], "brake_capacity": round(brake_capacity(c)), "brake_half_rating": BRAKE_HALF,
        "brake_bias": BRAKE_BIAS, "air_drag": c["aero"],
        "max_speed": c["speed"], "max_reverse_speed": c["reverse"], "max_steer_angle": c["steer"],
        "driver_view_point": r3(car_body.eye_point(car_body.Shape(c))),
    }
    if drivable:
        v["engine_clip"] = "engine_loop"
        v["engine_start_clip"] = "engine_start"
    else:
        # The garage car stands on its brakes and takes no driving input.
        v["can_control"] = False
        v["brake_input"] = 1
    return v


def car(n, drivable):
    c = CARS[n - 1]
    mats, slots = body_materials(n, c)
    L, W, H, gc = c["length"], c["width"], c["height"], c["clearance"]
    body_comps = [{"type": "MeshFilter", "parts": body_parts(n, c, slots)},
                  {"type": "MeshRenderer", "materials": mats}]
    if drivable:
        body_comps.append(applier(n, c, slots))
    comps = [
        {"type": "Rigidbody", "mass": c["mass"], "drag": 0.05, "angular_drag": 0.5, "auto_center_of_mass": False,
         "center_of_mass": r3((0, gc + 0.12, 0.05)), "collision_detection": 1},
        {"type": "BoxCollider", "center": r3((0, gc + (H - gc) * 0.4, 0)), "size": r3((W, (H - gc) * 0.8, L))},
        vehicle_controller(c, drivable),
    ]
    children = [{"name": "Body", "components": body_comps},
                {"name": "Cabin", "components": [{"type": "MeshFilter", "parts": cabin_parts(n, c, slots)},
                                                 {"type": "MeshRenderer", "materials": mats, "cast_shadows": False}]}]
    if drivable:
        comps += [
            {"type": "PlayerColission", "CrashSound": "crash", "CrashParticle": "prefabs/play/crash_effect.json",
             "CarInterior": "./Interior", "forwardSensorCamPos": "./SensorCamFront",
             "BackSensorCamPos": "./SensorCamBack"},
            {"type": "ParkingCheckSc"},
            {"type": "AudioSource", "spatial_blend": 1, "min_distance": 3, "max_distance": 40},
            {"type": "SkidMarks"},
            {"type": "VehicleParticles"},
        ]
        # Shown in the driver's seat only: the instruments.
        ex, ey, ez = car_body.eye_point(car_body.Shape(c))
        dash = car_body.dash_top(car_body.Shape(c), (ex, ey, ez))
        children.append({
            "name": "Interior", "active": False,
            "components": [
                # Two dials on the face of the instrument hood, turned to the driver.
                {"type": "MeshFilter", "parts": [
                    box("cylinder", (ex + dx, dash + car_body.HOOD_RISE - 0.005, ez + car_body.DASH_AHEAD + 0.024),
                        (0.05, 0.008, 0.05), 0, rot=(90, 0, 0), segments=12) for dx in (-0.06, 0.06)]},
                {"type": "MeshRenderer", "materials": ["car_dial"], "cast_shadows": False}]})
    children.append({"name": "Wheels", "children": wheel_objects(c)})
    children.append({"name": "WheelModels", "children": wheel_models(n, c)})
    children.append(plate_object(c, drivable))
    if drivable:
        sz = L / 2 + 0.8
        children += [
            {"name": "Sensor", "position": r3((0, 0.7, sz)),
             "components": [{"type": "BoxCollider", "is_trigger": True, "size": r3((W + 0.46, 1.0, 1.6))},
                            {"type": "SensorScript", "ForwardTarget": "../SensorFront",
                             "BackwardTarget": "../SensorBack"}]},
            {"name": "SensorFront", "position": r3((0, 0.7, sz))},
            {"name": "SensorBack", "position": r3((0, 0.7, -sz))},
            {"name": "SensorCamFront", "position": r3((0, gc + 0.55, L / 2 - 0.05)), "rotation": [30, 0, 0]},
            {"name": "SensorCamBack", "position": r3((0, gc + 0.6, -L / 2 + 0.05)), "rotation": [30, 180, 0]},
        ]
    return {"name": "Car%d" % n, "tag": "Player" if drivable else "Untagged", "components": comps,
            "children": children}


# The world's own cars: traffic that drives a path and parked cars, built
# from the same description as the player's, with fewer rows and no cabin
# (their glass is dark and opaque). Their physics is theirs and stays.
TRAFFIC_WHEEL = {"radius": 0.4, "mass": 20, "suspension_distance": 0.25, "spring": 45000, "damper": 5000,
                 "target_position": 0.5, "forward_friction": {"extremum_slip": 0.4, "extremum_value": 1,
                                                              "asymptote_slip": 0.8, "asymptote_value": 0.9,
                                                              "stiffness": 1}}
TRAFFIC = [
    # The wheels stand on the road 0.28 under the body's origin at rest.
    dict(file="traffic_sedan", name="TrafficSedan", kind="saloon", paint="parked_red", length=4.35, width=1.85,
         height=1.55, wheelbase=2.9, track=1.7, wheel=0.4, ground=0.28, lod=1, mass=2000,
         collider=((0, 1.0, 0), (1.85, 1.1, 4.35)), top_speed=13),
    dict(file="traffic_van", name="TrafficVan", kind="van", paint="parked_yellow", length=4.5, width=1.9,
         height=1.9, wheelbase=2.9, track=1.7, wheel=0.4, ground=0.28, lod=1, mass=2200,
         collider=((0, 1.15, 0.05), (1.9, 1.5, 4.5)), top_speed=11, z=0.05),
]
PARKED = dict(kind="saloon", length=4.2, width=1.8, height=1.4, wheelbase=2.6, track=1.64, wheel=0.33, ground=0.0,
              lod=1, clearance=0.1)
WORLD_MATS = ["car_glass_dark", "car_trim", "headlight", "taillight", "car_dark", "car_chrome"]


def world_slots(paint_slot, offset):
    """Slots by role for a world car: the paint in its own slot, the rest
    from `offset` on in WORLD_MATS order."""
    names = ["glass", "trim", "headlight", "taillight", "dark", "chrome"]
    roles = {n: offset + i for i, n in enumerate(names)}
    roles["paint"] = paint_slot
    for n in ("accent", "interior", "lining"):
        roles[n] = roles["trim"]
    return roles


def world_wheel(tyre_slot, hub_slot):
    """A cheap wheel for the world's cars: a tyre and a hub cap."""
    return [box("tyre", (0, 0, 0), (1, 1, 1), tyre_slot, rim=0.62, segments=12),
            box("cylinder", (0.2, 0, 0), (0.34, 0.6, 0.6), hub_slot, rot=(0, 0, 90), segments=12)]


def traffic_car(t):
    shape = car_body.Shape(t)
    roles = world_slots(0, 1)
    mats = [t["paint"]] + WORLD_MATS
    body = [car_body.shell(shape, roles)] + car_body.details(shape, roles, cheap=True)
    x, z, r = t["track"] / 2, t["wheelbase"] / 2, t["wheel"]
    wheels, models = [], []
    for name, sx, sz in WHEELS:
        wheels.append({"name": name, "position": r3((sx * x, 0.7, sz * z)),
                       "components": [dict(type="WheelCollider", **TRAFFIC_WHEEL)]})
        models.append({"name": name, "position": r3((sx * x, r, sz * z)),
                       "scale": r3((sx * 0.28, 2 * r, 2 * r)),
                       "components": [{"type": "MeshFilter", "parts": world_wheel(0, 1)},
                                      {"type": "MeshRenderer", "materials": ["tyre", "car_chrome"]},
                                      {"type": "AIWheelScript", "mywheelCollider": "../../Wheels/%s" % name}]})
    centre, size = t["collider"]
    com = [0, 0.45, 0]
    return {
        "name": t["name"], "tag": "Traffic",
        "components": [
            {"type": "Rigidbody", "mass": t["mass"], "drag": 0.05, "angular_drag": 0.5, "auto_center_of_mass": False,
             "center_of_mass": com, "collision_detection": 1},
            {"type": "BoxCollider", "center": list(centre), "size": list(size)},
            {"type": "AICarScript", "wheelFL": "./Wheels/FL", "wheelFR": "./Wheels/FR", "wheelRL": "./Wheels/RL",
             "wheelRR": "./Wheels/RR", "topSpeed": t["top_speed"], "distFrompath": 3, "sensorPlace": 0.9,
             "sensorLength": 9, "decellerationSpeed2": 400, "centerOfmass": com},
            {"type": "AntiRollBar", "WheelL": "./Wheels/FL", "WheelR": "./Wheels/FR", "AntiRoll": 5000},
            {"type": "AntiRollBar", "WheelL": "./Wheels/RL", "WheelR": "./Wheels/RR", "AntiRoll": 5000}],
        "children": [
            {"name": "Body", "components": [{"type": "MeshFilter", "parts": body},
                                            {"type": "MeshRenderer", "materials": mats}]},
            {"name": "Wheels", "children": wheels},
            {"name": "WheelModels", "children": models}]}


def parked_car():
    """A parked car. Levels give its renderer [paint, glass, tyre]: the paint
    and tyres are drawn there (the glass slot stays empty), the dark glass,
    lights and trim by a child of its own."""
    shape = car_body.Shape(PARKED)
    paint_only = {role: 99 for role in world_slots(0, 0)}
    paint_only["paint"] = 0
    shell_paint = car_body.shell(shape, paint_only, keep={0})
    trim = world_slots(99, 0)
    shell_rest = car_body.shell(shape, trim, keep=set(range(len(WORLD_MATS))))
    x, z, r = PARKED["track"] / 2, PARKED["wheelbase"] / 2, PARKED["wheel"]
    tyres, hubs = [], []
    for _, sx, sz in WHEELS:
        at = (sx * x, r, sz * z)
        tyres.append(box("tyre", at, (sx * 0.24, 2 * r, 2 * r), 2, rim=0.62, segments=12))
        hubs.append(box("cylinder", (sx * (x + 0.05), r, sz * z), (0.3 * 2 * r, 0.082, 0.3 * 2 * r), 5,
                        rot=(0, 0, 90), segments=12))
    trim_parts = [shell_rest] + car_body.details(shape, trim, cheap=True) + hubs
    return {"name": "ParkedCar", "components": [
        {"type": "BoxCollider", "center": [0, 0.75, 0], "size": [1.8, 1.3, 4.2]},
        {"type": "MeshFilter", "parts": [shell_paint] + tyres},
        {"type": "MeshRenderer", "materials": ["parked_silver", "glass", "tyre"]}],
        "children": [{"name": "Trim", "components": [{"type": "MeshFilter", "parts": trim_parts},
                                                     {"type": "MeshRenderer", "materials": WORLD_MATS}]}]}


def garage():
    """The garage set: floor, walls, lamps, shelves and the ten car models on
    a turntable, with the camera poses of the customisation views."""
    cars = [{"name": "Car%d" % n, "prefab": "prefabs/garage/car%d.json" % n, "active": n == 1}
            for n in range(1, 11)]

    def solid(name, pos, scale, mat, mesh="box", rot=None, collider=False, shadows=True):
        o = {"name": name, "position": r3(pos), "scale": r3(scale),
             "components": [{"type": "MeshFilter", "mesh": mesh},
                            {"type": "MeshRenderer", "materials": [mat], "cast_shadows": shadows}]}
        if rot:
            o["rotation"] = r3(rot)
        if collider:
            o["components"].append({"type": "BoxCollider", "size": [1, 1, 1]})
        return o

    props = [
        # Lengths differ a little where pieces meet, so no two end faces
        # share a plane.
        solid("Floor", (0, -0.05, 0), (24, 0.1, 24), "garage_floor", collider=True, shadows=False),
        solid("BackWall", (0, 3, -8), (23.9, 6, 0.2), "garage_wall"),
        solid("LeftWall", (-8, 3, 0), (0.2, 5.98, 23.8), "garage_wall"),
        solid("RightWall", (8, 3, 0), (0.2, 5.98, 23.8), "garage_wall"),
        solid("Stripe", (0, 1.2, -7.88), (15.7, 0.3, 0.05), "garage_accent"),
        solid("LeftStripe", (-7.88, 1.2, 0), (0.05, 0.3, 23.6), "garage_accent"),
        solid("RightStripe", (7.88, 1.2, 0), (0.05, 0.3, 23.6), "garage_accent"),
        solid("Ceiling", (0, 6, 0), (24.2, 0.1, 24.2), "garage_wall", shadows=False),
    ]
    for i, x in enumerate((-4.5, 0, 4.5)):
        props.append(solid("Lamp%d" % (i + 1), (x, 5.8, -1), (2.6, 0.1, 0.5), "headlight", shadows=False))
    for i, z in enumerate((-6, -3.5)):
        props.append(solid("Shelf%d" % (i + 1), (-7.4, 1.6, z), (0.8, 0.08, 2.0), "garage_metal"))
        props.append(solid("ShelfTop%d" % (i + 1), (-7.4, 2.6, z), (0.8, 0.08, 2.0), "garage_metal"))
    for i, (x, z) in enumerate(((6.6, -6.4), (6.6, -5.2), (5.6, -6.4))):
        for k in range(3):
            props.append(solid("Tyre%d_%d" % (i + 1, k + 1), (x, 0.18 + k * 0.34, z), (0.66, 0.32, 0.66), "tyre",
                               mesh="cylinder"))
    props.append(solid("Toolbox", (-6.8, 0.5, 4.5), (0.7, 1.0, 1.6), "garage_accent"))
    props.append(solid("Logo", (0, 4.2, -7.85), (4.0, 0.9, 0.05), "garage_metal"))
    floor = {"name": "Turntable", "position": [0, 0.0, 0],
             "components": [{"type": "MeshFilter", "mesh": "cylinder"},
                            {"type": "MeshRenderer", "materials": ["garage_metal"], "cast_shadows": False}],
             "scale": [6.4, 0.04, 6.4]}
    views = [
        # Turned so the first view shows the car from its front quarter.
        {"name": "CarCamObj", "position": [0, 0.6, 0], "rotation": [0, 215, 0]},
        {"name": "PaintViewPos", "position": [4.2, 1.9, 4.6], "rotation": [14, 222, 0]},
        {"name": "NumberPlateViewCamPos", "position": [0, 1.9, -3.6], "rotation": [36, 0, 0]},
        {"name": "SuspensionViewPos", "position": [5.4, 0.9, 0.4], "rotation": [5, 268, 0]},
        {"name": "CamberViewPos", "position": [1.6, 0.6, 4.2], "rotation": [4, 200, 0]},
        # Low beside the car's right wheels, turned so the car sits left of
        # the rim screen's colour buttons.
        {"name": "RimViewPos", "position": [4.6, 0.8, 2.8], "rotation": [5, 247, 0]},
        # On a screen taller than wide the buttons sit below the car: further
        # back, so both right wheels fit across.
        {"name": "RimViewTallPos", "position": [7.0, 1.5, 6.0], "rotation": [7, 229, 0]},
        {"name": "CamGarageView", "position": [5.5, 2.3, 6.5], "rotation": [12, 220, 0]},
    ]
    # The menu scene names the backdrop that gives way to the set.
    return {"name": "Garage", "components": [{"type": "GarageFloor", "CarFloor": "./Turntable"},
                                             {"type": "MenuBackdropSwitch", "Backdrop": []}],
            "children": props + [floor, {"name": "MenuCars", "children": cars}] + views}


MATERIALS = {
    "car_chrome": {"color": "#D8DCE0", "smoothness": 0.95, "reflectivity": 0.7},
    # Bumpers, sills, grilles and mirror housings in black plastic.
    "car_trim": {"color": "#1E2024", "smoothness": 0.35},
    # Wheel wells, the underside and the intakes: out of the light.
    "car_dark": {"color": "#060607", "smoothness": 0.0},
    "car_interior": {"color": "#34363C", "smoothness": 0.15},
    "car_lining": {"color": "#8A8780", "smoothness": 0.1},
    "car_dial": {"shader": "unlit", "color": "#9FB4CC"},
    # The world's cars have no cabin to see into.
    "car_glass_dark": {"color": "#1A242C", "smoothness": 0.9, "reflectivity": 0.55},
    # The plate board takes its picture from the plate at run time.
    # The board shows its rear face, whose texture runs right to left: mirrored back.
    "plate_board": {"color": "#FFFFFF", "smoothness": 0.3, "texture_scale": [-1, 1]},
    "plate_letters": {"shader": "unlit", "color": "#0D255B"},
    "garage_floor": {"color": "#5C6068", "smoothness": 0.6, "reflectivity": 0.25},
    "garage_wall": {"color": "#2E3440", "smoothness": 0.1},
    "garage_accent": {"color": "#E8A33A", "smoothness": 0.3},
    "garage_metal": {"color": "#9AA3AE", "smoothness": 0.8, "reflectivity": 0.4},
}
ACCENTS = ["#FFFFFF", "#D0D4D8", "#1A1A1A", "#202020", "#303030", "#2A2A2A", "#111111", "#F4F4F4", "#FFF3B0",
           "#202020"]


# A list of plain numbers, one to a line as indent writes it.
NUMBER_LIST = re.compile(r"\[(\s*-?[0-9.e+-]+\s*,)+\s*-?[0-9.e+-]+\s*\]")


def write_json(path, obj):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = json.dumps(obj, indent=1)
    # Sections and slot lists on one line each: a car stays readable.
    text = NUMBER_LIST.sub(lambda m: "[" + ", ".join(v.strip() for v in m.group(0)[1:-1].split(",")) + "]", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
        f.write("\n")


def write_materials():
    for n, c in enumerate(CARS, 1):
        write_json(os.path.join(CONTENT, "materials", "car%d_paint.json" % n),
                   {"color": c["paint"], "smoothness": 0.8, "reflectivity": 0.35})
        write_json(os.path.join(CONTENT, "materials", "car%d_rim.json" % n),
                   {"color": c["rim"], "smoothness": 0.9, "reflectivity": 0.5})
        write_json(os.path.join(CONTENT, "materials", "car_accent_%d.json" % n),
                   {"color": ACCENTS[n - 1], "smoothness": 0.5})
    for name, m in MATERIALS.items():
        write_json(os.path.join(CONTENT, "materials", name + ".json"), m)


TEMPLATE_LINE = re.compile(r'("Car_Template_(\d+)"\s*:\s*)"[^"]*"')


def point_levels():
    """Rewrites only the Car_Template_N lines of every level file."""
    changed = 0
    for path in sorted(glob.glob(os.path.join(CONTENT, "levels", "*.json"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        new = TEMPLATE_LINE.sub(lambda m: '%s"prefabs/cars/car%s.json"' % (m.group(1), m.group(2)), text)
        if new != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(new)
            changed += 1
    print("levels changed:", changed)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--levels", action="store_true", help="also point the level files at the ten cars")
    args = ap.parse_args()
    write_materials()
    for n in range(1, 11):
        write_json(os.path.join(CONTENT, "prefabs", "cars", "car%d.json" % n), car(n, True))
        write_json(os.path.join(CONTENT, "prefabs", "garage", "car%d.json" % n), car(n, False))
    write_json(os.path.join(CONTENT, "prefabs", "garage", "garage.json"), garage())
    for t in TRAFFIC:
        write_json(os.path.join(CONTENT, "prefabs", "world", t["file"] + ".json"), traffic_car(t))
    write_json(os.path.join(CONTENT, "prefabs", "play", "parked_car.json"), parked_car())
    if args.levels:
        point_levels()


if __name__ == "__main__":
    main()
