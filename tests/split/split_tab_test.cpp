/*
 * Drives the Split tab inside a real main window, through the same boxes, buttons and menu entries
 * a user has. The fixture gives the window its own settings and start folder, holding a 2500 byte
 * movie.mkv, and can open it again on the same settings to imitate a new start. A test selects a
 * file, applies a piece size and presses Start, then reads the labels, the status line, the
 * settings and the pieces on disk. Dialogs open inside the click that causes them, so the handler
 * that answers one has to be registered before that click.
 */
#include "vantrel_main_window.h"
#include "failure_print.h"
#include "dark_palette.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recovery.h"
#include "split_plan.h"
#include "split_tab.h"
#include "setting_keys.h"
#include "stamina.h"
#include "test_files.h"
#include "warning_colour.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QMenu>
#include <QFileInfo>

#include <algorithm>

using namespace split;
using testing_support::OnNextModal;
using testing_support::TempDir;

namespace {

// Tests reach the widgets by object name, so renaming one in the tab breaks them at run time and
// not at compile time.
class SplitTabWindow : public ::testing::Test {
protected:
    // The source and the folders have to exist before the window is opened, since the tab lists
    // the start folder's files.
    void SetUp() override {
        QDir().mkpath(Q(dir / "start/Zip"));
        testing_support::WriteFile(dir / "start/Zip/movie.mkv", testing_support::RandomBytes(2500, 5));
        own = std::make_unique<testing_support::OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"),
                                                                   Q(dir / "start/Zip/"));
        Open();
    }
    // The main window with a fresh Split tab, as a start of the program makes them.
    void Open() {
        // Called again after window.reset() to imitate a restart. Sok goes back to "1" each time,
        // so a test that wants no history file has to write "0" after this.
        window = std::make_unique<shell::frmVantrel>();
        window->Context().Settings->WriteSetting("Settings", "Sok", "1");
        tab = new SplitTab(*window);
        window->SetPage(shell::frmVantrel::Split, tab);
        window->show();
        // Part of the start-up runs only once the event loop turns. wait() turns it until that
        // step reports or two seconds have passed, so that tests do not act on a half-started
        // window.
        QSignalSpy deferred(&window->Startup(), &shell::StartupSequence::DeferredStepDone);
        deferred.wait(2000);
    }
    // The window goes first, while the settings and folder it works with are still in place.
    void TearDown() override {
        window.reset();
        own.reset();
    }
    template <typename T>
    T* Find(const char* name) {
        T* widget = tab->findChild<T*>(name);
        // EXPECT and not ASSERT, as ASSERT works only in functions that return void. After a
        // failure the null pointer still goes back to the caller.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The status line belongs to the main window, so it is looked up there and not in the tab.
    QString Status() { return window->findChild<QLabel*>("Lab11")->text(); }
    void ChooseSize(const QString& size) {
        // setText does not emit textEdited, so nothing reacts as to typing; the click on Refresh
        // is what applies the size.
        Find<QLineEdit>("txtSegSize")->setText(size);
        Find<QPushButton>("cmdRefresh")->click();
    }

    // Members are destroyed in reverse order: the window, then the settings, then the temporary
    // folder under both.
    TempDir dir;
    std::unique_ptr<testing_support::OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    // Set anew by each Open; a pointer kept from before a window.reset() must not be used.
    SplitTab* tab = nullptr;
};

}  // namespace

