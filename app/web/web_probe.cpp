// Read-only questions a page can ask the running game: where a widget is on
// the page, what the store holds, which scene runs, the frame times. The
// browser tests tap the real buttons through these; a person can ask them
// from the browser's console (Module.ccall('ts_web_where', 'string', ['string'], ['/Canvas/Play'])).

#include <emscripten.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "app/desktop/desktop.hpp"
#include "app/game_app.hpp"
#include "app/scenario_text.hpp"
#include "app/web/web_probe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/physics/rigidbody.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

namespace {

GameApp* g_app = nullptr;
Desktop* g_desktop = nullptr;
std::string g_answer;

// clang-format off
EM_JS(double, device_pixel_ratio, (), { return window.devicePixelRatio || 1; });
// clang-format on

const char* answer(const nlohmann::json& j) {
    g_answer = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return g_answer.c_str();
}

}  // namespace

void set_probe_targets(GameApp* app, Desktop* desktop) {
    g_app = app;
    g_desktop = desktop;
}

}  // namespace ts

extern "C" {

// The rectangle of a widget in page pixels from the top left, named by path
// ("/Canvas/Play") or scenario target ("MenuSc.LevelButtons[3]").
EMSCRIPTEN_KEEPALIVE const char* ts_web_where(const char* name) {
    using namespace ts;
    if (!g_app) return answer({{"error", "the game is not running"}});
    Engine& engine = g_app->engine();
    const std::string text = name ? name : "";
    GameObject* o = nullptr;
    std::string error;
    if (!text.empty() && text[0] == '/') {
        o = engine.find_path(text);
        if (!o) error = "no object at " + text;
    } else {
        scenario::Target t;
        if (scenario::find_target(engine, text, t, error)) o = scenario::target_object(t, error);
    }
    if (!o) return answer({{"error", error}});
    const UiRect r = g_app->ui().widget_rect(*o);
    const float height = g_app->ui().screen_size().y;
    const double s = device_pixel_ratio();
    return answer({{"x", r.min.x / s},
                   {"y", (height - r.max().y) / s},
                   {"width", r.size.x / s},
                   {"height", r.size.y / s},
                   {"active", o->active_in_hierarchy()}});
}

// A store entry as JSON: a number, a string, or null when absent.
EMSCRIPTEN_KEEPALIVE const char* ts_web_pref(const char* key) {
    using namespace ts;
    if (!g_app || !key) return answer(nullptr);
    PrefStore& p = g_app->prefs();
    switch (p.kind(key)) {
    case PrefKind::integer: return answer(p.get_int(key));
    case PrefKind::real: return answer(p.get_float(key));
    case PrefKind::text: return answer(p.get_string(key));
    case PrefKind::none: break;
    }
    return answer(nullptr);
}

// A field of a component, as the scenario runner reads it ("VehicleController.speed").
EMSCRIPTEN_KEEPALIVE const char* ts_web_field(const char* name) {
    using namespace ts;
    if (!g_app || !name) return answer({{"error", "the game is not running"}});
    scenario::Target t;
    std::string value, error;
    if (!scenario::find_target(g_app->engine(), name, t, error) || !scenario::read_field(t, value, error))
        return answer({{"error", error}});
    return answer({{"value", value}});
}

// Where the object of a component is and where it heads: x, z, the yaw in
// degrees (0 is +z, 90 is +x) and the speed of its body in m/s.
EMSCRIPTEN_KEEPALIVE const char* ts_web_pose(const char* name) {
    using namespace ts;
    if (!g_app || !name) return answer({{"error", "the game is not running"}});
    scenario::Target t;
    std::string error;
    if (!scenario::find_target(g_app->engine(), name, t, error)) return answer({{"error", error}});
    Rigidbody* rb = t.component->game_object().get_component_in_parent<Rigidbody>();
    const Transform& tr = rb ? rb->transform() : t.component->transform();
    const Vec3 p = tr.position();
    const Vec3 v = rb ? rb->velocity() : Vec3(0, 0, 0);
    return answer({{"x", p.x}, {"z", p.z}, {"yaw", tr.euler_angles().y}, {"speed", std::sqrt(v.x * v.x + v.z * v.z)}});
}

EMSCRIPTEN_KEEPALIVE const char* ts_web_state() {
    using namespace ts;
    if (!g_app) return answer({{"error", "the game is not running"}});
    Engine& e = g_app->engine();
    nlohmann::json j = {{"scene", e.active_build_index()},
                        {"frames", e.time().frame_count},
                        {"time_scale", e.time().time_scale},
                        {"time", e.time().unscaled_time}};
    if (g_desktop) {
        j["fps"] = g_desktop->fps();
        j["frame_times"] = g_desktop->frame_times().summary();
        j["median_ms"] = g_desktop->frame_times().median() * 1000;
        j["low_fps"] = g_desktop->frame_times().low_fps();
        j["paused"] = g_desktop->paused();
    }
    return answer(j);
}
}
