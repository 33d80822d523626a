/*
 * Reads the car number by field name from the first component that publishes an integer
 * "CarCounter", so no controller class is needed here.
 */
#include "game/garage/upgrades/shown_car.hpp"

#include <exception>
#include <string>

#include "platform/engine/engine.hpp"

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
            // std::stoi throws on text that is no number or too large.
            return -1;
        }
    }
    return -1;
}

}  // namespace ts::garage
