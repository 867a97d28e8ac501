/*
 * Splits files into numbered pieces with WriteSplitPiece, joins them again with MergePiece, and
 * checks contents, headers, failure codes and the names left in the folder. A join is a run of
 * calls from piece 1 upward that share progress kept between calls; the target gets its name only
 * when the last piece is in and the whole file's CRC-32 agrees. Until then the data sits in an
 * unnamed file or one with a marked hidden name, which AbandonMerge removes. SplitAll and MergeAll
 * run the whole sequence, and PartialsOf with NamesBesidePartials tells unfinished files from
 * everything else.
 */
#include "forged_piece.h"
#include "failure_print.h"
#include "network_mount.h"
#include "small_disk.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::FolderNames;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int64_t kPiece = 512 + 1000;   // 1000 data bytes per piece

// Why the last SplitAll or MergeAll failed.
Failure helperFailure;

// Writes the pieces in order and stops at the first that fails, returning -1 with the reason in
// helperFailure, which LastError turns into text. Pieces written before the failure stay in the
// folder.
int SplitAll(const std::string& source, const std::string& base, int64_t pieceSize) {
    const Result<int> n = CountSplitPieces(pieceSize, source);
    // Kept even when no piece is written, so a failed count can be explained as well.
    helperFailure = n.Why;
    for (int i = 1; i <= n.Value; ++i)
        if ((helperFailure = WriteSplitPiece(nullptr, pieceSize, i, source, base)).Failed()) return -1;
    return n.Value;
}

// Returns the first failure and leaves the join as it stands at that piece; the caller decides
// whether to retry the piece or call AbandonMerge.
Failure MergeAll(const std::string& base, const std::string& target, int n, bool restoreDate = false) {
    for (int i = 1; i <= n; ++i)
        if (Failure failed = MergePiece(nullptr, restoreDate, i, target, base); failed.Failed()) return failed;
    return {};
}

std::string LastError() { return FailureText(helperFailure); }

void SetMtime(const std::string& path, time_t seconds, long nanoseconds) {
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Follows links. A failed call marks the test as failed but does not stop it, and the caller then
// works with the zeroed struct.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// The unfinished files of a join into `name` in `folder`.
std::vector<std::string> PartialsOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    // rfind with position 0 compares at the start of the entry only. The dot after the name keeps
    // a partial file of "out2" from being counted for "out".
    for (const std::string& entry : FolderNames(folder))
        if (entry.rfind("." + name + ".vtrl-partial-", 0) == 0) found.push_back(entry);
    return found;
}

// What the folder holds besides the unfinished files of a join into `name`.
std::vector<std::string> NamesBesidePartials(const std::string& folder, const std::string& name) {
    std::vector<std::string> names = FolderNames(folder), partials = PartialsOf(folder, name);
    // Takes the partial files out of the listing and keeps the order of the rest, so the result
    // can be compared with a fixed list.
    std::erase_if(names, [&](const std::string& entry) { return std::ranges::count(partials, entry) > 0; });
    return names;
}

