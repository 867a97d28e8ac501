// The merge of sets with recovery pieces: missing and damaged pieces rebuilt on the
// way, sets that cannot be rebuilt refused before anything is written.
#include "crc_text.h"
#include "failure_print.h"
#include "merge_runner.h"
#include "qt_print.h"
#include "runner_context.h"
#include "recovery.h"
#include "repairing_join.h"
#include "scripted_dialogs.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

using namespace merge;
using testing_support::ReadFile;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Builds a split set with recovery pieces in a folder of its own, lets a test harm it, and runs
// the merge on it through job. SetUp leaves five pieces, four of 1000 data bytes and one of 700,
// with two recovery pieces. A test needing other sizes calls MakeSet again before it touches
// pieces or job, since MakeSet rewrites both. Dialog errors and statuses pile up over several Run
// calls in one test.
class RepairingMerge : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::PrepareMergeContext(context, dir);
        context.Settings->WriteSetting("Settings", "Mok", "1");
        job.TargetFolder = Q(dir / "out");
        job.TargetName = "movie.mkv";
        MakeSet(4700, 1000, 2);
    }
    // The original split into pieces of `dataBytes` beside `recovery` recovery pieces.
    void MakeSet(int64_t size, int64_t dataBytes, int recovery) {
        // A second MakeSet may give fewer pieces than the first: going from five to two would
        // otherwise leave .003 to .005 of the old set beside the new one.
        for (const QString& old : QDir(Q(dir / "pieces")).entryList(QDir::Files)) QFile::remove(Q(dir / "pieces") + "/" + old);
        data = testing_support::RandomBytes(static_cast<size_t>(size), 9);
        WriteFile(dir / "movie.mkv", data);
        const std::string source = dir / "movie.mkv", base = dir / "pieces/movie";
        count = stamina::SplitPiecesForSize(stamina::kPieceHeaderSize + dataBytes, size);
        for (int i = 1; i <= count; ++i)
            ASSERT_EQ(stamina::WriteSplitPiece(nullptr, stamina::kPieceHeaderSize + dataBytes, i, source, base), stamina::Failure{});
        const auto crc = static_cast<uint32_t>(stamina::DxFileCRC32(source).Value);
        ASSERT_EQ(stamina::WriteRecoveryPieces(nullptr, stamina::kPieceHeaderSize + dataBytes, recovery, 1, recovery,
                                               source, base, crc), stamina::Failure{});
        job.PiecePath = Q(base + ".001");
        job.CountText = QString::number(count);
    }
    std::string Piece(const std::string& extension) { return dir / ("pieces/movie" + extension); }
    void Delete(const std::string& extension) { ASSERT_EQ(::unlink(Piece(extension).c_str()), 0) << extension; }
    // Counts `at` from the end of the header, which stays as it was. It must lie within the
    // piece's data, so below 700 for the last piece of the set from SetUp. The xor always changes
    // the byte, and a second call with the same place restores it.
    void FlipDataByte(const std::string& extension, size_t at) {
        std::string piece = ReadFile(Piece(extension));
        piece[stamina::kPieceHeaderSize + at] = static_cast<char>(piece[stamina::kPieceHeaderSize + at] ^ 0x40);
        WriteFile(Piece(extension), piece);
    }
    MergeOutcome Run(MergePrompt prompt = {}) {
        MergeRunner runner(
            context, dialogs,
            [this](const QString& text) {
                statuses << text;
                if (onStatus) onStatus(text);
            },
            std::move(prompt));
        return runner.Run(job);
    }
    // Hidden entries count too, so a partial file under a dotted name cannot go unnoticed.
    QStringList OutFolder() {
        return QDir(Q(dir / "out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    std::string Target() { return dir / "out/movie.mkv"; }
    QString History(const MergeOutcome& outcome) {
        return Q(ReadFile(dir / ("start/History/" + outcome.HistoryFile.toStdString())));
    }

    // Members are built in this order and destroyed in reverse: the folder outlives what works in
    // it, and context exists before dialogs, which is constructed with it.
    TempDir dir;
    shell::AppContext context;
    ScriptedDialogs dialogs{context, nullptr};
    MergeJob job;
    std::string data;
    int count = 0;
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
};

// The piece progress windows' titles and the whole-run lines they showed.
struct ProgressWatch {
    QStringList Titles, Lines, From;
    QTimer Timer;
    ProgressWatch() {
        // The timer ticks only while the merge lets the event loop run, so this samples the
        // windows: a text that comes and goes between two ticks is not recorded. The lambda holds
        // `this`, and the connection ends with the Timer member.
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() != "frmAVI" || !w->isVisible()) continue;
                if (!Titles.contains(w->windowTitle())) Titles << w->windowTitle();
                // Keeps what stands before the first " · ", so whatever follows it in the label
                // adds no further lines to the list.
                const QString run = w->findChild<QLabel*>("lblRun")->text().section(QString::fromUtf8(" · "), 0, 0);
                if (!run.isEmpty() && !Lines.contains(run)) Lines << run;
                const QString from = w->findChild<QLabel*>("lblFrom")->text();
                if (!From.contains(from)) From << from;
            }
        });
        Timer.start(0);
    }
};

}  // namespace

