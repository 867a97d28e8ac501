// The split's recovery pieces: written after the pieces, read back and used for a
// repair, cancelled, refused, written over older sets and onto full disks.
#include "modal.h"
#include "failure_print.h"
#include "run_watch.h"
#include "recovery.h"
#include "small_disk.h"
#include "splitting_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include <algorithm>
#include <filesystem>

using namespace split;
using testing_support::FolderNames;
using testing_support::OnNextModal;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

class SplittingWithRecovery : public Splitting {
protected:
    QString Recovery(int j) { return Q(dir / "out/movie") + QString::fromStdString(stamina::RecoveryExtension(j)); }
    std::vector<std::string> OutNames() { return FolderNames(dir / "out"); }
    // The history file's lines without their CR LF ends.
    QStringList HistoryLines(const SplitOutcome& outcome) {
        // The text ends with CR LF, so splitting leaves one empty string at the end. Taking it off
        // checks that the last line is complete and keeps it out of the line counts.
        QStringList lines = Q(ReadFile(dir / ("start/History/" + outcome.HistoryFile.toStdString()))).split("\r\n");
        EXPECT_EQ(lines.takeLast(), "");
        return lines;
    }
    // Runs `act` with the open progress window whenever its bar moves during the
    // step whose status line is `status`.
    void DuringStep(const QString& status, std::function<void(QWidget* progress, int percent)> act) {
        // The callback outlives this call, so it holds `status` and `act` by value. It takes the
        // place of an earlier onStatus, and it must be set before Run, which sends the statuses.
        onStatus = [this, status, act](const QString& text) {
            if (text != status) return;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "frmAVI" || !w->isVisible()) continue;
                // The window is the connection's context, so the connection ends with the window
                // and not with the step. `act` may therefore still be called during later steps,
                // and a handler that should work once has to guard itself.
                QObject::connect(w->findChild<QProgressBar*>("ProgressBar1"), &QProgressBar::valueChanged, w,
                                 [w, act](int percent) { act(w, percent); });
            }
        };
    }
};

// Turns the literals into strings, so that the comparison with FolderNames is by content and a
// failure prints both lists.
std::vector<std::string> Names(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

}  // namespace

