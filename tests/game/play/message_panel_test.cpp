#include <gtest/gtest.h>

#include <string>

#include "game/play/message_panel.hpp"
#include "platform/device/device.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

// A message panel as the scenes have it: a hidden card with its texts and
// buttons, driven from an object of its own, over a loading cover.
struct Panel {
    test::EngineFixture f;
    Device& device = f.engine->emplace_service<Device>();
    MessagePanel* panel = nullptr;
    GameObject* cover = nullptr;

    explicit Panel(bool menu_button) {
        Engine& e = *f.engine;
        cover = e.create_object("Cover");
        GameObject* card = e.create_object("MessagePanel");
        card->set_active(false);
        auto text = [&](const char* name) { return e.create_object(name, &card->transform())->add_component<Text>(); };
        GameObject* holder = e.create_object("Messages");
        panel = holder->add_component<MessagePanel>();
        panel->Panel = card;
        panel->Title = text("Title");
        panel->Reason = text("Reason");
        panel->OkBtn = e.create_object("OkBtn", &card->transform());
        if (menu_button) panel->MenuBtn = e.create_object("MenuBtn", &card->transform());
        panel->LoadingPanel = cover;
    }
    bool shown(const Ref<GameObject>& o) const { return o && o->active_self(); }
    std::string in_content(const std::string& rel) const { return (f.content.path() / rel).string(); }
};

TEST(MessagePanel, ShowsAFailedLoadWithTheWayBackTheSceneHas) {
    for (const bool menu_button : {true, false}) {
        SCOPED_TRACE(menu_button ? "gameplay: Menu" : "a scene without one: OK");
        Panel p(menu_button);
        p.device.start_busy();
        p.f.engine->time().time_scale = 0;  // a stopped game shows it too
        p.f.frames(1);
        EXPECT_FALSE(p.panel->shown()) << "nothing to say yet";

        p.f.engine->report_load_failure({p.in_content("levels/L1.json"), "", "", "holds no LevelScript", ""});
        p.f.engine->report_load_failure({p.in_content("levels/L2.json"), "", "", "cannot be read", ""});
        p.f.frames(1);
        ASSERT_TRUE(p.panel->shown());
        EXPECT_EQ(p.panel->Title->text, "Loading failed");
        EXPECT_EQ(p.panel->Reason->text, "levels/L1.json: (file): holds no LevelScript") << "the first, from the content folder";
        EXPECT_EQ(p.shown(p.panel->MenuBtn), menu_button);
        EXPECT_EQ(p.shown(p.panel->OkBtn), !menu_button);
        EXPECT_TRUE(p.f.engine->load_failures().empty()) << "taken, so the game goes on";
        EXPECT_FALSE(p.device.busy_shown());

        p.panel->Close();
        EXPECT_FALSE(p.panel->shown());
        EXPECT_FALSE(p.cover->active_self()) << "nothing left covering the scene";
    }
}

TEST(MessagePanel, ShowsAnyMessageAndCutsAReasonTooLongForItsLine) {
    Panel p(true);
    // Two bytes a letter, so a cut at a byte count could split one.
    std::string reason;
    for (int i = 0; i < 200; ++i) reason += "\xC3\xA9";
    p.panel->show("Saved game damaged", reason, MessagePanel::Buttons::ok);
    EXPECT_TRUE(p.panel->shown());
    EXPECT_EQ(p.panel->Title->text, "Saved game damaged");
    EXPECT_TRUE(p.shown(p.panel->OkBtn));
    EXPECT_FALSE(p.shown(p.panel->MenuBtn));
    const std::string& shown = p.panel->Reason->text;
    EXPECT_LE(shown.size(), MessagePanel::max_reason + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(shown.size() % 2, 1u) << "whole letters only, then the dots";

    p.panel->show("Short", "fits", MessagePanel::Buttons::menu);
    EXPECT_EQ(p.panel->Reason->text, "fits");
    EXPECT_TRUE(p.shown(p.panel->MenuBtn));
    EXPECT_FALSE(p.shown(p.panel->OkBtn));
}

}  // namespace
}  // namespace ts
