/*
 * Runs whole merges through MergeRunner and checks what they leave behind: the target file, the
 * target folder, the history file and the status texts. SetUp splits a small file into three
 * pieces and describes the merge in job; a test changes the job, the settings or the drive table
 * and then calls Run. The pieces are joined directly, or a prompt callback is asked for each one,
 * depending on the kind of drive they lie on. Errors and questions end up in ScriptedDialogs.
 */
#include "crc_text.h"
#include "failure_print.h"
#include "merge_runner.h"
#include "qt_print.h"
#include "runner_context.h"
#include "run_program.h"
#include "scripted_dialogs.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

using namespace merge;
using testing_support::ReadFile;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class Merging : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::PrepareMergeContext(context, dir);
        data = testing_support::RandomBytes(2500, 9);
        WriteFile(dir / "movie.mkv", data);
        // Only the modification time is set; UTIME_OMIT leaves the access time alone. It has to
        // happen before the split, because the pieces record the original's date and a later test
        // expects it back.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
        ::utimensat(AT_FDCWD, (dir / "movie.mkv").c_str(), times, 0);
        // After the 512-byte header a piece holds 1,000 bytes, so the 2,500 bytes are spread as
        // 1,000, 1,000 and 500.
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, i, dir / "movie.mkv", dir / "pieces/movie"), stamina::Failure{});
        job.PiecePath = Q(dir / "pieces/movie.001");
        job.TargetFolder = Q(dir / "out");
        job.TargetName = "movie.mkv";
        job.CountText = "3";
    }
    // Makes a new runner for each call, so a test can change job and run again, but statuses keeps
    // growing across calls. An empty prompt is enough while the pieces lie on a drive that is
    // joined directly. onStatus is looked up at each text, so it can be set at any time before the
    // run.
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
    // What the target folder holds, hidden files included.
    QStringList OutFolder() {
        return QDir(Q(dir / "out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QString Target() { return Q(dir / "out/movie.mkv"); }
    // Zeroed first, so a path that cannot be read gives time 0 and not leftovers.
    struct stat StatOf(const QString& path) {
        struct stat st {};
        ::stat(path.toStdString().c_str(), &st);
        return st;
    }

    TempDir dir;
    shell::AppContext context;
    // Declared after context, which has to exist before the dialogs are built from it.
    ScriptedDialogs dialogs{context, nullptr};
    MergeJob job;
    std::string data;
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
};

}  // namespace

TEST_F(Merging, RebuildsTheFileWithTheOriginalDate) {
    context.Settings->WriteSetting("Settings", "DateTime", "1");
    MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_TRUE(ReadFile(Target().toStdString()) == data);
    EXPECT_EQ(StatOf(Target()).st_mtim.tv_sec, 1234567890);
    // The first text is empty: a run clears the status line before it reports the first piece.
    EXPECT_EQ(statuses, (QStringList{"", "Reading file 1 of 3", "Reading file 2 of 3", "Reading file 3 of 3",
                                     "Merge completed."}));
    EXPECT_TRUE(outcome.DirectFlow);
    context.Settings->WriteSetting("Settings", "DateTime", "0");
    // Removed so that the second run writes a new file and does not meet the first result.
    QFile::remove(Target());
    ASSERT_TRUE(Run().Completed);
    // A margin of one day keeps the check clear of the original's time.
    EXPECT_GT(StatOf(Target()).st_mtim.tv_sec, 1234567890 + 86400) << "the current time when not restored";
}

TEST_F(Merging, HistoryWithTheReplacedFileBlock) {
    context.Settings->WriteSetting("Settings", "Mok", "1");
    WriteFile(Target().toStdString(), "an older rebuild");
    // Taken before the run, which replaces this file.
    const int64_t oldCrc = stamina::DxFileCRC32(Target().toStdString()).Value;
    MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed);
    const QStringList lines = Q(ReadFile(dir / ("start/History/" + outcome.HistoryFile.toStdString()))).split("\r\n");
    const QString blanks(21, ' ');
    ASSERT_EQ(lines.size(), 40) << "19 header, 5 replaced, 3 reading, 8 end and 4 notes lines, and the last line end";
    EXPECT_EQ(lines[1], " Vantrel - File merge operation history file ");
    EXPECT_EQ(lines[12], " Target file name    movie.mkv");
    EXPECT_EQ(lines[19], " Replaced file:      " + Target());
    // "an older rebuild" is 16 characters long.
    EXPECT_EQ(lines[20], blanks + "16 Bytes");
    EXPECT_EQ(lines[22], blanks + "CRC32: " + platform::CrcText(static_cast<uint32_t>(oldCrc)));
    EXPECT_EQ(lines[23], " ");
    EXPECT_EQ(lines[24], " Reading file 1 of 3");
    EXPECT_EQ(lines[27], "  ");
    EXPECT_EQ(lines[28], " Merge completed:    " + Target());
    EXPECT_EQ(lines[29], blanks + "2,500 Bytes");
    EXPECT_EQ(lines[31], blanks + "CRC32: " + platform::CrcText(static_cast<uint32_t>(stamina::DxFileCRC32(dir / "movie.mkv").Value)));
    EXPECT_EQ(lines[35], "Notes not available");
    EXPECT_TRUE(context.Settings->ReadSetting("History", "File1", "").startsWith(outcome.HistoryFile + "\tmovie.mkv\t"));
}