TEST_F(SplitTabWindow, SelectSizeStartAndFindThePiecesAndTheHistory) {
    // The name in the list is movie.mkv: the lookup ignores case, and the box shows the spelling
    // on disk.
    ASSERT_TRUE(tab->SelectFileInList("MOVIE.MKV"));
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "movie.mkv");
    EXPECT_EQ(Find<QLineEdit>("txtAttr")->text().size(), 9);
    // 1512 less the 512 byte header leaves 1000 bytes of data, so 2500 bytes take three pieces.
    ChooseSize("1512");
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "3");
    EXPECT_EQ(Find<QLineEdit>("txtPath")->text(), Q(dir / "start/Zip/"));
    EXPECT_TRUE(Find<QLineEdit>("txtTime")->text().startsWith("Transfer time for 1 split file: "));
    ASSERT_TRUE(Find<QPushButton>("cmdSplit")->isEnabled());

    QString notesCaption;
    // The caption is copied while the dialog is open, because it is where the test learns the name
    // of the history file.
    OnNextModal([&](QWidget* notes) {
        notesCaption = notes->windowTitle();
        notes->findChild<QPlainTextEdit*>("txtNotes")->setPlainText("three pieces");
        notes->findChild<QPushButton*>("cmdOK")->click();
    });
    // click() returns only after the split and its notes dialog are over, so the results can be
    // read on the next line.
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed.");
    for (const char* piece : {"movie.001", "movie.002", "movie.003"})
        EXPECT_TRUE(QFile::exists(Q(dir / "start/Zip/") + piece)) << piece;
    ASSERT_TRUE(notesCaption.startsWith("Optional notes for history file H"));
    const QString name = notesCaption.mid(QString("Optional notes for history file ").size());
    const QString history = Q(testing_support::ReadFile(dir / ("start/History/" + name.toStdString())));
    EXPECT_TRUE(history.contains(" CRC32               " +
                                 QString::number(stamina::DxFileCRC32(dir / "start/Zip/movie.mkv").Value, 16).toUpper() + "\r\n"));
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    // Only the start is compared, since the stored notes are padded with blanks after the text.
    EXPECT_TRUE(ini.value("History/File1").toString().startsWith(name + "\tmovie.mkv\tthree pieces"));
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "movie.mkv") << "the file stays selected";
}

// With and without a history file; a source that goes before the split ends leaves
// another file selected, and that one has no CRC32 yet.
TEST_F(SplitTabWindow, TheCrc32BoxStaysFilledAfterTheSplit) {
    const QString crc = QString::number(stamina::DxFileCRC32(dir / "start/Zip/movie.mkv").Value, 16).toUpper();
    struct Case {
        QString Sok;
        bool SourceGoes;
    };
    // The order matters: the last case moves movie.mkv away, and a case after it would have
    // nothing to select.
    for (const Case& c : {Case{"1", false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE((c.Sok + (c.SourceGoes ? " source goes" : "")).toStdString());
        window->Context().Settings->WriteSetting("Settings", "Sok", c.Sok);
        ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
        ChooseSize("1512");
        // From the second round on the box was filled by the split before, so this also shows that
        // selecting the file again empties it.
        EXPECT_EQ(Find<QLineEdit>("txtCRC32")->text(), "") << "a fresh selection shows none";
        // With Sok at "0" no notes window opens. A handler registered then would be left waiting
        // for a dialog that does not come.
        if (c.Sok == "1") {
            OnNextModal([&](QWidget* notes) {
                // The notes window comes after the last piece.
                if (c.SourceGoes) QFile::rename(Q(dir / "start/Zip/movie.mkv"), Q(dir / "movie.mkv"));
                notes->findChild<QPushButton*>("cmdOK")->click();
            });
        }
        Find<QPushButton>("cmdSplit")->click();
        EXPECT_EQ(Status(), "Split completed.");
        if (c.SourceGoes) {
            // The pieces just written lie in the same folder, so the list is not empty and the
            // selection moves to another file.
            EXPECT_NE(Find<QLineEdit>("txtName")->text(), "movie.mkv");
            EXPECT_EQ(Find<QLineEdit>("txtCRC32")->text(), "") << "not the CRC32 of the file that went";
        } else {
            EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "movie.mkv");
            EXPECT_EQ(Find<QLineEdit>("txtCRC32")->text(), crc);
        }
    }
}

TEST_F(SplitTabWindow, HundredPiecesAreRefused) {
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    ChooseSize("537");   // 25 bytes a piece: 100 pieces
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "100");
    // The status names the smallest size of the menu that keeps the count within 99.
    EXPECT_EQ(Status(), "Error: splits over 99 - 720K    3.5\"  Diskette or larger fits");
    QString message;
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(message, "Number of file splits cannot exceed 99");
    // The refusal has to come before the first piece is opened for writing.
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.001")));
}

