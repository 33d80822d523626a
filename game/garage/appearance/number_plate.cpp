/*
 * Lets the player pick, buy and letter a number plate in the garage, and puts the saved plate on
 * the car being driven. A design is saved for each car, while the lettering is one text shared by
 * them all. A style button only records a pick; late_update shows it on the car every frame until
 * the back button ends the preview, and buying writes it to the save. Both the garage screen and
 * the driven car fill in missing defaults before reading, since the lettering colours also come
 * from the save. PlateFace copies the picture, text and colour of UI elements onto meshes, redoing
 * only the part that changed.
 */
#include "game/garage/appearance/number_plate.hpp"

#include <cctype>

#include "game/garage/upgrades/purchase.hpp"
#include "game/garage/upgrades/screen_widgets.hpp"
#include "game/garage/upgrades/shown_car.hpp"
#include "game/garage/upgrades/twelve_buttons.hpp"
#include "game/progress/keys.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace plate {

// The limit counts kept characters, so refused ones use up no room: "ab_1" becomes "AB1". Cleaning
// a clean text changes nothing, which lets the input, the display and the mesh each call this
// without harm.
std::string clean_text(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (static_cast<int>(out.size()) >= max_length) break;
        // isalnum and toupper are undefined for negative values, which a plain char may hold.
        const unsigned char u = static_cast<unsigned char>(ch);
        // Bytes of other UTF-8 characters are >= 0x80 and never pass.
        if (u < 0x80 && (std::isalnum(u) || ch == ' ' || ch == '-'))
            out.push_back(static_cast<char>(std::toupper(u)));
    }
    return out;
}

namespace {
// Rows top to bottom, five bits each, bit 4 on the left.
struct Glyph {
    char c;
    unsigned char rows[7];
};
// Has an entry for every character clean_text lets through: digits, capitals, space and dash.
// Widening that filter calls for new entries here, or the new characters are drawn as gaps.
constexpr Glyph glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
};
}  // namespace

