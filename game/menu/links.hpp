#pragma once
// Consent, outside links and device checks of the menu: the privacy dialog,
// the social and store buttons, cross-promotion, the app store check and the
// removal of heavy objects on small devices.

#include <string>
#include <string_view>

#include "platform/engine/game_object.hpp"

namespace ts {

// An outside address by its setting name, from content/settings/links.json.
// An unknown name, or a missing file, gives "" (which opens nothing) and one
// log line.
std::string link_setting(Engine& engine, std::string_view name);

class PrivacyPolicy : public Behaviour {
public:
    Ref<GameObject> privacyPolicyDialogue;

    void start() override;
    void AgreeBtnClicked();
    void ShowPrivacyClicked();

    static void describe(Describe<PrivacyPolicy>& d);
};

class SocialScripttt : public Behaviour {
public:
    void FBLikeBtn_Click();
    void WebsiteBtn_Click();
    void PrivacyPolicyBtn_Click();
    void InstagramBtn_Click();
    void TwitterBtn_Click();
    void LinkedInBtn_Click();
    void MoreGamesBtn_Click();
    void RateUsBtn_Click();

    static void describe(Describe<SocialScripttt>& d);
};

class CrossPromoBtnScript : public Behaviour {
public:
    void Game_1_Btn_Click();
    void Game_2_Btn_Click();
    void Game_3_Btn_Click();

    static void describe(Describe<CrossPromoBtnScript>& d);
};

class PlayservicesChecker : public Behaviour {
public:
    bool serviceavlbl = false;  // runtime

    void awake() override;
    bool IsAppInstalled(const std::string& bundleID);

    static void describe(Describe<PlayservicesChecker>& d);
};

class QualityCheck : public Behaviour {
public:
    void on_enable() override;
    static void describe(Describe<QualityCheck>& d);
};

}  // namespace ts
