#include "forged_piece.h"
#include "recovery.h"
#include "small_disk.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace stamina;
using testing_support::FolderNames;
using testing_support::ForgeHeader;
using testing_support::KillWhenStalled;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr int64_t kData = 4096;                  // data bytes per piece
constexpr int64_t kPiece = kPieceHeaderSize + kData;

std::string LastError() { return ErrorText(LastErrorCode()) + " " + LastErrorFile(); }

// Splits `source` into pieces of `pieceSize` beside it as `base`, with `n` recovery pieces.
int MakeSet(const std::string& source, const std::string& base, int64_t pieceSize, int n) {
    const int count = CountSplitPieces(pieceSize, source);
    for (int i = 1; i <= count; ++i)
        if (WriteSplitPiece(nullptr, pieceSize, i, source, base) != 0) return -1;
    const int64_t crc = DxFileCRC32(source);
    if (crc < 0) return -1;
    if (n > 0 && WriteRecoveryPieces(nullptr, pieceSize, n, 1, n, source, base, static_cast<uint32_t>(crc)) != 0)
        return -1;
    return count;
}

std::string DataPath(const std::string& base, int i) { return base + PieceExtension(i); }
std::string RecoveryPath(const std::string& base, int j) { return base + RecoveryExtension(j); }

void FlipByte(const std::string& path, int64_t at) {
    std::string content = ReadFile(path);
    ASSERT_LT(at, static_cast<int64_t>(content.size())) << path;
    content[static_cast<size_t>(at)] = static_cast<char>(content[static_cast<size_t>(at)] ^ 0x5A);
    WriteFile(path, content);
}

// Little-endian bytes of a header field.
std::string Field(uint64_t value, size_t width) {
    std::string bytes(width, '\0');
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A progress callback that asks to stop once `done` reaches `total`, the last moment
// before the result would be given its name.
CrcProgress StopAtTheEnd(int& calls) {
    return [&calls](int64_t done, int64_t total) {
        ++calls;
        return done >= total ? 1 : 0;
    };
}

// A set of k = 7 data pieces (the last one short) and N = 3 recovery pieces.
class RecoverySet : public ::testing::Test {
protected:
    void SetUp() override {
        original = testing_support::RandomBytes(6 * kData + 1234, 28);
        WriteFile(dir / "report.bin", original);
        ASSERT_EQ(MakeSet(dir / "report.bin", dir / "report", kPiece, 3), 7) << LastError();
    }
    std::string Base() const { return dir / "report"; }
    // Every piece of the set, data pieces first.
    std::vector<std::string> Pieces() const {
        std::vector<std::string> paths;
        for (int i = 1; i <= 7; ++i) paths.push_back(DataPath(Base(), i));
        for (int j = 1; j <= 3; ++j) paths.push_back(RecoveryPath(Base(), j));
        return paths;
    }

    TempDir dir;
    std::string original;
};

TEST_F(RecoverySet, RecoveryPiecesHoldTheSetInTheirHeader) {
    for (int j = 1; j <= 3; ++j) {
        RecoveryInfo info;
        ASSERT_EQ(ReadRecoveryInfo(RecoveryPath(Base(), j), info), 0) << LastError();
        EXPECT_EQ(info.DataPieces, 7);
        EXPECT_EQ(info.RecoveryPieces, 3);
        EXPECT_EQ(info.Number, j);
        EXPECT_EQ(info.PieceSize, kPiece);
        EXPECT_EQ(info.OriginalSize, static_cast<int64_t>(original.size()));
        EXPECT_EQ(info.WholeCrc, static_cast<uint32_t>(DxFileCRC32(dir / "report.bin")));
        EXPECT_EQ(info.Name, "report.bin");
        EXPECT_TRUE(info.WholeName);
        ASSERT_EQ(info.DataCrcs.size(), 7u);
        for (int i = 1; i <= 7; ++i) {
            PieceInfo piece;
            ASSERT_EQ(ReadPieceInfo(DataPath(Base(), i), piece), 0);
            EXPECT_EQ(info.DataCrcs[static_cast<size_t>(i - 1)], piece.DataCrc) << i;
            EXPECT_TRUE(SameRecoverySet(info, piece)) << i;
        }
        // A recovery piece is as long as the first data piece: it fits the same disks.
        EXPECT_EQ(std::filesystem::file_size(RecoveryPath(Base(), j)), static_cast<uintmax_t>(kPiece));
    }
    EXPECT_TRUE(HasRecoveryPieces(Base()));
    EXPECT_FALSE(HasRecoveryPieces(dir / "other"));
}

TEST_F(RecoverySet, IntactSetChecksIntact) {
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    EXPECT_EQ(plan.Data.size(), 7u);
    EXPECT_EQ(plan.Recovery.size(), 3u);
    EXPECT_TRUE(plan.Damaged().empty());
    EXPECT_EQ(RepairVerdict(plan), "Intact: 3 recovery pieces");
}

// Every choice of one, two or three lost pieces among the ten, recovery pieces
// included, is rebuilt byte for byte by the join and by the repair in place.
TEST_F(RecoverySet, EveryChoiceOfUpToThreeLostPiecesIsRebuilt) {
    const std::vector<std::string> pieces = Pieces();
    std::vector<std::string> intact;
    for (const std::string& path : pieces) intact.push_back(ReadFile(path));
    int combinations = 0;
    for (unsigned mask = 1; mask < (1u << 10); ++mask) {
        const int lost = __builtin_popcount(mask);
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
            ASSERT_EQ(::link(pieces[p].c_str(), (work / name).c_str()), 0);
        }
        SCOPED_TRACE("lost mask " + std::to_string(mask));

        RepairPlan plan;
        if (mask == 0b1110000000u) {
            // Nothing is left to tell what recovery pieces there were.
            EXPECT_EQ(CheckRecoverySet(nullptr, base, false, plan), -1);
            EXPECT_EQ(LastErrorCode(), kNoRecoveryPieces);
            continue;
        }
        ASSERT_EQ(CheckRecoverySet(nullptr, base, false, plan), 0) << LastError();
        EXPECT_EQ(plan.Damaged(), lostData);
        EXPECT_TRUE(plan.Repairable());
        std::vector<int> rebuilt;
        ASSERT_EQ(JoinWithRepair(nullptr, false, plan, work / "joined.bin", rebuilt), 0) << LastError();
        EXPECT_EQ(rebuilt, lostData);
        ASSERT_EQ(ReadFile(work / "joined.bin"), original);

        ASSERT_EQ(CheckRecoverySet(nullptr, base, true, plan), 0) << LastError();
        std::vector<std::string> rewritten;
        ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
        EXPECT_EQ(rewritten.size(), static_cast<size_t>(lost));
        for (size_t p = 0; p < pieces.size(); ++p)
            ASSERT_EQ(ReadFile(work / std::filesystem::path(pieces[p]).filename().string()), intact[p]) << pieces[p];
    }
    EXPECT_EQ(combinations, 175);
}

