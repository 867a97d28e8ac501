// Recovery pieces: their headers, what a check finds, and every way a set is rebuilt.
#include "recovery_set.h"
#include "failure_print.h"

using namespace recovery_tests;

namespace {

// Reads each recovery header back and compares it with the source and with the headers of the data
// pieces. A recovery header has to describe the whole set by itself, because the data pieces may
// be the ones that are gone.
TEST_F(RecoverySet, RecoveryPiecesHoldTheSetInTheirHeader) {
    for (int j = 1; j <= 3; ++j) {
        RecoveryInfo info;
        ASSERT_EQ(ReadRecoveryInfo(RecoveryPath(Base(), j), info), stamina::Failure{});
        EXPECT_EQ(info.DataPieces, 7);
        EXPECT_EQ(info.RecoveryPieces, 3);
        EXPECT_EQ(info.Number, j);
        EXPECT_EQ(info.PieceSize, kPiece);
        EXPECT_EQ(info.OriginalSize, static_cast<int64_t>(original.size()));
        EXPECT_EQ(info.WholeCrc, static_cast<uint32_t>(DxFileCRC32(dir / "report.bin").Value));
        EXPECT_EQ(info.Name, "report.bin");
        // "report.bin" fits into the header uncut. The test with the long name covers the other
        // case.
        EXPECT_TRUE(info.WholeName);
        ASSERT_EQ(info.DataCrcs.size(), 7u);
        for (int i = 1; i <= 7; ++i) {
            PieceInfo piece;
            ASSERT_EQ(ReadPieceInfo(DataPath(Base(), i), piece), stamina::Failure{});
            // The table of sums counts from 0 and the pieces from 1, so entry i - 1 belongs to
            // data piece i. These sums let a check tell whether a data piece belongs to the set.
            EXPECT_EQ(info.DataCrcs[static_cast<size_t>(i - 1)], piece.DataCrc) << i;
            EXPECT_TRUE(SameRecoverySet(info, piece)) << i;
        }
        // A recovery piece is as long as the first data piece: it fits the same disks.
        EXPECT_EQ(std::filesystem::file_size(RecoveryPath(Base(), j)), static_cast<uintmax_t>(kPiece));
    }
    EXPECT_TRUE(HasRecoveryPieces(Base()));
    // A base name with no pieces beside it: the answer is plainly false.
    EXPECT_FALSE(HasRecoveryPieces(dir / "other"));
}

TEST_F(RecoverySet, IntactSetChecksIntact) {
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    EXPECT_EQ(plan.Data.size(), 7u);
    EXPECT_EQ(plan.Recovery.size(), 3u);
    // Damaged lists data pieces only; damaged recovery pieces have a list of their own,
    // DamagedRecovery.
    EXPECT_TRUE(plan.Damaged().empty());
    EXPECT_EQ(RepairVerdict(plan), "Intact: 3 recovery pieces");
}

// Every choice of one, two or three lost pieces among the ten, recovery pieces
// included, is rebuilt byte for byte by the join and by the repair in place.
TEST_F(RecoverySet, EveryChoiceOfUpToThreeLostPiecesIsRebuilt) {
    // Bits 0 to 6 of the mask stand for data pieces 1 to 7 and bits 7 to 9 for recovery pieces 1
    // to 3, the order in which Pieces lists them. Mask 133 (bits 0, 2 and 7), for example, loses
    // data pieces 1 and 3 and recovery piece 1, so lostData is {1, 3} and the repair writes three
    // files.
    const std::vector<std::string> pieces = Pieces();
    std::vector<std::string> intact;
    for (const std::string& path : pieces) intact.push_back(ReadFile(path));
    int combinations = 0;
    for (unsigned mask = 1; mask < (1u << 10); ++mask) {
        const int lost = __builtin_popcount(mask);
        // Three recovery pieces make up for three losses at most, so larger masks are left out.
        if (lost > 3) continue;
        ++combinations;
        TempDir work;
        const std::string base = work / "report";
        std::vector<int> lostData;
        for (size_t p = 0; p < pieces.size(); ++p) {
            if (mask & (1u << p)) {
                if (p < 7) lostData.push_back(static_cast<int>(p) + 1);
                continue;
            }
            const std::string name = std::filesystem::path(pieces[p]).filename();
            // Hard links spare copying the set for each mask. They share their bytes with the
            // fixture's files, so a repair that wrote into an intact piece would spoil the later
            // rounds as well.
            ASSERT_EQ(::link(pieces[p].c_str(), (work / name).c_str()), 0);
        }
        SCOPED_TRACE("lost mask " + std::to_string(mask));

        RepairPlan plan;
        // Bits 7, 8 and 9: all three recovery pieces are gone while every data piece is there.
        if (mask == 0b1110000000u) {
            // Nothing is left to tell what recovery pieces there were.
            EXPECT_EQ(CheckRecoverySet(nullptr, base, false, plan).Code, kNoRecoveryPieces);
            continue;
        }
        ASSERT_EQ(CheckRecoverySet(nullptr, base, false, plan), stamina::Failure{});
        // Only lost data pieces count here. With recovery pieces alone lost the list is empty, and
        // the join then has nothing to rebuild.
        EXPECT_EQ(plan.Damaged(), lostData);
        EXPECT_TRUE(plan.Repairable());
        std::vector<int> rebuilt;
        ASSERT_EQ(JoinWithRepair(nullptr, false, plan, work / "joined.bin", rebuilt), stamina::Failure{});
        EXPECT_EQ(rebuilt, lostData);
        ASSERT_EQ(ReadFile(work / "joined.bin"), original);

        // The plan is filled again for the repair, this time with the data read.
        ASSERT_EQ(CheckRecoverySet(nullptr, base, true, plan), stamina::Failure{});
        std::vector<std::string> rewritten;
        ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
        // The repair also writes lost recovery pieces, so it reports every lost file, unlike the
        // join, which rebuilds data pieces only.
        EXPECT_EQ(rewritten.size(), static_cast<size_t>(lost));
        for (size_t p = 0; p < pieces.size(); ++p)
            ASSERT_EQ(ReadFile(work / std::filesystem::path(pieces[p]).filename().string()), intact[p]) << pieces[p];
    }
    // 10 single losses, 45 pairs and 120 triples make 175. The round without recovery pieces is
    // counted too, since the counter goes up before the continue.
    EXPECT_EQ(combinations, 175);
}

// Four data pieces are unknown and only three recovery pieces are there to work them out. Join and
// repair must see this from the plan and refuse before they create a file.
TEST_F(RecoverySet, OneMoreLostThanRecoveryPiecesIsRefusedBeforeWriting) {
    for (int i : {2, 3, 5, 7}) ASSERT_EQ(::unlink(DataPath(Base(), i).c_str()), 0);
    RepairPlan plan;
    // A set beyond repair is still a successful check; the bad news is in the plan and not in the
    // return value.
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    EXPECT_FALSE(plan.Repairable());
    EXPECT_EQ(RepairVerdict(plan), "Not repairable: 4 damaged, 3 recovery pieces");
    const std::vector<std::string> before = FolderNames(dir.Path());
    std::vector<int> rebuilt;
    // The failure names the first damaged piece, number 2, and not the target.
    EXPECT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), (stamina::Failure{kNotRepairable, DataPath(Base(), 2)}));
    std::vector<std::string> rewritten;
    EXPECT_EQ(RepairPieces(nullptr, plan, rewritten).Code, kNotRepairable);
    EXPECT_TRUE(rewritten.empty());
    EXPECT_EQ(FolderNames(dir.Path()), before) << "no target and no partial file";
}

