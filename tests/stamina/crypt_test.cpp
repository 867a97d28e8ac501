/*
 * Runs CryptFile on real files and checks both the result and what is left in the folder. Called
 * without a direction it seals a plain file and opens a sealed one, told apart by the eight-byte
 * mark at the start; with a direction it refuses a file already in the wanted state. A recurring
 * pattern is to keep the sealed bytes, make a call that must fail, then compare the file with them
 * and list the folder for leftovers. Some cases fork a child to be killed, to hold a lock or to
 * act as another user.
 */
#include "crypt_file.h"
#include "failure_print.h"
#include "network_mount.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace stamina;
using testing_support::FolderNames;
using testing_support::LargestOpenFile;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits, so results
// compare directly with octal modes.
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
        const int64_t crc = DxFileCRC32(path).Value;
        ASSERT_FALSE(CryptFile(path, "correct horse").Failed());
        const std::string sealed = ReadFile(path);
        EXPECT_EQ(sealed.substr(0, 8), "VTRLCRY1") << size;
        // Shorter data is left out because it could turn up in the sealed bytes by chance, and an
        // empty string is found at position 0 of anything.
        if (size >= 64) {
            EXPECT_EQ(sealed.find(data.substr(0, 64)), std::string::npos) << "no plain text left";
        }
        EXPECT_EQ(ModeOf(path), 0640u);
        // The same call as above now decrypts, since the file carries the mark.
        ASSERT_FALSE(CryptFile(path, "correct horse").Failed());
        EXPECT_TRUE(ReadFile(path) == data) << size;
        EXPECT_EQ(DxFileCRC32(path).Value, crc);
        EXPECT_EQ(ModeOf(path), 0640u);
    }
    EXPECT_EQ(FolderNames(dir.Path()).size(), 5u) << "no temporary files left";
}

TEST(Crypt, WrongPasswordLeavesTheFileByteIdentical) {
    TempDir dir;
    WriteFile(dir / "f", testing_support::RandomBytes(100000, 3));
    ASSERT_FALSE(CryptFile(dir / "f", "right").Failed());
    const std::string sealed = ReadFile(dir / "f");
    EXPECT_EQ(CryptFile(dir / "f", "wrong").Code, kWrongPassword);
    EXPECT_TRUE(ReadFile(dir / "f") == sealed);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}

TEST(Crypt, DamagedOrTruncatedFileIsRefusedUntouched) {
    TempDir dir;
    WriteFile(dir / "f", testing_support::RandomBytes(200000, 4));
    ASSERT_FALSE(CryptFile(dir / "f", "pw").Failed());
    const std::string sealed = ReadFile(dir / "f");
    // Each copy is spoiled from the good sealed bytes, so the cases don't add up. The second keeps
    // 80 + 65553 = 65633 bytes, and byte 150000 lies past the first two 64 KiB stretches, so
    // damage far from the start must also stop the file from being replaced.
    for (const auto& [label, spoiled] :
         {std::pair<const char*, std::string>{"truncated", sealed.substr(0, sealed.size() - 100)},
          {"last chunk dropped", sealed.substr(0, 80 + 65553)},
          {"trailing garbage", sealed + "x"},
          {"flipped byte", [&] { std::string s = sealed; s[150000] ^= 1; return s; }()},
          {"huge work factor", [&] { std::string s = sealed; s[23] = '\x7f'; return s; }()}}) {
        WriteFile(dir / "f", spoiled);
        EXPECT_TRUE(CryptFile(dir / "f", "pw").Failed()) << label;
        EXPECT_TRUE(ReadFile(dir / "f") == spoiled) << label;
    }
}

TEST(Crypt, EmptyPasswordChangesNothing) {
    TempDir dir;
    WriteFile(dir / "f", "plain");
    EXPECT_EQ(CryptFile(dir / "f", "").Code, kPasswordRequired);
    EXPECT_EQ(ReadFile(dir / "f"), "plain");
    EXPECT_TRUE(CryptFile(dir / "none", "pw").Failed());
    EXPECT_TRUE(CryptFile(dir.Path(), "pw").Failed());
}

TEST(Crypt, LinkStaysALink) {
    TempDir dir;
    WriteFile(dir / "real", "data");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    ASSERT_FALSE(CryptFile(dir / "link", "pw").Failed());
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it to the real file.
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir / "real").substr(0, 8), "VTRLCRY1");
}

TEST(Crypt, HardLinkedFileIsRefused) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    ASSERT_EQ(::link((dir / "f").c_str(), (dir / "other").c_str()), 0);
    // Replacing the file under one name would leave the plain text readable under the other, so
    // two names for one inode are a refusal.
    EXPECT_EQ(CryptFile(dir / "f", "pw").Code, kHardLinked);
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
}

