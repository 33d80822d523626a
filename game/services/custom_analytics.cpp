/*
 * Sends named events only while the stored VexnorDB flag is 0; AnalyticsInitial refreshes that
 * flag from the SDK's dependency check, and until its answer arrives events go by the value
 * already stored.
 */
#include "game/services/custom_analytics.hpp"

#include <algorithm>
#include <stdexcept>

#include "game/progress/save_game.hpp"
#include "platform/analytics/analytics.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

Analytics& analytics_of(Engine& engine) {
    Analytics* a = engine.service<Analytics>();
    // Thrown inside eventMessage, this ends as a log line rather than reaching the caller.
    if (!a) throw std::runtime_error("no analytics service is installed");
    return *a;
}

}  // namespace

int CustomAnalytics::ConsentValue = -1;

void CustomAnalytics::eventMessage(Engine& engine, std::string eventName) {
    try {
        // For example, "Level 3 Start" is sent as "Level_3_Start".
        std::replace(eventName.begin(), eventName.end(), ' ', '_');
        if (SaveGame::of(engine).get_int(keys::VexnorDB) != 0) return;
        analytics_of(engine).log_event(eventName);
    } catch (const std::exception& e) {
        engine.log().write(std::string("Analytics: Error in Analytics: ") + e.what());
    }
}

int CustomAnalytics::getConsentValue(Engine& engine) {
    // The start value -1 also passes this test, so the first call reads the store.
    if (ConsentValue <= 1) ConsentValue = SaveGame::of(engine).get_int(keys::ConsentValue);
    return ConsentValue;
}

void AnalyticsInitial::start() {
    Engine& e = engine();
    // The answer arrives on the main thread, where the store may be written.
    analytics_of(e).check_and_fix_dependencies_async([&e](DependencyStatus status) {
        SaveGame::of(e).set_int(keys::VexnorDB, status == DependencyStatus::available ? 0 : 1);
    });
}

}  // namespace ts
