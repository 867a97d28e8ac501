// The set the recovery tests work on, and the helpers they share.
#pragma once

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

namespace recovery_tests {

using namespace stamina;
using testing_support::FolderNames;
using testing_support::ForgeHeader;
using testing_support::KillWhenStalled;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr int64_t kData = 4096;                  // data bytes per piece
constexpr int64_t kPiece = kPieceHeaderSize + kData;

// Splits `source` into pieces of `pieceSize` beside it as `base`, with `n` recovery
// pieces: the number of data pieces, or why they could not be made.
inline Result<int> MakeSet(const std::string& source, const std::string& base, int64_t pieceSize, int n) {
    const Result<int> count = CountSplitPieces(pieceSize, source);
    if (count.Failed()) return count;
    for (int i = 1; i <= count.Value; ++i)
        if (Failure failed = WriteSplitPiece(nullptr, pieceSize, i, source, base); failed.Failed()) return {-1, failed};
    const Result<int64_t> crc = DxFileCRC32(source);
    if (crc.Failed()) return {-1, crc.Why};
    if (n > 0)
        if (Failure failed = WriteRecoveryPieces(nullptr, pieceSize, n, 1, n, source, base,
                                                 static_cast<uint32_t>(crc.Value));
            failed.Failed())
            return {-1, failed};
    return count;
}

// What MakeSet returns for a set of `count` data pieces.
inline Result<int> Made(int count) { return {count, {}}; }

inline std::string DataPath(const std::string& base, int i) { return base + PieceExtension(i); }
inline std::string RecoveryPath(const std::string& base, int j) { return base + RecoveryExtension(j); }

inline void FlipByte(const std::string& path, int64_t at) {
    std::string content = ReadFile(path);
    ASSERT_LT(at, static_cast<int64_t>(content.size())) << path;
    content[static_cast<size_t>(at)] = static_cast<char>(content[static_cast<size_t>(at)] ^ 0x5A);
    WriteFile(path, content);
}

// Little-endian bytes of a header field.
inline std::string Field(uint64_t value, size_t width) {
    std::string bytes(width, '\0');
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

inline struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// A progress callback that asks to stop once `done` reaches `total`, the last moment
// before the result would be given its name.
inline CrcProgress StopAtTheEnd(int& calls) {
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
        ASSERT_EQ(MakeSet(dir / "report.bin", dir / "report", kPiece, 3), Made(7));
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

}  // namespace recovery_tests
