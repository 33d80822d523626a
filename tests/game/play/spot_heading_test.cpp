#include "game/play/spot_heading.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ts {
namespace {

// The windows of shipped levels: forward parking facing +90, reverse parking
// facing -90, and a reverse level facing 0 whose wrong-way window is written
// past -180.
constexpr HeadingWindows east{75, 105, -105, -75};
constexpr HeadingWindows north_rev{-195, -165, -15, 15};

TEST(SpotHeadingTest, HeadingsAroundTheRightWayParkStraightenOrWarn) {
    struct Case {
        const char* level;
        HeadingWindows windows;
        bool forwardparking;
        float centre;   // of the window the level asks for
        float offset;   // of the car's heading from it
        bool reversing;
        SpotHeading::State state;
        Turn turn;      // for straighten
    };
    using S = SpotHeading;
    const Case cases[] = {
        {"forward", east, true, 90, 0, false, S::parked, Turn::left},
        {"forward", east, true, 90, 14, false, S::parked, Turn::left},
        {"forward", east, true, 90, -14, false, S::parked, Turn::left},
        {"forward", east, true, 90, 15, false, S::parked, Turn::left},
        // Nose too far right: turn it left, steering left going forwards...
        {"forward", east, true, 90, 16, false, S::straighten, Turn::left},
        {"forward", east, true, 90, 30, false, S::straighten, Turn::left},
        // ...and steering right in reverse, which swings the nose left.
        {"forward", east, true, 90, 16, true, S::straighten, Turn::right},
        {"forward", east, true, 90, -20, false, S::straighten, Turn::right},
        {"forward", east, true, 90, -20, true, S::straighten, Turn::left},
        {"forward", east, true, 90, 180, false, S::wrong_way, Turn::left},
        {"reverse", east, false, -90, 0, true, S::parked, Turn::left},
        {"reverse", east, false, -90, 14, true, S::parked, Turn::left},
        {"reverse", east, false, -90, 16, true, S::straighten, Turn::right},
        {"reverse", east, false, -90, 30, true, S::straighten, Turn::right},
        {"reverse", east, false, -90, -20, true, S::straighten, Turn::left},
        {"reverse", east, false, -90, -20, false, S::straighten, Turn::right},
        {"reverse", east, false, -90, 180, true, S::wrong_way, Turn::left},
        {"reverse", north_rev, false, 0, 0, true, S::parked, Turn::left},
        {"reverse", north_rev, false, 0, 14, true, S::parked, Turn::left},
        {"reverse", north_rev, false, 0, 16, true, S::straighten, Turn::right},
        {"reverse", north_rev, false, 0, 30, true, S::straighten, Turn::right},
        {"reverse", north_rev, false, 0, -20, true, S::straighten, Turn::left},
        // Facing the wrong way, read either side of 180.
        {"reverse", north_rev, false, 0, 180, true, S::wrong_way, Turn::left},
        {"reverse", north_rev, false, 0, 170, true, S::wrong_way, Turn::left},
        {"reverse", north_rev, false, 0, -170, true, S::wrong_way, Turn::left},
        // Between the windows on the far side: the short way round to the right one.
        {"reverse", north_rev, false, 0, 120, true, S::straighten, Turn::right},
        {"reverse", north_rev, false, 0, -120, true, S::straighten, Turn::left},
    };
    for (const Case& c : cases) {
        // Headings as the parking check reads them, in -180..180.
        float yaw = c.centre + c.offset;
        if (yaw > 180) yaw -= 360;
        if (yaw < -180) yaw += 360;
        SCOPED_TRACE(std::string(c.level) + " level, heading " + std::to_string(yaw) +
                     (c.reversing ? " in reverse" : " in drive"));
        const SpotHeading h = spot_heading(yaw, c.windows, c.forwardparking, c.reversing);
        EXPECT_EQ(h.state, c.state);
        if (c.state == S::straighten) {
            EXPECT_EQ(h.turn, c.turn);
        }
    }
}

TEST(SpotHeadingTest, AWindowHoldsTheSameHeadingReadAWholeTurnOn) {
    EXPECT_TRUE(heading_in_window(170, -195, -165));
    EXPECT_TRUE(heading_in_window(-170, -195, -165));
    EXPECT_TRUE(heading_in_window(-165, -195, -165)) << "the ends count";
    EXPECT_TRUE(heading_in_window(165, -195, -165));
    EXPECT_FALSE(heading_in_window(164.5f, -195, -165));
    EXPECT_FALSE(heading_in_window(-164.5f, -195, -165));
    EXPECT_TRUE(heading_in_window(-10, -20, 20));
    EXPECT_FALSE(heading_in_window(-20.5f, -20, 20));
    EXPECT_FALSE(heading_in_window(0, 20, -20)) << "a window the wrong way round holds nothing";
}

}  // namespace
}  // namespace ts
