/*
 * Lets the player preview, buy and keep a colour for a car's paint or rims. PaletteScreen holds
 * the whole sequence, while the two screens supply their save keys and the functions that colour a
 * car or read its factory colour. start() prepares the save, select() records a pick, and
 * late_update() then repaints the shown car with it until the back button clears ClickBool. A
 * preview changes only materials; buy() is what stores the colour, so leaving with an unowned pick
 * repaints from the save.
 */
#include "game/garage/appearance/color_screens.hpp"

#include "game/garage/upgrades/purchase.hpp"
#include "game/garage/upgrades/screen_widgets.hpp"
#include "game/garage/upgrades/shown_car.hpp"
#include "game/garage/upgrades/twelve_buttons.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

namespace paint {

// Index of the body material that carries the paint, by car: car 8 uses slot 5, car 2 slot 0. An
// unknown car gets -1, which the helpers below treat as nothing to colour.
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

// Empty when the renderer, slot or material is missing, so the caller can tell that from a real
// black. It reads through shared_material, whereas painting goes through material.
std::optional<Color> slot_color(MeshRenderer* r, int slot) {
    if (!r || slot < 0) return std::nullopt;
    if (const Material* m = r->shared_material(slot)) return m->color;
    return std::nullopt;
}

void tint(const Ref<Image>& img, const Color& c) {
    if (Image* i = img.get()) i->color = c;
}

}  // namespace

// --- The shared machine ------------------------------------------------------

namespace {

using Screen = PaletteScreen;

// These tables let loops reach the separately named fields by index. They count from 0 while the
// names count from 1, so entry 4 is wantedColor5.
constexpr Color Screen::*palette_fields[12] = {
    &Screen::wantedColor1, &Screen::wantedColor2, &Screen::wantedColor3,  &Screen::wantedColor4,
    &Screen::wantedColor5, &Screen::wantedColor6, &Screen::wantedColor7,  &Screen::wantedColor8,
    &Screen::wantedColor9, &Screen::wantedColor10, &Screen::wantedColor11, &Screen::wantedColor12};

constexpr Color Screen::*factory_fields[10] = {
    &Screen::DeafultColorCar1, &Screen::DeafultColorCar2, &Screen::DeafultColorCar3, &Screen::DeafultColorCar4,
    &Screen::DeafultColorCar5, &Screen::DeafultColorCar6, &Screen::DeafultColorCar7, &Screen::DeafultColorCar8,
    &Screen::DeafultColorCar9, &Screen::DeafultColorCar10};

constexpr Ref<Image> Screen::*button_fields[12] = {
    &Screen::ButtonImage_1, &Screen::ButtonImage_2, &Screen::ButtonImage_3,  &Screen::ButtonImage_4,
    &Screen::ButtonImage_5, &Screen::ButtonImage_6, &Screen::ButtonImage_7,  &Screen::ButtonImage_8,
    &Screen::ButtonImage_9, &Screen::ButtonImage_10, &Screen::ButtonImage_11, &Screen::ButtonImage_12};

// What one screen names on its own, in the order the shared names leave room for.
template <class T, class Targets>
struct ScreenNames {
    const char* view;
    bool T::*view_flag;
    // A callable, because paint lists one renderer per car and rims a vector per car;
    // describe_screen runs it between the button images and the coin message.
    Targets targets;  // describes the car parts the colour lands on
    const char* next;
    Ref<GameObject> T::*next_button;
    const char* buy;
    void (T::*buy_click)();
    const char* view_click;
    void (T::*view_open)();
};

template <class T, class Targets>
void describe_screen(Describe<T>& d, const ScreenNames<T, Targets>& n) {
    for (int k = 0; k < 12; ++k) d.field("wantedColor" + std::to_string(k + 1), palette_fields[k]);
    d.field("wantedColorSelected", &Screen::wantedColorSelected)
        .field("ColorCounter", &Screen::ColorCounter)
        .field("ClickBool", &Screen::ClickBool)
        .field(n.view, n.view_flag)
        .field("MenuScScript", &Screen::MenuScScript);
    for (int k = 0; k < 12; ++k) d.field("ButtonImage_" + std::to_string(k + 1), button_fields[k]);
    n.targets(d);
    d.field("NotEnoughCoinsMsg", &Screen::NotEnoughCoinsMsg)
        .field("PurchaseBtn", &Screen::PurchaseBtn)
        .field(n.next, n.next_button)
        .field("ScoreText", &Screen::ScoreText);
    // The slot arrives as a type whose value is a compile-time constant, so each button is bound
    // to its own instantiation of ColorChangeBtnClick.
    garage::describe_twelve_buttons(d, "ColorChangeBtnClick_",
                                    [](auto slot) { return &Screen::ColorChangeBtnClick<decltype(slot)::value>; });
    d.method(n.buy, n.buy_click)
        .method("ColorBackBtn_Click", &Screen::ColorBackBtn_Click)
        .method("DefaultSetColor", &Screen::DefaultSetColor)
        .method(n.view_click, n.view_open);
}

}  // namespace