TEST_F(SplittingWithRecovery, TwoRecoveryPiecesReadBackAndRebuildAnyTwoLostFiles) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    job.RecoveryPieces = 2;
    QStringList runLines;
    DuringStep("Building split file 3 of 3", [&](QWidget* progress, int) {
        runLines << progress->findChild<QLabel*>("lblRun")->text();
    });
    const SplitOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    // Drafted in the pass that sums the file, named once the pieces are complete.
    EXPECT_EQ(statuses, (QStringList{"", "Building 2 recovery pieces", "Building split file 1 of 3",
                                     "Building split file 2 of 3", "Building split file 3 of 3", "Split completed."}));
    EXPECT_EQ(OutNames(), Names({"movie.001", "movie.002", "movie.003", "movie.r01", "movie.r02"}));
    ASSERT_FALSE(runLines.isEmpty());
    // The pieces read the file once; the recovery pieces need no pass of their own.
    EXPECT_TRUE(runLines.last().startsWith("piece 3 of 3 · 2.5 kB of 2.5 kB")) << runLines.last().toStdString();

    // Each recovery piece carries the checksum of the whole file, so it is compared with one
    // computed independently from the source.
    const auto whole = static_cast<uint32_t>(stamina::DxFileCRC32(dir / "movie.mkv").Value);
    for (int j = 1; j <= 2; ++j) {
        stamina::RecoveryInfo info;
        ASSERT_EQ(stamina::ReadRecoveryInfo(Recovery(j).toStdString(), info), stamina::Failure{}) << j;
        EXPECT_EQ(info.DataPieces, 3);
        EXPECT_EQ(info.RecoveryPieces, 2);
        EXPECT_EQ(info.Number, j);
        EXPECT_EQ(info.PieceSize, 1512);
        EXPECT_EQ(info.OriginalSize, 2500);
        EXPECT_EQ(info.WholeCrc, whole);
        EXPECT_EQ(info.Name, "movie.mkv");
        EXPECT_EQ(ReadFile(Recovery(j).toStdString()).size(), 1512u) << "header and the first piece's data length";
    }

    // Any two of the five files lost: the rest joins into the file.
    const std::vector<QString> files{Piece(1), Piece(2), Piece(3), Recovery(1), Recovery(2)};
    for (size_t a = 0; a < files.size(); ++a) {
        for (size_t b = a + 1; b < files.size(); ++b) {
            SCOPED_TRACE(std::to_string(a + 1) + " and " + std::to_string(b + 1) + " lost");
            // A new folder for each pair, so the check finds the three surviving files and nothing
            // from the pair before.
            testing_support::TempDir copy;
            for (size_t i = 0; i < files.size(); ++i)
                if (i != a && i != b)
                    WriteFile(copy / QFileInfo(files[i]).fileName().toStdString(), ReadFile(files[i].toStdString()));
            stamina::RepairPlan plan;
            // As b is greater than a, this holds only for the pair 3 and 4. The data pieces are
            // all there, but without a recovery piece there is no set to check, which has an error
            // code of its own.
            if (a >= 3) {
                EXPECT_EQ(stamina::CheckRecoverySet({}, copy / "movie", true, plan).Code, stamina::kNoRecoveryPieces) << "both recovery pieces lost";
                continue;
            }
            ASSERT_EQ(stamina::CheckRecoverySet({}, copy / "movie", true, plan), stamina::Failure{});
            std::vector<int> lost;
            // Only data pieces count as damaged, numbered from 1. Losing indexes 0 and 4 gives the
            // list {1}; the lost recovery piece is not in it, and neither is it rebuilt.
            for (size_t i : {a, b})
                if (i < 3) lost.push_back(static_cast<int>(i + 1));
            EXPECT_EQ(plan.Damaged(), lost);
            ASSERT_TRUE(plan.Repairable());
            std::vector<int> rebuilt;
            ASSERT_EQ(stamina::JoinWithRepair({}, false, plan, copy / "joined.mkv", rebuilt), stamina::Failure{});
            EXPECT_EQ(rebuilt, lost);
            EXPECT_TRUE(ReadFile(copy / "joined.mkv") == data);
        }
    }

    // The history names the count and the recovery pieces, each with its record.
    const QStringList lines = HistoryLines(outcome);
    // Twenty opening lines, three more because of the recovery pieces (16 to 18), five blocks of
    // five lines, then six closing lines: 54. The blocks start at 23, 28 and 33 for the data
    // pieces and at 38 and 43 for the recovery pieces, so the closing rule is at 48. A line added
    // to the opening shifts all these indexes.
    ASSERT_EQ(lines.size(), 20 + 3 + 5 * 5 + 2 + 4);
    EXPECT_EQ(lines[14], " Output file name(s) " + Piece(1) + "  -");
    EXPECT_EQ(lines[15], QString(21, ' ') + Piece(3));
    EXPECT_EQ(lines[16], " Recovery pieces     2");
    EXPECT_EQ(lines[17], " Recovery file(s)    " + Recovery(1) + "  -");
    EXPECT_EQ(lines[18], QString(21, ' ') + Recovery(2));
    EXPECT_EQ(lines[19], QString(21, ' ') + "No file replace warning");
    EXPECT_EQ(lines[23], " Completed split for file 1 of 3");
    EXPECT_EQ(lines[38], " Completed recovery piece 1 of 2");
    EXPECT_EQ(lines[39], "    " + Recovery(1));
    EXPECT_EQ(lines[40], "    1,512 Bytes");
    // The third detail line is the creation date. Its value changes with each run, so only the
    // indent and the absence of the fallback text are checked.
    EXPECT_TRUE(lines[41].startsWith("    ") && lines[41] != "    Created date undetermined");
    EXPECT_EQ(lines[43], " Completed recovery piece 2 of 2");
    EXPECT_EQ(lines[44], "    " + Recovery(2));
    EXPECT_EQ(lines[48], QString(59, '=') + " ");
}

