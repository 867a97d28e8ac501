/*
 * Checks how split and zip logs become history files and how a fixed set of slots keeps track of
 * them. Saving adds notes and a closing separator to the collected lines, writes them under the
 * History folder and registers the file name, subject and shortened notes in a slot, which is then
 * stored in the settings. The index passed in is changed along the way, so the tests look at both
 * memory and disk. The last test answers the notes window through a hook that must be set before
 * the window opens.
 */
#include "dialogs.h"
#include "history.h"
#include "modal.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

using namespace shell;
using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// Settings file and History folder sit under one temporary folder, whose path is what the tests
// pass to SaveHistoryFile as the root.
class HistoryFiles : public ::testing::Test {
protected:
    TempDir dir;
    platform::SettingsStore store{Q(dir / "VTRLCFG.ini")};
    HistoryIndex index;
    void SetUp() override { QDir().mkpath(Q(dir / "History")); }
};

}  // namespace

TEST(History, FileNamesAndSeparators) {
    // The name is H, then month, day, hour, minute and second with two digits each, then the
    // letter passed in: 2 August, 23:48:47 and S give H0802234847S. The year is left out.
    EXPECT_EQ(HistoryFileName(QDateTime(QDate(2002, 8, 2), QTime(23, 48, 47)), 'S'), "H0802234847S.TXT");
    EXPECT_EQ(HistoryFileName(QDateTime(QDate(2024, 1, 5), QTime(7, 3, 9)), 'M'), "H0105070309M.TXT");
    EXPECT_EQ(kOpeningSeparator, " " + QString(58, '=') + " ");
    EXPECT_EQ(kClosingSeparator.size(), 60);
    // Both separators are 60 characters long: the opening one has a space on either side of 58
    // signs, the closing one 59 signs and a space at the end.
    EXPECT_EQ(kClosingSeparator, QString(59, '=') + " ");
    EXPECT_EQ(kSpacer, "  ");
}

TEST(History, NotesForTheIndex) {
    EXPECT_EQ(NotesIndexText(""), QString("Notes not available").leftJustified(100));
    // A single character counts as no notes.
    EXPECT_EQ(NotesIndexText("x"), QString("Notes not available").leftJustified(100));
    // Carriage return and line feed become one space each, hence the two spaces. Tabs separate the
    // index fields, and the text is padded or cut to exactly 100 characters.
    EXPECT_EQ(NotesIndexText("first line\r\nsecond"), QString("first line  second").leftJustified(100));
    EXPECT_EQ(NotesIndexText(QString(150, 'n')), QString(100, 'n'));
}

TEST(History, FirstFreeSlotOrSlotOne) {
    HistoryIndex index;
    EXPECT_EQ(GetHistoryKey(index), 1);
    index[0] = "a";
    index[1] = "##";
    index[2] = "c";
    // Keys count from 1. Of "a", "##", "c" and the empty rest, the first empty slot is index[3],
    // so the key is 4.
    EXPECT_EQ(GetHistoryKey(index), 4) << "a deleted entry is not free until the index is saved";
    index.fill("used");
    // With no slot empty the answer is 1, and the next save replaces that entry.
    EXPECT_EQ(GetHistoryKey(index), 1);
}

TEST_F(HistoryFiles, SavingTheIndexFreesDeletedSlots) {
    index[0] = "H0101010101S.TXT\tmovie.mkv\tnotes";
    index[1] = "##";
    SaveRecentHistory(store, index);
    EXPECT_EQ(index[1], "");
    QSettings ini(Q(dir / "VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("History/File1").toString(), "H0101010101S.TXT\tmovie.mkv\tnotes");
    // The freed slot is written as an empty value so that its old text does not come back on
    // loading. index[2] was empty all along and gets no key.
    EXPECT_TRUE(ini.contains("History/File2"));
    EXPECT_EQ(ini.value("History/File2").toString(), "");
    EXPECT_FALSE(ini.contains("History/File3"));
    HistoryIndex loaded;
    LoadRecentHistory(store, loaded);
    EXPECT_EQ(loaded[0], index[0]);
    EXPECT_EQ(loaded[2], "");
}

TEST_F(HistoryFiles, FileIsWrittenWithNotesAndRegistered) {
    HistoryLines lines;
    lines.Add(kOpeningSeparator);
    lines.Add(" Vantrel - File split operation history file ");
    SaveHistoryFile(lines, "H0802234847S.TXT", "", "movie.mkv", index, store, Q(dir.Path()));
    const std::string text = ReadFile(dir / "History/H0802234847S.TXT");
    // Every line ends in CR LF. After the collected lines come the notes or their replacement
    // text, a spacer, the closing separator and another spacer.
    EXPECT_EQ(text, " " + std::string(58, '=') + " \r\n Vantrel - File split operation history file \r\n"
                    "Notes not available\r\n  \r\n" + std::string(59, '=') + " \r\n  \r\n");
    EXPECT_EQ(index[0], "H0802234847S.TXT\tmovie.mkv\t" + QString("Notes not available").leftJustified(100));
    EXPECT_EQ(store.ReadSetting("History", "File1", ""), index[0]);
}

TEST_F(HistoryFiles, FullIndexOverwritesSlotOne) {
    for (size_t i = 0; i < index.size(); ++i) index[i] = QString("H%1.TXT\tx\tn").arg(i);
    HistoryLines lines;
    SaveHistoryFile(lines, "H1231235959Z.TXT", "archive of the month", "Test.Zip", index, store, Q(dir.Path()));
    EXPECT_TRUE(index[0].startsWith("H1231235959Z.TXT\tTest.Zip\tarchive of the month"));
    EXPECT_EQ(index[1], "H1.TXT\tx\tn");
    EXPECT_TRUE(store.ReadSetting("History", "File1", "").startsWith("H1231235959Z.TXT"));
    // The notes are added to the caller's own lines; as the log was empty, they come first.
    EXPECT_EQ(lines.Lines().front(), "archive of the month");
}

TEST(History, LogKeepsTenThousandLines) {
    HistoryLines lines;
    for (int i = 0; i < 10005; ++i) lines.Add("line");
    // The added lines are all alike, so this fixes the number kept and not which five are dropped.
    EXPECT_EQ(lines.Lines().size(), 10000);
}

TEST(History, NotesWindowReturnsTheTypedNotes) {
    AppContext context;
    WindowDialogs dialogs(context, nullptr);
    QString caption, tip;
    // The hook is set first because AskHistoryNotes does not return until the window is closed,
    // which the click on cmdOK does.
    testing_support::OnNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        auto* ok = modal->findChild<QPushButton*>("cmdOK");
        tip = ok->toolTip();
        modal->findChild<QPlainTextEdit*>("txtNotes")->setPlainText("Backup of\nthe holiday films");
        ok->click();
    });
    EXPECT_EQ(dialogs.AskHistoryNotes("H0802234847S.TXT"), "Backup of\nthe holiday films");
    EXPECT_EQ(caption, "Optional notes for history file H0802234847S.TXT");
    EXPECT_EQ(tip, "Save the history file");
}