TEST_F(Merging, DamagedPieceEndsAsCancelledWithItsError) {
    context.Settings->WriteSetting("Settings", "Mok", "1");
    std::string piece = ReadFile(dir / "pieces/movie.002");
    // Index 800 lies behind the 512-byte header, so one bit of the data changes while header and
    // length stay as they were. Only a check over the data can notice it.
    piece[800] = static_cast<char>(piece[800] ^ 1);
    WriteFile(dir / "pieces/movie.002", piece);
    MergeOutcome outcome = Run();
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(dialogs.Errors, QStringList{Q(dir / "pieces/movie.002") + ": " +
                                          QString::fromStdString(stamina::ErrorText(stamina::kPieceDamaged))})
        << "the refusal names the piece";
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_FALSE(statuses.contains("Merge completed."));
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
    EXPECT_TRUE(OutFolder().isEmpty()) << "no part of a rebuilt file stays: " << OutFolder().join(", ").toStdString();
}

struct Interruption {
    const char* Label;
    // Puts the pieces on a drive of kind 2, so the merge asks for each disk and the prompt can
    // stop it. Otherwise the pieces are joined directly and the prompt is not used.
    bool Removable;
    // Arranges for the merge to stop in its last piece.
    void (*Arrange)(const std::string& dir, std::function<void(const QString&)>& onStatus);
};

// Each way of stopping runs through the same test body, so all of them have to leave the target
// folder in the same state.
class MergeStopped : public Merging, public ::testing::WithParamInterface<Interruption> {};

TEST_P(MergeStopped, InItsLastPieceKeepsTheOldTargetByteIdentical) {
    const Interruption& c = GetParam();
    context.Settings->WriteSetting("Settings", "Mok", "1");
    // Makes the merge ask before it replaces the file. The single question expected below shows
    // that the run got past that point before it stopped.
    job.ReplaceWarning = true;
    if (c.Removable) context.DriveTable = {{"/", '3'}, {Q(dir / "pieces/"), '2'}};
    const std::string old = testing_support::RandomBytes(4000, 21);
    WriteFile(Target().toStdString(), old);
    // The old target is in place by now. Arrange is a plain function pointer, so its lambdas
    // capture nothing and work only with the folder and the status hook passed in.
    c.Arrange(dir.Path(), onStatus);
    MergeOutcome outcome = Run([](const DisketteRequest& r) {
        // A default answer counts as Cancel. The first two disks are accepted, so the merge stops
        // with two pieces already read.
        if (r.ExpectedSequence == "3 of 3") return DisketteAnswer{};
        return DisketteAnswer{"O", "0A0B-0C0D", "BACKUP", r.ExpectedSequence, "8/2/02", "movie.mkv"};
    });
    EXPECT_FALSE(outcome.Completed);
    EXPECT_EQ(dialogs.Asked, QStringList{Target()});
    EXPECT_TRUE(ReadFile(Target().toStdString()) == old);
    // The listing includes hidden files, so a partial file under another name would show up too.
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty()) << "no history for a merge that did not complete";
}

