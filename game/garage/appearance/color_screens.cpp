#include "game/garage/appearance/color_screens.hpp"

#include "game/garage/upgrades/garage_common.hpp"
#include "game/progress/colors.hpp"
#include "game/progress/keys.hpp"

namespace ts {

namespace paint {

int paint_slot(int car) {
    static constexpr int slots[10] = {0, 1, 0, 0, 0, 0, 2, 3, 5, 1};
    return keys::car_index.contains(car) ? slots[car] : -1;
}

int rim_slot(int car) {
    static constexpr int slots[10] = {0, 1, 0, 1, 1, 1, 1, 1, 1, 1};
    return keys::car_index.contains(car) ? slots[car] : -1;
}

}  // namespace paint

namespace {

void set_slot_color(MeshRenderer* r, int slot, const Color& c) {
    if (!r || slot < 0) return;
    if (Material* m = r->material(slot)) m->color = c;
}

std::optional<Color> slot_color(MeshRenderer* r, int slot) {
    if (!r || slot < 0) return std::nullopt;
    if (const Material* m = r->shared_material(slot)) return m->color;
    return std::nullopt;
}

void tint(const Ref<Image>& img, const Color& c) {
    if (Image* i = img.get()) i->color = c;
}

}  // namespace

// --- Paint -------------------------------------------------------------------

const Color& CarCustomization::palette(int k) const {
    const Color* all[12] = {&wantedColor1, &wantedColor2, &wantedColor3, &wantedColor4,  &wantedColor5,  &wantedColor6,
                            &wantedColor7, &wantedColor8, &wantedColor9, &wantedColor10, &wantedColor11, &wantedColor12};
    return *all[keys::color_slot.contains(k) ? k : 0];
}

MeshRenderer* CarCustomization::body(int car) const {
    const Ref<MeshRenderer>* all[10] = {&CarBody_1, &CarBody_2, &CarBody_3, &CarBody_4, &CarBody_5,
                                        &CarBody_6, &CarBody_7, &CarBody_8, &CarBody_9, &CarBody_10};
    return keys::car_index.contains(car) ? all[car]->get() : nullptr;
}

Color& CarCustomization::factory(int car) {
    Color* all[10] = {&DeafultColorCar1, &DeafultColorCar2, &DeafultColorCar3, &DeafultColorCar4, &DeafultColorCar5,
                      &DeafultColorCar6, &DeafultColorCar7, &DeafultColorCar8, &DeafultColorCar9, &DeafultColorCar10};
    return *all[keys::car_index.contains(car) ? car : 0];
}

void CarCustomization::start() {
    Engine& e = engine();
    const Ref<Image>* buttons[12] = {&ButtonImage_1, &ButtonImage_2, &ButtonImage_3,  &ButtonImage_4,
                                     &ButtonImage_5, &ButtonImage_6, &ButtonImage_7,  &ButtonImage_8,
                                     &ButtonImage_9, &ButtonImage_10, &ButtonImage_11, &ButtonImage_12};
    for (int k = 0; k < 12; ++k) tint(*buttons[k], palette(k));
    for (int n = 1; n <= 12; ++n) garage::set_string(e, keys::WColorDB(n), write_color_hex(palette(n - 1)));
    if (garage::get_int(e, keys::FirstColorDB) != 0) {
        for (int c = 0; c < 10; ++c)
            set_slot_color(body(c), paint::paint_slot(c), read_color_hex(garage::get_string(e, keys::DClrCar(c))));
        return;
    }
    // First run: each car's factory paint becomes its saved paint.
    for (int c = 0; c < 10; ++c)
        if (auto col = slot_color(body(c), paint::paint_slot(c))) factory(c) = *col;
    for (int c = 0; c < 10; ++c) garage::set_string(e, keys::DClrCar(c), write_color_hex(factory(c)));
    garage::set_int(e, keys::FirstColorDB, 1);
}

void CarCustomization::select(int slot) {
    if (slot < 1 || slot > 12) return;
    ColorCounter = slot - 1;
    wantedColorSelected = palette(ColorCounter);
    ClickBool = true;
}

void CarCustomization::late_update() {
    if (!ClickBool) return;
    const int c = garage::shown_car(MenuScScript);
    if (MeshRenderer* r = body(c)) {
        set_slot_color(r, paint::paint_slot(c), wantedColorSelected);
        mats = r->instanced_materials();
    }
    const bool owned = garage::get_int(engine(), keys::CarColorDB(c, ColorCounter)) == 1;
    garage::show(PurchaseBtn, !owned);
    garage::show(NextBn, owned);
}

void CarCustomization::CarColorBuyBtn_Click() {
    Engine& e = engine();
    const int c = garage::shown_car(MenuScScript);
    if (!keys::car_index.contains(c)) return;
    if (!garage::enough(e, garage::appearance_price)) {
        garage::show(NotEnoughCoinsMsg, true);
        return;
    }
    garage::set_int(e, keys::CarColorDB(c, ColorCounter), 1);
    garage::set_string(e, keys::DClrCar(c), write_color_hex(wantedColorSelected));
    garage::take(e, garage::appearance_price, ScoreText);
}

void CarCustomization::ColorBackBtn_Click() {
    ClickBool = false;
    paintviewbool = false;
    const int c = garage::shown_car(MenuScScript);
    if (garage::get_int(engine(), keys::CarColorDB(c, ColorCounter)) == 1) {
        garage::set_int(engine(), keys::SColorDB, ColorCounter);
        return;
    }
    DefaultSetColor();
}

void CarCustomization::DefaultSetColor() {
    const int c = garage::shown_car(MenuScScript);
    if (!keys::car_index.contains(c)) return;
    set_slot_color(body(c), paint::paint_slot(c), read_color_hex(garage::get_string(engine(), keys::DClrCar(c))));
}

void CarCustomization::describe(Describe<CarCustomization>& d) {
    d.field("wantedColor1", &CarCustomization::wantedColor1)
        .field("wantedColor2", &CarCustomization::wantedColor2)
        .field("wantedColor3", &CarCustomization::wantedColor3)
        .field("wantedColor4", &CarCustomization::wantedColor4)
        .field("wantedColor5", &CarCustomization::wantedColor5)
        .field("wantedColor6", &CarCustomization::wantedColor6)
        .field("wantedColor7", &CarCustomization::wantedColor7)
        .field("wantedColor8", &CarCustomization::wantedColor8)
        .field("wantedColor9", &CarCustomization::wantedColor9)
        .field("wantedColor10", &CarCustomization::wantedColor10)
        .field("wantedColor11", &CarCustomization::wantedColor11)
        .field("wantedColor12", &CarCustomization::wantedColor12)
        .field("wantedColorSelected", &CarCustomization::wantedColorSelected)
        .field("ColorCounter", &CarCustomization::ColorCounter)
        .field("ClickBool", &CarCustomization::ClickBool)
        .field("paintviewbool", &CarCustomization::paintviewbool)
        .field("MenuScScript", &CarCustomization::MenuScScript)
        .field("ButtonImage_1", &CarCustomization::ButtonImage_1)
        .field("ButtonImage_2", &CarCustomization::ButtonImage_2)
        .field("ButtonImage_3", &CarCustomization::ButtonImage_3)
        .field("ButtonImage_4", &CarCustomization::ButtonImage_4)
        .field("ButtonImage_5", &CarCustomization::ButtonImage_5)
        .field("ButtonImage_6", &CarCustomization::ButtonImage_6)
        .field("ButtonImage_7", &CarCustomization::ButtonImage_7)
        .field("ButtonImage_8", &CarCustomization::ButtonImage_8)
        .field("ButtonImage_9", &CarCustomization::ButtonImage_9)
        .field("ButtonImage_10", &CarCustomization::ButtonImage_10)
        .field("ButtonImage_11", &CarCustomization::ButtonImage_11)
        .field("ButtonImage_12", &CarCustomization::ButtonImage_12)
        .field("CarBody_1", &CarCustomization::CarBody_1)
        .field("CarBody_2", &CarCustomization::CarBody_2)
        .field("CarBody_3", &CarCustomization::CarBody_3)
        .field("CarBody_4", &CarCustomization::CarBody_4)
        .field("CarBody_5", &CarCustomization::CarBody_5)
        .field("CarBody_6", &CarCustomization::CarBody_6)
        .field("CarBody_7", &CarCustomization::CarBody_7)
        .field("CarBody_8", &CarCustomization::CarBody_8)
        .field("CarBody_9", &CarCustomization::CarBody_9)
        .field("CarBody_10", &CarCustomization::CarBody_10)
        .field("NotEnoughCoinsMsg", &CarCustomization::NotEnoughCoinsMsg)
        .field("PurchaseBtn", &CarCustomization::PurchaseBtn)
        .field("NextBn", &CarCustomization::NextBn)
        .field("ScoreText", &CarCustomization::ScoreText)
        .method("ColorChangeBtnClick_1", &CarCustomization::ColorChangeBtnClick<1>)
        .method("ColorChangeBtnClick_2", &CarCustomization::ColorChangeBtnClick<2>)
        .method("ColorChangeBtnClick_3", &CarCustomization::ColorChangeBtnClick<3>)
        .method("ColorChangeBtnClick_4", &CarCustomization::ColorChangeBtnClick<4>)
        .method("ColorChangeBtnClick_5", &CarCustomization::ColorChangeBtnClick<5>)
        .method("ColorChangeBtnClick_6", &CarCustomization::ColorChangeBtnClick<6>)
        .method("ColorChangeBtnClick_7", &CarCustomization::ColorChangeBtnClick<7>)
        .method("ColorChangeBtnClick_8", &CarCustomization::ColorChangeBtnClick<8>)
        .method("ColorChangeBtnClick_9", &CarCustomization::ColorChangeBtnClick<9>)
        .method("ColorChangeBtnClick_10", &CarCustomization::ColorChangeBtnClick<10>)
        .method("ColorChangeBtnClick_11", &CarCustomization::ColorChangeBtnClick<11>)
        .method("ColorChangeBtnClick_12", &CarCustomization::ColorChangeBtnClick<12>)
        .method("CarColorBuyBtn_Click", &CarCustomization::CarColorBuyBtn_Click)
        .method("ColorBackBtn_Click", &CarCustomization::ColorBackBtn_Click)
        .method("DefaultSetColor", &CarCustomization::DefaultSetColor)
        .method("PaintView", &CarCustomization::PaintView);
}

// --- Rims --------------------------------------------------------------------

const Color& RimCustomization::palette(int k) const {
    const Color* all[12] = {&wantedColor1, &wantedColor2, &wantedColor3, &wantedColor4,  &wantedColor5,  &wantedColor6,
                            &wantedColor7, &wantedColor8, &wantedColor9, &wantedColor10, &wantedColor11, &wantedColor12};
    return *all[keys::color_slot.contains(k) ? k : 0];
}

std::vector<Ref<MeshRenderer>>* RimCustomization::wheels(int car) {
    std::vector<Ref<MeshRenderer>>* all[10] = {&Rim1, &Rim2, &Rim3, &Rim4, &Rim5, &Rim6, &Rim7, &Rim8, &Rim9, &Rim10};
    return keys::car_index.contains(car) ? all[car] : nullptr;
}

Color& RimCustomization::factory(int car) {
    Color* all[10] = {&DeafultColorCar1, &DeafultColorCar2, &DeafultColorCar3, &DeafultColorCar4, &DeafultColorCar5,
                      &DeafultColorCar6, &DeafultColorCar7, &DeafultColorCar8, &DeafultColorCar9, &DeafultColorCar10};
    return *all[keys::car_index.contains(car) ? car : 0];
}

void RimCustomization::color_wheels(int car, int slot, const Color& c) {
    std::vector<Ref<MeshRenderer>>* list = wheels(car);
    if (!list) return;
    std::vector<Material*>* kept[4] = {&mats, &mats_2, &mats_3, &mats_4};
    for (size_t i = 0; i < 4 && i < list->size(); ++i) {
        MeshRenderer* r = (*list)[i].get();
        set_slot_color(r, slot, c);
        if (r) *kept[i] = r->instanced_materials();
    }
}

void RimCustomization::start() {
    Engine& e = engine();
    const Ref<Image>* buttons[12] = {&ButtonImage_1, &ButtonImage_2, &ButtonImage_3,  &ButtonImage_4,
                                     &ButtonImage_5, &ButtonImage_6, &ButtonImage_7,  &ButtonImage_8,
                                     &ButtonImage_9, &ButtonImage_10, &ButtonImage_11, &ButtonImage_12};
    for (int k = 0; k < 12; ++k) tint(*buttons[k], palette(k));
    for (int n = 1; n <= 12; ++n) garage::set_string(e, keys::WrimColorDB(n), write_color_hex(palette(n - 1)));
    if (garage::get_int(e, keys::FirstrimColorDB) != 0) {
        for (int c = 0; c < 10; ++c)
            color_wheels(c, paint::rim_slot(c), read_color_hex(garage::get_string(e, keys::DrimClr(c))));
        return;
    }
    for (int c = 0; c < 10; ++c) {
        std::vector<Ref<MeshRenderer>>* list = wheels(c);
        MeshRenderer* first = list && !list->empty() ? (*list)[0].get() : nullptr;
        if (auto col = slot_color(first, paint::rim_first_run_slot)) factory(c) = *col;
    }
    for (int c = 0; c < 10; ++c) garage::set_string(e, keys::DrimClr(c), write_color_hex(factory(c)));
    garage::set_int(e, keys::FirstrimColorDB, 1);
}

void RimCustomization::select(int slot) {
    if (slot < 1 || slot > 12) return;
    ColorCounter = slot - 1;
    wantedColorSelected = palette(ColorCounter);
    ClickBool = true;
}

void RimCustomization::late_update() {
    if (!ClickBool) return;
    const int c = garage::shown_car(MenuScScript);
    color_wheels(c, paint::rim_slot(c), wantedColorSelected);
    const bool owned = garage::get_int(engine(), keys::CarrimColorDB(c, ColorCounter)) == 1;
    garage::show(PurchaseBtn, !owned);
    garage::show(NextBtn, owned);
}

void RimCustomization::CartireColorBuyBtn_Click() {
    Engine& e = engine();
    const int c = garage::shown_car(MenuScScript);
    if (!keys::car_index.contains(c)) return;
    if (!garage::enough(e, garage::appearance_price)) {
        garage::show(NotEnoughCoinsMsg, true);
        return;
    }
    garage::set_int(e, keys::CarrimColorDB(c, ColorCounter), 1);
    garage::set_string(e, keys::DrimClr(c), write_color_hex(wantedColorSelected));
    garage::take(e, garage::appearance_price, ScoreText);
}

void RimCustomization::ColorBackBtn_Click() {
    ClickBool = false;
    rimviewbool = false;
    const int c = garage::shown_car(MenuScScript);
    if (garage::get_int(engine(), keys::CarrimColorDB(c, ColorCounter)) == 1) {
        garage::set_int(engine(), keys::rimColor, ColorCounter);
        return;
    }
    DefaultSetColor();
}

void RimCustomization::DefaultSetColor() {
    const int c = garage::shown_car(MenuScScript);
    if (!keys::car_index.contains(c)) return;
    color_wheels(c, paint::rim_slot(c), read_color_hex(garage::get_string(engine(), keys::DrimClr(c))));
}

void RimCustomization::describe(Describe<RimCustomization>& d) {
    d.field("wantedColor1", &RimCustomization::wantedColor1)
        .field("wantedColor2", &RimCustomization::wantedColor2)
        .field("wantedColor3", &RimCustomization::wantedColor3)
        .field("wantedColor4", &RimCustomization::wantedColor4)
        .field("wantedColor5", &RimCustomization::wantedColor5)
        .field("wantedColor6", &RimCustomization::wantedColor6)
        .field("wantedColor7", &RimCustomization::wantedColor7)
        .field("wantedColor8", &RimCustomization::wantedColor8)
        .field("wantedColor9", &RimCustomization::wantedColor9)
        .field("wantedColor10", &RimCustomization::wantedColor10)
        .field("wantedColor11", &RimCustomization::wantedColor11)
        .field("wantedColor12", &RimCustomization::wantedColor12)
        .field("wantedColorSelected", &RimCustomization::wantedColorSelected)
        .field("ColorCounter", &RimCustomization::ColorCounter)
        .field("ClickBool", &RimCustomization::ClickBool)
        .field("rimviewbool", &RimCustomization::rimviewbool)
        .field("MenuScScript", &RimCustomization::MenuScScript)
        .field("ButtonImage_1", &RimCustomization::ButtonImage_1)
        .field("ButtonImage_2", &RimCustomization::ButtonImage_2)
        .field("ButtonImage_3", &RimCustomization::ButtonImage_3)
        .field("ButtonImage_4", &RimCustomization::ButtonImage_4)
        .field("ButtonImage_5", &RimCustomization::ButtonImage_5)
        .field("ButtonImage_6", &RimCustomization::ButtonImage_6)
        .field("ButtonImage_7", &RimCustomization::ButtonImage_7)
        .field("ButtonImage_8", &RimCustomization::ButtonImage_8)
        .field("ButtonImage_9", &RimCustomization::ButtonImage_9)
        .field("ButtonImage_10", &RimCustomization::ButtonImage_10)
        .field("ButtonImage_11", &RimCustomization::ButtonImage_11)
        .field("ButtonImage_12", &RimCustomization::ButtonImage_12)
        .field("Rim1", &RimCustomization::Rim1)
        .field("Rim2", &RimCustomization::Rim2)
        .field("Rim3", &RimCustomization::Rim3)
        .field("Rim4", &RimCustomization::Rim4)
        .field("Rim5", &RimCustomization::Rim5)
        .field("Rim6", &RimCustomization::Rim6)
        .field("Rim7", &RimCustomization::Rim7)
        .field("Rim8", &RimCustomization::Rim8)
        .field("Rim9", &RimCustomization::Rim9)
        .field("Rim10", &RimCustomization::Rim10)
        .field("NotEnoughCoinsMsg", &RimCustomization::NotEnoughCoinsMsg)
        .field("PurchaseBtn", &RimCustomization::PurchaseBtn)
        .field("NextBtn", &RimCustomization::NextBtn)
        .field("ScoreText", &RimCustomization::ScoreText)
        .method("ColorChangeBtnClick_1", &RimCustomization::ColorChangeBtnClick<1>)
        .method("ColorChangeBtnClick_2", &RimCustomization::ColorChangeBtnClick<2>)
        .method("ColorChangeBtnClick_3", &RimCustomization::ColorChangeBtnClick<3>)
        .method("ColorChangeBtnClick_4", &RimCustomization::ColorChangeBtnClick<4>)
        .method("ColorChangeBtnClick_5", &RimCustomization::ColorChangeBtnClick<5>)
        .method("ColorChangeBtnClick_6", &RimCustomization::ColorChangeBtnClick<6>)
        .method("ColorChangeBtnClick_7", &RimCustomization::ColorChangeBtnClick<7>)
        .method("ColorChangeBtnClick_8", &RimCustomization::ColorChangeBtnClick<8>)
        .method("ColorChangeBtnClick_9", &RimCustomization::ColorChangeBtnClick<9>)
        .method("ColorChangeBtnClick_10", &RimCustomization::ColorChangeBtnClick<10>)
        .method("ColorChangeBtnClick_11", &RimCustomization::ColorChangeBtnClick<11>)
        .method("ColorChangeBtnClick_12", &RimCustomization::ColorChangeBtnClick<12>)
        .method("CartireColorBuyBtn_Click", &RimCustomization::CartireColorBuyBtn_Click)
        .method("ColorBackBtn_Click", &RimCustomization::ColorBackBtn_Click)
        .method("DefaultSetColor", &RimCustomization::DefaultSetColor)
        .method("RimView", &RimCustomization::RimView);
}

void register_color_screen_types(Registry& registry) {
    registry.add<CarCustomization>("CarCustomization");
    registry.add<RimCustomization>("RimCustomization");
}

}  // namespace ts
