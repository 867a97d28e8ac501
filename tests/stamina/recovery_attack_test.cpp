// Recovery pieces under attack: Cancel, links, changed sources, drafts dropped or
// killed, full disks, odd names, two runs at once.
#include "recovery_set.h"
#include "failure_print.h"

using namespace recovery_tests;

namespace {

// Cancelled at the last moment, just before the result would take its name: nothing
// new has a final name and what the names held before is still there.
TEST_F(RecoverySet, CancelledAtTheEndLeavesEveryFileAsItWas) {
    // The join's target name is taken from the start, so a cancelled join that had written
    // straight into it would show as lost content at the end.
    WriteFile(dir / "joined.bin", "an older file");
    const std::string oldRecovery = ReadFile(RecoveryPath(Base(), 2));
    // The flip hits the second data byte, just past the header. The header stays readable, so only
    // a check that reads the data can find this damage. The intact bytes are already kept in
    // oldRecovery and the flipped ones go into damaged, so the test can tell "left alone" from
    // "repaired".
    FlipByte(RecoveryPath(Base(), 2), kPieceHeaderSize + 1);
    const std::string damaged = ReadFile(RecoveryPath(Base(), 2));
    ASSERT_EQ(::unlink(DataPath(Base(), 3).c_str()), 0);
    // Listed after the unlink, so the missing data piece 3 counts as part of the state that must
    // survive three cancelled runs.
    const std::vector<std::string> before = FolderNames(dir.Path());

    int calls = 0;
    const int64_t crc = DxFileCRC32(dir / "report.bin").Value;
    // Numbers 4 and 5 of 5 have no file yet, so a piece that slipped past the cancel would show up
    // as a new name. StopAtTheEnd returns 1 only when done reaches total, so the earlier progress
    // calls let the run go on.
    EXPECT_EQ(WriteRecoveryPieces(StopAtTheEnd(calls), kPiece, 5, 4, 5, dir / "report.bin", Base(),
                                  static_cast<uint32_t>(crc)).Code, kOperationAborted);
    // Shows that the callback ran, so the abort is its answer and not an earlier refusal.
    EXPECT_GE(calls, 1);

    RepairPlan plan;
    // The full check (true) is needed here: it puts recovery piece 2 into the plan next to the
    // missing data piece 3, which gives the repair below two files to write.
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    std::vector<int> rebuilt;
    calls = 0;
    EXPECT_EQ(JoinWithRepair(StopAtTheEnd(calls), false, plan, dir / "joined.bin", rebuilt).Code, kOperationAborted);
    EXPECT_GE(calls, 1);
    std::vector<std::string> rewritten;
    calls = 0;
    // The plan has already been through a cancelled join. It must still serve for this repair and
    // for the one at the end.
    EXPECT_EQ(RepairPieces(StopAtTheEnd(calls), plan, rewritten).Code, kOperationAborted);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(rewritten.empty());

    EXPECT_EQ(FolderNames(dir.Path()), before);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), "an older file");
    EXPECT_EQ(ReadFile(RecoveryPath(Base(), 2)), damaged);
    // Not cancelled, the repair puts the piece back as it was.
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    // The same plan is used a second time after the abort, and the piece comes back byte for byte,
    // header included.
    EXPECT_EQ(ReadFile(RecoveryPath(Base(), 2)), oldRecovery);
}

