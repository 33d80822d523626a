/*
 * Runs small scene components inside a test engine and checks what they do to objects, images and
 * cameras. Tests build their objects through the fixture, set a condition such as a stored
 * setting, the device memory, the time scale or the pointer, then step the engine and read the
 * result. The engine, preference store and device are shared within one test and built again for
 * the next, so nothing carries over.
 */
#include <gtest/gtest.h>

#include "game/play/background_music.hpp"
#include "game/play/double_coin_anim.hpp"
#include "game/play/object_switches.hpp"
#include "game/play/play_registration.hpp"
#include "game/play/scene_view.hpp"
#include "game/play/self_closing_messages.hpp"
#include "platform/device/device.hpp"
#include "platform/prefs/pref_store.hpp"
#include "platform/render/render.hpp"
#include "tests/support/engine_fixture.hpp"

namespace ts {
namespace {

struct SceneBehavioursTest : ::testing::Test {
    test::EngineFixture f;
    // Must stay below f: members are initialised in the order they are declared, and both
    // references come from services added to f's engine.
    PrefStore& prefs = f.engine->emplace_service<PrefStore>();
    Device& device = f.engine->emplace_service<Device>();
    void SetUp() override {
        register_ui_types(f.engine->registry());
        register_render_types(f.engine->registry());
        register_scene_behaviour_types(f.engine->registry());
    }
    GameObject* make(const char* name) { return f.engine->create_object(name); }
};

TEST_F(SceneBehavioursTest, MusicFollowsTheSoundSetting) {
    GameObject* music = make("music");
    auto* s = make("s")->add_component<GamePlayBGMusicScriptt>();
    s->BgMusicobjj = music;
    const struct {
        int sound_status;
        bool active;
    } cases[] = {{0, true}, {1, false}, {0, true}};
    for (const auto& c : cases) {
        prefs.set_int("SoundStatus", c.sound_status);
        f.frames(1);
        EXPECT_EQ(music->active_self(), c.active) << c.sound_status;
    }
}

TEST_F(SceneBehavioursTest, DoubleCoinPictureKeepsPulsingWhileTimeIsStopped) {
    GameObject* o = make("coin");
    auto* img = o->add_component<Image>();
    img->fill_amount = 0.7f;
    // Switched off while the component is added, so that DoubCoinImge is set before enabling runs.
    // Enabling must then bring the fill from 0.7 down to 0.
    o->set_active(false);
    auto* anim = o->add_component<DoubleCoinAnim>();
    anim->DoubCoinImge = img;
    o->set_active(true);
    EXPECT_FLOAT_EQ(img->fill_amount, 0.0f) << "enabling starts from empty";
    f.engine->time().time_scale = 0;
    f.run_for(1.0);
    // The fill grows by 0.45 a second of real time, as the game clock stands still. It is full
    // after 1 / 0.45 = 2.22 s, inside the next step, which ends at 2.3 s.
    EXPECT_NEAR(img->fill_amount, 0.45f, 0.01f);
    f.run_for(1.3);
    EXPECT_EQ(anim->Counter, 1) << "full after about 2.2 s";
    f.run_for(1.0);
    EXPECT_LT(img->fill_amount, 0.9f);
    // This step ends at 4.8 s. Falling at the same rate, the picture is empty at about 4.44 s,
    // where Counter goes back to 0.
    f.run_for(1.5);
    EXPECT_EQ(anim->Counter, 0);
}

TEST_F(SceneBehavioursTest, FarClippingFollowsDeviceMemory) {
    const struct {
        int memory;
        float far;
    } cases[] = {{1024, 80}, {2048, 80}, {2049, 200}, {8192, 200}};
    // The limit itself, 2048, still gets the near plane. Memory is set before the script is added,
    // with a new camera for each row.
    for (const auto& c : cases) {
        device.settings().memory_mb = c.memory;
        GameObject* o = make("cam");
        auto* cam = o->add_component<Camera>();
        o->add_component<CameraFarScript>();
        f.frames(1);
        EXPECT_FLOAT_EQ(cam->far_clip_plane, c.far) << c.memory;
        f.engine->destroy(o);
    }
}

TEST_F(SceneBehavioursTest, SelfClosingMessagesAndShowHideOnDisable) {
    GameObject* short_msg = make("coins");
    short_msg->add_component<NotEnoughMSgScript>();
    GameObject* dialog = make("dialog");
    dialog->set_active(false);
    dialog->add_component<DialogueDisableScript>()->DisableTime = 1.0f;
    dialog->set_active(true);

    f.engine->time().time_scale = 0;
    // Stopping at 1.9 s and again at 2.1 s pins the short message's closing to about two seconds
    // without depending on the exact frame.
    f.run_for(1.9);
    EXPECT_TRUE(short_msg->active_self());
    f.run_for(0.2);
    EXPECT_FALSE(short_msg->active_self()) << "real time, even on a stopped game";
    EXPECT_TRUE(dialog->active_self()) << "game time waits while stopped";
    f.engine->time().time_scale = 1;
    // Just over the DisableTime of 1 s. The 2.1 s spent with the game stopped must not have
    // counted towards it.
    f.run_for(1.05);
    EXPECT_FALSE(dialog->active_self());

    GameObject* shown = make("shown");
    GameObject* hidden = make("hidden");
    shown->set_active(false);
    GameObject* holder = make("holder");
    auto* swap = holder->add_component<ActiveAndFalseScript>();
    swap->ActiveObjeccttt = shown;
    swap->DisableObjeccttt = hidden;
    // The swap hangs on the holder being disabled and shows at once, without a frame being run.
    holder->set_active(false);
    EXPECT_TRUE(shown->active_self());
    EXPECT_FALSE(hidden->active_self());

    GameObject* next = make("next");
    GameObject* box = make("box");
    box->set_active(false);
    box->add_component<ContainerCheckScript>()->NextContainer = next;
    box->set_active(true);
    EXPECT_FALSE(next->active_self());
}

TEST_F(SceneBehavioursTest, OrbitViewTurnsOnlyWhileDraggedAndKeepsPitchInLimits) {
    GameObject* target = make("target");
    target->transform().set_position(Vec3(0, 1, 0));
    GameObject* cam = make("cam");
    auto* orbit = cam->add_component<OrbitView>();
    orbit->target = &target->transform();
    f.frames(1);
    const Vec3 before = cam->transform().position();
    f.engine->input().pointer_delta = Vec2(50, 0);
    f.frames(1);
    EXPECT_EQ(cam->transform().position(), before) << "no held pointer, no movement";

    f.engine->input().pointer_held = true;
    // Far more dragging than the range needs, so the pitch is pushed against its limit for many
    // frames. Checking inside the loop also catches a single frame that overshoots.
    for (int i = 0; i < 200; ++i) {
        f.engine->input().pointer_delta = Vec2(3, -40);  // drag down: pitch goes up
        f.frames(1);
        EXPECT_LE(orbit->y, 80.0f);
    }
    EXPECT_FLOAT_EQ(orbit->y, 80.0f);
    for (int i = 0; i < 200; ++i) {
        f.engine->input().pointer_delta = Vec2(0, 40);
        f.frames(1);
        EXPECT_GE(orbit->y, -20.0f);
    }
    EXPECT_FLOAT_EQ(orbit->y, -20.0f);
    // Dragging turns the camera about the target but must keep it 10 units away, even with the
    // pitch at its limit.
    EXPECT_NEAR(glm::length(cam->transform().position() - target->transform().position()), 10.0f, 1e-3f);
}

}  // namespace
}  // namespace ts
