/*
 * Compares an original file with a split set by CRC32 and checks the result text, the errors and
 * what stays on disk. A set in the program's own format is joined into a temporary file for this,
 * while another tool's plain set is only read. The tests go through the fixture's Run, which
 * builds a new runner for each compare and checks that its temporary file is gone afterwards.
 * Errors and status texts gather in the fixture across runs, so loops that expect a certain error
 * clear the list first.
 */
#include "compare_runner.h"
#include "failure_print.h"
#include "crc_text.h"
#include "plain_set.h"
#include "plain_set_files.h"
#include "qt_print.h"
#include "scripted_dialogs.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include <unistd.h>

using namespace merge;
using testing_support::ScriptedDialogs;
using testing_support::TempDir;

namespace {

// The members are declared in the order they need each other: the folder outlives the rest, and
// the dialogs are built from the context.
class Comparing : public ::testing::Test {
protected:
    void SetUp() override {
        context.StartupFolder = Q(dir / "start");
        // The join writes its temporary file into this folder.
        QDir().mkpath(context.StartupFolder + "/Temp");
        context.Settings = std::make_unique<platform::SettingsStore>(Q(dir / "VTRLCFG.ini"));
        // With this one entry the compare runs straight through; the test for removable disks adds
        // a second entry to make it ask.
        context.DriveTable = {{"/", '3'}};
        Split("movie.mkv", 21, "movie");
    }
    // 2500 bytes of `seed` in three pieces beside the file.
    void Split(const std::string& file, uint32_t seed, const std::string& base) {
        testing_support::WriteFile(dir / file, testing_support::RandomBytes(2500, seed));
        // With 1000 bytes of the file to a piece, 2500 bytes make three: 1000, 1000 and 500. The
        // assertion leaves only this function, not the test that called it.
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, i, dir / file, dir / base), stamina::Failure{});
    }
    // The temporary file is checked here, so the rule is tested after refusals and cancels as well
    // as after a finished compare.
    CompareOutcome Run(const QString& original, const QString& piece, MergePrompt prompt = {}) {
        CompareRunner runner(context, dialogs, [this](const QString& text) { statuses << text; }, std::move(prompt));
        CompareOutcome outcome = runner.Run(original, piece);
        EXPECT_FALSE(QFile::exists(runner.TempFile())) << "the temporary file is always removed";
        return outcome;
    }
    QString Crc(const std::string& file) { return platform::GetCrc32Text(Q(dir / file)); }

    TempDir dir;
    shell::AppContext context;
    ScriptedDialogs dialogs{context, nullptr};
    QStringList statuses;
};

}  // namespace

// The last piece leads to the whole set just as the first does.
TEST_F(Comparing, IntactSetIsEqualFromAnyOfItsPieces) {
    for (const char* piece : {"movie.001", "movie.003"}) {
        const CompareOutcome outcome = Run(Q(dir / "movie.mkv"), Q(dir / piece));
        EXPECT_TRUE(outcome.Compared) << piece;
        EXPECT_EQ(outcome.OriginalCrc, Crc("movie.mkv"));
        EXPECT_EQ(outcome.Result, "CRC32 values are equal: " + Crc("movie.mkv")) << piece;
    }
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    EXPECT_TRUE(statuses.isEmpty()) << "the direct flow leaves the status line alone";
}

TEST_F(Comparing, ADifferentOriginalIsNotEqual) {
    testing_support::WriteFile(dir / "edited.mkv", testing_support::RandomBytes(2500, 22));
    const CompareOutcome outcome = Run(Q(dir / "edited.mkv"), Q(dir / "movie.001"));
    // The CRC of the set comes first and that of the original second.
    EXPECT_EQ(outcome.Result, "CRC32 values are not equal: " + Crc("movie.mkv") + "  " + Crc("edited.mkv"));
}

TEST_F(Comparing, APieceOfAnotherSetIsNeverReportedEqual) {
    QDir().mkpath(Q(dir / "movie2"));
    // The other set has the same base name, length and number of pieces and differs only in its
    // bytes, so nothing in the piece's name or size gives the stranger away.
    Split("movie2/movie.mkv", 23, "movie2/movie");
    // QFile::copy does not overwrite, so the own second piece has to go first.
    QFile::remove(Q(dir / "movie.002"));
    ASSERT_TRUE(QFile::copy(Q(dir / "movie2/movie.002"), Q(dir / "movie.002")));
    const CompareOutcome outcome = Run(Q(dir / "movie.mkv"), Q(dir / "movie.001"));
    // The join itself refuses the stranger, which ends the compare with its reason.
    EXPECT_FALSE(outcome.Compared);
    EXPECT_EQ(outcome.Result, "");
    EXPECT_EQ(dialogs.Errors, QStringList{Q(dir / "movie.002") + ": The split piece belongs to another split set."});
}

