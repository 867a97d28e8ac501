/*
 * Tests the Unzip and Update tabs against real archives, from listing and extracting to adding
 * files and mending a truncated archive. The fixture packs four files, one of them in a subfolder,
 * and fills in the Unzip fields; a test changes what it needs, presses a button, passes the
 * summary window with ThroughSummary and then looks at the disk, the status panel or the grid. An
 * archive with names zip wouldn't store is assembled byte by byte by the helpers at the top, which
 * write their numbers low byte first.
 */
#include "archive_window.h"
#include "flex_grid.h"
#include "qt_print.h"
#include "scripted_dialogs.h"

#include <QDirIterator>
#include <QPlainTextEdit>
#include <QSettings>

#include <array>
#include <fcntl.h>
#include <sys/stat.h>

using namespace testing_support;

namespace {

// CRC-32 as zip uses it: bits taken lowest first, the register inverted at the start and at the
// end. The text "123456789" gives 0xCBF43926.
uint32_t Crc32(const std::string& data) {
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFF;
}

// The low byte goes first: 0x2A61 is written as 61 2A.
void Put16(std::string& out, uint32_t v) { out += {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
// The low half goes first, so 0x04034B50 is written as 50 4B 03 04, the "PK" mark in front of a
// local header.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A stored archive whose member names are written as given, even ones zip itself
// would never store ("../x", "/x").
std::string CraftedArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string local, central;
    for (const auto& [name, data] : members) {
        // Taken before the header is appended, because the directory has to point at its start. A
        // first member "ok.txt" with the data "ok" takes 30 + 6 + 2 bytes, so the next one starts
        // at 38.
        const uint32_t offset = static_cast<uint32_t>(local.size()), crc = Crc32(data);
        // The 26 bytes that the local header and the directory entry have in common, from the
        // version needed to the length of the extra field.
        std::string common;
        Put16(common, 20);
        Put16(common, 0);
        // Method 0 stores the data as it is, which is why the packed and the plain size below are
        // the same number.
        Put16(common, 0);
        Put16(common, 0x7000);   // 14:00:00
        Put16(common, 0x2A61);   // 1 March 2001
        Put32(common, crc);
        Put32(common, static_cast<uint32_t>(data.size()));
        Put32(common, static_cast<uint32_t>(data.size()));
        Put16(common, static_cast<uint32_t>(name.size()));
        Put16(common, 0);
        Put32(local, 0x04034B50);
        local += common + name + data;
        Put32(central, 0x02014B50);
        // The directory entry has a field that the local header lacks, the version that made the
        // archive, ahead of the shared part.
        Put16(central, 20);
        central += common;
        // Comment length, disk number and internal attributes, then the external attributes in
        // four bytes, all zero.
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central += name;
    }
    std::string end;
    Put32(end, 0x06054B50);
    Put32(end, 0);
    // The member count stands twice: for this disk and for the whole archive.
    Put16(end, static_cast<uint32_t>(members.size()));
    Put16(end, static_cast<uint32_t>(members.size()));
    Put32(end, static_cast<uint32_t>(central.size()));
    // The directory follows right behind the local part, so its offset is that part's size.
    Put32(end, static_cast<uint32_t>(local.size()));
    Put16(end, 0);
    return local + central + end;
}

class UnzipTabWindow : public ArchiveWindow {
protected:
    void SetUp() override {
        ArchiveWindow::SetUp();
        QDir().mkpath(Q(dir / "pack/docs"));
        for (const char* name : {"pack/README", "pack/B.txt", "pack/c.txt", "pack/docs/a.txt"})
            WriteFile(dir / name, std::string("text of ") + name);
        // Zip stores local time: 1 March 1999 14:05:06.
        const QDateTime stamp(QDate(1999, 3, 1), QTime(14, 5, 6));
        struct timespec times[2] = {{0, UTIME_OMIT}, {stamp.toSecsSinceEpoch(), 0}};
        ::utimensat(AT_FDCWD, (dir / "pack/c.txt").c_str(), times, 0);
        MakeArchive(dir / "pack.zip", dir / "pack", {"-r", "README", "B.txt", "c.txt", "docs"});
        Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Unzip);
        Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "pack.zip"));
        Find<QLineEdit>("txtUnzipFilePattern")->setText("*.*");
        Find<QLineEdit>("txtUnzipPath")->setText(Q(dir / "new/target"));
    }
    shell::FlexGrid* Grid(const char* name) { return Find<shell::FlexGrid>(name); }
    QStringList Column(const char* grid, int col) {
        QStringList cells;
        for (int r = 1; r < Grid(grid)->Rows(); ++r) cells << Grid(grid)->TextMatrix(r, col);
        return cells;
    }
};

}  // namespace

