#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "split_tab.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>

using namespace split;
using testing_support::OnNextModal;
using testing_support::TempDir;

namespace {

class SplitTabWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(Q(dir / "start/Zip"));
        testing_support::WriteFile(dir / "start/Zip/movie.mkv", testing_support::RandomBytes(2500, 5));
        own = std::make_unique<testing_support::OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"),
                                                                   Q(dir / "start/Zip/"));
        window = std::make_unique<shell::frmVantrel>();
        window->Context().Settings->WriteSetting("Settings", "Sok", "1");
        tab = new SplitTab(*window);
        window->SetPage(shell::frmVantrel::Split, tab);
        window->show();
        QSignalSpy deferred(&window->Startup(), &shell::StartupSequence::DeferredStepDone);
        deferred.wait(2000);
    }
    void TearDown() override {
        window.reset();
        own.reset();
    }
    template <typename T>
    T* Find(const char* name) {
        T* widget = tab->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Status() { return window->findChild<QLabel*>("Lab11")->text(); }
    void ChooseSize(const QString& size) {
        Find<QLineEdit>("txtSegSize")->setText(size);
        Find<QPushButton>("cmdRefresh")->click();
    }

    TempDir dir;
    std::unique_ptr<testing_support::OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    SplitTab* tab = nullptr;
};

}  // namespace

TEST_F(SplitTabWindow, SelectSizeStartAndFindThePiecesAndTheHistory) {
    ASSERT_TRUE(tab->SelectFileInList("MOVIE.MKV"));
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "movie.mkv");
    EXPECT_EQ(Find<QLineEdit>("txtAttr")->text().size(), 9);
    ChooseSize("1512");
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "3");
    EXPECT_EQ(Find<QLineEdit>("txtPath")->text(), Q(dir / "start/Zip/"));
    EXPECT_TRUE(Find<QLineEdit>("txtTime")->text().startsWith("Transfer time for 1 split file: "));
    ASSERT_TRUE(Find<QPushButton>("cmdSplit")->isEnabled());

    QString notesCaption;
    OnNextModal([&](QWidget* notes) {
        notesCaption = notes->windowTitle();
        notes->findChild<QPlainTextEdit*>("txtNotes")->setPlainText("three pieces");
        notes->findChild<QPushButton*>("cmdOK")->click();
    });
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed.");
    for (const char* piece : {"movie.001", "movie.002", "movie.003"})
        EXPECT_TRUE(QFile::exists(Q(dir / "start/Zip/") + piece)) << piece;
    ASSERT_TRUE(notesCaption.startsWith("Optional notes for history file H"));
    const QString name = notesCaption.mid(QString("Optional notes for history file ").size());
    const QString history = Q(testing_support::ReadFile(dir / ("start/History/" + name.toStdString())));
    EXPECT_TRUE(history.contains(" CRC32               " +
                                 QString::number(stamina::DxFileCRC32(dir / "start/Zip/movie.mkv"), 16).toUpper() + "\r\n"));
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_TRUE(ini.value("History/File1").toString().startsWith(name + "\tmovie.mkv\tthree pieces"));
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "movie.mkv") << "the file stays selected";
}

// With and without a history file; a source that goes before the split ends leaves
// another file selected, and that one has no CRC32 yet.
TEST_F(SplitTabWindow, TheCrc32BoxStaysFilledAfterTheSplit) {
    const QString crc = QString::number(stamina::DxFileCRC32(dir / "start/Zip/movie.mkv"), 16).toUpper();
    struct Case {
        QString Sok;
        bool SourceGoes;
    };
    for (const Case& c : {Case{"1", false}, Case{"0", false}, Case{"1", true}}) {
        SCOPED_TRACE((c.Sok + (c.SourceGoes ? " source goes" : "")).toStdString());
        window->Context().Settings->WriteSetting("Settings", "Sok", c.Sok);
        ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
        ChooseSize("1512");
        EXPECT_EQ(Find<QLineEdit>("txtCRC32")->text(), "") << "a fresh selection shows none";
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
    EXPECT_EQ(Status(), "Error: splits over 99");
    QString message;
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(message, "Number of file splits cannot exceed 99");
    EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.001")));
}

TEST_F(SplitTabWindow, StartIsOnlyForASelectedFile) {
    EXPECT_FALSE(Find<QPushButton>("cmdSplit")->isEnabled());
    ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "start/Zip/movie.mkv")));
    EXPECT_TRUE(Find<QPushButton>("cmdSplit")->isEnabled());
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
    emit size->textEdited(size->text());
    EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), "Transfer time for 1 split file: 6 min  45 sec");
    size->setText("7000");
    emit size->textEdited(size->text());
    Find<QRadioButton>("SSOption3")->click();
    EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), "Transfer time for 1 split file: 1 sec");
    EXPECT_EQ(Find<QLabel>("Lab0")->text(), "1") << "typing alone does not change the count";
    size->setText("12ab");
    emit size->textEdited(size->text());
    EXPECT_EQ(size->text(), "");
    EXPECT_EQ(Find<QLineEdit>("txtTime")->text(), "");
}

TEST_F(SplitTabWindow, DriveThatIsNotReady) {
    window->Context().DriveTable.push_back({Q(dir / "unplugged/"), '2'});
    tab->DrivesKnown();
    QString message;
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    auto* drives = tab->findChild<QComboBox*>("Drive1");
    emit drives->activated(drives->findText(Q(dir / "unplugged/")));
    EXPECT_EQ(message, "Drive " + Q(dir / "unplugged/") + "  is not ready");
}

// Splitting again with larger pieces: the status line keeps what became of the old set.
TEST_F(SplitTabWindow, TheStatusLineNamesPiecesOfTheEarlierSet) {
    window->Context().Settings->WriteSetting("Settings", "Sok", "0");
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    ChooseSize("1012");   // five pieces
    Find<QPushButton>("cmdSplit")->click();
    ASSERT_EQ(Status(), "Split completed.");
    ChooseSize("1512");   // three pieces
    testing_support::AnswerNextModal("Cancel");
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(Status(), "Split completed. Pieces of another set remain: movie.004, movie.005");
    EXPECT_TRUE(QFile::exists(Q(dir / "start/Zip/movie.005")));
}
