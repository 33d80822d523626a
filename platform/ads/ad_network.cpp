/*
 * Simulates an advert server and the full-screen adverts it delivers. One AdCore holds the clock,
 * the queue of answers, the request logs and at most one overlay; the network owns it, and adverts
 * reach it through weak pointers. Loads and clicks only queue a task, while a show fills the
 * overlay slot or, for a rewarded advert, may queue its failure. Each update moves the clock, runs
 * the tasks that are due and lastly advances the overlay, so an advert shown from its own load
 * handler is presented in that same update.
 */
#include "platform/ads/ad_network.hpp"

#include <algorithm>
#include <random>

#include "platform/device/device.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

// Frame times are sums of 1/60ths: a length of 5 s must end on frame 300.
constexpr double time_epsilon = 1e-6;

const char* const error_network = "Network error: the advert server cannot be reached.";
const char* const error_no_fill = "No fill: the advert server had no advert for this request.";
const char* const error_no_unit = "Invalid request: the ad unit id is empty.";
const char* const error_already_shown = "The advert was already shown.";
const char* const error_destroyed = "The advert was destroyed.";
const char* const error_overlay_busy = "Another full-screen advert is showing.";

}  // namespace

const char* ad_format_name(AdFormat f) {
    switch (f) {
        case AdFormat::banner: return "banner";
        case AdFormat::interstitial: return "interstitial";
        case AdFormat::rewarded_interstitial: return "rewarded_interstitial";
    }
    return "banner";
}

AdFrame banner_frame(AdSize size, AdPosition position, int screen_width, int screen_height) {
    AdFrame f;
    f.width = size.width;
    f.height = size.height;
    // On a 1280x720 screen a 320x50 banner gets centre_x 480 and top 670: y grows upwards, so the
    // top edge has the larger y.
    const int centre_x = (screen_width - size.width) / 2;
    const int centre_y = (screen_height - size.height) / 2;
    const int top = screen_height - size.height;
    const int right = screen_width - size.width;
    switch (position) {
        case AdPosition::top: f.x = centre_x; f.y = top; break;
        case AdPosition::bottom: f.x = centre_x; f.y = 0; break;
        case AdPosition::top_left: f.x = 0; f.y = top; break;
        case AdPosition::top_right: f.x = right; f.y = top; break;
        case AdPosition::bottom_left: f.x = 0; f.y = 0; break;
        case AdPosition::bottom_right: f.x = right; f.y = 0; break;
        case AdPosition::center: f.x = centre_x; f.y = centre_y; break;
    }
    return f;
}

void AdEvent::raise(AdObject& sender, const AdEventArgs& args) const {
    // A handler may subscribe more handlers; they hear the next raise.
    const std::vector<AdEventHandler> handlers = handlers_;
    // Calling an empty std::function throws, so empty handlers are passed over.
    for (const auto& h : handlers)
        if (h) h(sender, args);
}

// --- the network's state, shared with the advert handles ---------------------

namespace detail {

struct AdCore {
    struct Task {
        // A point on the `now` clock, not a delay.
        double due;
        // Breaks ties between tasks due at the same time: the one scheduled first runs first.
        std::uint64_t seq;
        std::function<void()> run;
    };
    struct Overlay {
        // A strong reference: the advert stays alive while it is on screen even if the game drops
        // its handle.
        std::shared_ptr<AdObject> ad;
        AdOverlay view;
        RewardedInterstitialAd::RewardCallback reward;
        bool presented = false;
        bool close_requested = false;
        // Lets run_overlay() tell after a callback whether this same overlay is still up.
        std::uint64_t id = 0;
    };

    // The generator must read the seed from the member, since `s` has been moved from by then;
    // this relies on `settings` being declared before `rng`. Changing the seed later does not
    // reseed it.
    explicit AdCore(AdNetworkSettings s) : settings(std::move(s)), rng(settings.seed) {}

    AdNetworkSettings settings;
    std::function<bool()> internet;
    std::mt19937_64 rng;
    double now = 0;
    std::uint64_t next_seq = 1;
    std::uint64_t next_ticket = 1;
    std::vector<Task> tasks;
    bool initialized = false;
    std::vector<AdInitRecord> inits;
    std::vector<AdLoadRecord> loads;
    std::vector<AdShowRecord> shows;
    // Weak, so a banner goes away when its last outside holder lets go of it.
    std::vector<std::weak_ptr<BannerView>> banners;
    std::optional<Overlay> overlay;
    std::uint64_t next_overlay_id = 1;

    // Negative delays count as zero. Even a zero delay waits for a later update, because update()
    // takes out its due tasks before it runs the first one.
    void schedule(double delay, std::function<void()> fn) {
        tasks.push_back({now + std::max(0.0, delay), next_seq++, std::move(fn)});
    }