TEST_F(UnzipTabWindow, TheGridListsMembersSortedWithoutFolders) {
    Find<QPushButton>("cmdViewUnzipFiles")->click();
    // Sorted by character code, so capitals come before small letters. The archive also holds an
    // entry for the docs folder, which isn't listed.
    EXPECT_EQ(Column("MSFlexGrid3", 0), (QStringList{"B.txt", "README", "c.txt", "docs/a.txt"}));
    const int c = static_cast<int>(Column("MSFlexGrid3", 0).indexOf("c.txt")) + 1;
    EXPECT_EQ(Grid("MSFlexGrid3")->TextMatrix(c, 4), "03/01/1999  14:05:06");
    EXPECT_EQ(Grid("MSFlexGrid3")->TextMatrix(c, 6), "67324752");
    EXPECT_EQ(Grid("MSFlexGrid3")->TextMatrix(c, 10), "18") << "the hidden raw size of \"text of pack/c.txt\"";
    EXPECT_TRUE(Grid("MSFlexGrid3")->isColumnHidden(9));
    EXPECT_EQ(Find<QLabel>("MSFlexGrid3Files")->text(), "4");

    Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "none.zip"));
    QString message;
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdViewUnzipFiles")->click();
    EXPECT_EQ(message, "Zip file not found");
    EXPECT_EQ(Grid("MSFlexGrid3")->Rows(), 1) << "only the header";
}

TEST_F(UnzipTabWindow, ExtractEverythingIntoANewFolderWithHistory) {
    // Has to be written before the run, which then goes on to the window that the second handler
    // closes.
    window->Context().Settings->WriteSetting("Settings", "Uok", "1");
    QString notesCaption;
    ThroughSummary("cmdStartUnzip", [&](QWidget* notes) {
        notesCaption = notes->windowTitle();
        notes->findChild<QPushButton*>("cmdOK")->click();
    });
    EXPECT_EQ(summaryCaption, "Unzip summary information");
    EXPECT_EQ(summaryLines.mid(0, 2), (QStringList{"Unzip the following zip archive:", Q(dir / "pack.zip")}));
    EXPECT_EQ(Find<QLabel>("SSPanel4")->text(), "0. Normal end");
    EXPECT_EQ(ReadFile(dir / "new/target/README"), "text of pack/README") << "*.* reaches unzip as *";
    EXPECT_EQ(ReadFile(dir / "new/target/docs/a.txt"), "text of pack/docs/a.txt");
    ASSERT_TRUE(notesCaption.endsWith("U.TXT")) << notesCaption.toStdString();
    const QStringList lines =
        Q(ReadFile(dir / ("start/History/" + notesCaption.section(' ', -1).toStdString()))).split("\r\n");
    EXPECT_EQ(lines[5], " File name to unzip  " + Q(dir / "pack.zip"));
    // Each member takes two lines from index 8 on: B.txt 8 and 9, README 10 and 11, c.txt 12 and
    // 13.
    EXPECT_TRUE(lines[8].startsWith(" B.txt" + QString(18, ' ') + " ")) << lines[8].toStdString();
    EXPECT_EQ(lines[8].size(), 57);
    EXPECT_EQ(lines[9].size(), 64);
    // A negative width in arg() pads on the right, which matches the left-aligned fields of 13, 13
    // and 4 characters.
    EXPECT_EQ(lines[12], " c.txt" + QString(18, ' ') + " " + QString("%1").arg(Grid("MSFlexGrid3")->TextMatrix(3, 1), -13) +
                             " " + QString("%1").arg(Grid("MSFlexGrid3")->TextMatrix(3, 2), -13) + " " +
                             QString("%1").arg(Grid("MSFlexGrid3")->TextMatrix(3, 3), -4));
    EXPECT_TRUE(lines[13].startsWith("     03/01/1999  14:05:06   "));
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_TRUE(ini.value("History/File1").toString().contains("\tpack.zip\t"));
}

