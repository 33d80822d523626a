#pragma once
// Steps on menu widgets the scene may have left out: a missing one skips the
// step (platform/engine/optional.hpp for objects).

#include <string>

#include "platform/engine/assets.hpp"
#include "platform/engine/optional.hpp"
#include "platform/ui/ui.hpp"

namespace ts::menu {

using ts::show;  // kept under the menu's name for the code that calls menu::show

inline void set_text(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}
inline void set_sprite(const Ref<Image>& img, const Asset<Sprite>& sprite) {
    if (Image* i = img.get()) i->sprite = sprite;
}

}  // namespace ts::menu