TEST_F(RecoverySet, OneMoreLostThanRecoveryPiecesIsRefusedBeforeWriting) {
    for (int i : {2, 3, 5, 7}) ASSERT_EQ(::unlink(DataPath(Base(), i).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    EXPECT_FALSE(plan.Repairable());
    EXPECT_EQ(RepairVerdict(plan), "Not repairable: 4 damaged, 3 recovery pieces");
    const std::vector<std::string> before = FolderNames(dir.Path());
    std::vector<int> rebuilt;
    EXPECT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), -1);
    EXPECT_EQ(LastErrorCode(), kNotRepairable);
    EXPECT_EQ(LastErrorFile(), DataPath(Base(), 2));
    std::vector<std::string> rewritten;
    EXPECT_EQ(RepairPieces(nullptr, plan, rewritten), -1);
    EXPECT_EQ(LastErrorCode(), kNotRepairable);
    EXPECT_TRUE(rewritten.empty());
    EXPECT_EQ(FolderNames(dir.Path()), before) << "no target and no partial file";
}

TEST_F(RecoverySet, FlippedByteInADataPieceAndInARecoveryPieceIsFoundAndRebuilt) {
    FlipByte(DataPath(Base(), 4), kPieceHeaderSize + 77);
    FlipByte(RecoveryPath(Base(), 2), kPieceHeaderSize + 4000);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    EXPECT_EQ(plan.Damaged(), std::vector<int>{4});
    EXPECT_EQ(plan.DamagedRecovery(), std::vector<int>{2});
    EXPECT_EQ(plan.Data[3].Error, kPieceDamaged);
    EXPECT_EQ(RepairVerdict(plan), "Repairable: 1 damaged, 2 recovery pieces");
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), 0) << LastError();
    EXPECT_EQ(rebuilt, std::vector<int>{4});
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
}

// The join trusts the headers the quick check read; a damaged piece it then meets is
// marked, and the join starts over with one more piece rebuilt.
TEST_F(RecoverySet, JoinFindsADamagedPieceTheQuickCheckMissed) {
    FlipByte(DataPath(Base(), 6), kPieceHeaderSize + 5);
    FlipByte(RecoveryPath(Base(), 1), kPieceHeaderSize + 9);
    ASSERT_EQ(::unlink(DataPath(Base(), 2).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), 0) << LastError();
    EXPECT_EQ(plan.Damaged(), std::vector<int>{2});
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), 0) << LastError();
    EXPECT_EQ(rebuilt, (std::vector<int>{2, 6}));
    EXPECT_EQ(plan.Recovery[0].Error, kPieceDamaged);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
}

TEST_F(RecoverySet, ABrokenDataHeaderCountsAsDamagedAndIsWrittenAfresh) {
    const std::string intact = ReadFile(DataPath(Base(), 3));
    FlipByte(DataPath(Base(), 3), 30);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    EXPECT_EQ(plan.Damaged(), std::vector<int>{3});
    EXPECT_EQ(plan.Data[2].Error, kNotAPiece);
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    EXPECT_EQ(rewritten, std::vector<std::string>{DataPath(Base(), 3)});
    EXPECT_EQ(ReadFile(DataPath(Base(), 3)), intact);
    EXPECT_EQ(RepairVerdict(plan), "Intact: 3 recovery pieces");
}