TEST_F(UnzipTabWindow, MemberNamesNeverReachOutsideTheTarget) {
    // One name climbs to the parent, one is a full path, and ok.txt proves that the extraction ran
    // at all; without it the absence of the other two would say little.
    WriteFile(dir / "evil.zip", CraftedArchive({{"../escaped.txt", "up"}, {dir / "absolute.txt", "abs"}, {"ok.txt", "ok"}}));
    Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "evil.zip"));
    ThroughSummary("cmdStartUnzip");
    EXPECT_FALSE(QFile::exists(Q(dir / "new/escaped.txt")));
    EXPECT_FALSE(QFile::exists(Q(dir / "absolute.txt")));
    EXPECT_EQ(ReadFile(dir / "new/target/ok.txt"), "ok");
    // What unzip wrote lies inside the target folder, under the names it made safe.
    QStringList inside;
    // The search starts one level above the target, where "../escaped.txt" would land.
    for (QDirIterator it(Q(dir / "new"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        inside << it.next();
    for (const QString& file : inside) EXPECT_TRUE(file.startsWith(Q(dir / "new/target/"))) << file.toStdString();
}

TEST_F(UnzipTabWindow, ChecksBeforeTheExtraction) {
    auto scripted = std::make_unique<ScriptedDialogs>(window->Context(), window.get());
    // The window takes over the dialogs with the move below; the reference stays good because the
    // object itself doesn't move.
    ScriptedDialogs& dialogs = *scripted;
    window->SetDialogs(std::move(scripted));
    struct Case {
        QString Archive, Target, Pattern;
        const char* Error;
    } cases[] = {
        {Q(dir / "pack.zip"), "", "*.*", "Please select the target unzip file directory."},
        {"", Q(dir / "t"), "*.*", "Please select the file to unzip."},
        {Q(dir / "pack.rar"), Q(dir / "t"), "*.*", "Zip file name must have a file extension of '.Zip'."},
        {Q(dir / "gone.ZIP"), Q(dir / "t"), "*.*", "Can not find file to unzip."},
        {Q(dir / "pack.zip"), Q(dir / "t"), "", "No file pattern present."},
    };
    // Exactly one error is expected for each case, so the checks stop at the first fault: pack.rar
    // is missing too, but its extension is complained of first. gone.ZIP passes the extension
    // check in capitals and fails as a missing file.
    for (const Case& c : cases) {
        dialogs.Errors.clear();
        Find<QLineEdit>("txtUnzipFile")->setText(c.Archive);
        Find<QLineEdit>("txtUnzipPath")->setText(c.Target);
        Find<QLineEdit>("txtUnzipFilePattern")->setText(c.Pattern);
        Find<QPushButton>("cmdStartUnzip")->click();
        EXPECT_EQ(dialogs.Errors, QStringList{c.Error}) << c.Error;
    }
}

TEST_F(UnzipTabWindow, ZipTabHandsItsArchiveToTheUnzipTab) {
    Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Zip);
    Find<QLineEdit>("txtZipPath")->setText(Q(dir.Path()));
    Find<QLineEdit>("txtZipName")->setText("pack.zip");
    for (QAction* a : Find<QWidget>("tabZip")->findChildren<QAction*>())
        if (a->text() == "Select file for unzip") a->trigger();
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->currentIndex(), shell::frmVantrel::Unzip);
    EXPECT_EQ(Find<QLineEdit>("txtUnzipFile")->text(), Q(dir / "pack.zip"));
    // The header and four members: the grid is filled without the view button.
    EXPECT_EQ(Grid("MSFlexGrid3")->Rows(), 5);
}

