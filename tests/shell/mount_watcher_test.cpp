#include "mount_watcher.h"
#include "qt_print.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using shell::MountWatcher;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

QByteArrayList Texts(const QSignalSpy& spy) {
    QByteArrayList texts;
    for (const QList<QVariant>& call : spy) texts << call.front().toByteArray();
    return texts;
}

}  // namespace

// A copy of the table is a plain file: rewritten in place or replaced by a rename,
// it is read again, and only a text that differs from the last one is reported.
TEST(MountWatcher, APlainFileRewrittenOrReplaced) {
    TempDir dir;
    const std::string table = dir / "mountinfo";
    WriteFile(table, "one\n");
    MountWatcher watcher(Q(table), nullptr);
    EXPECT_EQ(watcher.Text(), "one\n");
    QSignalSpy changed(&watcher, &MountWatcher::Changed);

    WriteFile(table, "two\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Text() == "two\n"; }, 10000));
    WriteFile(dir / "mountinfo.new", "three\n");
    ASSERT_EQ(std::rename((dir / "mountinfo.new").c_str(), table.c_str()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Text() == "three\n"; }, 10000));
    WriteFile(table, "three\n");
    WriteFile(table, "four\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Text() == "four\n"; }, 10000));

    const QByteArrayList texts = Texts(changed);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.back(), "four\n");
    EXPECT_EQ(texts.count("three\n"), 1) << "the same text again is no change";
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_FALSE(texts[i].isEmpty()) << "a file caught half-written is no mount table";
        if (i > 0) {
            EXPECT_NE(texts[i], texts[i - 1]);
        }
    }
}

// The kernel's table: a disk mounted while the program runs is seen, and so is its
// going away.
TEST(MountWatcher, TheKernelsTableReportsAMountAndItsEnd) {
    MountWatcher watcher("/proc/self/mountinfo", nullptr);
    ASSERT_FALSE(watcher.Text().isEmpty());
    QByteArray path;
    {
        testing_support::SmallDisk disk(1 << 20);
        if (!disk.Mounted()) GTEST_SKIP() << "cannot mount here";
        path = QByteArray::fromStdString(disk.Path());
        EXPECT_FALSE(watcher.Text().contains(" " + path + " "));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Text().contains(" " + path + " "); }, 10000));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.Text().contains(" " + path + " "); }, 10000));
}