// A write that opened the final name directly would go through the link and overwrite the victim.
// The test checks both ends: the name must hold a regular file and the victim must keep its text.
TEST_F(RecoverySet, ALinkPlantedAtARecoveryNameIsReplacedNotFollowed) {
    WriteFile(dir / "victim", "keep me");
    ASSERT_EQ(::unlink(RecoveryPath(Base(), 1).c_str()), 0);
    ASSERT_EQ(::symlink((dir / "victim").c_str(), RecoveryPath(Base(), 1).c_str()), 0);
    const int64_t crc = DxFileCRC32(dir / "report.bin").Value;
    // First and last are both 1, so only recovery piece 1 of 3 is written again and the other two
    // stay as the fixture made them.
    ASSERT_EQ(WriteRecoveryPieces(nullptr, kPiece, 3, 1, 1, dir / "report.bin", Base(), static_cast<uint32_t>(crc)), stamina::Failure{});
    // StatOf uses lstat, which describes the link itself. With stat, a link that was still in
    // place would pass as a regular file, because the victim is one.
    EXPECT_TRUE(S_ISREG(StatOf(RecoveryPath(Base(), 1)).st_mode));
    EXPECT_EQ(ReadFile(dir / "victim"), "keep me");

    // The repair too: a link where a recovery piece belongs is a damaged piece.
    ASSERT_EQ(::unlink(RecoveryPath(Base(), 2).c_str()), 0);
    ASSERT_EQ(::symlink((dir / "victim").c_str(), RecoveryPath(Base(), 2).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    // The link leads to a readable file, yet the piece is listed as damaged and so gets replaced
    // by the repair.
    EXPECT_EQ(plan.DamagedRecovery(), std::vector<int>{2});
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    EXPECT_TRUE(S_ISREG(StatOf(RecoveryPath(Base(), 2)).st_mode));
    EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
}

// The caller passes the sum the data pieces were made from. Recovery pieces computed from other
// bytes would rebuild wrong data, so the write has to refuse both a source that changed before it
// started and one that changes under it.
TEST_F(RecoverySet, ASourceChangedSinceTheSplitWritesNoRecoveryPiece) {
    const int64_t crc = DxFileCRC32(dir / "report.bin").Value;
    // The old recovery pieces go first, so that any .r0 name found at the end must come from the
    // refused writes.
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    std::string changed = original;
    // One bit in the second piece's data (5000 - 4096 = 904 bytes in). The length stays the same,
    // so the size alone cannot give the change away.
    changed[5000] = static_cast<char>(changed[5000] ^ 1);
    WriteFile(dir / "report.bin", changed);
    // crc was taken before the change and no longer matches the file. The failure names the
    // source, not a recovery piece.
    EXPECT_EQ(WriteRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), static_cast<uint32_t>(crc)), (stamina::Failure{kFileChanged, dir / "report.bin"}));

    // Changed while the recovery pieces are written.
    WriteFile(dir / "report.bin", original);
    int calls = 0;
    const CrcProgress touch = [&](int64_t, int64_t) {
        // The second progress call swaps the content, so the run starts on the bytes that crc
        // describes and meets the others on its way. Returning 0 lets it go on, so the refusal is
        // not a cancel.
        if (++calls == 2) WriteFile(dir / "report.bin", changed);
        return 0;
    };
    EXPECT_EQ(WriteRecoveryPieces(touch, kPiece, 3, 1, 3, dir / "report.bin", Base(), static_cast<uint32_t>(crc)).Code, kFileChanged);
    // Looks for .r0 anywhere in a name, so a leftover partial file carrying the piece's name would
    // fail the test too.
    for (const std::string& name : FolderNames(dir.Path())) EXPECT_EQ(name.find(".r0"), std::string::npos) << name;
}

// Recovery pieces drafted before the data pieces take their names only on commit,
// byte for byte what the one-call write makes.
TEST_F(RecoverySet, ADraftIsNamedOnlyWhenCommitted) {
    std::vector<std::string> written;
    for (int j = 1; j <= 3; ++j) {
        // These are the bytes MakeSet got from the one-call WriteRecoveryPieces, kept as the
        // pattern for the draft's result before the files are removed.
        written.push_back(ReadFile(RecoveryPath(Base(), j)));
        ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    }
    const std::vector<std::string> before = FolderNames(dir.Path());
    RecoveryDraft draft;
    ASSERT_EQ(DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft), stamina::Failure{});
    ASSERT_TRUE(draft.Ready());
    // The draft sums the source while it reads it, and the caller can use that sum for the data
    // pieces.
    EXPECT_EQ(draft.WholeCrc(), static_cast<uint32_t>(DxFileCRC32(dir / "report.bin").Value));
    EXPECT_EQ(FolderNames(dir.Path()), before) << "nothing of the draft under any name yet";
    // The second argument is the sum the data pieces carry. Here it is the draft's own, so the two
    // agree and the commit may give out the names.
    ASSERT_EQ(CommitRecoveryPieces(draft, draft.WholeCrc()), stamina::Failure{});
    // Ready turns false with the commit, so a caller can see that nothing is left to name.
    EXPECT_FALSE(draft.Ready());
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of binary bytes; the
    // piece number is printed instead. Pieces count from 1 and the vector from 0, hence j - 1.
    for (int j = 1; j <= 3; ++j) EXPECT_TRUE(ReadFile(RecoveryPath(Base(), j)) == written[static_cast<size_t>(j - 1)]) << j;
    EXPECT_TRUE(CommitRecoveryPieces(draft, 0).Failed()) << "a draft is used up by its commit";
}

