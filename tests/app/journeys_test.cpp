// A user's day with the whole program: the real main window and its real windows,
// driven through object names, captions and button texts; every step is checked on
// disk. Only the desktop (file manager, browser) is recorded instead of started.
#include "crc_text.h"
#include "disk_windows.h"
#include "file_panel.h"
#include "flex_grid.h"
#include "vantrel_main_window.h"
#include "main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <map>

using namespace testing_support;
using Tab = shell::frmVantrel::Tab;

namespace {

// One computer: its own settings, its own start folder, and the folder standing for
// its USB port ("stick/", a removable drive) when it has one.
class Computer {
public:
    // The settings and the start folder are put in place before the window opens, as it reads them
    // while starting. The destructor goes the other way round, so the window can still store its
    // settings in this computer's own folder.
    Computer(const TempDir& dir, const std::string& name) : root_(dir / name) {
        own_ = std::make_unique<OwnConfigAndFolder>(Q(root_ + "/config"), Q(root_ + "/start"));
        window_ = OpenMainWindow().Window;
    }
    ~Computer() {
        window_.reset();
        own_.reset();
    }
    shell::frmVantrel& Window() { return *window_; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }

    template <typename T>
    T* Find(const char* name) {
        return FindChild<T>(window_.get(), name);
    }
    void Show(Tab tab) { Find<QTabWidget>("SSTab1")->setCurrentIndex(tab); }
    void Type(const char* field, const QString& text) { Find<QLineEdit>(field)->setText(text); }
    QString Text(const char* field) { return Find<QLineEdit>(field)->text(); }
    QString Status() { return Find<QLabel>("Lab11")->text(); }
    void Click(const char* button) { Find<QPushButton>(button)->click(); }
    // Clicks the entry with the mouse instead of selecting it in code, so the panel reacts as it
    // does for a user. Exactly one match is required; a failed ASSERT leaves only this helper and
    // the test itself runs on.
    void ClickEntry(const char* list, const QString& name) {
        auto* files = Find<QListWidget>(list);
        const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found[0]).center());
    }
    // A removable drive appears, as the start-up scan would have found it.
    void PlugInStick(const std::string& stick) {
        // Adding the drive to the shared table is not enough: each tab page fills its lists from
        // the table when DrivesKnown() is called, so every page is told. The kind '2' is what
        // makes later splits and merges ask for each disk.
        window_->Context().DriveTable.push_back({Q(stick + "/"), '2'});
        for (int tab = 0; tab < shell::frmVantrel::TabCount; ++tab) window_->Page(Tab(tab))->DrivesKnown();
    }
    // Picks a drive in a panel's drive list.
    void ChooseDrive(const char* list, const QString& root) {
        auto* drives = Find<QComboBox>(list);
        const int index = drives->findText(root);
        ASSERT_GE(index, 0) << root.toStdString();
        drives->setCurrentIndex(index);
        // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), so the
        // signal is sent by hand to let the panel follow the choice.
        emit drives->activated(index);
    }
    // Selects `file` on the Split tab for pieces of `size` bytes into `target`, chosen
    // in the folder window.
    void ChooseSplit(const std::string& file, const QString& size, const std::string& target) {
        Show(Tab::Split);
        // The panel opened on the home folder; the user goes to the file's own.
        auto* panel = qobject_cast<shell::FilePanel*>(Find<QListWidget>("File1")->parentWidget());
        ASSERT_TRUE(panel->SetFolder(QFileInfo(Q(file)).path()));
        Click("cmdFileRefresh");
        const QString name = QFileInfo(Q(file)).fileName();
        ClickEntry("File1", name);
        // The size counts the whole piece with its 512 byte header, so "3000" leaves 2488 bytes
        // for the file's data.
        Type("txtSegSize", size);
        Click("cmdRefresh");
        // While SSCheck1 is ticked the pieces are written beside the source file, which is what
        // the search journey uses. It must be off here for the chosen target to count.
        if (Find<QCheckBox>("SSCheck1")->isChecked()) Find<QCheckBox>("SSCheck1")->click();
        // The answer is registered before the click, since the click opens a modal window and does
        // not return until that window is closed. All helpers that open a window keep this order.
        OnNextModal([&](QWidget* chooser) {
            EXPECT_EQ(chooser->windowTitle(), "Please select the split to directory");
            ChooseInFileWindow(chooser, Q(target));
        });
        Click("cmdBrowse");
        EXPECT_EQ(Text("txtPath"), Q(target + "/"));
        ClickEntry("File1", name);
    }
    // The Merge tab's target folder, made and chosen in the folder window.
    void ChooseMergeTarget(const std::string& folder) {
        if (Find<QCheckBox>("SSCheck1Merge")->isChecked()) Find<QCheckBox>("SSCheck1Merge")->click();
        // The folder is made before the chooser opens, so there is something to pick.
        QDir().mkpath(Q(folder));
        OnNextModal([&](QWidget* chooser) { ChooseInFileWindow(chooser, Q(folder)); });
        Click("cmdBrowseMerge");
    }
    // The Compare tab's original file, chosen in the file window.
    void ChooseOriginalToCompare(const std::string& file) {
        Show(Tab::Compare);
        OnNextModal([&](QWidget* chooser) {
            EXPECT_EQ(chooser->windowTitle(), "Vantrel - Browse for the original file to compare.");
            ChooseInFileWindow(chooser, Q(file));
        });
        Click("cmdBrowseCompare");
    }
    // The rows of the Verify window of the Merge tab's piece, cells joined by "|".
    QStringList VerifyRows() {
        // The rows are copied while the window is open, before "Exit" closes it. Row 0 of the grid
        // is the heading and is left out. What remains is one row per piece checked and a closing
        // line with the result, so a set of four pieces gives five rows.
        QStringList rows;
        OnNextModal([&](QWidget* verify) {
            EXPECT_EQ(verify->windowTitle(), "Merge verify");
            auto* grid = verify->findChild<shell::FlexGrid*>("grdVerify");
            for (int r = 1; r < grid->Rows(); ++r) rows << grid->RowCells(r).join('|');
            Press(verify, "Exit");
        });
        Click("cmdVerify");
        return rows;
    }
    // Prints the current tab's report; the text of the PDF written.
    QString PrintToPdf(Tab tab, const TempDir& dir) {
        Show(tab);
        Click("cmdPrint");
        const QString prefix = "Print request completed. ";
        // EXPECT is used and not ASSERT, which cannot be used in a function that returns a value.
        // The path of the PDF is read from the status line after the fixed prefix, so a changed
        // message also breaks finding the file.
        EXPECT_TRUE(Status().startsWith(prefix)) << Status().toStdString();
        const QString pdf = Status().mid(prefix.size());
        EXPECT_TRUE(pdf.startsWith(Q(Path("start/Reports/")))) << pdf.toStdString();
        // The text file is overwritten by each call, so only the returned string keeps an earlier
        // report.
        EXPECT_EQ(RunProgram({"pdftotext", "-layout", pdf.toStdString(), dir / "report.txt"}), 0);
        return Q(ReadFile(dir / "report.txt"));
    }