// How many marked files an unfinished join leaves: none where the file system writes
// it without a name, else exactly one.
size_t MarkedFilesWhileUnfinished(const std::string& folder) {
    return testing_support::HasUnnamedFiles(folder) ? 0 : 1;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    // lstat is needed because stat reports the file behind a link and fails on a dangling one.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

// Padding with zeros stops at three digits, and the number simply grows from 1000 on.
TEST(Pieces, ExtensionsHaveThreeDigitsAtLeast) {
    EXPECT_EQ(PieceExtension(1), ".001");
    EXPECT_EQ(PieceExtension(9), ".009");
    EXPECT_EQ(PieceExtension(10), ".010");
    EXPECT_EQ(PieceExtension(99), ".099");
    EXPECT_EQ(PieceExtension(999), ".999");
    EXPECT_EQ(PieceExtension(1000), ".1000");
}

// One size to split at 1000 data bytes per piece, with the number of pieces it has to make.
struct RoundTripCase {
    const char* Label;
    size_t Size;
    int Pieces;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, JoinedFileEqualsTheOriginal) {
    const RoundTripCase& c = GetParam();
    TempDir dir;
    const std::string data = testing_support::RandomBytes(c.Size, static_cast<uint32_t>(c.Size));
    WriteFile(dir / "movie.mkv", data);
    // The count is asked for before any piece exists and then has to match what the split writes.
    ASSERT_EQ(CountSplitPieces(kPiece, dir / "movie.mkv").Value, c.Pieces);
    ASSERT_EQ(SplitAll(dir / "movie.mkv", dir / "movie", kPiece), c.Pieces) << LastError();
    for (int i = 1; i <= c.Pieces; ++i) {
        std::string piece = dir / ("movie" + PieceExtension(i));
        // No piece may exceed the requested 1512 bytes, header included; the last may be smaller.
        EXPECT_LE(StatOf(piece).st_size, kPiece) << "piece " << i;
    }
    // Looks for one piece too many, as a wrong rounding at an exact multiple would write.
    EXPECT_FALSE(FileExists(dir / ("movie" + PieceExtension(c.Pieces + 1))));
    ASSERT_EQ(MergeAll(dir / "movie", dir / "rebuilt.mkv", c.Pieces), Failure{});
    EXPECT_TRUE(ReadFile(dir / "rebuilt.mkv") == data);
}

// The sizes sit on the edges of the rounding. An empty file still makes one piece, so that there
// is a header to join from; 3000 bytes make three pieces without an empty fourth; 3001 need a
// fourth for one byte; 98001 make 99, the last again with a single byte.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RoundTrip,
    ::testing::Values(RoundTripCase{"Empty", 0, 1}, RoundTripCase{"OneByte", 1, 1},
                      RoundTripCase{"ExactMultiple", 3000, 3}, RoundTripCase{"OneByteOver", 3001, 4},
                      RoundTripCase{"NinetyNinePieces", 98 * 1000 + 1, 99}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(Pieces, SparseFileOverFourGigabytesRoundTrips) {
    TempDir dir;
    const std::string source = dir / "disk.img";
    // 4294979641 bytes, which does not fit in 32 bits, so an offset or length cut to 32 bits would
    // show.
    const int64_t size = (int64_t{4} << 30) + 12345;
    {
        // Creates the empty file; growing it with truncate then makes one large hole that takes up
        // almost no disk space.
        std::fstream out(source, std::ios::binary | std::ios::out | std::ios::trunc);
    }
    ASSERT_EQ(::truncate(source.c_str(), size), 0);
    // Data at the start, across the 4 GiB line and at the very end.
    const std::vector<std::pair<int64_t, std::string>> marks = {
        {0, "first bytes"}, {(int64_t{4} << 30) - 5, "across the line"}, {size - 4, "end!"}};
    {
        // Opened with in and out together because out alone would empty the file again. The second
        // mark starts 5 of its 15 bytes before the 4 GiB line, so a single write crosses it.
        std::fstream out(source, std::ios::binary | std::ios::in | std::ios::out);
        for (const auto& [at, text] : marks) {
            out.seekp(at);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
    }
    // The header comes out of this size, so two pieces hold 3 GiB less 1024 bytes and the third
    // takes the remaining 1 GiB and 13369 bytes, including the 4 GiB line.
    const int64_t pieceSize = int64_t{1536} << 20;   // 1.5 GiB
    ASSERT_EQ(SplitAll(source, dir / "disk", pieceSize), 3) << LastError();
    SplitHeader h{};
    ASSERT_EQ(DxSplitHeader(dir / "disk.003", h), stamina::Failure{});
    EXPECT_EQ(h.PieceNumber, 3);
    ASSERT_EQ(MergeAll(dir / "disk", dir / "rebuilt.img", 3), Failure{});
    EXPECT_EQ(StatOf(dir / "rebuilt.img").st_size, size);
    // st_blocks counts units of 512 bytes. Less than 1 MiB in use for a file of over 4 GiB shows
    // that the join skipped the zeros instead of writing them.
    EXPECT_LT(StatOf(dir / "rebuilt.img").st_blocks * 512, 1 << 20) << "holes stay holes";
    // Compares the files by checksum, which covers the long runs of zeros without holding either
    // file in memory.
    EXPECT_EQ(DxFileCRC32(dir / "rebuilt.img").Value, DxFileCRC32(source).Value);
    std::ifstream in(dir / "rebuilt.img", std::ios::binary);
    for (const auto& [at, text] : marks) {
        std::string got(text.size(), '\0');
        in.seekg(at);
        in.read(got.data(), static_cast<std::streamsize>(got.size()));
        // The marks are read back one by one, so a failure tells at which offset the data went
        // wrong.
        EXPECT_EQ(got, text) << "at " << at;
    }
}

TEST(Pieces, HeaderFieldsReadBack) {
    TempDir dir;
    const std::string source = dir / "report.pdf";
    WriteFile(source, std::string(2500, 'x'));
    // A fixed time set before the split, because the header takes the date from the source file.
    SetMtime(source, 981173106, 0);   // 2001-02-03 04:05:06 UTC
    ASSERT_EQ(SplitAll(source, dir / "report", kPiece), 3);
    SplitHeader h{};
    ASSERT_EQ(DxSplitHeader(dir / "report.002", h), stamina::Failure{});
    EXPECT_EQ(h.PieceNumber, 2);
    EXPECT_EQ(h.PieceCount, 3);
    // The field has a fixed width and need not end in a NUL, so all of it is taken and the padding
    // trimmed off.
    EXPECT_EQ(TrimSpaces(std::string(h.OriginalName, sizeof h.OriginalName)), "report.pdf");
    int64_t seconds = 0, nanoseconds = 0;
    // The header keeps the date as a floating-point day count, which FromOleDate turns back into
    // seconds since 1970.
    ASSERT_TRUE(FromOleDate(h.OriginalDate, seconds, nanoseconds));
    EXPECT_EQ(seconds, 981173106);
    // Every piece carries the sum of the whole original.
    for (const char* piece : {"report.001", "report.002", "report.003"})
        EXPECT_EQ(SetCrc32(dir / piece).Value, DxFileCRC32(source).Value) << piece;
    // Not a piece: a plain file, a short file and a missing one.
    EXPECT_TRUE(DxSplitHeader(source, h).Failed());
    // Four bytes are far less than a header, so the read has to fail on the length and not use
    // fields that were not filled.
    WriteFile(dir / "short.001", "VTRL");
    EXPECT_TRUE(DxSplitHeader(dir / "short.001", h).Failed());
    EXPECT_TRUE(DxSplitHeader(dir / "missing.001", h).Failed());
    // SetCrc32 gets its value from a piece's header, so it fails for the same three files.
    for (const std::string& other : {source, dir / "short.001", dir / "missing.001"}) EXPECT_TRUE(SetCrc32(other).Why.Failed());
}

TEST(Pieces, LongNameIsCutAtACharacterBoundary) {
    TempDir dir;
    // Ends at 240 bytes, or 120 characters, which is more than the 234 bytes of the header's name
    // field.
    std::string name;
    while (name.size() < 240) name += "\xC3\xA9";   // "é" repeated: two bytes each
    const std::string source = dir / name;
    WriteFile(source, "content");
    ASSERT_EQ(WriteSplitPiece(nullptr, kPiece, 1, source, dir / "piece"), stamina::Failure{});
    SplitHeader h{};
    ASSERT_EQ(DxSplitHeader(dir / "piece.001", h), stamina::Failure{});
    std::string stored = TrimSpaces(std::string(h.OriginalName, sizeof h.OriginalName));
    // 234 bytes hold exactly 117 two-byte characters, so the stored name ends with a complete one.
    EXPECT_EQ(stored.size(), 234u);
    EXPECT_EQ(stored, name.substr(0, 234));
}

TEST(Pieces, RestoreDateGivesTheOriginalModificationTime) {
    TempDir dir;
    const std::string source = dir / "a.bin";
    WriteFile(source, testing_support::RandomBytes(2500, 7));
    // The fraction of a second is part of the test: a restore in whole seconds would miss it.
    SetMtime(source, 1234567890, 123456000);
    ASSERT_EQ(SplitAll(source, dir / "a", kPiece), 3);
    ASSERT_EQ(MergeAll(dir / "a", dir / "restored.bin", 3, true), Failure{});
    ASSERT_EQ(MergeAll(dir / "a", dir / "current.bin", 3, false), Failure{});
    EXPECT_EQ(StatOf(dir / "restored.bin").st_mtim.tv_sec, 1234567890);
    // The date passes through a double that counts days. Near day 39858 its steps are about 630
    // nanoseconds apart, so the exact value cannot come back but lands within a microsecond.
    EXPECT_NEAR(StatOf(dir / "restored.bin").st_mtim.tv_nsec, 123456000, 1000);
    // Without the restore the file keeps the time of the join; the extra day leaves no doubt which
    // of the two dates it has.
    EXPECT_GT(StatOf(dir / "current.bin").st_mtim.tv_sec, 1234567890 + 86400);
}

// Start at 0, end at 100 and steps of exactly 1 together mean 101 calls, with no percent repeated
// or left out.
void ExpectEveryPercent(const std::vector<int>& seen, const char* label) {
    ASSERT_FALSE(seen.empty()) << label;
    EXPECT_EQ(seen.front(), 0) << label;
    EXPECT_EQ(seen.back(), 100) << label;
    EXPECT_LE(seen.size(), 101u) << label << ": not once per small buffer";
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i] - seen[i - 1], 1) << label << " at " << i;
}

TEST(Pieces, ProgressComesEveryPercentAndEndsAtHundred) {
    TempDir dir;
    // At 1 MiB per piece with the header included, 3 MiB need four pieces. Piece 2 is therefore
    // full and not the last, so its progress covers one piece and not the check of the whole file.
    WriteFile(dir / "big", testing_support::RandomBytes(3 << 20, 3));
    std::vector<int> seen;
    auto record = [&](int percent) {
        seen.push_back(percent);
        return 0;
    };
    ASSERT_EQ(WriteSplitPiece(record, 1 << 20, 2, dir / "big", dir / "big"), stamina::Failure{});
    ExpectEveryPercent(seen, "write");
    seen.clear();
    // A join has to begin with piece 1, so that piece is written and joined without a callback and
    // only piece 2 is recorded.
    ASSERT_EQ(WriteSplitPiece(nullptr, 1 << 20, 1, dir / "big", dir / "big"), stamina::Failure{});
    ASSERT_EQ(MergePiece(nullptr, false, 1, dir / "out", dir / "big"), stamina::Failure{});
    ASSERT_EQ(MergePiece(record, false, 2, dir / "out", dir / "big"), stamina::Failure{});
    ExpectEveryPercent(seen, "merge");
}

TEST(Pieces, CancelThroughTheCallbackAborts) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(4 << 20, 5);
    WriteFile(dir / "f", data);
    // Returning 0 goes on and 1 stops, so the operation ends at the first report of 50 percent or
    // more.
    auto stopHalfway = [](int percent) { return percent >= 50 ? 1 : 0; };
    // The piece size exceeds the 4 MiB file, so one piece holds it all and the stop falls in the
    // middle of it.
    EXPECT_EQ(WriteSplitPiece(stopHalfway, 8 << 20, 1, dir / "f", dir / "f"), kOperationAborted);
    EXPECT_FALSE(FileExists(dir / "f.001")) << "an unfinished piece is removed";

    // The headers take 1024 bytes from the first two pieces, so a third is needed for the last
    // 1024 bytes of data.
    ASSERT_EQ(SplitAll(dir / "f", dir / "f", 2 << 20), 3);
    ASSERT_EQ(MergePiece(nullptr, false, 1, dir / "out", dir / "f"), stamina::Failure{});
    EXPECT_EQ(MergePiece(stopHalfway, false, 2, dir / "out", dir / "f"), kOperationAborted);
    EXPECT_FALSE(FileExists(dir / "out")) << "nothing under the final name before the join is complete";
    // The data joined so far is kept for a retry, under a marked name only where the file system
    // needs one.
    EXPECT_EQ(PartialsOf(dir.Path(), "out").size(), MarkedFilesWhileUnfinished(dir.Path()));
    EXPECT_EQ(NamesBesidePartials(dir.Path(), "out"), (std::vector<std::string>{"f", "f.001", "f.002", "f.003"}));
    // The same piece can be joined again after the abort.
    ASSERT_EQ(MergePiece(nullptr, false, 2, dir / "out", dir / "f"), stamina::Failure{});
    // Piece 3 is accepted only because the retried piece 2 counts as joined now.
    ASSERT_EQ(MergePiece(nullptr, false, 3, dir / "out", dir / "f"), stamina::Failure{});
    // Also shows that the retry started where piece 1 ended: bytes kept from the aborted attempt
    // would be in the file twice.
    EXPECT_TRUE(ReadFile(dir / "out") == data);
    EXPECT_TRUE(PartialsOf(dir.Path(), "out").empty());
}