// A draft that is dropped, or whose source is no longer the file the data pieces were
// cut from, leaves no recovery piece and no partial file.
TEST_F(RecoverySet, ADraftDroppedOrOutdatedLeavesNothing) {
    // Without the old recovery pieces, the folder list taken next holds only the source and the
    // data pieces, and each case must come back to exactly that.
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    const std::vector<std::string> before = FolderNames(dir.Path());
    const uint32_t crc = static_cast<uint32_t>(DxFileCRC32(dir / "report.bin").Value);
    std::string changed = original;
    // One flipped bit, same length: the changed source differs in content but not in size.
    changed[100] = static_cast<char>(changed[100] ^ 1);
    struct Case {
        const char* What;
        // Runs between draft and commit. An empty function means that there is no commit at all
        // and the draft just goes out of scope.
        std::function<void()> Meanwhile;
        uint32_t Crc;   // what the data pieces carry
    };
    const std::vector<Case> cases{
        {"dropped", nullptr, crc},
        {"another sum in the data pieces", [] {}, crc ^ 1},
        {"rewritten in place", [&] { WriteFile(dir / "report.bin", changed); }, crc},
        {"replaced by another file",
         [&] {
             // The new file has the same bytes, so its sum still equals the one in the data
             // pieces. The commit must refuse it all the same, which means that it cannot go by
             // the sum alone.
             WriteFile(dir / "other.bin", original);
             // ASSERT_EQ inside a lambda leaves only the lambda; the test goes on to the commit
             // after a failed rename.
             ASSERT_EQ(::rename((dir / "other.bin").c_str(), (dir / "report.bin").c_str()), 0);
         },
         crc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The cases before may have changed or replaced the source, so each one starts from the
        // original content again.
        WriteFile(dir / "report.bin", original);
        {
            // The draft lives in a block of its own: it is destroyed before the folder is listed,
            // so the list shows what its destructor leaves behind, with a refused commit or with
            // none.
            RecoveryDraft draft;
            ASSERT_EQ(DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft), stamina::Failure{});
            if (c.Meanwhile) {
                c.Meanwhile();
                // The same answer is expected for a wrong sum, a rewritten source and a replaced
                // one: the source has changed, and the failure names it.
                EXPECT_EQ(CommitRecoveryPieces(draft, c.Crc), (stamina::Failure{kFileChanged, dir / "report.bin"}));
            }
        }
        EXPECT_EQ(FolderNames(dir.Path()), before);
    }
}

// The draft's sum serves the data pieces: a settled file is not read again for it.
TEST_F(RecoverySet, TheDraftsSumIsNotWorkedOutAgain) {
    // A sum is remembered only for a file whose times have settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    RecoveryDraft draft;
    ASSERT_EQ(DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft), stamina::Failure{});
    // Counts progress calls. The comma expression adds one and returns 0, which lets the reading
    // go on, so a file that is read again shows as a count above zero and not as an abort.
    int reads = 0;
    const int64_t sum = DxFileCRC32(dir / "report.bin", [&](int64_t, int64_t) { return ++reads, 0; }).Value;
    // The draft's 32-bit sum is widened without a sign, to match the non-negative int64_t that
    // DxFileCRC32 gives on success.
    EXPECT_EQ(sum, int64_t{draft.WholeCrc()});
    EXPECT_EQ(reads, 0) << "the sum came from the draft";
}