// A reference must refer to something, so an index outside the table falls back to the first
// colour instead of reading past the end.
const Color& PaletteScreen::palette(int k) const {
    return this->*palette_fields[keys::color_slot.contains(k) ? k : 0];
}

Color& PaletteScreen::factory(int car) { return this->*factory_fields[keys::car_index.contains(car) ? car : 0]; }

// Runs in one of two ways. With the first-run flag set, all ten cars are painted from the save;
// otherwise the colours now on the cars are recorded and nothing is repainted. The palette is
// written to the save either way.
void PaletteScreen::start() {
    SaveGame save = SaveGame::of(engine());
    for (int k = 0; k < 12; ++k) tint(this->*button_fields[k], palette(k));
    // The save keys count from 1 and palette() from 0: key 1 holds wantedColor1.
    for (int n = 1; n <= 12; ++n) save.set_color(keys_.palette(n), palette(n - 1));
    if (save.get_int(keys_.first_run) != 0) {
        for (int c = 0; c < 10; ++c) apply(c, save.color(keys_.saved(c)));
        return;
    }
    // First run: each car's factory colour becomes its saved colour.
    for (int c = 0; c < 10; ++c)
        if (auto col = factory_color(c)) factory(c) = *col;
    // A car whose material could not be read is saved with the colour its field already held, so
    // all ten keys exist afterwards.
    for (int c = 0; c < 10; ++c) save.set_color(keys_.saved(c), factory(c));
    // Set after the colours are stored, because a later start trusts this flag and loads them
    // without looking at the materials.
    save.set_int(keys_.first_run, 1);
}

// Takes the button number, 1 to 12, and stores the index from 0: button 5 sets ColorCounter to 4.
// Any other number is dropped and the earlier pick stays.
void PaletteScreen::select(int slot) {
    if (slot < 1 || slot > 12) return;
    ColorCounter = slot - 1;
    wantedColorSelected = palette(ColorCounter);
    ClickBool = true;
    picked_ = true;
}

// Idle until a colour is picked. The shown car and its ownership are looked up again on each pass,
// so switching cars moves the preview, and a purchase swaps the buy button for the next button
// without buy() touching either.
void PaletteScreen::late_update() {
    if (!ClickBool) return;
    const int c = garage::shown_car(MenuScScript);
    preview(c, wantedColorSelected);
    const bool owned = SaveGame::of(engine()).flag(keys_.owned(c, ColorCounter));
    garage::show(PurchaseBtn, !owned);
    garage::show(next_button(), owned);
}

void PaletteScreen::buy() {
    const int c = garage::shown_car(MenuScScript);
    // Before any colour button there is no colour to sell, only the
    // invisible black the selection starts with.
    if (!keys::car_index.contains(c) || !keys::color_slot.contains(ColorCounter) || !picked_) return;
    SaveGame save = SaveGame::of(engine());
    // Checked before anything is written: a refused purchase leaves both the ownership flag and
    // the saved colour alone.
    if (!garage::can_pay(save, garage::appearance_price, NotEnoughCoinsMsg)) return;
    // Ownership is kept per car and colour, the saved colour per car only. Buying index 4 and then
    // index 1 for one car leaves both owned, with the second as its saved colour.
    save.set_int(keys_.owned(c, ColorCounter), 1);
    save.set_color(keys_.saved(c), wantedColorSelected);
    garage::take(save, garage::appearance_price, ScoreText);
}

// ClickBool is cleared first so that late_update() doesn't paint the preview back over a restored
// colour. An owned pick stays on the car and its index is recorded as chosen; an unowned one is
// undone.
void PaletteScreen::ColorBackBtn_Click() {
    ClickBool = false;
    view_flag() = false;
    const int c = garage::shown_car(MenuScScript);
    SaveGame save = SaveGame::of(engine());
    if (save.flag(keys_.owned(c, ColorCounter))) {
        save.set_int(keys_.chosen, ColorCounter);
        return;
    }
    DefaultSetColor();
}

// Undoes a preview by repainting the shown car from the save; the pick itself is left as it is.
void PaletteScreen::DefaultSetColor() {
    const int c = garage::shown_car(MenuScScript);
    if (!keys::car_index.contains(c)) return;
    apply(c, SaveGame::of(engine()).color(keys_.saved(c)));
}