TEST(Pieces, CancelledJoinKeepsTheOldTargetAndLeavesNothingBehind) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(4 << 20, 6);
    WriteFile(dir / "f", data);
    ASSERT_EQ(SplitAll(dir / "f", dir / "f", 2 << 20), 3);
    const std::string old = "the good copy from last week";
    // An existing target has to outlast the whole join, since it is replaced only at the very end.
    WriteFile(dir / "out", old);
    auto stopHalfway = [](int percent) { return percent >= 50 ? 1 : 0; };
    // Cancelled in the last piece, also while the rebuilt file is read back.
    ASSERT_EQ(MergePiece(nullptr, false, 1, dir / "out", dir / "f"), stamina::Failure{});
    ASSERT_EQ(MergePiece(nullptr, false, 2, dir / "out", dir / "f"), stamina::Failure{});
    // The third call is the one that would have replaced the target, so a stop here comes at the
    // latest stage of the join.
    EXPECT_EQ(MergePiece(stopHalfway, false, 3, dir / "out", dir / "f"), kOperationAborted);
    EXPECT_EQ(ReadFile(dir / "out"), old);
    AbandonMerge(dir / "out");
    // Compares the full listing after AbandonMerge, so a partial file or any other extra name
    // would fail the test.
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"f", "f.001", "f.002", "f.003", "out"}));
    EXPECT_EQ(ReadFile(dir / "out"), old);
    // An abandoned join cannot be taken up again half-way.
    EXPECT_EQ(MergePiece(nullptr, false, 3, dir / "out", dir / "f").Code, kPieceOutOfOrder);
}

