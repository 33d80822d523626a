// The frame-time summary the windowed game logs at exit.

#include <gtest/gtest.h>

#include "app/frame_times.hpp"

namespace ts {
namespace {

TEST(FrameTimesTest, MedianAndTheSlowTwentieth) {
    const struct {
        int fast, slow;       // frames of 10 ms and of 50 ms
        double median, tail;  // seconds: median and the 95th-percentile frame time
    } cases[] = {
        {100, 0, 0.010, 0.010},
        {95, 5, 0.010, 0.010},  // exactly one in twenty is slow: the twentieth is still fast
        {94, 6, 0.010, 0.050},
        {40, 60, 0.050, 0.050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fast << " fast, " << c.slow << " slow");
        FrameTimes t;
        for (int i = 0; i < c.slow; ++i) t.add(0.050);
        for (int i = 0; i < c.fast; ++i) t.add(0.010);
        EXPECT_EQ(t.count(), c.fast + c.slow);
        EXPECT_NEAR(t.median(), c.median, FrameTimes::bin_seconds);
        EXPECT_NEAR(t.quantile(0.95), c.tail, FrameTimes::bin_seconds);
        EXPECT_NEAR(t.low_fps(), 1 / c.tail, 1);
    }
}

TEST(FrameTimesTest, LongAndBrokenFramesStayInBounds) {
    FrameTimes t;
    EXPECT_EQ(t.median(), 0);
    EXPECT_EQ(t.summary(), "no frames drawn");
    t.add(-1);
    t.add(0.0 / 0.0);
    EXPECT_EQ(t.count(), 0) << "no negative or nan frame is counted";
    t.add(5.0);  // a five-second hitch lands in the last bin
    t.add(0.0167);
    t.add(0.2504);  // a hitch, to the millisecond
    EXPECT_NEAR(t.quantile(1), 1.0, 0.001);
    EXPECT_NEAR(t.quantile(0.6), 0.2505, 1e-9);
    EXPECT_NEAR(t.quantile(0), 0.0167, FrameTimes::bin_seconds);
    EXPECT_NE(t.summary().find("3 frames"), std::string::npos) << t.summary();
}

TEST(FrameTimesTest, SummaryReadsAsMillisecondsAndFrameRates) {
    FrameTimes t;
    for (int i = 0; i < 20; ++i) t.add(i == 0 ? 0.040 : 0.01667);
    EXPECT_EQ(t.summary(), "median 16.7 ms (60.0 fps), 5th percentile 60.0 fps (16.7 ms), 20 frames");
    t.add(0.040);
    EXPECT_EQ(t.summary(), "median 16.7 ms (60.0 fps), 5th percentile 25.0 fps (40.0 ms), 21 frames");
}

}  // namespace
}  // namespace ts
