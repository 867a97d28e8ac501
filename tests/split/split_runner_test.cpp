/*
 * Runs whole splits in a temporary folder and checks the pieces on disk, the texts shown and the
 * questions asked. A test sets up the job, settings or drive table first, calls Run, and then
 * compares the returned outcome with the statuses, dialogs and shell calls recorded on the way.
 * Events in the middle of a split come from the onStatus hook, which acts on a chosen status text
 * while Run is still going. The second fixture first writes a set of nine pieces, so that a later
 * split into fewer leaves old ones over.
 */
#include "modal.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "run_program.h"
#include "splitting_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>

using namespace split;
using testing_support::AnswerNextModal;
using testing_support::OnNextModal;
using testing_support::ReadFile;
using testing_support::WriteFile;

// A piece of 1512 bytes carries 1000 bytes of the source behind a 512 byte header, so the 2500
// byte source gives 1000, 1000 and 500.
TEST_F(Splitting, WritesThePiecesAndTheHistoryFile) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    dialogs.Notes = "Films for the trip";
    SplitOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(statuses, (QStringList{"", "Building split file 1 of 3", "Building split file 2 of 3",
                                     "Building split file 3 of 3", "Split completed."}));
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(QFile::exists(Piece(i))) << i;
    // The text is upper-case hex without padding, so a checksum with leading zeros has fewer than
    // eight digits on both sides.
    EXPECT_EQ(outcome.Crc32Text, QString::number(stamina::DxFileCRC32(dir / "movie.mkv").Value, 16).toUpper());
    ASSERT_EQ(dialogs.NotesAsked.size(), 1);
    EXPECT_EQ(outcome.HistoryFile, dialogs.NotesAsked.front());
    EXPECT_TRUE(QRegularExpression("^H\\d{10}S\\.TXT$").match(outcome.HistoryFile).hasMatch());

    const std::string text = ReadFile(dir / ("start/History/" + outcome.HistoryFile.toStdString()));
    ASSERT_NE(text.find("\r\n"), std::string::npos);
    // Text that ends in CR LF splits into one empty element too many. Taking that off proves the
    // ending and makes lines.size() the true count of lines.
    QStringList lines = Q(text).split("\r\n");
    ASSERT_EQ(lines.takeLast(), "") << "every line ends with CR LF";
    const QString eq = " " + QString(58, '=') + " ";
    // Twenty head lines, five for each of three pieces, two after them and four for the notes make
    // 41. The block of piece n starts at 20 + 5 * (n - 1), so lines[32] below is the size line of
    // piece 3: 30 + 2.
    ASSERT_EQ(lines.size(), 20 + 3 * 5 + 2 + 4);
    EXPECT_EQ(lines[0], eq);
    EXPECT_EQ(lines[1], " Vantrel - File split operation history file ");
    EXPECT_EQ(lines[5], " Filename            " + job.SourcePath);
    EXPECT_EQ(lines[10], " CRC32               " + outcome.Crc32Text);
    EXPECT_EQ(lines[11], " Split to directory  " + job.TargetFolder);
    // The set is given by its first and last name. The second stands on its own line behind 21
    // spaces, the width of the label above it.
    EXPECT_EQ(lines[14], " Output file name(s) " + Piece(1) + "  -");
    EXPECT_EQ(lines[15], QString(21, ' ') + Piece(3));
    EXPECT_EQ(lines[16], QString(21, ' ') + "No file replace warning");
    EXPECT_EQ(lines[18], eq);
    EXPECT_EQ(lines[20], " Completed split for file 1 of 3");
    EXPECT_EQ(lines[21], "    " + Piece(1));
    EXPECT_EQ(lines[22], "    1,512 Bytes");
    // The date depends on the run, so only the indent and the absence of the fallback text can be
    // checked.
    EXPECT_TRUE(lines[23].startsWith("    ") && lines[23] != "    Created date undetermined");
    EXPECT_EQ(lines[24], "  ");
    EXPECT_EQ(lines[32], "    1,012 Bytes") << "the last piece holds the rest: header and 500 bytes";
    // 59 signs and a space here, 58 signs between two spaces at the top: both rules are 60
    // characters wide.
    EXPECT_EQ(lines[35], QString(59, '=') + " ");
    EXPECT_EQ(lines[36], "  ");
    EXPECT_EQ(lines[37], "Films for the trip");
    EXPECT_EQ(lines[38], "  ");
    EXPECT_EQ(lines[39], QString(59, '=') + " ");
    EXPECT_EQ(lines[40], "  ");
    QSettings ini(Q(dir / "VTRLCFG.ini"), QSettings::IniFormat);
    // Tabs part the history name, the source name and the notes. The notes are padded with blanks
    // to 100 characters, so a shorter stored text would not match.
    EXPECT_EQ(ini.value("History/File1").toString(),
              outcome.HistoryFile + "\tmovie.mkv\t" + QString("Films for the trip").leftJustified(100));
}

