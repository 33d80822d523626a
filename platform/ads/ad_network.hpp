#pragma once
// The advertising SDK layer, served by a local simulated advert network.
//
// The game sees what a mobile advertising SDK offers: initialisation,
// banners, interstitials and rewarded interstitials with their events, and a
// request builder. Every answer (a load's result, an advert opening or
// closing, a reward) comes later, from the network's per-frame update on the
// main thread, never from inside the call that asked for it.
//
// Loads take `latency_seconds` of real time and fail when the network or the
// device's internet is unreachable or when the fill says no. A shown
// full-screen advert is an overlay: it runs for its length, shows its close
// button after a few seconds, pays a rewarded advert's reward only when it
// was watched to the end, and (headless) closes by itself at its end. A front
// end draws `overlay()` and the banners of `banners_on_screen()`, and passes
// on presses with `close_overlay()`, `click_overlay()` and `click_banner()`.
//
// The engine owns the network as a service and calls it as a system (see
// install_ads()); it does not touch the engine when destroyed. Advert handles
// may outlive the network: their calls then do nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_request.hpp"
#include "platform/ads/ad_settings.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/engine/system.hpp"

namespace ts {

class AdNetwork;

namespace detail {
struct AdCore;
}

enum class AdFormat { banner, interstitial, rewarded_interstitial };
const char* ad_format_name(AdFormat f);  // "banner", "interstitial", "rewarded_interstitial"

// Banner sizes in pixels.
struct AdSize {
    int width = 0;
    int height = 0;
    static constexpr AdSize banner() { return {320, 50}; }
    static constexpr AdSize medium_rectangle() { return {300, 250}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { top, bottom, top_left, top_right, bottom_left, bottom_right, center };

// A banner's place on the screen in pixels, origin at the bottom left (the
// space of UiRect and the pointer).
struct AdFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const AdFrame&) const = default;
};
AdFrame banner_frame(AdSize size, AdPosition position, int screen_width, int screen_height);

struct AdValue {
    long long value_micros = 0;
    std::string currency_code;
};

// What an event carries: the message of a failure, the value of a paid event.
struct AdEventArgs {
    std::string message;
    AdValue value;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

class AdObject;
using AdEventHandler = std::function<void(AdObject& sender, const AdEventArgs& args)>;

// An event of an advert: any number of handlers, called in subscription order.
class AdEvent {
public:
    void subscribe(AdEventHandler handler) { handlers_.push_back(std::move(handler)); }
    size_t subscriber_count() const { return handlers_.size(); }
    void raise(AdObject& sender, const AdEventArgs& args = {}) const;

private:
    std::vector<AdEventHandler> handlers_;
};

enum class AdLoadState { none, loading, loaded, failed };

// What banners, interstitials and rewarded interstitials share.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    AdFormat format() const { return format_; }
    const std::string& unit_id() const { return unit_id_; }
    AdLoadState load_state() const { return state_; }
    bool destroyed() const { return destroyed_; }
    // The message of the last failed load.
    const std::string& last_error() const { return last_error_; }

    // Ends the advert: a load in flight is dropped, a banner leaves the
    // screen, no more events arrive.
    void destroy();

protected:
    struct Key {};  // only the network makes adverts
    AdObject(std::weak_ptr<detail::AdCore> core, AdFormat format, std::string unit_id);
    // A new load replaces one still in flight.
    void start_load(const AdRequest& request);
    virtual void loaded() = 0;
    virtual void failed_to_load(const std::string& message) = 0;

    std::shared_ptr<detail::AdCore> core() const { return core_.lock(); }

private:
    friend class AdNetwork;
    friend struct detail::AdCore;
    std::weak_ptr<detail::AdCore> core_;
    AdFormat format_;
    std::string unit_id_;
    AdLoadState state_ = AdLoadState::none;
    std::uint64_t load_ticket_ = 0;
    bool destroyed_ = false;
    std::string last_error_;
};

class BannerView : public AdObject {
public:
    BannerView(Key, std::weak_ptr<detail::AdCore> core, std::string unit_id, AdSize size, AdPosition position)
        : AdObject(std::move(core), AdFormat::banner, std::move(unit_id)), size_(size), position_(position) {}

    AdEvent on_ad_loaded;
    AdEvent on_ad_failed_to_load;  // args.message: why
    AdEvent on_ad_opening;
    AdEvent on_ad_closed;
    AdEvent on_ad_leaving_application;

    void load_ad(const AdRequest& request) { start_load(request); }
    // A banner is shown when it loads unless it was hidden.
    void show() { hidden_ = false; }
    void hide() { hidden_ = true; }

    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool hidden() const { return hidden_; }
    bool on_screen() const { return load_state() == AdLoadState::loaded && !hidden_ && !destroyed(); }
    AdFrame frame(int screen_width, int screen_height) const {
        return banner_frame(size_, position_, screen_width, screen_height);
    }

private:
    void loaded() override { on_ad_loaded.raise(*this); }
    void failed_to_load(const std::string& message) override { on_ad_failed_to_load.raise(*this, {message, {}}); }
    AdSize size_;
    AdPosition position_;
    bool hidden_ = false;
};

class InterstitialAd : public AdObject {
public:
    InterstitialAd(Key, std::weak_ptr<detail::AdCore> core, std::string unit_id)
        : AdObject(std::move(core), AdFormat::interstitial, std::move(unit_id)) {}