// A join killed half-way in `root`: the old target stays, nothing else but the marked
// file of the killed run (where the file system gives it a name) remains, a second
// run at the same time keeps the live run's file, and the next join clears it.
void KilledJoinLeavesTheOldTarget(const std::string& root) {
    auto at = [&](const std::string& name) { return root + "/" + name; };
    const size_t marked = MarkedFilesWhileUnfinished(root);
    const std::string data = testing_support::RandomBytes(3 << 20, 8);
    WriteFile(at("movie.mkv"), data);
    // One MiB of data plus the header, so the 3 MiB make exactly three full pieces.
    ASSERT_EQ(SplitAll(at("movie.mkv"), at("movie"), (1 << 20) + 512), 3);
    ::mkdir(at("out").c_str(), 0700);
    const std::string old = "the good copy from last week";
    WriteFile(at("out/movie.mkv"), old);

    int status = 0;
    // Starts as a failure, so a second run that did not take place cannot pass for one that
    // succeeded.
    Failure second{kReadFailed};
    // Filled while the first join is stalled and compared after it was killed.
    std::vector<std::string> during, namesDuring;
    const bool stalled = testing_support::KillWhenStalled(
        [&](const std::function<void()>& stall) {
            // Joins up to the middle of the last piece and stalls there.
            const ProgressCallback progress = [&](int percent) {
                // Stalls at 10 percent of the third piece: the first two are joined by then and
                // the target has not been replaced.
                if (percent == 10) stall();
                return 0;
            };
            // Only the third piece gets the callback, so the stall cannot come earlier. On a
            // failure the child leaves through _exit, which runs no destructors and so does not
            // remove the folder the parent is still using.
            for (int i = 1; i <= 3; ++i)
                if (MergePiece(i == 3 ? progress : nullptr, false, i, at("out/movie.mkv"), at("movie")).Failed()) ::_exit(2);
        },
        status,
        [&] {
            // A second join of the same name while the first one runs leaves the first's file alone.
            WriteFile(at("other.bin"), "a second run's result");
            // 21 bytes fit in one piece, so the single MergePiece below is a complete join that
            // replaces the target.
            ASSERT_EQ(SplitAll(at("other.bin"), at("other"), kPiece), 1);
            second = MergePiece(nullptr, false, 1, at("out/movie.mkv"), at("other"));
            // Listed while the first join is still alive; after the kill its file could no longer
            // be told from one of a dead run.
            during = PartialsOf(at("out"), "movie.mkv");
            namesDuring = FolderNames(at("out"));
        });
    // If the child ended before it stalled, nothing was killed half-way and the checks below would
    // mean nothing.
    ASSERT_TRUE(stalled) << "the child ended with " << WEXITSTATUS(status);
    ASSERT_EQ(second, Failure{});
    EXPECT_EQ(during.size(), marked) << "the running join's partial file stays";
    // The target itself plus the running join's file, where that has a name.
    EXPECT_EQ(namesDuring.size(), marked + 1);
    // The run that finished gave its file the name, although the other join had started earlier.
    EXPECT_EQ(ReadFile(at("out/movie.mkv")), "a second run's result");
    // Puts the old content back, because the second run has replaced it.
    WriteFile(at("out/movie.mkv"), old);

    EXPECT_EQ(ReadFile(at("out/movie.mkv")), old);
    EXPECT_EQ(NamesBesidePartials(at("out"), "movie.mkv"), std::vector<std::string>{"movie.mkv"});
    // The same name as during the run: the kill removed nothing and added nothing.
    EXPECT_EQ(PartialsOf(at("out"), "movie.mkv"), during) << "only the killed run's marked file is left";

    // The next join of that name clears the dead run's partial file.
    ASSERT_EQ(MergeAll(at("movie"), at("out/movie.mkv"), 3), Failure{});
    EXPECT_TRUE(ReadFile(at("out/movie.mkv")) == data);
    // The exact listing shows that clearing took the dead run's file and left the new target
    // alone.
    EXPECT_EQ(FolderNames(at("out")), std::vector<std::string>{"movie.mkv"});
}

TEST(Pieces, KilledJoinLeavesTheOldTargetAndNothingElse) {
    TempDir dir;
    KilledJoinLeavesTheOldTarget(dir.Path());
}