TEST_F(Splitting, NoHistoryWhenSokIsZero) {
    SplitOutcome outcome = Run();
    EXPECT_TRUE(outcome.Completed);
    EXPECT_TRUE(outcome.HistoryFile.isEmpty());
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
    EXPECT_TRUE(QDir(context.StartupFolder + "/History").isEmpty());
    EXPECT_FALSE(outcome.Crc32Text.isEmpty()) << "the CRC32 box is filled all the same";
}

TEST_F(Splitting, RefusedBeforeAnythingIsWritten) {
    // 2500 bytes at 25 a piece make 100, the first count over the limit.
    job.AppliedPieceSize = 512 + 25;   // 100 pieces
    Run();
    // Errors pile up over the three runs of this test: the whole list is compared here, and only
    // last() after the later ones.
    EXPECT_EQ(dialogs.Errors, QStringList{"Number of file splits cannot exceed 99"});
    EXPECT_FALSE(QFile::exists(Piece(1)));
    job.SourcePath = Q(dir / "gone.mkv");
    Run();
    EXPECT_EQ(dialogs.Errors.last(), "File not found");
    job.SourcePath = Q(dir / "movie.mkv");
    // 100 bytes are less than the 512 byte header alone, so no data would fit.
    job.AppliedPieceSize = 100;
    Run();
    EXPECT_EQ(dialogs.Errors.last(), QString::fromStdString(stamina::ErrorText(stamina::kInvalidPieceSize)));
}

// Another run (another instance) writing the same names meanwhile: the split never
// says completed for a set mixed from two files.
TEST_F(Splitting, APieceAnotherRunReplacedFailsTheSplit) {
    WriteFile(dir / "movie.avi", testing_support::RandomBytes(2500, 9));
    // Piece 2 is already written when piece 3 is announced. The hook puts a piece of the same
    // number, name and size but from another source in its place, so the file's mere presence or
    // length would not give the swap away.
    onStatus = [this](const QString& text) {
        if (text != "Building split file 3 of 3") return;
        // ASSERT inside the lambda leaves only the lambda: the failure is recorded and the split
        // runs on.
        ASSERT_FALSE(stamina::WriteSplitPiece(nullptr, job.AppliedPieceSize, 2, dir / "movie.avi", dir / "out/movie").Failed());
    };
    const SplitOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(statuses.last(), "Split failed: another run replaced a piece.");
    ASSERT_EQ(dialogs.Errors.size(), 1);
    EXPECT_TRUE(dialogs.Errors.front().startsWith(Piece(2) + " was replaced by another run")) << dialogs.Errors.front().toStdString();
}

TEST_F(Splitting, CancelKeepsEarlierPiecesAndWritesNoHistory) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    // The click falls when piece 2 is announced: piece 1 is complete and stays, while nothing may
    // be left under the name of piece 2.
    onStatus = [](const QString& text) {
        if (text == "Building split file 2 of 3") ClickCancelOfProgress();
    };
    SplitOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(statuses.last(), "Split cancelled.");
    EXPECT_TRUE(dialogs.Errors.isEmpty()) << "a cancel is no error";
    EXPECT_TRUE(QFile::exists(Piece(1)));
    EXPECT_FALSE(QFile::exists(Piece(2)));
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
}

TEST_F(Splitting, DecliningTheReplaceQuestionStopsTheWholeSplit) {
    job.ReplaceWarning = true;
    WriteFile((Piece(2)).toStdString(), "older piece");
    dialogs.ReplaceAnswer = "n";
    SplitOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    // Piece 1 raises no question because no file has its name yet. The answer for piece 2 ends the
    // run, so piece 3 is not reached and the older file keeps its bytes.
    EXPECT_EQ(dialogs.Asked, QStringList{Piece(2)});
    EXPECT_EQ(statuses.last(), "Split cancelled.");
    EXPECT_EQ(ReadFile(Piece(2).toStdString()), "older piece");
    EXPECT_FALSE(QFile::exists(Piece(3)));
}