private:
    std::string root_;
    std::unique_ptr<OwnConfigAndFolder> own_;
    std::unique_ptr<shell::frmVantrel> window_;
};

// Moves what the stick holds to another folder: the stick is taken out and put away.
void TakeOut(const std::string& stick, const std::string& shelf) {
    // Moves the files, so the port is empty afterwards, like a drive without a stick. Only plain
    // files are moved; subfolders would stay behind.
    QDir().mkpath(Q(shelf));
    for (const QString& name : QDir(Q(stick)).entryList(QDir::Files))
        ASSERT_TRUE(QFile::rename(Q(stick + "/") + name, Q(shelf + "/") + name));
}
// Puts a stick from the shelf back into the port.
void PutIn(const std::string& shelf, const std::string& stick) {
    // The port is emptied first, because QFile::copy does not overwrite and the old stick's files
    // must not remain. The files are copied and not moved, so the shelf keeps its stick and the
    // same one can be put in several times, as the merge and the comparison need.
    for (const QString& old : QDir(Q(stick)).entryList(QDir::Files)) QFile::remove(Q(stick + "/") + old);
    for (const QString& name : QDir(Q(shelf)).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(Q(shelf + "/") + name, Q(stick + "/") + name));
}

QString Caption(QWidget* window, const char* label) { return window->findChild<QLabel*>(label)->text(); }

// Picks an item of the pop-up menu that is open.
void ChooseFromPopup(const QString& item) {
    // Works on the menu that is open at this moment, so it must follow directly after the click
    // that opened it. The menu is closed before the action runs, and the first item with this text
    // ends the search.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu open";
    for (QAction* a : menu->actions())
        if (a->text() == item) {
            menu->hide();
            return a->trigger();
        }
    ADD_FAILURE() << "no item " << item.toStdString();
}

