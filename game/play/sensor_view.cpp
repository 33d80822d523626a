/*
 * Turns the sensor's reading into what the player sees and hears, once a frame in late_update. It
 * fits the camera's viewport to the picture, takes the distance from the sensor, colours the
 * border and lights by band, has draw lay the road lines over the picture, and lets beep run its
 * countdown. Road lines go from car space through line, which projects and clips them, to put,
 * which stretches an Image between the two points. Those images form a pool in segments_ that
 * grows on demand and is refilled from index 0 on each draw.
 */
#include "game/play/sensor_view.hpp"

#include <algorithm>
#include <cmath>

#include "game/play/game_manager.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/sensor_script.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"
#include "platform/physics/wheel_collider.hpp"
#include "platform/render/render.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/vehicle/vehicle_controller.hpp"

namespace ts {

namespace {

// Straight pieces per wheel path; with two wheels and three band marks, one frame uses at most 23
// images.
constexpr int guide_steps = 10;
// Just above the road, so a line is never under it.
constexpr float road_lift = 0.02f;
// How the bands the obstacle is not in are drawn.
constexpr float quiet_alpha = 0.45f;
// A factor on BandWidth: the default 6 becomes 3.
constexpr float quiet_width = 0.5f;
constexpr float unlit_alpha = 0.25f;

// Cuts the segment a-b to the box [0, size] (Liang and Barsky); false when
// none of it is inside.
bool clip_to_box(Vec2& a, Vec2& b, Vec2 size) {
    const Vec2 d = b - a;
    float t0 = 0, t1 = 1;
    // A negative p enters the box across this edge and raises t0, a positive one leaves it and
    // lowers t1; a p of 0 runs parallel and passes only on the inner side. From (-10, 5) to (10,
    // 5) in a 20 by 10 box, the left edge gives t0 = 0.5, so the part from (0, 5) to (10, 5) is
    // kept.
    auto edge = [&](float p, float q) {
        if (p == 0) return q >= 0;
        const float r = q / p;
        if (p < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        return t0 <= t1;
    };
    if (!edge(-d.x, a.x) || !edge(d.x, size.x - a.x) || !edge(-d.y, a.y) || !edge(d.y, size.y - a.y)) return false;
    // a is overwritten first, so its old value is kept for working out b.
    const Vec2 from = a;
    a = from + d * t0;
    b = from + d * t1;
    return true;
}

Color with_alpha(Color c, float a) {
    c.a *= a;
    return c;
}

}  // namespace

void SensorView::start() { gm = engine().find_object_of_type<GameManager>(); }

// Used by both late_update and draw, so the lights and the road lines share the same limits. The
// default reach stands until the sensor has one above zero.
SensorBands SensorView::bands() const {
    SensorBands b;
    b.red = RedDistance;
    b.amber = AmberDistance;
    const GameManager* controller = gm.get();
    const SensorScript* sensor = controller ? controller->sensor.get() : nullptr;
    if (sensor && sensor->reach > 0) b.reach = sensor->reach;
    return b;
}

void SensorView::late_update() {
    GameManager* controller = gm.get();
    Camera* cam = controller ? controller->sensorCam.get() : nullptr;
    const bool on = cam && cam->game_object().active_in_hierarchy();
    show(Frame, on);

    const UiSystem* ui = engine().service<UiSystem>();
    const Vec2 screen = ui ? ui->screen_size() : Vec2(1280, 720);
    const RectTransform* picture = Picture.get();
    UiRect rect;
    float scale = 1;
    if (picture) {
        rect = layout_rect(picture->game_object(), screen);
        scale = layout_scale(picture->game_object(), screen);
        // Also while off, so the picture opens in its frame.
        if (cam) place_camera(*cam, rect, screen);
    }

    const SensorScript* sensor = controller ? controller->sensor.get() : nullptr;
    const SensorBands b = bands();
    // -1 is the sensor's own value for no obstacle, so a closed view reports none whatever the
    // sensor last measured.
    const float distance = on && sensor ? sensor->distance : -1.0f;
    const SensorBand band = b.band(distance);
    CurrentBand = static_cast<int>(band);
    // Clearing the countdown lets the first beep sound at once when the view opens again near an
    // obstacle.
    if (!on) {
        next_beep_ = 0;
        return;
    }

    const Color colour = band == SensorBand::red     ? RedColor
                         : band == SensorBand::amber ? AmberColor
                         : band == SensorBand::green ? GreenColor
                                                     : ClearColor;
    for (const Ref<Image>& edge : Border)
        if (Image* img = edge.get()) img->color = colour;
    const Color lights[] = {GreenColor, AmberColor, RedColor};
    // The lights add up as the obstacle nears: in amber CurrentBand is 2, so lights 0 and 1 are
    // full and the red one stays at a quarter of its alpha.
    for (size_t i = 0; i < BandLights.size() && i < 3; ++i)
        if (Image* img = BandLights[i].get())
            img->color = CurrentBand > static_cast<int>(i) ? lights[i] : with_alpha(lights[i], unlit_alpha);

    // The size check also keeps the aspect ratio in draw from dividing by zero; cam cannot be null
    // here because on depends on it.
    if (sensor && picture && rect.size.x > 0 && rect.size.y > 0) draw(*sensor, rect, scale, *cam);
    beep(distance, b);
}

void SensorView::place_camera(Camera& cam, const UiRect& picture, Vec2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return;
    // The viewport is in fractions of the screen: a picture 320 pixels wide on a 1280 pixel screen
    // gets a width of 0.25.
    cam.rect = Vec4(picture.min.x / screen.x, picture.min.y / screen.y, picture.size.x / screen.x,
                    picture.size.y / screen.y);
}

void SensorView::draw(const SensorScript& sensor, const UiRect& picture, float scale, const Camera& cam) {
    size_t used = 0;
    const Rigidbody* body = sensor.car();
    if (body) {
        const Transform& car = body->transform();
        const CarShape& shape = sensor.car_shape();
        const bool rear = sensor.following_rear();
        const float dir = rear ? -1.0f : 1.0f;
        const float y = shape.ground + road_lift;
        const Mat4 to_clip = cam.projection_matrix(picture.size.x / picture.size.y) * cam.view_matrix();
        const SensorBands b = bands();
        const SensorBand band = b.band(sensor.distance);
        Vec2 pa, pb;

        // The bands: across the body at the sensor's own distances from the bumper.
        const struct {
            float at;
            SensorBand band;
            Color colour;
        } marks[] = {{b.red, SensorBand::red, RedColor}, {b.amber, SensorBand::amber, AmberColor},
                     {b.reach, SensorBand::green, GreenColor}};
        for (const auto& m : marks) {
            // Distances grow away from the car, so at the rear they are subtracted: with that
            // bumper at z = -2, a mark at 0.5 m lies at -2.5.
            const float z = shape.bumper(rear) + dir * m.at;
            if (!line(to_clip, car, Vec3(-shape.half_width, y, z), Vec3(shape.half_width, y, z), picture.size, pa, pb))
                continue;
            const bool active = m.band == band;
            put(used, pa, pb, active ? BandWidth : BandWidth * quiet_width,
                active ? m.colour : with_alpha(m.colour, quiet_alpha), scale);
        }

        // Where the rear wheels will roll with the steering as it is, from
        // where their path crosses the bumper's line out to the sensor's reach.
        float steer = 0;
        // Without a controller or either front wheel, steer stays 0 and the paths are still drawn.
        if (VehicleController* vc = body->game_object().get_component<VehicleController>()) {
            WheelCollider* fl = vc->wheel(VehicleController::front_left);
            WheelCollider* fr = vc->wheel(VehicleController::front_right);
            if (fl && fr) steer = axle_steer(shape, fl->steer_angle, fr->steer_angle);
        }
        const float from = rear_wheels_to_bumper(shape, rear), to = from + b.reach;
        for (float side : {-1.0f, 1.0f}) {
            const Vec2 wheel(side * shape.rear_track / 2, shape.rear_axle);
            Vec2 last = rolled_point(shape, wheel, steer, rear, from);
            for (int k = 1; k <= guide_steps; ++k) {
                const float s = from + (to - from) * static_cast<float>(k) / guide_steps;
                const Vec2 next = rolled_point(shape, wheel, steer, rear, s);
                if (line(to_clip, car, Vec3(last.x, y, last.y), Vec3(next.x, y, next.y), picture.size, pa, pb))
                    put(used, pa, pb, GuideWidth, GuideColor, scale);
                // Moves on even when the piece did not show, so the next one starts at its true
                // place on the path.
                last = next;
            }
        }
    }
    // Images left over from a busier frame are switched off but kept: after 23 and then 20 lines,
    // indices 20 to 22 are hidden.
    for (size_t i = used; i < segments_.size(); ++i)
        if (Image* img = segments_[i].get()) img->game_object().set_active(false);
}

bool SensorView::line(const Mat4& to_clip, const Transform& car, Vec3 a, Vec3 b, Vec2 size, Vec2& pa,
                      Vec2& pb) const {
    Vec4 ca = to_clip * Vec4(car.transform_point(a), 1);
    Vec4 cb = to_clip * Vec4(car.transform_point(b), 1);
    // Cut at the near plane first: a point behind the camera has no place in the picture.
    const float da = ca.z + ca.w, db = cb.z + cb.w;
    if (da < 0 && db < 0) return false;
    // z + w is zero on the near plane, so the ratio says how far along the segment that point
    // lies: with da = -1 and db = 3, a moves a quarter of the way to b.
    if (da < 0) ca += (cb - ca) * (da / (da - db));
    else if (db < 0) cb += (ca - cb) * (db / (db - da));
    if (ca.w <= 1e-5f || cb.w <= 1e-5f) return false;
    // From -1..1 to pixels counted from the picture's (0, 0) corner, the same corner the segments
    // are anchored to.
    pa = (Vec2(ca) / ca.w * 0.5f + 0.5f) * size;
    pb = (Vec2(cb) / cb.w * 0.5f + 0.5f) * size;
    return clip_to_box(pa, pb, size);
}

void SensorView::put(size_t& used, Vec2 a, Vec2 b, float width, const Color& c, float scale) {
    const Vec2 d = b - a;
    const float length = glm::length(d);
    // Returning before used grows means a skipped line leaves no gap in the pool, and scale can be
    // divided by below.
    if (length < 0.5f || scale <= 0) return;
    Image* img = segment(used);
    if (!img) return;
    ++used;
    GameObject& o = img->game_object();
    o.set_active(true);
    if (RectTransform* rt = o.get_component<RectTransform>()) {
        // The layout scale is taken out again: 300 pixels at scale 1.5 become a size of 200. The
        // width is in reference units already.
        rt->anchored_position = (a + b) * 0.5f / scale;
        rt->size_delta = Vec2(length / scale, width);
    }
    o.transform().set_local_euler_angles(Vec3(0, 0, std::atan2(d.y, d.x) * rad_to_deg));
    img->color = c;
}

Image* SensorView::segment(size_t i) {
    while (segments_.size() <= i) {
        RectTransform* parent = Picture.get();
        if (!parent) return nullptr;
        GameObject* o = engine().create_object("Line", &parent->transform());
        auto* rt = o->add_component<RectTransform>();
        rt->anchor_min = rt->anchor_max = Vec2(0, 0);
        rt->pivot = Vec2(0.5f, 0.5f);
        auto* img = o->add_component<Image>();
        // The lines must not catch touches meant for what lies beneath them.
        img->raycast_target = false;
        segments_.emplace_back(img);
    }
    return segments_[i].get();
}

void SensorView::beep(float distance, const SensorBands& b) {
    const float interval = b.beep_interval(distance);
    if (interval <= 0) {
        // The first beep comes at once when something turns up.
        next_beep_ = 0;
        return;
    }
    next_beep_ -= engine().time().delta_time;
    if (next_beep_ > 0) return;
    // A new interval counts only from the next beep, as the wait already set runs out first. With
    // an interval of 0.5 and frames of 0.125 s, the fourth frame after a beep plays the next.
    next_beep_ = interval;
    // Checked after the countdown is reset, so the rhythm runs on while muted, and Beeps counts
    // only what was played.
    if (!SaveGame::of(engine()).sound_on()) return;
    AudioSource* source = Beep.get();
    if (!source || !source->clip) return;
    source->play_one_shot(source->clip);
    ++Beeps;
}

void SensorView::describe(Describe<SensorView>& d) {
    d.field("Frame", &SensorView::Frame)
        .field("Picture", &SensorView::Picture)
        .field("Border", &SensorView::Border)
        .field("BandLights", &SensorView::BandLights)
        .field("Beep", &SensorView::Beep)
        .field("RedDistance", &SensorView::RedDistance)
        .field("AmberDistance", &SensorView::AmberDistance)
        .field("ClearColor", &SensorView::ClearColor)
        .field("GreenColor", &SensorView::GreenColor)
        .field("AmberColor", &SensorView::AmberColor)
        .field("RedColor", &SensorView::RedColor)
        .field("GuideColor", &SensorView::GuideColor)
        .field("GuideWidth", &SensorView::GuideWidth)
        .field("BandWidth", &SensorView::BandWidth)
        .field("gm", &SensorView::gm)
        .field("CurrentBand", &SensorView::CurrentBand)
        .field("Beeps", &SensorView::Beeps);
}

void register_sensor_view_types(Registry& registry) { registry.add<SensorView>("SensorView"); }

}  // namespace ts