TEST_F(Comparing, RefusalsInOrder) {
    testing_support::WriteFile(dir / "junk.001", std::string(700, 'j'));
    // From here on the set lacks its first piece. The earlier cases that name movie.002 still
    // report the empty field or the missing original, which shows that those are checked before
    // the set is.
    QFile::rename(Q(dir / "movie.001"), Q(dir / "first.keep"));
    struct Case {
        QString Original, Piece, Error;
    } cases[] = {
        {"", Q(dir / "movie.002"), "Select the files to compare"},
        {Q(dir / "movie.mkv"), "", "Select the files to compare"},
        {Q(dir / "gone.mkv"), Q(dir / "movie.002"), "File not found (Original)"},
        {Q(dir / "movie.mkv"), Q(dir / "gone.001"), "File not found (Split file)"},
        {Q(dir / "movie.mkv"), Q(dir / "junk.001"), Q(dir / "junk.001") + ": Invalid Vantrel merge file"},
        // The set is rebuilt from its first piece, which is gone.
        {Q(dir / "movie.mkv"), Q(dir / "movie.002"), Q(dir / "movie.001") + ": Invalid Vantrel header (Split file)"},
    };
    for (const Case& c : cases) {
        dialogs.Errors.clear();
        const CompareOutcome outcome = Run(c.Original, c.Piece);
        EXPECT_FALSE(outcome.Compared);
        // Exactly one message: the first refusal ends the compare.
        EXPECT_EQ(dialogs.Errors, QStringList{c.Error}) << c.Original.toStdString() << " " << c.Piece.toStdString();
    }
}

