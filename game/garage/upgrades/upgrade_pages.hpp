#pragma once
// The four upgrade pages of the garage (engine, brake, exhaust, air intake):
// one machine that keeps the books of twelve stages per car and kind. The
// pages only write the installed stage and bar values; the car set-up
// applier turns the installed stages into the car's stats in play.

#include <string>
#include <vector>

#include "game/progress/keys.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

namespace upgrades {

inline constexpr int stage_count = 12;

// Stage index 0..11: the value shown in the difference text.
float stage_value(int k);
// What the bars show and the store keeps: twice the stage value, except the
// stock stage, which keeps its own 0.1.
float bar_value(int k);
// Coins for stage index k: 500 per step above the stock stage (0 for stage 1).
int stage_price(int k);
// The price text on the purchase button: "500" .. "5500"; "" for stage 1.
std::string price_text(int k);
// The value text each page writes for a main-bar fill.
std::string value_text(keys::UpgradeKind kind, float fill);

}  // namespace upgrades

// The machine the four pages share. `Self` names the page's own counter,
// value and purchase-text fields and its published refresh name.
template <class Self>
class UpgradePage : public Behaviour {
public:
    Ref<GameObject> MenuScScript;  // the menu controller, for CarCounter
    Ref<Text> ScoreText;
    Ref<Image> AccelerationBar;           // main bar
    Ref<Image> AccelerationUpgradeBar;    // gain bar
    Ref<Image> AccelerationDowngradeBar;  // loss bar
    Ref<Text> AccelerationUpgradeText;    // difference text
    Ref<Text> AccelerationText;           // value text
    std::vector<Ref<GameObject>> Installed;  // one marker per stage index
    Ref<GameObject> NotEnoughCoinsMsg;
    Ref<GameObject> PurchaseBtn;
    Ref<GameObject> InstalledBtn;
    Ref<GameObject> AlReady_InstalledBtn;

    void start() override { open_page(); }
    void update() override;

    // The handlers; the pages publish them under their own names.
    void open_page();
    void refresh();
    void select_stage(int n);  // stage button 1..12
    void buy();
    void install();
    void back();

    template <int N>
    void stage_click() {
        select_stage(N);
    }

protected:
    static void describe_common(Describe<Self>& d);

private:
    Self& self() { return static_cast<Self&>(*this); }
    int& counter() { return self().*Self::counter_field; }
    float& upgrade_val() { return self().*Self::value_field; }
    int car();
    float installed_value(int c);
    int installed_index(int c);
    bool owned(int c, int k);
    void show_markers(int installed);
    void difference(bool up, float v);
    void write_stage(int c, int k, float b);
    void installed_now(int k);  // the page after a buy or an install of stage index k
};

class UpgradeCarScript : public UpgradePage<UpgradeCarScript> {
public:
    static constexpr keys::UpgradeKind kind = keys::UpgradeKind::Engine;
    static constexpr const char* refresh_name = "SetDefaultEngine";
    int EngineCounter = 0;
    float EngineUpgradeVal = 0;
    Ref<Text> Engine_PurchaseText;
    static constexpr auto counter_field = &UpgradeCarScript::EngineCounter;
    static constexpr auto value_field = &UpgradeCarScript::EngineUpgradeVal;
    static constexpr auto price_field = &UpgradeCarScript::Engine_PurchaseText;

    void EngineBtn_Click() { open_page(); }
    void SetDefaultEngine() { refresh(); }
    void EngineBackBtn_Click() { back(); }
    void EngineInstallBtn_Click() { install(); }
    void BuyBtn_Click() { buy(); }

    static void describe(Describe<UpgradeCarScript>& d);
};

class BrakeUpgradeCarScript : public UpgradePage<BrakeUpgradeCarScript> {
public:
    static constexpr keys::UpgradeKind kind = keys::UpgradeKind::Brake;
    static constexpr const char* refresh_name = "SetDefaultBrake";
    int BrakeCounter = 0;
    float BrakeUpgradeVal = 0;
    Ref<Text> Brake_PurchaseText;
    static constexpr auto counter_field = &BrakeUpgradeCarScript::BrakeCounter;
    static constexpr auto value_field = &BrakeUpgradeCarScript::BrakeUpgradeVal;
    static constexpr auto price_field = &BrakeUpgradeCarScript::Brake_PurchaseText;

    void BrakeBtn_Click() { open_page(); }
    void SetDefaultBrake() { refresh(); }
    void BrakeBackBtn_Click() { back(); }
    void BrakeInstallBtn_Click() { install(); }
    void BuyBtn_Click() { buy(); }

    static void describe(Describe<BrakeUpgradeCarScript>& d);
};

class ExhaustUpgradeCarScript : public UpgradePage<ExhaustUpgradeCarScript> {
public:
    static constexpr keys::UpgradeKind kind = keys::UpgradeKind::Exhaust;
    static constexpr const char* refresh_name = "SetDefaultExhaust";
    int ExhaustCounter = 0;
    float ExhaustUpgradeVal = 0;
    Ref<Text> Exhaust_PurchaseText;
    static constexpr auto counter_field = &ExhaustUpgradeCarScript::ExhaustCounter;
    static constexpr auto value_field = &ExhaustUpgradeCarScript::ExhaustUpgradeVal;
    static constexpr auto price_field = &ExhaustUpgradeCarScript::Exhaust_PurchaseText;

    void ExhaustBtn_Click() { open_page(); }
    void SetDefaultExhaust() { refresh(); }
    void ExhaustBackBtn_Click() { back(); }
    void ExhaustInstallBtn_Click() { install(); }
    void BuyBtn_Click() { buy(); }

    static void describe(Describe<ExhaustUpgradeCarScript>& d);
};

class AirIntakeUpgradeCarScript : public UpgradePage<AirIntakeUpgradeCarScript> {
public:
    static constexpr keys::UpgradeKind kind = keys::UpgradeKind::AirIntake;
    static constexpr const char* refresh_name = "SetDefaultAirIntake";
    int AirIntakeCounter = 0;
    float AirIntakeUpgradeVal = 0;
    Ref<Text> AirIntake_PurchaseText;
    static constexpr auto counter_field = &AirIntakeUpgradeCarScript::AirIntakeCounter;
    static constexpr auto value_field = &AirIntakeUpgradeCarScript::AirIntakeUpgradeVal;
    static constexpr auto price_field = &AirIntakeUpgradeCarScript::AirIntake_PurchaseText;

    void AirIntakeBtn_Click() { open_page(); }
    void SetDefaultAirIntake() { refresh(); }
    void AirIntakeBackBtn_Click() { back(); }
    void AirIntakeInstallBtn_Click() { install(); }
    void BuyBtn_Click() { buy(); }

    static void describe(Describe<AirIntakeUpgradeCarScript>& d);
};

void register_upgrade_types(Registry& registry);

}  // namespace ts