namespace {

// Killed while the result is being written in `folder`, in both directions: the
// original stays as it was. Where the file system writes the result without a name
// nothing else remains; elsewhere only a marked hidden file, which the next run of
// that file removes.
void KilledMidwayLeavesTheOriginal(const std::string& folder) {
    const bool unnamed = testing_support::HasUnnamedFiles(folder);
    for (const bool decrypting : {false, true}) {
        const std::string path = folder + "/big.bin";
        {
            std::string block = testing_support::RandomBytes(1 << 20, 8);
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_TRUE(f);
            // 256 MiB of one repeated block, long enough that the child is still at work when the
            // result passes 8 MiB.
            for (int i = 0; i < 256; ++i) std::fwrite(block.data(), 1, block.size(), f);
            std::fclose(f);
        }
        if (decrypting) {
            // Sealing first makes the child's call below a decryption, as CryptFile goes by the
            // mark.
            ASSERT_FALSE(CryptFile(path, "pw").Failed());
        }
        const int64_t crc = DxFileCRC32(path).Value;
        struct stat original {};
        // The inode number lets the growing result be told from the original, which the child may
        // also hold open.
        ASSERT_EQ(::stat(path.c_str(), &original), 0);
        pid_t child = ::fork();
        // _exit ends the child at once, without running the destructors and test code it inherited
        // through fork.
        if (child == 0) {
            CryptFile(path, "pw");
            ::_exit(0);
        }
        // Kill the child once its result file has grown.
        bool killed = false;
        // The polling is bounded to 20000 waits of one millisecond, twenty seconds or a little
        // more; if the child ends before it is caught, killed stays false.
        for (int i = 0; i < 20000 && !killed; ++i) {
            if (LargestOpenFile(child, original.st_ino) > (8 << 20)) {
                ::kill(child, SIGKILL);
                killed = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(killed) << "the child finished before it could be stopped";
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(DxFileCRC32(path).Value, crc) << decrypting;
        std::vector<std::string> left = FolderNames(folder);
        std::sort(left.begin(), left.end());
        // Without a name the result vanishes with the process that held it open, leaving one
        // entry; otherwise the partial file makes two, and its leading dot sorts it before
        // big.bin.
        ASSERT_EQ(left.size(), unnamed ? 1u : 2u) << decrypting;
        EXPECT_EQ(left.back(), "big.bin");
        if (!unnamed) {
            EXPECT_EQ(left[0].rfind(".big.bin.vtrl-partial-", 0), 0u) << left[0];
            // The partial file may hold decrypted text, so no bit for group or others may be set.
            EXPECT_EQ(ModeOf(folder + "/" + left[0]) & 077, 0u) << "only the owner may read an unfinished result";
            // The next run clears it; a wrong password leaves the original as it was.
            EXPECT_EQ(CryptFile(path, decrypting ? "wrong" : "pw").Failed(), decrypting);
            if (decrypting) {
                EXPECT_EQ(DxFileCRC32(path).Value, crc);
            }
            EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"big.bin"}) << decrypting;
        }
        ::unlink(path.c_str());
    }
}

}  // namespace

TEST(Crypt, KilledMidwayLeavesTheOriginalAndNothingElse) {
    TempDir dir;
    KilledMidwayLeavesTheOriginal(dir.Path());
}

TEST(Crypt, KilledMidwayOnANetworkShareLeavesOnlyAMarkedFileForTheNextRun) {
    TempDir dir;
    testing_support::NetworkMount share(dir.Path());
    if (const std::string why = share.WhyNoNamedFallback(); !why.empty()) GTEST_SKIP() << why;
    KilledMidwayLeavesTheOriginal(share.Path());
}

