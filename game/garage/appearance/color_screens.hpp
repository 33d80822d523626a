#pragma once
// The paint and rim screens of the garage: twelve palette colours previewed
// on the current garage car, one bought per car for 500 coins. Two classes
// with their own keys, material slots and names over one shared machine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

namespace paint {
// The body material that holds the paint, by car index 0..9; -1 otherwise.
int paint_slot(int car);
// The wheel material that holds the rim colour, by car index: for the preview
// and restore, and for the start-up apply (the same slots: a saved colour
// goes back where it was bought). The first-run read takes slot 0 of the
// first wheel, which every car's wheels hold in its factory rim colour.
int rim_slot(int car);
inline constexpr int rim_first_run_slot = 0;
}  // namespace paint

// The machine both colour screens share: the palette, the factory colours,
// the buttons and the buy-or-restore flow. The screens differ in their keys
// and in where a colour lands on the car.
class PaletteScreen : public Behaviour {
public:
    Color wantedColor1, wantedColor2, wantedColor3, wantedColor4, wantedColor5, wantedColor6, wantedColor7,
        wantedColor8, wantedColor9, wantedColor10, wantedColor11, wantedColor12;
    Color wantedColorSelected = Color::clear();
    int ColorCounter = 0;
    bool ClickBool = false;
    Color DeafultColorCar1, DeafultColorCar2, DeafultColorCar3, DeafultColorCar4, DeafultColorCar5,
        DeafultColorCar6, DeafultColorCar7, DeafultColorCar8, DeafultColorCar9, DeafultColorCar10;

    Ref<GameObject> MenuScScript;
    Ref<Image> ButtonImage_1, ButtonImage_2, ButtonImage_3, ButtonImage_4, ButtonImage_5, ButtonImage_6,
        ButtonImage_7, ButtonImage_8, ButtonImage_9, ButtonImage_10, ButtonImage_11, ButtonImage_12;
    Ref<GameObject> NotEnoughCoinsMsg;
    Ref<GameObject> PurchaseBtn;
    Ref<Text> ScoreText;

    void start() override;
    void late_update() override;

    template <int N>
    void ColorChangeBtnClick() {
        select(N);
    }
    void ColorBackBtn_Click();
    void DefaultSetColor();

    void select(int slot);                 // colour button 1..12
    const Color& palette(int k) const;     // slot index 0..11
    Color& factory(int car);               // DeafultColorCar for car index 0..9

protected:
    // The saved keys of one screen.
    struct Keys {
        std::string (*palette)(int n);          // palette colour n, 1..12
        std::string (*saved)(int car);          // the car's bought colour
        std::string (*owned)(int car, int k);   // slot k bought for the car
        std::string_view first_run;             // the factory colours are saved
        std::string_view chosen;                // the slot last left with, when owned
    };
    explicit PaletteScreen(const Keys& keys) : keys_(keys) {}

    // Puts a colour on the car where this screen's colour lives.
    virtual void apply(int car, const Color& c) = 0;
    // The same for the colour under the cursor; a screen may keep what it touched.
    virtual void preview(int car, const Color& c) { apply(car, c); }
    // The car's factory colour, read on the first run.
    virtual std::optional<Color> factory_color(int car) = 0;
    virtual Ref<GameObject>& next_button() = 0;
    virtual bool& view_flag() = 0;

    void buy();

private:
    Keys keys_;
    bool picked_ = false;  // a colour button has been pressed
};

class CarCustomization : public PaletteScreen {
public:
    CarCustomization();

    bool paintviewbool = false;
    std::vector<Material*> mats;  // runtime: the body last previewed
    Ref<MeshRenderer> CarBody_1, CarBody_2, CarBody_3, CarBody_4, CarBody_5, CarBody_6, CarBody_7, CarBody_8,
        CarBody_9, CarBody_10;
    Ref<GameObject> NextBn;

    void CarColorBuyBtn_Click() { buy(); }
    void PaintView() { paintviewbool = true; }

    MeshRenderer* body(int car) const;     // car index 0..9, else null

    static void describe(Describe<CarCustomization>& d);

protected:
    void apply(int car, const Color& c) override;
    void preview(int car, const Color& c) override;
    std::optional<Color> factory_color(int car) override;
    Ref<GameObject>& next_button() override { return NextBn; }
    bool& view_flag() override { return paintviewbool; }
};

class RimCustomization : public PaletteScreen {
public:
    RimCustomization();

    bool rimviewbool = false;
    std::vector<Material*> mats, mats_2, mats_3, mats_4;  // runtime: the four wheels last coloured
    std::vector<Ref<MeshRenderer>> Rim1, Rim2, Rim3, Rim4, Rim5, Rim6, Rim7, Rim8, Rim9, Rim10;
    Ref<GameObject> NextBtn;

    void CartireColorBuyBtn_Click() { buy(); }
    void RimView() { rimviewbool = true; }

    std::vector<Ref<MeshRenderer>>* wheels(int car);  // car index 0..9, else null
    // Colours one material slot of the car's first four wheels.
    void color_wheels(int car, int slot, const Color& c);

    static void describe(Describe<RimCustomization>& d);

protected:
    void apply(int car, const Color& c) override { color_wheels(car, paint::rim_slot(car), c); }
    std::optional<Color> factory_color(int car) override;
    Ref<GameObject>& next_button() override { return NextBtn; }
    bool& view_flag() override { return rimviewbool; }
};

void register_color_screen_types(Registry& registry);

}  // namespace ts
