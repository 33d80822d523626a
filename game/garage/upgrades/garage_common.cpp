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

int coins(Engine& e) { return get_int(e, keys::HighScoreDB); }

bool enough(Engine& e, int price) { return coins(e) >= price; }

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
