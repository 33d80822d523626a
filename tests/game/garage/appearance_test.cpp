// The paint, rim and plate screens and the garage camera, on small stand-in
// garage cars: what the garage shows, what the store keeps, what it costs.

#include <gtest/gtest.h>

#include <memory>

#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/appearance/garage_camera.hpp"
#include "game/garage/appearance/number_plate.hpp"
#include "game/garage/appearance/suspension.hpp"
#include "game/progress/colors.hpp"
#include "tests/game/garage/garage_fixture.hpp"

namespace ts {
namespace {

// Builds garage scenes in memory, works the screens' button handlers directly and reads the
// results back from materials, widgets and the preference store. The paint, rim and plate rigs
// share one order: coins and references go in while the screen object is inactive, a test adds its
// own saved keys or picks a car, and open() then activates the screen and runs a frame. Keys that
// steer the first run must therefore be set before open(). The camera tests and the drivable plate
// test wire their few objects by hand on the bare fixture, without a rig.
Asset<Material> material(const std::string& name, Color c) {
    // A new material is made per call, so a change to one slot or wheel cannot show up on another
    // through a shared pointer.
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = c;
    return {name, m};
}

// Ten garage cars whose body has six materials (the factory paint of car c
// at its paint slot, shade c/10) and four wheels with three (rim colour of
// car c in slots 0 and 1, tyre in 2).
struct Cars : test::Garage {
    MeshRenderer* bodies[10] = {};
    std::vector<MeshRenderer*> wheels[10];

    // The red channel carries the car index, so car 3 is (0.3, 0.5, 1, 1). No two cars have the
    // same paint, and a colour saved under the wrong car fails the comparison.
    static Color factory_paint(int c) { return {0.1f * static_cast<float>(c), 0.5f, 1, 1}; }
    static Color factory_rim(int c) { return {1, 0.1f * static_cast<float>(c), 0, 1}; }