// Killed between the draft and its commit: no recovery piece takes a name.
TEST_F(RecoverySet, KilledAfterTheDraftLeavesNoRecoveryPiece) {
    // Cleared first, so that a .r0 name in the final list can only come from the child.
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner, or the remaining tests would run twice. It
    // ends by SIGKILL or _exit, and neither runs destructors, so the draft gets no chance to clean
    // up after itself.
    if (child == 0) {
        RecoveryDraft draft;
        // Exit code 3 stands for a draft that failed and 4 for a kill that did not work; the
        // parent prints the raw status for both.
        if (DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft).Failed()) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WTERMSIG means something only after WIFSIGNALED is true, hence the order. A child that ended
    // by itself would prove nothing about the kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the draft failed: " << status;
    for (const std::string& name : FolderNames(dir.Path())) {
        // A killed process cannot tidy up, so a partial file may stay behind under its hidden
        // name. A name with .r0 that lacks the partial mark is a recovery piece and fails the
        // test.
        const bool hidden = name.find(".vtrl-partial-") != std::string::npos;
        EXPECT_TRUE(hidden || name.find(".r0") == std::string::npos) << name;
    }
}

// Each row breaks one limit on the piece size, the number of recovery pieces, the range of pieces
// to write or the number of data pieces, and names the code that must come back. The last check
// shows that no refused call left a file behind.
TEST(Recovery, BadArgumentsAreRefused) {
    TempDir dir;
    WriteFile(dir / "a.bin", testing_support::RandomBytes(100 * 600, 4));
    struct Case {
        int64_t PieceSize;
        int Count, First, Last, Code;
    };
    for (const Case& c : {Case{512, 1, 1, 1, kInvalidPieceSize}, Case{kHeaderSizeLimit + 1, 1, 1, 1, kPieceSizeTooLarge},
                          Case{1112, 0, 1, 1, kPieceOutOfRange},
                          Case{1112, 3, 2, 1, kPieceOutOfRange}, Case{1112, 3, 1, 4, kPieceOutOfRange},
                          Case{1112, 100, 1, 1, kTooManyPieces},
                          // 100 data pieces: more than a recovery header can list.
                          Case{512 + 600, 1, 1, 1, kTooManyPieces}}) {
        // 1112 is 512 + 600, so the rows with that size run on 60000 bytes, which make 100 data
        // pieces of 600 bytes; the other two rows run on 59400. The rows with a wrong range still
        // expect kPieceOutOfRange, so the range is judged before the number of data pieces.
        const int64_t size = c.PieceSize == 512 + 600 ? 100 * 600 : 99 * 600;
        // truncate also lengthens a file, filling it with zero bytes, so the rows can switch
        // between the two sizes in any order.
        ASSERT_EQ(::truncate((dir / "a.bin").c_str(), size), 0);
        // The sum passed is 0 and not the file's own. These refusals have to come before it is
        // compared, or the code would be kFileChanged.
        EXPECT_EQ(WriteRecoveryPieces(nullptr, c.PieceSize, c.Count, c.First, c.Last, dir / "a.bin", dir / "a", 0).Code, c.Code) << c.PieceSize << " " << c.Count << " " << c.First << " " << c.Last;
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"a.bin"});
}