// Both flips lie in the data, behind headers that stay valid, so the full check has to compare the
// data with its sum. One recovery piece is lost with it, and the two left are more than enough for
// one data piece.
TEST_F(RecoverySet, FlippedByteInADataPieceAndInARecoveryPieceIsFoundAndRebuilt) {
    FlipByte(DataPath(Base(), 4), kPieceHeaderSize + 77);
    FlipByte(RecoveryPath(Base(), 2), kPieceHeaderSize + 4000);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    EXPECT_EQ(plan.Damaged(), std::vector<int>{4});
    EXPECT_EQ(plan.DamagedRecovery(), std::vector<int>{2});
    // Index 3 is piece 4. The code tells damaged data apart from a header that cannot be read.
    EXPECT_EQ(plan.Data[3].Error, kPieceDamaged);
    EXPECT_EQ(RepairVerdict(plan), "Repairable: 1 damaged, 2 recovery pieces");
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), stamina::Failure{});
    EXPECT_EQ(rebuilt, std::vector<int>{4});
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
}

// The join trusts the headers the quick check read; a damaged piece it then meets is
// marked, and the join starts over with one more piece rebuilt.
TEST_F(RecoverySet, JoinFindsADamagedPieceTheQuickCheckMissed) {
    // Two flips in the data that the quick check cannot see, and one missing piece that it can.
    // After the join has dropped recovery piece 1, two recovery pieces remain for the two lost
    // data pieces, just enough.
    FlipByte(DataPath(Base(), 6), kPieceHeaderSize + 5);
    FlipByte(RecoveryPath(Base(), 1), kPieceHeaderSize + 9);
    ASSERT_EQ(::unlink(DataPath(Base(), 2).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), stamina::Failure{});
    // Only the missing piece is known so far; piece 6 still passes for a good one.
    EXPECT_EQ(plan.Damaged(), std::vector<int>{2});
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), stamina::Failure{});
    EXPECT_EQ(rebuilt, (std::vector<int>{2, 6}));
    // The join marks a bad recovery piece in the plan as well, so a later repair can write it
    // anew.
    EXPECT_EQ(plan.Recovery[0].Error, kPieceDamaged);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
}