// Where the file system has no unnamed files, a killed run leaves a hidden file: the
// next run of that file removes it, but never one a live run still holds, another
// user's, a link, or a name that only looks alike.
TEST(Crypt, NextRunRemovesStaleTemporariesOfThatFileOnly) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    // Each name misses the pattern in one way: seven characters at the end instead of six, another
    // file's name, five characters, no leading dot, no partial- part.
    const std::vector<std::string> others = {".f.vtrl-partial-abc1234", ".g.vtrl-partial-abc123",
                                             ".f.vtrl-partial-abc12", "f.vtrl-partial-abc123", ".f.vtrl-abc123"};
    for (const std::string& name : others) WriteFile(dir / name, "not ours to remove");
    WriteFile(dir / ".f.vtrl-partial-Stale1", "partial plaintext of a killed run");
    WriteFile(dir / ".f.vtrl-partial-Their1", "another user's killed run");
    // Giving a file to another user takes the superuser's rights, so the test stops here without
    // them.
    ASSERT_EQ(::chown((dir / ".f.vtrl-partial-Their1").c_str(), 1234, 1234), 0);
    ASSERT_EQ(::symlink((dir / "f").c_str(), (dir / ".f.vtrl-partial-Link01").c_str()), 0);
    // A run still going on in another process holds its file locked.
    WriteFile(dir / ".f.vtrl-partial-Live01", "a live run's result");
    // The ready pipe tells the parent that the child has tried to lock, and the stop pipe tells
    // the child it may end; a lock taken with flock goes when its holder exits.
    int ready[2], stop[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open((dir / ".f.vtrl-partial-Live01").c_str(), O_RDWR);
        // The byte is sent even if the lock failed, so the parent does not wait for ever; the exit
        // code reports the failure instead.
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        (void)!::write(ready[1], "x", 1);
        char c;
        (void)!::read(stop[0], &c, 1);
        ::_exit(locked ? 0 : 1);
    }
    char c;
    // Blocks until the holder has answered, so the lock is in place before CryptFile looks at the
    // leftovers.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    ASSERT_FALSE(CryptFile(dir / "f", "pw").Failed());
    (void)!::write(stop[1], "x", 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the holder had its lock";
    for (int fd : {ready[0], ready[1], stop[0], stop[1]}) ::close(fd);

    std::vector<std::string> names = FolderNames(dir.Path());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = others;
    for (const char* kept : {".f.vtrl-partial-Live01", ".f.vtrl-partial-Their1", ".f.vtrl-partial-Link01", "f"})
        expected.emplace_back(kept);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ReadFile(dir / "f").substr(0, 8), "VTRLCRY1");
}

// Replacing needs only the folder's write permission: a read-only file is refused
// rather than rewritten, even for the superuser.
TEST(Crypt, ReadOnlyFileIsRefusedAndKept) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    ASSERT_EQ(::chmod((dir / "f").c_str(), 0444), 0);
    EXPECT_EQ(CryptFile(dir / "f", "pw").Code, kNotWritable);
    EXPECT_EQ(ErrorText(kNotWritable), "The file is read-only or belongs to another user: it was left as it is.");
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    EXPECT_EQ(ModeOf(dir / "f"), 0444u);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}

// Another user's file in a folder everyone may write: an ordinary user could replace
// it (taking it over), and is refused instead. The user is played by a child process
// that gives up the superuser's rights.
TEST(Crypt, AnotherUsersFileIsRefusedToAnOrdinaryUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to play two users";
    TempDir dir;
    const std::string shared = dir / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The umask trims the mode given to mkdir, so it is set again in full.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    // The child must be able to pass through the outer folder to reach the shared one once it is
    // another user.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    WriteFile(shared + "/theirs", "their plain text");
    ASSERT_EQ(::chmod((shared + "/theirs").c_str(), 0666), 0);
    ASSERT_EQ(::chown((shared + "/theirs").c_str(), 1234, 1234), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        // Exit code 100 means the rights could not be dropped, 1 that CryptFile gave another
        // answer.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(CryptFile(shared + "/theirs", "pw").Code == kNotWritable ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "refused with the read-only text";
    EXPECT_EQ(ReadFile(shared + "/theirs"), "their plain text");
    struct stat st {};
    ASSERT_EQ(::stat((shared + "/theirs").c_str(), &st), 0);
    // A replaced file would belong to the child's user, 65534, so the owner shows that the
    // original is still there.
    EXPECT_EQ(st.st_uid, 1234u);
}

// A damaged header or first chunk cannot be told from a wrong password: the text says both.
TEST(Crypt, DamagedHeaderOrFirstChunkSaysWrongPasswordOrDamagedFile) {
    TempDir dir;
    WriteFile(dir / "f", testing_support::RandomBytes(100000, 5));
    ASSERT_FALSE(CryptFile(dir / "f", "pw").Failed());
    const std::string sealed = ReadFile(dir / "f");
    // Works on a fresh copy each time, so exactly one bit differs from the good file.
    auto flipped = [&](size_t at) {
        std::string s = sealed;
        s[at] ^= 0x01;
        return s;
    };
    // Work factor (still in range), salt, stream header, first sealed chunk.
    for (size_t at : {size_t{8}, size_t{30}, size_t{50}, size_t{64 + 100}}) {
        const std::string spoiled = flipped(at);
        WriteFile(dir / "f", spoiled);
        const Failure failure = CryptFile(dir / "f", "pw");
        // rfind with position 0 can only match at the start, so this tests the prefix and lets the
        // text go on.
        EXPECT_EQ(ErrorText(failure.Code).rfind("Wrong password or damaged file", 0), 0u)
            << at << ": " << ErrorText(failure.Code);
        EXPECT_TRUE(ReadFile(dir / "f") == spoiled) << at;
    }
}

TEST(Crypt, TellsAnEncryptedFileByItsMark) {
    TempDir dir;
    WriteFile(dir / "sealed", "plain");
    ASSERT_FALSE(CryptFile(dir / "sealed", "pw").Failed());
    WriteFile(dir / "plain", "plain");
    // Seven bytes, one short of the mark, while the lookalike below differs from it only in the
    // eighth.
    WriteFile(dir / "short", "VTRLCRY");
    WriteFile(dir / "empty", "");
    WriteFile(dir / "lookalike", "VTRLCRY2 and more");
    for (const auto& [name, expected] : std::vector<std::pair<std::string, int>>{
             {"sealed", 1}, {"plain", 0}, {"short", 0}, {"empty", 0}, {"lookalike", 0}, {"missing", -1}})
        EXPECT_EQ(IsEncryptedFile(dir / name).Value, expected) << name;
    // A missing file gives -1 and a reason, so a caller can tell it from a plain file's 0.
    EXPECT_EQ(IsEncryptedFile(dir / "missing").Why, kFileNotFound);
    EXPECT_TRUE(IsEncryptedFile(dir.Path()).Why.Failed()) << "a folder";
}

TEST(Crypt, EachDirectionRefusesTheOthersFileUntouched) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    EXPECT_EQ(CryptFile(dir / "f", "pw", CryptDirection::Decrypt, {}).Code, kNotEncrypted);
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    ASSERT_FALSE(CryptFile(dir / "f", "pw", CryptDirection::Encrypt, {}).Failed());
    const std::string sealed = ReadFile(dir / "f");
    EXPECT_EQ(CryptFile(dir / "f", "pw", CryptDirection::Encrypt, {}).Code, kAlreadyEncrypted) << "never sealed twice";
    EXPECT_TRUE(ReadFile(dir / "f") == sealed);
    ASSERT_FALSE(CryptFile(dir / "f", "pw", CryptDirection::Decrypt, {}).Failed());
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}

