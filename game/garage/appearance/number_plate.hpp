#pragma once
// Number plates: the garage's plate screen (twelve styles, 500 coins per car
// and style, one plate text for every car), the plate of a drivable car that
// dresses itself with the selected car's style, and the plate board that
// draws a plate's picture and text in the world.

#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

namespace plate {
inline constexpr int max_length = 10;
inline constexpr const char* default_text = "BRONVEL";
// What a plate may carry: letters (shown upper-case), digits, space and
// hyphen, at most ten. Anything else is dropped, so typed or stored text of
// any kind draws safely.
std::string clean_text(const std::string& text);
// The 5 x 7 picture of a plate character, one row of five bits per entry
// from the top, bit 4 the left column; null for a character plates do not
// carry.
const unsigned char* glyph(char c);
// The plate keys of a new save: style 0 on every car, the twelve style
// colours and the default text. Written once, by the plate screen or by the
// first plate in play, whichever comes first; true when written now.
bool write_first_run_defaults(Engine& engine);
}  // namespace plate

class NumberPlateCus : public Behaviour {
public:
    Ref<GameObject> MenuScScript;
    std::vector<Asset<Sprite>> NumberPlate;  // the twelve plate pictures, by style
    std::vector<Ref<Image>> CarNumberP;      // the plate picture of each garage car
    std::vector<Ref<Text>> CarNumberPTxt;    // the plate text of each garage car
    std::vector<Ref<Text>> BtnsNumberPTxt;   // the style buttons' texts
    Ref<Image> NumberUIImage;
    Ref<Text> NPText;
    Ref<InputField> EnterNPText;
    Ref<GameObject> PurchaseBtn;
    Ref<GameObject> NextBtn;
    Ref<GameObject> NotEnoughCoinsMsg;
    Ref<Text> ScoreText;
    Asset<Sprite> WantedNumberPlate;
    int NumberPCounter = 0;
    Color GetFontColorrr = Color::clear();
    bool ClickBool = false;
    bool NumberPlateViewBool = false;

    void start() override;
    void late_update() override;

    template <int N>
    void NumberP_ChangeBtnClick() {
        select(N);
    }
    void NumberPlateBuyBtn_Click();
    void NumberPlateBackBtn_Click();
    void NumberP_View() { NumberPlateViewBool = true; }
    void NumberP_TextChanged();
    void DelaySetText();
    void DefaultSetNumberPlate();

    void select(int style);  // style button 1..12

    static void describe(Describe<NumberPlateCus>& d);

private:
    const Asset<Sprite>* picture(int style) const;
};

class GetSetPlateNumber : public Behaviour {
public:
    Ref<Text> PlateText;
    Ref<Image> CarNumberP;
    std::vector<Asset<Sprite>> NumberPlate;
    Color GetFontColorrr = Color::clear();

    void on_enable() override;

    static void describe(Describe<GetSetPlateNumber>& d);
};

// Draws a plate in the world: the picture of `Picture` as the board's
// texture and the text of `Lettering` as raised letters in its colour on
// `Letters`. Rebuilt only when one of them changes.
class PlateFace : public Behaviour {
public:
    Ref<Image> Picture;
    Ref<Text> Lettering;
    Ref<GameObject> Letters;
    Vec2 size{0.52f, 0.12f};  // the board, metres

    void late_update() override;

    static void describe(Describe<PlateFace>& d);

    // The letter boxes for a text on a board of `size`, centred.
    static std::vector<MeshPart> letter_parts(const std::string& text, Vec2 size);

private:
    std::string drawn_picture_;
    std::string drawn_text_;
    Color drawn_color_{-1, -1, -1, -1};
    bool drawn_ = false;
};

void register_number_plate_types(Registry& registry);

}  // namespace ts
