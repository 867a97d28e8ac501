/*
 * Checks CDriveInfo against the live machine: the root folder must agree with what statvfs
 * reports, a path that does not exist must give empty answers, and a new object must already point
 * at the drive that holds the current folder.
 */
#include "driveinfo.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <sys/statvfs.h>

using namespace platform;

TEST(DriveInfo, RootOfThisMachine) {
    CDriveInfo drive;
    drive.SetDrive("/");
    ASSERT_TRUE(drive.Present());
    // The struct keyword is required, because statvfs is also the name of a function.
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs("/", &vfs), 0);
    // f_blocks counts in units of f_frsize, not f_bsize, so the product is the size in bytes.
    EXPECT_EQ(drive.TotalSpace(), static_cast<int64_t>(vfs.f_blocks * vfs.f_frsize));
    EXPECT_GT(drive.FreeSpace(), 0);
    EXPECT_LE(drive.AvailableSpace(), drive.FreeSpace());
    EXPECT_EQ(drive.DriveType(), 3u);
    EXPECT_EQ(drive.DriveTypeEx(), "Fixed");
    EXPECT_FALSE(drive.FileSystem().isEmpty());
    EXPECT_EQ(drive.MaxFilenameLength(), vfs.f_namemax);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{4}-[0-9A-F]{4}$").match(drive.SerialNumberEx()).hasMatch())
        << drive.SerialNumberEx().toStdString();
    EXPECT_TRUE(drive.FileSystemFlag(1u | 2u));   // case-sensitive and case preserved
    EXPECT_FALSE(drive.SetLabel("NEW"));
}

TEST(DriveInfo, MissingRoot) {
    CDriveInfo drive;
    drive.SetDrive("/no/such/drive");
    // The closing slash is added even when the folder does not exist.
    EXPECT_EQ(drive.Drive(), "/no/such/drive/");
    EXPECT_FALSE(drive.Present());
    EXPECT_EQ(drive.TotalSpace(), 0);
    EXPECT_EQ(drive.DriveTypeEx(), "No Root Directory");
    EXPECT_EQ(drive.FileSystem(), "");
    EXPECT_EQ(drive.SerialNumberEx(), "");
}

TEST(DriveInfo, StartsWithTheDriveOfTheCurrentFolder) {
    CDriveInfo drive;
    EXPECT_TRUE(drive.Drive().endsWith('/'));
    // The added slash lets the test pass when the current folder is itself the drive's root.
    EXPECT_TRUE((QDir::currentPath() + "/").startsWith(drive.Drive())) << drive.Drive().toStdString();
}
