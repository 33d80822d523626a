/*
 * Turns drag input and the open customisation view into a camera pose each frame, and keeps the
 * garage's panels and labels up to date. A drag changes the pivot's yaw and the follow height in
 * update; late_update then either copies a fixed pose for the open view or runs one easing step
 * behind the target. The field of view is worked out separately from the screen's shape. Panels
 * are switched through open and Close, while a per-frame check notices a screen that went away by
 * itself.
 */
#include "game/garage/appearance/garage_camera.hpp"

#include <algorithm>
#include <cmath>

#include "game/garage/appearance/color_screens.hpp"
#include "game/garage/appearance/number_plate.hpp"
#include "game/garage/appearance/suspension.hpp"
#include "game/garage/upgrades/screen_widgets.hpp"
#include "game/garage/upgrades/shown_car.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

// fmod keeps the sign and leaves delta within 360 either way, so one correction is enough. From
// 350 to 10 the delta is -340, corrected to 20, and t = 0.5 gives 360: the result is not wrapped
// back into 0..360.
float lerp_angle(float from, float to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return from + delta * t;
}

namespace {
// Works from the forward vector, so the camera's downward tilt does not disturb the heading: +Z is
// 0 degrees and +X is 90.
float yaw_of(const Quat& q) {
    // Heading of the forward axis about the vertical, degrees.
    const Vec3 f = q * Vec3(0, 0, 1);
    return std::atan2(f.x, f.z) * rad_to_deg;
}
}  // namespace

// Only yaw and height are eased; the horizontal distance is exact after every step. A damping of 0
// keeps the present yaw or height, and a product of damping and frame time of 1 or more arrives in
// one step.
void SmoothFollowMenu::FollowTargetCaller() {
    const Transform* tg = target.get();
    if (!tg) return;
    Transform& cam = transform();
    const float dt = engine().time().delta_time;
    const float current_yaw = yaw_of(cam.rotation());
    const float current_height = cam.position().y;
    const float yaw = lerp_angle(current_yaw, wantedRotationAngle, rotationDamping * dt);
    const float h = current_height + (wantedHeight - current_height) * std::clamp(heightDamping * dt, 0.0f, 1.0f);
    const Quat turn = quat_from_euler(Vec3(0, yaw, 0));
    // With the target at the origin, yaw 0 and distance 10 this is (0, 0, -10), behind the target;
    // the eased height then replaces y.
    Vec3 p = tg->position() - turn * Vec3(0, 0, 1) * distance;
    p.y = h;
    cam.set_position(p);
    // A camera standing on the target has no direction to look in, so the old rotation stays.
    if (glm::length(tg->position() - p) > 1e-4f) cam.look_at(tg->position());
    // Taken after use: each step eases toward the pose of the previous one.
    wantedRotationAngle = yaw_of(tg->rotation());
    // CameraRot::update writes height during a drag, so a new value reaches the camera one step
    // later.
    wantedHeight = tg->position().y + height;
}

void SmoothFollowMenu::describe(Describe<SmoothFollowMenu>& d) {
    d.field("target", &SmoothFollowMenu::target)
        .field("distance", &SmoothFollowMenu::distance)
        .field("height", &SmoothFollowMenu::height)
        .field("rotationDamping", &SmoothFollowMenu::rotationDamping)
        .field("heightDamping", &SmoothFollowMenu::heightDamping)
        .field("wantedRotationAngle", &SmoothFollowMenu::wantedRotationAngle)
        .field("wantedHeight", &SmoothFollowMenu::wantedHeight)
        .method("FollowTargetCaller", &SmoothFollowMenu::FollowTargetCaller);
}

// Replaces whatever these fields held before; yAxis begins in the middle of its 0..2 range.
void CameraRot::start() {
    xSpeed = 65;
    yspeed = 10;
    yAxis = 1;
    Garageclicked = true;
}

// While nothing is dragged, xAxis copies the pivot's yaw, so the next drag continues from there
// instead of jumping to an old angle. yAxis keeps its last value.
void CameraRot::update() {
    Transform* pivot = CarCamObj.get();
    if (!clicked) {
        if (pivot) xAxis = pivot->euler_angles().y;
        return;
    }
    const InputState& in = engine().input();
    const float dt = engine().time().delta_time;
    // An axis value of 1 over 0.1 s turns the pivot by 6.5 degrees at the speed of 65.
    xAxis += in.axis("Mouse X") * xSpeed * dt;
    yAxis -= in.axis("Mouse Y") * yspeed * dt;
    if (pivot) pivot->set_rotation(quat_from_euler(Vec3(0, xAxis, 0)));
    // The clamped value is kept in yAxis, so dragging past an end stores nothing extra and the way
    // back responds at once.
    yAxis = std::clamp(yAxis, 0.0f, 2.0f);
    if (SmoothFollowMenu* f = SmoothFollowCamera.get()) f->height = yAxis;
}