TEST_F(Splitting, RemovableTargetsAskForEachDiskette) {
    // Both entries are prefixes of the target folder. The longer one has to win, or the folder
    // would count as the '3' of "/" and no prompt would come.
    context.DriveTable = {{"/", '3'}, {Q(dir / "out/"), '2'}};
    context.Settings->WriteSetting("Settings", "Sok", "1");
    QStringList prompts;
    auto prompt = [&](const QString& text, const QString&, const QString&, const QString&) {
        prompts << text;
        return DisketteAnswer{"O", "0A0B-0C0D", "BACKUP"};
    };
    SplitOutcome outcome = Run(prompt);
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 3", "Insert diskette 2 of 3", "Insert diskette 3 of 3"}));
    const QString text = Q(ReadFile(dir / ("start/History/" + outcome.HistoryFile.toStdString())));
    EXPECT_TRUE(text.contains("    Diskette volume serial number:  0A0B-0C0D\r\n"));
    EXPECT_TRUE(text.contains("    Diskette volume Name:           BACKUP\r\n"));
    EXPECT_TRUE(text.contains("    File slack bytes cleaned\r\n"));

    statuses.clear();
    // A default-made answer counts as a cancel.
    auto cancel = [](const QString&, const QString&, const QString&, const QString&) { return DisketteAnswer{}; };
    EXPECT_FALSE(Run(cancel).Completed);
    EXPECT_EQ(statuses.last(), "Split cancelled.");
}

TEST_F(Splitting, DriveKindOfTheTarget) {
    context.DriveTable = {{"/", '3'}, {"/media/user/STICK/", '2'}, {"/srv/nfs/", '4'}};
    // The runner has to read the table at the time of the call, as the last check clears it after
    // the runner was made.
    SplitRunner runner(context, dialogs, shell, [](const QString&) {}, {});
    EXPECT_EQ(runner.TargetKind("/home/user/"), '3');
    EXPECT_EQ(runner.TargetKind("/media/user/STICK/films/"), '2');
    // The path lacks the closing slash of its entry and has to match all the same.
    EXPECT_EQ(runner.TargetKind("/srv/nfs"), '4');
    context.DriveTable.clear();
    EXPECT_EQ(runner.TargetKind("/anything/"), '2') << "a folder on no listed drive";
}

// A run of two, such as 4 and 5, is written out, while 8 to 11 shrinks to its ends. Numbers are
// padded to three digits.
TEST(PieceList, RunsOfNumbersAreShortened) {
    EXPECT_EQ(PieceListText("movie", {8, 9, 10, 11, 40}), "movie.008 - movie.011, movie.040");
    EXPECT_EQ(PieceListText("movie", {4, 5, 7}), "movie.004, movie.005, movie.007");
    EXPECT_EQ(PieceListText("m", {99}), "m.099");
    EXPECT_EQ(PieceListText("m", {}), "");
}

// A split with a larger piece size over an older set of the same name.
class SplittingOverAnotherSet : public Splitting {
protected:
    void SetUp() override {
        Splitting::SetUp();
        // 2500 bytes at 300 a piece are 8.3, rounded up to nine.
        job.AppliedPieceSize = 512 + 300;   // nine pieces
        EXPECT_TRUE(Run().Completed);
        ASSERT_TRUE(QFile::exists(Piece(9)));
        job.AppliedPieceSize = 512 + 1000;   // three pieces
        // Three decoys, added after the first split: a text file numbered right after the old set,
        // a symbolic link to a real piece, and a real piece under another base name.
        WriteFile(Piece(10).toStdString(), "a note of the user's, not a piece");
        QFile::link(Piece(9), Q(dir / "out/movie.011"));
        WriteFile(Q(dir / "out/film.005").toStdString(), ReadFile(Piece(5).toStdString()));
        statuses.clear();
    }
};

TEST_F(SplittingOverAnotherSet, TheOldPiecesAreNamedAndKeptWhenDeclined) {
    QStringList asked;
    // The handler must be set before Run, because the question opens and is answered inside that
    // call.
    OnNextModal([&](QWidget* w) {
        for (int i = 0; i < w->findChild<QListWidget*>()->count(); ++i) asked << w->findChild<QListWidget*>()->item(i)->text();
        testing_support::Press(w, "Cancel");
    });
    SplitOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    EXPECT_TRUE(asked.contains("movie.004") && asked.contains("movie.009")) << asked.join("|").toStdString();
    // movie.003 was overwritten by the new split and so belongs to the current set.
    EXPECT_FALSE(asked.contains("movie.003") || asked.contains("movie.010") || asked.contains("movie.011"));
    EXPECT_EQ(outcome.Status, "Split completed. Pieces of another set remain: movie.004 - movie.009");
    EXPECT_EQ(statuses.last(), outcome.Status);
    // For movie.011 exists() follows the link, so it holds only while movie.009 is still there.
    for (int i = 4; i <= 11; ++i) EXPECT_TRUE(QFileInfo::exists(Piece(i))) << i;
    EXPECT_TRUE(shell.Calls.isEmpty());
}