// A disk that fills half-way: nothing half-written under a final name, the old files
// as they were.
TEST(RecoveryFullDisk, WritingRecoveryPiecesLeavesTheOldOnes) {
    // 1 MiB of room for four recovery pieces of 300 KiB and a header each, about 1200 KiB: some
    // fit, all of them do not.
    testing_support::SmallDisk disk(1 << 20);
    // The small disk has to be mounted, which not every machine allows; the test is then skipped
    // and not failed.
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(900 << 10, 16));
    const int64_t pieceSize = (300 << 10) + 512;
    // Source and data pieces lie in an ordinary folder and the set is made without recovery
    // pieces, so nothing but the write under test takes room on the small disk.
    ASSERT_EQ(MakeSet(dir / "a.dat", dir / "a", pieceSize, 0), Made(3));
    WriteFile(disk / "a.r01", "an old recovery piece");
    const auto crc = static_cast<uint32_t>(DxFileCRC32(dir / "a.dat").Value);
    const Failure failed = WriteRecoveryPieces(nullptr, pieceSize, 4, 1, 4, dir / "a.dat", disk / "a", crc);
    EXPECT_EQ(failed.Code, kDiskFull) << FailureText(failed);
    // rfind with position 0 tests for a prefix. The failure must name a recovery piece on the
    // small disk, but which of the four runs out of room is left open.
    EXPECT_EQ(failed.File.rfind(disk / "a.r0", 0), 0u) << failed.File;
    // The old piece 1 is among the names to be written. It must outlive the failure, and neither
    // new pieces nor partial files may stay beside it.
    EXPECT_EQ(FolderNames(disk.Path()), std::vector<std::string>{"a.r01"});
    EXPECT_EQ(ReadFile(disk / "a.r01"), "an old recovery piece");
}

TEST(RecoveryFullDisk, AJoinThatFillsTheDiskLeavesTheOldTarget) {
    // 512 KiB cannot take the 900 KiB target, while the pieces are read from another folder. So it
    // is the writing of the target that fails, not the reading.
    testing_support::SmallDisk disk(512 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    const std::string content = testing_support::RandomBytes(900 << 10, 17);
    WriteFile(dir / "a.dat", content);
    ASSERT_EQ(MakeSet(dir / "a.dat", dir / "a", (300 << 10) + 512, 1), Made(3));
    ASSERT_EQ(::unlink(DataPath(dir / "a", 2).c_str()), 0);
    WriteFile(disk / "a.dat", "the old file");
    RepairPlan plan;
    // The quick check is enough here: piece 2 is missing altogether, which shows without reading
    // any data.
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "a", false, plan), stamina::Failure{});
    std::vector<int> rebuilt;
    EXPECT_EQ(JoinWithRepair(nullptr, false, plan, disk / "a.dat", rebuilt), (stamina::Failure{kDiskFull, disk / "a.dat"}));
    EXPECT_EQ(FolderNames(disk.Path()), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(ReadFile(disk / "a.dat"), "the old file");
    // The join marks pieces in the plan when it finds them bad. A failed write must not be taken
    // for a bad piece, or the next attempt would rebuild more than it needs to.
    EXPECT_EQ(plan.Damaged(), std::vector<int>{2}) << "a full disk is not the pieces' fault";
}

TEST(RecoveryFullDisk, ARepairThatFillsTheDiskLeavesTheDamagedPieces) {
    testing_support::SmallDisk disk(1700 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(600 << 10, 18));
    // Two data and two recovery pieces of about 300 KiB each take some 1200 KiB of the 1700 KiB
    // disk, and this time the set itself lies on that disk.
    ASSERT_EQ(MakeSet(dir / "a.dat", disk / "a", (300 << 10) + 512, 2), Made(2));
    FlipByte(DataPath(disk / "a", 1), 9000);
    FlipByte(RecoveryPath(disk / "a", 2), 9000);
    // The filler leaves about 400 KiB free. One rewritten piece of 300 KiB fits, but the two that
    // this repair needs do not, as long as the damaged files keep their place.
    WriteFile(disk / "filler", std::string(static_cast<size_t>(disk.FreeBytes() - (400 << 10)), 'x'));
    std::vector<std::string> before;
    // Contents are compared and not just names: a damaged piece already replaced by its repaired
    // form would keep its name. A leftover partial file would make the second list longer.
    for (const std::string& name : FolderNames(disk.Path())) before.push_back(ReadFile(disk / name));
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, disk / "a", true, plan), stamina::Failure{});
    ASSERT_EQ(plan.Damaged(), std::vector<int>{1});
    std::vector<std::string> rewritten;
    EXPECT_EQ(RepairPieces(nullptr, plan, rewritten).Code, kDiskFull);
    // Not even the piece that fitted may be reported or put in place, since the repair as a whole
    // has failed.
    EXPECT_TRUE(rewritten.empty());
    std::vector<std::string> after;
    for (const std::string& name : FolderNames(disk.Path())) after.push_back(ReadFile(disk / name));
    EXPECT_EQ(after, before);
}

