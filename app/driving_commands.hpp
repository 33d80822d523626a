#pragma once
// Scenario commands that drive the car:
//   press CONTROL / release CONTROL / hold CONTROL SECONDS   gas, brake, left, right
//   steer X                    -1..1, held until changed
//   gear N                     the gear lever's value (0 drive, 1 reverse)
//   place TYPE X Y Z YAW       puts the object carrying TYPE there, at rest
//   expect-position TYPE X Z TOL   distance on the ground plane
//   expect-speed-below TYPE KMH
// TYPE is a registered component type, optionally "TYPE#K" for the K-th one.

namespace ts {

class ScenarioRunner;

void add_driving_commands(ScenarioRunner& runner);

}  // namespace ts