// Presses "Continue" in the summary window the archive operations open first.
void Continue(QWidget* summary) {
    // Takes just the window, so the function itself can be passed to OnNextModal.
    EXPECT_NE(summary->findChild<QListWidget*>("lstSummary"), nullptr) << summary->windowTitle().toStdString();
    Press(summary, "Continue");
}

// Waits until a search has finished.
void WaitForSearch(Computer& pc) {
    // The start button is disabled while a search runs and enabled again at its end. The first 50
    // ms are waited out in any case, so a search that has not yet disabled the button is not taken
    // for a finished one. After 20 seconds the wait gives up without a failure; the caller's check
    // of the results has to notice.
    auto* start = pc.Find<QPushButton>("cmdFindFiles");
    QElapsedTimer waited;
    waited.start();
    do QApplication::processEvents();
    while ((!start->isEnabled() || waited.elapsed() < 50) && waited.elapsed() < 20000);
}

// Points TMPDIR, and so the archive control's own work folder, at a test's folder.
class TempFolderFor {
public:
    // Remembers whether the variable was set at all as well as its value, since an unset TMPDIR
    // must be unset again and not left as an empty one. Both are read before the new value is
    // written. Create it before the Computer, so that it is still in force when the window closes.
    explicit TempFolderFor(const std::string& folder) : had_(qEnvironmentVariableIsSet("TMPDIR")), old_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QByteArray::fromStdString(folder));
    }
    ~TempFolderFor() {
        if (had_) qputenv("TMPDIR", old_);
        else qunsetenv("TMPDIR");
    }

private:
    bool had_;
    QByteArray old_;
};

class Journeys : public ::testing::Test {
protected:
    // Belongs to the fixture and so outlives each Computer, which is a local variable of the test
    // body and still writes its settings here when it is destroyed.
    TempDir dir;
};

}  // namespace

