/*
 * Passes one registry through five per-module functions, so a caller needs a single call; those
 * for the car set-up and the colour screens add their component classes under fixed string names.
 */
#include "game/garage/appearance/appearance_registration.hpp"

#include "game/garage/appearance/car_setup.hpp"
#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/appearance/garage_camera.hpp"
#include "game/garage/appearance/number_plate.hpp"
#include "game/garage/appearance/suspension.hpp"

namespace ts {

void register_appearance_types(Registry& registry) {
    register_car_setup_types(registry);
    register_color_screen_types(registry);
    register_number_plate_types(registry);
    register_suspension_types(registry);
    register_garage_camera_types(registry);
}

}  // namespace ts
