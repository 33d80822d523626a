#include "app/game_app.hpp"

#include <cstdio>
#include <stdexcept>

#include "app/registration.hpp"
#include "game/play/store_notices.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/analytics/analytics.hpp"
#include "platform/audio/audio.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/prefs/data_dir.hpp"
#include "platform/prefs/instance_lock.hpp"
#include "platform/ui/ui_system.hpp"

namespace ts {

// Commits the frame's store writes in one transaction at the end of every frame.
class GameApp::StoreCommit : public System {
public:
    explicit StoreCommit(PrefStore& p) : prefs_(p) {}
    void on_frame_end() override { prefs_.commit(); }

private:
    PrefStore& prefs_;
};

std::vector<std::string> build_scene_list() {
    return {"scenes/splash.json", "scenes/menu.json", "scenes/gameplay.json"};
}

GameApp::GameApp(const AppOptions& options) {
    std::filesystem::path data = options.data_dir.empty() ? default_data_dir() : options.data_dir;
    if (data.empty()) throw std::runtime_error("no data folder: set HOME or pass --data-dir DIR");

    EngineConfig config;
    config.content_dir = options.content_dir.empty() ? std::filesystem::path(TS_CONTENT_DIR) : options.content_dir;
    config.build_scenes = build_scene_list();
    engine_ = std::make_unique<Engine>(config);
    Engine& e = *engine_;
    Log& log = e.log();
    auto to_log = [&log](const std::string& line) { log.write(line); };

    // The engine ends its services newest first, so each is made after those
    // it needs: the lock before the store it guards, the store before the
    // commit that writes it, the device before the adverts that ask it.
    std::string lock_error;
    bool in_use = false;
    if (auto lock = InstanceLock::acquire(data, lock_error, &in_use))
        e.add_service(std::move(lock));
    else if (in_use)
        throw std::runtime_error(lock_error);
    // A store that cannot be written still plays; the player is told nothing is saved.
    // Without the lock another game may be writing the store: read it only.
    const std::filesystem::path store_file = PrefStore::file_in(data);
    PrefStore& prefs = e.add_service(e.service<InstanceLock>() ? PrefStore::open_for_play(store_file, to_log)
                                                               : PrefStore::open_unsaved(store_file, lock_error, to_log));
    Device& device = e.emplace_service<Device>(options.device);
    device.set_log(to_log);
    register_all_types(e);

    // Told once a run, in whichever scene first has a message panel: not again after a reload.
    e.emplace_service<StoreNotices>(prefs.notices());
    UiSystem& ui = e.emplace_service<UiSystem>(e);
    ui.set_screen_size(device.screen_width(), device.screen_height());
    e.add_system(&ui);
    e.add_system(&e.emplace_service<StoreCommit>(prefs));
    // Headless: voices go nowhere, but clips still end at their real length.
    e.add_system(&e.emplace_service<Audio>(e, make_null_audio()));
    // One world for every loaded scene, stepped once per fixed step.
    install_physics(e);
    install_ads(e, options.ads);
    // Its worker thread posts to the engine, whose task queue outlives every service.
    install_analytics(e, data);
}

GameApp::~GameApp() {
    // No waiting here: a caller that cares about the exit status called shutdown().
    prefs().flush();
    // The engine then takes down the scenes' objects and its services, in the
    // reverse of the order above.
}

PrefStore& GameApp::prefs() { return engine_->required_service<PrefStore>(); }
Device& GameApp::device() { return engine_->required_service<Device>(); }
UiSystem& GameApp::ui() { return engine_->required_service<UiSystem>(); }

void GameApp::use_audio_backend(std::unique_ptr<AudioBackend> backend) {
    engine_->required_service<Audio>().use_backend(std::move(backend));
}

bool GameApp::start(int build_index) {
    started_ = true;
    const bool ok = engine_->load_scene_now(build_index);
    prefs().commit();
    return ok;
}

void GameApp::frame(double dt) {
    // Failures wait one frame for the scene's message panel to take them.
    const bool waiting = !engine_->load_failures().empty();
    const unsigned long long taken = engine_->load_failures_taken();
    engine_->step(dt);
    if (waiting && !content_fault_ && engine_->load_failures_taken() == taken && !engine_->load_failures().empty())
        content_fault_ = engine_->load_failures().front();
    // What lasts one frame ends with it; the front end feeds the next frame's events.
    engine_->input().begin_frame();
}

void GameApp::set_paused(bool paused) {
    engine_->set_application_paused(paused);
    if (paused) prefs().flush();
}

bool GameApp::shutdown() {
    PrefStore& store = prefs();
    if (store.flush_retrying(exit_save_seconds)) return true;
    std::fprintf(stderr, "tightspot: %s\n", store.unsaved_summary().c_str());
    return false;
}

}  // namespace ts