// On a file system that cannot write a file without a name, the join's file carries
// a marked hidden name.
TEST(Pieces, KilledJoinOnANetworkShareLeavesOnlyAMarkedPartialFile) {
    TempDir dir;
    // Declared after the folder it is mounted on, so it is destroyed first.
    testing_support::NetworkMount share(dir.Path());
    // An empty reason means the share can be used; otherwise the test is skipped and the reason
    // printed.
    if (const std::string why = share.WhyNoNamedFallback(); !why.empty()) GTEST_SKIP() << why;
    KilledJoinLeavesTheOldTarget(share.Path());
}

TEST(Pieces, RebuiltFileFailingTheWholeCrcIsNeverGivenTheTargetName) {
    TempDir dir;
    // Three pieces of 1000, 1000 and 600 bytes.
    WriteFile(dir / "a.dat", testing_support::RandomBytes(2600, 13));
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", kPiece), 3);
    // Every piece is sound and of one set, but the set's whole-file CRC-32 is not the
    // CRC-32 of the pieces' data put together.
    for (int i = 1; i <= 3; ++i)
        testing_support::ForgeHeader(dir / ("a" + PieceExtension(i)), testing_support::kHeaderWholeCrcAt, "\x12\x34\x56\x78");
    WriteFile(dir / "out", "older");
    // The first two pieces are accepted because the forged value is the same in each header and so
    // does not set them apart.
    ASSERT_EQ(MergePiece(nullptr, false, 1, dir / "out", dir / "a"), stamina::Failure{});
    ASSERT_EQ(MergePiece(nullptr, false, 2, dir / "out", dir / "a"), stamina::Failure{});
    // The sum can only be compared once all data is in, so the last call fails, and it names the
    // target because no single piece is to blame.
    EXPECT_EQ(MergePiece(nullptr, false, 3, dir / "out", dir / "a"), (stamina::Failure{kRebuiltFileMismatch, dir / "out"}));
    EXPECT_EQ(ReadFile(dir / "out"), "older");
    // A failed last piece keeps the partial file for a retry, so the test has to give the join up
    // itself.
    AbandonMerge(dir / "out");
    EXPECT_TRUE(PartialsOf(dir.Path(), "out").empty());
}

// A link planted at a piece's name is replaced, never followed; one at the join's
// target, a FIFO or a device there, is refused and left as it is.
TEST(Pieces, LinksAtAPieceAreReplacedAndALinkOrFifoAtTheTargetIsRefused) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2600, 14);
    WriteFile(dir / "a.dat", data);
    WriteFile(dir / "victim", "must stay");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "a.002").c_str()), 0);
    // Dangling links too: writing through one would create its target.
    ASSERT_EQ(::symlink((dir / "made-a").c_str(), (dir / "a.003").c_str()), 0);
    // The split has to put its own files at both names: writing through a.002 would change the
    // victim, and through a.003 would create made-a.
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", kPiece), 3) << LastError();
    for (const char* name : {"a.002", "a.003"}) EXPECT_FALSE(IsLink(dir / name)) << name;
    EXPECT_FALSE(FileExists(dir / "made-a"));

    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "out").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "made-b").c_str(), (dir / "out2").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "out3").c_str(), 0600), 0);
    for (const char* target : {"out", "out2", "out3"}) {
        // The failure names the target, and the loop in MergeAll ends with it. Three kinds are
        // tried: a link to a file, a dangling link and a FIFO.
        EXPECT_EQ(MergeAll(dir / "a", dir / target, 3), (Failure{kNotARegularFile, dir / target})) << target;
        EXPECT_TRUE(PartialsOf(dir.Path(), target).empty()) << target;
    }
    EXPECT_TRUE(IsLink(dir / "out"));
    EXPECT_TRUE(IsLink(dir / "out2"));
    EXPECT_EQ(ReadFile(dir / "victim"), "must stay");
    EXPECT_FALSE(FileExists(dir / "made-b"));
    struct stat st {};
    // Only the type is looked at, since opening a FIFO for reading would block until a writer
    // comes.
    EXPECT_TRUE(::lstat((dir / "out3").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

TEST(Pieces, OddNamesAreSplitAndJoinedAsThemselves) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2600, 15);
    WriteFile(dir / "a.dat", data);
    std::string longest;
    while (longest.size() < 254) longest += "\xC3\xA9";   // two-byte characters
    // 127 two-byte characters and one more byte reach the limit exactly.
    longest += "x";                                       // 255 bytes
    const std::vector<std::string> names = {"-rf", "*", "?", "[a]", "with blank", "q\"uote's", "new\nline",
                                            "\xff\xfe", ".hidden", longest};
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // A numbered folder for each name keeps the listings apart, so every one has to hold
        // exactly four entries.
        const std::string folder = dir / std::to_string(++n);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // Piece names are four bytes longer, so the longest name can only be a target.
        const std::string base = folder + "/" + (name.size() + 4 <= NAME_MAX ? name : std::string("p"));
        ASSERT_EQ(SplitAll(dir / "a.dat", base, kPiece), 3) << LastError();
        ASSERT_EQ(MergeAll(base, folder + "/" + name, 3), Failure{});
        EXPECT_TRUE(ReadFile(folder + "/" + name) == data);
        EXPECT_EQ(FolderNames(folder).size(), 4u) << "the pieces and the rebuilt file, nothing else";
    }
}

// One way to spoil the middle piece of a set, and the failure code the join has to give for it.
struct RefusalCase {
    const char* Label;
    int Code;
    // Spoils piece 2 of set "a" (1000 data bytes per piece, 3 pieces) in folder `dir`.
    void (*Spoil)(const std::string& dir);
};

class MergeRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MergeRefuses, BadPieceKeepsWhatWasJoinedAndCanBeRetried) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2600, 11);
    WriteFile(dir / "a.dat", data);
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", kPiece), 3);
    // Kept before the spoiling so that the retry can put the sound piece back.
    const std::string good = ReadFile(dir / "a.002");
    c.Spoil(dir.Path());

    ASSERT_EQ(MergePiece(nullptr, false, 1, dir / "out", dir / "a"), stamina::Failure{});
    EXPECT_EQ(MergePiece(nullptr, false, 2, dir / "out", dir / "a"), (stamina::Failure{c.Code, dir / "a.002"}))
        << "the refusal names the piece";
    // Piece 1 is joined but the target has no name yet, so a refusal does not show a half-built
    // file.
    EXPECT_FALSE(FileExists(dir / "out"));

    WriteFile(dir / "a.002", good);
    // Goes on with piece 2 and not from piece 1: the refusal left the join where it was.
    ASSERT_EQ(MergePiece(nullptr, false, 2, dir / "out", dir / "a"), stamina::Failure{});
    ASSERT_EQ(MergePiece(nullptr, false, 3, dir / "out", dir / "a"), stamina::Failure{});
    // Bytes of the refused piece left in the partial file would make this differ.
    EXPECT_TRUE(ReadFile(dir / "out") == data);
    EXPECT_TRUE(PartialsOf(dir.Path(), "out").empty());
}

// Changes the lowest bit of one byte and keeps the length. The position has to lie inside the
// file.
void FlipByte(const std::string& path, size_t at) {
    std::string bytes = ReadFile(path);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFile(path, bytes);
}

// With a 512-byte header, offset 700 is byte 188 of the data and offset 30 lies in the header, so
// the same flip is reported as damage in one case and as no piece in the other. A cut at 1000
// bytes leaves the header whole but not the 1000 bytes of data.
INSTANTIATE_TEST_SUITE_P(
    Pieces, MergeRefuses,
    ::testing::Values(
        RefusalCase{"FlippedDataByte", kPieceDamaged, [](const std::string& d) { FlipByte(d + "/a.002", 700); }},
        RefusalCase{"FlippedHeaderByte", kNotAPiece, [](const std::string& d) { FlipByte(d + "/a.002", 30); }},
        RefusalCase{"Truncated", kPieceTruncated,
                    [](const std::string& d) { ASSERT_EQ(::truncate((d + "/a.002").c_str(), 1000), 0); }},
        RefusalCase{"FromAnotherSet", kPieceFromAnotherSet,
                    [](const std::string& d) {
                        // Same name and size, other content: only the set identity differs.
                        ::mkdir((d + "/other").c_str(), 0700);
                        WriteFile(d + "/other/a.dat", testing_support::RandomBytes(2600, 12));
                        // The base is that of the first set, so the foreign piece 2 replaces
                        // a.002.
                        ASSERT_EQ(WriteSplitPiece(nullptr, kPiece, 2, d + "/other/a.dat", d + "/a"), stamina::Failure{});
                    }},
        RefusalCase{"OutOfOrder", kPieceOutOfOrder,
                    [](const std::string& d) {
                        // Piece 3 under the name of piece 2.
                        WriteFile(d + "/a.002", ReadFile(d + "/a.003"));
                    }},
        RefusalCase{"Missing", kFileNotFound,
                    [](const std::string& d) { ASSERT_EQ(::unlink((d + "/a.002").c_str()), 0); }}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(Pieces, JoiningOutOfOrderIsRefused) {
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(2600, 1));
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", kPiece), 3);
    // No join into "fresh" has begun, so only piece 1 would be accepted.
    EXPECT_EQ(MergePiece(nullptr, false, 2, dir / "fresh", dir / "a"), (stamina::Failure{kPieceOutOfOrder, dir / "a.002"}));
    ASSERT_EQ(MergePiece(nullptr, false, 1, dir / "out", dir / "a"), stamina::Failure{});
    // Piece 2 is skipped. The failure names the piece that was offered, not the one that was due.
    EXPECT_EQ(MergePiece(nullptr, false, 3, dir / "out", dir / "a"), (stamina::Failure{kPieceOutOfOrder, dir / "a.003"}));
    EXPECT_FALSE(FileExists(dir / "out"));
}

TEST(Pieces, NeverOverwritesTheSourceOrAPiece) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2600, 2);
    // The source already has the name that piece 1 of base "x" would get.
    WriteFile(dir / "x.001", data);
    // Refused before anything is written; otherwise the split would replace the file it is reading
    // from.
    EXPECT_EQ(WriteSplitPiece(nullptr, kPiece, 1, dir / "x.001", dir / "x").Code, kPieceOverwritesSource);
    EXPECT_TRUE(ReadFile(dir / "x.001") == data);

    ASSERT_EQ(SplitAll(dir / "x.001", dir / "y", kPiece), 3);
    const std::string piece2 = ReadFile(dir / "y.002");
    // The target is piece 2 while piece 1 is being joined, so the check has to look at the whole
    // set and not just at the piece in hand.
    EXPECT_EQ(MergePiece(nullptr, false, 1, dir / "y.002", dir / "y").Code, kTargetIsPiece);
    EXPECT_TRUE(ReadFile(dir / "y.002") == piece2);
    // Nor through another name of a piece.
    ASSERT_EQ(::link((dir / "y.001").c_str(), (dir / "twin").c_str()), 0);
    const std::string piece1 = ReadFile(dir / "y.001");
    // The hard link is the same file under another name, so comparing paths would not find it; the
    // file's identity has to be compared.
    EXPECT_EQ(MergePiece(nullptr, false, 1, dir / "twin", dir / "y").Code, kTargetIsPiece);
    EXPECT_TRUE(ReadFile(dir / "y.001") == piece1);
    EXPECT_TRUE(IsPieceOfSet(dir / "twin", dir / "y", 3));
    // A file that is not in the set, although its name has the form of a piece.
    EXPECT_FALSE(IsPieceOfSet(dir / "x.001", dir / "y", 3));
}