TEST_F(SplittingWithRecovery, NoneWritesNoRecoveryPieceAndNoRecoveryLine) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    const SplitOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(OutNames(), Names({"movie.001", "movie.002", "movie.003"}));
    const QStringList lines = HistoryLines(outcome);
    EXPECT_EQ(lines.size(), 20 + 3 * 5 + 2 + 4);
    // Leaving off the first letter matches "Recovery" and "recovery" alike.
    EXPECT_FALSE(lines.join("\n").contains("ecovery"));
}

// The recovery pieces are drafted in the pass that sums the file, before the pieces,
// and named after them: Cancel in either pass leaves no recovery piece.
TEST_F(SplittingWithRecovery, CancelWhileDraftingOrCuttingLeavesNoRecoveryPiece) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    // Sparse: cheap to make, yet each pass lasts long enough to be cancelled.
    const std::string head = testing_support::RandomBytes(5000, 9);
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "movie.mkv", head, int64_t{4} << 30));
    // 64 MiB of data a piece. At this size the 4 GiB source would make 64 pieces, but the split is
    // cancelled before the first is cut.
    job.AppliedPieceSize = (64 << 20) + 512;
    job.RecoveryPieces = 2;

    // Recognises the drafting pass by the text of a label in the progress window, since the window
    // has the same object name in the other steps. It returns null while no such window shows, and
    // the run helper uses that as its condition for acting.
    const auto drafting = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmAVI" && w->isVisible() &&
                w->findChild<QLabel*>("lblTo")->text() == "  CRC32, 2 recovery pieces")
                return w;
        // The cast gives both return statements the type QWidget*, without which the lambda's
        // return type could not be deduced.
        return static_cast<QWidget*>(nullptr);
    };
    SplitOutcome outcome;
    {
        // The inner block ends the helper's life before the second Run, so that it cannot press
        // Cancel there too.
        testing_support::DuringRun during(
            "frmAVI", [&] { drafting()->findChild<QPushButton*>("cmdCancel")->click(); },
            [&] { return drafting() != nullptr; });
        outcome = Run();
        // Tells a cancel that was never pressed, because drafting went by unseen, from one that
        // was pressed and had no effect.
        ASSERT_TRUE(during.Acted()) << "no progress window showed while drafting";
    }
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Status, "Split cancelled.");
    EXPECT_TRUE(OutNames().empty()) << "nothing written, no partial file either";

    // Large enough pieces for the worker's progress to reach the window mid-piece.
    ASSERT_TRUE(testing_support::WriteSparseFile(dir / "movie.mkv", head, int64_t{384} << 20));
    // 384 MiB in pieces of 128 MiB makes three, which the status text "2 of 3" below depends on.
    job.AppliedPieceSize = (int64_t{128} << 20) + 512;

    int cancelledAt = -1;
    DuringStep("Building split file 2 of 3", [&](QWidget* progress, int percent) {
        // Cancels once, and only strictly inside the piece: at 0 it may not have begun, and at 100
        // it would already be whole.
        if (cancelledAt >= 0 || percent <= 0 || percent >= 100) return;
        cancelledAt = percent;
        progress->findChild<QPushButton*>("cmdCancel")->click();
    });
    outcome = Run();
    ASSERT_GT(cancelledAt, 0) << "cancelled while the second piece was being written";
    EXPECT_EQ(outcome.Status, "Split cancelled.");
    EXPECT_TRUE(dialogs.Errors.isEmpty()) << "a cancel is no error";
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty()) << "no history for a split cut short";
    EXPECT_EQ(OutNames(), Names({"movie.001"})) << "the drafted recovery pieces are gone with the cancel";
}

TEST_F(SplittingWithRecovery, RefusedBeforeAnythingIsWritten) {
    // The two values just outside the permitted range of 0 to 99.
    for (int count : {-1, 100}) {
        job.RecoveryPieces = count;
        const SplitOutcome outcome = Run();
        EXPECT_FALSE(outcome.Completed);
        EXPECT_EQ(outcome.Status, "Recovery pieces: from 0 to 99");
        EXPECT_EQ(statuses.last(), outcome.Status);
    }
    // A file named as one of the recovery pieces, split into its own folder.
    WriteFile(dir / "out/movie.r02", data);
    // The base name stays "movie", so the second recovery piece would get exactly the path of the
    // source. With a count of 1, only movie.r01 is written and the same source can be split.
    job.SourcePath = Recovery(2);
    job.Name = "movie.r02";
    job.RecoveryPieces = 2;
    const SplitOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Status, "Not split: the recovery piece " + Recovery(2) + " would replace the file being split.");
    EXPECT_EQ(OutNames(), Names({"movie.r02"}));
    EXPECT_TRUE(ReadFile(Recovery(2).toStdString()) == data);
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    job.RecoveryPieces = 1;
    EXPECT_TRUE(Run().Completed) << "with one recovery piece it is not in the way";
    EXPECT_TRUE(ReadFile(Recovery(2).toStdString()) == data);
}

