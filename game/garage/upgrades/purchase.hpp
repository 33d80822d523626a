#pragma once
// What the garage sells for: the cars' prices and paying for a purchase.

#include <string>

#include "game/progress/save_game.hpp"
#include "platform/engine/object.hpp"

namespace ts {
class GameObject;
class Text;
}  // namespace ts

namespace ts::garage {

// The ten cars: car index 0 is always owned and free; 1..9 cost coins.
int car_price(int car);              // 0 for car 0 and any index outside 1..9
std::string car_price_text(int car);  // "5000" .. "160000"; "" for car 0
// The first car, in the order 1..9, that is not owned and costs at most the
// coins; -1 when there is none.
int first_affordable_car(const SaveGame& save);

// Every appearance item and the per-purchase price of the suspension screen.
inline constexpr int appearance_price = 500;

// Enough coins (exactly the price is enough), or else `short_msg` is shown
// and the purchase stops.
bool can_pay(const SaveGame& save, int price, const Ref<GameObject>& short_msg);
// Takes `price` from the coins and shows the balance. Purchases call it after
// they wrote what was bought: both land in the same frame's commit.
void take(SaveGame& save, int price, const Ref<Text>& balance);

}  // namespace ts::garage
