#include "run_line.h"
#include "qt_print.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(RunLine, DecimalSizes) {
    const struct {
        int64_t Bytes;
        const char* Text;
    } cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1234567, "1.2 MB"},
        {999949999, "999.9 MB"},
        {999950000, "1.0 GB"},   // rounds up into the next unit, never "1000.0 MB"
        {1200000000, "1.2 GB"},
        {4294967295, "4.3 GB"},
        {25000000000000, "25.0 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecimalSize(c.Bytes), c.Text) << c.Bytes;
}

TEST(RunLine, Durations) {
    const struct {
        int64_t Seconds;
        const char* Text;
    } cases[] = {{0, "0:00"}, {14, "0:14"}, {725, "12:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"},
                 {36000 + 59, "10:00:59"}};
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.Seconds), c.Text) << c.Seconds;
}

TEST(RunLine, WholeRunLines) {
    const struct {
        int Piece, Count;
        int64_t Done, Total, Moved, ElapsedMs;
        const char* Text;
    } cases[] = {
        // 1.26 GB in 6 s: 210 MB/s, and 2.8 GB left take 13.3 s, shown as 14.
        {3, 32, 1200000000, 4000000000, 1260000000, 6000, "piece 3 of 32 · 1.2 GB of 4.0 GB · 210.0 MB/s · 0:14 left"},
        // Too early for a speed.
        {1, 4, 0, 4000000000, 0, 0, "piece 1 of 4 · 0 B of 4.0 GB"},
        {1, 4, 300000000, 4000000000, 300000000, 999, "piece 1 of 4 · 300.0 MB of 4.0 GB"},
        // Nothing moved yet in this window (a diskette just went in).
        {2, 4, 1000000000, 4000000000, 0, 5000, "piece 2 of 4 · 1.0 GB of 4.0 GB"},
        // Only what moved since the clock started counts for the speed.
        {3, 4, 2000000000, 4000000000, 100000000, 10000, "piece 3 of 4 · 2.0 GB of 4.0 GB · 10.0 MB/s · 3:20 left"},
        {99, 99, 100000000000, 100000000000, 1000000000, 100000, "piece 99 of 99 · 100.0 GB of 100.0 GB · 10.0 MB/s · 0:00 left"},
        {1, 99, 1000000000, 100000000000, 1000000000, 100000, "piece 1 of 99 · 1.0 GB of 100.0 GB · 10.0 MB/s · 2:45:00 left"},
        // A join that rebuilds pieces reads all of them side by side.
        {0, 5, 2400, 4700, 0, 0, "all 5 pieces · 2.4 kB of 4.7 kB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunLineText(c.Piece, c.Count, c.Done, c.Total, c.Moved, c.ElapsedMs), QString::fromUtf8(c.Text)) << c.Text;
}

TEST(RunLine, AStepThatIsNoPieceOpensWithWhatItWrites) {
    EXPECT_EQ(RunLineText("2 recovery pieces", 5000000000, 8000000000, 1000000000, 5000),
              QString::fromUtf8("2 recovery pieces · 5.0 GB of 8.0 GB · 200.0 MB/s · 0:15 left"));
    EXPECT_EQ(RunLineText("recovery piece 1 of 3", 0, 4000, 0, 0), QString::fromUtf8("recovery piece 1 of 3 · 0 B of 4.0 kB"));
}
