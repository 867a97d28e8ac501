// How the control puts a new archive in place: never half-written, never through a
// link, never at the cost of the old archive.
#include "control_fixture.h"
#include "destinations.h"
#include "network_mount.h"
#include "qt_print.h"
#include "run_folder.h"
#include "run_state.h"
#include "small_disk.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using namespace corvzip;
using testing_support::ControlTest;
using testing_support::NetworkMount;
using testing_support::SmallDisk;
using testing_support::WriteFile;

namespace {

// Fixture of the replace tests. A test typically runs Zip and then judges the outcome from outside
// the control: Digest for the bytes of the archive, Members and Sound for its content, RunFolders
// for what was left beside it.
class Replace : public ControlTest {
protected:
    // One ZipCompress; the last Errorcode it raised, or -1 when it raised none.
    int Zip(const std::string& folder, const QString& files, const std::string& destination, const QString& options) {
        // Codes gathers across calls, so without this a run that raises nothing would report the
        // code of the run before it. The -1 for silence differs from 0, so a run that never
        // reports cannot pass as a success.
        Codes.clear();
        control->ZipCompress(Q(folder), files, Q(destination), "t.zip", options);
        return Codes.empty() ? -1 : Codes.back().first;
    }
    // Gathers the names from the signals that arrive during GetZipInfo. The connection has to end
    // before the return, since the lambda writes to a local list by reference. Sorting makes the
    // comparison independent of the order in the archive.
    QStringList Members(const std::string& archive) {
        QStringList names;
        auto c = QObject::connect(control.get(), &CorvZip::ZipFileInformation,
                                  [&names](QString& name, int&, int&, int&, int&, int&, int&, QString&, int&, int&,
                                           int&, int&, int&, int&) { names << name; });
        control->GetZipInfo(Q(archive));
        QObject::disconnect(c);
        names.sort();
        return names;
    }
    // Hashes from the open file instead of loading it, which matters for the 500 MiB archive. A
    // file that cannot be opened gives an empty array, not the 32 bytes that even an empty file's
    // digest has.
    static QByteArray Digest(const std::string& path) {
        QFile file(Q(path));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
        return hash.result();
    }
    // unzip's -t unpacks the members in memory and compares their CRCs; it exits with 0 only when
    // it found neither an error nor a warning.
    static bool Sound(const std::string& archive) {
        return testing_support::RunProgram({"unzip", "-tqq", archive}) == 0;
    }
    // Run folders left beside an archive.
    static QStringList RunFolders(const std::string& folder) {
        // The names start with a dot, so without QDir::Hidden the list would be empty even with
        // run folders present.
        return QDir(Q(folder)).entryList({".corvzip-*"}, QDir::AllEntries | QDir::Hidden);
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        // Drops the file type bits and keeps the permissions with the set-id and sticky bits, so a
        // plain file compares as 0644.
        return st.st_mode & 07777;
    }
    // Random bytes: `chunks` times the same 1 MiB (zip -0 stores them as they are).
    static void WriteRandom(const std::string& path, int chunks, uint32_t seed) {
        // One block serves for the whole file, so a 500 MiB file needs just 1 MiB of memory.
        // Different seeds give files of different content.
        const std::string chunk = testing_support::RandomBytes(1 << 20, seed);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < chunks; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    // Changes the environment of the whole test process, so it has to come before the Zip call
    // that is to see it.
    void UseTemporaryFolder(const std::string& folder) { qputenv("TMPDIR", QByteArray::fromStdString(folder)); }
};

// Bytes the running child has written so far.
long long ChildWritten() {
    std::ifstream io("/proc/" + std::to_string(Shared().Child) + "/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        if (key == "wchar:") return value;
    }
    return 0;
}

}  // namespace

TEST_F(Replace, UpdateOnAFullDiskLeavesTheArchiveAsItWas) {
    // The old archive takes 3 MiB of the 6. The updated one would hold 3 + 4 = 7 MiB, more than
    // the whole disk, so the update has to fail however the space is used.
    SmallDisk disk(6 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root for a RAM disk";
    QDir().mkpath(Q(dir / "old"));
    QDir().mkpath(Q(dir / "new"));
    WriteRandom(dir / "old/a.bin", 3, 1);
    WriteRandom(dir / "new/b.bin", 4, 2);
    ASSERT_EQ(Zip(dir / "old", "a.bin", disk.Path(), "-0"), 0);
    // Taken between the two runs: the failed update must leave exactly these bytes.
    const QByteArray before = Digest(disk / "t.zip");

    EXPECT_NE(Zip(dir / "new", "b.bin", disk.Path(), "-0"), 0) << "the new archive cannot fit";
    EXPECT_EQ(Digest(disk / "t.zip"), before);
    EXPECT_EQ(RunFolders(disk.Path()), QStringList{});
}

TEST_F(Replace, ASmallTemporaryFolderDoesNotLimitTheArchive) {
    // The archive of 3 MiB is three times the size of the temporary folder, so the run can succeed
    // only if the archive is not built there.
    SmallDisk tmp(1 << 20);
    if (!tmp.Mounted()) GTEST_SKIP() << "needs root for a RAM disk";
    UseTemporaryFolder(tmp.Path());
    QDir().mkpath(Q(dir / "src"));
    WriteRandom(dir / "src/a.bin", 3, 3);
    EXPECT_EQ(Zip(dir / "src", "a.bin", dir / "out", "-0"), 0);
    EXPECT_TRUE(Sound(dir / "out/t.zip"));
}

TEST_F(Replace, CancelInTheMiddleOfAnUpdateOfA500MBArchive) {
    QDir().mkpath(Q(dir / "big"));
    QDir().mkpath(Q(dir / "small"));
    WriteRandom(dir / "big/big.bin", 500, 4);
    WriteFile(dir / "small/s.txt", "small");
    ASSERT_EQ(Zip(dir / "big", "big.bin", dir / "out", "-0"), 0);
    // Gives back 500 MiB before the update, which writes a second archive of that size beside the
    // first.
    QFile::remove(Q(dir / "big/big.bin"));
    const QByteArray before = Digest(dir / "out/t.zip");

    // Cancel once zip has written about half of the new archive.
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Adding five bytes still copies the stored 500 MiB member, so 250 MiB written is about
        // half-way. The flag keeps the cancel to one: a request made while nothing runs would end
        // the next run instead.
        if (!cancelled && Shared().Child > 0 && ChildWritten() > (250LL << 20)) {
            control->CancelOperation();
            cancelled = true;
        }
    });
    // The ticks arrive while ZipCompress is still waiting for its child, so the cancel comes from
    // inside the call below.
    watch.start(5);
    EXPECT_EQ(Zip(dir / "small", "s.txt", dir / "out", "-0"), 259);
    ASSERT_TRUE(cancelled) << "zip ended before it was half-way";
    EXPECT_EQ(Digest(dir / "out/t.zip"), before);
    EXPECT_EQ(RunFolders(dir / "out"), QStringList{});
    // The cancelled member s.txt must not show up, and the old member must still be listed.
    EXPECT_EQ(Members(dir / "out/t.zip"), QStringList{"big.bin"});
}