// On a dark theme the count of too many pieces is a red that reads on the tab, and
// it takes the theme's own text colour again once the pieces fit.
TEST_F(SplitTabWindow, TooManyPiecesReadOnADarkPalette) {
    // The palette belongs to the whole application; if the earlier one were not put back, later
    // tests would run on the dark theme.
    const testing_support::KeepApplicationPalette light;
    QApplication::setPalette(testing_support::DarkPalette());
    QCoreApplication::processEvents();  // the change reaches open windows as posted events
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    auto* count = Find<QLabel>("Lab0");
    // Taken from the tab and not from the label, because the tab is what the count is read
    // against.
    const QColor background = tab->palette().color(QPalette::Window);
    ChooseSize("537");
    ASSERT_EQ(count->text(), "100");
    const QColor warning = count->palette().color(QPalette::WindowText);
    EXPECT_GE(shell::ContrastRatio(warning, background), shell::kLeastWarningContrast) << warning.name().toStdString();
    // White would pass the contrast check too, so the colour must also lean to red.
    EXPECT_GT(warning.red(), warning.green()) << warning.name().toStdString();
    ChooseSize("1512");
    ASSERT_EQ(count->text(), "3");
    EXPECT_EQ(count->palette().color(QPalette::WindowText), tab->palette().color(QPalette::WindowText));
    // Comparing with the tab alone would also pass if both had kept a colour of the light theme.
    EXPECT_EQ(count->palette().color(QPalette::WindowText), QColor(Qt::white));
}

TEST_F(SplitTabWindow, StartIsOnlyForASelectedFile) {
    EXPECT_FALSE(Find<QPushButton>("cmdSplit")->isEnabled());
    ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "start/Zip/movie.mkv")));
    EXPECT_TRUE(Find<QPushButton>("cmdSplit")->isEnabled());
    // Start is disabled while another page is in front, although the selection itself is kept.
    window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Search);
    EXPECT_FALSE(Find<QPushButton>("cmdSplit")->isEnabled());
    window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Split);
    EXPECT_TRUE(Find<QPushButton>("cmdSplit")->isEnabled()) << "the file is still selected";
    EXPECT_FALSE(tab->SelectFileForSplit(Q(dir / "start/Zip/none.mkv")));
}

TEST_F(SplitTabWindow, ReselectionAfterTheSelectedFileWent) {
    for (const char* name : {"a.bin", "b.bin"}) testing_support::WriteFile(dir / ("start/Zip/" + std::string(name)), "x");
    // The list: a.bin, b.bin, movie.mkv; the last one is selected and then deleted.
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    ASSERT_TRUE(QFile::remove(Q(dir / "start/Zip/movie.mkv")));
    // The list is read again here: the name is gone, so the call reports false and the selection
    // falls to the entry that is now last.
    EXPECT_FALSE(tab->SelectFileInList("movie.mkv"));
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "b.bin") << "the new last file";
    QFile::remove(Q(dir / "start/Zip/a.bin"));
    QFile::remove(Q(dir / "start/Zip/b.bin"));
    EXPECT_FALSE(tab->SelectFileInList("b.bin"));
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "") << "an empty list clears the fields";
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "");
}

TEST_F(SplitTabWindow, TransferTimeFollowsTheTypedSizeAndTheBaud) {
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    auto* size = Find<QLineEdit>("txtSegSize");
    size->setText("1457664");
    // textEdited is emitted only for a user's edits, not by setText, so the test sends it itself.
    emit size->textEdited(size->text());
    // 1457664 bytes in 405 seconds are about 3600 bytes a second.
    EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), "Transfer time for 1 split file: 6 min  45 sec");
    size->setText("7000");
    emit size->textEdited(size->text());
    Find<QRadioButton>("SSOption3")->click();
    // At the first rate 7000 bytes would take nearly two seconds, so "1 sec" shows that the click
    // on the other speed was taken into account.
    EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), "Transfer time for 1 split file: 1 sec");
    // 7000 less 512 holds all 2500 bytes, hence one piece.
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "1") << "the count follows the typing";
    EXPECT_EQ(window->Context().AppliedPieceSize, 1457664) << "typing alone applies nothing";
    size->setText("12ab");
    emit size->textEdited(size->text());
    EXPECT_EQ(size->text(), "12ab") << "a half-typed size stays until the edit ends";
    EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), "");
}

TEST_F(SplitTabWindow, DriveThatIsNotReady) {
    // The folder is not created, so the entry stands for a drive that is listed but cannot be
    // read.
    window->Context().DriveTable.push_back({Q(dir / "unplugged/"), '2'});
    tab->DrivesKnown();
    QString message;
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    auto* drives = tab->findChild<QComboBox*>("Drive1");
    // activated is emitted when the user picks an entry and not when code sets the index, so the
    // test emits it.
    emit drives->activated(drives->findText(Q(dir / "unplugged/")));
    EXPECT_EQ(message, "Drive " + Q(dir / "unplugged/") + "  is not ready");
}

