/*
 * Runs the start-up sequence and keeps a single object alive across scenes. The first splash shows
 * at once while the memory class is saved; a delayed call then swaps the splashes, turns on the
 * busy indicators and starts the routine that loads scene 1. The persistent object is tracked
 * through one static reference, which both its awake and its lookup can fill.
 */
#include "game/menu/splash_script.hpp"

#include "game/menu/menu_device.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

int memory_class(int memory_mb) {
    // Tested from the smallest limit up, so 2048 gives 1, 2049 gives 3 and 3073 gives 4; 2 is
    // never returned.
    if (memory_mb <= 2048) return 1;
    if (memory_mb <= 3072) return 3;
    return 4;
}

void SplashScript::awake() {
    show(CompnaySplash, true);
    show(GameSplash, false);
}

void SplashScript::start() {
    // Called by name, so the string must match the one registered in describe.
    invoke("DelaLoadLevelCall", 1);
    SaveGame::of(engine()).set_memory_class(memory_class(menu::device(engine()).memory_mb()));
}

void SplashScript::DelaLoadLevelCall() {
    show(CompnaySplash, false);
    show(GameSplash, true);
    start_routine(Load());
    menu::device(engine()).start_busy();
    start_routine(LoadNewScene());
}

Routine SplashScript::Load() {
    menu::start_small_busy(engine());
    co_await wait_seconds(0);
}

Routine SplashScript::LoadNewScene() {
    // Keeps the game splash up for three seconds before loading even begins.
    co_await wait_seconds(3);
    std::shared_ptr<AsyncLoad> load = engine().load_scene_async(1);
    // A failed load is logged by the engine; the splash then stays.
    while (!load->done && !load->failed) co_await next_frame();
}

void SplashScript::describe(Describe<SplashScript>& d) {
    d.field("CompnaySplash", &SplashScript::CompnaySplash)
        .field("GameSplash", &SplashScript::GameSplash)
        .method("DelaLoadLevelCall", &SplashScript::DelaLoadLevelCall);
}

Ref<GmeObjNotDesScriptt> GmeObjNotDesScriptt::_instance;

void GmeObjNotDesScriptt::describe(Describe<GmeObjNotDesScriptt>&) {}

void GmeObjNotDesScriptt::awake() {
    // The first instance stays and later copies destroy their own object. An instance already
    // recorded by Instance matches neither branch and is left alone.
    if (!_instance) {
        _instance = this;
        engine().dont_destroy_on_load(&game_object());
    } else if (_instance.get() != this) {
        engine().destroy(&game_object());
    }
}

GmeObjNotDesScriptt* GmeObjNotDesScriptt::Instance(Engine& engine) {
    if (!_instance) {
        if (GmeObjNotDesScriptt* found = engine.find_object_of_type<GmeObjNotDesScriptt>(true)) {
            _instance = found;
            engine.dont_destroy_on_load(&found->game_object());
        }
    }
    return _instance.get();
}

}  // namespace ts
