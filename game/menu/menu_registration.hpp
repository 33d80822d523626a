#pragma once

namespace ts {

class Registry;

// Every behaviour of the splash and menu scenes, and the localisation and
// level-choice behaviours that the gameplay scene uses too.
void register_menu_types(Registry& registry);

}  // namespace ts
