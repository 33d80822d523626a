/*
 * Looks up car prices and splits a purchase in two: can_pay tests the balance and changes no
 * coins, then take spends them and redraws the balance.
 */
#include "game/garage/upgrades/purchase.hpp"

#include "game/garage/upgrades/screen_widgets.hpp"

namespace ts::garage {

int car_price(int car) {
    static constexpr int prices[10] = {0, 5000, 10000, 30000, 50000, 80000, 100000, 120000, 140000, 160000};
    return car >= 1 && car <= 9 ? prices[car] : 0;
}

std::string car_price_text(int car) { return car >= 1 && car <= 9 ? std::to_string(car_price(car)) : std::string(); }

int first_affordable_car(const SaveGame& save) {
    for (int c = 1; c <= 9; ++c)
        if (!save.car_owned(c) && save.can_afford(car_price(c))) return c;
    return -1;
}

bool can_pay(const SaveGame& save, int price, const Ref<GameObject>& short_msg) {
    if (save.can_afford(price)) return true;
    show(short_msg, true);
    return false;
}

void take(SaveGame& save, int price, const Ref<Text>& balance) {
    // Spending comes first so that the text below shows the balance after the purchase.
    save.spend(price);
    set_text(balance, std::to_string(save.coins()));
}

}  // namespace ts::garage
