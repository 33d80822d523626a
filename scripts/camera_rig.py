"""The vehicle camera's numbers in the gameplay scene: scripts/label_scenes.py
calls set_vehicle_camera() on every run, so they are set in one place.

Chase: high and far enough back to see a 1 m block 3 m ahead of the longest,
tallest car's bumper over its roof at every screen shape (checked by
tests/e2e/camera_test.cpp); in reverse it rises and looks down over the boot.
Overhead: the spot is the middle of the two parking zones."""

RIG = {
    "view_count": 3,
    "distance": 8.5, "height": 5.2, "pitch": 19,
    "reverse_distance": 10, "reverse_height": 6.5, "reverse_pitch": 40,
    "follow_speed": 4, "gear_change_speed": 2.5,
    "pivot_height": 1.3, "pull_in_margin": 0.4, "min_pull_distance": 1.5, "pull_out_speed": 1.5,
    "overhead_height": 16, "overhead_max_height": 45, "overhead_pitch": 80,
    "focus_tags": ["ParkF", "ParkB"], "focus_range": 30, "focus_radius": 3.5, "car_radius": 2.8,
    "frame_margin": 0.1,
}


def set_vehicle_camera(objects):
    rig = next(o for o in objects if o["name"] == "VehicleCamRig")
    camera = next(c for c in rig["components"] if c["type"] == "VehicleCamera")
    camera.update(RIG)