// The widest set a recovery header lists, on a sparse 5 GiB file with data in a few
// pieces so that the parity is not all zero.
TEST(RecoveryLarge, NinetyNinePiecesAndTenRecoveryPiecesOfASparseFile) {
    TempDir dir;
    // per is the size divided by 99, rounded up: 54229386 bytes. Rounded down, 5 bytes would be
    // left over and make a hundredth piece. The last piece comes out 94 bytes shorter than the
    // others.
    const int64_t size = int64_t{5} << 30, per = (size + 98) / 99, pieceSize = per + kPieceHeaderSize;
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "disk.img", testing_support::RandomBytes(4096, 1), size));
    {
        const int fd = ::open((dir / "disk.img").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Pieces 2, 40 and 99 are deleted below and have to be rebuilt with real content. Piece 77
        // survives, so its data has to be taken into account in the rebuilding.
        for (const int piece : {2, 40, 77, 99}) {
            const std::string block = testing_support::RandomBytes(64 << 10, static_cast<uint32_t>(piece));
            const int64_t at = (piece - 1) * per + (piece == 99 ? 1000 : per / 2);
            ASSERT_EQ(::pwrite(fd, block.data(), block.size(), at), static_cast<ssize_t>(block.size()));
        }
        ::close(fd);
    }
    // The sum stands in for the content, since comparing 5 GiB in memory is out of the question.
    const int64_t crc = DxFileCRC32(dir / "disk.img").Value;
    ASSERT_EQ(MakeSet(dir / "disk.img", dir / "disk", pieceSize, 10), Made(99));

    const std::string base = dir / "disk";
    std::vector<int64_t> pieceCrcs;
    // Data pieces first, then the recovery piece, each in rising order. RepairPieces reports its
    // files in the same order, so pieceCrcs[i] belongs to rewritten[i] at the end.
    for (const std::string& lost : {DataPath(base, 2), DataPath(base, 40), DataPath(base, 99), RecoveryPath(base, 5)}) {
        pieceCrcs.push_back(DxFileCRC32(lost).Value);
        ASSERT_EQ(::unlink(lost.c_str()), 0);
    }
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, base, false, plan), stamina::Failure{});
    // The verdict counts damaged data pieces only. The lost recovery piece shows as 9 usable ones
    // instead of 10.
    EXPECT_EQ(RepairVerdict(plan), "Repairable: 3 damaged, 9 recovery pieces");
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.img", rebuilt), stamina::Failure{});
    EXPECT_EQ(rebuilt, (std::vector<int>{2, 40, 99}));
    EXPECT_EQ(DxFileCRC32(dir / "joined.img").Value, crc);
    ASSERT_EQ(::unlink((dir / "joined.img").c_str()), 0);

    std::vector<std::string> rewritten;
    // The plan from the quick check serves the join and then the repair, without another check in
    // between.
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    EXPECT_EQ(rewritten, (std::vector<std::string>{DataPath(base, 2), DataPath(base, 40), DataPath(base, 99),
                                                   RecoveryPath(base, 5)}));
    for (size_t i = 0; i < rewritten.size(); ++i) EXPECT_EQ(DxFileCRC32(rewritten[i]).Value, pieceCrcs[i]) << rewritten[i];
}