// Split onto two USB sticks at home, verify, join at work, compare with the original.
TEST_F(Journeys, SplitOntoTwoSticksVerifyMergeAndCompareElsewhere) {
    // The data is 4392 bytes. A piece of 3000 bytes holds 2488 of them, so the second piece gets
    // the remaining 1904 and is 2416 bytes long with its header.
    const std::string data = RandomBytes(3 * 488 * 3, 21);   // two pieces of 3,000 bytes at most
    const std::string stick = dir / "port";
    QDir().mkpath(Q(stick));
    QString crc;
    {
        // The inner block ends the home computer before the work computer is made: the two share
        // only the stick and the shelf folders, not a window or settings.
        Computer home(dir, "home");
        QDir().mkpath(Q(home.Path("start/Zip")));
        WriteFile(home.Path("start/Zip/holiday.mkv"), data);
        home.PlugInStick(stick);
        // Taken from the source before anything is split; the comparison at the end of the journey
        // must show this same value.
        crc = platform::GetCrc32Text(Q(home.Path("start/Zip/holiday.mkv")));
        // The target: the stick, chosen in the folder window.
        home.ChooseSplit(home.Path("start/Zip/holiday.mkv"), "3000", stick);
        EXPECT_EQ(home.Find<QLabel>("Lab0")->text(), "2");

        QStringList prompts;
        // When this prompt appears, piece 1 has been written and lies in the port. Moving it to
        // the shelf now plays the swap of sticks, and piece 2 then goes onto an empty one.
        std::function<void(QWidget*)> second = [&](QWidget* prompt) {
            prompts << Caption(prompt, "lblPrompt");
            TakeOut(stick, dir / "shelf/first");
            Press(prompt, "Start");
        };
        OnNextModal([&](QWidget* prompt) {
            EXPECT_EQ(prompt->windowTitle(), "Split file");
            prompts << Caption(prompt, "lblPrompt");
            // Armed before "Start" is pressed, because that press leads to the second prompt;
            // registered afterwards, it would come too late.
            OnNextModal(second);
            Press(prompt, "Start");
        });
        home.Click("cmdSplit");
        EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 2", "Insert diskette 2 of 2"}));
        EXPECT_EQ(home.Status(), "Split completed.");
        TakeOut(stick, dir / "shelf/second");
        EXPECT_TRUE(QFile::exists(Q(dir / "shelf/first/holiday.001")));
        EXPECT_TRUE(QFile::exists(Q(dir / "shelf/second/holiday.002")));
        // The two files together are 4392 + 2 * 512 = 5416 bytes, which shows that no data byte is
        // lost or stored twice.
        EXPECT_EQ(QFileInfo(Q(dir / "shelf/first/holiday.001")).size() + QFileInfo(Q(dir / "shelf/second/holiday.002")).size(),
                  qint64(data.size()) + 2 * 512) << "each piece carries its header";
    }

    Computer work(dir, "work");
    work.PlugInStick(stick);
    PutIn(dir / "shelf/first", stick);
    work.Show(Tab::Merge);
    // The first stick is already in the port when its drive is chosen, so that the panel finds
    // "holiday.001" to click.
    work.ChooseDrive("Drive2", Q(stick + "/"));
    work.ClickEntry("File2", "holiday.001");
    EXPECT_EQ(work.Text("txtFileNameMerge"), "holiday.mkv");
    EXPECT_EQ(work.Find<QLabel>("Lab6")->text(), "2");

    // Verify: the first piece is read, the second is on the other stick.
    const QStringList rows = work.VerifyRows();
    // Only the last row is checked: a piece that lies on the other stick must not count as an
    // error.
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.last().startsWith("No Error(s)")) << rows.join('\n').toStdString();

    // Join onto the work computer's disk, the sticks inserted in turn.
    work.ChooseMergeTarget(work.Path("joined"));
    QStringList prompts;
    // One swap of sticks: the right one goes in, "Refresh" makes the window read the port again,
    // and "Start" goes on. The answer to the following prompt is armed before "Start"; an empty
    // function means that no further prompt is expected.
    auto mergeStep = [&](QWidget* prompt, const std::string& shelf, std::function<void(QWidget*)> next) {
        EXPECT_EQ(prompt->windowTitle(), "Merge file(s)");
        prompts << Caption(prompt, "lblPrompt");
        PutIn(shelf, stick);
        Press(prompt, "Refresh");
        if (next) OnNextModal(next);
        Press(prompt, "Start");
    };
    std::function<void(QWidget*)> secondDisk = [&](QWidget* p) { mergeStep(p, dir / "shelf/second", {}); };
    OnNextModal([&](QWidget* p) { mergeStep(p, dir / "shelf/first", secondDisk); });
    work.Click("cmdMerge");
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 2", "Insert diskette 2 of 2"}));
    EXPECT_EQ(work.Status(), "Merge completed.");
    // Wrapped in EXPECT_TRUE so that a difference does not print thousands of binary bytes.
    EXPECT_TRUE(ReadFile(work.Path("joined/holiday.mkv")) == data);
    const QString summary = work.PrintToPdf(Tab::Merge, dir);
    EXPECT_TRUE(summary.contains("holiday.mkv") && summary.contains(Q(work.Path("joined/")))) << summary.toStdString();

    // Compare the joined file with the pieces once more, as the user's proof.
    PutIn(dir / "shelf/first", stick);
    work.ChooseOriginalToCompare(work.Path("joined/holiday.mkv"));
    EXPECT_EQ(work.Text("txtCompareMergeFiles"), Q(stick + "/holiday.001")) << "handed over by the Merge tab";
    prompts.clear();
    // The comparison rebuilds the file from its pieces and asks for the sticks through the same
    // "Merge file(s)" windows, so the steps of the merge are used again. The first stick is put in
    // once more because the merge ended with the second.
    OnNextModal([&](QWidget* p) { mergeStep(p, dir / "shelf/first", secondDisk); });
    work.Click("cmdCompare");
    EXPECT_EQ(work.Text("txtCompareResults"), "CRC32 values are equal: " + crc);
    EXPECT_FALSE(QFile::exists(Q(work.Path("start/Temp/Vantrel.Tmp")))) << "the rebuilt copy is removed";

    // Reports of the three tabs.
    EXPECT_TRUE(work.PrintToPdf(Tab::Compare, dir).contains(crc));
}

