#pragma once
// The game put together: the engine with every type registered, the store,
// the device and the UI, run one frame at a time.

#include <memory>
#include <optional>
#include <string>

#include "app/options.hpp"
#include "platform/device/device.hpp"
#include "platform/engine/engine.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {

class AudioBackend;
class StoreNotices;
class UiSystem;

class GameApp {
public:
    static constexpr double headless_frame_time = 1.0 / 60.0;

    // Throws std::runtime_error when another game runs on the same data
    // folder or the store is a newer game's. A store that cannot be written
    // is played on without saving (see PrefStore::notices()); the notices go
    // to the game as the StoreNotices service, for its message panels.
    explicit GameApp(const AppOptions& options);
    ~GameApp();

    Engine& engine() { return *engine_; }
    // The engine's services of those types.
    PrefStore& prefs();
    Device& device();
    UiSystem& ui();
    // Sends the game's sounds to `backend` (null: nowhere); what plays goes
    // on there from the next frame, where it had got to.
    void use_audio_backend(std::unique_ptr<AudioBackend> backend);

    // Loads the first scene. False (and a log line) when its file is bad.
    bool start(int build_index);
    bool started() const { return started_; }
    void frame(double dt = headless_frame_time);
    // A scene load (or a car) that failed after start with no panel in the
    // game to show it: a frame went by and nothing took it. Its line is in
    // the log; the game stops on it with exit status 1.
    const SceneLoadError* content_fault() const { return content_fault_ ? &*content_fault_ : nullptr; }
    // The app goes to the background or comes back: moments, then a safe save.
    void set_paused(bool paused);
    // How long the way out waits for a lock another process holds on the store.
    static constexpr double exit_save_seconds = 5.0;
    // Commits and syncs the store; called on the way out. False, with a line
    // on stderr saying what was not saved, when it could not be written.
    bool shutdown();

private:
    class StoreCommit;
    // Everything else the game runs on is one of its services.
    std::unique_ptr<Engine> engine_;
    bool started_ = false;
    std::optional<SceneLoadError> content_fault_;
};

// The content folder's scene files in build order.
std::vector<std::string> build_scene_list();

}  // namespace ts
