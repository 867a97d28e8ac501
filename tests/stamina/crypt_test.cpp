#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    while (dirent* e = d ? ::readdir(d) : nullptr)
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
    if (d) ::closedir(d);
    return names;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

}  // namespace

TEST(Crypt, EncryptThenDecryptRestoresTheFile) {
    TempDir dir;
    // Sizes around the 64 KiB chunk: empty, tiny, one chunk exactly, one byte more.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{200000}}) {
        const std::string path = dir / ("secret" + std::to_string(size));
        const std::string data = testing_support::RandomBytes(size, static_cast<uint32_t>(size) + 1);
        WriteFile(path, data);
        ::chmod(path.c_str(), 0640);
        const int64_t crc = DxFileCRC32(path);
        ASSERT_EQ(CryptFile(path, "correct horse"), 0) << ErrorText(LastErrorCode());
        const std::string sealed = ReadFile(path);
        EXPECT_EQ(sealed.substr(0, 8), "VTRLCRY1") << size;
        if (size >= 64) {
            EXPECT_EQ(sealed.find(data.substr(0, 64)), std::string::npos) << "no plain text left";
        }
        EXPECT_EQ(ModeOf(path), 0640u);
        ASSERT_EQ(CryptFile(path, "correct horse"), 0) << ErrorText(LastErrorCode());
        EXPECT_TRUE(ReadFile(path) == data) << size;
        EXPECT_EQ(DxFileCRC32(path), crc);
        EXPECT_EQ(ModeOf(path), 0640u);
    }
    EXPECT_EQ(FolderNames(dir.Path()).size(), 5u) << "no temporary files left";
}

TEST(Crypt, WrongPasswordLeavesTheFileByteIdentical) {
    TempDir dir;
    WriteFile(dir / "f", testing_support::RandomBytes(100000, 3));
    ASSERT_EQ(CryptFile(dir / "f", "right"), 0);
    const std::string sealed = ReadFile(dir / "f");
    EXPECT_EQ(CryptFile(dir / "f", "wrong"), -1);
    EXPECT_EQ(LastErrorCode(), kWrongPassword);
    EXPECT_FALSE(ErrorText(LastErrorCode()).empty());
    EXPECT_TRUE(ReadFile(dir / "f") == sealed);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}

TEST(Crypt, DamagedOrTruncatedFileIsRefusedUntouched) {
    TempDir dir;
    WriteFile(dir / "f", testing_support::RandomBytes(200000, 4));
    ASSERT_EQ(CryptFile(dir / "f", "pw"), 0);
    const std::string sealed = ReadFile(dir / "f");
    for (const auto& [label, spoiled] :
         {std::pair<const char*, std::string>{"truncated", sealed.substr(0, sealed.size() - 100)},
          {"last chunk dropped", sealed.substr(0, 80 + 65553)},
          {"trailing garbage", sealed + "x"},
          {"flipped byte", [&] { std::string s = sealed; s[150000] ^= 1; return s; }()},
          {"huge work factor", [&] { std::string s = sealed; s[23] = '\x7f'; return s; }()}}) {
        WriteFile(dir / "f", spoiled);
        EXPECT_EQ(CryptFile(dir / "f", "pw"), -1) << label;
        EXPECT_TRUE(ReadFile(dir / "f") == spoiled) << label;
    }
}

TEST(Crypt, EmptyPasswordChangesNothing) {
    TempDir dir;
    WriteFile(dir / "f", "plain");
    EXPECT_EQ(CryptFile(dir / "f", ""), -1);
    EXPECT_EQ(LastErrorCode(), kPasswordRequired);
    EXPECT_EQ(ReadFile(dir / "f"), "plain");
    EXPECT_EQ(CryptFile(dir / "none", "pw"), -1);
    EXPECT_EQ(CryptFile(dir.Path(), "pw"), -1);
}

TEST(Crypt, LinkStaysALink) {
    TempDir dir;
    WriteFile(dir / "real", "data");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(CryptFile(dir / "link", "pw"), 0);
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir / "real").substr(0, 8), "VTRLCRY1");
}

TEST(Crypt, HardLinkedFileIsRefused) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    ASSERT_EQ(::link((dir / "f").c_str(), (dir / "other").c_str()), 0);
    EXPECT_EQ(CryptFile(dir / "f", "pw"), -1);
    EXPECT_EQ(LastErrorCode(), kHardLinked);
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
}

TEST(Crypt, KilledMidwayLeavesTheOriginalIntact) {
    TempDir dir;
    const std::string path = dir / "big.bin";
    {
        std::string block = testing_support::RandomBytes(1 << 20, 8);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    const int64_t crc = DxFileCRC32(path);
    pid_t child = ::fork();
    if (child == 0) {
        CryptFile(path, "pw");
        ::_exit(0);
    }
    // Kill the child once its temporary file has grown.
    bool killed = false;
    for (int i = 0; i < 20000 && !killed; ++i) {
        for (const std::string& name : FolderNames(dir.Path())) {
            struct stat st {};
            if (name != "big.bin" && ::stat((dir / name).c_str(), &st) == 0 && st.st_size > (8 << 20)) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(killed) << "the child finished before it could be stopped";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(DxFileCRC32(path), crc);
    EXPECT_EQ(ReadFile(path).substr(0, 8) == "VTRLCRY1", false);
}