TEST_F(RepairingMerge, TwoDeletedPiecesAreRebuiltAndNamed) {
    // The names used below fit five pieces only; .005 is the short last one, with 700 bytes. Two
    // lost pieces are the most that two recovery pieces can make up for.
    ASSERT_EQ(count, 5);
    Delete(".002");
    Delete(".005");
    const MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_TRUE(ReadFile(Target()) == data);
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    const QString rebuilt = "Rebuilt from recovery pieces: movie.002, movie.005";
    EXPECT_EQ(statuses.last(), "Merge completed. " + rebuilt);
    EXPECT_EQ(outcome.CompletedText, "Merge completed. " + rebuilt);
    const QString history = History(outcome);
    EXPECT_TRUE(history.contains("\r\n " + rebuilt + "\r\n")) << history.toStdString();
    EXPECT_TRUE(history.contains(" Merge completed:    " + Q(Target())));
    EXPECT_TRUE(history.contains(
        "CRC32: " + platform::CrcText(static_cast<uint32_t>(stamina::DxFileCRC32(dir / "movie.mkv").Value)) + "\r\n"));
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
}

TEST_F(RepairingMerge, ProgressWindowShowsTheRebuildingRun) {
    Delete(".003");
    ProgressWatch watch;
    ASSERT_TRUE(Run().Completed) << dialogs.Errors.join("; ").toStdString();
    watch.Timer.stop();
    EXPECT_EQ(watch.Titles, QStringList{"Vantrel - Merge"});
    // The text names the span of pieces read and the one being rebuilt. Other texts may have been
    // sampled too, hence contains; titles and run lines must match exactly, which rules out a
    // second title or another run line.
    EXPECT_TRUE(watch.From.contains("  " + Q(Piece(".001")) + " - movie.005, rebuilding movie.003"))
        << watch.From.join(" / ").toStdString();
    EXPECT_EQ(watch.Lines, QStringList{"all 5 pieces"});
}

// A byte flipped in a piece's data leaves its header sound: the join finds it on
// the way and hands over to the recovery pieces instead of failing.
TEST_F(RepairingMerge, DamageFoundMidJoinIsRepaired) {
    FlipDataByte(".003", 17);
    const MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    EXPECT_TRUE(ReadFile(Target()) == data);
    EXPECT_EQ(statuses.last(), "Merge completed. Rebuilt from recovery pieces: movie.003");
    EXPECT_TRUE(statuses.contains("Reading file 3 of 5")) << "the plain join ran first";
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
}

// Three flipped bytes look sound to the headers: the join starts, finds them, and the
// old target survives the refusal.
TEST_F(RepairingMerge, TooMuchDamageFoundMidJoinKeepsTheOldTarget) {
    // Three damaged pieces are one more than the two recovery pieces can replace. Place 100 exists
    // in the 700 byte last piece too.
    for (const char* piece : {".001", ".003", ".005"}) FlipDataByte(piece, 100);
    const std::string old = testing_support::RandomBytes(900, 5);
    WriteFile(Target(), old);
    const MergeOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    // A plain join meets .001 first; all three names in the message mean that the rest of the set
    // was examined before the refusal.
    EXPECT_EQ(dialogs.Errors,
              QStringList{"Not repairable: 3 damaged, 2 recovery pieces. Missing or damaged: movie.001, movie.003, movie.005"});
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_TRUE(ReadFile(Target()) == old);
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
}