INSTANTIATE_TEST_SUITE_P(
    Merging, MergeStopped,
    ::testing::Values(
        Interruption{"DamagedLastPiece", false,
                     [](const std::string& d, std::function<void(const QString&)>&) {
                         std::string piece = ReadFile(d + "/pieces/movie.003");
                         // The last piece holds 500 bytes after its header and ends at 1,012, so
                         // index 600 is inside its data.
                         piece[600] = static_cast<char>(piece[600] ^ 1);
                         WriteFile(d + "/pieces/movie.003", piece);
                     }},
        Interruption{"CancelInTheProgressWindow", false,
                     [](const std::string&, std::function<void(const QString&)>& onStatus) {
                         // The status text is the hook into the running merge: when the last piece
                         // is announced, the progress window is looked up by name and its Cancel
                         // is pressed from inside the callback.
                         onStatus = [](const QString& text) {
                             if (text != "Reading file 3 of 3") return;
                             for (QWidget* w : QApplication::topLevelWidgets())
                                 if (w->objectName() == "frmAVI") w->findChild<QPushButton*>("cmdCancel")->click();
                         };
                     }},
        Interruption{"CancelledDiskWindow", true, [](const std::string&, std::function<void(const QString&)>&) {}}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Merging, ChecksBeforeAnythingIsJoined) {
    // The original itself is no piece, so the run has to end at the header check.
    job.PiecePath = Q(dir / "movie.mkv");
    Run();
    EXPECT_EQ(dialogs.Errors.last(), Q(dir / "movie.mkv") + ": Invalid Vantrel merge file");
    EXPECT_EQ(statuses.last(), "Invalid Vantrel merge file");
    job.PiecePath = Q(dir / "pieces/movie.001");
    // Names that are no plain name in the target folder.
    for (const QString& name : QStringList{"", ".", "..", "../movie.mkv", "sub/movie.mkv"}) {
        // Cleared in each round, so the comparison shows exactly one error for each name.
        dialogs.Errors.clear();
        job.TargetName = name;
        Run();
        EXPECT_EQ(dialogs.Errors, QStringList{"Target file name invalid"}) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Target()));
    EXPECT_FALSE(QFile::exists(Q(dir / "movie.mkv.001")));
    EXPECT_TRUE(OutFolder().isEmpty());
}

TEST_F(Merging, APieceOfTheSetAsTargetIsRefusedBeforeTheQuestion) {
    const std::string first = ReadFile(dir / "pieces/movie.001");
    job.TargetFolder = Q(dir / "pieces");
    job.TargetName = "movie.001";
    // The target exists and the warning is on, so a question would normally come. None may appear
    // here, because agreeing to it would replace a piece the merge still needs.
    job.ReplaceWarning = true;
    EXPECT_FALSE(Run().Completed);
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    EXPECT_EQ(dialogs.Errors, QStringList{Q(dir / "pieces/movie.001") + ": " +
                                          QString::fromStdString(stamina::ErrorText(stamina::kTargetIsPiece))});
    EXPECT_TRUE(ReadFile(dir / "pieces/movie.001") == first);
}