TEST_F(SplittingWithRecovery, TheReplaceQuestionAsksForExistingRecoveryPieces) {
    job.ReplaceWarning = true;
    job.RecoveryPieces = 2;
    WriteFile(Recovery(2).toStdString(), "the user's own file");
    dialogs.ReplaceAnswer = "n";
    SplitOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    // Only files that exist are asked about, so the data pieces and movie.r01 raise no question in
    // this run. The refusal comes before either recovery piece gets its name, hence "0 of 2",
    // although the first one was not in the way.
    EXPECT_EQ(dialogs.Asked, QStringList{Recovery(2)});
    EXPECT_EQ(outcome.Status, "Split cancelled: the pieces are complete, 0 of 2 recovery pieces written.");
    EXPECT_EQ(ReadFile(Recovery(2).toStdString()), "the user's own file");
    EXPECT_FALSE(QFile::exists(Recovery(1)));

    dialogs.Asked.clear();
    dialogs.ReplaceAnswer = "y";
    outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    // The refused run left its three data pieces behind, so they are asked about now. Recovery
    // piece 1 was not written then and is still missing from the list.
    EXPECT_EQ(dialogs.Asked, (QStringList{Piece(1), Piece(2), Piece(3), Recovery(2)}));
    stamina::RecoveryInfo info;
    EXPECT_EQ(stamina::ReadRecoveryInfo(Recovery(2).toStdString(), info), stamina::Failure{});
}