TEST_F(UnzipTabWindow, UpdateFromAFolderTreeAndFromASingleFile) {
    Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Update);
    WriteFile(dir / "d2/.hidden.txt", "hidden");
    Find<QLineEdit>("txtRepairZip")->setText(Q(dir / "pack.zip"));
    // The text behind the path is part of the field and asks for the subfolders.
    Find<QLineEdit>("txtUpdatePath")->setText(Q(dir / "d2/") + "   (Include sub directories)");
    Find<QLineEdit>("txtUpdateFilePattern")->setText("*.txt");
    ThroughSummary("cmdStartZipUpdate");
    EXPECT_EQ(summaryCaption, "Zip update summary information");
    EXPECT_EQ(Find<QLabel>("SSPanel22")->text(), "0. Normal end");
    // "-6 -S -R": the subfolder and the hidden file come along.
    const QStringList names = Column("MSFlexGrid4", 0);
    for (const char* name : {".hidden.txt", "deep/f.txt", "e.txt", "README"})
        EXPECT_TRUE(names.contains(name)) << name;

    Find<QLineEdit>("txtUpdatePath")->setText(Q(dir / "d1/b.doc"));
    Find<QLineEdit>("txtUpdateFilePattern")->setText("*.none");
    ThroughSummary("cmdStartZipUpdate");
    EXPECT_TRUE(Column("MSFlexGrid4", 0).contains("b.doc")) << "a single file goes whatever the pattern";
}

TEST_F(UnzipTabWindow, UpdateNamesTheEntriesItLeavesOut) {
    Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Update);
    // A named pipe whose name fits the pattern. Reading it would wait for a writer, so it has to
    // be left out and named, while the update still ends normally.
    ASSERT_EQ(::mkfifo((dir / "d2/deep/pipe.txt").c_str(), 0644), 0);
    Find<QLineEdit>("txtRepairZip")->setText(Q(dir / "pack.zip"));
    Find<QLineEdit>("txtUpdatePath")->setText(Q(dir / "d2/") + "   (Include sub directories)");
    Find<QLineEdit>("txtUpdateFilePattern")->setText("*.txt");
    ThroughSummary("cmdStartZipUpdate");
    EXPECT_EQ(Find<QLabel>("SSPanel22")->text(),
              "0. Normal end - Left out, not regular files: " + Q(dir / "d2/deep/pipe.txt"));
    EXPECT_TRUE(Column("MSFlexGrid4", 0).contains("deep/f.txt"));
}

TEST_F(UnzipTabWindow, FixAndForceFixOfATruncatedArchive) {
    // Random data hardly shrinks, so the archive is about 120,000 bytes. The cut at 90,000 lies
    // inside big2.bin and takes away the directory, which stands at the end.
    WriteFile(dir / "pack/big1.bin", RandomBytes(60000, 1));
    WriteFile(dir / "pack/big2.bin", RandomBytes(60000, 2));
    MakeArchive(dir / "big.zip", dir / "pack", {"big1.bin", "big2.bin"});
    WriteFile(dir / "big.zip", ReadFile(dir / "big.zip").substr(0, 90000));
    Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Update);
    Find<QLineEdit>("txtRepairZip")->setText(Q(dir / "big.zip"));

    // The plain fix depends on the directory at the end and so fails here; the forced one below
    // scans for the members and writes a new directory.
    ThroughSummary("cmdRepairFix");
    EXPECT_EQ(summaryCaption, "Fix zip archive");
    EXPECT_EQ(summaryLines.mid(0, 3), (QStringList{"Fix zip archive:", Q(dir / "big.zip"), " "}));
    EXPECT_EQ(summaryLines.last(), "archive.");
    EXPECT_EQ(Find<QLabel>("SSPanel22")->text(), "3. Error in zip file format");

    ThroughSummary("cmdRepairForceFix");
    EXPECT_EQ(summaryCaption, "Force fix zip archive");
    EXPECT_EQ(Find<QLabel>("SSPanel22")->text(), "0. Normal end");
    EXPECT_EQ(Column("MSFlexGrid4", 0), (QStringList{"big1.bin", "big2.bin"})) << "the grid shows the mended archive";
    EXPECT_GT(ReadFile(dir / "big.zip").size(), 90000u) << "the archive has its directory again";
}
