/*
 * Runs the context menu of the archive grid on real archives: opening, unzipping and deleting
 * single members, sorting by size, and the checks made on the archive field. The fixture builds an
 * archive with zip and lists it in the grid; a test then makes a cell current and triggers a menu
 * item, which opens a summary or error window during the call. The answer to that window has to be
 * registered beforehand. Results are read from the disk, the grid and the calls the recording
 * desktop kept.
 */
#include "archive_window.h"
#include "flex_grid.h"
#include "member_actions.h"
#include "qt_print.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

using namespace testing_support;

namespace {

class MemberMenu : public ArchiveWindow {
protected:
    void SetUp() override {
        ArchiveWindow::SetUp();
        QDir().mkpath(Q(dir / "pack"));
        WriteFile(dir / "pack/notes.txt", std::string(1000, 'n'));
        WriteFile(dir / "pack/small.txt", std::string(998, 's') + "x");
        WriteFile(dir / "pack/tiny.txt", "tiny");
        // -0 stores without compression, so the packed sizes are 1000, 999 and 4 bytes as well,
        // which the sorting test relies on.
        MakeArchive(dir / "pack.zip", dir / "pack", {"-0", "notes.txt", "small.txt", "tiny.txt"});
        Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Unzip);
        Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "pack.zip"));
        Find<QLineEdit>("txtUnzipPath")->setText(Q(dir / "target"));
        // No member matches this, so whatever a menu item extracts was picked by its cell and not
        // by the pattern.
        Find<QLineEdit>("txtUnzipFilePattern")->setText("*.doc");
        Find<QPushButton>("cmdViewUnzipFiles")->click();
        grid = Find<shell::FlexGrid>("MSFlexGrid3");
    }
    // Makes a member's cell current and chooses an item of the grid's menu.
    void Choose(int row, int col, const QString& item) {
        grid->setCurrentIndex(grid->model()->index(row - 1, col));
        // trigger() runs the item to its end before it returns; a text that no action carries
        // fails the test instead of passing unnoticed.
        for (QAction* a : Find<QMenu>("MSFlexGrid3Menu")->actions())
            if (a->text() == item) return a->trigger();
        ADD_FAILURE() << "no item " << item.toStdString();
    }
    int Row(const QString& name) {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 0) == name) return r;
        return -1;
    }
    // The files below a folder, as relative paths.
    QStringList Files(const std::string& folder) {
        QStringList files;
        QDirIterator it(Q(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(Q(folder)).relativeFilePath(it.next());
        files.sort();
        return files;
    }
    shell::FlexGrid* grid = nullptr;
};

}  // namespace

TEST(MemberPaths, OnlyInsideTheViewFolder) {
    EXPECT_EQ(archive::ViewPath("/s", "a.txt"), "/s/Temp/a.txt");
    EXPECT_EQ(archive::ViewPath("/s", "docs/a.txt"), "/s/Temp/docs/a.txt");
    // "docs/../../x" starts inside but climbs out on balance; each of these gives an empty path
    // instead of one outside Temp.
    for (const char* bad : {"../x", "docs/../../x", "/etc/passwd", "", ".."}) EXPECT_EQ(archive::ViewPath("/s", bad), "") << bad;
}

TEST_F(MemberMenu, OpenGoesThroughTheConfirmation) {
    shell->Association = "org.example.Editor.desktop";
    QStringList lines;
    OnNextModal([&](QWidget* summary) {
        auto* list = summary->findChild<QListWidget*>("lstSummary");
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        summary->findChild<QPushButton*>("cmdContinue")->click();
    });
    Choose(Row("notes.txt"), 0, "Open");
    EXPECT_EQ(lines, (QStringList{"Open file from zip archive:", Q(dir / "pack.zip"), " ", "File name to open:",
                                  "notes.txt", " ", "Open file with:", "org.example.Editor.desktop"}));
    EXPECT_EQ(shell->Calls, QStringList{"open " + Q(dir / "start/Temp/notes.txt")});
    EXPECT_EQ(ReadFile(dir / "start/Temp/notes.txt"), std::string(1000, 'n'));

    // A size cell names no member: the extraction fails with a beep.
    shell->Calls.clear();
    Choose(1, 1, "Open");
    EXPECT_TRUE(shell->Calls.contains("beep"));
    EXPECT_FALSE(shell->Calls.join(' ').contains("open")) << "nothing is opened";
}

TEST_F(MemberMenu, UnzipOneMemberKeepsThePattern) {
    ThroughSummary("cmdStartUnzip");   // nothing matches *.doc yet
    summaryLines.clear();
    OnNextModal([](QWidget* summary) { summary->findChild<QPushButton*>("cmdContinue")->click(); });
    Choose(Row("tiny.txt"), 0, "Unzip");
    EXPECT_EQ(ReadFile(dir / "target/tiny.txt"), "tiny");
    EXPECT_FALSE(QFile::exists(Q(dir / "target/notes.txt")));
    EXPECT_EQ(Find<QLineEdit>("txtUnzipFilePattern")->text(), "*.doc");
}

