/*
 * Turns the widget tree into a draw list and turns pointer and text input into calls on widgets.
 * Drawing and hit-testing share one walk over the root canvases: it collects items back to front,
 * and a hit test reads them in reverse. on_input() first lets go of widgets that are no longer
 * active, then routes real pointers, scripted pointers and queued text, in that order. Real and
 * scripted pointers keep separate maps but go through the same pointer_down, pointer_move and
 * pointer_up, which maintain each Selectable's held count and the focused field.
 */
#include "platform/ui/ui_system.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"
#include "platform/ui/layout.hpp"

namespace ts {

namespace {

struct HitItem {
    Component* target;
    UiBox box;
};

// One pass over the tree. `draws` and `hits` are optional outputs, so a caller pays only for the
// list it sets.
struct Walk {
    std::vector<UiDrawItem>* draws = nullptr;
    std::vector<HitItem>* hits = nullptr;
    std::vector<Selectable*> selectables;
    int sort_order = 0;

    // Adds an object before its children, and children in order, so later entries lie on top of
    // earlier ones. Both draw order and the reverse search in hit_test() rest on this.
    void visit(GameObject& o, const ui_layout::Frame& frame, bool root) {
        if (!o.active_in_hierarchy() || o.destroy_pending()) return;
        // A switched-off inner canvas hides everything under it.
        if (!root)
            if (const Canvas* c = o.get_component<Canvas>(); c && !c->enabled()) return;
        const UiBox box = ui_layout::to_box(frame);
        bool any_graphic = false;
        Component* hit = nullptr;
        for (const auto& comp : o.components()) {
            if (auto* g = dynamic_cast<Graphic*>(comp.get())) {
                // Set before the enabled check, so even a switched-off graphic rules out the
                // fallback below that lets a bare selectable take presses.
                any_graphic = true;
                if (!g->enabled()) continue;
                if (draws)
                    draws->push_back(
                        {g, box.rect, box.rotation, g->color, frame.scale, ui_layout::unit_size(frame), sort_order});
                if (g->raycast_target && !hit) hit = g;
            } else if (auto* s = dynamic_cast<Selectable*>(comp.get()); s && s->enabled()) {
                selectables.push_back(s);
            }
        }
        // A selectable with nothing drawn on its object still takes presses.
        if (!any_graphic && !hit)
            for (Selectable* s : o.get_components<Selectable>())
                if (s->enabled()) {
                    hit = s;
                    break;
                }
        if (hit && hits) hits->push_back({hit, box});
        for (Transform* child : o.transform().children()) {
            GameObject& c = child->game_object();
            if (!c.active_in_hierarchy()) continue;
            visit(c, ui_layout::child_frame(frame, c), false);
        }
    }
};

Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool is_root_canvas(const Canvas& c) {
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        if (t->game_object().get_component<Canvas>()) return false;
    return true;
}

// Root canvases are visited from low to high sort_order; the stable sort keeps canvases with equal
// orders in the order they were found.
void walk_all(Engine& engine, Vec2 screen, Walk& w) {
    std::vector<Canvas*> roots;
    for (Canvas* c : engine.find_objects_of_type<Canvas>())
        if (is_root_canvas(*c)) roots.push_back(c);
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sort_order < b->sort_order; });
    for (Canvas* c : roots) {
        w.sort_order = c->sort_order;
        w.visit(c->game_object(), ui_layout::root_frame(screen, c->scale_for(screen)), true);
    }
}

// Climbs from the hit object to the nearest active, enabled selectable. One that is not
// interactable is still returned, so that pointer_down() can swallow the press.
Selectable* handler_of(Component* hit) {
    if (!hit) return nullptr;
    for (Transform* t = &hit->transform(); t; t = t->parent())
        for (Selectable* s : t->game_object().get_components<Selectable>())
            if (s->is_active_and_enabled()) return s;
    return nullptr;
}

}  // namespace

