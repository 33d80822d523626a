/*
 * Lists the light loose bodies when the game manager's level changes, then times how long each one
 * lies tilted and shrinks those that lie too long. The slower check adds up lying time and starts
 * the shrinking, while the shrink step runs in each update so the scaling looks smooth. The shrunk
 * field links the two: negative means still watched, zero or more means on its way out.
 */
#include "game/play/fallen_props.hpp"

#include <algorithm>
#include <cmath>

#include "game/play/game_manager.hpp"
#include "game/play/level_script.hpp"
#include "game/play/play_registration.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/collider.hpp"

namespace ts {

void FallenProps::start() { gm = engine().find_object_of_type<GameManager>(); }

bool FallenProps::is_prop(const Rigidbody& body) const {
    const GameObject& o = body.game_object();
    return !body.is_kinematic && body.mass <= MaxMass && (o.tag.empty() || o.tag == "Untagged");
}

void FallenProps::list_props() {
    props_.clear();
    // The scale is kept as it is now, because shrinking works from this starting size.
    for (Rigidbody* body : engine().find_objects_of_type<Rigidbody>())
        if (is_prop(*body)) props_.push_back({body, 0, -1, body->transform().local_scale()});
}

void FallenProps::update() {
    // The level scene comes a moment after this one; its props are listed once it is there.
    const GameManager* controller = gm.get();
    LevelScript* level = controller ? controller->leveldata.get() : nullptr;
    // Also true when the level goes away, so the old list is not kept.
    if (level != listed_.get()) {
        listed_ = level;
        list_props();
    }
    const float dt = engine().time().delta_time;
    since_check_ += dt;
    if (since_check_ >= CheckInterval) {
        // Passes the time really gathered, not CheckInterval, so long frames do not slow the lying
        // count.
        check(since_check_);
        since_check_ = 0;
    }
    shrink(dt);
}

void FallenProps::check(float seconds) {
    const float lying_cos = std::cos(FallenTilt * deg_to_rad);
    for (Prop& p : props_) {
        const Rigidbody* body = p.body.get();
        if (!body || p.shrunk >= 0) continue;
        // The y of the up vector is the cosine of the tilt. With 50 degrees the limit is about
        // 0.64, so an upright prop at 1 passes and one on its side near 0 counts. Standing up
        // again restarts the count.
        if (body->transform().up().y < lying_cos) p.lying += seconds;
        else p.lying = 0;
        if (p.lying < RemoveAfter) continue;
        // Out of the physics at once, so a car meets nothing while it shrinks.
        p.shrunk = 0;
        GameObject& o = p.body->game_object();
        p.body->is_kinematic = true;
        for (Collider* c : o.get_components_in_children<Collider>()) c->set_enabled(false);
    }
    // Entries leave the list here and not in shrink, which only clears their body, so its loop
    // over the list stays valid.
    props_.erase(std::remove_if(props_.begin(), props_.end(), [](const Prop& p) { return !p.body; }), props_.end());
}

void FallenProps::shrink(float seconds) {
    for (Prop& p : props_) {
        Rigidbody* body = p.body.get();
        if (!body || p.shrunk < 0) continue;
        p.shrunk += seconds;
        // Halfway through a ShrinkTime of 0.4, at 0.2 seconds, half the size is left. A ShrinkTime
        // of 0 removes the prop at once instead of dividing by zero.
        const float left = ShrinkTime > 0 ? 1 - p.shrunk / ShrinkTime : 0;
        if (left > 0) {
            // Scaled from the stored size; using the current one would compound the factor from
            // frame to frame.
            body->transform().set_local_scale(p.scale * left);
            continue;
        }
        engine().destroy(&body->game_object());
        ++Removed;
        p.body = nullptr;
    }
}

void FallenProps::describe(Describe<FallenProps>& d) {
    d.field("MaxMass", &FallenProps::MaxMass)
        .field("FallenTilt", &FallenProps::FallenTilt)
        .field("RemoveAfter", &FallenProps::RemoveAfter)
        .field("ShrinkTime", &FallenProps::ShrinkTime)
        .field("CheckInterval", &FallenProps::CheckInterval)
        .field("gm", &FallenProps::gm)
        .field("Removed", &FallenProps::Removed);
}

void register_fallen_props_types(Registry& registry) { registry.add<FallenProps>("FallenProps"); }

}  // namespace ts
