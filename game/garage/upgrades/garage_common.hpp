#pragma once
// What every garage screen needs: the car the garage shows, what cars cost,
// paying for a purchase, and showing objects that may be missing.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "game/progress/save_game.hpp"
#include "platform/engine/engine.hpp"
#include "platform/ui/ui.hpp"

namespace ts::garage {

// The ten cars: car index 0 is always owned and free; 1..9 cost coins.
int car_price(int car);              // 0 for car 0 and any index outside 1..9
std::string car_price_text(int car);  // "5000" .. "160000"; "" for car 0
// The first car, in the order 1..9, that is not owned and costs at most the
// coins; -1 when there is none.
int first_affordable_car(const SaveGame& save);

// Every appearance item and the per-purchase price of the suspension screen.
inline constexpr int appearance_price = 500;

// The garage's current car: the "CarCounter" that the menu controller on
// `menu` publishes. The screens reach it by that published name, so the
// menu and the garage need not know each other's classes. -1 without a
// menu object or without the field, which every step treats as "no car".
int shown_car(const Ref<GameObject>& menu);

// Enough coins (exactly the price is enough), or else `short_msg` is shown
// and the purchase stops.
bool can_pay(const SaveGame& save, int price, const Ref<GameObject>& short_msg);
// Takes `price` from the coins and shows the balance. Purchases call it after
// they wrote what was bought: both land in the same frame's commit.
void take(SaveGame& save, int price, const Ref<Text>& balance);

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

// The twelve choice buttons of a screen call `prefix_1` .. `prefix_12`; `pick`
// maps std::integral_constant<int, N> to the member the N-th button calls.
template <class T, class Pick>
void describe_twelve_buttons(Describe<T>& d, const std::string& prefix, Pick pick) {
    [&]<int... N>(std::integer_sequence<int, N...>) {
        (d.method(prefix + std::to_string(N + 1), pick(std::integral_constant<int, N + 1>{})), ...);
    }(std::make_integer_sequence<int, 12>{});
}

// Fixed-point text with `decimals` places, as the screens show values.
std::string fixed(double v, int decimals);

}  // namespace ts::garage
