/*
 * Puts a car into a parking spot made of a front and a back trigger zone and checks what
 * ParkingCheckSc makes of its heading. With the car in both zones, a heading in the window the
 * level asks for parks it, one in the opposite window brings the wrong-way warning, and one
 * between them asks the player to straighten up. Spot builds level, zones and car; tests set a
 * heading, enter the zones and run frames. The last test leaves the movement to physics instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/game/play/play_fixture.hpp"

namespace ts {
namespace {

// The spot's tint tells the state: yellow at rest, amber for straighten up, red for the wrong way,
// green once parked.
constexpr Color red{1, 0, 0, 1};
constexpr Color green{0, 1, 0, 1};
constexpr Color yellow{1, 0.92f, 0.016f, 1};
constexpr Color amber{1, 0.55f, 0, 1};

// Forward window -20..20, reverse window 150..180 unless a case says otherwise.
struct Spot : test::PlayFixture {
    // Handed to the controller as its parking area and kept here as well, so spot_is() reads the
    // very material that the game code tints.
    std::shared_ptr<Material> area = std::make_shared<Material>();
    Rigidbody* body = nullptr;
    ParkingCheckSc* check = nullptr;
    GameObject* park_f = nullptr;
    GameObject* park_b = nullptr;

    explicit Spot(bool forwardparking, bool physics = false, float fwd_min = -20, float fwd_max = 20,
                  float rev_min = 150, float rev_max = 180)
        : PlayFixture("classicmode", 1, physics) {
        Engine& e = *f.engine;
        gm->parkingarea = {"parkingarea", area};
        start_controller();

        make_level(forwardparking);
        GameObject* level_root = &level->game_object();
        // The windows must be set before make_car below, because the new car takes its own copy of
        // them.
        level->minianglefrwd = fwd_min;
        level->Maxanglefrwd = fwd_max;
        level->miniangleRev = rev_min;
        level->MaxangleRev = rev_max;
        level->parkingArrow = e.create_object("parkingArrow", &level_root->transform());
        level->groundArrow = e.create_object("groundArrow", &level_root->transform());
        // The zones are 2 deep along z, so the front one covers 9 to 11 and the back one 6 to 8,
        // with a gap of 1 between them.
        park_f = zone("ParkF", Vec3(0, 0, 10));
        park_b = zone("ParkB", Vec3(0, 0, 7));
        open_level();
        frames(1);

        make_car([&](GameObject& c) {
            body = c.get_component<Rigidbody>();
            c.add_component<PlayerColission>();
            check = c.add_component<ParkingCheckSc>();
        });
    }

    GameObject* zone(const char* tag, Vec3 at) {
        GameObject* z = f.engine->create_object(tag);
        z->tag = tag;
        z->transform().set_position(at);
        auto* c = z->add_component<BoxCollider>();
        c->is_trigger = true;
        c->size = Vec3(4, 2, 2);
        return z;
    }
    // Calls the trigger handler directly, so a car can be in a zone without being moved there. The
    // heading is judged in a frame, so tests run one before they check the result.
    void enter(GameObject* z) { check->on_trigger_enter(*z->get_component<Collider>()); }
    void leave(GameObject* z) { check->on_trigger_exit(*z->get_component<Collider>()); }
    void heading(float degrees) { car->transform().set_euler_angles(Vec3(0, degrees, 0)); }

    // The flag is true while the level is still open and drops when the car parks, hence the
    // negation.
    bool parked() const { return !check->LevelCompleteBool; }
    bool warning() const { return gm->ParkWarningPanel->active_self(); }
    bool straighten() const { return gm->StraightenPanel->active_self(); }
    const Sprite* arrow() const { return gm->StraightenArrow->sprite.get(); }
    // Compares red, green and blue within a small tolerance and leaves alpha out. A material with
    // no _Color reads as clear, which matches none of the four tints.
    bool spot_is(const Color& c) const {
        const Color now = area->get_color("_Color").value_or(Color::clear());
        return std::abs(now.r - c.r) < 1e-4f && std::abs(now.g - c.g) < 1e-4f && std::abs(now.b - c.b) < 1e-4f;
    }
};

TEST(ParkingCheckTest, CreatedCarCopiesTheLevelWindows) {
    Spot s(true, false, -25, 15, 140, 175);
    EXPECT_EQ(s.check->MinAngle, -25);
    EXPECT_EQ(s.check->MaxAngle, 15);
    EXPECT_EQ(s.check->MinAngle_Rev, 140);
    EXPECT_EQ(s.check->MaxAngle_Rev, 175);
    EXPECT_EQ(s.check->GameControllerScript.get(), s.gm);
    EXPECT_EQ(s.check->PlayerColissionScript.get(), s.car->get_component<PlayerColission>());
}

// Headings are read as 0 to 360 but the windows are signed, so 340 counts as -20 and just fits a
// window of -20 to 20, while 339.5 counts as -20.5 and falls outside.
TEST(ParkingCheckTest, HeadingInsideTheWindowParksBothEndsIncluded) {
    struct Case {
        bool forwardparking;
        float heading;  // as the transform reads it, 0..360
        bool parks;
    };
    const Case cases[] = {
        {true, 0, true},     {true, 350, true},    {true, 340, true},     {true, 20, true},
        {true, 20.5f, false}, {true, 339.5f, false}, {true, 90, false},   {true, 180, false},
        {false, 150, true},  {false, 180, true},   {false, 149.5f, false}, {false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.forwardparking ? "forward " : "reverse ") + std::to_string(c.heading));
        // A new spot for each row, since a car that has parked stays parked.
        Spot s(c.forwardparking);
        s.heading(c.heading);
        s.enter(s.park_f);
        s.enter(s.park_b);
        s.f.frames(1);
        EXPECT_EQ(s.parked(), c.parks);
        EXPECT_EQ(s.body->is_kinematic, c.parks);
        EXPECT_EQ(s.coins(), c.parks ? 900 : 0) << "paid at once, before the countdown ends";
    }
    Spot s(true);
    // 350 read as a signed angle is 350 - 360 = -10.
    s.heading(350);
    EXPECT_NEAR(s.check->yaw(), -10, 1e-3f);
}

// With one zone entered nothing is judged, even at a perfect heading. In both zones 90 fits
// neither -20 to 20 nor 150 to 180, so the car is asked to straighten up instead of being warned.
TEST(ParkingCheckTest, OneZoneDoesNothingAndAHeadingBetweenTheWindowsSaysStraightenUp) {
    Spot one(true);
    one.heading(0);
    one.enter(one.park_f);
    one.f.frames(2);
    EXPECT_FALSE(one.parked());
    EXPECT_FALSE(one.warning());
    EXPECT_FALSE(one.straighten());

    Spot between(true);
    between.heading(90);
    between.enter(between.park_f);
    between.enter(between.park_b);
    between.f.frames(2);
    EXPECT_FALSE(between.parked());
    EXPECT_FALSE(between.warning());
    EXPECT_TRUE(between.straighten());
    EXPECT_TRUE(between.spot_is(amber));
}

// The heading window of 0 +- 20: a car 30 degrees right of it is told to
// steer left, the spot goes amber, and turning into the window parks it.
TEST(ParkingCheckTest, StraightenUpShowsTheWayToSteerUntilTheCarIsStraight) {
    Spot s(true);
    s.heading(30);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.frames(1);
    ASSERT_TRUE(s.straighten());
    EXPECT_EQ(s.arrow(), s.gm->SteerLeftSprite.get());
    EXPECT_TRUE(s.spot_is(amber));
    // 335 counts as -25, below the lower edge of -20, so the arrow has to change sides while the
    // panel stays up.
    s.heading(335);
    s.f.frames(1);
    EXPECT_EQ(s.arrow(), s.gm->SteerRightSprite.get()) << "25 degrees left of the window";
    EXPECT_TRUE(s.straighten());

    s.heading(10);
    s.f.frames(1);
    EXPECT_TRUE(s.parked());
    EXPECT_FALSE(s.straighten());
    EXPECT_TRUE(s.spot_is(green)) << "the countdown's green, not put back to yellow";
}

// Both zones are needed for the hint, so leaving one of them, whichever it is, must hide the panel
// and put the tint back.
TEST(ParkingCheckTest, LeavingEitherZoneTakesStraightenUpAway) {
    for (bool front : {true, false}) {
        SCOPED_TRACE(front ? "front zone" : "back zone");
        Spot s(true);
        s.heading(60);
        s.enter(s.park_f);
        s.enter(s.park_b);
        s.f.frames(1);
        ASSERT_TRUE(s.straighten());
        s.leave(front ? s.park_f : s.park_b);
        s.f.frames(1);
        EXPECT_FALSE(s.straighten());
        EXPECT_TRUE(s.spot_is(yellow));
    }
}

TEST(ParkingCheckTest, TheWrongWayWarningHoldsTheSpotOverStraightenUp) {
    Spot s(true);
    // 170 lies in the reverse window of 150 to 180, which is the wrong way round for a forward
    // spot.
    s.heading(170);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.frames(1);
    ASSERT_TRUE(s.warning());
    // 60 would normally bring up straighten up, but the warning already on show keeps both the
    // panel and the red tint.
    s.heading(60);
    s.f.frames(2);
    EXPECT_TRUE(s.warning()) << "only leaving the front zone hides it";
    EXPECT_FALSE(s.straighten());
    EXPECT_TRUE(s.spot_is(red));
}

// Reverse windows written past -180, as several levels have them: a car read
// at 170 faces the wrong way as much as one read at -170.
TEST(ParkingCheckTest, AWindowWrittenPastMinus180HoldsHeadingsOnBothSides) {
    // Both headings fall into -195 to -165 once a full turn is taken off: 170 - 360 = -190 and 190
    // - 360 = -170. Comparing only the signed reading of 170 would miss the window.
    for (float heading : {170.0f, 190.0f}) {
        SCOPED_TRACE(heading);
        Spot s(true, false, -15, 15, -195, -165);
        s.heading(heading);
        s.enter(s.park_f);
        s.enter(s.park_b);
        s.f.frames(1);
        EXPECT_TRUE(s.warning());
        EXPECT_EQ(s.gm->erorrParkingText->text, "Park Forward ");
        EXPECT_FALSE(s.straighten());
    }
    // The same window now serves as the forward one of a reverse spot, so the wrap must work for
    // either window.
    Spot s(false, false, -195, -165, -15, 15);
    s.heading(170);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.frames(1);
    EXPECT_TRUE(s.warning());
    EXPECT_EQ(s.gm->erorrParkingText->text, "Park Reverse ");
}

TEST(ParkingCheckTest, ParkedSequenceRunsOnceThenTheCountdownCompletes) {
    Spot s(true);
    s.heading(5);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.frames(1);
    ASSERT_TRUE(s.parked());
    EXPECT_TRUE(s.spot_is(green));
    EXPECT_TRUE(s.gm->parkingimg->active_self());

    // Out of the spot and back in during the countdown.
    s.leave(s.park_f);
    s.leave(s.park_b);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.run_for(2.8);
    EXPECT_EQ(s.coins(), 900) << "one payment per attempt";
    EXPECT_FALSE(s.gm->LevelCompletePanel->active_self());
    // Together with the 2.8 seconds before, this makes 3.2, so the countdown has to end between
    // those two points.
    s.f.run_for(0.4);
    EXPECT_TRUE(s.gm->LevelCompletePanel->active_self());
    EXPECT_EQ(s.coins(), 900);
}

TEST(ParkingCheckTest, FacingBackwardsInAForwardSpotWarnsUntilTheFrontZoneIsLeft) {
    Spot s(true);
    s.heading(180);
    s.enter(s.park_f);
    s.enter(s.park_b);
    // Entering both zones hides the two arrows at once, before any frame. The warning in the next
    // frame brings back the ground arrow alone.
    EXPECT_FALSE(s.level->groundArrow->active_self());
    EXPECT_FALSE(s.level->parkingArrow->active_self());
    s.f.frames(1);
    EXPECT_FALSE(s.parked());
    EXPECT_TRUE(s.warning());
    EXPECT_TRUE(s.level->groundArrow->active_self());
    EXPECT_FALSE(s.level->parkingArrow->active_self());
    EXPECT_TRUE(s.spot_is(red));
    EXPECT_EQ(s.gm->erorrParkingText->text, "Park Forward ");

    // Turning round inside the spot parks the car even though the warning is still up; the two
    // states do not exclude each other.
    s.heading(0);
    s.f.frames(1);
    EXPECT_TRUE(s.parked());
    EXPECT_TRUE(s.warning()) << "only leaving the front zone hides it";

    // Leaving the front zone acts within the call, with no frame in between: it hides the warning,
    // resets the tint and shows both arrows again.
    s.leave(s.park_f);
    EXPECT_FALSE(s.warning());
    EXPECT_TRUE(s.spot_is(yellow));
    EXPECT_TRUE(s.level->groundArrow->active_self());
    EXPECT_TRUE(s.level->parkingArrow->active_self());
}

TEST(ParkingCheckTest, FacingForwardInAReverseSpotWarnsWithoutTouchingTheArrows) {
    // 10 lies in the forward window, so it is wrong here. Unlike in a forward spot, the ground
    // arrow stays hidden after the warning.
    Spot s(false);
    s.heading(10);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.frames(1);
    EXPECT_FALSE(s.parked());
    EXPECT_TRUE(s.warning());
    EXPECT_TRUE(s.spot_is(red));
    EXPECT_EQ(s.gm->erorrParkingText->text, "Park Reverse ");
    EXPECT_FALSE(s.level->groundArrow->active_self());
    EXPECT_FALSE(s.level->parkingArrow->active_self());
}

TEST(ParkingCheckTest, LeavingTheBackZoneAloneChangesNothingShown) {
    Spot s(true);
    s.heading(180);
    s.enter(s.park_f);
    s.enter(s.park_b);
    s.f.frames(1);
    ASSERT_TRUE(s.warning());
    // Leaving the back zone clears Backbool only. The warning, the red tint and the arrows wait
    // for the front zone to be left.
    s.leave(s.park_b);
    EXPECT_FALSE(s.check->Backbool);
    EXPECT_TRUE(s.check->Frontbool);
    EXPECT_TRUE(s.warning());
    EXPECT_TRUE(s.spot_is(red));
    EXPECT_FALSE(s.level->parkingArrow->active_self());
    EXPECT_TRUE(s.level->groundArrow->active_self());
}

TEST(ParkingCheckTest, DrivingThroughAtSpeedParksAtTheFirstFrameInBothZones) {
    Spot s(true, true);
    s.heading(0);
    // At 20 metres a second the 3 metres in which the car touches both zones pass in 0.15 seconds,
    // so the check has to act in one of the few frames that fall in between.
    s.body->set_velocity(Vec3(0, 0, 20));
    s.f.run_for(1);
    ASSERT_TRUE(s.parked());
    EXPECT_TRUE(s.body->is_kinematic);
    // Both zones overlap the car's 4 m length only while its centre is between 7 and 10.
    const float z = s.car->transform().position().z;
    // The centre reaches 2 metres each way. The nose meets the front zone, which starts at 9, once
    // the centre passes 7, and the tail leaves the back zone, which ends at 8, at 10.
    EXPECT_GT(z, 7);
    EXPECT_LT(z, 10);
    // The body is kinematic now, so the speed it had must not carry it any further.
    s.f.run_for(0.5);
    EXPECT_NEAR(s.car->transform().position().z, z, 1e-4f) << "frozen where it parked";
    EXPECT_EQ(s.coins(), 900);
}

}  // namespace
}  // namespace ts
