#pragma once
// Scenario commands that drive the car:
//   press CONTROL / release CONTROL / hold CONTROL SECONDS   gas, brake, left, right
//   steer X                    -1..1, held until changed
//   gear 0|1                   the gear lever: 0 drive, 1 reverse
//   place TYPE X Y Z YAW       puts the object carrying TYPE there, at rest
//   expect-position TYPE X Z TOL   distance on the ground plane
//   expect-speed-below TYPE KMH
// TYPE is a target without a member (see app/scenario_text.hpp): "TYPE",
// "TYPE#K" for the K-th one, or "X->TYPE".
// SECONDS is at most a day of game time.

namespace ts {

class ScenarioRunner;

void add_driving_commands(ScenarioRunner& runner);

}  // namespace ts