// Splitting again with larger pieces: the status line keeps what became of the old set.
TEST_F(SplitTabWindow, TheStatusLineNamesPiecesOfTheEarlierSet) {
    window->Context().Settings->WriteSetting("Settings", "Sok", "0");
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    // 500 data bytes a piece give five pieces; the next size gives three, which leaves numbers 4
    // and 5 of the first set.
    ChooseSize("1012");   // five pieces
    Find<QPushButton>("cmdSplit")->click();
    ASSERT_EQ(Status(), "Split completed.");
    ChooseSize("1512");   // three pieces
    // With Sok at "0" the notes window does not open, so the next modal is the question about the
    // old pieces.
    testing_support::AnswerNextModal("Cancel");
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed. Pieces of another set remain: movie.004, movie.005");
    EXPECT_TRUE(QFile::exists(Q(dir / "start/Zip/movie.005")));
}

namespace {

// The pictures of the gauge that show a diskette.
int GaugePictures(SplitTab* tab) {
    int shown = 0;
    // The labels are Pic0 to Pic7, so the gauge can show eight at most. A larger count is told by
    // the "+" in Lab2.
    for (int i = 0; i < 8; ++i)
        if (!tab->findChild<QLabel*>(QString("Pic%1").arg(i))->pixmap().isNull()) ++shown;
    return shown;
}

QAction* MenuEntry(SplitTab* tab, const QString& text) {
    // Found by the visible text, so a changed caption in the menu fails here with its name.
    for (QAction* a : tab->findChildren<QAction*>())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

}  // namespace

// Sizes typed as split -b reads them: the count follows the typing, Enter applies the
// byte count, and a text that is no size leaves the last good one.
TEST_F(SplitTabWindow, TypedSizesWithUnits) {
    // A sparse file has the full length while taking up hardly any disk space.
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "start/Zip/big.bin", "x", 50000000));
    ASSERT_TRUE(tab->SelectFileInList("big.bin"));
    auto* size = Find<QLineEdit>("txtSegSize");
    // The default of 1457664 leaves 1457152 bytes of data: 50000000 / 1457152 is 34.3, so 35.
    ASSERT_EQ(Find<QLabel>("Lab0")->text(), "35");
    // The rows build on each other: a refused one expects the size and count of the last good row,
    // so those after "1.5k" keep 1536 and 48829. "10MB" is decimal and needs 6 pieces, not 5,
    // because the headers take their share; "10M" is 10 * 1048576. "4.7G" is 5046586572.8 bytes,
    // cut to whole bytes.
    const struct {
        const char* Typed;
        int64_t Bytes;   // -1: refused, the size before stays
        const char* Count;
    } cases[] = {
        {"10M", 10485760, "5"},    {"10MB", 10000000, "6"},  {"10m", 10485760, "5"},
        {"10MiB", 10485760, "5"},  {"4.7G", 5046586572, "1"}, {"1.5k", 1536, "48829"},
        {"0", -1, "48829"},        {"-1", -1, "48829"},       {"10X", -1, "48829"},
        {"", -1, "48829"},         {"99999999999999999999", -1, "48829"},
        // More than a header's size fields hold.
        {"300T", -1, "48829"},
    };
    // The size that must be in force after each row; it changes only when a row is accepted.
    int64_t applied = 1457664;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        size->selectAll();
        // The Backspace clears the box even for the empty row, where no key would follow. Real key
        // events are used because they emit textEdited.
        QTest::keyClick(size, Qt::Key_Backspace);
        QTest::keyClicks(size, c.Typed);
        EXPECT_EQ(size->text(), c.Typed);
        EXPECT_EQ(window->Context().AppliedPieceSize, applied) << "typing alone applies nothing";
        if (c.Bytes > 0) {
            EXPECT_EQ(Find<QLabel>("Lab0")->text(), c.Count) << "the count follows the typing";
            // The second argument is the speed chosen by default.
            EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), TransferTimeText(TransferSeconds(c.Bytes, 1)));
        }
        QTest::keyClick(size, Qt::Key_Return);
        if (c.Bytes > 0) applied = c.Bytes;
        // Return puts the plain byte count in the box, and after a refusal the count in force
        // before.
        EXPECT_EQ(size->text(), QString::number(applied));
        EXPECT_EQ(window->Context().AppliedPieceSize, applied);
        EXPECT_EQ(window->Context().Settings->ReadText(platform::kPieceSize), QString::number(applied));
        EXPECT_EQ(Find<QLabel>("Lab0")->text(), c.Count);
        const int count = QString(c.Count).toInt();
        EXPECT_EQ(GaugePictures(tab), std::min(count, 8));
        EXPECT_EQ(Find<QLabel>("Lab2")->text(), count >= 9 ? "+" : "");
        if (c.Bytes < 0) {
            // 1536 can stand here as a constant because the refused rows all come after "1.5k".
            EXPECT_TRUE(Status().contains("stays 1536 bytes")) << Status().toStdString();
            EXPECT_TRUE(Status().contains(c.Typed[0] ? QString("\"") + c.Typed + "\"" : "No piece size")) << Status().toStdString();
        } else if (count > 99) {
            EXPECT_EQ(Status(), "Error: splits over 99 - 720K    3.5\"  Diskette or larger fits");
        } else {
            EXPECT_EQ(Status(), "");
        }
    }
    // Refresh straight after a refusal keeps the reason in sight.
    size->setText("12ab");
    Find<QPushButton>("cmdRefresh")->click();
    EXPECT_EQ(size->text(), "1536");
    EXPECT_TRUE(Status().contains("\"12ab\" is not a piece size")) << Status().toStdString();

    // Leaving the tab half-way keeps the typed size for the return.
    size->selectAll();
    QTest::keyClicks(size, "2M");
    auto* tabs = window->findChild<QTabWidget*>("SSTab1");
    tabs->setCurrentIndex(shell::frmVantrel::Search);
    // Going to another page must not apply the size. It is applied on the return: 2097152 less 512
    // goes 23.8 times into 50000000, so 24 pieces.
    EXPECT_EQ(window->Context().AppliedPieceSize, 1536);
    tabs->setCurrentIndex(shell::frmVantrel::Split);
    EXPECT_EQ(size->text(), "2097152");
    EXPECT_EQ(window->Context().AppliedPieceSize, 2097152);
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "24");
}

