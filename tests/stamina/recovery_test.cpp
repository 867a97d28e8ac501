#include "recovery.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace stamina;
using testing_support::FolderNames;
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

}  // namespace