TEST_F(RecoverySet, TheSetIsFoundWithoutItsFirstPiecesAndItsFirstRecoveryPiece) {
    for (const std::string& gone : {DataPath(Base(), 1), DataPath(Base(), 2), RecoveryPath(Base(), 1)})
        ASSERT_EQ(::unlink(gone.c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    EXPECT_EQ(plan.Set.Record.PieceNumber, 1);
    EXPECT_EQ(plan.Set.DataLength, kData);
    EXPECT_EQ(plan.Damaged(), (std::vector<int>{1, 2}));
    EXPECT_EQ(plan.DamagedRecovery(), std::vector<int>{1});
    EXPECT_EQ(plan.Recovery[0].Error, kFileNotFound);
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, true, plan, dir / "joined.bin", rebuilt), 0) << LastError();
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
    EXPECT_EQ(StatOf(dir / "joined.bin").st_mtim.tv_sec, StatOf(dir / "report.bin").st_mtim.tv_sec)
        << "the date comes back as the join restores it";
}

TEST_F(RecoverySet, EveryDataPieceLostIsRebuiltFromTheRecoveryHeaders) {
    // A set of three pieces with three recovery pieces: the recovery headers alone
    // tell the set.
    TempDir small;
    WriteFile(small / "notes.txt", original.substr(0, 2 * kData + 100));
    ASSERT_EQ(MakeSet(small / "notes.txt", small / "notes", kPiece, 3), 3) << LastError();
    std::vector<std::string> intact;
    for (int i = 1; i <= 3; ++i) intact.push_back(ReadFile(DataPath(small / "notes", i)));
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(::unlink(DataPath(small / "notes", i).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, small / "notes", true, plan), 0) << LastError();
    EXPECT_EQ(RepairVerdict(plan), "Repairable: 3 damaged, 3 recovery pieces");
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(ReadFile(DataPath(small / "notes", i)), intact[static_cast<size_t>(i - 1)]) << i;
}

TEST_F(RecoverySet, ARecoveryPieceOfAnotherSetIsRefused) {
    // The same name, size and piece size, other bytes.
    TempDir other;
    WriteFile(other / "report.bin", testing_support::RandomBytes(original.size(), 99));
    ASSERT_EQ(MakeSet(other / "report.bin", other / "report", kPiece, 3), 7) << LastError();
    std::filesystem::copy_file(other / "report.r02", RecoveryPath(Base(), 2),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(::unlink(DataPath(Base(), 5).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), 0) << LastError();
    EXPECT_EQ(plan.Recovery[1].Error, kPieceFromAnotherSet);
    EXPECT_EQ(plan.UsableRecovery(), 2);
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), 0) << LastError();
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);

    // With only the other set's recovery pieces beside them, the pieces have none.
    for (int j = 1; j <= 3; ++j)
        std::filesystem::copy_file(other / ("report" + RecoveryExtension(j)), RecoveryPath(Base(), j),
                                   std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), -1);
    EXPECT_EQ(LastErrorCode(), kPieceFromAnotherSet);
    EXPECT_EQ(LastErrorFile(), RecoveryPath(Base(), 1));
}

TEST_F(RecoverySet, TheTargetCannotBeAPieceOfTheSet) {
    ASSERT_EQ(::unlink(DataPath(Base(), 1).c_str()), 0);
    ASSERT_EQ(::link(DataPath(Base(), 6).c_str(), (dir / "alias.bin").c_str()), 0);
    for (const std::string& target : {DataPath(Base(), 4), RecoveryPath(Base(), 3), dir / "alias.bin"}) {
        const std::string before = ReadFile(target);
        RepairPlan plan;
        ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), 0) << LastError();
        std::vector<int> rebuilt;
        EXPECT_EQ(JoinWithRepair(nullptr, false, plan, target, rebuilt), -1) << target;
        EXPECT_EQ(LastErrorCode(), kTargetIsPiece) << target;
        EXPECT_EQ(LastErrorFile(), target);
        EXPECT_EQ(ReadFile(target), before);
    }
}

// k = 1: the file is smaller than a piece; and an empty file, whose pieces are headers.
TEST(Recovery, ASinglePieceAndAnEmptyFileAreRebuilt) {
    for (const size_t size : {size_t{3000}, size_t{0}}) {
        TempDir dir;
        const std::string content = testing_support::RandomBytes(size, 5);
        WriteFile(dir / "one.dat", content);
        ASSERT_EQ(MakeSet(dir / "one.dat", dir / "one", kPiece, 2), 1) << LastError();
        EXPECT_EQ(std::filesystem::file_size(RecoveryPath(dir / "one", 1)), kPieceHeaderSize + size);
        const std::string piece = ReadFile(DataPath(dir / "one", 1));
        ASSERT_EQ(::unlink(DataPath(dir / "one", 1).c_str()), 0);
        FlipByte(RecoveryPath(dir / "one", 2), 40);
        RepairPlan plan;
        ASSERT_EQ(CheckRecoverySet(nullptr, dir / "one", true, plan), 0) << LastError();
        EXPECT_EQ(RepairVerdict(plan), "Repairable: 1 damaged, 1 recovery piece");
        std::vector<int> rebuilt;
        ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.dat", rebuilt), 0) << LastError();
        EXPECT_EQ(ReadFile(dir / "joined.dat"), content);
        std::vector<std::string> rewritten;
        ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
        EXPECT_EQ(rewritten.size(), 2u);
        EXPECT_EQ(ReadFile(DataPath(dir / "one", 1)), piece);
        ASSERT_EQ(CheckRecoverySet(nullptr, dir / "one", true, plan), 0) << LastError();
        EXPECT_EQ(RepairVerdict(plan), "Intact: 2 recovery pieces");
    }
}