// Start takes the size the box shows, also when the edit was not ended first.
TEST_F(SplitTabWindow, StartAppliesATypedSize) {
    window->Context().Settings->WriteSetting("Settings", "Sok", "0");
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    auto* size = Find<QLineEdit>("txtSegSize");
    // Text that is no size starts nothing with the size it replaced.
    size->selectAll();
    // The comma makes the text unreadable as a size. Start then has to stop, and not split with
    // the 1457664 that comes back into the box.
    QTest::keyClicks(size, "1,5K");
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_TRUE(Status().startsWith("\"1,5K\" is not a piece size")) << Status().toStdString();
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.001")));
    EXPECT_EQ(size->text(), "1457664");
    size->selectAll();
    // 2500 bytes at 1024 a piece are 2.4, rounded up to three.
    QTest::keyClicks(size, "1.5K");   // 1024 bytes of data a piece: three pieces
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed.");
    EXPECT_TRUE(QFile::exists(Q(dir / "start/Zip/movie.003")));
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.004")));
    EXPECT_EQ(size->text(), "1536");
}

TEST_F(SplitTabWindow, MediaSizesOfTheMenu) {
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "start/Zip/disk.img", "x", 26000000000));
    ASSERT_TRUE(tab->SelectFileInList("disk.img"));
    QStringList entries;
    for (QAction* a : Find<QMenu>("mnuSizes")->actions()) entries << (a->isSeparator() ? "-" : a->text());
    // mid(3) passes over the three diskette entries at the top of the menu.
    EXPECT_EQ(entries.mid(3), (QStringList{"-", "100 MB", "700 MB (CD)", "4 GiB - 1 byte (FAT32 limit)", "4.7 GB (DVD)",
                                           "8.5 GB (DVD DL)", "25 GB (BD)", "-", "Equal pieces..."}));
    // The header decides the first row: 26000000000 is exactly 260 times 100 MB, but each piece
    // holds 512 bytes less, so a 261st is needed.
    const struct {
        const char* Text;
        int64_t Bytes;
        const char* Count;
    } cases[] = {
        {"100 MB", 100000000, "261"}, {"700 MB (CD)", 700000000, "38"},  {"4 GiB - 1 byte (FAT32 limit)", 4294967295, "7"},
        {"4.7 GB (DVD)", 4700000000, "6"}, {"8.5 GB (DVD DL)", 8500000000, "4"}, {"25 GB (BD)", 25000000000, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        QAction* entry = MenuEntry(tab, c.Text);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        EXPECT_EQ(Find<QLineEdit>("txtSegSize")->text(), QString::number(c.Bytes));
        EXPECT_EQ(window->Context().AppliedPieceSize, c.Bytes);
        EXPECT_EQ(QSettings(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat).value("Settings/Size").toString(),
                  QString::number(c.Bytes));
        EXPECT_EQ(Find<QLabel>("Lab0")->text(), c.Count);
        // Only the 100 MB row goes over 99 pieces. The next entry, 700 MB, gives 38 and is the one
        // named.
        EXPECT_EQ(Status(), QString(c.Count) == "261" ? "Error: splits over 99 - 700 MB (CD) or larger fits" : "");
    }
}

