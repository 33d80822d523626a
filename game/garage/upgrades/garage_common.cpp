#include "game/garage/upgrades/garage_common.hpp"

#include <cmath>
#include <cstdio>

#include "game/progress/keys.hpp"

namespace ts::garage {

int shown_car(const Ref<GameObject>& menu) {
    GameObject* o = menu.get();
    if (!o) return -1;
    for (const auto& c : o->components()) {
        const TypeInfo* t = c->type_info();
        const FieldInfo* f = t ? t->find_field("CarCounter") : nullptr;
        if (!f || f->plain != PlainKind::integer || !f->to_text) continue;
        try {
            return std::stoi(f->to_text(*c));
        } catch (const std::exception&) {
            return -1;
        }
    }
    return -1;
}

PrefStore* prefs(Engine& e) { return e.service<PrefStore>(); }
bool has_key(Engine& e, std::string_view key) { return prefs(e) && prefs(e)->has_key(key); }
int get_int(Engine& e, std::string_view key) { return prefs(e) ? prefs(e)->get_int(key) : 0; }
float get_float(Engine& e, std::string_view key) { return prefs(e) ? prefs(e)->get_float(key) : 0.0f; }
std::string get_string(Engine& e, std::string_view key) { return prefs(e) ? prefs(e)->get_string(key) : std::string(); }
void set_int(Engine& e, std::string_view key, int v) {
    if (PrefStore* p = prefs(e)) p->set_int(key, v);
}
void set_float(Engine& e, std::string_view key, float v) {
    if (PrefStore* p = prefs(e)) p->set_float(key, v);
}
void set_string(Engine& e, std::string_view key, std::string_view v) {
    if (PrefStore* p = prefs(e)) p->set_string(key, v);
}

int car_price(int car) {
    static constexpr int prices[10] = {0, 5000, 10000, 30000, 50000, 80000, 100000, 120000, 140000, 160000};
    return car >= 1 && car <= 9 ? prices[car] : 0;
}

std::string car_price_text(int car) { return car >= 1 && car <= 9 ? std::to_string(car_price(car)) : std::string(); }

bool car_owned(Engine& e, int car) {
    if (car == 0) return true;
    const std::string_view key = keys::CarPurcahsed(car);
    return !key.empty() && get_int(e, key) == 1;
}

int owned_car_count(Engine& e) {
    int n = 1;
    for (int c = 1; c <= 9; ++c) n += get_int(e, keys::CarPurcahsed(c)) == 1 ? 1 : 0;
    return n;
}

int first_affordable_car(Engine& e) {
    const int have = coins(e);
    for (int c = 1; c <= 9; ++c)
        if (!car_owned(e, c) && car_price(c) <= have) return c;
    return -1;
}

int coins(Engine& e) { return get_int(e, keys::HighScoreDB); }

bool enough(Engine& e, int price) { return coins(e) >= price; }

bool can_pay(Engine& e, int price, const Ref<GameObject>& short_msg) {
    if (enough(e, price)) return true;
    show(short_msg, true);
    return false;
}

void take(Engine& e, int price, const Ref<Text>& balance) {
    const int left = coins(e) - price;
    set_int(e, keys::HighScoreDB, left);
    set_text(balance, std::to_string(left));
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A tiny negative rounds to "-0.00"; the screens never show a sign there.
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s[0] == '-') s.erase(0, 1);
    return s;
}

}  // namespace ts::garage