    AdEvent on_ad_loaded;
    AdEvent on_ad_failed_to_load;  // args.message: why
    AdEvent on_ad_opening;
    AdEvent on_ad_closed;
    AdEvent on_ad_leaving_application;

    void load_ad(const AdRequest& request) { start_load(request); }
    // Loaded and not shown yet: each interstitial shows once.
    bool is_loaded() const { return load_state() == AdLoadState::loaded && !shown_ && !destroyed(); }
    // Opens the overlay when loaded and no other full-screen advert shows;
    // otherwise does nothing.
    void show();

private:
    void loaded() override { on_ad_loaded.raise(*this); }
    void failed_to_load(const std::string& message) override { on_ad_failed_to_load.raise(*this, {message, {}}); }
    bool shown_ = false;
};

class RewardedInterstitialAd : public AdObject {
public:
    // The loaded advert, or nothing and the error text.
    using LoadCallback = std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, std::optional<std::string> error)>;
    using RewardCallback = std::function<void(const AdReward& reward)>;

    RewardedInterstitialAd(Key, std::weak_ptr<detail::AdCore> core, std::string unit_id)
        : AdObject(std::move(core), AdFormat::rewarded_interstitial, std::move(unit_id)) {}

    // Loads a rewarded interstitial; `done` is called once, on a later update.
    static void load(AdNetwork& network, std::string unit_id, const AdRequest& request, LoadCallback done);

    AdEvent on_ad_failed_to_present;  // args.message: why
    AdEvent on_ad_did_present;
    AdEvent on_ad_did_dismiss;
    AdEvent on_paid_event;  // args.value: what the impression earned

    // Opens the overlay; `on_user_earned_reward` runs when it was watched to
    // the end. An advert shows once: a second show fails to present, as does
    // a show while another full-screen advert is up.
    void show(RewardCallback on_user_earned_reward);
    bool shown() const { return shown_; }

private:
    void loaded() override;
    void failed_to_load(const std::string& message) override;
    LoadCallback done_;
    bool shown_ = false;
};

struct AdInitStatus {
    bool ready = true;
};

// What the network was asked, for tests and the scenario runner.
struct AdInitRecord {
    std::string app_id;  // empty for the form with a completion callback
    bool with_completion = false;
};
struct AdLoadRecord {
    AdFormat format;
    std::string unit_id;
    AdRequest request;
    std::string error;  // empty: an advert was delivered (or will be)
};
struct AdShowRecord {
    AdFormat format;
    std::string unit_id;
};

// The full-screen advert on screen now.
struct AdOverlay {
    AdFormat format = AdFormat::interstitial;
    std::string unit_id;
    double length_seconds = 0;
    double elapsed_seconds = 0;
    bool close_button_visible = false;
    bool reward_earned = false;  // rewarded adverts: watched to the end
    double remaining_seconds() const { return elapsed_seconds < length_seconds ? length_seconds - elapsed_seconds : 0; }
};

class AdNetwork : public System {
public:
    explicit AdNetwork(Engine& engine, AdNetworkSettings settings = {});
    ~AdNetwork() override;
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // Changes apply to later loads and shows.
    AdNetworkSettings& settings();
    const AdNetworkSettings& settings() const;

    // SDK initialisation, with a completion (called on a later update) or
    // with an application id. Loads work without it, as they load lazily.
    void initialize(std::function<void(const AdInitStatus&)> on_complete);
    void initialize(const std::string& app_id);
    bool initialized() const;
    const std::vector<AdInitRecord>& initializations() const;

    std::shared_ptr<BannerView> create_banner(std::string unit_id, AdSize size, AdPosition position);
    std::shared_ptr<InterstitialAd> create_interstitial(std::string unit_id);

    const std::vector<AdLoadRecord>& loads() const;
    int load_count(AdFormat format) const;
    const std::vector<AdShowRecord>& shows() const;

    // The front end's view of the screen.
    std::optional<AdOverlay> overlay() const;
    // The overlay's close button; false (and nothing happens) while it is hidden.
    bool close_overlay();
    // A press on the advert itself: the user leaves the application.
    bool click_overlay();
    std::vector<std::shared_ptr<const BannerView>> banners_on_screen() const;
    bool click_banner(BannerView& banner);

    // Moves the network's clock on: due answers arrive, the overlay runs.
    void update(double real_seconds);
    void on_input() override;

private:
    friend class RewardedInterstitialAd;
    Engine& engine_;
    std::shared_ptr<detail::AdCore> core_;
};

// Creates the network as the engine's service and system; it lasts as long
// as the engine.
AdNetwork& install_ads(Engine& engine, AdNetworkSettings settings = {});

}  // namespace ts
