/*
 * Checks how DxFileCRC32 reports progress and obeys a stop. MakeFile lays down random bytes and
 * stretches the file, and the callback notes each count it is given; its return value decides
 * whether the sum goes on, zero to continue and one to stop. Sums taken without a callback serve
 * as the reference.
 */
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace stamina;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A file of data followed by a hole, so that both ways of summing report.
std::string MakeFile(TempDir& dir, size_t data, off_t size) {
    const std::string path = dir / "big.bin";
    WriteFile(path, testing_support::RandomBytes(data, 7));
    // Growing the file past its data adds a range that reads as zeros; with equal sizes nothing
    // changes.
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
}

}  // namespace

TEST(CrcProgress, HearsGrowingByteCountsUpToTheSize) {
    struct Case {
        size_t Data;
        off_t Size;
    };
    for (const Case& c : {Case{5 << 20, 5 << 20}, Case{1 << 20, 48 << 20}, Case{100, 100}}) {
        TempDir dir;
        const std::string path = MakeFile(dir, c.Data, c.Size);
        std::vector<int64_t> heard;
        const Result<int64_t> crc = DxFileCRC32(path, [&](int64_t done, int64_t total) {
            EXPECT_EQ(total, c.Size);
            heard.push_back(done);
            return 0;
        });
        EXPECT_EQ(crc, DxFileCRC32(path)) << "the callback changes no sum";
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), c.Size);
        for (size_t i = 1; i < heard.size(); ++i) EXPECT_LE(heard[i - 1], heard[i]) << i;
        // Every block is heard: no step longer than the read buffer.
        if (c.Size > (1 << 20)) {
            // 48 MiB in steps of at most 256 KiB means at least 192 calls, and 5 MiB means 20.
            EXPECT_GE(heard.size(), static_cast<size_t>(c.Size / (256 << 10)));
        }
    }
}

TEST(CrcProgress, StopEndsTheSumAsAborted) {
    TempDir dir;
    const std::string path = MakeFile(dir, 1 << 20, 64 << 20);
    int calls = 0;
    int64_t last = 0;
    const Result<int64_t> crc = DxFileCRC32(path, [&](int64_t done, int64_t total) {
        ++calls;
        last = done;
        return done >= total / 4 ? 1 : 0;
    });
    EXPECT_EQ(crc.Why, kOperationAborted);
    // The stop is asked at 16 MiB of 64, and 64 << 19 is 32 MiB, so some overshoot is allowed.
    EXPECT_LT(last, int64_t{64} << 19) << "the sum ended soon after the stop, not at the end";
    const int callsAtStop = calls;
    EXPECT_FALSE(DxFileCRC32(path).Failed()) << "a stopped sum leaves the file readable and stores no value";
    EXPECT_EQ(calls, callsAtStop);
}
