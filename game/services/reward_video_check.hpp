#pragma once
// The menu's watch-video button and the objects the advert manager uses
// there: the coin text it refreshes after a reward and the message it shows
// when no video is ready.

#include "game/services/ads_caller_manager.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class RewardVideoCheck : public Behaviour {
public:
    Ref<Text> CashText;
    Ref<GameObject> VideoNotAvailbleMSG;
    Ref<GameObject> InternetMsg;
    Ref<GameObject> VideoLoadingMSG;  // a video is being fetched: try again in a moment
    Ref<AdsCallerManager> AdsCallerManagerScriptt;  // found when the component starts
    Ref<GameObject> SocialPanel;                     // the menu's panel of social buttons
    // The new-car prompt.
    Ref<GameObject> NewCarUnlockMSG;
    Ref<GameObject> MenuScriptScript;  // the menu controller; its published CarCounter is moved

    void start() override;

    // The watch-video button: without internet only the message shows.
    void RewardedAdShow();
    void SocialBtn_Click();
    void SocialBtn_Back_Click();
    void UnlockNewCarInformMsg_Click();
    void UnlockNewCarInformMsg_Cross_Click();
    // Moves the garage to the first car the coins now buy; never gives a car away.
    void UnlockNewCarInformMsg_ClickBtn();

    static void describe(Describe<RewardVideoCheck>& d);
};

}  // namespace ts
