// The shipped garage set and its ten car models in the real game headless:
// the models match their drivable templates, the suspension screen moves
// the shown car live and stores only what is bought, and the shown car fits
// across every screen shape.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/appearance/suspension.hpp"
#include "game/progress/keys.hpp"
#include "platform/engine/describe.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "tests/game/garage/garage_fixture.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

// The path is relative to the content directory. A file that cannot be opened leaves nothing to
// parse, so the parser throws and the test fails there instead of going on with empty data.
nlohmann::json read_json(const std::string& rel) {
    std::ifstream in(std::string(TS_CONTENT_DIR) + "/" + rel);
    return nlohmann::json::parse(in);
}

// Looks at direct children and returns the first with that name, or null. The pointer leads into
// the object passed in, so that object must outlive the result.
const nlohmann::json* child(const nlohmann::json& o, const std::string& name) {
    if (!o.contains("children")) return nullptr;
    for (const auto& c : o["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

// The same lookup by component type, with the same null result and the same lifetime rule.
const nlohmann::json* component(const nlohmann::json& o, const std::string& type) {
    if (!o.contains("components")) return nullptr;
    for (const auto& c : o["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// The garage model and the template of each car come from one description:
// the same body, wheels and plate, and the paint where the screens look.
TEST(GarageSet, ModelsMatchTheirDrivableTemplates) {
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const auto drive = read_json("prefabs/cars/car" + std::to_string(n) + ".json");
        const auto show = read_json("prefabs/garage/car" + std::to_string(n) + ".json");
        for (const char* part : {"Body", "WheelModels", "Wheels"}) {
            ASSERT_TRUE(child(drive, part) && child(show, part)) << part;
            // Takes its argument by value, so the loaded documents stay whole. The two colour
            // components are left out of the comparison because they may sit on one model and not
            // the other. Erasing returns the iterator after the removed entry, so the loop steps
            // forward itself just when it keeps one.
            auto strip = [](nlohmann::json o) {
                if (o.contains("components"))
                    for (auto it = o["components"].begin(); it != o["components"].end();)
                        it = (*it)["type"] == "GetSetCarColor" || (*it)["type"] == "GetSetTireColor" ? o["components"].erase(it) : it + 1;
                return o;
            };
            EXPECT_EQ(strip(*child(drive, part)), strip(*child(show, part))) << part;
        }
        const auto* mats = component(*child(show, "Body"), "MeshRenderer");
        ASSERT_TRUE(mats);
        // File names count cars from 1 while paint_slot counts from 0. For car7 the call is
        // paint_slot(6), which is 2, so the third material of its Body must be "car7_paint".
        EXPECT_EQ((*mats)["materials"][static_cast<size_t>(paint::paint_slot(n - 1))],
                  "car" + std::to_string(n) + "_paint");
        EXPECT_TRUE(component(show, "VehicleController")) << "the suspension screen moves it";
        // The garage copy has no collision script and no Player tag, so a search by that tag
        // cannot take it for the driven car.
        EXPECT_FALSE(component(show, "PlayerColission"));
        EXPECT_EQ(show.value("tag", ""), "Untagged");
        EXPECT_EQ(drive.value("tag", ""), "Player");
    }
}

// Starts scene 0 and then creates the garage prefab itself at the origin, so the garage can be
// tested without the menu around it. The cars vector keeps the order of the car indices: a car
// that is not found is stored as null instead of being skipped, and tests check for that before
// use.
struct GarageScene : test::ScenarioGame {
    std::vector<VehicleController*> cars;
    GameObject* garage = nullptr;
    GarageScene() {
        app->start(0);
        auto prefab = engine().load_prefab("prefabs/garage/garage.json");
        EXPECT_TRUE(prefab);
        garage = engine().instantiate(*prefab, Vec3(0, 0, 0), quat_identity());
        for (int n = 1; n <= 10; ++n) {
            GameObject* car = engine().find_path("/Garage/MenuCars/Car" + std::to_string(n));
            cars.push_back(car ? car->get_component<VehicleController>() : nullptr);
        }
    }
    void run(double s) {
        // Counts a second as 60 frames and drops any fraction, so run(0.1) steps 6 frames.
        for (int i = 0; i < static_cast<int>(s * 60); ++i) app->frame();
    }
};

TEST(GarageSet, TheShownCarStandsOnTheFloorAndTheOthersWait) {
    GarageScene g;
    ASSERT_TRUE(g.garage);
    for (auto* c : g.cars) ASSERT_TRUE(c);
    EXPECT_TRUE(g.cars[0]->game_object().active_self());
    for (int i = 1; i < 10; ++i) EXPECT_FALSE(g.cars[static_cast<size_t>(i)]->game_object().active_self());
    // Two seconds let the car settle on its springs before its height, sideways drift and speed
    // are read.
    g.run(2);
    const Vec3 p = g.cars[0]->transform().position();
    EXPECT_NEAR(p.y, 0, 0.15) << "resting on the floor";
    EXPECT_NEAR(p.x, 0, 0.05);
    EXPECT_LT(g.cars[0]->speed(), 0.5f);
}

// One walk through the screen in which each step relies on the state left by the one before: the
// first run, a preview that is dropped, a purchase that uses up the coins, and a camber purchase
// that then fails for want of coins.
TEST(GarageSet, SuspensionSlidersMoveTheShownCarAndOnlyBuyingStores) {
    GarageScene g;
    PrefStore& p = g.app->prefs();
    p.set_int(keys::HighScoreDB, 500);
    Engine& e = g.engine();
    GameObject* menu_object = e.create_object("MenuStandIn");
    e.registry().add<test::MenuStandIn>("MenuStandIn");
    auto* menu = menu_object->add_component<test::MenuStandIn>();
    menu->CarCounter = 4;
    GameObject* host = e.create_object("Suspension");
    // Kept inactive while its fields are filled in, so the screen first runs with its menu, cars,
    // sliders and texts in place.
    host->set_active(false);
    auto* sus = host->add_component<SuspensionCustomization>();
    sus->MenuScScript = menu_object;
    for (auto* c : g.cars) sus->GarageCarControllers.push_back(c);
    // Joins a slider to a member function of the screen, as the scene would. The listener outlives
    // this call, so it copies the two pointers and the handler instead of referring to locals.
    auto slider = [&](const char* name, float lo, float hi, void (SuspensionCustomization::*handler)(Slider*)) {
        auto* s = e.create_object(name)->add_component<Slider>();
        s->min_value = lo;
        s->max_value = hi;
        s->add_listener([sus, s, handler](float) { (sus->*handler)(s); });
        return s;
    };
    sus->Frontslider = slider("Front", 0.02f, 0.3f, &SuspensionCustomization::SetFrontSuspensionDistancesBySlider);
    sus->Rearslider = slider("Rear", 0.02f, 0.3f, &SuspensionCustomization::SetRearSuspensionDistancesBySlider);
    sus->Camberslider = slider("Camber", 0, 10, &SuspensionCustomization::SetCambersBySlider);
    sus->Fronttext = e.create_object("FrontText")->add_component<Text>();
    sus->Cambertext = e.create_object("CamberText")->add_component<Text>();
    GameObject* buy = e.create_object("Buy");
    // Starts hidden, so finding it active later proves that the screen turned it on.
    buy->set_active(false);
    sus->suspensionbuyBtn = buy;
    // The garage shows one car at a time.
    g.cars[0]->game_object().set_active(false);
    // Must be the car that CarCounter names, and be active before the host is, because the stored
    // values are expected on it straight away.
    g.cars[4]->game_object().set_active(true);
    host->set_active(true);
    g.run(1);
    EXPECT_EQ(p.get_int(keys::FirstSusDB), 1);
    // The first run writes its defaults for all ten cars, not just for the one on show.
    for (int c = 0; c < 10; ++c) {
        EXPECT_FLOAT_EQ(p.get_float(keys::FSCar(c)), 0.1f);
        EXPECT_FLOAT_EQ(p.get_float(keys::SCCar(c)), 3.0f);
    }
    VehicleController* car = g.cars[4];
    EXPECT_NEAR(car->wheel(VehicleController::front_left)->suspension_distance, 0.1f, 1e-5) << "stored values on the car";
    EXPECT_FLOAT_EQ(car->front_camber, 3);

    sus->Sus_Btn_Click();
    g.run(0.1);
    // The text is the distance times 100, not the slider's position: 0.1 reads 10.0%, though it
    // lies about 29% of the way from 0.02 to 0.3.
    EXPECT_EQ(sus->Fronttext->text, "10.0%");
    sus->Frontslider->set_value(0.25f);
    EXPECT_NEAR(car->wheel(VehicleController::front_left)->suspension_distance, 0.25f, 1e-5) << "live";
    EXPECT_TRUE(buy->active_self());
    // Going back puts the stored 0.1 on the car again in place of the previewed 0.25, and neither
    // the store nor the coins change.
    sus->SusBack_Btn_Click();
    EXPECT_NEAR(car->wheel(VehicleController::front_left)->suspension_distance, 0.1f, 1e-5) << "back without buying";
    EXPECT_FLOAT_EQ(p.get_float(keys::FSCar(4)), 0.1f);
    EXPECT_EQ(p.get_int(keys::HighScoreDB), 500);

    // Opening the panel again starts from the stored values. The dropped 0.25 is therefore gone
    // from the front slider, and buying after a move of the rear slider stores 0.1 in front and
    // 0.2 behind for a single price.
    sus->Sus_Btn_Click();
    sus->Rearslider->set_value(0.2f);
    sus->Buy_SuspensionBtn_Click();
    // The price of 500 takes the last coin, which the refused camber purchase below depends on.
    EXPECT_EQ(p.get_int(keys::HighScoreDB), 0);
    EXPECT_FLOAT_EQ(p.get_float(keys::RSCar(4)), 0.2f);
    EXPECT_FLOAT_EQ(p.get_float(keys::FSCar(4)), 0.1f) << "the front slider's value is stored too";
    EXPECT_NEAR(car->wheel(VehicleController::rear_right)->suspension_distance, 0.2f, 1e-5);

    // Both panels share one buy handler, and the panel opened last decides what it sells. From
    // here it sells camber.
    sus->CamberChange_Btn_Click();
    sus->Camberslider->set_value(6);
    g.run(0.1);
    // Camber is shown as a share of its range of 0 to 10, so 6 reads 60.0%.
    EXPECT_EQ(sus->Cambertext->text, "60.0%");
    EXPECT_FLOAT_EQ(car->rear_camber, 6);
    GameObject* msg = e.create_object("CamberMsg");
    msg->set_active(false);
    sus->Camber_NotEnoughCoinsMsg = msg;
    // With no coins the purchase shows the message and leaves the stored camber at 3, while the
    // car keeps the previewed 6 until the player leaves the panel.
    sus->Buy_SuspensionBtn_Click();
    EXPECT_TRUE(msg->active_self()) << "no coins left";
    EXPECT_FLOAT_EQ(p.get_float(keys::SCCar(4)), 3);
    EXPECT_FLOAT_EQ(car->rear_camber, 6) << "the preview stays";
    sus->CamberChange_BackBtn_Click();
    EXPECT_FLOAT_EQ(car->front_camber, 3) << "leaving discards an unbought camber";
    g.run(2);
    EXPECT_NEAR(car->transform().position().y, 0, 0.15) << "settled again after the reset";
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// How far across the camera's view the shown car reaches: the largest |x| of
// its parts' box corners in normalised device units (1 is the screen's edge).
float car_reach(test::ScenarioGame& g, Vec2 screen) {
    const Camera* cam = g.at("/MainCam")->get_component<Camera>();
    // The projection needs the shape of the tested screen, width over height, so the same camera
    // sees less to each side on an upright phone.
    const Mat4 to_clip = cam->projection_matrix(screen.x / screen.y) * cam->view_matrix();
    float reach = 0;
    for (MeshRenderer* r : g.at("/Garage/MenuCars/Car1")->get_components_in_children<MeshRenderer>()) {
        MeshFilter* f = r->game_object().get_component<MeshFilter>();
        const std::shared_ptr<Mesh>& mesh = f ? f->shared_mesh() : nullptr;
        // Objects without a mesh have no box to measure.
        if (!mesh) continue;
        const Vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max();
        for (int i = 0; i < 8; ++i) {
            // The three low bits of i choose the low or high end on each axis, which gives all
            // eight corners. For i = 5, binary 101, that is hi.x, lo.y and hi.z.
            const Vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
            const Vec4 clip = to_clip * r->transform().world_matrix() * Vec4(corner, 1);
            // Dividing by w gives the screen position: x = 3 with w = 4 is 0.75, three quarters of
            // the way from the centre to the edge. Corners with w of zero or less are not in front
            // of the camera, and dividing them would give a false position, so they are left out.
            // The reach stays 0 if no corner counts.
            if (clip.w > 0) reach = std::max(reach, std::fabs(clip.x / clip.w));
        }
    }
    return reach;
}

// The garage car whole on every screen shape, in the garage's own view and
// the paint and suspension views: a phone held upright once cut it off at
// the right edge.
TEST(GarageSet, TheShownCarFitsAcrossEveryScreenShape) {
    // Width over height runs from about 2.22 for the wide phones down to 0.56 for the upright one,
    // which leaves the least room across.
    const Vec2 shapes[] = {{1280, 720}, {800, 360}, {2400, 1080}, {720, 1280}};
    const struct {
        const char* view;
        // An extra script step that opens the view from the garage panel. It is empty for the
        // garage's own view, which the shared steps already reach.
        const char* open;
    } views[] = {
        {"garage", ""},
        {"paint", "click /Canvas/UI/GaragePanel/CustomBtnsPanel/PaintBtn\n"},
        {"suspension", "click /Canvas/UI/GaragePanel/CustomBtnsPanel/SuspensionBtn\n"},
    };
    for (Vec2 shape : shapes) {
        for (const auto& v : views) {
            SCOPED_TRACE(std::to_string(int(shape.x)) + "x" + std::to_string(int(shape.y)) + ", " + v.view + " view");
            // The screen size has to be in the options before the game is created from them.
            AppOptions o;
            o.device.screen_width = static_cast<int>(shape.x);
            o.device.screen_height = static_cast<int>(shape.y);
            test::ScenarioGame g(o);
            ASSERT_TRUE(g.run(std::string("set-int PolicyCheckDB 1\nset-int GraphicDB 1\nstart 1\nframes 2\n"
                                          "click /Canvas/UI/MenuPanel/ModeRow/ClassicBtn\nframes 2\n") +
                              v.open + "wait 3\n"))
                << g.out;
            // The parts' boxes enclose their meshes, so a reach below 1 means that the meshes
            // themselves stay between the left and right edges.
            EXPECT_LT(car_reach(g, shape), 1.0f) << "the car's ends are inside the screen";
        }
    }
}

}  // namespace
}  // namespace ts
