#pragma once
// Named analytics events of level play, and the start-up check that decides
// whether they are sent at all.

#include <string>

#include "platform/engine/game_object.hpp"

namespace ts {

class CustomAnalytics {
public:
    // The consent value read from the store; -1 until first read in a run.
    static int ConsentValue;

    // Sends one event without parameters, spaces turned into "_", unless the
    // last check said analytics cannot run here. Never throws: a failure
    // becomes one log line and the caller goes on.
    static void eventMessage(Engine& engine, std::string eventName);
    // Values of 2 and more stay cached for the run; 0 and 1 are read again.
    static int getConsentValue(Engine& engine);
};

// Checks on its first frame whether analytics can work on this device and
// keeps the answer in the store, where every later event looks it up.
class AnalyticsInitial : public Behaviour {
public:
    void start() override;
};

}  // namespace ts