// --- Paint -------------------------------------------------------------------

CarCustomization::CarCustomization()
    : PaletteScreen({keys::WColorDB, keys::DClrCar, keys::CarColorDB, keys::FirstColorDB, keys::SColorDB}) {}

MeshRenderer* CarCustomization::body(int car) const {
    const Ref<MeshRenderer>* all[10] = {&CarBody_1, &CarBody_2, &CarBody_3, &CarBody_4, &CarBody_5,
                                        &CarBody_6, &CarBody_7, &CarBody_8, &CarBody_9, &CarBody_10};
    return keys::car_index.contains(car) ? all[car]->get() : nullptr;
}

void CarCustomization::apply(int car, const Color& c) { set_slot_color(body(car), paint::paint_slot(car), c); }

// Works like apply() but also refreshes mats. A car without a renderer leaves mats with the list
// from the previous preview.
void CarCustomization::preview(int car, const Color& c) {
    if (MeshRenderer* r = body(car)) {
        set_slot_color(r, paint::paint_slot(car), c);
        mats = r->instanced_materials();
    }
}

// Reads the same slot that apply() paints, so on a first run it has to be called before any colour
// is applied.
std::optional<Color> CarCustomization::factory_color(int car) { return slot_color(body(car), paint::paint_slot(car)); }

void CarCustomization::describe(Describe<CarCustomization>& d) {
    using C = CarCustomization;
    auto bodies = [](Describe<C>& dd) {
        Ref<MeshRenderer> C::*all[10] = {&C::CarBody_1, &C::CarBody_2, &C::CarBody_3, &C::CarBody_4, &C::CarBody_5,
                                         &C::CarBody_6, &C::CarBody_7, &C::CarBody_8, &C::CarBody_9, &C::CarBody_10};
        for (int k = 0; k < 10; ++k) dd.field("CarBody_" + std::to_string(k + 1), all[k]);
    };
    describe_screen(d, ScreenNames<C, decltype(bodies)>{"paintviewbool", &C::paintviewbool, bodies, "NextBn",
                                                          &C::NextBn, "CarColorBuyBtn_Click", &C::CarColorBuyBtn_Click,
                                                          "PaintView", &C::PaintView});
}

// --- Rims --------------------------------------------------------------------

RimCustomization::RimCustomization()
    : PaletteScreen(
          {keys::WrimColorDB, keys::DrimClr, keys::CarrimColorDB, keys::FirstrimColorDB, keys::rimColor}) {}

std::vector<Ref<MeshRenderer>>* RimCustomization::wheels(int car) {
    std::vector<Ref<MeshRenderer>>* all[10] = {&Rim1, &Rim2, &Rim3, &Rim4, &Rim5, &Rim6, &Rim7, &Rim8, &Rim9, &Rim10};
    return keys::car_index.contains(car) ? all[car] : nullptr;
}

// Colours at most the first four wheels, each paired with its own material list: wheel 0 with
// mats, wheel 3 with mats_4. A missing wheel is skipped and its list keeps what it had.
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

// The first wheel speaks for the whole car, and one fixed slot is read for every car instead of
// the rim_slot() entry. With no wheels the result is empty, and start() falls back to the colour
// field.
std::optional<Color> RimCustomization::factory_color(int car) {
    std::vector<Ref<MeshRenderer>>* list = wheels(car);
    MeshRenderer* first = list && !list->empty() ? (*list)[0].get() : nullptr;
    return slot_color(first, paint::rim_first_run_slot);
}

void RimCustomization::describe(Describe<RimCustomization>& d) {
    using R = RimCustomization;
    auto rims = [](Describe<R>& dd) {
        std::vector<Ref<MeshRenderer>> R::*all[10] = {&R::Rim1, &R::Rim2, &R::Rim3, &R::Rim4, &R::Rim5,
                                                      &R::Rim6, &R::Rim7, &R::Rim8, &R::Rim9, &R::Rim10};
        for (int k = 0; k < 10; ++k) dd.field("Rim" + std::to_string(k + 1), all[k]);
    };
    describe_screen(d, ScreenNames<R, decltype(rims)>{"rimviewbool", &R::rimviewbool, rims, "NextBtn", &R::NextBtn,
                                                        "CartireColorBuyBtn_Click", &R::CartireColorBuyBtn_Click,
                                                        "RimView", &R::RimView});
}

void register_color_screen_types(Registry& registry) {
    registry.add<CarCustomization>("CarCustomization");
    registry.add<RimCustomization>("RimCustomization");
}

}  // namespace ts
