/*
 * Enters the behaviours of the menu headers in the registry, each under a text name. A new
 * behaviour needs its own line here to be found in the registry by name.
 */
#include "game/menu/menu_registration.hpp"

#include "game/menu/daily_reward_check.hpp"
#include "game/menu/language_label.hpp"
#include "game/menu/level_lock_check.hpp"
#include "game/menu/links.hpp"
#include "game/menu/menu_sc.hpp"
#include "game/menu/splash_script.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

// The type and its name are given separately, so renaming a C++ class does not change the
// registered name. Data that uses a name depends on the string staying as it is.
void register_menu_types(Registry& registry) {
    registry.add<SplashScript>("SplashScript");
    registry.add<GmeObjNotDesScriptt>("GmeObjNotDesScriptt");
    registry.add<MenuSc>("MenuSc");
    registry.add<QualityLevelLabel>("QualityLevelLabel");
    registry.add<LevelLockCheck>("LevelLockCheck");
    registry.add<LevelProgressMarks>("LevelProgressMarks");
    registry.add<PauseLevelPanel>("PauseLevelPanel");
    registry.add<DailyRewardCheck>("DailyRewardCheck");
    registry.add<LanguageLabel>("LanguageLabel");
    registry.add<LanguagePhrases>("LanguagePhrases");
    registry.add<OnShowCalls>("OnShowCalls");
    registry.add<PrivacyPolicy>("PrivacyPolicy");
    registry.add<SocialScripttt>("SocialScripttt");
    registry.add<CrossPromoBtnScript>("CrossPromoBtnScript");
    registry.add<PlayservicesChecker>("PlayservicesChecker");
    registry.add<QualityCheck>("QualityCheck");
}

}  // namespace ts