TEST(Pieces, AFolderUnderTheTargetNameIsRefusedAndKept) {
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(2600, 18));
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", kPiece), 3);
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0700), 0);
    WriteFile(dir / "out/keep", "inside");
    // A folder gets its own code, apart from kNotARegularFile for links and FIFOs.
    EXPECT_EQ(MergeAll(dir / "a", dir / "out", 3), (Failure{kIsAFolder, dir / "out"}));
    EXPECT_EQ(ReadFile(dir / "out/keep"), "inside");
    EXPECT_TRUE(PartialsOf(dir.Path(), "out").empty()) << "a failed rename leaves no partial file";
}

TEST(Pieces, ReplacesAnExistingPieceAndTarget) {
    TempDir dir;
    WriteFile(dir / "a.dat", "new content");
    // Both old files are longer than what replaces them, so a write that kept their tails would
    // show in the size and the content.
    WriteFile(dir / "a.001", std::string(5000, 'o'));
    WriteFile(dir / "out", std::string(9000, 'o'));
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", kPiece), 1);
    // The header and the 11 bytes of "new content".
    EXPECT_EQ(StatOf(dir / "a.001").st_size, 512 + 11);
    ASSERT_EQ(MergeAll(dir / "a", dir / "out", 1), Failure{});
    EXPECT_EQ(ReadFile(dir / "out"), "new content");
}

// Arguments for one WriteSplitPiece call that has to fail with the given code.
struct BadInputCase {
    const char* Label;
    int64_t PieceSize;
    int Piece;
    const char* Source;   // relative to the folder; "a.dat" exists with 2600 bytes
    const char* Base;
    int Code;
};

class SplitBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(SplitBadInput, FailsWithAClearText) {
    const BadInputCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "a.dat", std::string(2600, 'a'));
    ::mkdir((dir / "folder").c_str(), 0700);
    const Failure failed = WriteSplitPiece(nullptr, c.PieceSize, c.Piece, dir / c.Source, dir / c.Base);
    EXPECT_EQ(failed.Code, c.Code) << FailureText(failed);
    EXPECT_FALSE(FailureText(failed).empty());
    // Checks the name the piece would have had, including a.000 and a.004 for the piece numbers
    // out of range.
    EXPECT_FALSE(FileExists(dir / (std::string(c.Base) + PieceExtension(c.Piece))));
}

// The values lie right at the limits: a size of 512 leaves no room for data after the header, and
// 2600 bytes make three pieces, so piece 4 is the first that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Pieces, SplitBadInput,
    ::testing::Values(BadInputCase{"MissingSource", kPiece, 1, "none.dat", "a", kFileNotFound},
                      BadInputCase{"FolderAsSource", kPiece, 1, "folder", "a", kIsAFolder},
                      BadInputCase{"ZeroPieceSize", 0, 1, "a.dat", "a", kInvalidPieceSize},
                      BadInputCase{"NegativePieceSize", -5, 1, "a.dat", "a", kInvalidPieceSize},
                      BadInputCase{"HeaderSizedPiece", 512, 1, "a.dat", "a", kInvalidPieceSize},
                      // The header's size fields hold up to 2^48 bytes.
                      BadInputCase{"PieceLargerThanAHeaderHolds", kHeaderSizeLimit + 1, 1, "a.dat", "a",
                                   kPieceSizeTooLarge},
                      BadInputCase{"PieceZero", kPiece, 0, "a.dat", "a", kPieceOutOfRange},
                      BadInputCase{"PieceAfterLast", kPiece, 4, "a.dat", "a", kPieceOutOfRange},
                      BadInputCase{"MissingTargetFolder", kPiece, 1, "a.dat", "no/such/a", kFolderNotFound}),
    [](const auto& info) { return std::string(info.param.Label); });

// Another run that took a piece's name meanwhile keeps it unless replacing was asked
// for; a set whose piece another run replaced is told apart from a whole one.
TEST(Pieces, ANameTakenMeanwhileIsKeptAndAMixedSetIsFound) {
    TempDir dir;
    WriteFile(dir / "m.mkv", testing_support::RandomBytes(2600, 5));
    WriteFile(dir / "m.avi", testing_support::RandomBytes(2600, 6));
    WriteFile(dir / "m.002", "another run's piece");
    // The last argument, false, forbids replacing. The other calls leave it out and do replace, as
    // the split further down does with this same m.002.
    EXPECT_EQ(WriteSplitPiece(nullptr, kPiece, 2, dir / "m.mkv", dir / "m", false), kTargetExists);
    EXPECT_EQ(ReadFile(dir / "m.002"), "another run's piece");
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"m.002", "m.avi", "m.mkv"})) << "no partial file left";

    ASSERT_EQ(SplitAll(dir / "m.mkv", dir / "m", kPiece), 3);
    EXPECT_FALSE(CheckSplitWritten(dir / "m.mkv", dir / "m", kPiece, 3, 0).Failed());
    // m.avi has the same size but other bytes, so the pieces belong to another set and the first
    // one is named.
    EXPECT_EQ(CheckSplitWritten(dir / "m.avi", dir / "m", kPiece, 3, 0), (Failure{kPieceFromAnotherSet, dir / "m.001"}));
    // m.avi's piece 2 in the middle of m.mkv's set.
    ASSERT_FALSE(WriteSplitPiece(nullptr, kPiece, 2, dir / "m.avi", dir / "m").Failed());
    // Piece 1 still matches, so the check has to go through all pieces and names the one that
    // differs.
    EXPECT_EQ(CheckSplitWritten(dir / "m.mkv", dir / "m", kPiece, 3, 0), (Failure{kPieceFromAnotherSet, dir / "m.002"}));
    // Another piece size, or a piece gone, is not this split either.
    ASSERT_EQ(SplitAll(dir / "m.mkv", dir / "m", kPiece), 3);
    EXPECT_EQ(CheckSplitWritten(dir / "m.mkv", dir / "m", kPiece + 1, 3, 0).Code, kPieceFromAnotherSet);
    ::unlink((dir / "m.003").c_str());
    // A missing piece gets the same code as a foreign one; only the path tells which piece it is.
    EXPECT_EQ(CheckSplitWritten(dir / "m.mkv", dir / "m", kPiece, 3, 0), (Failure{kPieceFromAnotherSet, dir / "m.003"}));
}