// Split onto one USB stick that holds the whole set beside the user's own file, then
// verify, join and compare from that stick, never swapping it.
TEST_F(Journeys, SplitOntoOneStickHoldingTheWholeSetThenMergeAndCompareFromIt) {
    // This makes 8164 bytes: three pieces with 2488 bytes each and a fourth with the last 700.
    const std::string data = RandomBytes(3 * 2488 + 700, 22);   // four pieces of 3,000 bytes at most
    const std::string stick = dir / "port";
    QDir().mkpath(Q(stick));
    WriteFile(stick + "/Holiday notes.txt", "the user's own file");
    Computer pc(dir, "pc");
    QDir().mkpath(Q(pc.Path("start/Zip")));
    WriteFile(pc.Path("start/Zip/holiday.mkv"), data);
    const QString crc = platform::GetCrc32Text(Q(pc.Path("start/Zip/holiday.mkv")));
    pc.PlugInStick(stick);
    pc.ChooseSplit(pc.Path("start/Zip/holiday.mkv"), "3000", stick);
    EXPECT_EQ(pc.Find<QLabel>("Lab0")->text(), "4");
    // The callback runs in each disk window before it is started and returns one line of text, so
    // the list also shows how many windows there were and in which order they came.
    const QStringList written = StartInEachDiskWindow([&] { pc.Click("cmdSplit"); }, [](QWidget* w) {
        return w->windowTitle() + " | " + Caption(w, "lblPrompt") + " | " + Caption(w, "lblFiles");
    });
    QStringList expected;
    // The number of files equals the number of the piece asked for: at window 3 the stick holds
    // pieces 1 and 2 and the user's notes, which makes three.
    for (int i = 1; i <= 4; ++i)
        expected << QString("Split file | Insert diskette %1 of 4 | # files on diskette:   %1").arg(i);
    EXPECT_EQ(written, expected) << "one window per piece, the earlier pieces and the user's file listed";
    EXPECT_EQ(pc.Status(), "Split completed.");
    EXPECT_EQ(pc.Text("txtCRC32"), crc) << "the CRC32 box stays filled";

    pc.Show(Tab::Merge);
    pc.ChooseDrive("Drive2", Q(stick + "/"));
    pc.ClickEntry("File2", "holiday.001");
    EXPECT_EQ(pc.Text("txtFileNameMerge"), "holiday.mkv");
    EXPECT_EQ(pc.Find<QLabel>("Lab6")->text(), "4");
    const QStringList rows = pc.VerifyRows();
    // Four pieces and the closing line. Piece i stands at rows[i - 1], as the heading has been
    // left out already.
    ASSERT_EQ(rows.size(), 5) << rows.join('\n').toStdString();
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE(rows[i - 1].startsWith(QString("holiday.00%1|%1 of 4|holiday.mkv|").arg(i))) << rows[i - 1].toStdString();
    EXPECT_TRUE(rows.last().startsWith("No Error(s)")) << "every piece read from the stick";

    // Shows that the window has picked the right piece by itself, since the test selects nothing.
    // With no current entry the text stays empty, so the comparison fails instead of the test
    // crashing.
    auto picked = [](QWidget* w) {
        auto* entry = w->findChild<QListWidget*>("lstFiles")->currentItem();
        return w->windowTitle() + " | " + Caption(w, "lblPrompt") + " | " + (entry ? entry->text() : QString()) + " | " +
               Caption(w, "lblPosition");
    };
    // Filled once and used for the merge and the comparison, which must open the same windows in
    // the same order.
    expected.clear();
    for (int i = 1; i <= 4; ++i)
        expected << QString("Merge file(s) | Insert diskette %1 of 4 | holiday.00%1 | %1 of 4").arg(i);
    pc.ChooseMergeTarget(pc.Path("joined"));
    EXPECT_EQ(StartInEachDiskWindow([&] { pc.Click("cmdMerge"); }, picked), expected);
    EXPECT_EQ(pc.Status(), "Merge completed.");
    EXPECT_TRUE(ReadFile(pc.Path("joined/holiday.mkv")) == data) << "byte for byte the file split";

    pc.ChooseOriginalToCompare(pc.Path("joined/holiday.mkv"));
    EXPECT_EQ(pc.Text("txtCompareMergeFiles"), Q(stick + "/holiday.001")) << "handed over by the Merge tab";
    EXPECT_EQ(StartInEachDiskWindow([&] { pc.Click("cmdCompare"); }, picked), expected);
    EXPECT_EQ(pc.Text("txtCompareResults"), "CRC32 values are equal: " + crc);
    // The exact list shows that neither the merge nor the comparison left a file on the stick or
    // removed one.
    EXPECT_EQ(QDir(Q(stick)).entryList(QDir::Files),
              (QStringList{"Holiday notes.txt", "holiday.001", "holiday.002", "holiday.003", "holiday.004"}));
    EXPECT_EQ(ReadFile(stick + "/Holiday notes.txt"), "the user's own file");
}