// With its header broken, a data piece can no longer say where it belongs. Its file name gives its
// place in the set, and the repair makes header and data again from the other pieces.
TEST_F(RecoverySet, ABrokenDataHeaderCountsAsDamagedAndIsWrittenAfresh) {
    const std::string intact = ReadFile(DataPath(Base(), 3));
    // Byte 30 lies inside the header, so the piece is refused as no piece at all, whatever its
    // data is worth.
    FlipByte(DataPath(Base(), 3), 30);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    EXPECT_EQ(plan.Damaged(), std::vector<int>{3});
    EXPECT_EQ(plan.Data[2].Error, kNotAPiece);
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    EXPECT_EQ(rewritten, std::vector<std::string>{DataPath(Base(), 3)});
    EXPECT_EQ(ReadFile(DataPath(Base(), 3)), intact);
    // No new check comes before this line: the repair itself has brought the plan up to date for
    // the piece it wrote.
    EXPECT_EQ(RepairVerdict(plan), "Intact: 3 recovery pieces");
}

// The check may not rely on piece 1 or recovery piece 1 to learn about the set; any piece that is
// left has to do.
TEST_F(RecoverySet, TheSetIsFoundWithoutItsFirstPiecesAndItsFirstRecoveryPiece) {
    for (const std::string& gone : {DataPath(Base(), 1), DataPath(Base(), 2), RecoveryPath(Base(), 1)})
        ASSERT_EQ(::unlink(gone.c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), stamina::Failure{});
    // The plan describes the set through the record of piece 1 even though that piece is missing,
    // with the data length of a full piece.
    EXPECT_EQ(plan.Set.Record.PieceNumber, 1);
    EXPECT_EQ(plan.Set.DataLength, kData);
    EXPECT_EQ(plan.Damaged(), (std::vector<int>{1, 2}));
    EXPECT_EQ(plan.DamagedRecovery(), std::vector<int>{1});
    EXPECT_EQ(plan.Recovery[0].Error, kFileNotFound);
    std::vector<int> rebuilt;
    // This join passes true for the date where the others pass false, and the check on the two
    // times below depends on it.
    ASSERT_EQ(JoinWithRepair(nullptr, true, plan, dir / "joined.bin", rebuilt), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
    // Only whole seconds are compared, not fractions of one.
    EXPECT_EQ(StatOf(dir / "joined.bin").st_mtim.tv_sec, StatOf(dir / "report.bin").st_mtim.tv_sec)
        << "the date comes back as the join restores it";
}

TEST_F(RecoverySet, EveryDataPieceLostIsRebuiltFromTheRecoveryHeaders) {
    // A set of three pieces with three recovery pieces: the recovery headers alone
    // tell the set.
    TempDir small;
    // 2 * 4096 + 100 bytes give two full pieces and one of 100 bytes, so the last length has to be
    // worked out from the original size in the recovery header.
    WriteFile(small / "notes.txt", original.substr(0, 2 * kData + 100));
    ASSERT_EQ(MakeSet(small / "notes.txt", small / "notes", kPiece, 3), Made(3));
    std::vector<std::string> intact;
    for (int i = 1; i <= 3; ++i) intact.push_back(ReadFile(DataPath(small / "notes", i)));
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(::unlink(DataPath(small / "notes", i).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, small / "notes", true, plan), stamina::Failure{});
    // Three unknown pieces and three recovery pieces: each one is needed, with none to spare.
    EXPECT_EQ(RepairVerdict(plan), "Repairable: 3 damaged, 3 recovery pieces");
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    // The files match from the first byte on, so the headers have been made again exactly, not
    // just the data.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ReadFile(DataPath(small / "notes", i)), intact[static_cast<size_t>(i - 1)]) << i;
}

TEST_F(RecoverySet, ARecoveryPieceOfAnotherSetIsRefused) {
    // The same name, size and piece size, other bytes.
    TempDir other;
    // Another seed gives other bytes of the same length. Name, sizes and counts are equal, which
    // leaves the sums to tell the two sets apart.
    WriteFile(other / "report.bin", testing_support::RandomBytes(original.size(), 99));
    ASSERT_EQ(MakeSet(other / "report.bin", other / "report", kPiece, 3), Made(7));
    std::filesystem::copy_file(other / "report.r02", RecoveryPath(Base(), 2),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(::unlink(DataPath(Base(), 5).c_str()), 0);
    RepairPlan plan;
    // The quick check finds the stranger without reading its data, because the sums are in the
    // headers.
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), stamina::Failure{});
    EXPECT_EQ(plan.Recovery[1].Error, kPieceFromAnotherSet);
    // Two of the three recovery pieces remain usable, which is enough for the one data piece
    // deleted above.
    EXPECT_EQ(plan.UsableRecovery(), 2);
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);

    // With only the other set's recovery pieces beside them, the data headers name the
    // set and every recovery piece is marked as another set's.
    for (int j = 1; j <= 3; ++j)
        std::filesystem::copy_file(other / ("report" + RecoveryExtension(j)), RecoveryPath(Base(), j),
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), stamina::Failure{});
    // The foreign pieces stay in the list with their error; they are not dropped from the plan.
    ASSERT_EQ(plan.Recovery.size(), 3u);
    for (const RepairPiece& piece : plan.Recovery) EXPECT_EQ(piece.Error, kPieceFromAnotherSet) << piece.Path;
    EXPECT_EQ(plan.UsableRecovery(), 0);
    EXPECT_EQ(plan.Damaged(), std::vector<int>{5}) << "the piece deleted above";
}