TEST_F(Replace, ANetworkDestinationKeepsTheArchivesMembers) {
    QDir().mkpath(Q(dir / "share"));
    NetworkMount share(dir / "share");
    if (!share.Mounted()) GTEST_SKIP() << "needs root and bindfs for a network-type mount";
    // Without this check the cases below could pass on a mount that the control treats as a local
    // folder.
    ASSERT_EQ(DriveTypeOf(Q(share.Path())), 4) << "the drive table sees a network folder";
    QDir().mkpath(Q(dir / "src"));
    WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "src/b.txt", "b");
    WriteFile(dir / "src/c.txt", "c");
    struct Case {
        QString Files, Options;
        int Code;
        QStringList Members;
    } cases[] = {
        {"b.txt", "-6", 0, {"a.txt", "b.txt", "c.txt"}},   // an update adds to what is there
        {"*.none", "-6", 12, {"a.txt", "c.txt"}},           // a pattern matching nothing
        {"*.*", "-F", 0, {"a.txt", "c.txt"}},               // a fix of a healthy archive
        {"a.txt", "-d", 0, {"c.txt"}},                      // a member delete
    };
    // Each case starts from a fresh archive of a.txt and c.txt, made by two runs, so the second is
    // already an update on the share. Without the removal, b.txt from the first case would still
    // be there when the second expects a.txt and c.txt.
    for (const Case& c : cases) {
        QFile::remove(Q(share / "t.zip"));
        ASSERT_EQ(Zip(dir / "src", "a.txt", share.Path(), "-6"), 0);
        ASSERT_EQ(Zip(dir / "src", "c.txt", share.Path(), "-6"), 0);
        EXPECT_EQ(Zip(dir / "src", c.Files, share.Path(), c.Options), c.Code) << c.Files.toStdString();
        EXPECT_EQ(Members(share / "t.zip"), c.Members) << c.Files.toStdString() << " " << c.Options.toStdString();
        EXPECT_TRUE(Sound(share / "t.zip"));
        EXPECT_EQ(RunFolders(share.Path()), QStringList{});
    }
}