// An earlier split of the same name left recovery pieces (and pieces) the new one
// does not write: they are offered for the trash with the pieces of another set.
TEST_F(SplittingWithRecovery, RecoveryPiecesOfAnEarlierSplitAreOfferedForTheTrash) {
    // Each case splits the same file twice into one folder: first with the earlier values, then
    // with piece size 1512 and `Recovery` recovery pieces. `Trash` picks the answer to the
    // question, and `Left` is the sorted folder afterwards.
    struct Case {
        int EarlierPieceSize, EarlierRecovery, Recovery;
        bool Trash;
        const char* Status;
        std::vector<std::string> Left;
    };
    // In the third case, 300 bytes a piece give nine pieces and five recovery pieces. The new set
    // covers 001 to 003 and r01, so 004 to 009 and r02 to r05 are left over, and they remain
    // because the answer is Cancel. The last case writes over the whole earlier set, so nothing is
    // asked.
    const std::vector<Case> cases{
        {1512, 3, 2, true, "Split completed. Pieces of another set moved to the trash: movie.r03",
         {"movie.001", "movie.002", "movie.003", "movie.r01", "movie.r02"}},
        {1512, 2, 0, true, "Split completed. Pieces of another set moved to the trash: movie.r01, movie.r02",
         {"movie.001", "movie.002", "movie.003"}},
        {812, 5, 1, false, "Split completed. Pieces of another set remain: movie.004 - movie.009, movie.r02 - movie.r05",
         {"movie.001", "movie.002", "movie.003", "movie.004", "movie.005", "movie.006", "movie.007", "movie.008",
          "movie.009", "movie.r01", "movie.r02", "movie.r03", "movie.r04", "movie.r05"}},
        {1512, 2, 2, true, "Split completed.", {"movie.001", "movie.002", "movie.003", "movie.r01", "movie.r02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Status);
        // Starts each case with an empty folder, or the files left by the case before would be
        // offered as well.
        QDir(Q(dir / "out")).removeRecursively();
        QDir().mkpath(Q(dir / "out"));
        job.AppliedPieceSize = c.EarlierPieceSize;
        job.RecoveryPieces = c.EarlierRecovery;
        ASSERT_TRUE(Run().Completed);
        job.AppliedPieceSize = 1512;
        job.RecoveryPieces = c.Recovery;
        QStringList asked;
        // The handler is set before Run because the dialog opens inside it. It is left out where
        // no question is expected, so that it does not wait for some later dialog.
        if (std::string(c.Status) != "Split completed.") {
            OnNextModal([&](QWidget* w) {
                auto* list = w->findChild<QListWidget*>("lstSummary");
                for (int i = 0; i < list->count(); ++i) asked << list->item(i)->text();
                testing_support::Press(w, c.Trash ? "Continue" : "Cancel");
            });
        }
        const SplitOutcome outcome = Run();
        ASSERT_TRUE(outcome.Completed);
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_EQ(OutNames(), c.Left);
        for (int j = 1; j <= c.Recovery; ++j) {
            stamina::RecoveryInfo info;
            ASSERT_EQ(stamina::ReadRecoveryInfo(Recovery(j).toStdString(), info), stamina::Failure{});
            // The name alone would not tell a new movie.r01 from the earlier one; the stored count
            // does in the cases where the two numbers differ.
            EXPECT_EQ(info.RecoveryPieces, c.Recovery) << "of the new set";
        }
        if (!asked.isEmpty()) {
            EXPECT_EQ(asked.last(), "Move them to the trash?");
        }
    }
}

// Files named like recovery pieces that are none, a link to one, and the file being
// split are never offered.
TEST_F(SplittingWithRecovery, OnlyRealRecoveryPiecesAreOffered) {
    job.RecoveryPieces = 3;
    ASSERT_TRUE(Run().Completed);
    // Three files that must not be offered: one with the right name but other content, a link to a
    // real recovery piece, and a true copy whose extension has one digit instead of two.
    WriteFile(Recovery(4).toStdString(), "an archive volume of the user's, not a recovery piece");
    QFile::link(Recovery(3), Recovery(5));
    WriteFile(Q(dir / "out/movie.r3").toStdString(), ReadFile(Recovery(3).toStdString()));
    job.RecoveryPieces = 1;
    // Forgets the calls of the first run, so that the list below holds only what the second one
    // sends to the trash.
    shell.Calls.clear();
    testing_support::AnswerNextModal("Continue");
    const SplitOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(outcome.Status, "Split completed. Pieces of another set moved to the trash: movie.r02, movie.r03");
    EXPECT_EQ(shell.Calls, (QStringList{"trash " + Recovery(2), "trash " + Recovery(3)}));
    EXPECT_EQ(ReadFile(Recovery(4).toStdString()), "an archive volume of the user's, not a recovery piece");
    EXPECT_TRUE(QFileInfo(Recovery(5)).isSymLink());
    EXPECT_TRUE(QFile::exists(Q(dir / "out/movie.r3")));
}

TEST_F(SplittingWithRecovery, RemovableTargetsAskForEachRecoveryPiecesDisk) {
    // '2' marks a removable drive and '3' a fixed one, as in the full disk test below.
    context.DriveTable = {{"/", '3'}, {Q(dir / "out/"), '2'}};
    context.Settings->WriteSetting("Settings", "Sok", "1");
    job.RecoveryPieces = 2;
    QStringList prompts, paths;
    auto prompt = [&](const QString& text, const QString&, const QString& path, const QString&) {
        prompts << text;
        paths << path;
        // The volume name carries the number of the prompt, which ties each history record to its
        // own answer: the second recovery piece is the fifth prompt, so DISK5 is expected.
        return DisketteAnswer{"O", "0A0B-0C0D", "DISK" + QString::number(prompts.size())};
    };
    const SplitOutcome outcome = Run(prompt);
    ASSERT_TRUE(outcome.Completed);
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 3", "Insert diskette 2 of 3", "Insert diskette 3 of 3",
                                    "Insert diskette for recovery piece 1 of 2",
                                    "Insert diskette for recovery piece 2 of 2"}));
    EXPECT_EQ(paths, (QStringList{Piece(1), Piece(2), Piece(3), Recovery(1), Recovery(2)}));
    // On a removable target each recovery piece is a step of its own after the data pieces, in
    // place of the single drafting step seen on a fixed disk.
    EXPECT_EQ(statuses.mid(4, 2), (QStringList{"Building recovery piece 1 of 2", "Building recovery piece 2 of 2"}));
    for (int j = 1; j <= 2; ++j) {
        stamina::RecoveryInfo info;
        ASSERT_EQ(stamina::ReadRecoveryInfo(Recovery(j).toStdString(), info), stamina::Failure{});
        EXPECT_EQ(info.Number, j);
    }
    const QStringList lines = HistoryLines(outcome);
    // The block is searched for rather than indexed, because on a removable target each block also
    // holds the serial number and volume name.
    const auto at = lines.indexOf(" Completed recovery piece 2 of 2");
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[at + 4], "    Diskette volume serial number:  0A0B-0C0D");
    EXPECT_EQ(lines[at + 5], "    Diskette volume Name:           DISK5");

    // Cancelled at the second recovery piece's disk: the first one stays, complete.
    statuses.clear();
    prompts.clear();
    std::filesystem::remove_all(dir / "out");
    QDir().mkpath(Q(dir / "out"));
    auto cancelSecond = [&](const QString& text, const QString&, const QString&, const QString&) {
        prompts << text;
        // Accepts every disk up to recovery piece 1 and cancels at the next, so the count in the
        // status and the folder should both show exactly one recovery piece.
        return DisketteAnswer{text.endsWith("recovery piece 2 of 2") ? "C" : "O"};
    };
    EXPECT_FALSE(Run(cancelSecond).Completed);
    EXPECT_EQ(statuses.last(), "Split cancelled: the pieces are complete, 1 of 2 recovery pieces written.");
    EXPECT_EQ(OutNames(), Names({"movie.001", "movie.002", "movie.003", "movie.r01"}));
}

