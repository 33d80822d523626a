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

void RewardVideoCheck::SocialBtn_Click() {
    if (GameObject* p = SocialPanel.get()) p->set_active(true);
}

void RewardVideoCheck::SocialBtn_Back_Click() {
    if (GameObject* p = SocialPanel.get()) p->set_active(false);
}

void RewardVideoCheck::describe(Describe<RewardVideoCheck>& d) {
    d.field("CashText", &RewardVideoCheck::CashText)
        .field("VideoNotAvailbleMSG", &RewardVideoCheck::VideoNotAvailbleMSG)
        .field("InternetMsg", &RewardVideoCheck::InternetMsg)
        .field("SocialPanel", &RewardVideoCheck::SocialPanel)
        .method("RewardedAdShow", &RewardVideoCheck::RewardedAdShow)
        .method("SocialBtn_Click", &RewardVideoCheck::SocialBtn_Click)
        .method("SocialBtn_Back_Click", &RewardVideoCheck::SocialBtn_Back_Click);
}

}  // namespace ts