// The progress hears the bytes read of the original; stopping it leaves the file as it was.
TEST(Crypt, ProgressIsHeardAndStoppingItLeavesTheFile) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(1 << 20, 41);
    WriteFile(dir / "f", data);
    for (const CryptDirection direction : {CryptDirection::Encrypt, CryptDirection::Decrypt}) {
        std::vector<int64_t> heard;
        // Taken anew in each round, because the file to be decrypted is the sealed one, not the
        // original data.
        const auto size = static_cast<int64_t>(ReadFile(dir / "f").size());
        ASSERT_EQ(CryptFile(dir / "f", "pw", direction, [&](int64_t done, int64_t total) {
                      EXPECT_EQ(total, size);
                      heard.push_back(done);
                      return 0;
                  }).Code,
                  kOk);
        ASSERT_GE(heard.size(), 3u);
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        EXPECT_EQ(heard.front(), 0);
        EXPECT_EQ(heard.back(), size);
    }
    EXPECT_TRUE(ReadFile(dir / "f") == data);
    for (const CryptDirection direction : {CryptDirection::Encrypt, CryptDirection::Decrypt}) {
        // Both encrypting runs were stopped and left the file plain, so it has to be sealed before
        // there is anything to decrypt.
        if (direction == CryptDirection::Decrypt) {
            ASSERT_FALSE(CryptFile(dir / "f", "pw").Failed());
        }
        const std::string before = ReadFile(dir / "f");
        // 0 stops at the first report, before any byte counts as read; 500000 stops about halfway
        // through the 1 MiB.
        for (const int64_t stopAt : {int64_t{0}, int64_t{500000}}) {
            EXPECT_TRUE(CryptFile(dir / "f", "pw", direction, [&](int64_t done, int64_t) { return done >= stopAt ? 1 : 0; })
                            .Cancelled());
            EXPECT_TRUE(ReadFile(dir / "f") == before) << stopAt;
        }
    }
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}

TEST(Crypt, WipeTextZeroesTheBytesItHeld) {
    std::string secret(200, 's');
    const char* bytes = secret.data();
    WipeText(secret);
    EXPECT_TRUE(secret.empty());
    EXPECT_EQ(std::count(bytes, bytes + 200, '\0'), 200);
}

// The key derivation takes most of a second and cannot be interrupted: the progress is
// still asked while it runs, and a stop then ends the work without waiting for it.
TEST(Crypt, AStopDuringTheKeyDerivationIsHeard) {
    TempDir dir;
    WriteFile(dir / "f", "plain text");
    int asked = 0;
    EXPECT_TRUE(CryptFile(dir / "f", "pw", CryptDirection::Encrypt, [&](int64_t done, int64_t) {
                    // Only reports with done at 0 are counted, and the third one asks for the
                    // stop; a later such report would make the count 4.
                    return done == 0 && ++asked == 3 ? 1 : 0;
                }).Cancelled());
    EXPECT_EQ(asked, 3) << "asked again while the key was derived";
    EXPECT_EQ(ReadFile(dir / "f"), "plain text");
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f"});
}