// Zip a folder tree, list the archive, extract it elsewhere, delete one member.
TEST_F(Journeys, ZipAFolderListExtractAndDeleteAMember) {
    // Declared before the Computer, so the archive work of the whole journey happens inside the
    // test's folder and TMPDIR is put back only after the window is gone.
    TempFolderFor archiveControl(dir.Path());
    const std::string docs = dir / "docs";
    const std::map<std::string, std::string> files{
        {"letter.txt", "Dear reader,\n" + std::string(3000, 'a')},
        {"photos/beach.jpg", RandomBytes(4000, 5)},
        {"photos/2026/snow.jpg", RandomBytes(2500, 6)},
    };
    for (const auto& [name, content] : files) {
        QDir().mkpath(QFileInfo(Q(docs + "/" + name)).path());
        WriteFile(docs + "/" + name, content);
    }
    Computer pc(dir, "pc");
    pc.Show(Tab::Zip);
    // History files for zip runs, switched on in the options window.
    OnNextModal([](QWidget* options) {
        EXPECT_EQ(options->windowTitle(), "Options");
        // Clicked only when it is off, as a click on a ticked box would switch the history off.
        // The notes window of the zip run below depends on this setting.
        for (QCheckBox* box : options->findChildren<QCheckBox*>())
            if (box->text() == "Zip" && !box->isChecked()) box->click();
        Press(options, "Apply");
    });
    pc.Click("cmdBrowseZipOptions");
    OnNextModal([&](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "Please select the (Include sub directories) to zip");
        ChooseInFileWindow(chooser, Q(docs));
    });
    pc.Click("cmdBrowseZipFolder");
    ASSERT_EQ(pc.Find<QListWidget>("lstFilesZipFolder")->count(), 1);
    pc.Type("txtZipFilePattern", "*.*");
    // The test does not make this folder; the zip run has to create it.
    pc.Type("txtZipPath", Q(dir / "archives"));
    pc.Type("txtZipName", "docs.zip");
    // Two windows follow each other here, the summary and then the notes for the history file. The
    // answer to the notes is armed inside the answer to the summary, before "Continue" lets the
    // run go on.
    OnNextModal([](QWidget* summary) {
        OnNextModal([](QWidget* notes) {
            EXPECT_TRUE(notes->windowTitle().startsWith("Optional notes for history file "));
            notes->findChild<QPlainTextEdit*>()->setPlainText("Tax papers 2026");
            Press(notes, "OK");
        });
        Continue(summary);
    });
    pc.Click("cmdStartZip");
    const std::string archive = dir / "archives/docs.zip";
    ASSERT_TRUE(QFile::exists(Q(archive))) << pc.Status().toStdString();
    EXPECT_EQ(RunProgram({"unzip", "-tq", archive}), 0) << "zip's own test passes";

    // Hand the archive to the Unzip tab and list it.
    pc.Click("cmdzipSelect");
    ChooseFromPopup("Select file for unzip");
    EXPECT_EQ(pc.Find<QTabWidget>("SSTab1")->currentIndex(), Tab::Unzip);
    EXPECT_EQ(pc.Text("txtUnzipFile"), Q(archive));
    pc.Type("txtUnzipFilePattern", "*.*");
    pc.Click("cmdViewUnzipFiles");
    auto* grid = pc.Find<shell::FlexGrid>("MSFlexGrid3");
    QStringList listed;
    for (int r = 1; r < grid->Rows(); ++r) listed << grid->TextMatrix(r, 0);
    listed.sort();
    QStringList expected;
    // Only the file names are compared, without their folders, so the check does not depend on how
    // the archive stores the leading path.
    for (const auto& entry : files) expected << QFileInfo(Q(entry.first)).fileName();
    expected.sort();
    QStringList listedNames;
    for (const QString& member : listed) listedNames << QFileInfo(member).fileName();
    listedNames.sort();
    EXPECT_EQ(listedNames, expected);

    // Extract into a new folder: the same bytes come back.
    pc.Type("txtUnzipPath", Q(dir / "restored"));
    OnNextModal(Continue);
    pc.Click("cmdStartUnzip");
    QDirIterator found(Q(dir / "restored"), QDir::Files, QDirIterator::Subdirectories);
    int restored = 0;
    while (found.hasNext()) {
        const QString path = found.next();
        const std::string name = QDir(Q(dir / "restored")).relativeFilePath(path).toStdString();
        bool matched = false;
        // Matched by the end of the path, since the archive may put a folder in front:
        // "docs/photos/beach.jpg" would still match "photos/beach.jpg". A file with other bytes,
        // or one that fits no original, leaves matched at false.
        for (const auto& [original, content] : files)
            if (name.ends_with(original)) matched = ReadFile(path.toStdString()) == content;
        EXPECT_TRUE(matched) << name;
        ++restored;
    }
    // Guards against an empty or partly filled folder, for which the loop alone would report
    // nothing.
    EXPECT_EQ(restored, 3);

    // Delete the letter from the archive through the grid's menu.
    int row = -1;
    for (int r = 1; r < grid->Rows(); ++r)
        if (grid->TextMatrix(r, 0).endsWith("letter.txt")) row = r;
    ASSERT_GT(row, 0);
    // The grid counts its heading as row 0 but the model does not, so grid row 1 is model row 0.
    // Without the "- 1" the wrong member would be deleted.
    grid->setCurrentIndex(grid->model()->index(row - 1, 0));
    OnNextModal(Continue);
    for (QAction* a : pc.Find<QMenu>("MSFlexGrid3Menu")->actions())
        if (a->text() == "Delete") a->trigger();
    // Lists the member names with a separate program, so the result does not rest on the grid
    // alone. The shell is needed for the redirection into the file.
    ASSERT_EQ(RunProgram({"sh", "-c", "unzip -Z1 '" + archive + "' > '" + (dir / "names.txt") + "'"}), 0);
    const QString names = Q(ReadFile(dir / "names.txt"));
    EXPECT_FALSE(names.contains("letter.txt"));
    EXPECT_TRUE(names.contains("beach.jpg"));
    // Three rows are the heading and the two photos.
    EXPECT_EQ(grid->Rows(), 3) << "the grid lists the two members left";

    EXPECT_TRUE(pc.PrintToPdf(Tab::Unzip, dir).contains("docs.zip"));
    EXPECT_TRUE(pc.PrintToPdf(Tab::Zip, dir).contains("docs.zip"));
    pc.Show(Tab::Logs);
    // The history is loaded before printing, so that the report of the Logs tab has the zip run to
    // show.
    pc.Click("cmdLoadHistory");
    const QString logs = pc.PrintToPdf(Tab::Logs, dir);
    EXPECT_TRUE(logs.contains("docs.zip")) << logs.toStdString();
    pc.Show(Tab::Zip);
    pc.Click("cmdzipSelect");
    // Hands the archive to the Update tab, which has had no file in this journey so far and would
    // have nothing to print.
    ChooseFromPopup("Select file for zip update");
    EXPECT_TRUE(pc.PrintToPdf(Tab::Update, dir).contains("docs.zip"));
}