TEST(Pieces, CountReportsFailures) {
    TempDir dir;
    WriteFile(dir / "a", std::string(2600, 'a'));
    EXPECT_EQ(CountSplitPieces(kPiece, dir / "a").Value, 3);
    EXPECT_TRUE(CountSplitPieces(0, dir / "a").Why.Failed());
    EXPECT_TRUE(CountSplitPieces(kPiece, dir / "none").Why.Failed());
    // Opening a folder for reading can succeed, so it has to be recognised and given its own code.
    EXPECT_EQ(CountSplitPieces(kPiece, dir.Path()).Why.Code, kIsAFolder);
}

TEST(Pieces, FullDiskFailsAndLeavesNoPartialResult) {
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(20000, 4));
    // Made before the limit is lowered, because the merge below needs complete pieces to read.
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", 512 + 10000), 2);
    // A file size limit stands in for a full disk: writes past it fail with EFBIG.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process; ignored, it lets the write return its error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit goes down. The hard limit stays, since an ordinary process could not
    // raise it again afterwards. 4096 bytes are less than the 10512 of a piece.
    struct rlimit small = {4096, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Both results are stored and checked later, because the limit holds for the whole process,
    // including files the test framework writes.
    const Failure split = WriteSplitPiece(nullptr, 512 + 10000, 1, dir / "a.dat", dir / "b");
    const Failure merge = MergePiece(nullptr, false, 1, dir / "out", dir / "a");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(split, kDiskFull);
    EXPECT_FALSE(FileExists(dir / "b.001"));
    // The error comes from writing the target and has to be reported as such, although a piece is
    // being read at the same time.
    EXPECT_EQ(merge, kDiskFull);
    EXPECT_FALSE(FileExists(dir / "out"));
}

TEST(Pieces, JoinOntoAFullDiskKeepsTheOldTarget) {
    testing_support::SmallDisk disk(1 << 20);
    // Without the mount the files would land on an ordinary disk, which does not fill up.
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(900 << 10, 16));
    // Three pieces of 300 KiB each, kept outside the small disk so that only the target and the
    // join use its space.
    ASSERT_EQ(SplitAll(dir / "a.dat", dir / "a", (300 << 10) + 512), 3);
    // 300 KiB of old target and 900 KiB of new data exceed the 1 MiB disk, so the join can only
    // finish if the old file goes first, which is not allowed.
    const std::string old = testing_support::RandomBytes(300 << 10, 17);
    WriteFile(disk / "a.dat", old);
    Failure failed;
    // Stops at the first failure, since it does not matter in which piece the disk fills.
    for (int i = 1; i <= 3 && !failed.Failed(); ++i) failed = MergePiece(nullptr, false, i, disk / "a.dat", dir / "a");
    ASSERT_TRUE(failed.Failed()) << "the disk did not fill";
    EXPECT_EQ(failed, (Failure{kDiskFull, disk / "a.dat"})) << "a full disk is the target's, not the piece's";
    // Removes what the join had written; the comparison of the old target comes afterwards, so it
    // also covers the abandoning.
    AbandonMerge(disk / "a.dat");
    EXPECT_TRUE(ReadFile(disk / "a.dat") == old);
    EXPECT_EQ(FolderNames(disk.Path()), std::vector<std::string>{"a.dat"});
}

TEST(Crc32, CheckValueAndFailures) {
    TempDir dir;
    WriteFile(dir / "check", "123456789");
    // The published check value of CRC-32 for these nine digits, which fixes the polynomial, bit
    // order and final inversion together.
    EXPECT_EQ(DxFileCRC32(dir / "check").Value, 0xCBF43926);
    WriteFile(dir / "empty", "");
    // Zero is a valid sum here, so a failure has to be told by Why and not by the value.
    EXPECT_EQ(DxFileCRC32(dir / "empty").Value, 0);
    EXPECT_EQ(DxFileCRC32(dir / "missing").Why.Code, kFileNotFound);
    EXPECT_TRUE(DxFileCRC32(dir.Path()).Why.Failed());
}

TEST(Crc32, ChangedFileIsReadAgain) {
    TempDir dir;
    WriteFile(dir / "f", "123456789");
    // Values are kept only for files that have been left alone for a few seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    // Reads the file once, so that its value can be kept for the next call.
    ASSERT_EQ(DxFileCRC32(dir / "f").Value, 0xCBF43926);
    // Taken before the rewrite, to put the same modification time back down to the nanosecond.
    const struct stat before = StatOf(dir / "f");
    WriteFile(dir / "f", "123456780");   // same size, and the old modification time back
    // Size and modification time now match the first reading. What still differs is the change
    // time, which setting the times moves forward.
    SetMtime(dir / "f", before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
    // The sum of the new digits; a value remembered by path, size and modification time alone
    // would still be the old one.
    EXPECT_EQ(DxFileCRC32(dir / "f").Value, 0xB2288182);
}
