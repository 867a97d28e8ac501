// The Merge tab with piece sets other tools make: pieces without our header, made here
// by the system's split tool, with checksum files from the sum tools or written by hand.
#include "crc_text.h"
#include "failure_print.h"
#include "run_program.h"
#include "small_disk.h"
#include "tab_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

using namespace testing_support;

namespace {

class PlainSetTab : public TabWindow {
protected:
    std::string Zip() const { return dir / "start/Zip"; }
    QString ZipQ(const std::string& name) const { return Q(Zip() + "/" + name); }
    // `name` in start/Zip split into numbered pieces of `bytes` beside it.
    void SplitPlain(const std::string& name, const std::string& bytes = "1000") {
        ASSERT_EQ(RunProgram({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", bytes, "--", name, name + "."}, Zip()),
                  0);
    }
    // What a sum tool says of `files` in start/Zip, written to `sideFile` there;
    // `binary` marks the names with "*" as the tool's binary mode does.
    void WriteSums(const std::string& tool, const std::vector<std::string>& files, const std::string& sideFile,
                   bool binary = false) {
        std::vector<std::string> argv{"/usr/bin/" + tool, binary ? "-b" : "-t", "--"};
        argv.insert(argv.end(), files.begin(), files.end());
        const clitest::Ran ran = clitest::RunTool(argv, Zip());
        ASSERT_EQ(ran.Code, 0) << ran.Err;
        WriteFile(Zip() + "/" + sideFile, ran.Out);
    }
    // A file's CRC-32, from the trailer gzip writes.
    uint32_t GzipCrc(const std::string& name) {
        const clitest::Ran ran = clitest::RunTool({"/usr/bin/gzip", "-c", "--", name}, Zip());
        EXPECT_EQ(ran.Code, 0) << ran.Err;
        uint32_t crc = 0;
        for (int i = 3; i >= 0; --i) crc = crc << 8 | static_cast<unsigned char>(ran.Out[ran.Out.size() - 8 + i]);
        return crc;
    }
    // Eight upper-case hexadecimal digits, as checksum files write a CRC-32.
    static std::string Hex(uint32_t crc) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", crc);
        return text;
    }
    // The Merge tab showing start/Zip with `piece` selected.
    void Select(const QString& piece) {
        ShowTab(shell::frmVantrel::Merge);
        Find<QPushButton>("cmdSelectSplitDir")->click();
        Find<QPushButton>("cmdFileRefreshM")->click();
        ClickEntry("File2", piece);
    }
    void NoReplaceQuestion() {
        if (Find<QCheckBox>("SSCheck1MergeWarning")->isChecked()) Find<QCheckBox>("SSCheck1MergeWarning")->click();
    }
    // Start with history files on: the text of the one written, "" when none was.
    QString StartWithHistory() {
        window->Context().Settings->WriteSetting("Settings", "Mok", "1");
        QString caption;
        OnNextModal([&](QWidget* notes) {
            caption = notes->windowTitle();
            notes->findChild<QPushButton*>("cmdOK")->click();
        });
        Find<QPushButton>("cmdMerge")->click();
        if (caption.isEmpty()) return {};
        return Q(ReadFile(dir / ("start/History/" + caption.section(' ', -1).toStdString())));
    }
    // Start where an error window is expected: its message.
    QString StartRefused() {
        QString message;
        ExpectError(message);
        Find<QPushButton>("cmdMerge")->click();
        return message;
    }
    QStringList OutFolder() {
        return QDir(Q(dir / "out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    }
    QString Label() { return Find<QLabel>("Lab6")->text(); }
};

QString EngineText(int code) { return QString::fromStdString(stamina::ErrorText(code)); }

}  // namespace

TEST_F(PlainSetTab, SelectingTheFirstPieceShowsTheSetAndTheTargetName) {
    SplitPlain("movie.mkv");
    QFile::remove(ZipQ("movie.mkv"));
    struct Case {
        const char* What;
        std::string CrcFile;   // the .crc side file's text, none when empty
        QString Target, Status;
    };
    const std::vector<Case> cases = {
        {"no checksum file", "", "movie.mkv", ""},
        {"the name a .crc file gives", "filename=film.mkv\nsize=2500\ncrc32=00000000\n", "film.mkv", ""},
        {"a .crc name leading out of the folder", "filename=../../film.mkv\nsize=2500\ncrc32=00000000\n", "film.mkv",
         ""},
        {"a .crc file of nothing", "[Other]\nsomething=else\n", "movie.mkv",
         ZipQ("movie.mkv.crc") + ": " + EngineText(stamina::kChecksumFileInvalid)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(ZipQ("movie.mkv.crc"));
        if (!c.CrcFile.empty()) WriteFile(Zip() + "/movie.mkv.crc", c.CrcFile);
        Select("movie.mkv.001");
        EXPECT_EQ(Label(), "Plain piece set: 3 pieces, no headers");
        EXPECT_EQ(Text("txtFileNameMerge"), c.Target);
        EXPECT_EQ(Status(), c.Status);
        EXPECT_TRUE(Find<QPushButton>("cmdMerge")->isEnabled());
    }
}

// Every kind of checksum file, about the whole file or its pieces; none at all.
TEST_F(PlainSetTab, StartJoinsTheSetAndNamesTheVerdict) {
    SplitPlain("movie.mkv");
    const uint32_t wholeCrc = GzipCrc("movie.mkv");
    const std::vector<std::string> pieces{"movie.mkv.001", "movie.mkv.002", "movie.mkv.003"};
    struct Case {
        const char* What;
        std::function<void()> Write;
        QString Verdict;
    };
    const std::vector<Case> cases = {
        {"none", [] {}, "not verified: no checksum file"},
        {"sha256 of the file", [&] { WriteSums("sha256sum", {"movie.mkv"}, "movie.mkv.sha256"); },
         "verified: movie.mkv.sha256"},
        {"md5 of the pieces", [&] { WriteSums("md5sum", pieces, "movie.mkv.md5"); }, "verified: movie.mkv.md5"},
        {"sha1 in binary mode", [&] { WriteSums("sha1sum", {"movie.mkv"}, "movie.mkv.sha1", true); },
         "verified: movie.mkv.sha1"},
        {"a hand-written sfv and crc",
         [&] {
             std::string sfv = "; made by hand\r\n";
             for (const std::string& piece : pieces) sfv += piece + " " + Hex(GzipCrc(piece)) + "\r\n";
             WriteFile(Zip() + "/movie.mkv.sfv", sfv);
             WriteFile(Zip() + "/movie.mkv.crc", "filename=movie.mkv\nsize=2500\ncrc32=" + Hex(wholeCrc) + "\n");
         },
         "verified: movie.mkv.crc, movie.mkv.sfv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (const char* side : {".crc", ".sfv", ".md5", ".sha1", ".sha256"}) QFile::remove(ZipQ("movie.mkv") + side);
        QFile::remove(Q(dir / "out/movie.mkv"));
        c.Write();
        Select("movie.mkv.001");
        ASSERT_EQ(Status(), "");
        const QString history = StartWithHistory();
        EXPECT_EQ(Status(), "Merge completed. " + c.Verdict);
        EXPECT_TRUE(ReadFile(dir / "out/movie.mkv") == data);
        EXPECT_EQ(Label(), "Plain piece set: 3 pieces, no headers") << "the piece stays selected";
        EXPECT_TRUE(history.contains(" # of merge files    3\r\n")) << history.toStdString();
        EXPECT_TRUE(history.contains(" Reading file 3 of 3\r\n"));
        EXPECT_TRUE(history.contains(" Checksum files:     " + c.Verdict + "\r\n"));
        EXPECT_TRUE(history.contains(" Merge completed:    " + Q(dir / "out/movie.mkv") + "\r\n"));
        EXPECT_TRUE(history.contains(QString(21, ' ') + "CRC32: " + platform::CrcText(wholeCrc) + "\r\n"))
            << "the rebuilt file's CRC-32";
    }
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
}

// A set that cannot be joined as it is: the refusal names the piece or the checksum
// file, nothing is written and the older file of that name stays.
TEST_F(PlainSetTab, RefusesABrokenSetNamingThePiece) {
    struct Case {
        const char* What;
        std::function<void()> Break;
        std::string Named;   // the file the refusal names; a mismatch: the whole refusal
        int Code;
        bool ShownOnSelecting;   // the set's own fault, seen before Start
    };
    const std::vector<Case> cases = {
        {"a gap", [this] { QFile::remove(ZipQ("movie.mkv.003")); }, "movie.mkv.003",
         stamina::kPlainSetGap, true},
        {"a short middle piece", [this] { ASSERT_EQ(::truncate((Zip() + "/movie.mkv.002").c_str(), 600), 0); },
         "movie.mkv.002", stamina::kPlainPieceSize, true},
        {"a pipe for a middle piece",
         [this] {
             QFile::remove(ZipQ("movie.mkv.002"));
             ASSERT_EQ(::mkfifo((Zip() + "/movie.mkv.002").c_str(), 0600), 0);
         },
         "movie.mkv.002", stamina::kNotARegularFile, true},
        {"a piece its md5 line does not match",
         [this] {
             WriteSums("md5sum", {"movie.mkv.001", "movie.mkv.002", "movie.mkv.003", "movie.mkv.004"}, "movie.mkv.md5");
             std::string piece = ReadFile(Zip() + "/movie.mkv.002");
             piece[300] = static_cast<char>(piece[300] ^ 1);
             WriteFile(Zip() + "/movie.mkv.002", piece);
         },
         "movie.mkv.002 does not match movie.mkv.md5", stamina::kChecksumMismatch, false},
        {"a file its sha256 does not match",
         [this] {
             WriteFile(Zip() + "/movie.mkv", "something else");
             WriteSums("sha256sum", {"movie.mkv"}, "movie.mkv.sha256");
         },
         "movie.mkv does not match movie.mkv.sha256", stamina::kChecksumMismatch, false},
    };
    NoReplaceQuestion();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (const QString& name : QDir(Q(Zip())).entryList(QDir::Files | QDir::System))
            QFile::remove(ZipQ(name.toStdString()));
        WriteFile(Zip() + "/movie.mkv", data);
        SplitPlain("movie.mkv", "700");
        c.Break();
        WriteFile(dir / "out/movie.mkv", "older");
        Select("movie.mkv.001");
        // A line that does not match is named with its checksum file.
        const QString refusal =
            c.Code == stamina::kChecksumMismatch ? Q(c.Named) : ZipQ(c.Named) + ": " + EngineText(c.Code);
        if (c.ShownOnSelecting) {
            EXPECT_EQ(Status(), refusal);
            EXPECT_EQ(Text("txtFileNameMerge"), "");
            Find<QLineEdit>("txtFileNameMerge")->setText("movie.mkv");
        } else {
            EXPECT_EQ(Status(), "");
        }
        EXPECT_EQ(StartRefused(), refusal);
        EXPECT_EQ(Status(), refusal);
        EXPECT_EQ(ReadFile(dir / "out/movie.mkv"), "older");
        EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
    }
}

TEST_F(PlainSetTab, DecliningTheReplaceQuestionKeepsTheOlderFile) {
    SplitPlain("movie.mkv");
    WriteFile(dir / "out/movie.mkv", "older");
    Select("movie.mkv.001");
    ASSERT_TRUE(Find<QCheckBox>("SSCheck1MergeWarning")->isChecked()) << "asking is the default";
    QString asked;
    OnNextModal([&](QWidget* replace) {
        asked = replace->findChild<QLabel*>("lblLine1")->text();
        replace->findChild<QPushButton*>("cmdNo")->click();
    });
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_EQ(asked, Q(dir / "out/movie.mkv"));
    EXPECT_EQ(Status(), "Merge cancelled.");
    EXPECT_EQ(ReadFile(dir / "out/movie.mkv"), "older");
    EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
}

// Cancel while a piece is joined, and once every byte is written and the rebuilt
// file is being read back before it takes the name.
TEST_F(PlainSetTab, CancelKeepsTheOlderFile) {
    // Large enough for each moment to last until the Cancel lands.
    data = RandomBytes(48 << 20, 5);
    WriteFile(Zip() + "/movie.mkv", data);
    SplitPlain("movie.mkv", "16M");
    NoReplaceQuestion();
    struct Case {
        const char* What;
        std::function<bool(QWidget*)> Moment;
    };
    const std::vector<Case> cases = {
        // Past the first piece; a loaded machine may show the window next at the third.
        {"past the first piece",
         [](QWidget* w) {
             const QString from = w->findChild<QLabel*>("lblFrom")->text();
             return from.endsWith("movie.mkv.002") || from.endsWith("movie.mkv.003");
         }},
        {"reading the rebuilt file back",
         [](QWidget* w) { return w->findChild<QLabel*>("lblRun")->text().startsWith("check of the rebuilt file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(dir / "out/movie.mkv", "older");
        Select("movie.mkv.001");
        bool cancelled = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!cancelled && w->objectName() == "frmAVI" && w->isVisible() && c.Moment(w)) {
                    w->findChild<QPushButton*>("cmdCancel")->click();
                    cancelled = true;
                }
        });
        watch.start(0);
        Find<QPushButton>("cmdMerge")->click();
        watch.stop();
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(Status(), "Merge cancelled.");
        EXPECT_EQ(ReadFile(dir / "out/movie.mkv"), "older");
        EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
    }
}

TEST_F(PlainSetTab, AFullDiskKeepsTheOlderFile) {
    SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root for a tmpfs mount";
    data = RandomBytes(200000, 5);
    WriteFile(Zip() + "/movie.mkv", data);
    SplitPlain("movie.mkv", "64000");
    WriteFile(disk / "movie.mkv", "older");
    WriteFile(disk / "filler", std::string(static_cast<size_t>(disk.FreeBytes() - 100000), 'f'));
    NoReplaceQuestion();
    Select("movie.mkv.001");
    Find<QLineEdit>("txtPathMerge")->setText(Q(disk.Path() + "/"));
    const QString refusal = StartRefused();
    EXPECT_TRUE(refusal.contains(EngineText(stamina::kDiskFull))) << refusal.toStdString();
    EXPECT_EQ(Status(), "Merge cancelled.");
    EXPECT_EQ(ReadFile(disk / "movie.mkv"), "older");
    EXPECT_EQ(QDir(Q(disk.Path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"filler", "movie.mkv"}));
}

// A link planted under the target's name is replaced, never written through.
// A link, a FIFO or a device under the target's name is never replaced, whatever the
// replace setting says; nothing is asked or written.
TEST_F(PlainSetTab, ALinkOrFifoAtTheTargetIsRefusedAndKept) {
    SplitPlain("movie.mkv");
    NoReplaceQuestion();
    WriteFile(dir / "victim", "the user's file");
    for (const std::string& pointsAt : {dir / "victim", dir / "nowhere", std::string()}) {
        SCOPED_TRACE(pointsAt);
        QFile::remove(Q(dir / "out/movie.mkv"));
        const int made = pointsAt.empty() ? ::mkfifo((dir / "out/movie.mkv").c_str(), 0600)
                                          : ::symlink(pointsAt.c_str(), (dir / "out/movie.mkv").c_str());
        ASSERT_EQ(made, 0);
        Select("movie.mkv.001");
        EXPECT_EQ(StartRefused(), Q(dir / "out/movie.mkv") + ": " + EngineText(stamina::kNotARegularFile) +
                                      " It was left as it is.");
        struct stat st {};
        ASSERT_EQ(::lstat((dir / "out/movie.mkv").c_str(), &st), 0);
        EXPECT_TRUE(pointsAt.empty() ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
        EXPECT_EQ(OutFolder(), QStringList{"movie.mkv"});
        EXPECT_EQ(ReadFile(dir / "victim"), "the user's file");
        EXPECT_FALSE(QFile::exists(Q(dir / "nowhere")));
    }
    // A link to one of the pieces is refused before anything is asked or written.
    QFile::remove(Q(dir / "out/movie.mkv"));
    ASSERT_EQ(::symlink((Zip() + "/movie.mkv.002").c_str(), (dir / "out/movie.mkv").c_str()), 0);
    const std::string piece = ReadFile(Zip() + "/movie.mkv.002");
    Select("movie.mkv.001");
    EXPECT_EQ(StartRefused(), Q(dir / "out/movie.mkv") + ": " + EngineText(stamina::kTargetIsPiece));
    EXPECT_TRUE(ReadFile(Zip() + "/movie.mkv.002") == piece);
}

// Names a shell or a sum file's "*" marker could misread.
TEST_F(PlainSetTab, OddNamesAreJoinedAndVerified) {
    struct Case {
        std::string Name;
        bool Binary;   // the sum file's "*" marker before the name
    };
    for (const Case& c : {Case{"-film with  blanks.mkv", false}, Case{"*?[ab].mkv", false},
                          Case{"it's \"quoted\".mkv", true}, Case{"*star first.mkv", true}}) {
        const std::string& name = c.Name;
        SCOPED_TRACE(name);
        WriteFile(Zip() + "/" + name, data);
        SplitPlain(name);
        WriteSums("sha256sum", {name}, name + ".sha256", c.Binary);
        QFile::remove(ZipQ(name));
        Select(Q(name + ".001"));
        EXPECT_EQ(Label(), "Plain piece set: 3 pieces, no headers");
        EXPECT_EQ(Text("txtFileNameMerge"), Q(name));
        Find<QPushButton>("cmdMerge")->click();
        EXPECT_EQ(Status(), "Merge completed. verified: " + Q(name) + ".sha256");
        EXPECT_TRUE(ReadFile(dir / ("out/" + name)) == data);
    }
}

// No headers tell which disk holds which piece: a set on a stick is joined straight
// from its folder, in the piece progress window of a merge.
TEST_F(PlainSetTab, ASetOnAStickIsJoinedWithoutTheDiskWindow) {
    data = RandomBytes(250000, 7);
    WriteFile(Zip() + "/movie.mkv", data);
    SplitPlain("movie.mkv", "100000");
    window->Context().DriveTable.push_back({Q(Zip() + "/"), '2'});
    Select("movie.mkv.001");
    QStringList modals, lines, titles;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modals << modal->objectName();
            modal->close();
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto* run = w->findChild<QLabel*>("lblRun");
            if (w->objectName() != "frmAVI" || !w->isVisible() || !run || run->text().isEmpty()) continue;
            const QString line = run->text().section(QString::fromUtf8(" · "), 0, 0);
            if (lines.isEmpty() || lines.back() != line) lines << line;
            if (!titles.contains(w->windowTitle())) titles << w->windowTitle();
        }
    });
    watch.start(0);
    Find<QPushButton>("cmdMerge")->click();
    watch.stop();
    EXPECT_TRUE(modals.isEmpty()) << modals.join(", ").toStdString();
    EXPECT_EQ(Status(), "Merge completed. not verified: no checksum file");
    EXPECT_TRUE(ReadFile(dir / "out/movie.mkv") == data);
    EXPECT_EQ(titles, QStringList{"Vantrel - Merge"});
    EXPECT_EQ(lines, (QStringList{"piece 1 of 3", "piece 2 of 3", "piece 3 of 3", "check of the rebuilt file"}));
}

// The printed summary gives the number of pieces where the label shows a sentence.
TEST_F(PlainSetTab, ThePrintedSummaryCountsThePieces) {
    SplitPlain("movie.mkv");
    Select("movie.mkv.001");
    ASSERT_EQ(Label(), "Plain piece set: 3 pieces, no headers");
    Find<QPushButton>("cmdPrint")->click();
    const QString prefix = "Print request completed. ";
    ASSERT_TRUE(Status().startsWith(prefix)) << Status().toStdString();
    ASSERT_EQ(RunProgram({"pdftotext", "-layout", Status().mid(prefix.size()).toStdString(), dir / "summary.txt"}), 0);
    const QString text = Q(ReadFile(dir / "summary.txt"));
    EXPECT_TRUE(text.contains(QRegularExpression("# of merge files +3 *$", QRegularExpression::MultilineOption)))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Plain piece set"));
}

// One of our sets whose first piece lost its header is no plain set: the refusal it
// always had, never a join of our headers into the file.
TEST_F(PlainSetTab, OurSetWithAWipedFirstHeaderStaysInvalid) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, i, Zip() + "/movie.mkv", Zip() + "/movie"), stamina::Failure{});
    std::string first = ReadFile(Zip() + "/movie.001");
    std::fill(first.begin(), first.begin() + 512, '\0');
    WriteFile(Zip() + "/movie.001", first);
    Select("movie.001");
    EXPECT_EQ(Label(), "0");
    EXPECT_EQ(Status(), "Invalid Vantrel merge file");
    EXPECT_EQ(StartRefused(), ZipQ("movie.001") + ": Invalid Vantrel merge file");
    EXPECT_EQ(OutFolder(), QStringList{});
}

// A checksum file that lists more pieces than the folder holds: the last ones are missing.
TEST_F(PlainSetTab, MissingLastPiecesAreRefusedByTheirList) {
    SplitPlain("movie.mkv", "700");
    WriteSums("md5sum", {"movie.mkv.001", "movie.mkv.002", "movie.mkv.003", "movie.mkv.004"}, "movie.mkv.md5");
    QFile::remove(ZipQ("movie.mkv.004"));
    Select("movie.mkv.001");
    const QString refusal = StartRefused();
    EXPECT_TRUE(refusal.startsWith(ZipQ("movie.mkv.004") + ": ")) << refusal.toStdString();
    EXPECT_EQ(OutFolder(), QStringList{});
}