TEST_F(Replace, AForceFixThatRecoversNothingKeepsTheFile) {
    QDir().mkpath(Q(dir / "out"));
    QDir().mkpath(Q(dir / "src"));
    // Random bytes hold no zip structure to recover, yet the file carries the archive's name and
    // so must survive the attempt.
    WriteFile(dir / "out/t.zip", testing_support::RandomBytes(5000, 5));
    const QByteArray before = Digest(dir / "out/t.zip");
    // The run has to report the failure, here as 3, and not put an empty result in the file's
    // place.
    EXPECT_EQ(Zip(dir / "src", "*.*", dir / "out", "-FF"), 3);
    EXPECT_EQ(Digest(dir / "out/t.zip"), before);
    EXPECT_EQ(RunFolders(dir / "out"), QStringList{});
}

TEST_F(Replace, AFixNeverWritesThroughAPlantedLink) {
    // Zip's work folder on another file system, as with a RAM disk for /tmp.
    SmallDisk tmp(16 << 20);
    if (!tmp.Mounted()) GTEST_SKIP() << "needs root for a RAM disk";
    UseTemporaryFolder(tmp.Path());
    QDir().mkpath(Q(dir / "src"));
    WriteFile(dir / "src/a.txt", std::string(4000, 'a'));
    WriteFile(dir / "src/b.txt", std::string(4000, 'b'));
    ASSERT_EQ(Zip(dir / "src", "*.txt", dir / "out", "-6"), 0);
    const std::string whole = testing_support::ReadFile(dir / "out/t.zip");
    // An end record without a comment takes 22 bytes, so cutting 30 removes it and the last 8
    // bytes of the central directory. Both members' data stay whole, which leaves -FF enough to
    // rebuild the archive.
    WriteFile(dir / "out/t.zip", whole.substr(0, whole.size() - 30));
    WriteFile(dir / "victim", "keep");
    // These links lead to an existing file: a write through one of them would change the "keep" in
    // victim.
    for (const char* name : {"1fix.tmp", "fix.tmp", "t.zip.tmp", "new.zip"})
        ASSERT_TRUE(QFile::link(Q(dir / "victim"), Q(dir / ("out/" + std::string(name)))));
    // These links lead to names that do not exist: creating a file through one would make
    // made-2fix.tmp or made-3fix.tmp in the outer folder.
    for (const char* name : {"2fix.tmp", "3fix.tmp"})
        ASSERT_TRUE(QFile::link(Q(dir / (std::string("made-") + name)), Q(dir / ("out/" + std::string(name)))));

    EXPECT_EQ(Zip(dir / "src", "*.*", dir / "out", "-FF"), 0);
    EXPECT_EQ(testing_support::ReadFile(dir / "victim"), "keep");
    EXPECT_EQ(QDir(Q(dir.Path())).entryList({"made-*"}), QStringList{}) << "nothing made through a dangling link";
    // The repaired archive must be a file of its own, not one of the links moved to the archive's
    // name.
    EXPECT_FALSE(QFileInfo(Q(dir / "out/t.zip")).isSymLink());
    EXPECT_TRUE(Sound(dir / "out/t.zip"));
    EXPECT_EQ(Members(dir / "out/t.zip"), (QStringList{"a.txt", "b.txt"}));
}

TEST_F(Replace, NewArchivesGetTheUsualModeAndUpdatesKeepTheirs) {
    QDir().mkpath(Q(dir / "src"));
    WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "src/b.txt", "b");
    // A fixed umask makes the expected mode independent of the caller's: 0666 without 022 is 0644.
    // It belongs to the whole process, so the old value is put back at the end.
    const mode_t old = ::umask(022);
    EXPECT_EQ(Zip(dir / "src", "a.txt", dir / "out", "-6"), 0);
    EXPECT_EQ(Mode(dir / "out/t.zip"), 0644u);
    ::chmod((dir / "out/t.zip").c_str(), 0640);
    // 0640 is not what the umask gives, so an update that put a newly made file in place without
    // carrying the mode over would show 0644.
    EXPECT_EQ(Zip(dir / "src", "b.txt", dir / "out", "-6"), 0);
    EXPECT_EQ(Mode(dir / "out/t.zip"), 0640u);
    ::umask(old);
}

TEST_F(Replace, TheRunFolderIsOfferedForCleanUpOnlyOnceZipHasEnded) {
    QDir().mkpath(Q(dir / "src"));
    // 64 MiB keep zip busy long enough for the 5 ms timer to find it running.
    WriteRandom(dir / "src/a.bin", 64, 6);
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Shared().Child > 0) seen << "running " + CorvZip::RunFolder();
    });
    // Errorcode is raised while the run folder is still known. Its parent is noted, since the
    // folder's own name varies: for out/.corvzip-x that is out.
    QObject::connect(control.get(), &CorvZip::Errorcode, [&](int&, QString&) {
        seen << "ended " + QFileInfo(CorvZip::RunFolder()).path();
    });
    watch.start(5);
    EXPECT_EQ(Zip(dir / "src", "a.bin", dir / "out", "-0"), 0);
    ASSERT_FALSE(seen.isEmpty());
    // The entry is exactly "running " when RunFolder is empty. As the first entry it also proves
    // that the timer saw the child before the run ended.
    EXPECT_EQ(seen.first(), "running ") << "no clean-up while zip writes";
    EXPECT_EQ(seen.last(), "ended " + Q(dir / "out")) << "the run's own folder, beside the archive";
    EXPECT_EQ(CorvZip::RunFolder(), "") << "nothing between runs";
}