TEST_F(SplitTabWindow, TooManyPiecesNamesTheSizeThatFits) {
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "start/Zip/big.iso", "x", 150000000));
    ASSERT_TRUE(tab->SelectFileInList("big.iso"));
    MenuEntry(tab, "1.44M    3.5\"  Diskette")->trigger();
    // 150000000 / 1457152 is 102.9, rounded up to 103.
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "103");
    EXPECT_EQ(Status(), "Error: splits over 99 - 2.88M    3.5\"  Diskette or larger fits");
}

// "Equal pieces..." cuts into the asked count even when the size does not divide evenly.
TEST_F(SplitTabWindow, EqualPieces) {
    window->Context().Settings->WriteSetting("Settings", "Sok", "0");
    auto ask = [&](const QString& count) {
        // The count is captured by value, so the handler does not depend on the caller's string.
        OnNextModal([count](QWidget* question) {
            QTest::keyClicks(question->findChild<QLineEdit*>("txtCount"), count);
            question->findChild<QPushButton*>("cmdOK")->click();
        });
        MenuEntry(tab, "Equal pieces...")->trigger();
    };

    // No file: nothing to ask about.
    bool asked = false;
    // If a dialog did open, the timer would fire in its event loop and close it, so the test could
    // not hang. With no dialog it fires in processEvents below and finds no modal.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    MenuEntry(tab, "Equal pieces...")->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(asked);
    EXPECT_EQ(Status(), "Equal pieces: select the file to split first");

    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));   // 2500 bytes
    // Zero, one over the limit, a negative number, a word and nothing: each must leave the applied
    // size as it was.
    for (const char* refused : {"0", "100", "-3", "seven", ""}) {
        SCOPED_TRACE(refused);
        ask(refused);
        EXPECT_EQ(Status(), "The number of pieces must be a whole number from 1 to 99");
        EXPECT_EQ(window->Context().AppliedPieceSize, 1457664);
    }
    ask("7");
    // 2500 / 7 is 357.1, rounded up to 358. Rounding down would leave one byte over for an eighth
    // piece.
    EXPECT_EQ(Find<QLineEdit>("txtSegSize")->text(), "870");   // 358 bytes of data, header 512
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "7");
    EXPECT_EQ(window->Context().Settings->ReadText(platform::kPieceSize), "870");
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed.");
    // The last piece takes what six full ones leave: 2500 - 2148 is 352 bytes, behind the header.
    EXPECT_EQ(QFileInfo(Q(dir / "start/Zip/movie.007")).size(), 512 + 2500 - 6 * 358);
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.008")));

    // A size that divides into the count leaves no piece over either.
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "start/Zip/odd.bin", "x", 100000003));
    ASSERT_TRUE(tab->SelectFileInList("odd.bin"));
    // 100000003 leaves 1 when divided by 3 and 4 when divided by 99, so both sizes have to be
    // rounded up.
    ask("3");
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "3");
    ask("99");
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "99");

    testing_support::WriteFile(dir / "start/Zip/tiny.txt", "0123456789");
    ASSERT_TRUE(tab->SelectFileInList("tiny.txt"));
    // Two bytes a piece give five pieces and one byte gives ten, so no size gives six.
    ask("6");
    EXPECT_EQ(Status(), "10 bytes cannot be cut into 6 pieces of one size");
    EXPECT_EQ(Find<QLineEdit>("txtSegSize")->text(), QString::number(window->Context().AppliedPieceSize));

    // The file goes while the question is open: no size is made from nothing.
    const int64_t before = window->Context().AppliedPieceSize;
    OnNextModal([&](QWidget* question) {
        // Removed before OK is pressed, so the file was there when the question opened and is gone
        // when the answer is used.
        QFile::remove(Q(dir / "start/Zip/tiny.txt"));
        QTest::keyClicks(question->findChild<QLineEdit*>("txtCount"), "1");
        question->findChild<QPushButton*>("cmdOK")->click();
    });
    MenuEntry(tab, "Equal pieces...")->trigger();
    EXPECT_EQ(Status(), "Equal pieces: select the file to split first");
    EXPECT_EQ(window->Context().AppliedPieceSize, before);
}

