#pragma once
// How the local simulated advert network behaves, and its command-line
// options. Kept apart from the network so the command line needs no engine.

#include <cstdint>
#include <string>
#include <string_view>

namespace ts {

enum class AdFill { always, never, fraction };

struct AdNetworkSettings {
    // Whether the advert server answers at all (the device's own internet
    // connection is checked as well).
    bool reachable = true;
    AdFill fill = AdFill::always;
    double fill_fraction = 1.0;     // with AdFill::fraction: share of loads that get an advert
    std::uint64_t seed = 1;         // makes the fraction reproducible
    double latency_seconds = 0.5;   // real time from a load request to its answer

    // A shown full-screen advert: an overlay that runs this long, with a
    // close button that appears after `close_button_seconds`.
    double interstitial_seconds = 5.0;
    double rewarded_seconds = 15.0;
    double close_button_seconds = 3.0;
    // Headless runs have no one to press the close button: the overlay
    // closes by itself at its end. A front end with a close button turns it off.
    bool closes_by_itself = true;
};

const char* ad_fill_name(AdFill f);  // "always", "never", "fraction"

// Command line. `name` is the option as typed ("--ads-fill"), `value` the
// next argument. On failure `error` gets one line naming option and value and
// `s` is left as it was.
bool is_ads_option(std::string_view name);
bool parse_ads_option(std::string_view name, std::string_view value, AdNetworkSettings& s, std::string& error);
const char* ads_options_usage();

}  // namespace ts