TEST_F(MemberMenu, SortingBySizeAndDeletingEveryMember) {
    emit grid->horizontalHeader()->sectionClicked(1);
    // Descending first, and numerically: as text "999" would come before "1,000".
    EXPECT_EQ(grid->TextMatrix(1, 0), "notes.txt");
    EXPECT_EQ(grid->TextMatrix(2, 0), "small.txt");
    EXPECT_EQ(grid->TextMatrix(3, 0), "tiny.txt");
    for (const char* name : {"notes.txt", "small.txt", "tiny.txt"}) {
        // An answer serves one window, and every deletion opens its own; the row is looked up anew
        // because the rows move up.
        OnNextModal([](QWidget* summary) { summary->findChild<QPushButton*>("cmdContinue")->click(); });
        Choose(Row(name), 0, "Delete");
    }
    EXPECT_EQ(grid->Rows(), 1) << "the last member deleted: the archive lists empty";
    EXPECT_EQ(Find<QLabel>("MSFlexGrid3Files")->text(), "0");
}

TEST_F(MemberMenu, OddMemberNamesAreUnzippedOpenedAndDeletedAsThemselves) {
    // Names zip and unzip would read as options or patterns, beside the ordinary
    // names a pattern would take instead.
    WriteFile(dir / "victim.zip", "precious");
    // Read as options, unzip's -d would redirect the extraction and zip's -O would write to
    // victim.zip, whose content is checked in each round.
    const QStringList odd{"-dplace/inner", "-O" + Q(dir / "victim.zip"), "--help", "*", "[n]otes.txt", "x?y.txt",
                          "Report [final].txt", "a[1].txt"};
    // What the patterns would hit by mistake: [n]otes.txt matches notes.txt, a[1].txt matches
    // a1.txt and x?y.txt matches xay.txt.
    const QStringList plain{"notes.txt", "a1.txt", "xay.txt"};
    // -nw turns wildcards off and -- ends the options, so zip stores the names below as they
    // stand.
    std::vector<std::string> zip{"-nw", "--"};
    for (const QString& name : odd + plain) {
        // Two of the names contain slashes and so need folders of their own below odd.
        QDir(Q(dir / "odd")).mkpath(QFileInfo(name).path());
        WriteFile(dir / ("odd/" + name.toStdString()), "content of " + name.toStdString());
        zip.push_back(name.toStdString());
    }
    MakeArchive(dir / "odd.zip", dir / "odd", zip);
    Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "odd.zip"));
    Find<QPushButton>("cmdViewUnzipFiles")->click();
    QStringList left = odd + plain;
    left.sort();
    int round = 0;
    for (const QString& name : odd) {
        // A fresh folder for each round, so Files() sees just what this round extracted; a `*`
        // taken as a pattern would fill it with the other members.
        const std::string target = dir / ("target" + std::to_string(++round));
        Find<QLineEdit>("txtUnzipPath")->setText(Q(target));
        AnswerNextModal("Continue");
        Choose(Row(name), 0, "Unzip");
        EXPECT_EQ(Files(target), QStringList{name}) << "unzip of " << name.toStdString();

        QDir(Q(dir / "start/Temp")).removeRecursively();
        shell->Calls.clear();
        AnswerNextModal("Continue");
        Choose(Row(name), 0, "Open");
        EXPECT_EQ(shell->Calls, QStringList{"open " + Q(dir / "start/Temp/") + name}) << name.toStdString();
        EXPECT_EQ(Files(dir / "start/Temp"), QStringList{name}) << "open of " << name.toStdString();

        AnswerNextModal("Continue");
        Choose(Row(name), 0, "Delete");
        // Both sides stay sorted, removal included, so a member deleted by mistake or one left
        // behind shows as a difference.
        left.removeOne(name);
        EXPECT_EQ(Members(dir / "odd.zip"), left) << "delete of " << name.toStdString();
        EXPECT_EQ(ReadFile(dir / "victim.zip"), "precious");
    }
}

TEST_F(MemberMenu, ChecksOfTheArchiveField) {
    QString message;
    auto expectError = [&] {
        OnNextModal([&](QWidget* error) {
            message = error->findChild<QLabel*>("lblMessage")->text();
            error->findChild<QPushButton*>("cmdExit")->click();
        });
    };
    Find<QLineEdit>("txtUnzipFile")->setText("");
    expectError();
    // The grid still lists pack.zip: the checks go by the field and not by the rows shown.
    Choose(1, 0, "Notepad");
    EXPECT_EQ(message, "Please select the zip archive to view");
    // pack.rar doesn't exist either, so this message shows that the extension is checked before
    // the file is looked for.
    Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "pack.rar"));
    expectError();
    Choose(1, 0, "Delete");
    EXPECT_EQ(message, "Zip file name must have a file extension of '.Zip'.");
    Find<QLineEdit>("txtUnzipFile")->setText(Q(dir / "gone.zip"));
    expectError();
    Choose(1, 0, "OpenWith");
    EXPECT_EQ(message, "Can not find zip file.");
}
