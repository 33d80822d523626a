/*
 * Answers the buttons for rewarded videos, the social panel and the new-car message, and holds the
 * message objects that the advert manager switches on and the coin text it fills. A press for a
 * video goes to the manager found at start, which shows an advert or reports that none is ready.
 * Opening and accepting the new-car message each ask first_affordable_car afresh, with -1 meaning
 * no car.
 */
#include "game/services/reward_video_check.hpp"

#include "game/garage/upgrades/purchase.hpp"
#include "game/garage/upgrades/screen_widgets.hpp"
#include "game/services/service_lookup.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

void RewardVideoCheck::start() { AdsCallerManagerScriptt = engine().find_object_of_type<AdsCallerManager>(); }

void RewardVideoCheck::RewardedAdShow() {
    if (device_of(engine()).internet_reachable()) {
        // Without a living manager the press does nothing, not even show a message.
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

void RewardVideoCheck::UnlockNewCarInformMsg_Click() {
    // With no affordable car this call passes false, so the message does not open.
    garage::show(NewCarUnlockMSG, garage::first_affordable_car(SaveGame::of(engine())) != -1);
}

void RewardVideoCheck::UnlockNewCarInformMsg_Cross_Click() { garage::show(NewCarUnlockMSG, false); }

void RewardVideoCheck::UnlockNewCarInformMsg_ClickBtn() {
    const int car = garage::first_affordable_car(SaveGame::of(engine()));
    if (car != -1)
        if (GameObject* menu = MenuScriptScript.get())
            for (const auto& c : menu->components()) {
                // The menu's type is not named here: the first component with a CarCounter field
                // that accepts the number as text gets it, so car 3 is passed as "3" and the
                // search stops.
                const TypeInfo* t = c->type_info();
                const FieldInfo* f = t ? t->find_field("CarCounter") : nullptr;
                if (f && f->from_text && f->from_text(*c, std::to_string(car))) break;
            }
    // Closed even when no car was affordable or no component took the number.
    garage::show(NewCarUnlockMSG, false);
}

void RewardVideoCheck::describe(Describe<RewardVideoCheck>& d) {
    d.field("CashText", &RewardVideoCheck::CashText)
        .field("VideoNotAvailbleMSG", &RewardVideoCheck::VideoNotAvailbleMSG)
        .field("InternetMsg", &RewardVideoCheck::InternetMsg)
        .field("VideoLoadingMSG", &RewardVideoCheck::VideoLoadingMSG)
        .field("SocialPanel", &RewardVideoCheck::SocialPanel)
        .field("NewCarUnlockMSG", &RewardVideoCheck::NewCarUnlockMSG)
        .field("MenuScriptScript", &RewardVideoCheck::MenuScriptScript)
        .method("UnlockNewCarInformMsg_Click", &RewardVideoCheck::UnlockNewCarInformMsg_Click)
        .method("UnlockNewCarInformMsg_Cross_Click", &RewardVideoCheck::UnlockNewCarInformMsg_Cross_Click)
        .method("UnlockNewCarInformMsg_ClickBtn", &RewardVideoCheck::UnlockNewCarInformMsg_ClickBtn)
        .method("RewardedAdShow", &RewardVideoCheck::RewardedAdShow)
        .method("SocialBtn_Click", &RewardVideoCheck::SocialBtn_Click)
        .method("SocialBtn_Back_Click", &RewardVideoCheck::SocialBtn_Back_Click);
}

}  // namespace ts
