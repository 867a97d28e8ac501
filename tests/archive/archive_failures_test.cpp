// Failures of archive runs as the tabs show them, and the clean-up after a failure.
#include "archive_events.h"
#include "archive_window.h"
#include "network_mount.h"
#include "small_disk.h"
#include "zip_plan.h"

#include <QDirIterator>
#include <QTimer>

#include <fstream>

using namespace testing_support;

namespace {

// Adds the unzip side to the archive window fixture: Unzip fills the tab and runs it through the
// summary, then UnzipPanel reads the result text the tests compare.
class ArchiveFailures : public ArchiveWindow {
protected:
    // Random bytes: `chunks` times the same 1 MiB, so that zip cannot shrink them.
    static void WriteRandom(const std::string& path, int chunks, uint32_t seed) {
        QDir().mkpath(QFileInfo(Q(path)).path());
        // One chunk is enough: the repeats lie 1 MiB apart, far beyond the 32 KiB that deflate
        // looks back, so no repeat is found.
        const std::string chunk = RandomBytes(1 << 20, seed);
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < chunks; ++i) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    void Unzip(const std::string& archive, const QString& target) {
        Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Unzip);
        Find<QLineEdit>("txtUnzipFile")->setText(Q(archive));
        Find<QLineEdit>("txtUnzipPath")->setText(target);
        Find<QLineEdit>("txtUnzipFilePattern")->setText("*.*");
        ThroughSummary("cmdStartUnzip");
    }
    QString UnzipPanel() { return Find<QLabel>("SSPanel4")->text(); }
};

}  // namespace

TEST_F(ArchiveFailures, UnzipOntoAFullDiskSaysDiskFull) {
    // The disk holds 1 MiB and the member is 3 MiB, so extraction must run out of space. The
    // archive itself lies in the test folder, off the small disk.
    SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root for a RAM disk";
    WriteRandom(dir / "pack/big.bin", 3, 1);
    MakeArchive(dir / "big.zip", dir / "pack", {"big.bin"});
    Unzip(dir / "big.zip", Q(disk.Path()));
    // What unzip said of the failure follows the code's text.
    EXPECT_TRUE(UnzipPanel().startsWith("50. Disk full : big.bin:  write error (disk full?).")) << UnzipPanel().toStdString();
    EXPECT_TRUE(shell->Calls.contains("beep"));
}

TEST_F(ArchiveFailures, ARefusedTargetShowsTheControlsText) {
    MakeArchive(dir / "pack.zip", dir / "d1", {"a.txt"});
    Unzip(dir / "pack.zip", "/");
    // The whole text is compared, unlike the disk full case, where only the start is fixed.
    EXPECT_EQ(UnzipPanel(), "28. This version will not write directly to removable or remote disks to avoid problems");
}

TEST_F(ArchiveFailures, AMissingListFileIsNoCancel) {
    Find<QLineEdit>("txtZipFilePattern")->setText("*.t?t");
    Add(archive::FolderEntry(Q(dir / "d1"), false));
    Start();
    EXPECT_EQ(Panel(), "35. The list file passed isnot valid");
    // The kind is checked beside the panel text; the failed staging copy below must leave the same
    // value.
    EXPECT_EQ(window->Context().OperationKind, QChar('c'));
}

TEST_F(ArchiveFailures, AFailedNetworkStagingCopyIsShown) {
    QDir().mkpath(Q(dir / "share"));
    NetworkMount share(dir / "share");
    if (!share.Mounted()) GTEST_SKIP() << "needs root and bindfs for a network-type mount";
    // A 1 MiB temporary folder against a 3 MiB archive makes the copy fail. Archive and target
    // both lie on the share, so nothing else is short of space.
    SmallDisk tmp(1 << 20);
    if (!tmp.Mounted()) GTEST_SKIP() << "needs root for a RAM disk";
    WriteRandom(dir / "pack/big.bin", 3, 2);
    // Built before TMPDIR is changed, so that making the archive does not depend on the tiny disk.
    MakeArchive(share / "big.zip", dir / "pack", {"big.bin"});
    // The private copy goes to the temporary folder, too small for it.
    qputenv("TMPDIR", QByteArray::fromStdString(tmp.Path()));
    Unzip(share / "big.zip", Q(share / "out"));
    EXPECT_TRUE(UnzipPanel().startsWith("75. Path/File access error: ")) << UnzipPanel().toStdString();
    EXPECT_TRUE(shell->Calls.contains("beep"));
    EXPECT_EQ(window->Context().OperationKind, QChar('c'));
}

TEST_F(ArchiveFailures, ACleanUpDuringAnUpdateSparesTheRunningZip) {
    // 256 chunks give a 256 MiB archive, which keeps the update busy long enough for a 5 ms timer
    // to meet its temporary file.
    WriteRandom(dir / "pack/big.bin", 256, 3);
    // With -0 the data is stored uncompressed, and running inside the pack folder keeps the member
    // name a plain "big.bin".
    ASSERT_EQ(RunProgram({"zip", "-q", "-0", dir / "big.zip", "big.bin"}, dir / "pack"), 0);
    // With the source gone, big.bin in the final archive can only have come from the old one.
    QFile::remove(Q(dir / "pack/big.bin"));
    Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Update);
    Find<QLineEdit>("txtRepairZip")->setText(Q(dir / "big.zip"));
    Find<QLineEdit>("txtUpdatePath")->setText(Q(dir / "d1/a.txt"));
    Find<QLineEdit>("txtUpdateFilePattern")->setText("*.*");
    // Another run's clean-up, each time zip's temporary file is there.
    bool seen = false;
    QTimer watch;
    // The timer fires only while events are processed, so the clean-up runs inside the update that
    // ThroughSummary waits for. A tick that finds no "zi*" file does nothing and leaves seen
    // false.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QDirIterator it(Q(dir.Path()), {"zi*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        if (!it.hasNext()) return;
        seen = true;
        archive::DeleteZipTemporaryFiles();
    });
    watch.start(5);
    ThroughSummary("cmdStartZipUpdate");
    watch.stop();
    // Without this the checks below would also pass for an update that no clean-up had touched.
    ASSERT_TRUE(seen) << "zip ended before a clean-up could run";
    EXPECT_EQ(Find<QLabel>("SSPanel22")->text(), "0. Normal end");
    // The panel alone is not trusted: unzip tests the stored data, then the member list shows that
    // a.txt was added and big.bin kept.
    EXPECT_EQ(RunProgram({"unzip", "-tqq", dir / "big.zip"}), 0);
    EXPECT_EQ(Members(dir / "big.zip"), (QStringList{"a.txt", "big.bin"}));
}
