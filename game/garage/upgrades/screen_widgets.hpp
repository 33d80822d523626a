#pragma once
// Steps on garage screen widgets the scene may have left out (a missing one
// skips the step), and the value texts the screens show.

#include <string>

#include "platform/ui/ui.hpp"

namespace ts::garage {

inline void show(const Ref<GameObject>& o, bool on) {
    if (GameObject* g = o.get()) g->set_active(on);
}
inline void set_text(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}
inline void set_fill(const Ref<Image>& img, float f) {
    if (Image* i = img.get()) i->set_fill_amount(f);
}
inline float fill_of(const Ref<Image>& img) { return img.get() ? img.get()->fill_amount : 0.0f; }

// Fixed-point text with `decimals` places, as the screens show values.
std::string fixed(double v, int decimals);

}  // namespace ts::garage