    // Decided when the request is made, so a seeded fill draws in request order.
    std::string outcome(const std::string& unit_id) {
        // An empty result means the load will succeed. The checks run in this order, so a load
        // without a unit id or a connection uses up no random draw.
        if (unit_id.empty()) return error_no_unit;
        if (!settings.reachable || (internet && !internet())) return error_network;
        switch (settings.fill) {
            case AdFill::always: return {};
            case AdFill::never: return error_no_fill;
            case AdFill::fraction: {
                // Draws lie in [0, 1), so a fraction of 1 fills every load and 0 fills none; with
                // 0.25, a draw of 0.1 gets an advert and 0.25 does not.
                std::uniform_real_distribution<double> draw(0.0, 1.0);
                return draw(rng) < settings.fill_fraction ? std::string() : std::string(error_no_fill);
            }
        }
        return {};
    }

    // `keep` holds an advert that nobody else holds yet (a rewarded load).
    void load(AdObject& ad, const AdRequest& request, std::shared_ptr<AdObject> keep) {
        std::string error = outcome(ad.unit_id());
        // Logged at request time with the result already decided, before the advert itself hears
        // of it.
        loads.push_back({ad.format(), ad.unit_id(), request, error});
        const std::uint64_t ticket = next_ticket++;
        ad.state_ = AdLoadState::loading;
        ad.load_ticket_ = ticket;
        // The task holds the advert weakly, so dropping the last handle cancels the answer unless
        // `keep` holds it too. That strong reference makes no cycle, as adverts point back to the
        // core weakly.
        std::weak_ptr<AdObject> weak = ad.shared_from_this();
        schedule(settings.latency_seconds, [weak, keep = std::move(keep), ticket, error = std::move(error)] {
            const std::shared_ptr<AdObject> a = weak.lock();
            // A newer load has replaced the ticket and destroy() has zeroed it, so only the latest
            // request is answered. With loads 4 and 5 in flight, the answer to 4 is ignored.
            if (!a || a->destroyed_ || a->load_ticket_ != ticket) return;
            if (error.empty()) {
                a->state_ = AdLoadState::loaded;
                a->last_error_.clear();
                a->loaded();
            } else {
                a->state_ = AdLoadState::failed;
                a->last_error_ = error;
                a->failed_to_load(error);
            }
        });
    }

    // Callers make sure that the overlay slot is free. The length is copied here, so a later
    // settings change does not alter a running advert's length; the opening events wait for
    // run_overlay().
    void open(std::shared_ptr<AdObject> ad, double length, RewardedInterstitialAd::RewardCallback reward) {
        Overlay o;
        o.view.format = ad->format();
        o.view.unit_id = ad->unit_id();
        o.view.length_seconds = std::max(0.0, length);
        o.reward = std::move(reward);
        o.id = next_overlay_id++;
        shows.push_back({ad->format(), ad->unit_id()});
        // Moved last, because the lines above still read through `ad`.
        o.ad = std::move(ad);
        overlay = std::move(o);
    }

    static void raise(AdObject& ad, const AdEvent& event, const AdEventArgs& args = {}) {
        // Checked for each event, so a handler that destroys the advert stops the events that
        // would follow.
        if (!ad.destroyed()) event.raise(ad, args);
    }

    void presented(AdObject& ad) {
        if (auto* i = dynamic_cast<InterstitialAd*>(&ad)) {
            raise(*i, i->on_ad_opening);
        } else if (auto* r = dynamic_cast<RewardedInterstitialAd*>(&ad)) {
            raise(*r, r->on_ad_did_present);
            // The value is in millionths of the currency unit: 1000 is 0.001 USD.
            raise(*r, r->on_paid_event, {{}, {1000, "USD"}});
        }
    }

    void closed(AdObject& ad) {
        if (auto* i = dynamic_cast<InterstitialAd*>(&ad)) raise(*i, i->on_ad_closed);
        else if (auto* r = dynamic_cast<RewardedInterstitialAd*>(&ad)) raise(*r, r->on_ad_did_dismiss);
    }