// Pieces of several stripes each: a piece cut short while the join reads it is
// marked, and the join starts over without it.
TEST(Recovery, APieceCutShortDuringTheJoinIsRebuiltToo) {
    TempDir dir;
    const int64_t pieceSize = (700 << 10) + kPieceHeaderSize;
    // Six full pieces and a last one of 4321 bytes make seven. Piece 5, the one cut short below,
    // is a full one.
    const std::string content = testing_support::RandomBytes(6 * (700 << 10) + 4321, 7);
    WriteFile(dir / "long.bin", content);
    ASSERT_EQ(MakeSet(dir / "long.bin", dir / "long", pieceSize, 3), Made(7));
    ASSERT_EQ(::unlink(DataPath(dir / "long", 2).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", false, plan), stamina::Failure{});
    int calls = 0;
    const CrcProgress cut = [&](int64_t done, int64_t) {
        // done > 0 waits until some data has been worked through, so the join has already begun
        // when the piece shrinks. The counter makes the cut happen only once, although the join
        // starts over and reports progress again.
        if (done > 0 && ++calls == 1) {
            // 100000 bytes is well short of the full 717312. It must be EXPECT here: ASSERT
            // returns without a value, which a lambda returning int does not allow.
            EXPECT_EQ(::truncate(DataPath(dir / "long", 5).c_str(), 100000), 0);
        }
        return 0;
    };
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(cut, false, plan, dir / "joined.bin", rebuilt), stamina::Failure{});
    // Two lost pieces against three recovery pieces, so the join can take the second loss and
    // still finish.
    EXPECT_EQ(rebuilt, (std::vector<int>{2, 5}));
    // Index 4 is piece 5. The join has written its finding back into the caller's plan.
    EXPECT_EQ(plan.Data[4].Error, kPieceTruncated);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), content);

    // Repaired in place, the set is whole again.
    std::vector<std::string> rewritten;
    // No new check is made: the plan now holds the missing piece 2 and the cut piece 5 that the
    // join found, so the repair writes both.
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), stamina::Failure{});
    EXPECT_EQ(RepairVerdict(plan), "Intact: 3 recovery pieces");
}

// Names are bytes handed to the system as they are: a leading "-", wildcards,
// quotes, a line break, bytes that are no UTF-8, and the longest name a folder holds.
TEST(Recovery, AnyNameMakesARecoverableSet) {
    // 251 bytes plus a four-byte ending such as .src make 255, the usual limit for a file name on
    // Linux. A temporary name made by adding to the full name would no longer fit.
    for (const std::string& name : {std::string("-r [*?] \"q\" 'a'\nb\xFE\xFF"), std::string(251, 'n')}) {
        TempDir dir;
        // 3 * 4096 + 10 bytes make four pieces, and the one lost below is the last, with 10 data
        // bytes. Its rebuilt form must have that short length again.
        const std::string content = testing_support::RandomBytes(3 * kData + 10, 11);
        WriteFile(dir / (name + ".src"), content);
        const std::string base = dir / name;
        ASSERT_EQ(MakeSet(dir / (name + ".src"), base, kPiece, 1), Made(4));
        const std::string lost = ReadFile(DataPath(base, 4));
        ASSERT_EQ(::unlink(DataPath(base, 4).c_str()), 0);
        RepairPlan plan;
        ASSERT_EQ(CheckRecoverySet(nullptr, base, true, plan), stamina::Failure{});
        std::vector<int> rebuilt;
        ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / (name + ".out"), rebuilt), stamina::Failure{});
        EXPECT_EQ(ReadFile(dir / (name + ".out")), content);
        std::vector<std::string> rewritten;
        ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
        EXPECT_EQ(ReadFile(DataPath(base, 4)), lost);
        // A count of 7 also shows that the join and the repair left no partial file, whatever the
        // name looks like.
        EXPECT_EQ(FolderNames(dir.Path()).size(), 7u) << "the source, four pieces, a recovery piece and the join";
    }
}

