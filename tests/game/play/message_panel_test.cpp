/*
 * Drives a MessagePanel through engine frames and checks which title, reason and button it shows.
 * Load failures come from the engine's list and store notices from the StoreNotices service; the
 * panel picks both up while frames run, and show() puts up a message directly. Close() ends the
 * current message and brings the next waiting notice at once. The place in the queue of notices
 * belongs to the service, so it survives the panel being destroyed with its scene.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/menu/language_label.hpp"
#include "game/play/message_panel.hpp"
#include "game/play/store_notices.hpp"
#include "platform/device/device.hpp"
#include "platform/prefs/pref_store.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

// A message panel as the scenes have it: a hidden card with its texts and
// buttons, driven from an object of its own, over a loading cover.
MessagePanel* add_panel(Engine& e, bool menu_button, GameObject* cover) {
    GameObject* card = e.create_object("MessagePanel");
    // Hidden before its children are added, so nothing on the card has run when the first message
    // comes up; the language test below builds on this.
    card->set_active(false);
    auto text = [&](const char* name) { return e.create_object(name, &card->transform())->add_component<Text>(); };
    // The component sits outside the card, on an object that stays active while the card is
    // hidden, so a frame can still reach it and open the card.
    GameObject* holder = e.create_object("Messages");
    MessagePanel* panel = holder->add_component<MessagePanel>();
    panel->Panel = card;
    panel->Title = text("Title");
    panel->Reason = text("Reason");
    panel->OkBtn = e.create_object("OkBtn", &card->transform());
    // Without a menu button the reference stays empty, and a failed load must then offer OK as the
    // way out.
    if (menu_button) panel->MenuBtn = e.create_object("MenuBtn", &card->transform());
    panel->LoadingPanel = cover;
    return panel;
}

// The order of the members matters: device is a reference into the engine that f creates, so f
// must come first.
struct Panel {
    test::EngineFixture f;
    Device& device = f.engine->emplace_service<Device>();
    MessagePanel* panel = nullptr;
    GameObject* cover = nullptr;

    explicit Panel(bool menu_button) {
        Engine& e = *f.engine;
        cover = e.create_object("Cover");
        panel = add_panel(e, menu_button, cover);
    }
    // An empty reference counts as not shown, so a scene without MenuBtn can be checked by the
    // same line as one that has it.
    bool shown(const Ref<GameObject>& o) const { return o && o->active_self(); }
    std::string in_content(const std::string& rel) const { return (f.content.path() / rel).string(); }
};

TEST(MessagePanel, ShowsAFailedLoadWithTheWayBackTheSceneHas) {
    for (const bool menu_button : {true, false}) {
        SCOPED_TRACE(menu_button ? "gameplay: Menu" : "a scene without one: OK");
        Panel p(menu_button);
        // Puts the busy indicator up, as during a load, so that the test can see the failure
        // message take it down again.
        p.device.start_busy();
        p.f.engine->time().time_scale = 0;  // a stopped game shows it too
        p.f.frames(1);
        EXPECT_FALSE(p.panel->shown()) << "nothing to say yet";

        p.f.engine->report_load_failure({p.in_content("levels/L1.json"), "", "", "holds no LevelScript", ""});
        // A second failure in the same frame: only the first is shown, yet the engine's list must
        // end up empty.
        p.f.engine->report_load_failure({p.in_content("levels/L2.json"), "", "", "cannot be read", ""});
        p.f.frames(1);
        ASSERT_TRUE(p.panel->shown());
        EXPECT_EQ(p.panel->Title->text, "Loading failed");
        EXPECT_EQ(p.panel->Reason->text, "levels/L1.json: (file): holds no LevelScript") << "the first, from the content folder";
        EXPECT_EQ(p.shown(p.panel->MenuBtn), menu_button);
        EXPECT_EQ(p.shown(p.panel->OkBtn), !menu_button);
        EXPECT_TRUE(p.f.engine->load_failures().empty()) << "taken, so the game goes on";
        EXPECT_FALSE(p.device.busy_shown());

        // Closing also hides the cover, which has been active since the scene was built and would
        // otherwise stay over it.
        p.panel->Close();
        EXPECT_FALSE(p.panel->shown());
        EXPECT_FALSE(p.cover->active_self()) << "nothing left covering the scene";
    }
}

TEST(MessagePanel, ShowsAnyMessageAndCutsAReasonTooLongForItsLine) {
    Panel p(true);
    // Two bytes a letter, so a cut at a byte count could split one.
    std::string reason;
    // Each pass adds one two-byte letter in UTF-8, which makes 400 bytes in all and forces a cut.
    for (int i = 0; i < 200; ++i) reason += "\xC3\xA9";
    p.panel->show("Saved game damaged", reason, MessagePanel::Buttons::ok);
    EXPECT_TRUE(p.panel->shown());
    EXPECT_EQ(p.panel->Title->text, "Saved game damaged");
    EXPECT_TRUE(p.shown(p.panel->OkBtn));
    EXPECT_FALSE(p.shown(p.panel->MenuBtn));
    const std::string& shown = p.panel->Reason->text;
    EXPECT_LE(shown.size(), MessagePanel::max_reason + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // Whole letters give an even number of bytes and the three dots make it odd. A letter cut in
    // half would turn the total even.
    EXPECT_EQ(shown.size() % 2, 1u) << "whole letters only, then the dots";

    p.panel->show("Short", "fits", MessagePanel::Buttons::menu);
    EXPECT_EQ(p.panel->Reason->text, "fits");
    EXPECT_TRUE(p.shown(p.panel->MenuBtn));
    EXPECT_FALSE(p.shown(p.panel->OkBtn));
}

// Only the kind and the number of recovered entries vary; the paths and the reason are fixed so
// that the tests can look for them in the shown text.
StoreNotice notice(StoreNotice::Kind kind, int recovered = 0) {
    return {kind, "/d/prefs.sqlite", "/d/prefs.sqlite.damaged-1", "is read-only", recovered, 0, true, {}};
}

// Three notices wait in a fixed order, and only Close() moves on to the next. A failed load may
// cover a notice without using it up, and a new panel in a reloaded scene starts at the one still
// open.
TEST(MessagePanel, ShowsTheStoresNoticesOneAfterTheOtherEachUntilClosed) {
    Panel p(true);
    Engine& e = *p.f.engine;
    StoreNotices& notices = e.emplace_service<StoreNotices>(std::vector<StoreNotice>{
        notice(StoreNotice::Kind::moved_aside), notice(StoreNotice::Kind::recovered, 5),
        notice(StoreNotice::Kind::not_saved)});
    p.f.frames(1);
    ASSERT_TRUE(p.panel->shown()) << "at once, in the scene's first frame";
    EXPECT_EQ(p.panel->Title->text, "Saved game damaged");
    EXPECT_NE(p.panel->Reason->text.find("/d/prefs.sqlite.damaged-1"), std::string::npos) << p.panel->Reason->text;
    EXPECT_TRUE(p.shown(p.panel->OkBtn)) << "a notice is only read: OK, never Menu";
    EXPECT_FALSE(p.shown(p.panel->MenuBtn));
    p.f.frames(3);
    EXPECT_EQ(p.panel->Title->text, "Saved game damaged") << "it waits for the player";

    p.panel->Close();
    EXPECT_TRUE(p.panel->shown()) << "the next one at once, no frame without the panel";
    EXPECT_EQ(p.panel->Title->text, "Saved game recovered");
    EXPECT_EQ(p.panel->Reason->text, "Entries recovered: 5\nNothing was lost.");

    // A failed load takes the panel; the notice it covered comes back after it.
    e.report_load_failure({(p.f.content.path() / "levels/L1.json").string(), "", "", "holds no LevelScript", ""});
    p.f.frames(1);
    EXPECT_EQ(p.panel->Title->text, "Loading failed");
    EXPECT_TRUE(p.shown(p.panel->MenuBtn));
    p.panel->Close();
    EXPECT_EQ(p.panel->Title->text, "Saved game recovered");
    // One notice has been closed; the recovered one is on show but still counts, together with the
    // one after it.
    EXPECT_EQ(notices.left(), 2u);

    // The scene is loaded again: its new panel goes on where the last one stopped.
    GameObject* card = p.panel->Panel.get();
    // Holder and card are separate objects, so each is destroyed by itself. The card was fetched
    // first because the reference to it lives in the panel that goes here.
    e.destroy(&p.panel->game_object());
    e.destroy(card);
    p.f.frames(1);
    // The old panel no longer exists, so the checks from here on go through the new one.
    MessagePanel* again = add_panel(e, true, p.cover);
    p.f.frames(1);
    ASSERT_TRUE(again->shown());
    EXPECT_EQ(again->Title->text, "Saved game recovered") << "not closed yet, so shown again";
    again->Close();
    EXPECT_EQ(again->Title->text, "Progress will not be saved");
    EXPECT_EQ(again->Reason->text,
              "You can play on, but nothing will be saved until this is fixed:\n/d/prefs.sqlite is read-only");
    again->Close();
    EXPECT_FALSE(again->shown());
    EXPECT_EQ(notices.left(), 0u);
    // The queue is used up, so even a fresh panel over the same service has nothing to show.
    MessagePanel* third = add_panel(e, true, p.cover);
    p.f.frames(2);
    EXPECT_FALSE(third->shown()) << "each notice once a run";
}

TEST(MessagePanel, ANoticeIsInThePlayersLanguageFromItsFirstFrame) {
    Panel p(false);
    Engine& e = *p.f.engine;
    // Language 2 selects the German texts in this test.
    e.emplace_service<PrefStore>().set_int("LanguageSet", 2);
    auto* titles = p.panel->Title->game_object().add_component<LanguagePhrases>();
    // The lists run in parallel: the title is found in the English one and replaced by the German
    // entry at the same index, here the second. Entries out of step would show the wrong sentence.
    titles->EnglishText = {"Loading failed", "Saved game recovered"};
    titles->GermanText = {"Laden fehlgeschlagen", "Spielstand gerettet"};
    auto* sentences = p.panel->Reason->game_object().add_component<NoticePhrases>();
    // The reason has two lines, each a phrase of its own. {n} stands for the number, so "Entries
    // recovered: 5" fits the first phrase and its 5 is carried into the German text.
    sentences->EnglishText = {"Entries recovered: {n}", "Nothing was lost."};
    sentences->GermanText = {"Gerettete Einträge: {n}", "Nichts ging verloren."};
    e.emplace_service<StoreNotices>(std::vector<StoreNotice>{notice(StoreNotice::Kind::recovered, 5)});

    // The card's phrases have never run: the panel is shown for the first time.
    p.f.frames(1);
    ASSERT_TRUE(p.panel->shown());
    EXPECT_EQ(p.panel->Title->text, "Spielstand gerettet");
    EXPECT_EQ(p.panel->Reason->text, "Gerettete Einträge: 5\nNichts ging verloren.");
    p.panel->Close();
    EXPECT_FALSE(p.panel->shown());

    // A title written from outside the frame's updates too.
    p.panel->show(p.panel->LoadFailedTitle, "levels/L1.json: (file): holds no LevelScript", MessagePanel::Buttons::ok);
    // No frame runs between show() and this check, so the translation must happen within the call
    // itself.
    EXPECT_EQ(p.panel->Title->text, "Laden fehlgeschlagen");
}

}  // namespace
}  // namespace ts