// A forged recovery header whose CRC holds: only the checks of its fields refuse it.
struct ForgedField {
    const char* What;
    size_t At;
    std::string Bytes;
};

class ForgedRecoveryHeader : public RecoverySet, public ::testing::WithParamInterface<ForgedField> {};

TEST_P(ForgedRecoveryHeader, IsNoRecoveryPiece) {
    const std::string path = RecoveryPath(Base(), 1);
    RecoveryInfo info;
    ASSERT_EQ(ReadRecoveryInfo(path, info), 0) << "the forger's copy of a valid header";
    ForgeHeader(path, GetParam().At, GetParam().Bytes);
    EXPECT_EQ(ReadRecoveryInfo(path, info), -1) << GetParam().What;
    EXPECT_EQ(LastErrorCode(), kNotARecoveryPiece) << GetParam().What;
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), false, plan), 0) << LastError();
    EXPECT_EQ(plan.Recovery[0].Error, kNotARecoveryPiece) << GetParam().What;
}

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
    FlipByte(RecoveryPath(Base(), 2), 3);
    RecoveryInfo info;
    EXPECT_EQ(ReadRecoveryInfo(RecoveryPath(Base(), 2), info), -1);
    EXPECT_EQ(LastErrorCode(), kNotARecoveryPiece);
    EXPECT_EQ(ReadRecoveryInfo(DataPath(Base(), 2), info), -1) << "a data piece is no recovery piece";
    EXPECT_EQ(LastErrorCode(), kNotARecoveryPiece);
}

TEST(Recovery, ARecoveryHeaderCutsALongNameAtACharacter) {
    // 56 pieces of 4 data bytes: the CRC table leaves 232 bytes for the name.
    TempDir dir;
    std::string name = "a";
    for (int i = 0; i < 116; ++i) name += "\xC3\xA9";   // two-byte characters: byte 232 is inside one
    name += ".bin";
    WriteFile(dir / name, testing_support::RandomBytes(56 * 4, 3));
    ASSERT_EQ(MakeSet(dir / name, dir / "long", kPieceHeaderSize + 4, 56), 56) << LastError();
    RecoveryInfo info;
    ASSERT_EQ(ReadRecoveryInfo(RecoveryPath(dir / "long", 56), info), 0) << LastError();
    EXPECT_EQ(info.Name, name.substr(0, 231));
    EXPECT_FALSE(info.WholeName);

    // Every data piece lost: the join needs no name, a rebuilt header does.
    std::vector<std::string> pieces;
    for (int i = 1; i <= 56; ++i) pieces.push_back(ReadFile(DataPath(dir / "long", i)));
    for (int i = 1; i <= 56; ++i) ASSERT_EQ(::unlink(DataPath(dir / "long", i).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), 0) << LastError();
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt), 0) << LastError();
    EXPECT_EQ(ReadFile(dir / "joined.bin"), ReadFile(dir / name));
    std::vector<std::string> rewritten;
    EXPECT_EQ(RepairPieces(nullptr, plan, rewritten), -1);
    EXPECT_EQ(LastErrorCode(), kOriginalNameUnknown);
    EXPECT_TRUE(rewritten.empty());

    // One data piece back gives the name to the others.
    WriteFile(DataPath(dir / "long", 9), pieces[8]);
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), 0) << LastError();
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    EXPECT_EQ(rewritten.size(), 55u);
    for (int i = 1; i <= 56; ++i) EXPECT_EQ(ReadFile(DataPath(dir / "long", i)), pieces[static_cast<size_t>(i - 1)]) << i;
}

// Cancelled at the last moment, just before the result would take its name: nothing
// new has a final name and what the names held before is still there.
TEST_F(RecoverySet, CancelledAtTheEndLeavesEveryFileAsItWas) {
    WriteFile(dir / "joined.bin", "an older file");
    const std::string oldRecovery = ReadFile(RecoveryPath(Base(), 2));
    FlipByte(RecoveryPath(Base(), 2), kPieceHeaderSize + 1);
    const std::string damaged = ReadFile(RecoveryPath(Base(), 2));
    ASSERT_EQ(::unlink(DataPath(Base(), 3).c_str()), 0);
    const std::vector<std::string> before = FolderNames(dir.Path());

    int calls = 0;
    const int64_t crc = DxFileCRC32(dir / "report.bin");
    EXPECT_EQ(WriteRecoveryPieces(StopAtTheEnd(calls), kPiece, 5, 4, 5, dir / "report.bin", Base(),
                                  static_cast<uint32_t>(crc)), -1);
    EXPECT_EQ(LastErrorCode(), kOperationAborted);
    EXPECT_GE(calls, 1);

    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    std::vector<int> rebuilt;
    calls = 0;
    EXPECT_EQ(JoinWithRepair(StopAtTheEnd(calls), false, plan, dir / "joined.bin", rebuilt), -1);
    EXPECT_EQ(LastErrorCode(), kOperationAborted);
    EXPECT_GE(calls, 1);
    std::vector<std::string> rewritten;
    calls = 0;
    EXPECT_EQ(RepairPieces(StopAtTheEnd(calls), plan, rewritten), -1);
    EXPECT_EQ(LastErrorCode(), kOperationAborted);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(rewritten.empty());

    EXPECT_EQ(FolderNames(dir.Path()), before);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), "an older file");
    EXPECT_EQ(ReadFile(RecoveryPath(Base(), 2)), damaged);
    // Not cancelled, the repair puts the piece back as it was.
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    EXPECT_EQ(ReadFile(RecoveryPath(Base(), 2)), oldRecovery);
}

