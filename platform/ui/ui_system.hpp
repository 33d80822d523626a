#pragma once
// Pointer and text input for the widget tree, and the draw list.
//
// Each frame's input phase routes every pointer (the touches of
// engine.input(), or the primary pointer fields when there are no touches,
// plus scripted pointers) to the topmost active raycast target under it.
// A pointer that went down on a widget stays with it until it comes up, so
// two thumbs can hold two widgets at once. A click is a press and release
// over the same selectable; releasing elsewhere cancels it.
//
// Topmost: root canvases by sort order (then creation order), and inside a
// canvas later siblings and children over earlier ones.

#include <map>
#include <string>
#include <vector>

#include "platform/engine/color.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/system.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

struct UiDrawItem {
    Graphic* graphic = nullptr;
    UiRect rect;        // unturned, as UiBox::rect
    float rotation = 0; // radians, counter-clockwise about the rect's centre
    Color color;        // the graphic's colour times its selectable's tint
    float scale = 1;    // canvas scale, for font sizes
    Vec2 unit{1, 1};    // screen pixels per reference unit along the widget's axes
    int sort_order = 0; // of the root canvas

    UiBox box() const { return {rect, rotation}; }
};

class UiSystem : public System {
public:
    // Made as the engine's service (engine.emplace_service<UiSystem>(engine)),
    // so that widgets find the screen size, and added with engine.add_system()
    // where pointers are dispatched. It does not touch the engine when destroyed.
    explicit UiSystem(Engine& engine) : engine_(engine) {}

    void set_screen_size(int width, int height);
    Vec2 screen_size() const { return screen_; }

    void on_input() override;

    // Active widgets in draw order (first drawn first), with their rectangles.
    std::vector<UiDrawItem> draw_list() const;
    // The topmost raycast target under a screen point: a graphic with
    // raycast_target, or a selectable on an object without any graphic.
    // Turned widgets take the points they cover as drawn.
    Component* hit_test(Vec2 screen_point) const;
    // The selectable that a press at this point would go to.
    Selectable* selectable_at(Vec2 screen_point) const;
    UiRect widget_rect(const GameObject& object) const { return layout_rect(object, screen_); }
    UiBox widget_box(const GameObject& object) const { return layout_box(object, screen_); }
    float canvas_scale(const GameObject& object) const { return layout_scale(object, screen_); }

    // Scripted pointers, routed like real ones from the next input phase.
    // Their ids are separate from the real touches' ids.
    void press_at(Vec2 screen_point, int pointer_id);
    void move_to(Vec2 screen_point, int pointer_id);
    void release(int pointer_id);
    // Presses at the centre of the object's widget; false when it has no
    // selectable or nothing is there.
    bool press_and_hold(GameObject& object, int pointer_id);
    // Presses at the centre of the object's widget in the next frame and
    // releases in the one after. False, with a log line, when the object has
    // no interactable selectable or when another widget covers that point;
    // then `covered_by` gets that widget's object path and nothing is queued.
    bool click_center(GameObject& object, std::string* covered_by = nullptr);

    // Text entry for the focused input field, applied in the next input phase.
    void type_text(const std::string& utf8);
    void press_backspace();
    void submit_text();  // Enter: ends the edit
    InputField* focused_field() const { return focused_.get(); }
    void focus(InputField& field);
    void unfocus();  // ends the edit, with its bindings

private:
    struct Pointer {
        bool down = false;
        bool up_handled = false;  // its release was seen; stale flags are ignored
        bool seen = false;
        Vec2 position{0, 0};
        Ref<Selectable> target;
    };
    struct Scripted {
        enum Kind { down, move, up } kind;
        int id;
        Vec2 at;
    };
    enum class TextOp { type, backspace, submit };

    void route_real();
    void route_scripted();
    void pointer_down(Pointer& p, Vec2 at);
    void pointer_move(Pointer& p, Vec2 at);
    void pointer_up(Pointer& p, Vec2 at);
    void cancel(Pointer& p);
    void drop_dead(std::map<int, Pointer>& pointers);

    Engine& engine_;
    Vec2 screen_{1280, 720};
    std::map<int, Pointer> real_;
    std::map<int, Pointer> scripted_;
    std::vector<Scripted> queued_;
    std::vector<Scripted> queued_next_;
    int next_click_id_ = -1000;
    std::vector<std::pair<TextOp, std::string>> text_ops_;
    Ref<InputField> focused_;
};

}  // namespace ts