    void run_overlay(double dt) {
        if (!overlay) return;
        const std::uint64_t id = overlay->id;
        auto same = [&] { return overlay && overlay->id == id; };
        // The first pass only presents the advert and leaves the elapsed time at 0; time counts
        // from the next update on.
        if (!overlay->presented) {
            overlay->presented = true;
            const std::shared_ptr<AdObject> ad = overlay->ad;
            presented(*ad);
            // A handler can call update() itself and so close this overlay; going on would then
            // touch an empty or different one.
            if (!same()) return;
        } else {
            overlay->view.elapsed_seconds += dt;
        }
        AdOverlay& v = overlay->view;
        const bool at_end = v.elapsed_seconds + time_epsilon >= v.length_seconds;
        if (v.format == AdFormat::rewarded_interstitial && at_end && !v.reward_earned) {
            // Set before the callback, so the reward is granted at most once. Closing a 15 s
            // advert at 3 s never gets here and earns nothing.
            v.reward_earned = true;
            if (auto reward = overlay->reward) {
                const std::shared_ptr<AdObject> keep = overlay->ad;
                if (!keep->destroyed()) reward(AdReward{"Reward", 1});
                if (!same()) return;
            }
        }
        // An advert shorter than the button delay still gets its button at its end.
        overlay->view.close_button_visible =
            at_end || overlay->view.elapsed_seconds + time_epsilon >= settings.close_button_seconds;
        if (overlay->close_requested || (settings.closes_by_itself && at_end)) {
            // The slot is emptied before the closing event so that a handler can show the next
            // advert at once. The local pointer keeps this one alive until its handlers are done.
            const std::shared_ptr<AdObject> ad = std::move(overlay->ad);
            overlay.reset();
            closed(*ad);
        }
    }

