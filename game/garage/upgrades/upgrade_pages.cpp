/*
 * Runs four upgrade pages from one template. A stage button only previews: it sets the page's
 * counter and redraws bars and buttons, and buying or installing later acts on that counter.
 * SaveGame holds what is owned and installed, and the handlers ask it again on each use, so
 * besides its widgets a page keeps just the chosen stage and its value. Stage buttons count from
 * 1, while the counter, the save and the tables count from 0. After a write the buttons change at
 * once and a delayed refresh redraws the bars.
 */
#include "game/garage/upgrades/upgrade_pages.hpp"

#include <cmath>

#include "game/garage/upgrades/purchase.hpp"
#include "game/garage/upgrades/screen_widgets.hpp"
#include "game/garage/upgrades/shown_car.hpp"
#include "game/garage/upgrades/twelve_buttons.hpp"
#include "platform/engine/describe.hpp"

namespace ts {

namespace upgrades {

namespace {
// Single-precision on purpose: the bars and the store hold floats.
constexpr float stage_values[stage_count] = {0.10f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f,
                                             0.35f, 0.40f, 0.42f, 0.44f, 0.46f, 0.48f};
}  // namespace

// Relies on stage_index admitting only 0..11; a larger index let through would read past the
// table.
float stage_value(int k) { return keys::stage_index.contains(k) ? stage_values[k] : 0.0f; }

float bar_value(int k) {
    if (!keys::stage_index.contains(k)) return 0.0f;
    // Doubling starts at index 1, so indexes 0 and 1 share the stage value 0.10 but fill the bars
    // to 0.10 and 0.20. The last stage reaches 0.96, just under 1.
    return k == 0 ? stage_values[0] : 2 * stage_values[k];
}

int stage_price(int k) { return keys::stage_index.contains(k) ? 500 * k : 0; }

std::string price_text(int k) { return k >= 1 && k < stage_count ? std::to_string(stage_price(k)) : std::string(); }

// A fill of 0.84 reads "8.40" for engine and brake, "840.00mph" for exhaust and "8mph" for air
// intake.
std::string value_text(keys::UpgradeKind kind, float fill) {
    switch (kind) {
        case keys::UpgradeKind::Engine:
        case keys::UpgradeKind::Brake:
            return garage::fixed(static_cast<double>(fill * 10), 2);
        case keys::UpgradeKind::Exhaust:
            return garage::fixed(static_cast<double>(fill * 1000), 2) + "mph";
        case keys::UpgradeKind::AirIntake:
            // Rounded to the nearest whole number, halves away from zero.
            return std::to_string(static_cast<long>(std::lround(fill * 10))) + "mph";
    }
    return {};
}

}  // namespace upgrades

namespace {
constexpr Color pure_red{1, 0, 0, 1};
constexpr Color pure_green{0, 1, 0, 1};
}  // namespace

// Gives -1 when no car can be read, so the handlers test the result against car_index before using
// it.
template <class Self>
int UpgradePage<Self>::car() {
    return garage::shown_car(MenuScScript);
}

// This is on the bar scale, as write_stage stored it, so it compares with twice a stage value and
// not with the stage value itself.
template <class Self>
float UpgradePage<Self>::installed_value(int c) {
    return SaveGame::of(engine()).installed_value(Self::kind, c);
}

template <class Self>
int UpgradePage<Self>::installed_index(int c) {
    return SaveGame::of(engine()).installed_stage(Self::kind, c);
}

template <class Self>
bool UpgradePage<Self>::owned(int c, int k) {
    return SaveGame::of(engine()).stage_owned(Self::kind, c, k);
}

template <class Self>
void UpgradePage<Self>::show_markers(int installed) {
    // Hiding all of them first leaves at most one marker lit, even when the index turns out to
    // have none.
    for (auto& m : Installed) garage::show(m, false);
    // A damaged store may hold any index; only a real stage has a marker.
    if (installed >= 0 && installed < static_cast<int>(Installed.size()) && keys::stage_index.contains(installed))
        garage::show(Installed[static_cast<size_t>(installed)], true);
}

// The number is the value handed in, not the gap between two bars: picking index 4 with index 2
// installed writes "(+ 0.25)" in green.
template <class Self>
void UpgradePage<Self>::difference(bool up, float v) {
    if (Text* t = AccelerationUpgradeText.get()) {
        t->color = up ? pure_green : pure_red;
        t->text = std::string(up ? "(+ " : "(- ") + garage::fixed(static_cast<double>(v), 2) + ")";
    }
}

// The text follows the main bar's fill, so handlers that change the bar need not write it
// themselves.
template <class Self>
void UpgradePage<Self>::update() {
    if (!AccelerationText.get()) return;
    garage::set_text(AccelerationText, upgrades::value_text(Self::kind, garage::fill_of(AccelerationBar)));
}

template <class Self>
void UpgradePage<Self>::open_page() {
    // This still uses the old counter; select_stage below then moves the counter to the installed
    // stage and redraws. If the installed index is no real stage, the page stops with these
    // refreshed bars and no marker.
    refresh();
    const int c = car();
    if (!keys::car_index.contains(c)) return;
    const int installed = installed_index(c);
    show_markers(installed);
    if (keys::stage_index.contains(installed)) select_stage(installed + 1);
}

// The main bar follows the stage in the counter and the loss bar the installed one, so during a
// preview the two can differ.
template <class Self>
void UpgradePage<Self>::refresh() {
    const int c = car();
    if (!keys::car_index.contains(c)) return;
    garage::set_fill(AccelerationBar, SaveGame::of(engine()).stage_value(Self::kind, c, counter()));
    garage::set_fill(AccelerationDowngradeBar, installed_value(c));
}

// Previews stage button n without writing to the save. The stock stage, a bought stage and one not
// bought yet are handled in turn, each case setting the bars, the difference text and which of the
// three buttons shows.
template <class Self>
void UpgradePage<Self>::select_stage(int n) {
    const int c = car();
    if (!keys::car_index.contains(c) || n < 1 || n > upgrades::stage_count) return;
    const int k = n - 1;
    const float cur = installed_value(c);
    const int installed = installed_index(c);
    // The stock stage is not for sale, so this case hides the purchase button and needs no
    // ownership test.
    if (k == 0) {
        const float v = upgrade_val() = upgrades::stage_value(0);
        counter() = 0;
        garage::set_fill(AccelerationUpgradeBar, 0);
        // The limit is 0.20: with index 1 installed (0.20) no loss is shown, while index 2 (0.30)
        // gives "(- 0.10)".
        if (cur > 2 * v) {
            difference(false, v);
        } else {
            garage::set_text(AccelerationUpgradeText, "");
        }
        garage::set_fill(AccelerationBar, upgrades::bar_value(0));
        garage::set_fill(AccelerationDowngradeBar, cur);
        const bool here = installed == 0;
        if (here) garage::set_text(AccelerationUpgradeText, "");
        // InstalledBtn offers the install and AlReady_InstalledBtn marks a stage that is on the
        // car, so only one of them is switched on.
        garage::show(InstalledBtn, !here);
        garage::show(AlReady_InstalledBtn, here);
        garage::show(PurchaseBtn, false);
        return;
    }
    // Set for stages not yet bought too, because buy learns from the counter which stage to sell.
    counter() = k;
    const float v = upgrade_val() = upgrades::stage_value(k);
    const float b = 2 * v;
    if (owned(c, k)) {
        // Both sides are on the doubled scale. With index 4 installed (0.50), picking a bought
        // index 2 (0.30) drops the main bar to that stage's saved value and keeps the loss bar at
        // 0.50.
        if (cur > b) {
            difference(false, v);
            garage::set_fill(AccelerationUpgradeBar, 0);
            garage::set_fill(AccelerationBar, SaveGame::of(engine()).stage_value(Self::kind, c, k));
            garage::set_fill(AccelerationDowngradeBar, cur);
        } else {
            difference(true, v);
            garage::set_fill(AccelerationUpgradeBar, b);
            garage::set_fill(AccelerationDowngradeBar, cur);
            garage::set_fill(AccelerationBar, cur);
        }
        const bool here = installed == k;
        // An equal value has gone through the gain branch, so the "(+" text written there is
        // cleared for the installed stage itself.
        if (here) garage::set_text(AccelerationUpgradeText, "");
        garage::show(InstalledBtn, !here);
        garage::show(AlReady_InstalledBtn, here);
        garage::show(PurchaseBtn, false);
        return;
    }
    if (cur > b) {
        garage::set_fill(AccelerationBar, b);
        garage::set_fill(AccelerationUpgradeBar, b);
        difference(false, v);
    } else {
        garage::set_fill(AccelerationUpgradeBar, b);
        difference(true, v);
    }
    if (installed != k) {
        garage::set_text(self().*Self::price_field, upgrades::price_text(k));
        garage::show(InstalledBtn, false);
        garage::show(AlReady_InstalledBtn, false);
        garage::show(PurchaseBtn, true);
    } else {
        // An installed stage without an ownership record gets the install button instead of a
        // price; install accepts it through its installed_index test.
        garage::show(InstalledBtn, true);
        garage::show(AlReady_InstalledBtn, false);
        garage::show(PurchaseBtn, false);
    }
}

// The same b goes to the main bar and into the save, so the screen matches the store before the
// delayed refresh runs.
template <class Self>
void UpgradePage<Self>::write_stage(int c, int k, float b) {
    garage::set_fill(AccelerationUpgradeBar, 0);
    garage::set_fill(AccelerationBar, b);
    SaveGame::of(engine()).install_stage(Self::kind, c, k, b);
}

template <class Self>
void UpgradePage<Self>::buy() {
    const int c = car();
    const int k = counter();
    // Index 0 is refused because the stock stage has no price; it goes back on the car through
    // install.
    if (!keys::car_index.contains(c) || k < 1 || k >= upgrades::stage_count) return;
    // A stage the car already has is installed, not paid for again.
    if (owned(c, k)) {
        install();
        return;
    }
    SaveGame save = SaveGame::of(engine());
    const int price = upgrades::stage_price(k);
    // The coin test comes before the first write, so a refusal leaves both stage and coins as they
    // were. Index 3, for example, costs 1500 and is saved with a bar value of 0.40.
    if (!garage::can_pay(save, price, NotEnoughCoinsMsg)) return;
    write_stage(c, k, upgrades::bar_value(k));
    garage::take(save, price, ScoreText);
    installed_now(k);
}

template <class Self>
void UpgradePage<Self>::install() {
    const int c = car();
    const int k = counter();
    if (!keys::car_index.contains(c) || !keys::stage_index.contains(k)) return;
    // Installing is free, so only the stock stage, a bought one or the one
    // already on the car may be installed.
    if (k != 0 && !owned(c, k) && installed_index(c) != k) return;
    write_stage(c, k, upgrades::bar_value(k));
    installed_now(k);
}

template <class Self>
void UpgradePage<Self>::installed_now(int k) {
    show_markers(k);
    // describe_page publishes the refresh handler under this same constant, so the delayed call
    // and the published name must not drift apart.
    invoke(Self::refresh_name, 0.1f);
    garage::show(InstalledBtn, false);
    garage::show(AlReady_InstalledBtn, true);
    garage::show(PurchaseBtn, false);
    garage::set_text(AccelerationUpgradeText, "");
}

// Drops a preview: open_page selects the installed stage again, so a stage the player merely
// looked at is not what a later buy acts on.
template <class Self>
void UpgradePage<Self>::back() {
    const int c = car();
    if (keys::car_index.contains(c) && !owned(c, counter())) refresh();
    open_page();
}

// Publishes the names that are the same on the four pages. BuyBtn_Click is declared by the page
// classes and not by this template, so a new page must declare its own.
template <class Self>
void UpgradePage<Self>::describe_common(Describe<Self>& d) {
    d.field("MenuScScript", &Self::MenuScScript)
        .field("ScoreText", &Self::ScoreText)
        .field("AccelerationBar", &Self::AccelerationBar)
        .field("AccelerationUpgradeBar", &Self::AccelerationUpgradeBar)
        .field("AccelerationDowngradeBar", &Self::AccelerationDowngradeBar)
        .field("AccelerationUpgradeText", &Self::AccelerationUpgradeText)
        .field("AccelerationText", &Self::AccelerationText)
        .field("Installed", &Self::Installed)
        .field("NotEnoughCoinsMsg", &Self::NotEnoughCoinsMsg)
        .field("PurchaseBtn", &Self::PurchaseBtn)
        .field("InstalledBtn", &Self::InstalledBtn)
        .field("AlReady_InstalledBtn", &Self::AlReady_InstalledBtn)
        .method("BuyBtn_Click", &Self::BuyBtn_Click);
}

namespace {

// A page's own names all follow from its part ("Engine", "Brake", ...):
// its counter, value and price-text fields, its handlers and the twelve
// stage buttons PART"UpgradeBtnClick_1" .. PART"UpgradeBtnClick_12".
template <class Self>
void describe_page(Describe<Self>& d, const std::string& part, void (Self::*open)(), void (Self::*set_default)(),
                   void (Self::*back)(), void (Self::*install)()) {
    // For "Brake" these become "BrakeCounter", "BrakeUpgradeVal" and "Brake_PurchaseText", the
    // same as the member names.
    d.field(part + "Counter", Self::counter_field)
        .field(part + "UpgradeVal", Self::value_field)
        .field(part + "_PurchaseText", Self::price_field)
        .method(part + "Btn_Click", open)
        .method(Self::refresh_name, set_default)
        .method(part + "BackBtn_Click", back)
        .method(part + "InstallBtn_Click", install);
    // The stage number arrives as a type, so each button gets its own stage_click instance:
    // "EngineUpgradeBtnClick_3" calls select_stage(3), which picks index 2.
    garage::describe_twelve_buttons(d, part + "UpgradeBtnClick_", [](auto stage) {
        return &Self::template stage_click<decltype(stage)::value>;
    });
}

}  // namespace

void UpgradeCarScript::describe(Describe<UpgradeCarScript>& d) {
    using P = UpgradeCarScript;
    describe_common(d);
    // The handlers go in the order open, refresh, back, install. They share one pointer type, so
    // the compiler does not notice a swapped pair.
    describe_page(d, "Engine", &P::EngineBtn_Click, &P::SetDefaultEngine, &P::EngineBackBtn_Click,
                  &P::EngineInstallBtn_Click);
}

void BrakeUpgradeCarScript::describe(Describe<BrakeUpgradeCarScript>& d) {
    using P = BrakeUpgradeCarScript;
    describe_common(d);
    describe_page(d, "Brake", &P::BrakeBtn_Click, &P::SetDefaultBrake, &P::BrakeBackBtn_Click,
                  &P::BrakeInstallBtn_Click);
}

void ExhaustUpgradeCarScript::describe(Describe<ExhaustUpgradeCarScript>& d) {
    using P = ExhaustUpgradeCarScript;
    describe_common(d);
    describe_page(d, "Exhaust", &P::ExhaustBtn_Click, &P::SetDefaultExhaust, &P::ExhaustBackBtn_Click,
                  &P::ExhaustInstallBtn_Click);
}

void AirIntakeUpgradeCarScript::describe(Describe<AirIntakeUpgradeCarScript>& d) {
    using P = AirIntakeUpgradeCarScript;
    describe_common(d);
    describe_page(d, "AirIntake", &P::AirIntakeBtn_Click, &P::SetDefaultAirIntake, &P::AirIntakeBackBtn_Click,
                  &P::AirIntakeInstallBtn_Click);
}

// The template's larger members are defined in this source file only, so each page has to be
// instantiated here, after those definitions, for other sources to link against them.
template class UpgradePage<UpgradeCarScript>;
template class UpgradePage<BrakeUpgradeCarScript>;
template class UpgradePage<ExhaustUpgradeCarScript>;
template class UpgradePage<AirIntakeUpgradeCarScript>;

// A new page needs an entry here as well as its instantiation above.
void register_upgrade_types(Registry& registry) {
    registry.add<UpgradeCarScript>("UpgradeCarScript");
    registry.add<BrakeUpgradeCarScript>("BrakeUpgradeCarScript");
    registry.add<ExhaustUpgradeCarScript>("ExhaustUpgradeCarScript");
    registry.add<AirIntakeUpgradeCarScript>("AirIntakeUpgradeCarScript");
}

}  // namespace ts
