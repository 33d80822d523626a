#pragma once
// An engine with the advert and analytics services over a memory-only store,
// a simulated Android phone and three small scenes: the splash holds the
// advert manager, the menu the watch-video button with its coin text and
// messages, the gameplay scene the rectangle banner.

#include <string>
#include <string_view>

#include "game/progress/keys.hpp"
#include "game/services/ads_caller_manager.hpp"
#include "game/services/custom_analytics.hpp"
#include "game/services/rectangle_banner_ad.hpp"
#include "game/services/reward_video_check.hpp"
#include "game/services/services_registration.hpp"
#include "platform/ads/ad_network.hpp"
#include "platform/analytics/analytics.hpp"
#include "platform/device/device.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/ui/ui.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts::test {

inline constexpr int splash = 0;
inline constexpr int menu = 1;
inline constexpr int gameplay = 2;

inline const char* const splash_scene = R"({ "objects": [
  { "name": "AdsManager", "components": [ { "type": "AdsCallerManager",
      "RammmSize": 100,
      "Android_AppId": "ts-android-app", "Android_BannerAdId": "ts-android-banner",
      "Android_InterstitialAdId": "ts-android-interstitial", "Android_RewardedAdId": "ts-android-rewarded",
      "ios_AppId": "ts-ios-app", "ios_BannerAdId": "ts-ios-banner",
      "ios_InterstitialAdId": "ts-ios-interstitial", "ios_RewardedAdId": "ts-ios-rewarded" } ] } ] })";

inline const char* const menu_scene = R"({ "objects": [
  { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "RectTransform" } ],
    "children": [
      { "name": "Cash", "components": [ { "type": "RectTransform" }, { "type": "Text", "text": "0" } ] },
      { "name": "VideoNotAvailable", "active": false },
      { "name": "VideoLoading", "active": false },
      { "name": "NoInternet", "active": false } ] },
  { "name": "Menu", "components": [ { "type": "RewardVideoCheck", "CashText": "/Canvas/Cash",
      "VideoNotAvailbleMSG": "/Canvas/VideoNotAvailable", "InternetMsg": "/Canvas/NoInternet",
      "VideoLoadingMSG": "/Canvas/VideoLoading" } ] } ] })";

inline const char* const gameplay_scene = R"({ "objects": [
  { "name": "RectangleBanner", "components": [ { "type": "RectangleBannerAd_aa",
      "Android_AppId": "ts-android-app", "Android_BannerAdId": "ts-android-rectangle",
      "ios_AppId": "ts-ios-app", "ios_BannerAdId": "ts-ios-rectangle" } ] } ] })";

inline DeviceSettings android_phone() {
    DeviceSettings d;
    d.platform = PlatformKind::android;
    d.memory_mb = 4096;
    d.screen_width = 1280;
    d.screen_height = 720;
    return d;
}

inline AdNetworkSettings quick_ads() {
    AdNetworkSettings a;
    a.latency_seconds = 0.2;
    return a;
}

struct ServicesFixture {
    EngineFixture f{{"scenes/splash.json", "scenes/menu.json", "scenes/gameplay.json"}};
    PrefStore unlisted;  // what `prefs` is when the engine has no store
    PrefStore& prefs;    // memory only
    Device& device;
    AdNetwork& ads;
    Analytics& analytics;

    enum class Store { listed, none };
    explicit ServicesFixture(DeviceSettings d = android_phone(), AdNetworkSettings a = quick_ads(),
                             Store store = Store::listed)
        : prefs(store == Store::listed ? f.engine->emplace_service<PrefStore>() : unlisted),
          device(f.engine->emplace_service<Device>(std::move(d))),
          ads(install_ads(*f.engine, a)),
          analytics(f.engine->emplace_service<Analytics>(*f.engine)) {
        Engine& e = *f.engine;
        register_ui_types(e.registry());
        install_ui_assets(e);
        register_services_types(e.registry());
        f.content.write("scenes/splash.json", splash_scene);
        f.content.write("scenes/menu.json", menu_scene);
        f.content.write("scenes/gameplay.json", gameplay_scene);
        CustomAnalytics::ConsentValue = -1;  // a new run
    }

    Engine& engine() { return *f.engine; }
    void frames(int n) { f.frames(n); }
    void run(double seconds) { f.run_for(seconds); }
    int get(std::string_view key) const { return prefs.get_int(key); }
    void set(std::string_view key, int value) { prefs.set_int(key, value); }

    // The first scene, loaded as the game starts.
    void start(int build_index) { engine().load_scene_now(build_index); }
    // A later scene load, done at the end of the next frame.
    void load(int build_index) {
        engine().load_scene(build_index);
        frames(1);
    }
    // The splash with the manager, run until its adverts have loaded.
    AdsCallerManager* ready() {
        start(splash);
        run(0.1 + ads.settings().latency_seconds + 0.2);
        return manager();
    }
    AdsCallerManager* manager() { return AdsCallerManager::Instance(engine()); }

    int shows(AdFormat format) const {
        int n = 0;
        for (const auto& s : ads.shows()) n += s.format == format ? 1 : 0;
        return n;
    }
    // What interstitial call points did: each either shows or requests one.
    int interstitial_actions() const { return shows(AdFormat::interstitial) + ads.load_count(AdFormat::interstitial); }
    int manager_initialisations() const {
        int n = 0;
        for (const auto& i : ads.initializations()) n += i.with_completion ? 1 : 0;
        return n;
    }
    GameObject* object(std::string_view path) { return engine().find_path(path); }
};

}  // namespace ts::test