TEST_F(RecoverySet, ALinkPlantedAtARecoveryNameIsReplacedNotFollowed) {
    WriteFile(dir / "victim", "keep me");
    ASSERT_EQ(::unlink(RecoveryPath(Base(), 1).c_str()), 0);
    ASSERT_EQ(::symlink((dir / "victim").c_str(), RecoveryPath(Base(), 1).c_str()), 0);
    const int64_t crc = DxFileCRC32(dir / "report.bin");
    ASSERT_EQ(WriteRecoveryPieces(nullptr, kPiece, 3, 1, 1, dir / "report.bin", Base(), static_cast<uint32_t>(crc)), 0)
        << LastError();
    EXPECT_TRUE(S_ISREG(StatOf(RecoveryPath(Base(), 1)).st_mode));
    EXPECT_EQ(ReadFile(dir / "victim"), "keep me");

    // The repair too: a link where a recovery piece belongs is a damaged piece.
    ASSERT_EQ(::unlink(RecoveryPath(Base(), 2).c_str()), 0);
    ASSERT_EQ(::symlink((dir / "victim").c_str(), RecoveryPath(Base(), 2).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, plan), 0) << LastError();
    EXPECT_EQ(plan.DamagedRecovery(), std::vector<int>{2});
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    EXPECT_TRUE(S_ISREG(StatOf(RecoveryPath(Base(), 2)).st_mode));
    EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
}

TEST_F(RecoverySet, ASourceChangedSinceTheSplitWritesNoRecoveryPiece) {
    const int64_t crc = DxFileCRC32(dir / "report.bin");
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    std::string changed = original;
    changed[5000] = static_cast<char>(changed[5000] ^ 1);
    WriteFile(dir / "report.bin", changed);
    EXPECT_EQ(WriteRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), static_cast<uint32_t>(crc)), -1);
    EXPECT_EQ(LastErrorCode(), kFileChanged);
    EXPECT_EQ(LastErrorFile(), dir / "report.bin");

    // Changed while the recovery pieces are written.
    WriteFile(dir / "report.bin", original);
    int calls = 0;
    const CrcProgress touch = [&](int64_t, int64_t) {
        if (++calls == 2) WriteFile(dir / "report.bin", changed);
        return 0;
    };
    EXPECT_EQ(WriteRecoveryPieces(touch, kPiece, 3, 1, 3, dir / "report.bin", Base(), static_cast<uint32_t>(crc)), -1);
    EXPECT_EQ(LastErrorCode(), kFileChanged);
    for (const std::string& name : FolderNames(dir.Path())) EXPECT_EQ(name.find(".r0"), std::string::npos) << name;
}

// Recovery pieces drafted before the data pieces take their names only on commit,
// byte for byte what the one-call write makes.
TEST_F(RecoverySet, ADraftIsNamedOnlyWhenCommitted) {
    std::vector<std::string> written;
    for (int j = 1; j <= 3; ++j) {
        written.push_back(ReadFile(RecoveryPath(Base(), j)));
        ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    }
    const std::vector<std::string> before = FolderNames(dir.Path());
    RecoveryDraft draft;
    ASSERT_EQ(DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft), 0) << LastError();
    ASSERT_TRUE(draft.Ready());
    EXPECT_EQ(draft.WholeCrc(), static_cast<uint32_t>(DxFileCRC32(dir / "report.bin")));
    EXPECT_EQ(FolderNames(dir.Path()), before) << "nothing of the draft under any name yet";
    ASSERT_EQ(CommitRecoveryPieces(draft, draft.WholeCrc()), 0) << LastError();
    EXPECT_FALSE(draft.Ready());
    for (int j = 1; j <= 3; ++j) EXPECT_TRUE(ReadFile(RecoveryPath(Base(), j)) == written[static_cast<size_t>(j - 1)]) << j;
    EXPECT_EQ(CommitRecoveryPieces(draft, 0), -1) << "a draft is used up by its commit";
}

