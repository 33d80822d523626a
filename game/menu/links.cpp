/*
 * Connects menu buttons to outside addresses and handles a few checks of the device. A button
 * handler passes a setting name to open, which finds the address through link_setting and hands it
 * to the device; the settings file is read once per path. PrivacyPolicy shows its dialogue at the
 * start until acceptance is stored. PlayservicesChecker asks the Java bridge about one package and
 * stores the answer, and QualityCheck removes its own object for one memory class.
 */
#include "game/menu/links.hpp"

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "game/menu/menu_device.hpp"
#include "game/progress/save_game.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/optional.hpp"

namespace ts {

namespace {

// `read` means that reading was tried, not that it worked. std::less<> lets the map be searched
// with a string_view without building a string first.
struct LinkFile {
    bool read = false;
    std::map<std::string, std::string, std::less<>> links;
};

// One read per content folder; the settings do not change while the game runs.
LinkFile& link_file(Engine& engine) {
    // Entries of a std::map stay where they are when others are added, so the returned reference
    // remains valid.
    static std::map<std::string, LinkFile> files;
    const std::filesystem::path path = engine.content_dir() / "settings" / "links.json";
    LinkFile& f = files[path.string()];
    if (f.read) return f;
    // Set before the attempt, so a missing or broken file is tried and logged only once per path.
    f.read = true;
    std::ifstream in(path);
    // The last argument turns off exceptions: bad JSON comes back as a discarded value, which the
    // next check catches.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!in || j.is_discarded() || !j.is_object()) {
        engine.log().write("links: " + path.string() + " is missing or not a JSON object; no outside addresses");
        return f;
    }
    // Values that are not strings are skipped, so link_setting later reports their names as
    // unknown.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_string()) f.links[it.key()] = it.value().get<std::string>();
    return f;
}

void open(Engine& e, std::string_view setting) { menu::device(e).open_url(link_setting(e, setting)); }

// Android opens `android`, iPhone the empty address, anything else nothing.
void open_on_phones(Engine& e, std::string_view android) {
    // The platform is checked before the lookup, so on other platforms a press neither reads the
    // settings nor logs a missing name.
    Device& d = menu::device(e);
    if (d.platform() == PlatformKind::android) open(e, android);
    else if (d.platform() == PlatformKind::ios) d.open_url("");
}

}  // namespace

std::string link_setting(Engine& engine, std::string_view name) {
    LinkFile& f = link_file(engine);
    auto it = f.links.find(name);
    if (it != f.links.end()) return it->second;
    // Logged on each request for an unknown name, unlike the file's own message, which comes once.
    engine.log().write("links: no address named " + std::string(name));
    return {};
}

// --- PrivacyPolicy ----------------------------------------------------------

void PrivacyPolicy::start() { show(privacyPolicyDialogue, !SaveGame::of(engine()).policy_accepted()); }

// Storing the acceptance is what keeps start from showing the dialogue again on later runs.
void PrivacyPolicy::AgreeBtnClicked() {
    show(privacyPolicyDialogue, false);
    SaveGame::of(engine()).accept_policy();
}

// Reading the policy is not accepting it: the dialogue stays up and nothing is stored.
void PrivacyPolicy::ShowPrivacyClicked() { open(engine(), "privacy_policy"); }

void PrivacyPolicy::describe(Describe<PrivacyPolicy>& d) {
    d.field("privacyPolicyDialogue", &PrivacyPolicy::privacyPolicyDialogue)
        .method("AgreeBtnClicked", &PrivacyPolicy::AgreeBtnClicked)
        .method("ShowPrivacyClicked", &PrivacyPolicy::ShowPrivacyClicked);
}

// --- SocialScripttt ---------------------------------------------------------