    Cars() {
        for (int c = 0; c < 10; ++c) {
            GameObject* car = object("Car" + std::to_string(c + 1));
            bodies[c] = object("Body", car)->add_component<MeshRenderer>();
            // The five slots that are not the paint slot get a grey that equals no factory paint,
            // so reading or painting the wrong slot is noticed.
            for (int s = 0; s < 6; ++s)
                bodies[c]->materials.push_back(
                    material("m", s == paint::paint_slot(c) ? factory_paint(c) : Color(0.2f, 0.2f, 0.2f, 1)));
            for (int w = 0; w < 4; ++w) {
                MeshRenderer* r = object("Wheel", car)->add_component<MeshRenderer>();
                // Slots 0 and 1 have the same colour but separate material objects, so a test can
                // tell which of the two was repainted.
                r->materials = {material("rim", factory_rim(c)), material("rim", factory_rim(c)),
                                material("tyre", Color::black())};
                wheels[c].push_back(r);
            }
        }
    }
    Color paint_of(int c) { return bodies[c]->shared_material(paint::paint_slot(c))->color; }
    // The slot is the caller's choice because the tests look at both rim slots. The wheel must be
    // 0 to 3, with the first wheel as the default.
    Color rim_of(int c, int slot, int wheel = 0) { return wheels[c][static_cast<size_t>(wheel)]->shared_material(slot)->color; }
};

const Color red{1, 0, 0, 1};
const Color teal{0, 0.5f, 0.5f, 1};

// Paint screen with all ten bodies attached. Only colour choices 1 and 5 are given a known colour,
// and these are the two the tests press.
struct PaintRig : Cars {
    CarCustomization* screen = nullptr;
    GameObject *purchase, *next, *msg;
    Text* score;
    explicit PaintRig(int coins = 0) {
        prefs.set_int(keys::HighScoreDB, coins);
        // The host starts inactive so that the references below, and whatever the test still wants
        // to store, are in place before open() activates it.
        GameObject* host = object("Paint", nullptr, false);
        screen = host->add_component<CarCustomization>();
        screen->MenuScScript = menu_object;
        screen->wantedColor1 = red;
        screen->wantedColor5 = teal;
        // The screen has ten separate members instead of an array. This table of pointers lets the
        // loop fill them by car index, so CarBody_1 gets car index 0.
        Ref<MeshRenderer>* b[10] = {&screen->CarBody_1, &screen->CarBody_2, &screen->CarBody_3, &screen->CarBody_4,
                                    &screen->CarBody_5, &screen->CarBody_6, &screen->CarBody_7, &screen->CarBody_8,
                                    &screen->CarBody_9, &screen->CarBody_10};
        for (int c = 0; c < 10; ++c) *b[c] = bodies[c];
        purchase = object("Purchase");
        // The next button and the message start hidden, so finding them active later proves that
        // the screen switched them on.
        next = object("Next", nullptr, false);
        msg = object("Msg", nullptr, false);
        screen->PurchaseBtn = purchase;
        screen->NextBn = next;
        screen->NotEnoughCoinsMsg = msg;
        score = widget<Text>("Score");
        screen->ScoreText = score;
    }
    void open() {
        screen->game_object().set_active(true);
        frames(1);
    }
};

TEST(Paint, FirstRunRecordsEachCarsFactoryPaintFromItsSlot) {
    PaintRig r;
    r.open();
    EXPECT_EQ(r.prefs.get_int(keys::FirstColorDB), 1);
    // The store holds colours as hex text, so the expected colour goes through the same writer
    // before it is compared.
    for (int c = 0; c < 10; ++c) EXPECT_EQ(r.prefs.get_string(keys::DClrCar(c)), write_color_hex(Cars::factory_paint(c))) << c;
    EXPECT_EQ(r.prefs.get_string(keys::WColorDB(1)), "FF0000FF");
    EXPECT_EQ(r.prefs.get_string(keys::WColorDB(5)), write_color_hex(teal));
}

TEST(Paint, BuyingSlotFiveForCarThreeCostsFiveHundred) {
    // The two amounts sit on either side of the price: 500 is just enough and leaves 0, while 499
    // is one coin short and must change nothing in the store.
    for (int coins : {500, 499}) {
        SCOPED_TRACE(coins);
        PaintRig r(coins);
        r.menu->CarCounter = 3;
        r.open();
        // Button numbers start at 1 but the stored colour index starts at 0, so button 5 is index
        // 4 in the ownership keys below.
        r.screen->ColorChangeBtnClick<5>();
        r.frames(1);
        EXPECT_EQ(r.paint_of(3), teal) << "previewed";
        EXPECT_TRUE(r.purchase->active_self());
        r.screen->CarColorBuyBtn_Click();
        // A refused purchase shows the message, takes no coins, creates no ownership key and
        // leaves the saved paint at the factory colour, even though the preview is already on the
        // car.
        if (coins < 500) {
            EXPECT_TRUE(r.msg->active_self());
            EXPECT_EQ(r.coins(), coins);
            EXPECT_FALSE(r.prefs.has_key(keys::CarColorDB(3, 4)));
            EXPECT_EQ(r.prefs.get_string(keys::DClrCar(3)), write_color_hex(Cars::factory_paint(3)));
            continue;
        }
        EXPECT_EQ(r.coins(), 0);
        EXPECT_EQ(r.score->text, "0");
        // The key is spelled out here instead of being built by the helper, so a change to the
        // format of stored names, which would orphan existing saves, fails the test.
        EXPECT_EQ(r.prefs.get_int("Car3ColorDB4"), 1);
        EXPECT_EQ(r.prefs.get_string(keys::DClrCar(3)), write_color_hex(teal));
        // The swap from purchase to next button is looked for after another frame, not straight
        // after the click.
        r.frames(1);
        EXPECT_TRUE(r.next->active_self());
        EXPECT_FALSE(r.purchase->active_self());
    }
}

TEST(Paint, BackRestoresAnUnownedPreviewAndKeepsAnOwnedOne) {
    PaintRig r;
    r.menu->CarCounter = 6;
    r.open();
    r.screen->PaintView();
    r.screen->ColorChangeBtnClick<1>();
    r.frames(1);
    EXPECT_EQ(r.paint_of(6), red);
    r.screen->ColorBackBtn_Click();
    EXPECT_FALSE(r.screen->paintviewbool);
    // Both sides are compared as hex because the restored paint has been through text with two
    // digits per channel. A channel of 0.5 is 127.5 out of 255, so it returns slightly changed and
    // an exact float comparison would fail.
    EXPECT_EQ(write_color_hex(r.paint_of(6)), write_color_hex(Cars::factory_paint(6))) << "slot 2 of car index 6 is back";

    // Ownership is written straight into the store, without a purchase. Going back then leaves
    // teal on the car and index 4 as the selected colour, but the saved paint is still the factory
    // one.
    r.prefs.set_int(keys::CarColorDB(6, 4), 1);
    r.screen->ColorChangeBtnClick<5>();
    r.frames(1);
    r.screen->ColorBackBtn_Click();
    EXPECT_EQ(r.paint_of(6), teal);
    EXPECT_EQ(r.prefs.get_int(keys::SColorDB), 4);
    EXPECT_EQ(r.prefs.get_string(keys::DClrCar(6)), write_color_hex(Cars::factory_paint(6))) << "not bought";
}

TEST(Paint, LaterStartsShowTheSavedPaint) {
    PaintRig r;
    // With the first-run flag already set, open() takes the later-start path and applies the saved
    // texts instead of recording the factory paints over them.
    r.prefs.set_int(keys::FirstColorDB, 1);
    r.prefs.set_string(keys::DClrCar(8), "FF0000FF");
    r.prefs.set_string(keys::DClrCar(2), "");
    r.open();
    EXPECT_EQ(r.paint_of(8), red) << "slot 5";
    EXPECT_EQ(r.paint_of(2), Color::clear()) << "an unreadable text paints transparent black";
}

// Works like the paint rig, but the screen takes a list of wheels per car. The four wheels go in
// by order of creation, so index 0 is the first wheel.
struct RimRig : Cars {
    RimCustomization* screen = nullptr;
    explicit RimRig(int coins = 0) {
        prefs.set_int(keys::HighScoreDB, coins);
        screen = object("Rims", nullptr, false)->add_component<RimCustomization>();
        screen->MenuScScript = menu_object;
        screen->wantedColor12 = red;
        std::vector<Ref<MeshRenderer>>* lists[10] = {&screen->Rim1, &screen->Rim2, &screen->Rim3, &screen->Rim4,
                                                     &screen->Rim5, &screen->Rim6, &screen->Rim7, &screen->Rim8,
                                                     &screen->Rim9, &screen->Rim10};
        for (int c = 0; c < 10; ++c)
            for (MeshRenderer* w : wheels[c]) lists[c]->push_back(w);
    }
    void open() {
        screen->game_object().set_active(true);
        frames(1);
    }
};

TEST(Rims, FirstRunReadsSlotZeroOfTheFirstWheel) {
    RimRig r;
    r.open();
    EXPECT_EQ(r.prefs.get_int(keys::FirstrimColorDB), 1);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(r.prefs.get_string(keys::DrimClr(c)), write_color_hex(Cars::factory_rim(c)));
}

TEST(Rims, SavedColourGoesBackWhereItWasBought) {
    RimRig r;
    r.prefs.set_int(keys::FirstrimColorDB, 1);
    for (int c : {0, 1, 5}) r.prefs.set_string(keys::DrimClr(c), "FF0000FF");
    r.open();
    // Looks at the last of the four wheels, so colouring just the first one would not pass. Car
    // index 5 wears its saved colour in slot 1, and the next check shows slot 0 untouched at (1,
    // 0.5, 0, 1).
    EXPECT_EQ(r.rim_of(5, 1, 3), red);
    EXPECT_EQ(r.rim_of(5, 0), Cars::factory_rim(5)) << "the centre cap keeps its colour";
    EXPECT_EQ(r.rim_of(0, 0), red);
    EXPECT_EQ(r.rim_of(1, 1), red) << "car index 1 shows its saved colour on the slot it previews";
}

TEST(Rims, PreviewBuyAndRestoreOnCarNine) {
    RimRig r(500);
    r.menu->CarCounter = 9;
    r.open();
    r.screen->RimView();
    // Button 12 is index 11 in the store, which is why the ownership key below ends in 11.
    r.screen->ColorChangeBtnClick<12>();
    r.frames(1);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(r.rim_of(9, 1, w), red);
    r.screen->CartireColorBuyBtn_Click();
    EXPECT_EQ(r.prefs.get_int("Car9rimColorDB11"), 1);
    EXPECT_EQ(r.prefs.get_string(keys::DrimClr(9)), "FF0000FF");
    EXPECT_EQ(r.coins(), 0);
    // Going back after the purchase must keep red, because the saved rim colour is now the bought
    // one.
    r.screen->ColorBackBtn_Click();
    EXPECT_FALSE(r.screen->rimviewbool);
    EXPECT_EQ(r.rim_of(9, 1), red);

    // Changes car while the screen stays open. Car index 1 does not own this colour, so going back
    // must return the rim to the colour recorded for it on the first run.
    r.menu->CarCounter = 1;
    r.screen->ColorChangeBtnClick<12>();
    r.frames(1);
    EXPECT_EQ(r.rim_of(1, 1), red);
    r.screen->ColorBackBtn_Click();
    EXPECT_EQ(write_color_hex(r.rim_of(1, 1)), write_color_hex(Cars::factory_rim(1))) << "restored from DrimClr1";
}

struct PlateRig : test::Garage {
    NumberPlateCus* screen = nullptr;
    std::vector<Image*> plates;
    std::vector<Text*> texts;
    InputField* field = nullptr;
    GameObject *purchase, *next, *msg;
    explicit PlateRig(int coins = 0) {
        prefs.set_int(keys::HighScoreDB, coins);
        screen = object("Plate", nullptr, false)->add_component<NumberPlateCus>();
        screen->MenuScScript = menu_object;
        // Names count from 1 and style indices from 0, so style index 4 is plate_5. The tests
        // identify a style by this name.
        for (int d = 0; d < 12; ++d) {
            auto s = std::make_shared<Sprite>();
            s->name = "plate_" + std::to_string(d + 1);
            s->file = s->name + ".png";
            screen->NumberPlate.push_back({s->name, s});
        }
        // Plates and texts are added in step, so the same position in both lists belongs to the
        // same car index.
        for (int c = 0; c < 10; ++c) {
            plates.push_back(widget<Image>("CarPlate"));
            texts.push_back(widget<Text>("CarPlateText"));
            screen->CarNumberP.push_back(plates.back());
            screen->CarNumberPTxt.push_back(texts.back());
        }
        field = widget<InputField>("Enter");
        screen->EnterNPText = field;
        screen->NumberUIImage = widget<Image>("Preview");
        screen->NPText = widget<Text>("PreviewText");
        purchase = object("Purchase");
        next = object("Next");
        msg = object("Msg", nullptr, false);
        screen->PurchaseBtn = purchase;
        screen->NextBtn = next;
        screen->NotEnoughCoinsMsg = msg;
    }
    void open() {
        screen->game_object().set_active(true);
        frames(1);
    }
    std::string style_on(int c) { return plates[static_cast<size_t>(c)]->sprite.name; }
};

TEST(Plates, FirstRunStyleZeroColoursAndDefaultText) {
    PlateRig r;
    r.open();
    // The plate texts are checked after 0.2 seconds instead of a single frame, which leaves time
    // for the text to spread to the cars.
    r.run(0.2);
    EXPECT_EQ(r.prefs.get_int(keys::FirstNmPDB), 1);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(r.prefs.get_int(keys::NmPCar(c)), 0);
        EXPECT_EQ(r.style_on(c), "plate_1");
        EXPECT_EQ(r.texts[static_cast<size_t>(c)]->text, "BRONVEL");
    }
    for (int d = 0; d < 12; ++d) EXPECT_EQ(r.prefs.get_string(keys::NpFontC(d)), keys::NpFontCFirstRun[d]);
    EXPECT_EQ(r.field->text, "BRONVEL");
}

TEST(Plates, BuyingStyleFourForCarTwo) {
    for (int coins : {500, 499}) {
        SCOPED_TRACE(coins);
        PlateRig r(coins);
        r.menu->CarCounter = 2;
        r.open();
        // Button 5 selects style index 4, shown as plate_5 and stored as 4 once bought.
        r.screen->NumberP_ChangeBtnClick<5>();
        r.frames(1);
        EXPECT_EQ(r.style_on(2), "plate_5") << "previewed";
        EXPECT_TRUE(r.purchase->active_self()) << "not even style 0 is owned at first";
        r.screen->NumberPlateBuyBtn_Click();
        if (coins < 500) {
            EXPECT_TRUE(r.msg->active_self());
            EXPECT_EQ(r.prefs.get_int(keys::NmPCar(2)), 0);
            r.screen->NumberPlateBackBtn_Click();
            EXPECT_EQ(r.style_on(2), "plate_1") << "the saved style is back";
            continue;
        }
        EXPECT_EQ(r.coins(), 0);
        EXPECT_EQ(r.prefs.get_int(keys::NmPCar(2)), 4);
        EXPECT_EQ(r.prefs.get_int("Car2NumberP4"), 1);
        // Buying a style also gives the car's text that style's font colour. The parsed colour is
        // dereferenced, so the literal has to be a valid one.
        EXPECT_EQ(r.texts[2]->color, *parse_html_color("#00269F"));
    }
}

TEST(Plates, TypedTextIsFilteredStoredAndSpread) {
    PlateRig r;
    r.open();
    // The text is set without a notification, so the handler runs just through the explicit call
    // below. Dropping the angle brackets and raising the case gives ABSCRIPT-42, which is 11
    // characters, and the cut to 10 leaves ABSCRIPT-4.
    r.field->set_text_without_notify("ab<script>-42");
    r.screen->NumberP_TextChanged();
    EXPECT_EQ(r.prefs.get_string(keys::NPTextDB), "ABSCRIPT-4");
    EXPECT_EQ(r.field->text, "ABSCRIPT-4");
    r.run(0.2);
    EXPECT_EQ(r.texts[7]->text, "ABSCRIPT-4");

    r.field->set_text_without_notify("");
    r.screen->NumberP_TextChanged();
    EXPECT_EQ(r.prefs.get_string(keys::NPTextDB), "");
    PlateRig again;
    // Marks this as a later start, so the default text checked below cannot be credited to the
    // first-run set-up.
    again.prefs.set_int(keys::FirstNmPDB, 1);
    again.open();
    EXPECT_EQ(again.prefs.get_string(keys::NPTextDB), "BRONVEL") << "an empty text comes back as the default";
}

TEST(Plates, DrivablePlateTakesTheSelectedCarsStyleAndSafeText) {
    test::Garage g;
    g.prefs.set_int(keys::SelCarDB, 2);
    g.prefs.set_int(keys::NmPCar(2), 4);
    g.prefs.set_string(keys::NpFontC(4), "00269F");
    // Stored text is filtered on loading too, not just on typing. The space, CAR and the hyphen
    // take 5 of the 10 places, so five of the ten sevens remain.
    g.prefs.set_string(keys::NPTextDB, "\xF0\x9F\x9A\x97 car\t!!-7777777777");
    GameObject* plate = g.object("Plate", nullptr, false);
    auto* image = plate->add_component<Image>();
    auto* text = plate->add_component<Text>();
    auto* set = plate->add_component<GetSetPlateNumber>();
    set->PlateText = text;
    set->CarNumberP = image;
    for (int d = 0; d < 12; ++d) set->NumberPlate.push_back({"plate_" + std::to_string(d + 1), std::make_shared<Sprite>()});
    plate->set_active(true);
    EXPECT_EQ(image->sprite.name, "plate_5");
    EXPECT_EQ(text->color, *parse_html_color("#00269F"));
    EXPECT_EQ(text->text, " CAR-77777") << "the picture character, tab and marks are dropped";

    g.prefs.set_int(keys::NmPCar(2), 40);
    // Switching the object off and on makes the component apply the save again. Index 40 lies
    // outside the twelve styles, so the earlier sprite must stay.
    plate->set_active(false);
    plate->set_active(true);
    EXPECT_EQ(image->sprite.name, "plate_5") << "a damaged style index changes nothing";
}

TEST(GarageCamera, DragOrbitsAndKeepsTheFollowHeightInRange) {
    test::Garage g;
    GameObject* pivot = g.object("Pivot");
    GameObject* cam = g.object("Cam", nullptr, false);
    auto* follow = cam->add_component<SmoothFollowMenu>();
    follow->target = &pivot->transform();
    auto* rot = cam->add_component<CameraRot>();
    rot->SmoothFollowCamera = follow;
    rot->CarCamObj = &pivot->transform();
    cam->set_active(true);
    g.frames(1);
    EXPECT_FLOAT_EQ(rot->xSpeed, 65);
    EXPECT_FLOAT_EQ(rot->yAxis, 1);

    rot->Click1();
    // The pointer movement is set before each frame so that all 30 frames see the same drag. The
    // total goes far past the limit, which shows that the height stops at 2; the opposite drag
    // below stops at 0.
    for (int i = 0; i < 30; ++i) {
        g.engine().input().pointer_delta = Vec2(40, -300);
        g.frames(1);
    }
    EXPECT_FLOAT_EQ(follow->height, 2) << "dragging down far";
    EXPECT_GT(rot->xAxis, 10);
    // The accumulated angle may pass a full turn while the pivot's Euler angle is wrapped, so it
    // is reduced to below 360 before comparing.
    EXPECT_NEAR(pivot->transform().euler_angles().y, std::fmod(rot->xAxis, 360.0f), 0.01);
    for (int i = 0; i < 30; ++i) {
        g.engine().input().pointer_delta = Vec2(0, 300);
        g.frames(1);
    }
    EXPECT_FLOAT_EQ(follow->height, 0);
    rot->click2();
    g.engine().input().pointer_delta = Vec2(0, 0);
    // Turns the pivot from outside after the drag has ended, with no pointer movement. The camera
    // must take over the 45 degrees, or the next drag would jump back to the old angle.
    pivot->transform().set_rotation(quat_from_euler(Vec3(0, 45, 0)));
    g.frames(1);
    EXPECT_NEAR(rot->xAxis, 45, 0.01) << "the next drag continues from the pivot";
}

TEST(GarageCamera, ViewFlagsPickThePoseFirstMatchWins) {
    test::Garage g;
    GameObject* cam = g.object("Cam", nullptr, false);
    auto* rot = cam->add_component<CameraRot>();
    auto* plate = g.object("PlateScreen")->add_component<NumberPlateCus>();
    auto* sus = g.object("SusScreen")->add_component<SuspensionCustomization>();
    auto* paint = g.object("PaintScreen")->add_component<CarCustomization>();
    auto* rims = g.object("RimScreen")->add_component<RimCustomization>();
    rot->NumberPlateCusScript = plate;
    rot->suspensioncust = sus;
    rot->carcustom = paint;
    rot->rimcustom = rims;
    // The x coordinate serves as the pose's label, so one number from the camera tells which view
    // was chosen.
    auto pose = [&](const char* name, float x) {
        GameObject* o = g.object(name);
        o->transform().set_local_position(Vec3(x, 1, 0));
        return &o->transform();
    };
    rot->NumberPlateViewCamPos = pose("PlatePos", 1);
    rot->camberviewPos = pose("CamberPos", 2);
    rot->suspensionviewpos = pose("SusPos", 3);
    rot->paintviewPos = pose("PaintPos", 4);
    rot->rimviewPos = pose("RimPos", 5);
    cam->set_active(true);
    rims->RimView();
    g.frames(1);
    EXPECT_FLOAT_EQ(cam->transform().local_position().x, 5) << "the rim screen has its own view";
    // Flags are added without clearing earlier ones, so each check is a contest. With rim, paint
    // and suspension all set, x = 3 shows that suspension wins; camber then beats it, and the
    // plate view beats camber.
    paint->paintviewbool = true;
    sus->SuspensionViewBool = true;
    g.frames(1);
    EXPECT_FLOAT_EQ(cam->transform().local_position().x, 3);
    sus->camberViewBool = true;
    g.frames(1);
    EXPECT_FLOAT_EQ(cam->transform().local_position().x, 2);
    plate->NumberPlateViewBool = true;
    g.frames(1);
    EXPECT_FLOAT_EQ(cam->transform().local_position().x, 1);
}

TEST(GarageCamera, FollowEasesTowardThePreviousStepsTarget) {
    test::Garage g;
    GameObject* target = g.object("Target");
    target->transform().set_position(Vec3(0, 1, 0));
    GameObject* cam = g.object("Cam");
    auto* follow = cam->add_component<SmoothFollowMenu>();
    follow->target = &target->transform();
    follow->distance = 6;
    follow->height = 2;
    follow->rotationDamping = 3;
    follow->heightDamping = 3;
    // Damping closes the gap gradually, so 300 steps are run to let the camera settle. It ends at
    // the target's height plus 2, so y = 3, and 6 behind an unrotated target, so z = -6.
    for (int i = 0; i < 300; ++i) {
        g.frames(1);
        follow->FollowTargetCaller();
    }
    EXPECT_NEAR(cam->transform().position().y, 3, 0.01);
    EXPECT_NEAR(cam->transform().position().z, -6, 0.01);
    // From 350 to 10 the short way is +20 degrees, so halfway is 360, with the result not wrapped
    // to 0. A plain interpolation would give 180.
    EXPECT_NEAR(lerp_angle(350, 10, 0.5f), 360, 1e-3) << "the shorter way round";
}

}  // namespace
}  // namespace ts