TEST_F(RepairingMerge, MoreDamageThanRecoveryIsRefusedBeforeAnything) {
    // With an old target in place this setting would bring up the question, which gives the check
    // that nothing was asked its meaning.
    job.ReplaceWarning = true;
    const std::string old = testing_support::RandomBytes(900, 4);
    WriteFile(Target(), old);
    Delete(".002");
    Delete(".004");
    // A file without a header counts like a missing one: two deleted and this one make the 3
    // damaged.
    WriteFile(Piece(".003"), "no piece at all");
    const MergeOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(dialogs.Errors,
              QStringList{"Not repairable: 3 damaged, 2 recovery pieces. Missing or damaged: movie.002, movie.003, movie.004"});
    EXPECT_TRUE(dialogs.Asked.isEmpty()) << "refused before the replace question";
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_TRUE(ReadFile(Target()) == old);
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());

    ::unlink(Target().c_str());
    // Run again without an old target, so that a target or partial file made by the refused merge
    // could not hide behind it.
    EXPECT_FALSE(Run().Completed);
    EXPECT_TRUE(OutFolder().isEmpty()) << "no target, no partial: " << OutFolder().join(", ").toStdString();
}

TEST_F(RepairingMerge, RecoveryPieceStandsInForTheLostFirstPiece) {
    Delete(".001");
    job.PiecePath = Q(Piece(".r01"));
    const MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_TRUE(ReadFile(Target()) == data);
    EXPECT_EQ(statuses.last(), "Merge completed. Rebuilt from recovery pieces: movie.001");
    // The history records the piece that was picked, not the first piece that was rebuilt.
    EXPECT_TRUE(History(outcome).contains(" Filename            " + Q(Piece(".r01"))));
}

TEST_F(RepairingMerge, CancelInTheRepairingJoinKeepsTheOldTarget) {
    // Two pieces read in many stripes, each long enough for the window to see it while
    // the worker writes the rebuilt file.
    MakeSet(64 << 20, 32 << 20, 2);
    // 64 MiB at 32 MiB a piece makes two pieces, so half of the target has to be rebuilt.
    Delete(".002");
    const std::string old = testing_support::RandomBytes(4000, 21);
    WriteFile(Target(), old);
    bool clicked = false;
    QTimer watch;
    // Polls from the event loop that runs during the merge, as the click has to land while the
    // runner is busy. `clicked` allows one click only.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "frmAVI" || !w->isVisible() || clicked) continue;
            // Half-way through writing the rebuilt file.
            const int percent = w->findChild<QProgressBar*>("ProgressBar1")->value();
            // Waits for the repairing join, told by "rebuilding" in the label, and for 10 to 40
            // percent, so that writing has begun and is far from done when the cancel arrives.
            if (!w->findChild<QLabel*>("lblFrom")->text().contains("rebuilding") || percent < 10 || percent > 40) continue;
            clicked = true;
            w->findChild<QPushButton*>("cmdCancel")->click();
        }
    });
    watch.start(0);
    const MergeOutcome outcome = Run();
    watch.stop();
    // Tells a run in which the button was never pressed from one in which the cancel did not work.
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(outcome.Completed);
    EXPECT_TRUE(dialogs.Errors.isEmpty()) << "a cancel is no error: " << dialogs.Errors.join("; ").toStdString();
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_TRUE(ReadFile(Target()) == old);
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
}