// The disk fills up with the recovery pieces: the error names one, nothing of them is left,
// the pieces stay. On a removable disk the same recovery piece is asked for again.
TEST_F(SplittingWithRecovery, AFullDiskDuringARecoveryPiece) {
    // The data alone takes 300 of the 384 KiB, which leaves less than the 100.5 KiB of one
    // recovery piece. Two drafts (201 KiB) fit on the empty disk, four (402 KiB) do not.
    testing_support::SmallDisk disk(384 << 10);
    if (!disk.Mounted()) GTEST_SKIP() << "needs a disk of its own";
    data = testing_support::RandomBytes(300 << 10, 11);
    WriteFile(dir / "movie.mkv", data);
    job.AppliedPieceSize = (100 << 10) + 512;
    job.TargetFolder = Q(disk.Path()) + "/";
    // 2: room for the drafted recovery pieces until the data pieces need it back; 4:
    // no room even for them. Either way the data pieces come first.
    for (const auto& [removable, recovery] : {std::pair{false, 2}, std::pair{false, 4}, std::pair{true, 2}}) {
        SCOPED_TRACE((removable ? "removable, " : "fixed, ") + std::to_string(recovery));
        job.RecoveryPieces = recovery;
        // Empties the disk between the combinations, since files left from the last one would
        // change how much room there is.
        for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) std::filesystem::remove(entry);
        dialogs.Errors.clear();
        statuses.clear();
        QStringList prompts;
        context.DriveTable = {{"/", '3'}, {job.TargetFolder, removable ? '2' : '3'}};
        auto prompt = [&](const QString& text, const QString&, const QString&, const QString&) {
            prompts << text;
            // The text is added before it is counted, so a first request counts 1 and is accepted.
            // A repeat counts 2 and is cancelled, which ends a retry that would otherwise go on
            // with the same full disk.
            return DisketteAnswer{prompts.count(text) > 1 ? "C" : "O"};
        };
        const SplitOutcome outcome = Run(prompt);
        EXPECT_FALSE(outcome.Completed);
        ASSERT_EQ(dialogs.Errors.size(), 1);
        // Only the common start of the names is compared, as which recovery piece runs out of room
        // depends on the combination.
        EXPECT_TRUE(dialogs.Errors[0].startsWith(job.TargetFolder + "movie.r0")) << dialogs.Errors[0].toStdString();
        EXPECT_EQ(statuses.last(), "Split cancelled: the pieces are complete, 0 of " + QString::number(recovery) +
                                       " recovery pieces written.");
        EXPECT_EQ(FolderNames(disk.Path()), Names({"movie.001", "movie.002", "movie.003"}));
        if (removable) {
            // After the three prompts for data pieces, the same recovery piece is asked for twice:
            // once to begin, and once more after the disk was full.
            EXPECT_EQ(prompts.mid(3), (QStringList{"Insert diskette for recovery piece 1 of 2",
                                                   "Insert diskette for recovery piece 1 of 2"}));
        }
    }
}