TEST_F(SplittingOverAnotherSet, TheOldPiecesGoToTheTrashWhenAccepted) {
    AnswerNextModal("Continue");
    SplitOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(outcome.Status, "Split completed. Pieces of another set moved to the trash: movie.004 - movie.009");
    QStringList trashed;
    for (int i = 4; i <= 9; ++i) trashed << "trash " + Piece(i);
    EXPECT_EQ(shell.Calls, trashed);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(QFile::exists(Piece(i))) << "the new set stays";
    EXPECT_EQ(ReadFile(Piece(10).toStdString()), "a note of the user's, not a piece") << "not a piece: left alone";
    // isSymLink looks at the link itself, whatever became of movie.009.
    EXPECT_TRUE(QFileInfo(Piece(11)).isSymLink()) << "a link is never taken for a piece";
    EXPECT_TRUE(QFile::exists(Q(dir / "out/film.005"))) << "another base name";
}

TEST_F(Splitting, NoQuestionWhenNothingOfAnotherSetRemains) {
    EXPECT_TRUE(Run().Completed);
    EXPECT_EQ(Run().Status, "Split completed.") << "the same set written again";
    EXPECT_TRUE(shell.Calls.isEmpty());
}

// The source is changed after the first piece: in size, or in its bytes and date.
TEST_F(Splitting, ASourceChangedBetweenPiecesIsReportedAndNoHistoryWritten) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    // The first change alters the length. The second keeps it, with other bytes and a time three
    // days back, so a check of the size alone would miss it.
    const std::vector<std::function<void(const QString&)>> changes{
        [](const QString& path) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("x");
        },
        [this](const QString& path) {
            WriteFile(path.toStdString(), testing_support::RandomBytes(data.size(), 4));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        },
    };
    for (const auto& change : changes) {
        // The round before left the source changed, so each one starts by writing the original
        // bytes again.
        WriteFile(job.SourcePath.toStdString(), data);
        statuses.clear();
        dialogs.Errors.clear();
        onStatus = [&](const QString& text) {
            if (text == "Building split file 2 of 3") change(job.SourcePath);
        };
        SplitOutcome outcome = Run();
        EXPECT_FALSE(outcome.Completed);
        EXPECT_EQ(statuses.last(), "Split failed: the file changed during the split.");
        EXPECT_EQ(dialogs.Errors, QStringList{"The file " + job.SourcePath +
                                              " changed while it was split: its pieces do not make one file. Split it again."});
        EXPECT_TRUE(outcome.HistoryFile.isEmpty());
        EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
        EXPECT_TRUE(QDir(context.StartupFolder + "/History").isEmpty());
    }
}

TEST_F(SplittingOverAnotherSet, APieceBeingSplitItselfIsNeverOffered) {
    // The source is itself an old piece of 812 bytes, which fit into the 1000 data bytes of one
    // new piece. Its base name is still movie, so the new set is movie.001 alone and 2 to 9 are
    // left over, less number 5, the source.
    job.SourcePath = Piece(5);
    job.Name = "movie.005";
    const std::string piece = ReadFile(Piece(5).toStdString());
    QStringList asked;
    OnNextModal([&](QWidget* w) {
        for (int i = 0; i < w->findChild<QListWidget*>()->count(); ++i) asked << w->findChild<QListWidget*>()->item(i)->text();
        testing_support::Press(w, "Continue");
    });
    SplitOutcome outcome = Run();   // one piece: movie.001
    ASSERT_TRUE(outcome.Completed);
    EXPECT_TRUE(asked.contains("movie.004") && asked.contains("movie.006")) << asked.join("|").toStdString();
    EXPECT_FALSE(asked.contains("movie.005"));
    EXPECT_EQ(outcome.Status, "Split completed. Pieces of another set moved to the trash: movie.002 - movie.004, "
                              "movie.006 - movie.009");
    EXPECT_EQ(ReadFile(Piece(5).toStdString()), piece);
}

TEST_F(Splitting, TheCommandLineJoinsTheSetItWrote) {
    ASSERT_TRUE(Run().Completed);
    QDir().mkpath(Q(dir / "joined"));
    // Only the first piece and a folder are passed; the joined file has to get the name movie.mkv
    // back by itself.
    const clitest::Ran join = clitest::RunVantrel({"join", "-q", Piece(1).toStdString(), "-o", dir / "joined"});
    ASSERT_EQ(join.Code, 0) << join.Err;
    // Compared inside EXPECT_TRUE, so that a mismatch does not print the raw bytes.
    EXPECT_TRUE(ReadFile(dir / "joined/movie.mkv") == data);
}