void SocialScripttt::FBLikeBtn_Click() { open(engine(), "studio_social_page"); }
void SocialScripttt::WebsiteBtn_Click() { open(engine(), "studio_website"); }
void SocialScripttt::PrivacyPolicyBtn_Click() { open(engine(), "privacy_policy"); }
void SocialScripttt::InstagramBtn_Click() { menu::device(engine()).open_url(""); }
void SocialScripttt::TwitterBtn_Click() { menu::device(engine()).open_url(""); }
void SocialScripttt::LinkedInBtn_Click() { menu::device(engine()).open_url(""); }
void SocialScripttt::MoreGamesBtn_Click() { open_on_phones(engine(), "developer_page_android"); }
void SocialScripttt::RateUsBtn_Click() { open_on_phones(engine(), "rate_store_page_android"); }

void SocialScripttt::describe(Describe<SocialScripttt>& d) {
    d.method("FBLikeBtn_Click", &SocialScripttt::FBLikeBtn_Click)
        .method("WebsiteBtn_Click", &SocialScripttt::WebsiteBtn_Click)
        .method("PrivacyPolicyBtn_Click", &SocialScripttt::PrivacyPolicyBtn_Click)
        .method("InstagramBtn_Click", &SocialScripttt::InstagramBtn_Click)
        .method("TwitterBtn_Click", &SocialScripttt::TwitterBtn_Click)
        .method("LinkedInBtn_Click", &SocialScripttt::LinkedInBtn_Click)
        .method("MoreGamesBtn_Click", &SocialScripttt::MoreGamesBtn_Click)
        .method("RateUsBtn_Click", &SocialScripttt::RateUsBtn_Click);
}

// --- CrossPromoBtnScript ----------------------------------------------------

void CrossPromoBtnScript::Game_1_Btn_Click() { open_on_phones(engine(), "cross_promo_game_1_android"); }
void CrossPromoBtnScript::Game_2_Btn_Click() { open_on_phones(engine(), "cross_promo_game_2_android"); }
void CrossPromoBtnScript::Game_3_Btn_Click() {
    // Unlike the first two games, this one looks up no setting and treats both phone platforms
    // alike.
    Device& d = menu::device(engine());
    if (d.platform() == PlatformKind::android || d.platform() == PlatformKind::ios) d.open_url("");
}

void CrossPromoBtnScript::describe(Describe<CrossPromoBtnScript>& d) {
    d.method("Game_1_Btn_Click", &CrossPromoBtnScript::Game_1_Btn_Click)
        .method("Game_2_Btn_Click", &CrossPromoBtnScript::Game_2_Btn_Click)
        .method("Game_3_Btn_Click", &CrossPromoBtnScript::Game_3_Btn_Click);
}

// --- PlayservicesChecker ----------------------------------------------------

void PlayservicesChecker::awake() {
    // Without the Java bridge (any platform but Android) the check fails
    // before it asks, and the key is left as it is.
    if (!menu::device(engine()).java_bridge().available()) return;
    const bool installed = IsAppInstalled("com.android.vending");
    serviceavlbl = installed;
    // The stored number is the reverse of the field: 0 when the package is installed, 1 when it is
    // not.
    SaveGame::of(engine()).set_int(keys::PServicesDB, installed ? 0 : 1);
}

// No answer from the bridge counts as not installed, so awake then stores 1.
bool PlayservicesChecker::IsAppInstalled(const std::string& bundleID) {
    std::optional<bool> launchable = menu::device(engine()).java_bridge().is_package_installed(bundleID);
    return launchable.value_or(false);
}

// IsAppInstalled is not bound here; awake calls it directly.
void PlayservicesChecker::describe(Describe<PlayservicesChecker>& d) {
    d.field("serviceavlbl", &PlayservicesChecker::serviceavlbl);
}

// --- QualityCheck -----------------------------------------------------------

void QualityCheck::describe(Describe<QualityCheck>&) {}

// Checked each time the object is enabled, not just once. Memory class 1 destroys the whole
// object, with every other behaviour on it.
void QualityCheck::on_enable() {
    if (SaveGame::of(engine()).memory_class() == 1) engine().destroy(&game_object());
}

}  // namespace ts