TEST_F(RecoverySet, TheTargetCannotBeAPieceOfTheSet) {
    // With a piece missing the join has real work to do, so the refusal cannot come from there
    // being nothing to rebuild.
    ASSERT_EQ(::unlink(DataPath(Base(), 1).c_str()), 0);
    // A second name for piece 6. Comparing paths would not catch it; the target has to be
    // recognized as the same file.
    ASSERT_EQ(::link(DataPath(Base(), 6).c_str(), (dir / "alias.bin").c_str()), 0);
    for (const std::string& target : {DataPath(Base(), 4), RecoveryPath(Base(), 3), dir / "alias.bin"}) {
        const std::string before = ReadFile(target);
        RepairPlan plan;
        ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), stamina::Failure{});
        std::vector<int> rebuilt;
        // The failure names the target as the caller gave it, also for the alias.
        EXPECT_EQ(JoinWithRepair(nullptr, false, plan, target, rebuilt), (stamina::Failure{kTargetIsPiece, target})) << target << target;
        EXPECT_EQ(ReadFile(target), before);
    }
}

// k = 1: the file is smaller than a piece; and an empty file, whose pieces are headers.
TEST(Recovery, ASinglePieceAndAnEmptyFileAreRebuilt) {
    for (const size_t size : {size_t{3000}, size_t{0}}) {
        TempDir dir;
        const std::string content = testing_support::RandomBytes(size, 5);
        WriteFile(dir / "one.dat", content);
        ASSERT_EQ(MakeSet(dir / "one.dat", dir / "one", kPiece, 2), Made(1));
        // A recovery piece is as long as the first data piece, here 512 + 3000 bytes or the bare
        // header of 512.
        EXPECT_EQ(std::filesystem::file_size(RecoveryPath(dir / "one", 1)), kPieceHeaderSize + size);
        const std::string piece = ReadFile(DataPath(dir / "one", 1));
        ASSERT_EQ(::unlink(DataPath(dir / "one", 1).c_str()), 0);
        // Byte 40 is in the header, so it exists even when the file is empty and the piece has no
        // data to damage.
        FlipByte(RecoveryPath(dir / "one", 2), 40);
        RepairPlan plan;
        ASSERT_EQ(CheckRecoverySet(nullptr, dir / "one", true, plan), stamina::Failure{});
        EXPECT_EQ(RepairVerdict(plan), "Repairable: 1 damaged, 1 recovery piece");
        std::vector<int> rebuilt;
        ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.dat", rebuilt), stamina::Failure{});
        EXPECT_EQ(ReadFile(dir / "joined.dat"), content);
        std::vector<std::string> rewritten;
        ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
        // The missing data piece and the damaged recovery piece 2. The join before wrote neither
        // of them.
        EXPECT_EQ(rewritten.size(), 2u);
        EXPECT_EQ(ReadFile(DataPath(dir / "one", 1)), piece);
        ASSERT_EQ(CheckRecoverySet(nullptr, dir / "one", true, plan), stamina::Failure{});
        EXPECT_EQ(RepairVerdict(plan), "Intact: 2 recovery pieces");
    }
}

