#include "app/game_app.hpp"

#include <cstdio>
#include <stdexcept>

#include "app/types.hpp"
#include "game/play/store_notices.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/analytics/analytics.hpp"
#include "platform/audio/audio.hpp"
#include "platform/physics/physics_world.hpp"
#include "platform/prefs/data_dir.hpp"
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

GameApp::GameApp(const AppOptions& options) : device_(options.device) {
    std::filesystem::path data = options.data_dir.empty() ? default_data_dir() : options.data_dir;
    if (data.empty()) throw std::runtime_error("no data folder: set HOME or pass --data-dir DIR");

    EngineConfig config;
    config.content_dir = options.content_dir.empty() ? std::filesystem::path(TS_CONTENT_DIR) : options.content_dir;
    config.build_scenes = build_scene_list();
    engine_ = std::make_unique<Engine>(config);
    Log& log = engine_->log();
    std::string lock_error;
    bool in_use = false;
    instance_lock_ = InstanceLock::acquire(data, lock_error, &in_use);
    if (!instance_lock_ && in_use) throw std::runtime_error(lock_error);
    // A store that cannot be written still plays; the player is told nothing is saved.
    auto to_log = [&log](const std::string& line) { log.write(line); };
    const std::filesystem::path store_file = PrefStore::file_in(data);
    // Without the lock another game may be writing the store: read it only.
    prefs_ = instance_lock_ ? PrefStore::open_for_play(store_file, to_log)
                            : PrefStore::open_unsaved(store_file, lock_error, to_log);

    engine_->set_service<PrefStore>(prefs_.get());
    // Told once a run, in whichever scene first has a message panel: not again after a reload.
    notices_ = std::make_unique<StoreNotices>(prefs_->notices());
    engine_->set_service<StoreNotices>(notices_.get());
    engine_->set_service<Device>(&device_);
    device_.set_log([&log](const std::string& line) { log.write(line); });
    register_all_types(*engine_);

    ui_ = std::make_unique<UiSystem>(*engine_);
    ui_->set_screen_size(device_.screen_width(), device_.screen_height());
    engine_->set_service<UiSystem>(ui_.get());
    engine_->add_system(ui_.get());
    commit_ = std::make_unique<StoreCommit>(*prefs_);
    engine_->add_system(commit_.get());
    // Headless: voices go nowhere, but clips still end at their real length.
    audio_ = std::make_unique<AudioSystem>(*engine_, make_null_audio());
    // One world for every loaded scene, stepped once per fixed step.
    physics_ = install_physics(*engine_);
    ads_ = install_ads(*engine_, options.ads);
    analytics_ = install_analytics(*engine_, data);
}

GameApp::~GameApp() {
    // No waiting here: a caller that cares about the exit status called shutdown().
    if (prefs_) prefs_->flush();
    // The analytics worker posts to the engine, so it stops first; then the
    // objects go, before the systems and services they may call.
    analytics_.reset();
    engine_.reset();
}

void GameApp::use_audio_backend(std::unique_ptr<AudioBackend> backend) {
    // The new system takes over the Audio service before the old one goes.
    auto next = std::make_unique<AudioSystem>(*engine_, std::move(backend));
    engine_->remove_system(audio_.get());
    audio_ = std::move(next);
}

bool GameApp::start(int build_index) {
    started_ = true;
    const bool ok = engine_->load_scene_now(build_index);
    prefs_->commit();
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
    if (paused) prefs_->flush();
}

bool GameApp::shutdown() {
    if (!prefs_ || prefs_->flush_retrying(exit_save_seconds)) return true;
    std::fprintf(stderr, "tightspot: %s\n", prefs_->unsaved_summary().c_str());
    return false;
}

}  // namespace ts