// A draft that is dropped, or whose source is no longer the file the data pieces were
// cut from, leaves no recovery piece and no partial file.
TEST_F(RecoverySet, ADraftDroppedOrOutdatedLeavesNothing) {
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    const std::vector<std::string> before = FolderNames(dir.Path());
    const uint32_t crc = static_cast<uint32_t>(DxFileCRC32(dir / "report.bin"));
    std::string changed = original;
    changed[100] = static_cast<char>(changed[100] ^ 1);
    struct Case {
        const char* What;
        std::function<void()> Meanwhile;
        uint32_t Crc;   // what the data pieces carry
    };
    const std::vector<Case> cases{
        {"dropped", nullptr, crc},
        {"another sum in the data pieces", [] {}, crc ^ 1},
        {"rewritten in place", [&] { WriteFile(dir / "report.bin", changed); }, crc},
        {"replaced by another file",
         [&] {
             WriteFile(dir / "other.bin", original);
             ASSERT_EQ(::rename((dir / "other.bin").c_str(), (dir / "report.bin").c_str()), 0);
         },
         crc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(dir / "report.bin", original);
        {
            RecoveryDraft draft;
            ASSERT_EQ(DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft), 0) << LastError();
            if (c.Meanwhile) {
                c.Meanwhile();
                EXPECT_EQ(CommitRecoveryPieces(draft, c.Crc), -1);
                EXPECT_EQ(LastErrorCode(), kFileChanged);
                EXPECT_EQ(LastErrorFile(), dir / "report.bin");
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
    ASSERT_EQ(DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft), 0) << LastError();
    int reads = 0;
    const int64_t sum = DxFileCRC32(dir / "report.bin", [&](int64_t, int64_t) { return ++reads, 0; });
    EXPECT_EQ(sum, int64_t{draft.WholeCrc()});
    EXPECT_EQ(reads, 0) << "the sum came from the draft";
}

// Killed between the draft and its commit: no recovery piece takes a name.
TEST_F(RecoverySet, KilledAfterTheDraftLeavesNoRecoveryPiece) {
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(::unlink(RecoveryPath(Base(), j).c_str()), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecoveryDraft draft;
        if (DraftRecoveryPieces(nullptr, kPiece, 3, 1, 3, dir / "report.bin", Base(), draft) != 0) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the draft failed: " << status;
    for (const std::string& name : FolderNames(dir.Path())) {
        const bool hidden = name.find(".vtrl-partial-") != std::string::npos;
        EXPECT_TRUE(hidden || name.find(".r0") == std::string::npos) << name;
    }
}

TEST(Recovery, BadArgumentsAreRefused) {
    TempDir dir;
    WriteFile(dir / "a.bin", testing_support::RandomBytes(100 * 600, 4));
    struct Case {
        int64_t PieceSize;
        int Count, First, Last, Code;
    };
    for (const Case& c : {Case{512, 1, 1, 1, kInvalidPieceSize}, Case{1112, 0, 1, 1, kPieceOutOfRange},
                          Case{1112, 3, 2, 1, kPieceOutOfRange}, Case{1112, 3, 1, 4, kPieceOutOfRange},
                          Case{1112, 100, 1, 1, kTooManyPieces},
                          // 100 data pieces: more than a recovery header can list.
                          Case{512 + 600, 1, 1, 1, kTooManyPieces}}) {
        const int64_t size = c.PieceSize == 512 + 600 ? 100 * 600 : 99 * 600;
        ASSERT_EQ(::truncate((dir / "a.bin").c_str(), size), 0);
        EXPECT_EQ(WriteRecoveryPieces(nullptr, c.PieceSize, c.Count, c.First, c.Last, dir / "a.bin", dir / "a", 0), -1);
        EXPECT_EQ(LastErrorCode(), c.Code) << c.PieceSize << " " << c.Count << " " << c.First << " " << c.Last;
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"a.bin"});
}

// A disk that fills half-way: nothing half-written under a final name, the old files
// as they were.
TEST(RecoveryFullDisk, WritingRecoveryPiecesLeavesTheOldOnes) {
    testing_support::SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(900 << 10, 16));
    const int64_t pieceSize = (300 << 10) + 512;
    ASSERT_EQ(MakeSet(dir / "a.dat", dir / "a", pieceSize, 0), 3);
    WriteFile(disk / "a.r01", "an old recovery piece");
    const int64_t crc = DxFileCRC32(dir / "a.dat");
    EXPECT_EQ(WriteRecoveryPieces(nullptr, pieceSize, 4, 1, 4, dir / "a.dat", disk / "a", static_cast<uint32_t>(crc)), -1);
    EXPECT_EQ(LastErrorCode(), kDiskFull) << LastError();
    EXPECT_EQ(LastErrorFile().rfind(disk / "a.r0", 0), 0u) << LastErrorFile();
    EXPECT_EQ(FolderNames(disk.Path()), std::vector<std::string>{"a.r01"});
    EXPECT_EQ(ReadFile(disk / "a.r01"), "an old recovery piece");
}

TEST(RecoveryFullDisk, AJoinThatFillsTheDiskLeavesTheOldTarget) {
    testing_support::SmallDisk disk(512 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    const std::string content = testing_support::RandomBytes(900 << 10, 17);
    WriteFile(dir / "a.dat", content);
    ASSERT_EQ(MakeSet(dir / "a.dat", dir / "a", (300 << 10) + 512, 1), 3);
    ASSERT_EQ(::unlink(DataPath(dir / "a", 2).c_str()), 0);
    WriteFile(disk / "a.dat", "the old file");
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "a", false, plan), 0) << LastError();
    std::vector<int> rebuilt;
    EXPECT_EQ(JoinWithRepair(nullptr, false, plan, disk / "a.dat", rebuilt), -1);
    EXPECT_EQ(LastErrorCode(), kDiskFull) << LastError();
    EXPECT_EQ(LastErrorFile(), disk / "a.dat");
    EXPECT_EQ(FolderNames(disk.Path()), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(ReadFile(disk / "a.dat"), "the old file");
    EXPECT_EQ(plan.Damaged(), std::vector<int>{2}) << "a full disk is not the pieces' fault";
}

TEST(RecoveryFullDisk, ARepairThatFillsTheDiskLeavesTheDamagedPieces) {
    testing_support::SmallDisk disk(1700 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk of our own";
    TempDir dir;
    WriteFile(dir / "a.dat", testing_support::RandomBytes(600 << 10, 18));
    ASSERT_EQ(MakeSet(dir / "a.dat", disk / "a", (300 << 10) + 512, 2), 2) << LastError();
    FlipByte(DataPath(disk / "a", 1), 9000);
    FlipByte(RecoveryPath(disk / "a", 2), 9000);
    WriteFile(disk / "filler", std::string(static_cast<size_t>(disk.FreeBytes() - (400 << 10)), 'x'));
    std::vector<std::string> before;
    for (const std::string& name : FolderNames(disk.Path())) before.push_back(ReadFile(disk / name));
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, disk / "a", true, plan), 0) << LastError();
    ASSERT_EQ(plan.Damaged(), std::vector<int>{1});
    std::vector<std::string> rewritten;
    EXPECT_EQ(RepairPieces(nullptr, plan, rewritten), -1);
    EXPECT_EQ(LastErrorCode(), kDiskFull) << LastError();
    EXPECT_TRUE(rewritten.empty());
    std::vector<std::string> after;
    for (const std::string& name : FolderNames(disk.Path())) after.push_back(ReadFile(disk / name));
    EXPECT_EQ(after, before);
}