// A forged recovery header whose CRC holds: only the checks of its fields refuse it.
struct ForgedField {
    const char* What;
    size_t At;
    // Written over the header from offset At on; Field gives numbers in little-endian order.
    std::string Bytes;
};

// Each forged field runs as a test of its own with a new set, so one forgery cannot influence the
// next.
class ForgedRecoveryHeader : public RecoverySet, public ::testing::WithParamInterface<ForgedField> {};

TEST_P(ForgedRecoveryHeader, IsNoRecoveryPiece) {
    const std::string path = RecoveryPath(Base(), 1);
    RecoveryInfo info;
    // The untouched header has to be accepted first. Otherwise the refusal below could have
    // another cause than the forged field.
    ASSERT_EQ(ReadRecoveryInfo(path, info), stamina::Failure{}) << "the forger's copy of a valid header";
    ForgeHeader(path, GetParam().At, GetParam().Bytes);
    EXPECT_EQ(ReadRecoveryInfo(path, info).Code, kNotARecoveryPiece) << GetParam().What << GetParam().What;
    RepairPlan plan;
    // One bad recovery header does not stop the check: pieces 2 and 3 still describe the set, and
    // piece 1 is marked in the plan.
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), stamina::Failure{});
    EXPECT_EQ(plan.Recovery[0].Error, kNotARecoveryPiece) << GetParam().What;
}