// Find a file by its name pattern and split what was found.
TEST_F(Journeys, SearchByPatternAndSplitTheFileFound) {
    const std::string disk = dir / "disk";
    QDir().mkpath(Q(disk + "/isos"));
    const std::string image = RandomBytes(5000, 9);
    WriteFile(disk + "/isos/install.iso", image);
    WriteFile(disk + "/notes.txt", "not an image");
    Computer pc(dir, "pc");
    // The whole table is replaced, not added to, so the search sees the test's folder as the only
    // drive and never walks the real disks.
    pc.Window().Context().DriveTable = {{Q(disk + "/"), '3'}};
    pc.Window().Page(Tab::Search)->DrivesKnown();
    pc.Show(Tab::Search);
    // Sets these boxes to a known state, so that the result does not depend on which of them are
    // ticked at the start.
    for (const char* box : {"SSOption5", "SSOption6", "SSOption7", "SSOption9", "SSOption66"})
        pc.Find<QCheckBox>(box)->setChecked(false);
    pc.Find<QCheckBox>("SSOption8")->setChecked(true);
    pc.Type("txtFindFP", "*.iso");
    pc.Click("cmdFindFiles");
    WaitForSearch(pc);
    auto* grid = pc.Find<shell::FlexGrid>("MSFlexGrid1");
    // The heading and one hit: "notes.txt" lies on the same drive but does not fit "*.iso".
    ASSERT_EQ(grid->Rows(), 2) << "one file found";
    EXPECT_EQ(grid->TextMatrix(1, 0), Q(disk + "/isos/install.iso"));
    EXPECT_TRUE(pc.PrintToPdf(Tab::Search, dir).contains("install.iso"));

    pc.Show(Tab::Search);
    const QModelIndex cell = grid->model()->index(0, 0);
    grid->setCurrentIndex(cell);
    // Setting the current index only moves the cursor of the grid, so the click is reported by
    // hand. Model row 0 is the first hit, grid row 1.
    emit grid->clicked(cell);
    auto* menu = pc.Find<QMenu>("mnuResults");
    // The caption is compared letter for letter. If it changes, no action is triggered and the
    // check of the current tab fails.
    for (QAction* a : menu->actions())
        if (a->text() == "Select for split opertion") a->trigger();
    menu->hide();
    EXPECT_EQ(pc.Find<QTabWidget>("SSTab1")->currentIndex(), Tab::Split);
    EXPECT_EQ(pc.Text("txtName").toLower(), "install.iso");

    // Ticked this time, so the pieces land beside the image in "isos", where the loop below reads
    // them.
    if (!pc.Find<QCheckBox>("SSCheck1")->isChecked()) pc.Find<QCheckBox>("SSCheck1")->click();
    pc.Type("txtSegSize", "2000");
    pc.Click("cmdRefresh");
    // A piece of 2000 bytes holds 1488 of the file. Three take 4464 of the 5000 bytes, and the
    // fourth gets the last 536.
    EXPECT_EQ(pc.Find<QLabel>("Lab0")->text(), "4") << "1,488 bytes of the file in each piece";
    pc.Click("cmdSplit");
    EXPECT_EQ(pc.Status(), "Split completed.");
    std::string joined;
    for (const char* piece : {"install.001", "install.002", "install.003", "install.004"}) {
        const std::string bytes = ReadFile(disk + "/isos/" + piece);
        // This has to stop the test, because substr(512) throws when the string is shorter than
        // that.
        ASSERT_GT(bytes.size(), 512u) << piece;
        EXPECT_LE(bytes.size(), 2000u) << piece;
        joined += bytes.substr(512);
    }
    EXPECT_TRUE(joined == image) << "the pieces after their headers are the file";
    EXPECT_TRUE(pc.PrintToPdf(Tab::Split, dir).contains("install.iso"));
}