    void update(double dt) {
        now += dt;
        // Answers that come due while these run wait for the next update.
        std::vector<Task> due;
        // Due tasks are moved out first because running one may add to `tasks`, which would
        // invalidate the iterator.
        for (auto it = tasks.begin(); it != tasks.end();) {
            if (it->due <= now + time_epsilon) {
                due.push_back(std::move(*it));
                it = tasks.erase(it);
            } else {
                ++it;
            }
        }
        // The queue is in request order, which differs from due order once delays differ. Sequence
        // numbers are unique, so the order is fully determined.
        std::sort(due.begin(), due.end(),
                  [](const Task& a, const Task& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
        for (auto& t : due) t.run();
        run_overlay(dt);
    }
};

}  // namespace detail

// --- adverts -------------------------------------------------------------------

AdObject::AdObject(std::weak_ptr<detail::AdCore> core, AdFormat format, std::string unit_id)
    : core_(std::move(core)), format_(format), unit_id_(std::move(unit_id)) {}

// Does nothing after destroy() or once the network is gone. No `keep` is passed: the caller must
// hold its handle until the answer comes.
void AdObject::start_load(const AdRequest& request) {
    const auto c = core();
    if (!c || destroyed_) return;
    c->load(*this, request, nullptr);
}

void AdObject::destroy() {
    destroyed_ = true;
    // Tickets start at 1, so 0 matches no load in flight. An overlay already open runs on to its
    // close, but without events or reward.
    load_ticket_ = 0;
}

void InterstitialAd::show() {
    const auto c = core();
    if (!c || !is_loaded() || c->overlay) return;
    shown_ = true;
    c->open(shared_from_this(), c->settings.interstitial_seconds, {});
}

void RewardedInterstitialAd::load(AdNetwork& network, std::string unit_id, const AdRequest& request, LoadCallback done) {
    auto ad = std::make_shared<RewardedInterstitialAd>(Key{}, network.core_, std::move(unit_id));
    ad->done_ = std::move(done);
    // Nobody else holds the new advert yet, so it is passed as its own `keep`; otherwise it would
    // die when this function returns and `done` would never run.
    network.core_->load(*ad, request, ad);
}

void RewardedInterstitialAd::loaded() {
    // The callback is taken out and the member cleared before the call, so it runs once and what
    // it captured is released afterwards. A moved-from std::function is not guaranteed to be
    // empty, hence the explicit null.
    LoadCallback done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::static_pointer_cast<RewardedInterstitialAd>(shared_from_this()), std::nullopt);
}

void RewardedInterstitialAd::failed_to_load(const std::string& message) {
    LoadCallback done = std::move(done_);
    done_ = nullptr;
    if (done) done(nullptr, message);
}

// No check for a finished load is needed, since load() hands the advert out only after it
// succeeded. A refusal because another overlay is up leaves `shown_` unset, so the advert can be
// tried again later.
void RewardedInterstitialAd::show(RewardCallback on_user_earned_reward) {
    const auto c = core();
    if (!c) return;
    const char* error = destroyed() ? error_destroyed
                        : shown_    ? error_already_shown
                        : c->overlay ? error_overlay_busy
                                     : nullptr;
    if (error) {
        std::weak_ptr<AdObject> weak = shared_from_this();
        c->schedule(0, [weak, message = std::string(error)] {
            if (auto a = weak.lock()) {
                auto& r = static_cast<RewardedInterstitialAd&>(*a);
                detail::AdCore::raise(r, r.on_ad_failed_to_present, {message, {}});
            }
        });
        return;
    }
    shown_ = true;
    c->open(shared_from_this(), c->settings.rewarded_seconds, std::move(on_user_earned_reward));
}

// --- the network -------------------------------------------------------------------

AdNetwork::AdNetwork(Engine& engine, AdNetworkSettings settings)
    : engine_(engine), core_(std::make_shared<detail::AdCore>(std::move(settings))) {
    // Asked anew at each load request rather than cached. An engine without a Device service
    // counts as online.
    core_->internet = [&engine] {
        const Device* d = engine.service<Device>();
        return !d || d->internet_reachable();
    };
}

AdNetwork::~AdNetwork() = default;

AdNetworkSettings& AdNetwork::settings() { return core_->settings; }
const AdNetworkSettings& AdNetwork::settings() const { return core_->settings; }

void AdNetwork::initialize(std::function<void(const AdInitStatus&)> on_complete) {
    // Set at once; only the completion callback waits for a later update.
    core_->initialized = true;
    core_->inits.push_back({{}, true});
    if (on_complete) core_->schedule(0, [done = std::move(on_complete)] { done(AdInitStatus{}); });
}

void AdNetwork::initialize(const std::string& app_id) {
    core_->initialized = true;
    core_->inits.push_back({app_id, false});
}

bool AdNetwork::initialized() const { return core_->initialized; }
const std::vector<AdInitRecord>& AdNetwork::initializations() const { return core_->inits; }

std::shared_ptr<BannerView> AdNetwork::create_banner(std::string unit_id, AdSize size, AdPosition position) {
    auto b = std::make_shared<BannerView>(AdObject::Key{}, core_, std::move(unit_id), size, position);
    auto& list = core_->banners;
    // Expired entries are dropped here, which keeps the list from growing as banners come and go.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
    list.push_back(b);
    return b;
}

std::shared_ptr<InterstitialAd> AdNetwork::create_interstitial(std::string unit_id) {
    return std::make_shared<InterstitialAd>(AdObject::Key{}, core_, std::move(unit_id));
}

const std::vector<AdLoadRecord>& AdNetwork::loads() const { return core_->loads; }

int AdNetwork::load_count(AdFormat format) const {
    return static_cast<int>(std::count_if(core_->loads.begin(), core_->loads.end(),
                                          [format](const AdLoadRecord& r) { return r.format == format; }));
}

const std::vector<AdShowRecord>& AdNetwork::shows() const { return core_->shows; }

std::optional<AdOverlay> AdNetwork::overlay() const {
    if (!core_->overlay) return std::nullopt;
    return core_->overlay->view;
}

bool AdNetwork::close_overlay() {
    auto& o = core_->overlay;
    if (!o || !o->presented || !o->view.close_button_visible) return false;
    // Only a request: the next run_overlay() closes the advert and raises the closing event.
    o->close_requested = true;
    return true;
}

bool AdNetwork::click_overlay() {
    auto& o = core_->overlay;
    // The format check is also what makes the static_cast in the task valid.
    if (!o || !o->presented || o->view.format != AdFormat::interstitial) return false;
    std::weak_ptr<AdObject> weak = o->ad;
    core_->schedule(0, [weak] {
        if (auto a = weak.lock()) {
            auto& i = static_cast<InterstitialAd&>(*a);
            detail::AdCore::raise(i, i.on_ad_leaving_application);
        }
    });
    return true;
}

// Returns strong references, so the banners stay alive while the caller works with the list.
std::vector<std::shared_ptr<const BannerView>> AdNetwork::banners_on_screen() const {
    std::vector<std::shared_ptr<const BannerView>> out;
    for (const auto& w : core_->banners)
        if (auto b = w.lock(); b && b->on_screen()) out.push_back(std::move(b));
    return out;
}

bool AdNetwork::click_banner(BannerView& banner) {
    if (!banner.on_screen()) return false;
    std::weak_ptr<AdObject> weak = banner.shared_from_this();
    core_->schedule(0, [weak] {
        auto a = weak.lock();
        if (!a) return;
        auto& b = static_cast<BannerView&>(*a);
        detail::AdCore::raise(b, b.on_ad_opening);
        detail::AdCore::raise(b, b.on_ad_leaving_application);
        detail::AdCore::raise(b, b.on_ad_closed);
    });
    return true;
}

void AdNetwork::update(double real_seconds) { core_->update(real_seconds); }

// Loads and overlays are timed in real seconds, so the unscaled frame time drives them.
void AdNetwork::on_input() { update(engine_.time().unscaled_delta_time); }

AdNetwork& install_ads(Engine& engine, AdNetworkSettings settings) {
    AdNetwork& ads = engine.emplace_service<AdNetwork>(engine, std::move(settings));
    // Without this step the engine would not call on_input(), and the network's clock would move
    // only when someone called update() by hand.
    engine.add_system(&ads);
    return ads;
}

}  // namespace ts
