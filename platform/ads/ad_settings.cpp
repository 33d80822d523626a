/*
 * Turns command-line text into AdNetworkSettings. A caller asks is_ads_option() whether a name
 * belongs here, then passes name and value to parse_ads_option(), which parses strictly and writes
 * to the settings once the value has passed its checks. Failures return false with one line of
 * text in `error`.
 */
#include "platform/ads/ad_settings.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace ts {

namespace {

constexpr std::string_view option_names[] = {"--ads-reachable", "--ads-fill", "--ads-latency", "--ads-seed"};

// Returns false so that a caller can set the message and leave in one return statement.
bool fail(std::string& error, std::string_view name, std::string_view value, std::string_view expected) {
    error = std::string(name) + ": expected " + std::string(expected) + ", got '" + std::string(value) + "'";
    return false;
}

// A plain decimal number: digits with at most one point, no sign, exponent,
// spaces, "inf" or "nan". strtod alone would take all of those.
std::optional<double> parse_decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int points = 0;
    int digits = 0;
    for (char c : text) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') ++digits;
        else return std::nullopt;
    }
    // "5.", ".5" and "5" all pass; "." has no digit and "1.2.3" has two points.
    if (points > 1 || digits == 0) return std::nullopt;
    const std::string s(text);
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The loop above puts no limit on length, so a long run of digits can still overflow a double;
    // strtod reports that through errno, which is why it is zeroed first.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> parse_whole(std::string_view text) {
    // UINT64_MAX has 20 digits, so longer text is refused, even when it is only padded with
    // leading zeros.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, as unsigned overflow would wrap silently. With v =
        // 1844674407370955161 a next digit 5 gives exactly UINT64_MAX and passes; a 6 lowers the
        // limit to ...160 and is refused.
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

}  // namespace

const char* ad_fill_name(AdFill f) {
    switch (f) {
        case AdFill::always: return "always";
        case AdFill::never: return "never";
        case AdFill::fraction: return "fraction";
    }
    return "always";
}

bool is_ads_option(std::string_view name) {
    return std::find(std::begin(option_names), std::end(option_names), name) != std::end(option_names);
}

bool parse_ads_option(std::string_view name, std::string_view value, AdNetworkSettings& s, std::string& error) {
    if (name == "--ads-reachable") {
        if (value == "yes") s.reachable = true;
        else if (value == "no") s.reachable = false;
        else return fail(error, name, value, "yes or no");
        return true;
    }
    if (name == "--ads-fill") {
        if (value == "always") {
            s.fill = AdFill::always;
            // The fraction is kept in step with the named mode, so no share from an earlier option
            // lingers.
            s.fill_fraction = 1.0;
            return true;
        }
        if (value == "never") {
            s.fill = AdFill::never;
            s.fill_fraction = 0.0;
            return true;
        }
        const auto f = parse_decimal(value);
        // parse_decimal takes no sign, so the upper bound is the only range check needed. A number
        // stays AdFill::fraction even at 0 or 1.
        if (!f || *f > 1.0) return fail(error, name, value, "always, never or a fraction from 0 to 1");
        s.fill = AdFill::fraction;
        s.fill_fraction = *f;
        return true;
    }
    if (name == "--ads-latency") {
        const auto v = parse_decimal(value);
        if (!v || *v > 3600.0) return fail(error, name, value, "seconds from 0 to 3600, like 0.5");
        s.latency_seconds = *v;
        return true;
    }
    if (name == "--ads-seed") {
        const auto v = parse_whole(value);
        if (!v) return fail(error, name, value, "a whole number from 0 up");
        s.seed = *v;
        return true;
    }
    error = "unknown advert option " + std::string(name) + " (value '" + std::string(value) + "')";
    return false;
}

const char* ads_options_usage() {
    return "  --ads-reachable yes|no            whether the advert network answers (default yes)\n"
           "  --ads-fill always|never|FRACTION  share of advert loads that get an advert (default always)\n"
           "  --ads-latency SECONDS             time an advert load takes (default 0.5)\n"
           "  --ads-seed N                      seed of the fill fraction's draws (default 1)\n";
}

}  // namespace ts
