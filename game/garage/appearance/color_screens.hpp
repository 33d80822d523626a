#pragma once
// The paint and rim screens of the garage: twelve palette colours previewed
// on the current garage car, one bought per car for 500 coins. Two classes
// with their own keys, material slots and names; the machine is the same.

#include <vector>

#include "platform/engine/engine.hpp"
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

class CarCustomization : public Behaviour {
public:
    Color wantedColor1, wantedColor2, wantedColor3, wantedColor4, wantedColor5, wantedColor6, wantedColor7,
        wantedColor8, wantedColor9, wantedColor10, wantedColor11, wantedColor12;
    Color wantedColorSelected = Color::clear();
    int ColorCounter = 0;
    bool ClickBool = false;
    bool paintviewbool = false;
    Color DeafultColorCar1, DeafultColorCar2, DeafultColorCar3, DeafultColorCar4, DeafultColorCar5,
        DeafultColorCar6, DeafultColorCar7, DeafultColorCar8, DeafultColorCar9, DeafultColorCar10;
    std::vector<Material*> mats;  // runtime: the body last previewed

    Ref<GameObject> MenuScScript;
    Ref<Image> ButtonImage_1, ButtonImage_2, ButtonImage_3, ButtonImage_4, ButtonImage_5, ButtonImage_6,
        ButtonImage_7, ButtonImage_8, ButtonImage_9, ButtonImage_10, ButtonImage_11, ButtonImage_12;
    Ref<MeshRenderer> CarBody_1, CarBody_2, CarBody_3, CarBody_4, CarBody_5, CarBody_6, CarBody_7, CarBody_8,
        CarBody_9, CarBody_10;
    Ref<GameObject> NotEnoughCoinsMsg;
    Ref<GameObject> PurchaseBtn;
    Ref<GameObject> NextBn;
    Ref<Text> ScoreText;

    void start() override;
    void late_update() override;

    template <int N>
    void ColorChangeBtnClick() {
        select(N);
    }
    void CarColorBuyBtn_Click();
    void ColorBackBtn_Click();
    void DefaultSetColor();
    void PaintView() { paintviewbool = true; }

    void select(int slot);  // colour button 1..12
    const Color& palette(int k) const;     // slot index 0..11
    MeshRenderer* body(int car) const;     // car index 0..9, else null
    Color& factory(int car);               // DeafultColorCar for car index 0..9

    static void describe(Describe<CarCustomization>& d);
};

class RimCustomization : public Behaviour {
public:
    Color wantedColor1, wantedColor2, wantedColor3, wantedColor4, wantedColor5, wantedColor6, wantedColor7,
        wantedColor8, wantedColor9, wantedColor10, wantedColor11, wantedColor12;
    Color wantedColorSelected = Color::clear();
    int ColorCounter = 0;
    bool ClickBool = false;
    bool rimviewbool = false;
    Color DeafultColorCar1, DeafultColorCar2, DeafultColorCar3, DeafultColorCar4, DeafultColorCar5,
        DeafultColorCar6, DeafultColorCar7, DeafultColorCar8, DeafultColorCar9, DeafultColorCar10;
    std::vector<Material*> mats, mats_2, mats_3, mats_4;  // runtime: the four wheels last coloured

    Ref<GameObject> MenuScScript;
    Ref<Image> ButtonImage_1, ButtonImage_2, ButtonImage_3, ButtonImage_4, ButtonImage_5, ButtonImage_6,
        ButtonImage_7, ButtonImage_8, ButtonImage_9, ButtonImage_10, ButtonImage_11, ButtonImage_12;
    std::vector<Ref<MeshRenderer>> Rim1, Rim2, Rim3, Rim4, Rim5, Rim6, Rim7, Rim8, Rim9, Rim10;
    Ref<GameObject> NotEnoughCoinsMsg;
    Ref<GameObject> PurchaseBtn;
    Ref<GameObject> NextBtn;
    Ref<Text> ScoreText;

    void start() override;
    void late_update() override;

    template <int N>
    void ColorChangeBtnClick() {
        select(N);
    }
    void CartireColorBuyBtn_Click();
    void ColorBackBtn_Click();
    void DefaultSetColor();
    void RimView() { rimviewbool = true; }

    void select(int slot);
    const Color& palette(int k) const;
    std::vector<Ref<MeshRenderer>>* wheels(int car);  // car index 0..9, else null
    Color& factory(int car);
    // Colours one material slot of the car's first four wheels.
    void color_wheels(int car, int slot, const Color& c);

    static void describe(Describe<RimCustomization>& d);
};

void register_color_screen_types(Registry& registry);

}  // namespace ts
