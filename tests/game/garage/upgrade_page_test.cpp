// The upgrade pages keep the books of stages per car: what the page shows
// for each stage, what buying and installing write, and what they cost.

#include <gtest/gtest.h>

#include "game/garage/upgrades/upgrade_pages.hpp"
#include "tests/game/garage/garage_fixture.hpp"

namespace ts {
namespace {

using keys::UpgradeKind;

// Drives one upgrade page at a time through its named click handlers and checks the bars, texts,
// buttons and saved values that follow. PageRig builds the widgets, sets the car and the coins,
// and keeps the page inactive until open(), so the tests can first put owned and installed stages
// into the store. A button name counts stages from 1 while the store and the page's counter count
// from 0, so EngineUpgradeBtnClick_3 selects index 2. A stage costs 500 coins times its index.
template <class Page>
struct PageRig : test::Garage {
    Page* page = nullptr;
    Image *main_bar, *gain_bar, *loss_bar;
    Text *diff, *value, *price, *score;
    std::vector<GameObject*> markers;
    GameObject *msg, *purchase, *install, *badge;

    explicit PageRig(int car = 0, int coins = 0) {
        menu->CarCounter = car;
        prefs.set_int(keys::HighScoreDB, coins);
        GameObject* host = object("Page", nullptr, false);
        page = host->add_component<Page>();
        page->MenuScScript = menu_object;
        main_bar = widget<Image>("Main");
        gain_bar = widget<Image>("Gain");
        loss_bar = widget<Image>("Loss");
        diff = widget<Text>("Diff");
        value = widget<Text>("Value");
        price = widget<Text>("Price");
        score = widget<Text>("Score");
        page->AccelerationBar = main_bar;
        page->AccelerationUpgradeBar = gain_bar;
        page->AccelerationDowngradeBar = loss_bar;
        page->AccelerationUpgradeText = diff;
        page->AccelerationText = value;
        page->ScoreText = score;
        page->*Page::price_field = price;
        for (int i = 0; i < 12; ++i) {
            markers.push_back(object("Installed" + std::to_string(i)));
            page->Installed.push_back(markers.back());
        }
        msg = object("NotEnough", nullptr, false);
        purchase = object("Purchase");
        install = object("Install");
        badge = object("Badge");
        page->NotEnoughCoinsMsg = msg;
        page->PurchaseBtn = purchase;
        page->InstalledBtn = install;
        page->AlReady_InstalledBtn = badge;
    }
    void open() {
        page->game_object().set_active(true);
        frames(1);
    }
    // Looks the handler up by name in the page's type info, so a renamed or unregistered handler
    // fails here. The ASSERT leaves only this helper; the test itself goes on with its next line.
    void call(const std::string& method) {
        const MethodInfo* m = page->type_info()->find_method(method);
        ASSERT_TRUE(m) << method;
        m->call(*page, MethodArg{});
    }
    // Returns the index of the one active marker, -1 when none is active and -2 when several are.
    // With markers 0, 1 and 2 active the value goes 0, -2, -2: once two are seen it can't turn
    // back into an index.
    int shown_marker() const {
        int shown = -1;
        for (size_t i = 0; i < markers.size(); ++i)
            if (markers[i]->active_self()) shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown;
    }
    // Owns stage index k for car c and installs it, as a purchase would.
    void own(int c, int k, UpgradeKind p = Page::kind) {
        prefs.set_int(keys::DbCarNo(p, c, k), 1);
        prefs.set_float(keys::DbCarNom(p, c, k), upgrades::bar_value(k));
    }
    // Adds the car's current index and bar value to what own() writes. A second call moves the
    // installed stage but leaves the earlier one owned.
    void installed(int c, int k, UpgradeKind p = Page::kind) {
        own(c, k, p);
        prefs.set_int(keys::CrntCar(p, c), k);
        prefs.set_float(keys::DbCar(p, c), upgrades::bar_value(k));
    }
};

using EnginePage = PageRig<UpgradeCarScript>;

TEST(UpgradePage, FreshStoreOpensOnStockStageInstalled) {
    EnginePage r;
    r.open();
    EXPECT_TRUE(r.badge->active_self());
    EXPECT_FALSE(r.purchase->active_self());
    EXPECT_FALSE(r.install->active_self());
    EXPECT_FLOAT_EQ(r.main_bar->fill_amount, 0.1f);
    EXPECT_EQ(r.shown_marker(), 0);
    r.frames(1);
    EXPECT_EQ(r.value->text, "1.00");
    EXPECT_EQ(r.diff->text, "");
}

TEST(UpgradePage, LowerOwnedStageShowsLossHigherUnownedShowsGainAndPrice) {
    EnginePage r(2);
    r.own(2, 2);
    r.installed(2, 4);
    r.open();
    EXPECT_EQ(r.shown_marker(), 4);

    r.call("EngineUpgradeBtnClick_3");
    // The number is not the gap between the two bars, 0.5 and 0.3. It matches half the selected
    // stage's value, 0.3 / 2 = 0.15, and likewise 0.7 / 2 = 0.35 for stage 7 below.
    EXPECT_EQ(r.diff->text, "(- 0.15)");
    EXPECT_EQ(r.diff->color, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(r.main_bar->fill_amount, 0.3f);
    // On a loss the main bar drops to the selected 0.3 and this bar marks the installed 0.5; on a
    // gain it is the gain bar that shows the selected 0.7.
    EXPECT_FLOAT_EQ(r.loss_bar->fill_amount, 0.5f);
    EXPECT_TRUE(r.install->active_self());
    EXPECT_FALSE(r.purchase->active_self());

    r.call("EngineUpgradeBtnClick_7");
    EXPECT_EQ(r.diff->text, "(+ 0.35)");
    EXPECT_EQ(r.diff->color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(r.gain_bar->fill_amount, 0.7f);
    EXPECT_TRUE(r.purchase->active_self());
    EXPECT_FALSE(r.install->active_self());
    EXPECT_FALSE(r.badge->active_self());
    EXPECT_EQ(r.price->text, "3000");

    r.call("EngineUpgradeBtnClick_12");
    EXPECT_EQ(r.diff->text, "(+ 0.48)");
}

TEST(UpgradePage, StockStageNextToStageTwoOffersInstallWithoutDifference) {
    EnginePage r;
    r.installed(0, 1);
    r.open();
    r.call("EngineUpgradeBtnClick_1");
    // The stock stage enters the comparison as 0.2, though its own bar value is 0.1, so against
    // stage two there is neither a gain nor a loss to show.
    EXPECT_EQ(r.diff->text, "") << "0.2 is not above 0.2";
    // Stage one has no ownership record in this store, yet it is offered for install and not for
    // sale.
    EXPECT_TRUE(r.install->active_self());
    EXPECT_FALSE(r.badge->active_self());

    // The store changes while the page is open, so the next click has to read the installed stage
    // afresh. That is now 0.4, above 0.2, and the loss text appears.
    r.installed(0, 3);
    r.call("EngineUpgradeBtnClick_1");
    EXPECT_EQ(r.diff->text, "(- 0.10)");
}

TEST(UpgradePage, BuyingTakesTheExactPriceAndInstalls) {
    // Prices are tried at the exact amount or one coin below it: stage 12 is index 11 and costs 11
    // * 500 = 5500, so 5500 buys it and 5499 does not.
    const struct {
        int button, coins;
        bool bought;
    } cases[] = {{12, 5500, true}, {12, 5499, false}, {11, 4999, false}, {2, 500, true}, {2, 499, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " with " + std::to_string(c.coins));
        // A new rig starts with an empty store, so a purchase in one case can't satisfy or spoil
        // the next.
        EnginePage r(3, c.coins);
        r.open();
        r.call("EngineUpgradeBtnClick_" + std::to_string(c.button));
        r.call("BuyBtn_Click");
        const int k = c.button - 1;
        if (!c.bought) {
            EXPECT_TRUE(r.msg->active_self());
            EXPECT_EQ(r.coins(), c.coins);
            // Asking for the key and not its value also shows that opening the page and selecting
            // a stage write no default.
            EXPECT_FALSE(r.prefs.has_key(keys::CrntCar(UpgradeKind::Engine, 3)));
            EXPECT_FALSE(r.prefs.has_key(keys::DbCarNo(UpgradeKind::Engine, 3, k)));
            continue;
        }
        EXPECT_FALSE(r.msg->active_self());
        EXPECT_EQ(r.coins(), c.coins - 500 * k);
        EXPECT_EQ(r.score->text, std::to_string(c.coins - 500 * k));
        EXPECT_EQ(r.prefs.get_int(keys::CrntCar(UpgradeKind::Engine, 3)), k);
        EXPECT_EQ(r.prefs.get_int(keys::DbCarNo(UpgradeKind::Engine, 3, k)), 1);
        EXPECT_FLOAT_EQ(r.prefs.get_float(keys::DbCar(UpgradeKind::Engine, 3)), upgrades::bar_value(k));
        EXPECT_FLOAT_EQ(r.prefs.get_float(keys::DbCarNom(UpgradeKind::Engine, 3, k)), upgrades::bar_value(k));
        EXPECT_EQ(r.shown_marker(), k);
        EXPECT_TRUE(r.badge->active_self());
        EXPECT_FALSE(r.purchase->active_self());
        EXPECT_EQ(r.diff->text, "");
        r.run(0.2);
        EXPECT_FLOAT_EQ(r.loss_bar->fill_amount, upgrades::bar_value(k)) << "the refresh 0.1 s later";
    }
}

TEST(UpgradePage, InstallSwitchesOwnedStagesForFreeAndStockStageWritesItsOwnValue) {
    EnginePage r(1, 100);
    r.installed(1, 3);
    r.own(1, 1);
    r.open();
    r.call("EngineUpgradeBtnClick_2");
    r.call("EngineInstallBtn_Click");
    EXPECT_EQ(r.prefs.get_int(keys::CrntCar(UpgradeKind::Engine, 1)), 1);
    EXPECT_EQ(r.coins(), 100);
    r.call("EngineUpgradeBtnClick_1");
    r.call("EngineInstallBtn_Click");
    EXPECT_EQ(r.prefs.get_int(keys::CrntCar(UpgradeKind::Engine, 1)), 0);
    EXPECT_FLOAT_EQ(r.prefs.get_float(keys::DbCar(UpgradeKind::Engine, 1)), 0.1f) << "not doubled";
    // The stock stage had no ownership flag in this store until now; installing it writes one.
    EXPECT_EQ(r.prefs.get_int(keys::DbCarNo(UpgradeKind::Engine, 1, 0)), 1);
    EXPECT_EQ(r.coins(), 100);
}

// The install handler is published, so a call that skips the page's buttons
// must not hand out a stage for nothing; and a stage the car already has is
// never sold twice.
TEST(UpgradePage, InstallRefusesAStageNeverBoughtAndAnOwnedStageIsNotSoldAgain) {
    EnginePage r(4, 10000);
    r.installed(4, 2);
    r.open();
    r.call("EngineUpgradeBtnClick_9");
    r.call("EngineInstallBtn_Click");
    EXPECT_EQ(r.prefs.get_int(keys::CrntCar(UpgradeKind::Engine, 4)), 2) << "stage 9 was never bought";
    EXPECT_FALSE(r.prefs.has_key(keys::DbCarNo(UpgradeKind::Engine, 4, 8)));
    EXPECT_FLOAT_EQ(r.prefs.get_float(keys::DbCar(UpgradeKind::Engine, 4)), upgrades::bar_value(2));
    EXPECT_EQ(r.shown_marker(), 2);

    r.call("EngineUpgradeBtnClick_3");
    r.call("EngineInstallBtn_Click");
    EXPECT_EQ(r.prefs.get_int(keys::CrntCar(UpgradeKind::Engine, 4)), 2) << "the installed stage installs again";

    r.own(4, 5);
    // Stage 6 would cost 2500 and the player has 10000, so the unchanged balance comes from the
    // ownership check and not from a lack of coins.
    r.call("EngineUpgradeBtnClick_6");
    r.call("BuyBtn_Click");
    EXPECT_EQ(r.coins(), 10000) << "owned already";
    EXPECT_EQ(r.prefs.get_int(keys::CrntCar(UpgradeKind::Engine, 4)), 5) << "and installed instead";
    EXPECT_EQ(r.shown_marker(), 5);
}

TEST(UpgradePage, BackFromUnownedStageReturnsToTheInstalledOne) {
    EnginePage r;
    r.installed(0, 4);
    r.open();
    r.call("EngineUpgradeBtnClick_9");
    EXPECT_TRUE(r.purchase->active_self());
    r.call("EngineBackBtn_Click");
    EXPECT_EQ(r.page->EngineCounter, 4);
    EXPECT_TRUE(r.badge->active_self());
    EXPECT_FLOAT_EQ(r.loss_bar->fill_amount, 0.5f);
}

TEST(UpgradePage, PagesArePerCarAndPerKind) {
    PageRig<BrakeUpgradeCarScript> r(2, 5000);
    r.open();
    r.call("BrakeUpgradeBtnClick_4");
    r.call("BuyBtn_Click");
    // The keys are spelled out instead of built with the keys functions, so a change to the stored
    // names, which would cut players off from their saved stages, fails here.
    EXPECT_EQ(r.prefs.get_int("CrntBrakeCar2"), 3);
    EXPECT_EQ(r.prefs.get_int("BrakeDbCar2BrakeNo3"), 1);
    EXPECT_FALSE(r.prefs.has_key("CrntBrakeCar3"));
    EXPECT_FALSE(r.prefs.has_key("CrntEngineCar2"));
    EXPECT_EQ(r.coins(), 3500);
}

TEST(UpgradePage, EachKindWritesItsOwnValueText) {
    {
        PageRig<ExhaustUpgradeCarScript> r;
        r.installed(0, 8);
        r.open();
        r.frames(1);
        EXPECT_EQ(r.value->text, "840.00mph");
    }
    {
        PageRig<AirIntakeUpgradeCarScript> r;
        r.installed(0, 11);
        r.open();
        r.frames(1);
        EXPECT_EQ(r.value->text, "10mph");
    }
}

TEST(UpgradePage, DamagedInstalledIndexSelectsNothing) {
    // Valid indexes run from 0 to 11, one for each marker, so 12 is the first one past the end;
    // the others are negative and far out of range.
    for (int bad : {12, -3, 99}) {
        EnginePage r;
        r.prefs.set_int(keys::CrntCar(UpgradeKind::Engine, 0), bad);
        r.open();
        EXPECT_EQ(r.shown_marker(), -1) << bad;
        // The counter falls back to a usable index, but no marker lights up, so the page does not
        // claim that stage one is installed.
        EXPECT_EQ(r.page->EngineCounter, 0) << bad;
    }
}

}  // namespace
}  // namespace ts