// Two runs at once into the same names: each writes a file of its own, and whichever
// ends last leaves a whole file.
TEST_F(RecoverySet, TwoRunsAtOnceEachLeaveAWholeFile) {
    // One missing data piece and one damaged recovery piece give both runs the same two files to
    // write, besides the same join target.
    ASSERT_EQ(::unlink(DataPath(Base(), 6).c_str()), 0);
    FlipByte(RecoveryPath(Base(), 3), kPieceHeaderSize + 3);
    RepairPlan first, second;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, first), stamina::Failure{});
    // Each run gets a plan of its own. Join and repair change the plan they are given, so a shared
    // one would be a data race between the threads.
    second = first;
    Failure joined[2], repaired[2];
    auto run = [&](RepairPlan& plan, int index) {
        std::vector<int> rebuilt;
        // Results go into the slot of the run's own index and are judged on the main thread after
        // the join, so the threads share no result.
        joined[index] = JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt);
        std::vector<std::string> rewritten;
        repaired[index] = RepairPieces(nullptr, plan, rewritten);
    };
    // std::thread copies its arguments; std::ref is what lets the plan reach the reference
    // parameter of run.
    std::thread other(run, std::ref(second), 1);
    run(first, 0);
    other.join();
    // Both runs must succeed, although one may find that the other has already put a file under
    // the name it is about to use.
    EXPECT_EQ(joined[0], Failure{});
    EXPECT_EQ(joined[1], Failure{});
    EXPECT_EQ(repaired[0], Failure{});
    EXPECT_EQ(repaired[1], Failure{});
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
    RepairPlan after;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, after), stamina::Failure{});
    EXPECT_EQ(RepairVerdict(after), "Intact: 3 recovery pieces");
    EXPECT_EQ(FolderNames(dir.Path()).size(), 12u) << "the source, ten pieces and the join; no partial file";
}

// A repair killed half-way leaves the damaged pieces as they were and nothing under
// their names; the next repair finishes the job.
TEST(Recovery, ARepairKilledHalfWayLeavesThePiecesAsTheyWere) {
    TempDir dir;
    const int64_t pieceSize = (700 << 10) + kPieceHeaderSize;
    // Exactly three full pieces, each longer than one stripe, so that progress is reported while
    // work is still left to do.
    WriteFile(dir / "long.bin", testing_support::RandomBytes(3 * (700 << 10), 8));
    ASSERT_EQ(MakeSet(dir / "long.bin", dir / "long", pieceSize, 2), Made(3));
    const std::string intact = ReadFile(DataPath(dir / "long", 2));
    FlipByte(DataPath(dir / "long", 2), 300000);
    const std::string damaged = ReadFile(DataPath(dir / "long", 2));
    // A deleted recovery piece beside the damaged data piece: the repair has one name to replace
    // and one to create, and a kill must touch neither.
    ASSERT_EQ(::unlink(RecoveryPath(dir / "long", 1).c_str()), 0);
    const std::vector<std::string> before = FolderNames(dir.Path());

    int status = 0;
    const bool stalled = KillWhenStalled(
        [&](const std::function<void()>& stall) {
            RepairPlan plan;
            // Runs in the child, so it leaves by _exit. Code 2 tells the parent below that the
            // check failed before the repair began.
            if (CheckRecoverySet(nullptr, dir / "long", true, plan).Failed()) ::_exit(2);
            // Stalls after the first stripe.
            const CrcProgress progress = [&](int64_t done, int64_t) {
                // Waits for the first real progress, so the kill comes after some data has been
                // handled and before the repair is finished.
                if (done > 0) stall();
                return 0;
            };
            std::vector<std::string> rewritten;
            RepairPieces(progress, plan, rewritten);
        },
        status);
    ASSERT_TRUE(stalled) << "the child ended with " << WEXITSTATUS(status);
    std::vector<std::string> after = FolderNames(dir.Path());
    // The killed repair could not remove its partial files, so these are taken out before
    // comparing. What remains must be the old list, still without recovery piece 1.
    std::erase_if(after, [](const std::string& name) { return name.find(".vtrl-partial-") != std::string::npos; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadFile(DataPath(dir / "long", 2)), damaged);

    // The child's plan died with it. The parent checks the set anew and so works from what is on
    // the disk.
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), stamina::Failure{});
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    EXPECT_EQ(ReadFile(DataPath(dir / "long", 2)), intact);
    after = FolderNames(dir.Path());
    // No partial file may be left after the second repair, neither its own nor one that the killed
    // run left behind.
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& name) { return name.find(".vtrl-partial-") != std::string::npos; }),
              0);
}

}  // namespace
