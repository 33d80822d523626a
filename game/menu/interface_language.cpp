/*
 * Works out the interface language number from the stored choice, or from the device's language
 * when none is stored.
 */
#include "game/menu/interface_language.hpp"

#include <optional>

#include "game/menu/menu_device.hpp"
#include "game/progress/save_game.hpp"

namespace ts {

int language_for_device(const std::string& device_language) {
    const std::string name = language_for_locale(device_language);
    if (name == "Chinese") return 1;
    if (name == "German") return 2;
    if (name == "Spanish") return 3;
    if (name == "French") return 4;
    if (name == "Japanese") return 6;
    // Any other name, English included, gives 0; 5 has no line above, so only a stored choice
    // yields it.
    return 0;
}

}  // namespace ts

namespace ts::menu {

int language_number(Engine& e) {
    if (const std::optional<int> chosen = SaveGame::of(e).language()) return *chosen;
    return language_for_device(device(e).language());
}

}  // namespace ts::menu