TEST_F(RepairingMerge, FullDiskDuringTheRepairingJoinLeavesNothingHalfWritten) {
    // A 600 KiB target cannot fit on a disk of 256 KiB, so the write fails on the way. Where the
    // disk cannot be mounted the test is skipped.
    testing_support::SmallDisk disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own";
    MakeSet(600 * 1024, 100 * 1024, 2);
    Delete(".004");
    const std::string old = "the old rebuild";
    WriteFile(disk / "movie.mkv", old);
    job.TargetFolder = Q(disk.Path());
    context.DriveTable = {{"/", '3'}, {Q(disk.Path() + "/"), '3'}};
    const MergeOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    ASSERT_EQ(dialogs.Errors.size(), 1);
    EXPECT_TRUE(dialogs.Errors[0].contains(QString::fromStdString(stamina::ErrorText(stamina::kDiskFull))))
        << dialogs.Errors[0].toStdString();
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_TRUE(ReadFile(disk / "movie.mkv") == old);
    EXPECT_EQ(QDir(Q(disk.Path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"movie.mkv"});
}

// A stick that holds the whole set is joined from its folder: no disk is asked for.
TEST_F(RepairingMerge, RemovableFolderHoldingTheSetIsRepairedInPlace) {
    // Kind '2' is a removable drive. With .004 gone the folder is still taken as holding the set,
    // since other pieces lie there beside the first.
    context.DriveTable = {{"/", '3'}, {Q(dir / "pieces/"), '2'}};
    Delete(".004");
    int asked = 0;
    const MergeOutcome outcome = Run([&asked](const DisketteRequest&) {
        ++asked;
        // An empty answer means giving up, so a run that asked would not complete.
        return DisketteAnswer{};
    });
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(ReadFile(Target()) == data);
}

// One disk at a time nothing can be rebuilt: the error tells how it could be.
TEST_F(RepairingMerge, DiskAtATimeDamageTellsToGatherTheSet) {
    FlipDataByte(".002", 5);
    const QString damaged =
        Q(Piece(".002")) + ": " + QString::fromStdString(stamina::ErrorText(stamina::kPieceDamaged));
    struct Case {
        char Kind;
        bool Recovery;
        QString Error;
    };
    // The cases depend on their order: the second deletes the recovery pieces for good, so the one
    // that needs them comes first. Errors are cleared for each case because dialogs is shared.
    for (const Case& c : {Case{'1', true, damaged + " " + CopyForRepairHint()}, Case{'1', false, damaged}}) {
        SCOPED_TRACE(c.Kind);
        if (!c.Recovery) {
            Delete(".r01");
            Delete(".r02");
        }
        dialogs.Errors.clear();
        context.DriveTable = {{"/", '3'}, {Q(dir / "pieces/"), c.Kind}};
        QStringList asked;
        const MergeOutcome outcome = Run([&asked](const DisketteRequest& r) {
            asked << r.ExpectedSequence;
            // The second time piece 2 is asked for, the user gives up.
            if (asked.count(r.ExpectedSequence) > 1) return DisketteAnswer{};
            return DisketteAnswer{"O", "", "", r.ExpectedSequence, "", "movie.mkv"};
        });
        EXPECT_FALSE(outcome.Completed);
        // Piece 2 is asked for again after its damage is found; giving up then ends the run with
        // the damage error, not as a plain cancel.
        EXPECT_EQ(asked, (QStringList{"1 of 5", "2 of 5", "2 of 5"}));
        EXPECT_EQ(dialogs.Errors, QStringList{c.Error});
        EXPECT_TRUE(OutFolder().isEmpty());
    }
}

TEST_F(RepairingMerge, RecoveryPieceAsTargetIsRefused) {
    const std::string recovery = ReadFile(Piece(".r02"));
    job.TargetFolder = Q(dir / "pieces");
    job.TargetName = "movie.r02";
    EXPECT_FALSE(Run().Completed);
    EXPECT_EQ(dialogs.Errors, QStringList{Q(Piece(".r02")) + ": " +
                                          QString::fromStdString(stamina::ErrorText(stamina::kTargetIsPiece))});
    EXPECT_TRUE(ReadFile(Piece(".r02")) == recovery);
    // A link planted under the target's name leads to the recovery piece all the same.
    dialogs.Errors.clear();
    job.TargetFolder = Q(dir / "out");
    job.TargetName = "movie.mkv";
    // The link in "out" has an ordinary name, so comparing names is not enough: the target has to
    // be followed to the file it leads to. The error still names the link.
    ASSERT_EQ(::symlink(Piece(".r02").c_str(), Target().c_str()), 0);
    EXPECT_FALSE(Run().Completed);
    EXPECT_EQ(dialogs.Errors, QStringList{Q(Target()) + ": " +
                                          QString::fromStdString(stamina::ErrorText(stamina::kTargetIsPiece))});
    EXPECT_TRUE(ReadFile(Piece(".r02")) == recovery);
}

// The headers said the first recovery piece was sound; its data is not: the join
// learns it on the way and rebuilds from the other one.
TEST_F(RepairingMerge, DamagedRecoveryPieceIsPassedOver) {
    // One piece lost and one recovery piece damaged leave .r02 as the only one to rebuild from,
    // just enough for a single piece.
    Delete(".004");
    FlipDataByte(".r01", 9);
    const MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_TRUE(ReadFile(Target()) == data);
    EXPECT_EQ(statuses.last(), "Merge completed. Rebuilt from recovery pieces: movie.004");
}

TEST(RepairTexts, StandInsForLostFirstPieces) {
    struct Case {
        QStringList Names, StandIns;
    };
    for (const Case& c : {
             Case{{"a.001", "a.002", "a.r01", "a.r02"}, {}},
             Case{{"a.002", "a.r01", "a.r02"}, {"a.r01"}},
             Case{{"a.002", "a.r03", "a.r02"}, {"a.r02"}},
             Case{{"b.r01", "a.r01", "a.001", "c.r1", "d.r001", "e.r00", "f.R01"}, {"b.r01"}},
             Case{{"x y [1].r05", "-z.r01"}, {"-z.r01", "x y [1].r05"}},
         }) {
        QStringList got = FirstPieceStandIns(c.Names);
        got.sort();
        EXPECT_EQ(got, c.StandIns) << c.Names.join(",").toStdString();
    }
}