// Offsets 8 to 14 hold two-byte fields and 16 and 24 eight-byte ones. Some values are out of range
// by themselves, others only contradict the rest: 6 is an allowed number of data pieces, but 25810
// bytes in pieces of 4096 make 7, and number 4 is too high only because the set has 3 recovery
// pieces. All bits set read as -1 in a signed size.
INSTANTIATE_TEST_SUITE_P(
    Fields, ForgedRecoveryHeader,
    ::testing::Values(ForgedField{"version 2", 8, Field(2, 2)}, ForgedField{"k = 0", 10, Field(0, 2)},
                      ForgedField{"k = 6 for seven pieces", 10, Field(6, 2)},
                      ForgedField{"k = 100", 10, Field(100, 2)}, ForgedField{"N = 0", 12, Field(0, 2)},
                      ForgedField{"N = 100", 12, Field(100, 2)}, ForgedField{"j = 0", 14, Field(0, 2)},
                      ForgedField{"j > N", 14, Field(4, 2)},
                      ForgedField{"piece size of a header alone", 16, Field(512, 8)},
                      ForgedField{"huge piece size", 16, Field(uint64_t{1} << 62, 8)},
                      ForgedField{"negative original size", 24, Field(~uint64_t{0}, 8)},
                      ForgedField{"huge original size", 24, Field(uint64_t{1} << 62, 8)},
                      ForgedField{"bytes after the name", 400, "x"}));

TEST_F(RecoverySet, AnotherMagicIsNoRecoveryPiece) {
    // Byte 3 comes before the version at offset 8, in the part that marks the file as a recovery
    // piece.
    FlipByte(RecoveryPath(Base(), 2), 3);
    RecoveryInfo info;
    EXPECT_EQ(ReadRecoveryInfo(RecoveryPath(Base(), 2), info).Code, kNotARecoveryPiece);
    EXPECT_EQ(ReadRecoveryInfo(DataPath(Base(), 2), info).Code, kNotARecoveryPiece) << "a data piece is no recovery piece";
}

TEST(Recovery, ARecoveryHeaderCutsALongNameAtACharacter) {
    // 56 pieces of 4 data bytes: the CRC table leaves 232 bytes for the name.
    TempDir dir;
    // The name has 1 + 116 * 2 + 4 = 237 bytes, more than the 232 there is room for. The leading
    // "a" makes each two-byte character start at an odd offset, so the last one that starts inside
    // the limit takes bytes 231 and 232 and would be cut in two.
    std::string name = "a";
    for (int i = 0; i < 116; ++i) name += "\xC3\xA9";   // two-byte characters: byte 232 is inside one
    name += ".bin";
    WriteFile(dir / name, testing_support::RandomBytes(56 * 4, 3));
    ASSERT_EQ(MakeSet(dir / name, dir / "long", kPieceHeaderSize + 4, 56), Made(56));
    RecoveryInfo info;
    ASSERT_EQ(ReadRecoveryInfo(RecoveryPath(dir / "long", 56), info), stamina::Failure{});
    // The cut falls back to 231 bytes, "a" and 115 whole characters, so the stored name stays
    // valid UTF-8.
    EXPECT_EQ(info.Name, name.substr(0, 231));
    EXPECT_FALSE(info.WholeName);

    // Every data piece lost: the join needs no name, a rebuilt header does.
    std::vector<std::string> pieces;
    for (int i = 1; i <= 56; ++i) pieces.push_back(ReadFile(DataPath(dir / "long", i)));
    for (int i = 1; i <= 56; ++i) ASSERT_EQ(::unlink(DataPath(dir / "long", i).c_str()), 0);
    RepairPlan plan;
    // All 56 data pieces are gone and all 56 recovery pieces are needed to work them out.
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), stamina::Failure{});
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "joined.bin"), ReadFile(dir / name));
    std::vector<std::string> rewritten;
    // A data header holds the original name, and the cut one must not pass for it. The repair
    // refuses and writes nothing, even though it could rebuild the data.
    EXPECT_EQ(RepairPieces(nullptr, plan, rewritten).Code, kOriginalNameUnknown);
    EXPECT_TRUE(rewritten.empty());

    // One data piece back gives the name to the others.
    WriteFile(DataPath(dir / "long", 9), pieces[8]);
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), stamina::Failure{});
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), stamina::Failure{});
    // The 55 pieces other than number 9, which was put back by hand and is not written again.
    EXPECT_EQ(rewritten.size(), 55u);
    for (int i = 1; i <= 56; ++i) EXPECT_EQ(ReadFile(DataPath(dir / "long", i)), pieces[static_cast<size_t>(i - 1)]) << i;
}

}  // namespace