// The order of the tests decides which view wins when several flags are set. A view without a pose
// object leaves the camera where it is, and the follow step is skipped then too.
void CameraRot::late_update() {
    auto take_pose = [this](const Ref<Transform>& pose) {
        if (const Transform* p = pose.get()) {
            transform().set_local_position(p->local_position());
            transform().set_local_rotation(p->local_rotation());
        }
    };
    const NumberPlateCus* plate = NumberPlateCusScript.get();
    const SuspensionCustomization* sus = suspensioncust.get();
    const CarCustomization* paint = carcustom.get();
    const RimCustomization* rims = rimcustom.get();
    if (plate && plate->NumberPlateViewBool) {
        take_pose(NumberPlateViewCamPos);
    } else if (sus && sus->camberViewBool) {
        take_pose(camberviewPos);
    } else if (sus && sus->SuspensionViewBool) {
        take_pose(suspensionviewpos);
    } else if (paint && paint->paintviewbool) {
        take_pose(paintviewPos);
    } else if (rims && rims->rimviewbool) {
        // The tall pose is optional; without one a tall screen uses the wide pose.
        take_pose(tall_screen() && rimviewTallPos.get() ? rimviewTallPos : rimviewPos);
    } else if (Garageclicked) {
        if (SmoothFollowMenu* f = SmoothFollowCamera.get()) f->FollowTargetCaller();
    }
}

// Without the UI service a 16:9 screen is assumed, and a square one counts as wide.
bool CameraRot::tall_screen() {
    const UiSystem* ui = engine().service<UiSystem>();
    const Vec2 screen = ui ? ui->screen_size() : Vec2(16, 9);
    return screen.y > screen.x;
}

void CameraRot::describe(Describe<CameraRot>& d) {
    d.field("NumberPlateCusScript", &CameraRot::NumberPlateCusScript)
        .field("suspensioncust", &CameraRot::suspensioncust)
        .field("carcustom", &CameraRot::carcustom)
        .field("NumberPlateViewCamPos", &CameraRot::NumberPlateViewCamPos)
        .field("camberviewPos", &CameraRot::camberviewPos)
        .field("suspensionviewpos", &CameraRot::suspensionviewpos)
        .field("paintviewPos", &CameraRot::paintviewPos)
        .field("rimcustom", &CameraRot::rimcustom)
        .field("rimviewPos", &CameraRot::rimviewPos)
        .field("rimviewTallPos", &CameraRot::rimviewTallPos)
        .field("clicked", &CameraRot::clicked)
        .field("Garageclicked", &CameraRot::Garageclicked)
        .field("xAxis", &CameraRot::xAxis)
        .field("yAxis", &CameraRot::yAxis)
        .field("xSpeed", &CameraRot::xSpeed)
        .field("yspeed", &CameraRot::yspeed)
        .field("SmoothFollowCamera", &CameraRot::SmoothFollowCamera)
        .field("CarCamObj", &CameraRot::CarCamObj)
        .method("Click1", &CameraRot::Click1)
        .method("click2", &CameraRot::click2)
        .method("GarageClick", &CameraRot::GarageClick)
        .method("GarageBackclick", &CameraRot::GarageBackclick);
}

void CoinsLabel::describe(Describe<CoinsLabel>& d) { d.field("Label", &CoinsLabel::Label); }

// The tangent of half the horizontal angle, divided by the aspect, is the tangent of half the
// vertical one. For 56 degrees at aspect 0.5 that is 0.532 / 0.5 = 1.063, or about 93.5 degrees.
// At 16:9 it is only about 33, so the clamp raises it to a vertical of 50. The vertical argument
// must not exceed 120, the clamp's upper bound.
float GarageCameraFit::fov_for(float vertical, float min_horizontal, float aspect) {
    if (aspect <= 0) return vertical;
    const float half_h = std::tan(min_horizontal * 0.5f * deg_to_rad);
    const float needed = 2 * std::atan(half_h / aspect) * rad_to_deg;
    // Not past a fisheye: a screen thinner than any phone keeps 120 degrees.
    return std::clamp(needed, vertical, 120.0f);
}

void GarageCameraFit::late_update() {
    Camera* cam = Target.get();
    const UiSystem* ui = engine().service<UiSystem>();
    if (!cam || !ui) return;
    const Vec2 screen = ui->screen_size();
    // A screen of zero height passes aspect 0, for which fov_for returns the plain vertical angle.
    cam->field_of_view = fov_for(FieldOfView, MinHorizontalFov, screen.y > 0 ? screen.x / screen.y : 0);
}

void GarageCameraFit::describe(Describe<GarageCameraFit>& d) {
    d.field("Target", &GarageCameraFit::Target)
        .field("FieldOfView", &GarageCameraFit::FieldOfView)
        .field("MinHorizontalFov", &GarageCameraFit::MinHorizontalFov);
}

