#include "game/services/reward_video_check.hpp"

#include "game/services/services_common.hpp"

namespace ts {

void RewardVideoCheck::start() { AdsCallerManagerScriptt = engine().find_object_of_type<AdsCallerManager>(); }

void RewardVideoCheck::RewardedAdShow() {
    if (device_of(engine()).internet_reachable()) {
        if (AdsCallerManager* m = AdsCallerManagerScriptt.get()) m->RewardedAdShowMultiple();
    } else if (GameObject* msg = InternetMsg.get()) {
        msg->set_active(true);
    }
}

void RewardVideoCheck::describe(Describe<RewardVideoCheck>& d) {
    d.field("CashText", &RewardVideoCheck::CashText)
        .field("VideoNotAvailbleMSG", &RewardVideoCheck::VideoNotAvailbleMSG)
        .field("InternetMsg", &RewardVideoCheck::InternetMsg)
        .method("RewardedAdShow", &RewardVideoCheck::RewardedAdShow);
}

}  // namespace ts