// Lock a file with a password and open it again.
TEST_F(Journeys, EncryptAndDecryptAFile) {
    // Starts with readable text that can be searched for in the encrypted file, followed by random
    // bytes.
    const std::string plain = "Account 1234, balance 5,000. " + RandomBytes(3000, 3);
    WriteFile(dir / "bank.txt", plain);
    Computer pc(dir, "pc");
    pc.Show(Tab::Encrypt);
    OnNextModal([&](QWidget* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "Vantrel - Browse for files to encrypt or decrypt.");
        ChooseInFileWindow(chooser, Q(dir / "bank.txt"));
    });
    pc.Click("cmdBrowseEncrypt");
    EXPECT_EQ(pc.Text("txtEncryptFile"), Q(dir / "bank.txt"));
    pc.Type("txtPassword", "winter morning");
    pc.Type("txtPassword2", "winter morning");
    // One button does both jobs: the file is encrypted when it is plain and decrypted when it is
    // already encrypted. The result replaces the file under its own name.
    pc.Click("cmdEncrypt");
    const std::string locked = ReadFile(dir / "bank.txt");
    EXPECT_EQ(locked.find("Account 1234"), std::string::npos);
    EXPECT_GT(locked.size(), plain.size()) << "salt, nonce and tag are stored with the file";

    const QString report = pc.PrintToPdf(Tab::Encrypt, dir);
    EXPECT_TRUE(report.contains("bank.txt"));
    EXPECT_FALSE(report.contains("winter morning"));

    // A wrong password: the error window, the file untouched.
    pc.Show(Tab::Encrypt);
    pc.Type("txtPassword", "summer evening");
    QString caption;
    // The caption is only stored here and checked after the click, so a run that opens no error
    // window is noticed too.
    OnNextModal([&](QWidget* error) {
        caption = error->windowTitle();
        Press(error, "Exit");
    });
    pc.Click("cmdEncrypt");
    EXPECT_FALSE(caption.isEmpty());
    // Byte for byte the encrypted file from before: a failed attempt must not write to it, or the
    // right password could no longer open it.
    EXPECT_EQ(ReadFile(dir / "bank.txt"), locked);

    pc.Type("txtPassword", "winter morning");
    pc.Click("cmdEncrypt");
    EXPECT_EQ(ReadFile(dir / "bank.txt"), plain);
    // Looks for a part of the password in the settings file after three runs in which it was typed
    // or used.
    EXPECT_FALSE(Q(ReadFile(pc.Path("config/VTRLCFG/VTRLCFG.ini"))).contains("winter"));
}