// The widest set a recovery header lists, on a sparse 5 GiB file with data in a few
// pieces so that the parity is not all zero.
TEST(RecoveryLarge, NinetyNinePiecesAndTenRecoveryPiecesOfASparseFile) {
    TempDir dir;
    const int64_t size = int64_t{5} << 30, per = (size + 98) / 99, pieceSize = per + kPieceHeaderSize;
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "disk.img", testing_support::RandomBytes(4096, 1), size));
    {
        const int fd = ::open((dir / "disk.img").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        for (const int piece : {2, 40, 77, 99}) {
            const std::string block = testing_support::RandomBytes(64 << 10, static_cast<uint32_t>(piece));
            const int64_t at = (piece - 1) * per + (piece == 99 ? 1000 : per / 2);
            ASSERT_EQ(::pwrite(fd, block.data(), block.size(), at), static_cast<ssize_t>(block.size()));
        }
        ::close(fd);
    }
    const int64_t crc = DxFileCRC32(dir / "disk.img");
    ASSERT_EQ(MakeSet(dir / "disk.img", dir / "disk", pieceSize, 10), 99) << LastError();

    const std::string base = dir / "disk";
    std::vector<int64_t> pieceCrcs;
    for (const std::string& lost : {DataPath(base, 2), DataPath(base, 40), DataPath(base, 99), RecoveryPath(base, 5)}) {
        pieceCrcs.push_back(DxFileCRC32(lost));
        ASSERT_EQ(::unlink(lost.c_str()), 0);
    }
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, base, false, plan), 0) << LastError();
    EXPECT_EQ(RepairVerdict(plan), "Repairable: 3 damaged, 9 recovery pieces");
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / "joined.img", rebuilt), 0) << LastError();
    EXPECT_EQ(rebuilt, (std::vector<int>{2, 40, 99}));
    EXPECT_EQ(DxFileCRC32(dir / "joined.img"), crc);
    ASSERT_EQ(::unlink((dir / "joined.img").c_str()), 0);

    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    EXPECT_EQ(rewritten, (std::vector<std::string>{DataPath(base, 2), DataPath(base, 40), DataPath(base, 99),
                                                   RecoveryPath(base, 5)}));
    for (size_t i = 0; i < rewritten.size(); ++i) EXPECT_EQ(DxFileCRC32(rewritten[i]), pieceCrcs[i]) << rewritten[i];
}

// Pieces of several stripes each: a piece cut short while the join reads it is
// marked, and the join starts over without it.
TEST(Recovery, APieceCutShortDuringTheJoinIsRebuiltToo) {
    TempDir dir;
    const int64_t pieceSize = (700 << 10) + kPieceHeaderSize;
    const std::string content = testing_support::RandomBytes(6 * (700 << 10) + 4321, 7);
    WriteFile(dir / "long.bin", content);
    ASSERT_EQ(MakeSet(dir / "long.bin", dir / "long", pieceSize, 3), 7) << LastError();
    ASSERT_EQ(::unlink(DataPath(dir / "long", 2).c_str()), 0);
    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", false, plan), 0) << LastError();
    int calls = 0;
    const CrcProgress cut = [&](int64_t done, int64_t) {
        if (done > 0 && ++calls == 1) {
            EXPECT_EQ(::truncate(DataPath(dir / "long", 5).c_str(), 100000), 0);
        }
        return 0;
    };
    std::vector<int> rebuilt;
    ASSERT_EQ(JoinWithRepair(cut, false, plan, dir / "joined.bin", rebuilt), 0) << LastError();
    EXPECT_EQ(rebuilt, (std::vector<int>{2, 5}));
    EXPECT_EQ(plan.Data[4].Error, kPieceTruncated);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), content);

    // Repaired in place, the set is whole again.
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), 0) << LastError();
    EXPECT_EQ(RepairVerdict(plan), "Intact: 3 recovery pieces");
}