void CoinsLabel::late_update() { garage::set_text(Label, std::to_string(SaveGame::of(engine()).coins())); }

void GarageCarName::describe(Describe<GarageCarName>& d) {
    d.field("MenuScScript", &GarageCarName::MenuScScript)
        .field("Label", &GarageCarName::Label)
        .field("Names", &GarageCarName::Names);
}

// An index without a name leaves the previous text standing.
void GarageCarName::late_update() {
    const int c = garage::shown_car(MenuScScript);
    if (c >= 0 && c < static_cast<int>(Names.size())) garage::set_text(Label, Names[static_cast<size_t>(c)]);
}

// Close has to come first: it hides the other panels, but also shows the garage's buttons and
// clears screen_open_, both of which are then set the other way.
void GaragePanels::open(const Ref<GameObject>& panel) {
    Close();
    garage::show(panel, true);
    garage::show(GaragePanel, false);
    screen_open_ = true;
}

// Other code may hide a panel without calling Close, so the panels themselves are asked. Once none
// of the six is active the buttons return, and the cleared flag stops the checking until the next
// open.
void GaragePanels::late_update() {
    if (!screen_open_) return;
    for (const Ref<GameObject>* o : {&UpgradePanel, &PaintPanel, &RimPanel, &PlatePanel, &SuspensionPanel, &CamberPanel})
        if (o->get() && o->get()->active_self()) return;
    screen_open_ = false;
    garage::show(GaragePanel, true);
}

// Showing one page hides its three siblings. Pages are not among the panels that late_update
// checks, so turning a page does not end the open screen.
void GaragePanels::page(const Ref<GameObject>& p) {
    for (const Ref<GameObject>* o : {&EnginePage, &BrakePage, &ExhaustPage, &AirIntakePage}) garage::show(*o, o->get() == p.get());
}

void GaragePanels::Close() {
    for (const Ref<GameObject>* o : {&UpgradePanel, &PaintPanel, &RimPanel, &PlatePanel, &SuspensionPanel, &CamberPanel})
        garage::show(*o, false);
    garage::show(GaragePanel, true);
    screen_open_ = false;
}

void GaragePanels::describe(Describe<GaragePanels>& d) {
    d.field("GaragePanel", &GaragePanels::GaragePanel)
        .field("UpgradePanel", &GaragePanels::UpgradePanel)
        .field("EnginePage", &GaragePanels::EnginePage)
        .field("BrakePage", &GaragePanels::BrakePage)
        .field("ExhaustPage", &GaragePanels::ExhaustPage)
        .field("AirIntakePage", &GaragePanels::AirIntakePage)
        .field("PaintPanel", &GaragePanels::PaintPanel)
        .field("RimPanel", &GaragePanels::RimPanel)
        .field("PlatePanel", &GaragePanels::PlatePanel)
        .field("SuspensionPanel", &GaragePanels::SuspensionPanel)
        .field("CamberPanel", &GaragePanels::CamberPanel)
        .method("OpenUpgrades", &GaragePanels::OpenUpgrades)
        .method("OpenEngine", &GaragePanels::OpenEngine)
        .method("OpenBrake", &GaragePanels::OpenBrake)
        .method("OpenExhaust", &GaragePanels::OpenExhaust)
        .method("OpenAirIntake", &GaragePanels::OpenAirIntake)
        .method("OpenPaint", &GaragePanels::OpenPaint)
        .method("OpenRims", &GaragePanels::OpenRims)
        .method("OpenPlate", &GaragePanels::OpenPlate)
        .method("OpenSuspension", &GaragePanels::OpenSuspension)
        .method("OpenCamber", &GaragePanels::OpenCamber)
        .method("Close", &GaragePanels::Close);
}

void GarageFloor::describe(Describe<GarageFloor>& d) { d.field("CarFloor", &GarageFloor::CarFloor); }

void GarageDragArea::describe(Describe<GarageDragArea>& d) {
    d.inherit<Selectable>()
        .field("on_press", &GarageDragArea::on_press)
        .field("on_release", &GarageDragArea::on_release);
}

void MenuBackdropSwitch::describe(Describe<MenuBackdropSwitch>& d) {
    d.field("Backdrop", &MenuBackdropSwitch::Backdrop);
}

// Covers the nine component types of the header; a new one needs its own line here.
void register_garage_camera_types(Registry& registry) {
    registry.add<SmoothFollowMenu>("SmoothFollowMenu");
    registry.add<CameraRot>("CameraRot");
    registry.add<GarageCameraFit>("GarageCameraFit");
    registry.add<GarageFloor>("GarageFloor");
    registry.add<GarageDragArea>("GarageDragArea");
    registry.add<MenuBackdropSwitch>("MenuBackdropSwitch");
    registry.add<CoinsLabel>("CoinsLabel");
    registry.add<GarageCarName>("GarageCarName");
    registry.add<GaragePanels>("GaragePanels");
}

}  // namespace ts
