/*
 * Checks how the player's car turns contacts and trigger zones into counted hits, coins, failure,
 * completion and platform rides. A test builds a Level, which runs the controller's first frame,
 * and then calls spawn() to add the car. Many contacts are handed straight to PlayerColission by
 * hit() or on_trigger_enter(); tests that ask for physics let the simulation report them. Hits and
 * zones are recorded in the controller's session at once, while the end panels open on the next
 * frame. The checks read the saved coins, the texts, the hit icons and the active flags.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/play/hazards.hpp"
#include "game/world/props.hpp"
#include "game/world/traffic.hpp"
#include "platform/engine/animator.hpp"
#include "tests/game/play/play_fixture.hpp"

namespace ts {
namespace {

// The level controller, and the player car with its contact component.
struct Level : test::PlayFixture {
    // These three stay null until spawn(); hit() needs `pc`.
    PlayerColission* pc = nullptr;
    Rigidbody* body = nullptr;
    AudioSource* car_sound = nullptr;

    explicit Level(int current_level, bool physics = false) : PlayFixture("classicmode", current_level, physics) {
        start_controller(1);  // the controller's first frame reads the level
    }

    // The car is made after the level is set up, as the level scene does it.
    void spawn(const std::function<void(GameObject&)>& before = {}) {
        Engine& e = *f.engine;
        // The effect's object is named Spark, which is how the tests find it in the scene after a
        // hit.
        f.content.write("prefabs/spark.json", R"({ "name": "Spark" })");
        const Asset<Prefab> spark{"prefabs/spark.json", e.load_prefab("prefabs/spark.json")};
        make_car([&](GameObject& c) {
            body = c.get_component<Rigidbody>();
            car_sound = c.add_component<AudioSource>();
            // Runs while the car sleeps and before PlayerColission is added, so a component added
            // here, such as a VehicleController or a ParkingCheckSc, is already there for
            // PlayerColission.
            if (before) before(c);
            pc = c.add_component<PlayerColission>();
            auto clip = std::make_shared<AudioClip>();
            clip->name = "crash";
            clip->sample_rate = 44100;
            clip->channels = 1;
            // Five seconds of sound, longer than the 3 s cool-down. The crash of the last hit is
            // still playing when a test counts one-shots, so a wrongly started second one would
            // raise the count.
            clip->frames = 44100 * 5;
            pc->CrashSound = {"crash", clip};
            pc->CrashParticle = spark;
        });
    }

    // Serves for obstacles and zones alike: the box is solid until a test sets is_trigger, which
    // matters just where physics reports the contact.
    GameObject* thing(const char* name, const char* tag) {
        GameObject* o = f.engine->create_object(name);
        o->tag = tag;
        o->add_component<BoxCollider>();
        return o;
    }

    // Builds the contact by hand and calls the handler at once, so it needs neither a physics
    // world nor a frame. The default point is the middle of the car's nose, 2 units ahead of its
    // centre, with the normal pointing back at the car.
    void hit(GameObject* other, Vec3 point = Vec3(0, 0, 2), Vec3 normal = Vec3(0, 0, -1)) {
        Collision c;
        c.game_object = other;
        c.collider = other->get_component<Collider>();
        c.contact_count = 1;
        c.contacts[0].point = point;
        c.contacts[0].normal = normal;
        pc->on_collision_enter(c);
    }
    // Hits spaced past the cool-down, so each one counts.
    void hits(int n, GameObject* other) {
        for (int i = 0; i < n; ++i) {
            hit(other);
            // The 3.1 s clear the 3 s cool-down after the last hit too, so the car is armed again
            // when this returns.
            f.run_for(3.1);
        }
    }

    // Reward, bonus, total: the expected lists below use the same order.
    std::vector<std::string> texts() const { return {gm->RewardTxt->text, gm->BonusTxt->text, gm->TotalTxt->text}; }
    int icons_shown() const {
        int n = 0;
        for (const Ref<GameObject>* i : {&gm->Hit_1, &gm->Hit_2, &gm->Hit_3, &gm->Hit_4, &gm->Hit_5})
            if ((*i)->active_self()) ++n;
        return n;
    }
    // Icons are numbered from 1, so `i` must be 1 to 5; the array itself starts at 0.
    bool icon(int i) const {
        const Ref<GameObject>* all[] = {&gm->Hit_1, &gm->Hit_2, &gm->Hit_3, &gm->Hit_4, &gm->Hit_5};
        return (*all[i - 1])->active_self();
    }
};

// `coins` is what parking pays after this many hits, on top of the balance; `texts` follow the
// order of Level::texts().
struct RewardCase {
    int hits;
    int coins;
    std::vector<std::string> texts;
};

TEST(PlayerColissionTest, FromLevel11EachHitCostsRewardAndAnIcon) {
    // Each hit takes 100 from the reward and 100 from the bonus. After 2 hits that is 500 - 200 =
    // 300 and 400 - 200 = 200, together 500. Four hits leave 100 and 0; the fifth fails the level
    // and has a test of its own.
    const RewardCase cases[] = {
        {0, 900, {"500", "400", "900"}}, {1, 700, {"400", "300", "700"}}, {2, 500, {"300", "200", "500"}},
        {3, 300, {"200", "100", "300"}}, {4, 100, {"100", "0", "100"}},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE("hits " + std::to_string(c.hits));
        Level l(11);
        // A balance other than 0 shows that the payment is added to it and does not replace it.
        l.prefs.set_int(keys::HighScoreDB, 1000);
        l.spawn();
        GameObject* cone = l.thing("Cone", "Untagged");
        l.hits(c.hits, cone);
        EXPECT_EQ(l.pc->counter, c.hits);
        // The icons go from the last one down; the fifth is already gone at the first hit.
        EXPECT_EQ(l.icons_shown(), 5 - c.hits);
        if (c.hits > 0) {
            EXPECT_FALSE(l.icon(5));
        }
        EXPECT_EQ(l.gm->HitsText->text, "Hits " + std::to_string(c.hits) + "/5") << "the counter says what it counts";
        EXPECT_FALSE(l.gm->LevelFailedPanel->active_self());

        l.pc->SetScoreCaller();
        EXPECT_EQ(l.coins(), 1000 + c.coins) << "paid at once";
        EXPECT_EQ(l.texts(), c.texts);
        // The session's own formula has to agree with the amount that was paid.
        EXPECT_EQ(LevelSession::reward_for(c.hits), c.coins);
    }
}

TEST(PlayerColissionTest, FifthHitFailsTheLevelHidesEveryIconAndParkingThenPaysNothing) {
    Level l(12);
    l.spawn();
    GameObject* traffic = l.thing("TrafficCar", "Traffic");
    // Four hits are the most the level survives, which leaves the first icon showing.
    l.hits(4, traffic);
    ASSERT_EQ(l.pc->counter, 4);
    EXPECT_TRUE(l.icon(1));

    l.hit(traffic);
    // The failure is on record as soon as the handler returns; the panel and the stopped clock
    // come with the next frame.
    ASSERT_TRUE(l.gm->session().failure_pending());
    EXPECT_EQ(l.gm->session().failure_pending()->cause, FailCause::hits);
    EXPECT_EQ(l.pc->counter, 5);
    EXPECT_EQ(l.icons_shown(), 0);
    EXPECT_EQ(l.gm->HitsText->text, "Hits 5/5");
    l.f.frames(1);
    EXPECT_TRUE(l.gm->LevelFailedPanel->active_self());
    EXPECT_EQ(l.f.engine->time().time_scale, 0.0f);

    // Asking for the reward after the failure must change nothing, so the texts keep the fixture's
    // dashes.
    l.pc->SetScoreCaller();
    EXPECT_EQ(l.coins(), 0);
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"-", "-", "-"}));
}

TEST(PlayerColissionTest, UpToLevel10HitsNeitherCostNorFail) {
    Level l(10);
    l.spawn();
    GameObject* cone = l.thing("Cone", "Untagged");
    // Six hits are one more than the limit that holds from level 11, so a limit applied here by
    // mistake would show as a failure.
    l.hits(6, cone);
    EXPECT_EQ(l.pc->counter, 0);
    EXPECT_EQ(l.icons_shown(), 5) << "the icons are not touched";
    EXPECT_FALSE(l.gm->LevelFailedPanel->active_self());
    l.pc->SetScoreCaller();
    EXPECT_EQ(l.coins(), 900);
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"500", "400", "900"}));
}

TEST(PlayerColissionTest, ContactsDuringTheCooldownAreIgnoredEntirely) {
    Level l(11);
    l.spawn();
    GameObject* cone = l.thing("Cone", "Untagged");
    GameObject* block = l.thing("Block", "HitObj");

    // The point is off the car's centre line and the normal is not straight up, so a spark left at
    // the origin or left unturned would be noticed.
    l.hit(cone, Vec3(1, 0.5f, 2), Vec3(0, 0, -1));
    EXPECT_EQ(l.pc->counter, 1);
    // PlayerCrashBool is true while the car is armed and false during the 3 s cool-down that a
    // counted hit starts.
    EXPECT_FALSE(l.pc->PlayerCrashBool);
    EXPECT_EQ(l.car_sound->one_shots_playing(), 1);
    GameObject* spark = l.f.engine->find("Spark");
    ASSERT_TRUE(spark);
    EXPECT_NEAR(glm::length(spark->transform().position() - Vec3(1, 0.5f, 2)), 0, 1e-4f);
    EXPECT_NEAR(glm::length(spark->transform().up() - Vec3(0, 0, -1)), 0, 1e-4f) << "up turns into the normal";

    l.f.run_for(1);
    EXPECT_FALSE(l.f.engine->find("Spark")) << "the effect goes after 0.45 s";
    l.hit(block);
    l.f.frames(1);
    EXPECT_EQ(l.pc->counter, 1) << "two contacts within 3 s are one hit";
    // A Ref turns empty once its object is destroyed, whereas the raw pointer would dangle. The
    // frame run before this check gives a destruction time to take effect.
    Ref<GameObject> block_ref(block);
    EXPECT_TRUE(block_ref) << "a HitObj hit while cooling down stays";
    EXPECT_FALSE(l.f.engine->find("Spark"));
    EXPECT_EQ(l.car_sound->one_shots_playing(), 1);

    // The 1 s, one frame and 1.85 s run so far come to a little over 2.85 s, still short of 3. The
    // next 0.15 s pass the mark and arm the car.
    l.f.run_for(1.85);  // 2.9 s after the hit
    EXPECT_FALSE(l.pc->PlayerCrashBool);
    l.f.run_for(0.15);
    EXPECT_TRUE(l.pc->PlayerCrashBool);

    l.hit(block);
    EXPECT_EQ(l.pc->counter, 2);
    l.f.frames(1);
    EXPECT_FALSE(block_ref) << "a HitObj hit while armed is destroyed";
}

TEST(PlayerColissionTest, TagsThatAreNotObstaclesCountNothing) {
    Level l(11);
    l.spawn();
    // Parking1 completes a level when entered as a trigger, yet a solid contact with that tag is
    // no hit. PlayerCrashBool staying true shows that no cool-down was started either.
    for (const char* tag : {"Road", "ParkF", "Parking1", "Player"}) {
        l.hit(l.thing(tag, tag));
        EXPECT_EQ(l.pc->counter, 0) << tag;
        EXPECT_TRUE(l.pc->PlayerCrashBool) << tag;
    }
}

TEST(PlayerColissionTest, KnocksAfterParkingNeitherCountNorFail) {
    Level l(11);
    ParkingCheckSc* check = nullptr;
    l.spawn([&](GameObject& car) { check = car.add_component<ParkingCheckSc>(); });
    GameObject* traffic = l.thing("TrafficCar", "Traffic");
    l.hits(4, traffic);
    // Parking pays at once: four hits leave 100 coins, on a balance that started at 0.
    l.gm->car_parked();  // what the parked sequence reports
    // Even with this flag off, the knock below has to be ignored, because the level is already
    // parked.
    check->LevelCompleteBool = false;
    EXPECT_EQ(l.coins(), 100) << "parking paid by the four hits";
    // The crash of an earlier hit may still be playing, so the later count is compared with this
    // one and not with 0.
    const size_t sounds = l.car_sound->one_shots_playing();
    l.hit(traffic);
    EXPECT_EQ(l.pc->counter, 4);
    EXPECT_TRUE(l.pc->PlayerCrashBool) << "no hit at all: no cool-down";
    EXPECT_FALSE(l.gm->session().failure_pending());
    EXPECT_EQ(l.car_sound->one_shots_playing(), sounds) << "no crash sound";
    l.prefs.set_int(keys::RewardWacthed, 1);
    l.f.frames(1);
    // The bonus is twice the reward for four hits, 2 x 100 = 200. The total text then shows the
    // bonus of 200 and not the sum of 300.
    EXPECT_EQ(l.coins(), 100 + 200) << "the bonus matches the reward that was paid";
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"100", "0", "200"}));
}

TEST(PlayerColissionTest, RealCollisionWithAnUntaggedBoxCountsOneHitAtTheContact) {
    Level l(11, true);
    l.spawn();
    GameObject* wall = l.thing("Wall", "Untagged");
    // The wall's near face is at 6 - 0.5 = 5.5 and the car's nose at 2, so at 4 units a second
    // they meet after about 0.88 s. The rest of the 1.5 s run lies inside the cool-down, so
    // lasting contact with the wall still counts once.
    wall->transform().set_position(Vec3(0, 0, 6));
    wall->get_component<BoxCollider>()->size = Vec3(6, 2, 1);
    l.body->set_velocity(Vec3(0, 0, 4));
    l.f.run_for(1.5);
    EXPECT_EQ(l.pc->counter, 1);
    EXPECT_FALSE(l.pc->PlayerCrashBool);
}

// `added` is what the advert pays on top of the parking reward. Where a bonus is due, the third
// text shows that same amount.
struct BonusCase {
    int counter;
    int added;
    std::vector<std::string> texts;
};

TEST(PlayerColissionTest, WatchedAdvertPaysTheBonusOnTopOnce) {
    // The advert pays twice the parking reward: one hit left 700, so 1400 is added. After five
    // hits parking paid nothing, and the bonus is 0 as well.
    const BonusCase cases[] = {
        {0, 1800, {"500", "400", "1800"}}, {1, 1400, {"400", "300", "1400"}}, {2, 1000, {"300", "200", "1000"}},
        {3, 600, {"200", "100", "600"}},   {4, 200, {"100", "0", "200"}},     {5, 0, {"-", "-", "-"}},
    };
    for (const BonusCase& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.counter));
        Level l(11);
        l.spawn();
        // Hits go straight to the controller, past the contact cool-down, so no time has to run
        // between them.
        for (int i = 0; i < c.counter; ++i) l.gm->car_hit();
        ASSERT_EQ(l.gm->session().hits(), c.counter);
        l.pc->SetScoreCaller();
        const int paid = l.coins();
        if (c.counter == 5) l.gm->RewardTxt->text = l.gm->BonusTxt->text = l.gm->TotalTxt->text = "-";
        // The saved flag signals a watched advert. The next frame pays the bonus and resets the
        // flag to 0, and the frames after that must not pay again.
        l.prefs.set_int(keys::RewardWacthed, 1);
        l.f.frames(1);
        EXPECT_EQ(l.coins(), paid + c.added);
        EXPECT_EQ(l.texts(), c.texts);
        EXPECT_FALSE(l.gm->RewardAdButton->active_self());
        EXPECT_EQ(l.prefs.get_int(keys::RewardWacthed), 0) << "handled also when nothing is due";
        l.f.frames(2);
        EXPECT_EQ(l.coins(), paid + c.added) << "paid once";
    }
    // Parking without a hit pays 900 and its advert 1800, together 2700.
    Level l(1);
    l.spawn();
    l.pc->SetScoreCaller();
    l.prefs.set_int(keys::RewardWacthed, 1);
    l.f.frames(1);
    EXPECT_EQ(l.coins(), 2700) << "a clean parking and its advert";
}

TEST(PlayerColissionTest, CoinsStopAtTheTopOfTheirRange) {
    constexpr int top = std::numeric_limits<int>::max();
    // Parking without hits pays 900. From top - 899 the sum would be one past the range and is
    // held at top, top - 900 lands on it exactly, and top - 901 ends one below. The advert's bonus
    // is held in the same way.
    const struct {
        int before;
        bool advert;  // the bonus rather than the parking reward
        int after;
    } cases[] = {
        {top, false, top}, {top - 899, false, top}, {top - 900, false, top}, {top - 901, false, top - 1},
        {top - 100, true, top}, {top, true, top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.advert ? " advert" : " parking"));
        Level l(1);
        l.spawn();
        l.prefs.set_int(keys::HighScoreDB, c.before);
        if (c.advert) {
            l.prefs.set_int(keys::RewardWacthed, 1);
            // The advert is handled in a frame, while parking pays within the call. The advert
            // cases skip the parking reward, so the bonus alone meets the limit.
            l.frames(1);
        } else {
            l.pc->SetScoreCaller();
        }
        EXPECT_EQ(l.coins(), c.after) << "never wraps to a negative balance";
    }
}

TEST(PlayerColissionTest, FinishZoneCompletesOnTheNextFrameWithoutCountdownOrFreeze) {
    Level l(1, true);
    GameObject* zone = l.thing("Finish", "Parking1");
    // The trigger box surrounds the origin, where the car spawns, so the physics world reports the
    // entry without the car having to move.
    zone->get_component<BoxCollider>()->is_trigger = true;
    zone->get_component<BoxCollider>()->size = Vec3(6, 4, 8);
    l.spawn();
    l.f.frames(1);
    EXPECT_EQ(l.coins(), 900);
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"500", "400", "900"}));
    EXPECT_TRUE(l.gm->LevelCompletePanel->active_self());
    EXPECT_EQ(l.f.engine->time().time_scale, 0.0f);
    // The body stays free, neither kinematic nor locked on any axis, unlike that of a car carried
    // by a platform.
    EXPECT_FALSE(l.body->is_kinematic);
    EXPECT_EQ(l.body->constraints, 0);
}

TEST(PlayerColissionTest, ZonesByTag) {
    struct ZoneCase {
        const char* tag;
        bool completes, fails, shows_child, raises_strip;
    };
    const ZoneCase cases[] = {
        {"Parking2", true, false, false, false},    {"failed", false, true, false, false},
        {"TranON", false, false, true, false},      {"TranOFF", false, false, true, false},
        {"tirekillerOn", false, false, false, true}, {"ParkF", false, false, false, false},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.tag);
        Level l(11);
        l.spawn();
        // Each zone gets the hidden child, the strip component and both strip parts, so the tag
        // alone decides which of them reacts.
        GameObject* zone = l.thing("Zone", c.tag);
        GameObject* child = l.f.engine->create_object("Shown", &zone->transform());
        child->set_active(false);
        GameObject* up = l.f.engine->create_object("Up");
        GameObject* down = l.f.engine->create_object("Down");
        // Raising the strip swaps the two objects: Up becomes active and Down inactive. Other tags
        // must leave them as they start here.
        up->set_active(false);
        auto* strip = zone->add_component<TireKillerSliderCheck>();
        strip->Slider_UP = up;
        strip->Slider_Down = down;

        l.pc->on_trigger_enter(*zone->get_component<Collider>());
        // No frame runs between the entry and these checks: the handler itself marks completion or
        // failure as pending and pays the coins.
        EXPECT_EQ(l.gm->session().completion_pending(), c.completes);
        EXPECT_EQ(l.coins(), c.completes ? 900 : 0);
        EXPECT_EQ(l.gm->session().failure_pending().has_value(), c.fails);
        EXPECT_EQ(child->active_self(), c.shows_child);
        EXPECT_EQ(up->active_self(), c.raises_strip);
        EXPECT_EQ(down->active_self(), !c.raises_strip);
    }
}

TEST(PlayerColissionTest, FailedPanelNamesTheCause) {
    {
        Level l(11);
        l.spawn();
        GameObject* cone = l.thing("Cone", "Untagged");
        // The fifth hit records its cause with the failure, and the panel's wording follows from
        // that cause.
        l.hits(5, cone);
        l.frames(1);
        EXPECT_TRUE(l.shown(l.gm->LevelFailedPanel));
        EXPECT_EQ(l.gm->FailMessageText->text, "Too many hits. Try again!");
    }
    const struct {
        const char* zone_message;  // nullptr: a plain failure zone
        const char* shown;
    } zones[] = {{"Stuck in the mud. Try again!", "Stuck in the mud. Try again!"},
                 {nullptr, "Level failed. Try again!"}};
    for (const auto& z : zones) {
        Level l(11);
        l.spawn();
        GameObject* zone = l.thing("Zone", "failed");
        // A zone may bring its own wording; without FailZoneMessage the panel falls back to the
        // general text.
        if (z.zone_message) zone->add_component<FailZoneMessage>()->message = z.zone_message;
        l.pc->on_trigger_enter(*zone->get_component<Collider>());
        l.frames(1);
        EXPECT_TRUE(l.shown(l.gm->LevelFailedPanel));
        EXPECT_EQ(l.gm->FailMessageText->text, z.shown);
    }
}

TEST(PlayerColissionTest, CountedHitFlashesTheViewAndPlaysTheCrash) {
    // In level 3 hits cost nothing and the counter stays at 0, so the flash and the sound do not
    // depend on a hit being charged.
    Level l(3);
    l.spawn();
    GameObject* cone = l.thing("Cone", "Untagged");
    l.hit(cone);
    EXPECT_TRUE(l.shown(l.gm->HitFlash));
    EXPECT_EQ(l.car_sound->one_shots_playing(), 1) << "the crash sound";
    // The flash is over within 0.5 s but the cool-down lasts 3 s, so the contact that follows is
    // an ignored one and must not flash again.
    l.run(0.5);
    EXPECT_FALSE(l.shown(l.gm->HitFlash));
    l.hit(cone);  // cooling down: no effect at all
    EXPECT_FALSE(l.shown(l.gm->HitFlash));
}

TEST(PlayerColissionTest, GateTrackerRaisesTheGateAndLeavingLowersIt) {
    Level l(3);
    GameObject* gate = l.f.engine->create_object("Gate");
    // The gate has to be there before spawn(): the component looks it up while the car is being
    // created, and the check below runs without a frame in between.
    gate->tag = "Gate";
    auto* anim = gate->add_component<Animator>();
    anim->parameters = {"Up", "down"};
    l.spawn();
    ASSERT_EQ(l.pc->Gateanim.get(), gate);
    GameObject* tracker = l.thing("Tracker", "GateTracker");
    Collider& zone = *tracker->get_component<Collider>();

    l.pc->on_trigger_enter(zone);
    // Both flags change on entering and on leaving, so that they stay opposite.
    EXPECT_TRUE(anim->get_bool("Up"));
    EXPECT_FALSE(anim->get_bool("down"));
    l.pc->on_trigger_exit(zone);
    EXPECT_FALSE(anim->get_bool("Up"));
    EXPECT_TRUE(anim->get_bool("down"));

    // A second fixture has an engine of its own, so the gate made above is not in its scene.
    Level no_gate(3);
    no_gate.spawn();
    EXPECT_FALSE(no_gate.pc->Gateanim);
    GameObject* t2 = no_gate.thing("Tracker", "GateTracker");
    no_gate.pc->on_trigger_enter(*t2->get_component<Collider>());  // nothing to move, no harm
}

TEST(PlayerColissionTest, CreatedCarSetsHandlingAndPlaysEngineStartOnlyWithAController) {
    for (bool with_controller : {true, false}) {
        SCOPED_TRACE(with_controller ? "controller" : "no controller");
        Level l(1);
        // Both starting values differ from what the car should set. The preset changes to
        // semi_arcade just when the car has a VehicleController; the listener volume returns to 1
        // in either case.
        l.f.engine->required_service<VehicleSettings>().handling_preset = HandlingPreset::drift;
        l.audio.set_listener_volume(0);
        auto clip = std::make_shared<AudioClip>();
        clip->name = "start";
        clip->sample_rate = 44100;
        clip->frames = 44100;
        l.spawn([&](GameObject& car) {
            if (with_controller) car.add_component<VehicleController>()->engine_start_clip = {"start", clip};
        });
        EXPECT_EQ(l.pc->Player.get(), l.car);
        EXPECT_EQ(l.pc->PlayerRigidBody.get(), l.body);
        EXPECT_EQ(l.pc->GameManagerClass.get(), l.gm);
        EXPECT_EQ(l.f.engine->required_service<VehicleSettings>().handling_preset,
                  with_controller ? HandlingPreset::semi_arcade : HandlingPreset::drift);
        // spawn() adds one source to the car, and the engine start brings the second.
        EXPECT_EQ(l.car->get_components<AudioSource>().size(), with_controller ? 2u : 1u)
            << "the engine-start sound plays from a source of its own";
        l.f.frames(1);
        EXPECT_EQ(l.audio.listener_volume(), 1.0f);
    }
}

TEST(PlayerColissionTest, InteriorShowsOnlyInTheDriversSeatView) {
    Level l(1);
    GameObject* interior = l.f.engine->create_object("Interior");
    l.spawn();
    // The interior is assigned after the car was created and the camera rig appears later still,
    // so the component has to pick up both while frames run.
    l.pc->CarInterior = interior;
    l.f.frames(1);
    EXPECT_TRUE(interior->active_self()) << "no vehicle camera: left alone";

    GameObject* rig = l.f.engine->create_object("Rig");
    l.f.engine->create_object("Cam", &rig->transform());
    auto* cam = rig->add_component<VehicleCamera>();
    l.f.frames(1);
    EXPECT_FALSE(interior->active_self());
    cam->set_view(VehicleCamera::driver_view);
    l.f.frames(1);
    EXPECT_TRUE(interior->active_self());
    cam->set_view(VehicleCamera::chase_view);
    l.f.frames(1);
    EXPECT_FALSE(interior->active_self());
}

TEST(PlayerColissionTest, SliderExitPutsTheCarBackOnItsOwn) {
    Level l(1);
    GameObject* platform = l.f.engine->create_object("Platform");
    platform->transform().set_position(Vec3(3, 1, 0));
    GameObject* colour = l.f.engine->create_object("Colour", &platform->transform());
    auto mat = std::make_shared<Material>();
    colour->add_component<MeshRenderer>()->set_shared_material(0, mat);
    l.spawn();
    // Sets up by hand the state a boarding leaves: car under the platform, deck red, controls
    // hidden, body frozen. Parenting does not keep the world position here, so platform (3, 1, 0)
    // plus local (0, 1, 0) puts the car at (3, 2, 0).
    l.car->transform().set_parent(&platform->transform(), false);
    l.car->transform().set_local_position(Vec3(0, 1, 0));
    l.pc->SliderColour = colour;
    colour->get_component<MeshRenderer>()->material(0)->set_color("_Color", Color(1, 0, 0, 1));
    l.gm->CarControls->set_active(false);
    l.body->constraints = freeze::all;

    // Undoes the whole boarding within the call, so no frame is needed before the checks.
    l.pc->sliderExit();
    EXPECT_EQ(l.car->transform().parent(), nullptr);
    EXPECT_NEAR(glm::length(l.car->transform().position() - Vec3(3, 2, 0)), 0, 1e-5f) << "stays where it is";
    EXPECT_TRUE(l.gm->CarControls->active_self());
    EXPECT_EQ(l.body->constraints, 0);
    const Color c = *colour->get_component<MeshRenderer>()->material(0)->get_color("_Color");
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    EXPECT_EQ(c.b, 1.0f);
}

TEST(PlayerColissionTest, StartZoneSwitchesItsTrafficDriverOnOnce) {
    Level l(3);
    l.spawn();
    GameObject* traffic = l.f.engine->create_object("Traffic");
    traffic->tag = "Traffic";
    auto* driver = traffic->add_component<AICarScript>();
    // Off to begin with, so that the check after the zone entry shows the zone switching it on.
    driver->set_enabled(false);
    GameObject* zone = l.thing("Start", "StartAi");
    zone->add_component<AIStartScript>()->AICarScriptScript = driver;
    const Ref<GameObject> kept = zone;

    l.pc->on_trigger_enter(*zone->get_component<Collider>());
    EXPECT_TRUE(driver->enabled());
    l.frames(1);
    EXPECT_FALSE(kept) << "the zone works once";
    l.frames(1);
    // The driver sets this value itself once it runs, which shows that it was really started and
    // not merely flagged as enabled.
    EXPECT_EQ(driver->requiredmaxtorque, 1500) << "the driver had its first frame";

    // A zone naming no driver, or without its start component, only goes.
    for (const bool with_script : {true, false}) {
        GameObject* empty = l.thing("Empty", "StartAi");
        if (with_script) empty->add_component<AIStartScript>();
        const Ref<GameObject> e = empty;
        l.pc->on_trigger_enter(*empty->get_component<Collider>());
        l.frames(1);
        EXPECT_FALSE(e);
    }
}

// A platform that carries the car 20 m along +Z in 2 s once boarded, and
// an exit zone on the way that lets the car go.
struct Ride : Level {
    GameObject* platform = nullptr;
    GameObject* deck = nullptr;
    GameObject* exit = nullptr;
    Animator* anim = nullptr;
    elevatingcollider* lift = nullptr;

    Ride() : Level(1, true) {
        platform = f.engine->create_object("Platform");
        platform->tag = "SliderGo";
        // Asleep while it is built, so the lift component wakes with its trigger, animator and
        // deck already in place.
        platform->set_active(false);
        auto* zone = platform->add_component<BoxCollider>();
        zone->is_trigger = true;
        zone->size = Vec3(4, 3, 6);
        lift = platform->add_component<elevatingcollider>();
        anim = platform->add_component<Animator>();
        AnimState ride;
        ride.name = "ride";
        AnimKey from, to;
        from.has_position = to.has_position = true;
        to.time = 2;
        to.position = Vec3(0, 0, 20);
        ride.keys = {from, to};
        anim->states = {ride};
        // Stays off until the car boards; boarding enables it, and that starts the ride.
        anim->set_enabled(false);
        deck = f.engine->create_object("Deck", &platform->transform());
        // The deck is 0.2 thick and centred at -0.6, so its top lies at -0.5, level with the
        // underside of the car's box, which is 1 high and centred at 0.
        deck->transform().set_local_position(Vec3(0, -0.6f, 0));
        deck->tag = "Road";
        deck->add_component<BoxCollider>()->size = Vec3(4, 0.2f, 6);
        deck->add_component<MeshRenderer>()->set_shared_material(0, std::make_shared<Material>());
        platform->set_active(true);
        exit = thing("Exit", "SliderExit");
        // The zone spans z from 14.5 to 15.5. With its nose 2 ahead of its centre, the car reaches
        // it when the centre is near 12.5.
        exit->transform().set_position(Vec3(0, 0, 15));
        exit->get_component<BoxCollider>()->is_trigger = true;
        exit->get_component<BoxCollider>()->size = Vec3(6, 3, 1);
    }
    // The result is dereferenced unchecked, so the deck's material must have a _Color; the tests
    // ask after boarding has painted it.
    Color deck_colour() { return *deck->get_component<MeshRenderer>()->material(0)->get_color("_Color"); }
};

TEST(PlayerColissionTest, APlatformCarriesTheFrozenCarUntilItsExitZone) {
    Ride r;
    r.spawn();  // on the platform, inside its boarding zone
    // The car has not moved: physics reports it inside the boarding zone, and boarding parents and
    // freezes it within these two frames.
    r.frames(2);
    EXPECT_EQ(r.car->transform().parent(), &r.platform->transform()) << "boarded";
    EXPECT_EQ(r.pc->SliderColour.get(), r.deck);
    EXPECT_EQ(r.lift->player.get(), &r.car->transform());
    EXPECT_EQ(r.deck_colour(), Color(1, 0, 0, 1));
    EXPECT_FALSE(r.shown(r.gm->CarControls));
    EXPECT_EQ(r.body->constraints, freeze::all);
    EXPECT_TRUE(r.anim->enabled());
    EXPECT_FALSE(r.platform->get_component<BoxCollider>()->enabled()) << "the boarding runs once";

    // Riding: the car goes with the platform until its nose is in the exit zone.
    r.run(0.8);
    EXPECT_EQ(r.car->transform().parent(), &r.platform->transform());
    EXPECT_NEAR(r.car->transform().position().z, r.platform->transform().position().z, 1e-3f);
    EXPECT_GT(r.car->transform().position().z, 5);
    // Together the two runs last 2.3 s, longer than the 2 s ride, so the platform has reached z =
    // 20 and the car was let go on the way.
    r.run(1.5);
    EXPECT_EQ(r.car->transform().parent(), nullptr) << "let go";
    EXPECT_TRUE(r.shown(r.gm->CarControls));
    EXPECT_EQ(r.body->constraints, 0);
    EXPECT_EQ(r.deck_colour(), Color::white());
    EXPECT_FALSE(r.exit->get_component<BoxCollider>()->enabled());
    const float left_at = r.car->transform().position().z;
    // These bounds lie around the 12.5 at which the nose meets the exit zone, with room for the
    // frame in which it is noticed.
    EXPECT_GT(left_at, 10);
    EXPECT_LT(left_at, 15);
    EXPECT_NEAR(r.platform->transform().position().z, 20, 1e-3f) << "the platform went on alone";
    // Once released, the car must stay where it is; no motion left over from the ride may carry it
    // on.
    r.run(1);
    EXPECT_NEAR(r.car->transform().position().z, left_at, 0.05f);
}

TEST(PlayerColissionTest, ThePlatformsOwnReleaseLetsTheCarGo) {
    Ride r;
    // With the exit zone switched off, the release has to come from deactivateplayer().
    r.exit->set_active(false);
    r.spawn();
    r.run(1);
    // Makes sure the car is still aboard, since the checks after the release would prove nothing
    // for a car that was already free.
    ASSERT_EQ(r.car->transform().parent(), &r.platform->transform());
    r.lift->deactivateplayer();
    EXPECT_EQ(r.car->transform().parent(), nullptr);
    EXPECT_TRUE(r.shown(r.gm->CarControls));
    EXPECT_EQ(r.body->constraints, 0);
}

}  // namespace
}  // namespace ts