TEST_F(Replace, TheFolderOfAKilledRunGoesWithTheNextRunOnly) {
    QDir().mkpath(Q(dir / "src"));
    WriteFile(dir / "src/a.txt", "a");
    WriteFile(dir / "src/b.txt", "b");
    ASSERT_EQ(Zip(dir / "src", "a.txt", dir / "out", "-6"), 0);
    // Held by this living process until the test ends. It names the same archive as the second
    // killed run, so the next run cannot tell the two apart by the archive alone.
    const PrivateRunFolder running(Q(dir / "out"), Q(dir / "out/t.zip"));   // a run in progress elsewhere
    // Runs killed half-way: one on an archive that is gone since, one on this archive.
    for (const char* archive : {"gone.zip", "t.zip"}) {
        // The child makes its run folder and leaves through _exit, which runs no destructors, so
        // the folder stays behind with a dead owner.
        const pid_t child = ::fork();
        if (child == 0) {
            PrivateRunFolder run(Q(dir / "out"), Q(dir / ("out/" + std::string(archive))));
            WriteFile((run.Path() + "/new.zip").toStdString(), "half");
            ::_exit(0);   // as after kill -9: nothing cleaned
        }
        // Waits for the child's end, so the folders are counted, and the next run started, only
        // after their makers are gone.
        ASSERT_GT(::waitpid(child, nullptr, 0), 0);
    }
    // One folder of the living run and two of the ended ones.
    ASSERT_EQ(RunFolders(dir / "out").size(), 3);

    EXPECT_EQ(Zip(dir / "src", "b.txt", dir / "out", "-6"), 0);
    QStringList left = RunFolders(dir / "out");
    EXPECT_EQ(left.size(), 2) << "the running one and the one whose archive is missing";
    EXPECT_TRUE(left.contains(QFileInfo(running.Path()).fileName()));
    left.removeAll(QFileInfo(running.Path()).fileName());
    ASSERT_EQ(left.size(), 1);
    // The owner file holds the archive's file name, which tells whose folder was left: the one of
    // gone.zip, as the run on t.zip took away only its own archive's leftover.
    EXPECT_EQ(testing_support::ReadFile(dir / ("out/" + left[0].toStdString() + "/owner")), "gone.zip");
    EXPECT_EQ(Members(dir / "out/t.zip"), (QStringList{"a.txt", "b.txt"}));
}

// A second instance updating or making the same archive while this run's zip works:
// whichever archive it put in place is kept, and this run says it failed instead of
// replacing it with a result that lacks the other run's changes.
TEST_F(Replace, AnArchivePutInPlaceByAnotherRunMeanwhileIsKept) {
    QDir().mkpath(Q(dir / "src"));
    QDir().mkpath(Q(dir / "other"));
    // Large enough that zip is still at work when the timer puts the other archive in place.
    WriteRandom(dir / "src/a.bin", 64, 7);
    WriteFile(dir / "other/o.txt", "the other run's member");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "update of an existing archive" : "a new archive");
        QFile::remove(Q(dir / "out/t.zip"));
        if (existed) {
            ASSERT_EQ(Zip(dir / "other", "o.txt", dir / "out", "-6"), 0);
        }
        // Made anew on each pass, as the rename moves it away. Zip is run directly, outside the
        // control, and -j stores o.txt without its folder.
        ASSERT_EQ(testing_support::RunProgram({"zip", "-q", "-j", dir / "theirs.zip", dir / "other/o.txt"}), 0);
        const QByteArray theirs = Digest(dir / "theirs.zip");

        bool done = false;
        QTimer watch;
        // Waits for a running child, so the archive changes after this run has begun. A failed
        // rename leaves done false and is tried again at the next tick.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (done || Shared().Child <= 0) return;
            // What the other instance's own rename does.
            done = ::rename((dir / "theirs.zip").c_str(), (dir / "out/t.zip").c_str()) == 0;
        });
        watch.start(5);
        // Expected in both passes: whether the archive was replaced or newly appeared during the
        // run, it must not end as a success.
        EXPECT_EQ(Zip(dir / "src", "a.bin", dir / "out", "-0"), 14);
        watch.stop();
        ASSERT_TRUE(done) << "zip ended before the other run's archive was put in place";
        EXPECT_EQ(Digest(dir / "out/t.zip"), theirs);
        EXPECT_EQ(RunFolders(dir / "out"), QStringList{});
    }
}