// The seven rows belong to the static table, so the caller must not free them. Lower-case letters
// are not found and give null.
const unsigned char* glyph(char c) {
    for (const Glyph& g : glyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

// Returns true only on the call that wrote the defaults. The marker is set last, after the ten
// designs, twelve colours and the text, and a repeat without the marker keeps the keys already
// there.
bool write_first_run_defaults(Engine& e) {
    SaveGame save = SaveGame::of(e);
    if (save.get_int(keys::FirstNmPDB) != 0) return false;
    // A key that is there already (a save that lost only its marker) keeps
    // what the player bought.
    for (int c = 0; c < 10; ++c)
        if (!save.has(keys::NmPCar(c))) save.set_plate_design(c, 0);
    for (int d = 0; d < 12; ++d)
        if (!save.has(keys::NpFontC(d))) save.set_string(keys::NpFontC(d), keys::NpFontCFirstRun[d]);
    if (save.plate_text().empty()) save.set_plate_text(default_text);
    save.set_int(keys::FirstNmPDB, 1);
    return true;
}

}  // namespace plate

// --- The plate screen --------------------------------------------------------

const Asset<Sprite>* NumberPlateCus::picture(int style) const {
    // A style can be valid in the save and still have no picture when the list is shorter, so
    // callers must test for null. Checking the range first also keeps a negative style away from
    // the cast.
    if (!keys::plate_design.contains(style) || style >= static_cast<int>(NumberPlate.size())) return nullptr;
    return &NumberPlate[static_cast<size_t>(style)];
}

namespace {

// An index out of range and an empty reference both give null, so callers need one test for
// either.
template <class T>
T* at(const std::vector<Ref<T>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

// The colour is stored in the save, so write_first_run_defaults has to run before the first read.
Color style_color(Engine& e, int style) { return SaveGame::of(e).color(keys::NpFontC(style)); }

}  // namespace

// The defaults must be written before the save is read for the pictures below. All ten cars get
// their saved picture here, not just the shown one.
void NumberPlateCus::start() {
    Engine& e = engine();
    // On a new save every car gets style 0, which is then what the keys hold.
    plate::write_first_run_defaults(e);
    SaveGame save = SaveGame::of(e);
    for (int c = 0; c < 10; ++c)
        if (Image* img = at(CarNumberP, c))
            if (const Asset<Sprite>* p = picture(save.plate_design(c))) img->sprite = *p;
    const int shown = garage::shown_car(MenuScScript);
    if (Image* img = NumberUIImage.get())
        if (keys::car_index.contains(shown))
            if (const Asset<Sprite>* p = picture(save.plate_design(shown))) img->sprite = *p;
    // The player can empty the field, and that empty text is saved. The first-run defaults do not
    // repeat, so the text is filled in again here.
    if (save.plate_text().empty()) save.set_plate_text(plate::default_text);
    // The string is the name describe registers the method under; the two have to change together.
    invoke("DelaySetText", 0.1f);
}

// Buttons count from 1 and styles from 0, so button 3 picks style 2. Nothing is saved here;
// setting ClickBool starts the preview in late_update.
void NumberPlateCus::select(int style) {
    if (style < 1 || style > 12) return;
    if (const Asset<Sprite>* p = picture(style - 1)) WantedNumberPlate = *p;
    NumberPCounter = style - 1;
    GetFontColorrr = style_color(engine(), NumberPCounter);
    ClickBool = true;
}

// The shown car and the ownership are read anew each frame during a preview. That is why the buy
// handler need not touch the buttons: once the style is owned, the purchase button gives way to
// the next button on the following pass.
void NumberPlateCus::late_update() {
    if (!ClickBool) return;
    const int c = garage::shown_car(MenuScScript);
    if (keys::car_index.contains(c)) {
        if (Image* img = at(CarNumberP, c)) img->sprite = WantedNumberPlate;
        if (Text* t = at(CarNumberPTxt, c)) t->color = GetFontColorrr;
    }
    const bool owned = SaveGame::of(engine()).plate_owned(c, NumberPCounter);
    garage::show(PurchaseBtn, !owned);
    garage::show(NextBtn, owned);
    if (Image* img = NumberUIImage.get()) img->sprite = WantedNumberPlate;
    if (Text* t = NPText.get()) t->color = GetFontColorrr;
}

// The price is checked before anything is written. Ownership and the current design are separate
// records, and both are needed: the first stops the back button from undoing the pick, the second
// is what start and GetSetPlateNumber read.
void NumberPlateCus::NumberPlateBuyBtn_Click() {
    const int c = garage::shown_car(MenuScScript);
    // A style outside the twelve would be saved as one no plate can show.
    if (!keys::car_index.contains(c) || !keys::plate_design.contains(NumberPCounter)) return;
    SaveGame save = SaveGame::of(engine());
    if (!garage::can_pay(save, garage::appearance_price, NotEnoughCoinsMsg)) return;
    save.own_plate(c, NumberPCounter);
    save.set_plate_design(c, NumberPCounter);
    garage::take(save, garage::appearance_price, ScoreText);
}

// ClickBool is cleared first, or the next late_update would put the preview back over the restored
// plate.
void NumberPlateCus::NumberPlateBackBtn_Click() {
    ClickBool = false;
    const int c = garage::shown_car(MenuScScript);
    if (!SaveGame::of(engine()).plate_owned(c, NumberPCounter)) DefaultSetNumberPlate();
    NumberPlateViewBool = false;
}

// Returns the shown car's picture and lettering colour to the saved design. A car or design out of
// range changes nothing.
void NumberPlateCus::DefaultSetNumberPlate() {
    const int c = garage::shown_car(MenuScScript);
    if (!keys::car_index.contains(c)) return;
    const int n = SaveGame::of(engine()).plate_design(c);
    if (!keys::plate_design.contains(n)) return;
    if (Image* img = at(CarNumberP, c))
        if (const Asset<Sprite>* p = picture(n)) img->sprite = *p;
    GetFontColorrr = style_color(engine(), n);
    if (Text* t = at(CarNumberPTxt, c)) t->color = GetFontColorrr;
}

// The field is rewritten without notifying, since a normal change would call this handler again.
// The cleaned text is saved on each change, and DelaySetText copies it to the plates 0.1 s later.
void NumberPlateCus::NumberP_TextChanged() {
    InputField* field = EnterNPText.get();
    if (!field) return;
    const std::string clean = plate::clean_text(field->text);
    // Refused characters never reach the field or the store.
    if (clean != field->text) field->set_text_without_notify(clean);
    SaveGame::of(engine()).set_plate_text(clean);
    invoke("DelaySetText", 0.1f);
    engine().log().write("Function calling...");
}

// Reads the save instead of the field, so start and a text change share this one path. Cleaning
// again covers a stored text that did not come through the field, and every car's plate and every
// style button gets the result.
void NumberPlateCus::DelaySetText() {
    const std::string text = plate::clean_text(SaveGame::of(engine()).plate_text());
    if (InputField* f = EnterNPText.get()) f->set_text_without_notify(text);
    for (auto& t : CarNumberPTxt) garage::set_text(t, text);
    for (auto& t : BtnsNumberPTxt) garage::set_text(t, text);
}

void NumberPlateCus::describe(Describe<NumberPlateCus>& d) {
    d.field("MenuScScript", &NumberPlateCus::MenuScScript)
        .field("NumberPlate", &NumberPlateCus::NumberPlate)
        .field("CarNumberP", &NumberPlateCus::CarNumberP)
        .field("CarNumberPTxt", &NumberPlateCus::CarNumberPTxt)
        .field("BtnsNumberPTxt", &NumberPlateCus::BtnsNumberPTxt)
        .field("NumberUIImage", &NumberPlateCus::NumberUIImage)
        .field("NPText", &NumberPlateCus::NPText)
        .field("EnterNPText", &NumberPlateCus::EnterNPText)
        .field("PurchaseBtn", &NumberPlateCus::PurchaseBtn)
        .field("NextBtn", &NumberPlateCus::NextBtn)
        .field("NotEnoughCoinsMsg", &NumberPlateCus::NotEnoughCoinsMsg)
        .field("ScoreText", &NumberPlateCus::ScoreText)
        .field("WantedNumberPlate", &NumberPlateCus::WantedNumberPlate)
        .field("NumberPCounter", &NumberPlateCus::NumberPCounter)
        .field("GetFontColorrr", &NumberPlateCus::GetFontColorrr)
        .field("ClickBool", &NumberPlateCus::ClickBool)
        .field("NumberPlateViewBool", &NumberPlateCus::NumberPlateViewBool);
    // The style number has to be a compile-time constant to serve as a template argument, so it is
    // taken from the type of design and not from its value.
    garage::describe_twelve_buttons(d, "NumberP_ChangeBtnClick_", [](auto design) {
        return &NumberPlateCus::NumberP_ChangeBtnClick<decltype(design)::value>;
    });
    d.method("NumberPlateBuyBtn_Click", &NumberPlateCus::NumberPlateBuyBtn_Click)
        .method("NumberPlateBackBtn_Click", &NumberPlateCus::NumberPlateBackBtn_Click)
        .method("NumberP_View", &NumberPlateCus::NumberP_View)
        .method("NumberP_TextChanged", &NumberPlateCus::NumberP_TextChanged)
        .method("DelaySetText", &NumberPlateCus::DelaySetText)
        .method("DefaultSetNumberPlate", &NumberPlateCus::DefaultSetNumberPlate);
}

// --- The plate of a drivable car ---------------------------------------------

void GetSetPlateNumber::describe(Describe<GetSetPlateNumber>& d) {
    d.field("PlateText", &GetSetPlateNumber::PlateText)
        .field("CarNumberP", &GetSetPlateNumber::CarNumberP)
        .field("NumberPlate", &GetSetPlateNumber::NumberPlate)
        .field("GetFontColorrr", &GetSetPlateNumber::GetFontColorrr);
}

void GetSetPlateNumber::on_enable() {
    Engine& e = engine();
    // A level played before the plate screen ever ran still gets a plate
    // that reads, not one in invisible black.
    plate::write_first_run_defaults(e);
    const SaveGame save = SaveGame::of(e);
    // The car comes from the save's selection, because this component has no garage menu to ask.
    const int c = save.selected_car();
    if (keys::car_index.contains(c)) {
        const int n = save.plate_design(c);
        // A saved design out of range leaves the picture and colour alone; the text below is set
        // in either case.
        if (keys::plate_design.contains(n)) {
            if (Image* img = CarNumberP.get())
                if (n < static_cast<int>(NumberPlate.size())) img->sprite = NumberPlate[static_cast<size_t>(n)];
            GetFontColorrr = style_color(e, n);
            if (Text* t = PlateText.get()) t->color = GetFontColorrr;
        }
    }
    garage::set_text(PlateText, plate::clean_text(save.plate_text()));
}

// --- Drawing a plate in the world --------------------------------------------

void PlateFace::describe(Describe<PlateFace>& d) {
    d.field("Picture", &PlateFace::Picture)
        .field("Lettering", &PlateFace::Lettering)
        .field("Letters", &PlateFace::Letters)
        .field("size", &PlateFace::size);
}

// Builds one thin box per lit dot, centred on the board. A space lights no dots but still takes a
// cell, because positions follow the character's index and not the boxes made so far.
std::vector<MeshPart> PlateFace::letter_parts(const std::string& text, Vec2 size) {
    std::vector<MeshPart> parts;
    const std::string clean = plate::clean_text(text);
    if (clean.empty()) return parts;
    // Cells of 6 x 9 dots per character (a dot of space around each glyph),
    // scaled to fit the board with a margin.
    const float cols = 6.0f * static_cast<float>(clean.size());
    // The tighter direction sets the dot size, so dots stay square. Seven characters on a 1 x 0.25
    // board need 42 columns: 0.86 / 42 = 0.0205 across against 0.2 / 9 = 0.0222 down, so 0.0205 is
    // used.
    const float dot = std::min(size.x * 0.86f / cols, size.y * 0.8f / 9.0f);
    const float left = -dot * cols / 2;
    for (size_t i = 0; i < clean.size(); ++i) {
        const unsigned char* rows = plate::glyph(clean[i]);
        if (!rows) continue;
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col) {
                // The shift binds tighter than the mask: column 0 tests bit 4 and column 4 tests
                // bit 0.
                if (!(rows[r] >> (4 - col) & 1)) continue;
                MeshPart p;
                p.primitive = "box";
                // The first half dot is the margin inside the six-dot cell, the second moves to
                // the box's centre, so columns sit at 1 to 5 dots in the cell. Rows run from +3
                // dots at the top to -3 at the bottom.
                p.position = Vec3(left + dot * (6.0f * static_cast<float>(i) + 0.5f + static_cast<float>(col) + 0.5f),
                                  dot * (3.0f - static_cast<float>(r)), 0);
                // Boxes are 2 percent larger than their spacing, so neighbours overlap slightly
                // and leave no seam.
                p.scale = Vec3(dot * 1.02f, dot * 1.02f, 0.004f);
                p.slot = 0;
                parts.push_back(p);
            }
    }
    return parts;
}

// Compares with what was last drawn and returns early when nothing differs, so the mesh is rebuilt
// only for a new text, while a new colour touches just the material.
void PlateFace::late_update() {
    const Image* pic = Picture.get();
    const Text* txt = Lettering.get();
    const std::string picture_name = pic && pic->sprite ? pic->sprite->file.string() : std::string();
    const std::string text = txt ? txt->text : std::string();
    const Color color = txt ? txt->color : Color::clear();
    if (drawn_ && picture_name == drawn_picture_ && text == drawn_text_ && color == drawn_color_) return;
    drawn_ = true;
    if (picture_name != drawn_picture_) {
        if (auto* board = game_object().get_component<MeshRenderer>())
            if (Material* m = board->material(0)) m->texture = picture_name;
        drawn_picture_ = picture_name;
    }
    GameObject* letters = Letters.get();
    // Leaving here keeps the remembered text and colour unchanged, so both are still applied once
    // a letters object is set.
    if (!letters) return;
    if (text != drawn_text_) {
        if (auto* filter = letters->get_component<MeshFilter>()) {
            // Dropping the built mesh first makes a text of the same length rebuild too.
            filter->set_mesh(nullptr);
            filter->parts = letter_parts(text, size);
        }
        drawn_text_ = text;
    }
    if (color != drawn_color_) {
        if (auto* r = letters->get_component<MeshRenderer>())
            if (Material* m = r->material(0)) {
                m->color = color;
                // Opaque lettering stays out of transparent drawing; only an alpha below 1 asks
                // for it.
                m->transparent = color.a < 1;
            }
        drawn_color_ = color;
    }
}

void register_number_plate_types(Registry& registry) {
    registry.add<NumberPlateCus>("NumberPlateCus");
    registry.add<GetSetPlateNumber>("GetSetPlateNumber");
    registry.add<PlateFace>("PlateFace");
}

}  // namespace ts
