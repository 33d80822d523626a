/*
 * The constructor registers the UI types, assets and Recorder, adds the UI system to the engine,
 * and creates a "Game" object carrying the Recorder that bind() targets. Tests build a canvas,
 * place widgets on it, bind their events to Recorder methods by name, send input through ui and
 * run frames. They then read the Recorder's lists to see which calls arrived, in what order and
 * with what values.
 */
#pragma once
// An engine with the UI types, a UI system on a 1280 x 720 screen and a
// small behaviour that records what the widgets call.

#include <string>
#include <vector>

#include "platform/engine/describe.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

class Recorder : public Behaviour {
public:
    int clicks = 0;
    // Slider and text events both append here, so an index matches slider_values or texts only
    // while one kind of widget is in use. OnEnd adds nothing.
    std::vector<Component*> senders;
    std::vector<float> slider_values;
    std::vector<std::string> texts;
    std::vector<std::string> ended;

    void Bump() { ++clicks; }
    void OnSlider(Slider* s) {
        senders.push_back(s);
        slider_values.push_back(s ? s->value : -1);
    }
    void OnText(InputField* f) {
        senders.push_back(f);
        texts.push_back(f ? f->text : "?");
    }
    void OnEnd(InputField* f) { ended.push_back(f ? f->text : "?"); }

    static void describe(Describe<Recorder>& d) {
        d.method("Bump", &Recorder::Bump)
         .method("OnSlider", &Recorder::OnSlider)
         .method("OnText", &Recorder::OnText)
         .method("OnEnd", &Recorder::OnEnd);
    }
};

struct UiFixture {
    EngineFixture f;
    // Must stay below f: members are initialised in declaration order, and this initialiser
    // already uses f.engine.
    UiSystem& ui = f.engine->emplace_service<UiSystem>(*f.engine);
    Recorder* recorder = nullptr;

    explicit UiFixture(std::vector<std::string> build_scenes = {}) : f(std::move(build_scenes)) {
        Engine& e = *f.engine;
        register_ui_types(e.registry());
        install_ui_assets(e);
        e.registry().add<Recorder>("Recorder");
        e.add_system(&ui);
        recorder = e.create_object("Game")->add_component<Recorder>();
    }

    Engine& engine() { return *f.engine; }
    void frames(int n) { f.frames(n); }

    GameObject* canvas(int sort_order = 0) {
        GameObject* o = engine().create_object("Canvas");
        o->add_component<Canvas>()->sort_order = sort_order;
        o->add_component<RectTransform>();
        return o;
    }
    // A widget pinned by its bottom-left corner to the parent's bottom left.
    GameObject* widget(GameObject* parent, std::string name, Vec2 at, Vec2 size) {
        GameObject* o = engine().create_object(std::move(name), &parent->transform());
        auto* rt = o->add_component<RectTransform>();
        // Both anchors on one point make size_delta the real size, and the zero pivot makes
        // anchored_position the lower-left corner.
        rt->anchor_min = rt->anchor_max = rt->pivot = {0, 0};
        rt->anchored_position = at;
        rt->size_delta = size;
        return o;
    }
    Button* button(GameObject* parent, std::string name, Vec2 at, Vec2 size = {100, 100}) {
        GameObject* o = widget(parent, std::move(name), at, size);
        o->add_component<Image>();
        auto* b = o->add_component<Button>();
        b->on_click.push_back(bind("Bump"));
        return b;
    }
    MethodCall bind(const std::string& method) {
        MethodCall c;
        c.target = recorder;
        // The name must be one that Recorder::describe lists, because the result is dereferenced
        // on the next line without a check.
        c.method = engine().registry().find("Recorder")->find_method(method);
        c.arg.kind = c.method->arg;
        return c;
    }
};

}  // namespace ts::test