// A name of the set's own form breaks the set even when no file has it yet: a lost
// piece's, the next piece's, a recovery piece's or a checksum file's.
TEST_F(Merging, ANameOfTheSetsOwnFormIsRefused) {
    job.TargetFolder = Q(dir / "pieces");
    // "movie.1000" shows that piece numbers are not limited to three digits, and "movie.SFV" that
    // upper and lower case make no difference.
    for (const QString& name : QStringList{"movie.004", "movie.1000", "movie.r02", "movie.sha256", "movie.SFV", "movie.crc"}) {
        dialogs.Errors.clear();
        job.TargetName = name;
        EXPECT_FALSE(Run().Completed) << name.toStdString();
        EXPECT_EQ(dialogs.Errors, QStringList{Q(dir / "pieces/") + name + ": " +
                                              QString::fromStdString(stamina::ErrorText(stamina::kTargetIsSetName))});
        EXPECT_FALSE(QFile::exists(Q(dir / "pieces/") + name));
    }
}

TEST_F(Merging, RemovableSourceAsksForEachDiskette) {
    // The entry for the pieces' folder applies to the pieces although "/" covers them too. Kind 3
    // asks nothing, kind 2 asks for each disk.
    context.DriveTable = {{"/", '3'}, {Q(dir / "pieces/"), '2'}};
    context.Settings->WriteSetting("Settings", "Mok", "1");
    QStringList asked;
    MergeOutcome outcome = Run([&](const DisketteRequest& r) {
        // The prompt already contains the position, so the joined text names it twice, as in
        // "Insert diskette 1 of 3 1 of 3".
        asked << r.Prompt + " " + r.ExpectedSequence;
        // The answer repeats the expected position, as if the right disk had been inserted. Its
        // serial number and header text turn up in the history file checked below.
        return DisketteAnswer{"O", "0A0B-0C0D", "BACKUP", r.ExpectedSequence, "8/2/02", "movie.mkv"};
    });
    ASSERT_TRUE(outcome.Completed);
    EXPECT_FALSE(outcome.DirectFlow);
    EXPECT_EQ(asked, (QStringList{"Insert diskette 1 of 3 1 of 3", "Insert diskette 2 of 3 2 of 3",
                                  "Insert diskette 3 of 3 3 of 3"}));
    EXPECT_TRUE(ReadFile(Target().toStdString()) == data);
    const QString text = Q(ReadFile(dir / ("start/History/" + outcome.HistoryFile.toStdString())));
    EXPECT_TRUE(text.contains("                 serial # 0A0B-0C0D\r\n"));
    EXPECT_TRUE(text.contains("                 Header   2 of 3\r\n"));

    // Cleared along with the notes after the completed run, so the checks below speak only of the
    // cancelled one.
    statuses.clear();
    dialogs.NotesAsked.clear();
    QFile::remove(Target());
    // The default answer cancels at the first disk, before any piece is read.
    EXPECT_FALSE(Run([](const DisketteRequest&) { return DisketteAnswer{}; }).Completed);
    EXPECT_EQ(statuses.last(), "Merge cancelled.");
    EXPECT_TRUE(dialogs.NotesAsked.isEmpty());
}

// The Merge window is told whether the disk holds one piece (a real diskette) or may
// hold the whole set (stick, network folder, unknown kind).
TEST_F(Merging, EachDriveKindAsksAsItsDisksHoldPieces) {
    struct Case {
        char Kind;
        QString Asked;   // one letter per window: "1" one piece per disk, "w" maybe the whole set
    };
    // A set of three pieces gives three letters, one for each window. Kind 1 holds one piece per
    // disk; kinds 2, 4 and 0 may hold the whole set; kinds 3, 5 and 6 open no window.
    for (const Case& c : {Case{'1', "111"}, Case{'2', "www"}, Case{'4', "www"}, Case{'0', "www"}, Case{'3', ""},
                          Case{'5', ""}, Case{'6', ""}}) {
        SCOPED_TRACE(c.Kind);
        context.DriveTable = {{"/", '3'}, {Q(dir / "pieces/"), c.Kind}};
        QFile::remove(Target());
        QString asked;
        const MergeOutcome outcome = Run([&](const DisketteRequest& r) {
            asked += r.OnePiecePerDisk ? "1" : "w";
            return DisketteAnswer{"O", "", "", r.ExpectedSequence, "", "movie.mkv"};
        });
        EXPECT_TRUE(outcome.Completed);
        EXPECT_EQ(asked, c.Asked);
        // The flow is direct exactly when no window was opened.
        EXPECT_EQ(outcome.DirectFlow, c.Asked.isEmpty());
        EXPECT_TRUE(ReadFile(Target().toStdString()) == data);
    }
}