// Names are bytes handed to the system as they are: a leading "-", wildcards,
// quotes, a line break, bytes that are no UTF-8, and the longest name a folder holds.
TEST(Recovery, AnyNameMakesARecoverableSet) {
    for (const std::string& name : {std::string("-r [*?] \"q\" 'a'\nb\xFE\xFF"), std::string(251, 'n')}) {
        TempDir dir;
        const std::string content = testing_support::RandomBytes(3 * kData + 10, 11);
        WriteFile(dir / (name + ".src"), content);
        const std::string base = dir / name;
        ASSERT_EQ(MakeSet(dir / (name + ".src"), base, kPiece, 1), 4) << LastError();
        const std::string lost = ReadFile(DataPath(base, 4));
        ASSERT_EQ(::unlink(DataPath(base, 4).c_str()), 0);
        RepairPlan plan;
        ASSERT_EQ(CheckRecoverySet(nullptr, base, true, plan), 0) << LastError();
        std::vector<int> rebuilt;
        ASSERT_EQ(JoinWithRepair(nullptr, false, plan, dir / (name + ".out"), rebuilt), 0) << LastError();
        EXPECT_EQ(ReadFile(dir / (name + ".out")), content);
        std::vector<std::string> rewritten;
        ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
        EXPECT_EQ(ReadFile(DataPath(base, 4)), lost);
        EXPECT_EQ(FolderNames(dir.Path()).size(), 7u) << "the source, four pieces, a recovery piece and the join";
    }
}

// Two runs at once into the same names: each writes a file of its own, and whichever
// ends last leaves a whole file.
TEST_F(RecoverySet, TwoRunsAtOnceEachLeaveAWholeFile) {
    ASSERT_EQ(::unlink(DataPath(Base(), 6).c_str()), 0);
    FlipByte(RecoveryPath(Base(), 3), kPieceHeaderSize + 3);
    RepairPlan first, second;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, first), 0) << LastError();
    second = first;
    int joined[2] = {-1, -1}, repaired[2] = {-1, -1};
    auto run = [&](RepairPlan& plan, int index) {
        std::vector<int> rebuilt;
        joined[index] = JoinWithRepair(nullptr, false, plan, dir / "joined.bin", rebuilt);
        std::vector<std::string> rewritten;
        repaired[index] = RepairPieces(nullptr, plan, rewritten);
    };
    std::thread other(run, std::ref(second), 1);
    run(first, 0);
    other.join();
    EXPECT_EQ(joined[0], 0);
    EXPECT_EQ(joined[1], 0);
    EXPECT_EQ(repaired[0], 0);
    EXPECT_EQ(repaired[1], 0);
    EXPECT_EQ(ReadFile(dir / "joined.bin"), original);
    RepairPlan after;
    ASSERT_EQ(CheckRecoverySet(nullptr, Base(), true, after), 0) << LastError();
    EXPECT_EQ(RepairVerdict(after), "Intact: 3 recovery pieces");
    EXPECT_EQ(FolderNames(dir.Path()).size(), 12u) << "the source, ten pieces and the join; no partial file";
}

// A repair killed half-way leaves the damaged pieces as they were and nothing under
// their names; the next repair finishes the job.
TEST(Recovery, ARepairKilledHalfWayLeavesThePiecesAsTheyWere) {
    TempDir dir;
    const int64_t pieceSize = (700 << 10) + kPieceHeaderSize;
    WriteFile(dir / "long.bin", testing_support::RandomBytes(3 * (700 << 10), 8));
    ASSERT_EQ(MakeSet(dir / "long.bin", dir / "long", pieceSize, 2), 3) << LastError();
    const std::string intact = ReadFile(DataPath(dir / "long", 2));
    FlipByte(DataPath(dir / "long", 2), 300000);
    const std::string damaged = ReadFile(DataPath(dir / "long", 2));
    ASSERT_EQ(::unlink(RecoveryPath(dir / "long", 1).c_str()), 0);
    const std::vector<std::string> before = FolderNames(dir.Path());

    int status = 0;
    const bool stalled = KillWhenStalled(
        [&](const std::function<void()>& stall) {
            RepairPlan plan;
            if (CheckRecoverySet(nullptr, dir / "long", true, plan) != 0) ::_exit(2);
            // Stalls after the first stripe.
            const CrcProgress progress = [&](int64_t done, int64_t) {
                if (done > 0) stall();
                return 0;
            };
            std::vector<std::string> rewritten;
            RepairPieces(progress, plan, rewritten);
        },
        status);
    ASSERT_TRUE(stalled) << "the child ended with " << WEXITSTATUS(status);
    std::vector<std::string> after = FolderNames(dir.Path());
    std::erase_if(after, [](const std::string& name) { return name.find(".vtrl-partial-") != std::string::npos; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(ReadFile(DataPath(dir / "long", 2)), damaged);

    RepairPlan plan;
    ASSERT_EQ(CheckRecoverySet(nullptr, dir / "long", true, plan), 0) << LastError();
    std::vector<std::string> rewritten;
    ASSERT_EQ(RepairPieces(nullptr, plan, rewritten), 0) << LastError();
    EXPECT_EQ(ReadFile(DataPath(dir / "long", 2)), intact);
    after = FolderNames(dir.Path());
    EXPECT_EQ(std::count_if(after.begin(), after.end(),
                            [](const std::string& name) { return name.find(".vtrl-partial-") != std::string::npos; }),
              0);
}

}  // namespace
