// One frame: input, physics steps, first-frame moments, every-frame moments,
// timed calls and routines, after-update moments, destroys, scene loads.

#include "platform/engine/engine.hpp"

#include <algorithm>

namespace ts {

namespace {

// The moment that puts a behaviour on each list, by list.
constexpr std::uint32_t list_moment[] = {moment::fixed_update, moment::update, moment::late_update};

}  // namespace

// The clock is advanced before anything else runs, so posted work and systems already see this
// frame's values. With a time_scale of 0.5 and a real_dt of 0.02, delta_time is 0.01 while
// unscaled_delta_time stays 0.02.
void Engine::step(double real_dt) {
    in_frame_ = true;
    time_.unscaled_delta_time = static_cast<float>(real_dt);
    time_.delta_time = static_cast<float>(real_dt * time_.time_scale);
    time_.unscaled_time += real_dt;
    time_.realtime_since_startup += real_dt;
    time_.time += real_dt * time_.time_scale;
    ++time_.frame_count;
    // Compacting the lists here, ahead of the run_list calls below, keeps slots and list_index_
    // values steady while a list is being walked.
    merge_pending();
    run_posted();

    for (System* s : systems_) s->on_input();

    if (time_.time_scale > 0) {
        physics_accumulator_ += real_dt * time_.time_scale;
        int steps = 0;
        const float frame_dt = time_.delta_time;
        // Whole steps are taken out of the accumulated scaled time and the rest carries over: with
        // a step of 0.02, an accumulated 0.05 gives two steps and leaves 0.01. The epsilon lets a
        // sum that rounding left just short still count as a full step.
        while (physics_accumulator_ + time_epsilon >= Time::fixed_delta_time) {
            if (steps == config_.max_physics_steps_per_frame) {
                physics_accumulator_ = 0;  // too slow to catch up: drop the backlog
                break;
            }
            physics_accumulator_ -= Time::fixed_delta_time;
            ++steps;
            time_.in_fixed_step = true;
            // Code run inside a fixed step reads the step length as delta_time. The frame's own
            // value is put back after each step, so update and late_update see it again.
            time_.delta_time = Time::fixed_delta_time;
            run_list(physics_step_list);
            for (System* s : systems_) s->on_physics_step(Time::fixed_delta_time);
            time_.in_fixed_step = false;
            time_.delta_time = frame_dt;
        }
    }

    run_starts();
    run_list(frame_list);
    run_calls_and_routines();
    run_list(after_frame_list);
    run_destroys();
    run_loads();
    for (System* s : systems_) s->on_frame_end();
    if (objects_changed_) {
        // Cleared before the callbacks, so a change flagged from inside one of them is kept for
        // the next frame.
        objects_changed_ = false;
        for (System* s : systems_) s->on_objects_changed();
    }
    for (System* s : systems_) s->on_render();
    in_frame_ = false;
}

void Engine::set_application_paused(bool paused) {
    // Targets are collected as Refs first, because a handler may add or destroy objects and so
    // alter the containers walked here. Each Ref is resolved again just before its call, and one
    // that gives null is skipped.
    std::vector<Ref<Behaviour>> targets;
    for (const auto& o : objects_) {
        if (!o->live_ || !o->active_in_hierarchy()) continue;
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_ && b->enabled_) targets.push_back(b);
    }
    for (const Ref<Behaviour>& ref : targets)
        if (Behaviour* b = ref.get()) call_moment(*b, "on_application_pause", [&] { b->on_application_pause(paused); });
}

// Closes the null holes left by list_remove, sliding entries down in order and rewriting their
// indexes: [A, null, C] becomes [A, C] and C moves from slot 2 to 1. Newcomers are then appended,
// which replaces their joining_next_frame marker with a real slot.
void Engine::merge_pending() {
    for (int i = 0; i < frame_list_count; ++i) {
        auto& list = lists_[i];
        if (lists_dirty_) {
            size_t w = 0;
            for (size_t r = 0; r < list.size(); ++r) {
                if (!list[r]) continue;
                list[r]->list_index_[i] = static_cast<std::int32_t>(w);
                list[w++] = list[r];
            }
            list.resize(w);
        }
        for (Behaviour* b : pending_[i]) {
            b->list_index_[i] = static_cast<std::int32_t>(list.size());
            list.push_back(b);
        }
        pending_[i].clear();
    }
    // One flag covers all the lists, so it may only be cleared once each of them has been
    // compacted.
    lists_dirty_ = false;
}

void Engine::run_list(FrameList which) {
    auto& list = lists_[which];
    const size_t n = list.size();  // frozen: additions wait for the next frame
    for (size_t k = 0; k < n; ++k) {
        Behaviour* b = list[k];
        // A behaviour removed during this pass leaves a null in its slot, so the check has to be
        // made at each step.
        if (!b || !b->enabled_) continue;
        // An object marked for destroy gets no more moments, whatever frame it dies in.
        const GameObject& o = b->game_object();
        if (!o.active_in_hierarchy_ || o.destroy_pending_) continue;
        switch (which) {
            case physics_step_list: call_moment(*b, "fixed_update", [b] { b->fixed_update(); }); break;
            case frame_list: call_moment(*b, "update", [b] { b->update(); }); break;
            case after_frame_list: call_moment(*b, "late_update", [b] { b->late_update(); }); break;
            case frame_list_count: break;
        }
    }
}

void Engine::run_starts() {
    if (start_queue_.empty()) return;
    std::vector<Ref<Behaviour>> queue;
    // Swapping first lets start() queue further behaviours without disturbing this loop; they wait
    // in start_queue_ for the next call.
    queue.swap(start_queue_);
    for (auto& ref : queue) {
        Behaviour* b = ref.get();
        if (!b) continue;
        b->start_queued_ = false;
        if (b->started_ || !b->is_active_and_enabled() || b->game_object().destroy_pending_) continue;  // queued again when enabled
        // Set before the call, so a behaviour queued again from inside its own start() is turned
        // away by the check above.
        b->started_ = true;
        call_moment(*b, "start", [b] { b->start(); });
    }
    // Keep the buffer for the next frame when nothing new was queued.
    if (start_queue_.empty()) {
        queue.clear();
        start_queue_.swap(queue);
    }
}

// New entries go through pending_, because growing lists_ directly could move the storage under a
// running pass. Nothing here checks for an existing entry, so the caller must not add a behaviour
// that is already listed.
void Engine::list_add(Behaviour& b) {
    for (int i = 0; i < frame_list_count; ++i) {
        if (!(b.moments_ & list_moment[i])) continue;
        pending_[i].push_back(&b);
        b.list_index_[i] = Behaviour::joining_next_frame;
    }
}

// The stored index tells which state to undo: a listed behaviour has its slot nulled without a
// search, and a waiting one is erased from pending_. Since no listed entry shifts, this can be
// called in the middle of run_list.
void Engine::list_remove(Behaviour& b) {
    for (int i = 0; i < frame_list_count; ++i) {
        const std::int32_t idx = b.list_index_[i];
        if (idx >= 0) {
            lists_[i][static_cast<size_t>(idx)] = nullptr;
            lists_dirty_ = true;
        } else if (idx == Behaviour::joining_next_frame) {
            auto& p = pending_[i];
            p.erase(std::remove(p.begin(), p.end(), &b), p.end());
        }
        b.list_index_[i] = Behaviour::not_listed;
    }
}

}  // namespace ts