// Clamps each side to at least 1, so a 0 x 0 window is kept as 1 x 1.
void UiSystem::set_screen_size(int width, int height) {
    screen_ = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

std::vector<UiDrawItem> UiSystem::draw_list() const {
    std::vector<UiDrawItem> draws;
    Walk w;
    w.draws = &draws;
    walk_all(engine_, screen_, w);
    // Tints are applied after the walk because a target graphic may sit on another object, visited
    // earlier or later. They multiply: a graphic channel of 0.5 under a tint of 0.78 draws at
    // 0.39.
    for (const Selectable* s : w.selectables) {
        const Graphic* g = s->tinted_graphic();
        for (auto& d : draws)
            if (d.graphic == g) d.color = d.color * s->tint();
    }
    return draws;
}

Component* UiSystem::hit_test(Vec2 p) const {
    std::vector<HitItem> hits;
    Walk w;
    w.hits = &hits;
    walk_all(engine_, screen_, w);
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (it->box.contains(p)) return it->target;
    return nullptr;
}

Selectable* UiSystem::selectable_at(Vec2 p) const { return handler_of(hit_test(p)); }

// ---- routing

void UiSystem::on_input() {
    drop_dead(real_);
    drop_dead(scripted_);
    // Focus is cleared by hand here rather than through unfocus(), so end_edit() is not called for
    // a field that was hidden or made non-interactable.
    if (InputField* f = focused_.get(); f && (!f->is_active_and_enabled() || !f->interactable)) {
        f->focused_ = false;
        focused_.reset();
    }
    route_real();
    route_scripted();

    // Text comes after the pointers, so a field focused by this call's input already receives it.
    // The swap leaves anything queued by a listener for the next call. Text and backspaces that
    // find no focused field are dropped.
    std::vector<std::pair<TextOp, std::string>> ops;
    ops.swap(text_ops_);
    for (const auto& [op, text] : ops) {
        InputField* f = focused_.get();
        if (!f) continue;
        switch (op) {
            case TextOp::type: f->type(text); break;
            case TextOp::backspace: f->backspace(); break;
            case TextOp::submit: unfocus(); break;
        }
    }
}

void UiSystem::drop_dead(std::map<int, Pointer>& pointers) {
    for (auto& entry : pointers) {
        // A hidden widget lets go; the pointer stays down but drives nothing.
        Selectable* s = entry.second.target.get();
        if (s && !s->is_active_and_enabled()) cancel(entry.second);
    }
}

void UiSystem::route_real() {
    // Mark and sweep: observe() marks the pointers reported this time, and the loop at the end
    // removes the rest.
    for (auto& entry : real_) entry.second.seen = false;
    auto observe = [this](int id, Vec2 at, bool pressed, bool released) {
        Pointer& p = real_[id];
        p.seen = true;
        // Without a begin_frame() between frames both flags stay set; a
        // release already handled must not turn into a second tap.
        if (!(pressed && released)) p.up_handled = false;
        // A tap that starts and ends within one frame has both flags set, so it goes down here and
        // comes up below in the same call.
        if (pressed && !p.down && !p.up_handled) pointer_down(p, at);
        if (!p.down) return;
        if (at != p.position) pointer_move(p, at);
        if (released) {
            pointer_up(p, at);
            p.up_handled = true;
        }
    };
    const InputState& in = engine_.input();
    if (!in.touches.empty()) {
        // Iterates over a copy, so the loop stays valid even if a widget's handler changes the
        // input state.
        const std::vector<Touch> touches = in.touches;
        for (const Touch& t : touches) observe(t.id, t.position, t.pressed, t.released);
    } else {
        // The mouse is pointer 0. Counting "not held" as released ends a press even when the
        // release itself was never reported.
        observe(0, in.pointer_position, in.pointer_pressed, in.pointer_released || !in.pointer_held);
    }
    for (auto it = real_.begin(); it != real_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        cancel(it->second);  // a finger that vanished without coming up
        it = real_.erase(it);
    }
}

void UiSystem::route_scripted() {
    std::vector<Scripted> now;
    // Takes this call's events and promotes the next batch. A click_center() press therefore runs
    // in one call and its release in the following one.
    now.swap(queued_);
    queued_.swap(queued_next_);
    for (const Scripted& e : now) {
        Pointer& p = scripted_[e.id];
        switch (e.kind) {
            case Scripted::down:
                if (!p.down) pointer_down(p, e.at);
                break;
            case Scripted::move:
                if (p.down) pointer_move(p, e.at);
                break;
            case Scripted::up:
                // Comes up at the last position the pointer had, so the position stored with the
                // event is not used. The entry is erased even if the pointer was never down.
                if (p.down) pointer_up(p, p.position);
                scripted_.erase(e.id);
                break;
        }
    }
}

void UiSystem::pointer_down(Pointer& p, Vec2 at) {
    p.down = true;
    p.position = at;
    p.target.reset();
    Selectable* s = selectable_at(at);
    // Pressing the focused field itself keeps its focus; pressing another widget or empty space
    // ends the edit.
    if (focused_ && focused_.get() != s) unfocus();
    if (!s || !s->interactable) return;  // swallowed
    p.target = s;
    // Counted before the handler runs, so pressed() is already true inside it.
    ++s->held_;
    s->pointer_down(*this, at);
}

void UiSystem::pointer_move(Pointer& p, Vec2 at) {
    p.position = at;
    // Drags go to the widget that took the press, even once the pointer has left it.
    if (Selectable* s = p.target.get()) s->pointer_drag(*this, at);
}

void UiSystem::pointer_up(Pointer& p, Vec2 at) {
    p.down = false;
    p.position = at;
    Selectable* s = p.target.get();
    p.target.reset();
    if (!s) return;
    // The target and count are released before the handler runs. With two fingers on a widget the
    // count drops from 2 to 1 and it stays pressed.
    s->held_ = std::max(0, s->held_ - 1);
    // Hit-tests again at the release point, so something now covering the widget makes `inside`
    // false.
    s->pointer_up(*this, at, selectable_at(at) == s);
}

// Lets go without calling the widget's pointer_up(), so no click results. `down` is left as it is,
// so a finger still held does not press again.
void UiSystem::cancel(Pointer& p) {
    if (Selectable* s = p.target.get()) s->held_ = std::max(0, s->held_ - 1);
    p.target.reset();
}

// ---- scripted pointers

void UiSystem::press_at(Vec2 at, int id) { queued_.push_back({Scripted::down, id, at}); }
void UiSystem::move_to(Vec2 at, int id) { queued_.push_back({Scripted::move, id, at}); }
void UiSystem::release(int id) { queued_.push_back({Scripted::up, id, {0, 0}}); }

// True means only that a press was queued at the centre. It is still hit-tested when it runs, so a
// widget on top would take it; the hold lasts until release() with the same id.
bool UiSystem::press_and_hold(GameObject& object, int id) {
    if (!object.active_in_hierarchy()) return false;
    const UiRect r = widget_rect(object);
    if (r.size.x <= 0 || r.size.y <= 0) return false;
    press_at(r.center(), id);
    return true;
}

// Finds the selectable that should react, then checks that a press at the object's centre would
// really reach it. `covered_by` is filled only when something else, or nothing, is hit there; it
// stays empty when there is no interactable widget.
bool UiSystem::click_center(GameObject& object, std::string* covered_by) {
    if (covered_by) covered_by->clear();
    Selectable* want = nullptr;
    if (object.active_in_hierarchy())
        for (Transform* t = &object.transform(); t && !want; t = t->parent())
            for (Selectable* s : t->game_object().get_components<Selectable>())
                if (s->is_active_and_enabled()) {
                    want = s;
                    break;
                }
    if (!want || !want->interactable) {
        engine_.log().write("UI: click on " + object.path() + ": no interactable widget there");
        return false;
    }
    const Vec2 at = widget_rect(object).center();
    if (selectable_at(at) != want) {
        const Component* hit = hit_test(at);
        const std::string who = hit ? hit->game_object().path() : "nothing";
        if (covered_by) *covered_by = who;
        engine_.log().write("UI: click on " + object.path() + " lands on " + who);
        return false;
    }
    // Each click takes a fresh id, counting down, so clicks queued together do not share a
    // pointer.
    const int id = next_click_id_--;
    queued_.push_back({Scripted::down, id, at});
    queued_next_.push_back({Scripted::up, id, at});
    return true;
}

// ---- text entry

void UiSystem::type_text(const std::string& utf8) { text_ops_.emplace_back(TextOp::type, utf8); }
void UiSystem::press_backspace() { text_ops_.emplace_back(TextOp::backspace, std::string()); }
void UiSystem::submit_text() { text_ops_.emplace_back(TextOp::submit, std::string()); }

void UiSystem::focus(InputField& field) {
    if (focused_.get() == &field) return;
    unfocus();
    focused_ = &field;
    field.focused_ = true;
}

// Focus is cleared before end_edit(), so a listener that focuses another field keeps that focus,
// and a nested unfocus() does nothing.
void UiSystem::unfocus() {
    InputField* f = focused_.get();
    focused_.reset();
    if (f) f->end_edit();
}

}  // namespace ts