// A link planted where a recovery piece goes is replaced, never written through.
TEST_F(SplittingWithRecovery, ALinkPlantedAtARecoveryPieceIsReplaced) {
    WriteFile(dir / "elsewhere.txt", "not to be touched");
    ASSERT_TRUE(QFile::link(Q(dir / "elsewhere.txt"), Recovery(1)));
    job.RecoveryPieces = 1;
    ASSERT_TRUE(Run().Completed);
    // Both halves matter: the name now holds a readable recovery piece of its own, and the file
    // the link pointed to keeps its text.
    EXPECT_FALSE(QFileInfo(Recovery(1)).isSymLink());
    stamina::RecoveryInfo info;
    EXPECT_EQ(stamina::ReadRecoveryInfo(Recovery(1).toStdString(), info), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "not to be touched");
}

// The file changes after the recovery pieces were drafted from it, as its pieces are
// cut: the split fails as any split of a changing file does, and the drafted pieces,
// which would not match, are not kept.
TEST_F(SplittingWithRecovery, ASourceChangedAfterTheDraftLeavesNoRecoveryPiece) {
    context.Settings->WriteSetting("Settings", "Sok", "1");
    job.RecoveryPieces = 2;
    onStatus = [this](const QString& text) {
        // This status follows the drafting, so the drafts describe the old content. The new
        // content has the same 2500 bytes, which means a comparison of sizes alone would not
        // notice the change.
        if (text == "Building split file 1 of 3")
            WriteFile(job.SourcePath.toStdString(), testing_support::RandomBytes(2500, 4));
    };
    const SplitOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(outcome.Status, "Split failed: the file changed during the split.");
    // The data pieces already cut stay in the folder; only the recovery pieces are withheld.
    EXPECT_EQ(OutNames(), Names({"movie.001", "movie.002", "movie.003"}));
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
}

// Names a shell or a pattern would read otherwise, and the longest name a folder
// takes: the recovery pieces carry them as they are, and stale ones are found.
TEST_F(SplittingWithRecovery, OddAndLongNames) {
    // The last name is 251 letters plus ".mkv", 255 bytes. With ".r02" in place of ".mkv" the
    // recovery piece has the same length, so no room is left for a longer temporary name.
    const std::vector<std::string> names{"-rf *.mkv", "a[1]?.mkv", "it's \"q\" .mkv", "line\nbreak.mkv",
                                         std::string(251, 'x') + ".mkv"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size() > 40 ? "255 bytes" : name);
        WriteFile(dir / name, data);
        job.SourcePath = Q(dir / name);
        job.Name = Q(name);
        // The base name has to be worked out anew for each source, since every output name is
        // built from it. For the same reason the path below is put together here instead of with
        // Recovery, which is tied to "movie".
        job.BaseName = SplitBaseName(job.Name);
        job.RecoveryPieces = 2;
        ASSERT_TRUE(Run().Completed) << dialogs.Errors.join("|").toStdString();
        const QString second = job.TargetFolder + job.BaseName + ".r02";
        stamina::RecoveryInfo info;
        ASSERT_EQ(stamina::ReadRecoveryInfo(second.toStdString(), info), stamina::Failure{});
        // One recovery piece fewer than in the first run makes .r02 stale, so the search for old
        // pieces has to find it under a name that contains pattern characters, quotes or a line
        // break.
        job.RecoveryPieces = 1;
        testing_support::AnswerNextModal("Continue");
        const SplitOutcome outcome = Run();
        EXPECT_EQ(outcome.Status, "Split completed. Pieces of another set moved to the trash: " + job.BaseName + ".r02");
        EXPECT_FALSE(QFile::exists(second));
    }
}
