/*
 * Shared helpers behind the garage screens. shown_car finds the current car through type
 * information, the price functions rank and charge against the save, and fixed formats read-outs.
 * A purchase asks can_pay first and calls take only after it returns true.
 */
#include "game/garage/upgrades/garage_common.hpp"

#include <cmath>
#include <cstdio>


namespace ts::garage {

int shown_car(const Ref<GameObject>& menu) {
    GameObject* o = menu.get();
    if (!o) return -1;
    for (const auto& c : o->components()) {
        const TypeInfo* t = c->type_info();
        const FieldInfo* f = t ? t->find_field("CarCounter") : nullptr;
        // A CarCounter that is not a plain integer with a text form is passed over and the search
        // goes on.
        if (!f || f->plain != PlainKind::integer || !f->to_text) continue;
        try {
            return std::stoi(f->to_text(*c));
        } catch (const std::exception&) {
            // Text that std::stoi cannot parse ends the search as "no car".
            return -1;
        }
    }
    return -1;
}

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
    save.spend(price);
    set_text(balance, std::to_string(save.coins()));
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A tiny negative rounds to "-0.00"; the screens never show a sign there.
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    // With one decimal, -0.04 ends as "0.0", while -0.5 keeps its sign.
    return s;
}

}  // namespace ts::garage
