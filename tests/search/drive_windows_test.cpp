#include "drive_windows.h"
#include "reserved_disk.h"
#include "scripted_dialogs.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

using namespace testing_support;

namespace {

qint64 Bytes(const QString& grouped) {
    QString digits;
    for (QChar c : grouped)
        if (c.isDigit()) digits += c;
    return digits.toLongLong();
}

}  // namespace

// On a disk that keeps blocks for root, "Percent  Free:" is the share of "Free Space:"
// in "Disk Size:", and the two percentages add up to 100.
TEST(DriveInfoWindow, PercentFreeMatchesTheFreeSpaceShown) {
    ReservedDisk disk(40);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a loop disk here";
    shell::AppContext context;
    ScriptedDialogs dialogs(context, nullptr);
    search::frmDrive window(QString::fromStdString(disk.Root()), dialogs, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(dialogs.Errors.isEmpty());
    auto text = [&](int row) { return window.findChild<QLabel*>(QString("lblValue%1").arg(row))->text(); };
    const qint64 size = Bytes(text(0)), free = Bytes(text(1));
    ASSERT_GT(size, 0);
    ASSERT_GT(free, 0);
    const double used = text(10).toDouble(), freeShare = text(11).toDouble();
    EXPECT_NEAR(freeShare, 100.0 * static_cast<double>(free) / static_cast<double>(size), 0.1)
        << text(11).toStdString() << " % beside " << text(1).toStdString() << " of " << text(0).toStdString();
    EXPECT_NEAR(used + freeShare, 100.0, 1e-9);
}
