/*
 * Moves props by the frame's duration, from their engine callbacks. The road blocker runs as a
 * coroutine that alternates sinking, rising and waiting, steered by flags its collision handler
 * also writes. The target followers step in `late_update`, with `counter` holding their phase,
 * while the spinning props turn a little in each `update`. The other behaviours remove their
 * object after a delay, call into the car's contact handler, or push on an axle's wheels in the
 * physics step. Targets and wheels are references that may be empty, and then the step is skipped.
 */
#include "game/world/props.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/registry.hpp"

namespace ts {

namespace {

float frame_time(const Behaviour& b) { return b.engine().time().delta_time; }

// Moves `from` towards `to` by at most `step`, never past it.
Vec3 move_towards(const Vec3& from, const Vec3& to, float step) {
    const Vec3 d = to - from;
    const float len = glm::length(d);
    // The length test also keeps the division below from dividing by zero when both points
    // coincide.
    if (len <= step || len < 1e-9f) return to;
    return from + d / len * step;
}

bool arrived(const Vec3& a, const Vec3& b) {
    const Vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

Vec3 own_axis(int axis) { return axis == 0 ? vec_right() : axis == 1 ? vec_up() : vec_forward(); }

}  // namespace

// ---- Roadblocker -------------------------------------------------------------

void Roadblocker::start() { start_routine(animstart()); }

float Roadblocker::step(float speed, float seconds, float limit) {
    Transform& t = transform();
    const Vec3 from = t.local_position();
    t.translate(Vec3(0, speed * seconds, 0));
    const Vec3 to = t.local_position();
    const bool rising = speed > 0;
    // A step that starts beyond the limit is taken whole.
    const bool short_of = rising ? from.y < limit : from.y > limit;
    const bool reached = rising ? to.y >= limit : to.y <= limit;
    if (!short_of || !reached || to.y == from.y) return 0;
    // Rising straight up at 2 for 1 s from 47 with the limit at 47.5 aims for 49: `part` is 0.25,
    // and 0.75 s is returned.
    const float part = (limit - from.y) / (to.y - from.y);
    Vec3 at = from + (to - from) * part;
    // Set exactly, because rounding could leave the height just short and `animstart` tests it
    // against the limit.
    at.y = limit;
    t.set_local_position(at);
    return seconds * (1 - part);
}

Routine Roadblocker::animstart(float lead) {
    // The next step covers a frame, or what the wait before it left over of
    // the frame it ended in; and a wait counts from the moment the limit was
    // reached, inside the step before. Carrying these remainders keeps the
    // cycle the same length at every frame rate.
    const auto step_time = [&] {
        const float s = lead >= 0 ? lead : frame_time(*this);
        lead = -1;
        return s;
    };
    for (;;) {
        if (downanim) {
            const float over = step(-sink_speed, step_time(), endpos);
            co_await next_frame();
            if (transform().local_position().y > endpos) continue;
            downanim = false;
            // With 0.25 s left over from the step and a frame of 0.5 s, 3.25 s of the 4 s wait
            // remain.
            float left = bottom_wait - over - frame_time(*this);
            while (left > 0) {
                co_await next_frame();
                left -= frame_time(*this);
            }
            // `left` is now zero or negative; what the wait overran becomes the first step of the
            // rise.
            lead = -left;
            // A blocker that was hit gets no rise, so the routine ends at the check below.
            upanim = !hit;
        }
        if (!upanim) co_return;
        const float over = step(rise_speed, step_time(), startpos);
        co_await next_frame();
        if (transform().local_position().y >= startpos) {
            upanim = false;
            float left = top_wait - over - frame_time(*this);
            while (left > 0) {
                co_await next_frame();
                left -= frame_time(*this);
            }
            downanim = true;
            // The sinking is handed to a fresh routine, with the overrun as its lead, and this one
            // ends.
            start_routine(animstart(-left));
            co_return;
        }
        // A hit on the way up clears `upanim`, which ends this routine; the one started by the
        // collision does the sinking.
        if (!upanim) co_return;
    }
}

void Roadblocker::on_collision_enter(const Collision& collision) {
    if (!collision.game_object || collision.tag() != "Player") return;
    hit = true;
    upanim = false;
    downanim = true;
    // The routines already running go on: each one moves the blocker.
    start_routine(animstart());
}

void Roadblocker::describe(Describe<Roadblocker>& d) {
    d.field("startpos", &Roadblocker::startpos)
        .field("endpos", &Roadblocker::endpos)
        .field("upanim", &Roadblocker::upanim)
        .field("downanim", &Roadblocker::downanim)
        .field("hit", &Roadblocker::hit);
}

// ---- Animatora ---------------------------------------------------------------

void Animatora::start() {
    counter = 1;
    if (!_me) _me = &transform();
}

// Only the first entry of the target list is used. Movement needs `counter` at 1, but arrival is
// checked in every phase, so a stopped object that is already at the target is still removed.
void Animatora::late_update() {
    Transform* target = Target1.empty() ? nullptr : Target1.front().get();
    if (!target) return;
    Transform& t = transform();
    const float dt = frame_time(*this);
    if (counter == 1) {
        t.set_position(move_towards(t.position(), target->position(), speed * dt));
        if (Transform* me = _me.get()) {
            const Vec3 to = target->position() - me->position();
            if (glm::length(to) > 1e-6f) {
                const Quat look = look_rotation(to);
                // Turns by 9 × dt of the remaining angle, 0.18 of it at 0.02 s; the cap keeps a
                // long frame from turning past the target.
                const Quat blended = glm::slerp(me->rotation(), look, std::min(9.0f * dt, 1.0f));
                // Only the heading is kept, so a target higher or lower does not tilt the model.
                me->set_euler_angles(Vec3(0, euler_from_quat(blended).y, 0));
            }
        }
    }
    if (arrived(t.position(), target->position())) {
        counter = 2;
        engine().destroy(&game_object());
    }
}

void Animatora::on_trigger_enter(Collider& other) {
    if (other.game_object().tag != "waypoint") return;
    if (counter == 2)
        engine().destroy(&game_object());
    else
        counter += 1;
}

void Animatora::describe(Describe<Animatora>& d) {
    d.field("Target1", &Animatora::Target1)
        .field("speed", &Animatora::speed)
        .field("counter", &Animatora::counter)
        .field("_me", &Animatora::_me);
}

// ---- CactusBallAnima ---------------------------------------------------------

void CactusBallAnima::start() { counter = 1; }

void CactusBallAnima::late_update() {
    Transform* a = Target1.get();
    Transform* b = Target2.get();
    if (!a || !b) return;
    Transform& t = transform();
    // What a step has left on arriving goes on towards the other end, so the
    // shuttle keeps its pace at any frame rate. Two turns at most: targets
    // that coincide would turn it for ever.
    float left = speed * frame_time(*this);
    // With 5 units to go and Target1 3 away, it lands there, switches `counter` to 2 and spends
    // the other 2 towards Target2. A `counter` other than 1 or 2 leaves it standing.
    for (int turn = 0; turn <= 2 && (counter == 1 || counter == 2); ++turn) {
        const Vec3 to = (counter == 1 ? a : b)->position();
        const Vec3 at = t.position();
        const float far = glm::length(to - at);
        // The third pass moves without switching ends, and `move_towards` stops it at the target,
        // so surplus distance is dropped.
        if (turn == 2 || far > left) {
            t.set_position(move_towards(at, to, left));
            return;
        }
        t.set_position(to);
        left -= far;
        counter = counter == 1 ? 2 : 1;
    }
}

void CactusBallAnima::describe(Describe<CactusBallAnima>& d) {
    d.field("Target1", &CactusBallAnima::Target1)
        .field("Target2", &CactusBallAnima::Target2)
        .field("speed", &CactusBallAnima::speed)
        .field("counter", &CactusBallAnima::counter);
}

// ---- Rotate, Rotation, WheelRotation ------------------------------------------

void Rotate::start() {
    // Overwrites values set through the published fields: these hold the pose `on_disable`
    // restores.
    startingPosition = transform().position();
    startingrotation = transform().euler_angles();
    recorded_ = true;
}

void Rotate::update() {
    const float dt = frame_time(*this);
    const int axis = static_cast<int>(rotationAxis);
    // An axis number outside 0 to 2 turns nothing; `own_axis` would take it for forward.
    if (rotate && axis >= 0 && axis <= 2) transform().rotate(own_axis(axis) * (RotationSpeed * dt));
    const int dir = static_cast<int>(direction);
    if (Translate && dir >= 0 && dir <= 2) transform().translate(own_axis(dir) * (directionSpeeed * dt));
}

void Rotate::on_disable() {
    // Before its first frame there is no starting pose to go back to.
    if (!recorded_) return;
    transform().set_position(startingPosition);
    transform().set_euler_angles(startingrotation);
}

void Rotate::describe(Describe<Rotate>& d) {
    d.field("rotationAxis", &Rotate::rotationAxis)
        .field("direction", &Rotate::direction)
        .field("RotationSpeed", &Rotate::RotationSpeed)
        .field("directionSpeeed", &Rotate::directionSpeeed)
        .field("rotate", &Rotate::rotate)
        .field("Translate", &Rotate::Translate)
        .field("startingPosition", &Rotate::startingPosition)
        .field("startingrotation", &Rotate::startingrotation);
}

void Rotation::update() { transform().rotate(Vec3(degrees_per_second * frame_time(*this), 0, 0)); }

void WheelRotation::describe(Describe<WheelRotation>& d) { d.field("speed", &WheelRotation::speed); }

void WheelRotation::update() { transform().rotate(Vec3(0, 0, speed * frame_time(*this))); }

// ---- SelfDestruct --------------------------------------------------------------

void SelfDestruct::describe(Describe<SelfDestruct>& d) { d.field("selfdestruct_in", &SelfDestruct::selfdestruct_in); }

void SelfDestruct::start() {
    // Zero means stay; a negative delay such as -2 is raised to 0.
    if (selfdestruct_in != 0) engine().destroy(&game_object(), std::max(selfdestruct_in, 0.0f));
}

// ---- elevatingcollider ---------------------------------------------------------

void elevatingcollider::deactivateplayer() {
    Transform* car = player.get();
    if (!car) return;
    // The car's contact handler is reached by its published name, as a
    // scene binding would reach it.
    const TypeInfo* type = engine().registry().find("PlayerColission");
    // Without the type, the component or the method nothing is called; the component is looked for
    // on the `player` object itself.
    Component* handler = type ? car->game_object().get_component(*type) : nullptr;
    const MethodInfo* release = type ? type->find_method("sliderExit") : nullptr;
    if (handler && release) release->call(*handler, MethodArg{});
}

void elevatingcollider::describe(Describe<elevatingcollider>& d) {
    d.field("player", &elevatingcollider::player).method("deactivateplayer", &elevatingcollider::deactivateplayer);
}

// ---- AntiRollBar ---------------------------------------------------------------

bool AntiRollBar::travel(const WheelCollider& wheel, float& out, bool& grounded) {
    WheelHit hit;
    grounded = wheel.get_ground_hit(hit);
    if (wheel.suspension_distance <= 0) return false;
    // Contact 0.5 below the wheel's origin, radius 0.4 and suspension 0.2 give (0.5 - 0.4) / 0.2 =
    // 0.5.
    out = grounded ? (-wheel.transform().inverse_transform_point(hit.point).y - wheel.radius) / wheel.suspension_distance
                   : 1.0f;
    // A result that is not a finite number is refused, so it cannot reach the body as a force.
    return std::isfinite(out);
}

void AntiRollBar::fixed_update() {
    Rigidbody* body = game_object().get_component<Rigidbody>();
    WheelCollider* left = WheelL.get();
    WheelCollider* right = WheelR.get();
    if (!body || !left || !right) return;
    float travel_l = 1, travel_r = 1;
    bool ground_l = false, ground_r = false;
    if (!travel(*left, travel_l, ground_l) || !travel(*right, travel_r, ground_r)) return;
    // Travels of 0.8 left and 0.3 right at 5000 give 2500: the left side is pushed down and the
    // right side up by that much.
    const float force = (travel_l - travel_r) * AntiRoll;
    // A wheel in the air counts with its travel of 1 but takes no force itself.
    if (ground_l) body->add_force_at_position(left->transform().up() * -force, left->transform().position());
    if (ground_r) body->add_force_at_position(right->transform().up() * force, right->transform().position());
}

void AntiRollBar::describe(Describe<AntiRollBar>& d) {
    d.field("WheelL", &AntiRollBar::WheelL)
        .field("WheelR", &AntiRollBar::WheelR)
        .field("AntiRoll", &AntiRollBar::AntiRoll);
}

}  // namespace ts