TEST_F(Comparing, RemovableSourceAsksForEachDiskAndCancelEndsQuietly) {
    // Lists the test folder as a drive of its own beside the root, which makes the compare ask
    // before each piece.
    context.DriveTable.push_back({Q(dir.Path() + "/"), '2'});
    QStringList prompts;
    // Accepts each request by giving back the sequence number it expects, so the join gets through
    // all three pieces.
    auto answer = [&](const DisketteRequest& r) {
        prompts << r.Prompt;
        EXPECT_EQ(r.TargetPath, context.StartupFolder + "/Temp/Vantrel.Tmp");
        return DisketteAnswer{"O", "", "", r.ExpectedSequence, "", "movie.mkv"};
    };
    EXPECT_EQ(Run(Q(dir / "movie.mkv"), Q(dir / "movie.001"), answer).Result, "CRC32 values are equal: " + Crc("movie.mkv"));
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 3", "Insert diskette 2 of 3", "Insert diskette 3 of 3"}));
    EXPECT_TRUE(statuses.contains("Reading file 3 of 3"));

    // The first request is accepted and the second gets an empty answer, which means cancel, so
    // the join stops after it has begun.
    int asked = 0;
    const CompareOutcome cancelled = Run(Q(dir / "movie.mkv"), Q(dir / "movie.001"), [&](const DisketteRequest& r) {
        return ++asked == 1 ? DisketteAnswer{"O", "", "", r.ExpectedSequence, "", ""} : DisketteAnswer{};
    });
    EXPECT_FALSE(cancelled.Compared);
    EXPECT_TRUE(dialogs.Errors.isEmpty()) << "no message for a cancel";
    // Lists hidden files too, so a partial file under another name than the one Run checks would
    // also be found.
    EXPECT_TRUE(QDir(context.StartupFolder + "/Temp").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no partial file of the cancelled join stays";
}

// Another tool's plain set is read, never joined: equal from any of its pieces, not
// equal against another original, and nothing is written anywhere.
TEST_F(Comparing, PlainSetIsReadNotJoined) {
    testing_support::WriteFile(dir / "clip.mkv", testing_support::RandomBytes(2500, 31));
    ASSERT_EQ(testing_support::SplitPlain(dir / "clip.mkv", 1000, dir / "clip.mkv"), 3);
    // Taken after the split, so a name added or removed by the compares below shows as a
    // difference.
    const std::vector<std::string> before = testing_support::FolderNames(dir.Path());
    for (const char* piece : {"clip.mkv.001", "clip.mkv.003"}) {
        const CompareOutcome outcome = Run(Q(dir / "clip.mkv"), Q(dir / piece));
        EXPECT_TRUE(outcome.Compared) << piece;
        EXPECT_EQ(outcome.OriginalCrc, Crc("clip.mkv"));
        EXPECT_EQ(outcome.Result, "CRC32 values are equal: " + Crc("clip.mkv")) << piece;
    }
    // The middle piece serves as well; as with a joined set, the CRC of the set stands before that
    // of the original.
    EXPECT_EQ(Run(Q(dir / "movie.mkv"), Q(dir / "clip.mkv.002")).Result,
              "CRC32 values are not equal: " + Crc("clip.mkv") + "  " + Crc("movie.mkv"));
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(testing_support::FolderNames(dir.Path()), before);
    EXPECT_TRUE(QDir(context.StartupFolder + "/Temp").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A plain set with a gap or a piece of the wrong size is refused with the engine's
// text naming that piece.
TEST_F(Comparing, BrokenPlainSetIsRefusedNamingThePiece) {
    testing_support::WriteFile(dir / "clip.mkv", testing_support::RandomBytes(2500, 31));
    const std::string second = dir / "clip.mkv.002";
    // Each case spoils the second piece in its own way: it is removed, or cut from 1000 bytes to
    // 999, one byte short of what a middle piece must have.
    const struct Case {
        const char* Name;
        std::function<void()> Break;
        int Error;
    } cases[] = {
        {"a gap", [&] { QFile::remove(Q(second)); }, stamina::kPlainSetGap},
        {"a short middle piece", [&] { ASSERT_EQ(::truncate(second.c_str(), 999), 0); }, stamina::kPlainPieceSize},
    };
    for (const Case& c : cases) {
        // Splitting anew for each case undoes the damage of the one before: the piece removed for
        // the gap is back before it is cut short.
        ASSERT_EQ(testing_support::SplitPlain(dir / "clip.mkv", 1000, dir / "clip.mkv"), 3);
        c.Break();
        dialogs.Errors.clear();
        const CompareOutcome outcome = Run(Q(dir / "clip.mkv"), Q(dir / "clip.mkv.001"));
        EXPECT_FALSE(outcome.Compared) << c.Name;
        // The text is looked up by error code, so the test follows the engine's wording and pins
        // only the code and the piece named.
        EXPECT_EQ(dialogs.Errors, QStringList{Q(second) + ": " + QString::fromStdString(stamina::ErrorText(c.Error))})
            << c.Name;
    }
}

// Names a shell or a pattern would take apart are names like any other; Cancel while
// the pieces are read ends the compare quietly, nothing written.
TEST_F(Comparing, PlainSetsWithOddNamesAndACancel) {
    // The second name has a piece number in its middle: x.001.mkv splits into x.001.mkv.001 to
    // x.001.mkv.003, and only the last suffix may count as the number.
    for (const std::string name : {"-r [a]*? 'it''s' \"q\".mkv", "x.001.mkv"}) {
        testing_support::WriteFile(dir / name, testing_support::RandomBytes(2500, 33));
        ASSERT_EQ(testing_support::SplitPlain(dir / name, 1000, dir / name), 3) << name;
        EXPECT_EQ(Run(Q(dir / name), Q(dir / (name + ".002"))).Result, "CRC32 values are equal: " + Crc(name)) << name;
    }
    // 8 MiB in pieces of 2 MiB give four, enough reading for the progress window to appear and be
    // cancelled.
    testing_support::WriteFile(dir / "big.bin", testing_support::RandomBytes(8 << 20, 34));
    ASSERT_EQ(testing_support::SplitPlain(dir / "big.bin", 2 << 20, dir / "big.bin"), 4);
    const std::vector<std::string> before = testing_support::FolderNames(dir.Path());
    int cancels = 0;
    QTimer watch;
    // Run returns only when the compare is over, so Cancel has to be clicked from inside it. A
    // timer of zero fires whenever events are processed, and looks for the visible progress window
    // by name and title.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmAVI" && w->isVisible() && w->windowTitle() == "Vantrel - Compare") {
                ++cancels;
                w->findChild<QPushButton*>("cmdCancel")->click();
            }
    });
    watch.start(0);
    const CompareOutcome outcome = Run(Q(dir / "big.bin"), Q(dir / "big.bin.001"));
    watch.stop();
    // At least one, not exactly one: the timer may find the window again before it closes.
    EXPECT_GE(cancels, 1);
    EXPECT_FALSE(outcome.Compared);
    EXPECT_EQ(outcome.Result, "");
    EXPECT_TRUE(dialogs.Errors.isEmpty()) << "no message for a cancel";
    EXPECT_EQ(testing_support::FolderNames(dir.Path()), before);
}