TEST_F(SplitTabWindow, TheRecoveryBoxSitsOnTheRowOfThePieceCount) {
    auto* box = Find<QSpinBox>("txtRecovery");
    EXPECT_EQ(box->value(), 0) << "none by default";
    EXPECT_EQ(box->minimum(), 0);
    EXPECT_EQ(box->maximum(), 99);
    QLabel* label = nullptr;
    for (QLabel* l : tab->findChildren<QLabel*>())
        if (l->text() == "Recovery pieces") label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->buddy(), box);
    // Lets the layout settle, as the positions are read below.
    QApplication::processEvents();
    const QRect count = Find<QLabel>("Lab0")->geometry(), plus = Find<QLabel>("Lab2")->geometry();
    EXPECT_GT(label->geometry().left(), plus.right()) << "after the pictures and the +";
    EXPECT_GT(box->geometry().left(), label->geometry().right());
    EXPECT_TRUE(box->geometry().top() <= count.center().y() && count.center().y() <= box->geometry().bottom())
        << "on the row of the piece count";
    for (const char* part : {"txtSegSize", "cmdRefresh", "txtTime", "cmdSplit", "SSOption3", "SSCheck1Warning"}) {
        auto* control = Find<QWidget>(part);
        // Controls may sit in different parents, so both rectangles are mapped to the tab before
        // they are compared.
        const QRect place(control->mapTo(tab, QPoint(0, 0)), control->size());
        EXPECT_FALSE(place.intersects(QRect(box->mapTo(tab, QPoint(0, 0)), box->size()))) << part;
    }
}

// The box is kept in the settings file and read back on the next start; a value
// edited by hand to one out of range is brought within it.
TEST_F(SplitTabWindow, TheRecoveryCountIsKeptInTheSettingsFile) {
    Find<QSpinBox>("txtRecovery")->setValue(3);
    // The window is closed before the file is read, as at the end of a session.
    window.reset();
    const QString ini = Q(dir / "config/VTRLCFG/VTRLCFG.ini");
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Settings/Recovery").toString(), "3");
    Open();
    EXPECT_EQ(Find<QSpinBox>("txtRecovery")->value(), 3);
    for (const auto& [stored, shown] : std::vector<std::pair<QString, int>>{{"500", 99}, {"-3", 0}, {"0", 0}}) {
        window.reset();
        // The window has to be closed while the file is edited. The temporary QSettings is
        // destroyed at the end of the statement, which writes the value out before Open reads it.
        QSettings(ini, QSettings::IniFormat).setValue("Settings/Recovery", stored);
        Open();
        EXPECT_EQ(Find<QSpinBox>("txtRecovery")->value(), shown) << stored.toStdString();
    }
}

TEST_F(SplitTabWindow, StartWritesTheRecoveryPiecesOfTheBox) {
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    ChooseSize("1512");
    Find<QSpinBox>("txtRecovery")->setValue(2);
    QString history;
    OnNextModal([&](QWidget* notes) {
        // The caption ends with the name of the history file, which is needed to find it after the
        // split.
        history = notes->windowTitle().mid(QString("Optional notes for history file ").size());
        notes->findChild<QPushButton*>("cmdOK")->click();
    });
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed.");
    for (int j = 1; j <= 2; ++j) {
        stamina::RecoveryInfo info;
        // A default-made Failure means success. Reading the header shows that the file is a real
        // recovery piece and not just a name.
        EXPECT_EQ(stamina::ReadRecoveryInfo(dir / ("start/Zip/movie" + stamina::RecoveryExtension(j)), info), stamina::Failure{}) << j;
        // The recovery pieces are not counted among the three data pieces.
        EXPECT_EQ(info.DataPieces, 3);
    }
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.r03")));
    const QString text = Q(testing_support::ReadFile(dir / ("start/History/" + history.toStdString())));
    // The line breaks on both sides show that the entry stands on a line of its own.
    EXPECT_TRUE(text.contains("\r\n Recovery pieces     2\r\n")) << text.toStdString();
}