TEST_F(Merging, JoinsASetTheCommandLineSplit) {
    // The pieces from SetUp have to go before the command line writes new ones under the same
    // names. The job still fits, since the new split also makes three.
    for (int i = 1; i <= 3; ++i) ::unlink((dir / ("pieces/movie" + stamina::PieceExtension(i))).c_str());
    data = testing_support::RandomBytes(300000, 21);
    // 102,400 less 512 is 101,888, and 300,000 bytes fill two such pieces and part of a third.
    WriteFile(dir / "movie.mkv", data);
    // 100K pieces hold 101888 bytes each after their header: three pieces.
    const clitest::Ran split = clitest::RunVantrel({"split", "-q", "-s", "100K", "-o", "pieces", "movie.mkv"}, dir.Path());
    ASSERT_EQ(split.Code, 0) << split.Err;
    MergeOutcome outcome = Run();
    ASSERT_TRUE(outcome.Completed) << dialogs.Errors.join("; ").toStdString();
    EXPECT_TRUE(ReadFile(Target().toStdString()) == data);
}

// The progress dialog tells where each piece's bytes lie in the whole file, from the
// piece's own header.
TEST_F(Merging, ProgressDialogShowsTheWholeRun) {
    QStringList lines, titles;
    QTimer watch;
    // An interval of 0 fires whenever the event loop has nothing else to do, so the label is
    // sampled each time the running merge lets events through.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto* run = w->findChild<QLabel*>("lblRun");
            // Passes over other windows, a hidden progress window and one whose label has no text
            // yet.
            if (w->objectName() != "frmAVI" || !w->isVisible() || !run || run->text().isEmpty()) continue;
            // Keeps the first two parts, the piece and its position, and drops whatever follows
            // them.
            const QString line = run->text().section(QString::fromUtf8(" · "), 0, 1);
            // Repeated samples of the same text are stored once, so the last entry is where the
            // run ended.
            if (lines.isEmpty() || lines.back() != line) lines << line;
            if (!titles.contains(w->windowTitle())) titles << w->windowTitle();
        }
    });
    watch.start(0);
    EXPECT_TRUE(Run().Completed);
    watch.stop();
    EXPECT_EQ(titles, QStringList{"Vantrel - Merge"});
    // At least one line for each piece; how many more are caught depends on timing. Stopping here
    // also keeps back() below from running on an empty list.
    ASSERT_GE(lines.size(), 3);
    // Each piece starts where the ones before it end: 0, 1,000 and 2,000 bytes of 2,500, with 1 kB
    // counted as 1,000 bytes.
    const QStringList starts = QString::fromUtf8("piece 1 of 3 · 0 B of 2.5 kB|piece 2 of 3 · 1.0 kB of 2.5 kB|"
                                                 "piece 3 of 3 · 2.0 kB of 2.5 kB").split('|');
    for (const QString& start : starts) EXPECT_TRUE(lines.contains(start)) << start.toStdString() << " in " << lines.join(" / ").toStdString();
    EXPECT_EQ(lines.back(), QString::fromUtf8("piece 3 of 3 · 2.5 kB of 2.5 kB"));
}
