/*
 * Runs the control's compress, uncompress, delete, fix, cancel and listing calls on real files in
 * a scratch folder, then checks the archives, the extracted files and the events. Signals are
 * turned into short strings in one shared list, so a test clears that list, makes a call and
 * compares the list in full or looks for one entry. Archive contents are read back through the
 * control's own listing, or through the unzip program where the raw bytes of a name matter. Timers
 * that fire during a blocking call let tests watch, pause or cancel a running child. Some tests
 * set flags in the run state shared with the control and must put them back afterwards.
 */
#include "control_fixture.h"
#include "qt_print.h"
#include "corvzip_internals.h"
#include "destinations.h"
#include "error_codes.h"
#include "run_state.h"

#include <QDir>
#include <QDirIterator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using namespace corvzip;
using testing_support::ControlTest;

namespace {

// The control's events in order; timer positions between 0 and 100 are left out,
// their number depends on how long the child runs.
class Operations : public ControlTest {
protected:
    // The base set-up has to come first: the connections and files below use the control and the
    // scratch folder, which this class does not create itself.
    void SetUp() override {
        ControlTest::SetUp();
        // The lambdas capture this fixture and have no context object, so they stay connected for
        // as long as the control exists or until disconnected.
        QObject::connect(control.get(), &CorvZip::Progress, [this](int& p) {
            if (p == 0 || p == 100) Add("Progress " + QString::number(p));
        });
        QObject::connect(control.get(), &CorvZip::CreatingDir, [this] { Add("CreatingDir"); });
        QObject::connect(control.get(), &CorvZip::Finished, [this] { Add("Finished"); });
        // The text argument is dropped here; tests that care about the wording ask ErrorcodeText
        // for it.
        QObject::connect(control.get(), &CorvZip::Errorcode,
                         [this](int& code, QString&) { Add("Errorcode " + QString::number(code)); });
        // The text is kept because success and refusal both carry code 0 and differ only in their
        // wording.
        QObject::connect(control.get(), &CorvZip::SystemErrorCode,
                         [this](int& code, QString& text) { Add("System " + QString::number(code) + " " + text); });
        QDir().mkpath(Q(dir / "src/sub"));
        QDir().mkpath(Q(dir / "src/.dot"));
        // One file per selection rule: a plain match, an upper-case suffix, a hidden file, another
        // suffix, a file in a subfolder and one in a hidden folder. Each holds its own path, so
        // src/sub/c.txt contains "content of src/sub/c.txt" and can be recognised after
        // extraction.
        for (const char* name : {"src/a.txt", "src/b.TXT", "src/.hidden.txt", "src/notes.doc", "src/sub/c.txt",
                                 "src/.dot/d.txt"})
            testing_support::WriteFile(dir / name, std::string("content of ") + name);
        startFolder = QDir::currentPath();
    }
    // Merges a repeated "Progress 0" only when the two are neighbours. "Progress 0", "Progress 0"
    // becomes one entry, while "Progress 0", "Errorcode 19", "Progress 0" keeps all three, which
    // the refusal tests rely on.
    void Add(const QString& event) {
        // Timer ticks at 0 right after the start line are the same event again.
        if (event == "Progress 0" && !Events.isEmpty() && Events.last() == event) return;
        Events << event;
    }
    // Clears the events first, so afterwards the list starts with this call's own. An empty
    // destination is replaced by the "out" folder, so a test of an empty destination has to call
    // ZipCompress directly.
    bool Compress(const QString& files, const QString& options, const QString& destination = {}) {
        Events.clear();
        return control->ZipCompress(Q(dir / "src"), files, destination.isEmpty() ? Q(dir / "out") : destination,
                                    "t.zip", options);
    }
    // Collects one name per ZipFileInformation signal while GetZipInfo runs. The result is sorted,
    // so expected lists must be in code order too: dot names come before letters.
    QStringList Listed(const std::string& archive) {
        QStringList names;
        auto c = QObject::connect(control.get(), &CorvZip::ZipFileInformation,
                                  [&names](QString& name, int&, int&, int&, int&, int&, int&, QString&, int&, int&,
                                           int&, int&, int&, int&) { names << name; });
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value, and the disconnect below must still run.
        EXPECT_TRUE(control->GetZipInfo(Q(archive)));
        // The handler holds a reference to a local list, so it must be gone before this function
        // returns or the next listing would write to a dead object.
        QObject::disconnect(c);
        names.sort();
        return names;
    }

    // Emptied by Compress; tests that call the control directly clear it themselves when they
    // compare or search it for that one call.
    QStringList Events;
    QString startFolder;
};

// Last event of an accepted call; it reports the system state, not the result of zip, which comes
// as an Errorcode.
const QString kNormal = "System 0 Normal ,  no system error or warnings detected";
const QString kRefused = "System 0 Error in the arguments passed to the OCX";

}  // namespace

// The "out" folder does not exist yet, which is why CreatingDir appears. The result code comes
// before "Progress 100", and the system line closes the list.
TEST_F(Operations, CompressAPatternWithTheEventsInOrder) {
    ASSERT_TRUE(Compress("*.txt", "-6"));
    EXPECT_EQ(Events, (QStringList{"Progress 0", "CreatingDir", "Errorcode 0", "Progress 100", "Finished", kNormal}));
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{"a.txt", "b.TXT"})) << "any case; no dot files";
    EXPECT_EQ(QDir::currentPath(), startFolder) << "the folder is restored";
    EXPECT_EQ(QDir(Q(dir / "src")).entryList({"zi*"}, QDir::Files | QDir::Hidden), QStringList{})
        << "zip's temporary files stay in the work folder";
}

TEST_F(Operations, RecursionAndSystemFilesAreTheControlsOwn) {
    ASSERT_TRUE(Compress("*.txt", "-6 -R"));
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{"a.txt", "b.TXT", "sub/c.txt"}));
    // Without this the members of the first run would still be in the archive, and the next
    // listing would not prove that the second run picked them.
    QFile::remove(Q(dir / "out/t.zip"));
    // With "-S" the hidden file and the file in the hidden folder join the listing; the "-R" run
    // above left both out.
    ASSERT_TRUE(Compress("*.*", "-9 -S -R"));
    EXPECT_EQ(Listed(dir / "out/t.zip"),
              (QStringList{".dot/d.txt", ".hidden.txt", "a.txt", "b.TXT", "notes.doc", "sub/c.txt"}));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << "-S is not handed to zip, which refuses it";
}

TEST_F(Operations, NothingToDoStillReturnsTrue) {
    // The return value says that the call was accepted, not that an archive was made; the outcome
    // is in the Errorcode event.
    EXPECT_TRUE(Compress("*.none", "-6"));
    EXPECT_TRUE(Events.contains("Errorcode 12"));
    EXPECT_EQ(ErrorcodeText(12),
              " CorvZip has nothing to do ( The file that you want to compress / decompress dont appear to be valid");
}

TEST_F(Operations, RefusalsWithTheirEventOrder) {
    // A plain file: "file/out" and "file/x" below it cannot be created as folders. It also serves
    // as an archive path that exists, so the unzip cases get past the missing-archive check.
    testing_support::WriteFile(dir / "file", "x");
    struct Case {
        QString Path, Files, Destination, Archive;
        QStringList Expected;
    } cases[] = {
        {Q(dir / "src"), "?list.txt", Q(dir / "out"), "t.zip", {"Errorcode 35", "Progress 0", kRefused}},
        {Q(dir / "src"), "*.txt", "", "t.zip", {"Errorcode 28", "Progress 0", kRefused}},
        {Q(dir / "none"), "*.txt", Q(dir / "out"), "t.zip", {"Progress 0", "Errorcode 19", "Progress 0", kRefused}},
        {Q(dir / "src"), "", Q(dir / "out"), "t.zip", {"Progress 0", "Errorcode 20", "Progress 0", kRefused}},
        {Q(dir / "src"), "*.txt", Q(dir / "out"), "", {"Progress 0", "Errorcode 27", "Progress 0", kRefused}},
        {Q(dir / "src"), "*.txt", Q(dir / "file/out"), "t.zip",
         {"Progress 0", "Errorcode 21", "Progress 0", kRefused}},
    };
    // Two orders are expected. A missing list file (35) and an empty destination (28) are reported
    // before any progress, while the other refusals first send "Progress 0".
    for (const Case& c : cases) {
        Events.clear();
        // Called directly because the Compress helper would turn the empty destination into "out".
        EXPECT_FALSE(control->ZipCompress(c.Path, c.Files, c.Destination, c.Archive, "-6"));
        EXPECT_EQ(Events, c.Expected) << c.Files.toStdString() << " " << c.Destination.toStdString();
        // A refusal must release the flag, otherwise the following case would be turned away
        // silently and its event list would be empty.
        EXPECT_FALSE(Shared().Busy);
        EXPECT_EQ(QDir::currentPath(), startFolder);
    }
    // A missing archive and an empty archive name give the same code, 23, and an empty destination
    // gives 28 without a leading "Progress 0", as it does for compression.
    struct Unzip {
        QString Archive, Destination;
        QStringList Expected;
    } unzips[] = {
        {Q(dir / "none.zip"), Q(dir / "x"), {"Progress 0", "Errorcode 23", "Progress 0", kRefused}},
        {"", Q(dir / "x"), {"Progress 0", "Errorcode 23", "Progress 0", kRefused}},
        {Q(dir / "file"), Q(dir / "file/x"), {"Progress 0", "Errorcode 24", "Progress 0", kRefused}},
        {Q(dir / "file"), "", {"Errorcode 28", "Progress 0", kRefused}},
    };
    for (const Unzip& u : unzips) {
        Events.clear();
        EXPECT_FALSE(control->ZipUncompress(u.Archive, "*", u.Destination, "-o"));
        EXPECT_EQ(Events, u.Expected) << u.Archive.toStdString() << " " << u.Destination.toStdString();
    }
    // A second operation while one runs is turned away without an event.
    Shared().Busy = true;
    Events.clear();
    // Compress, uncompress and listing are all held back by the same flag, so one running
    // operation blocks each of the three.
    EXPECT_FALSE(Compress("*.txt", "-6"));
    EXPECT_FALSE(control->ZipUncompress(Q(dir / "file"), "*", Q(dir / "x"), ""));
    EXPECT_FALSE(control->GetZipInfo(Q(dir / "file")));
    EXPECT_EQ(Events, QStringList{});
    Shared().Busy = false;
}

TEST_F(Operations, ListFileLinesRunInTheirFolders) {
    // The first line is an absolute path, the second is empty and the third has blanks around the
    // name, so this also covers skipping and trimming.
    testing_support::WriteFile(dir / "src/list.txt", (dir / "src/sub/c.txt") + "\n\n  a.txt  \n");
    QDir().mkpath(Q(dir / "out"));
    ASSERT_TRUE(Compress("?list.txt", "-6"));
    // The second line runs where the first left the current folder.
    EXPECT_EQ(Listed(dir / "out/t.zip"), QStringList{"c.txt"});
    // With this file in src/sub the relative line finds something. Before, it was looked up there
    // and missed, although src/a.txt existed all along.
    testing_support::WriteFile(dir / "src/sub/a.txt", "second");
    QFile::remove(Q(dir / "out/t.zip"));
    ASSERT_TRUE(Compress("?list.txt", "-6"));
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(QDir::currentPath(), startFolder);
}

// Other code of the host runs while zip and unzip run, and resolves relative paths:
// the children get their own working folder, the process's stays where it was.
TEST_F(Operations, TheProcesssCurrentFolderNeverMoves) {
    // The first line moves to src/sub, so "../a.txt" is resolved from there and means src/a.txt.
    testing_support::WriteFile(dir / "src/list.txt", "sub/c.txt\n../a.txt\n");
    QStringList seen;
    QTimer watch;
    // Fires while the calls below wait for their child, and takes a sample only when a child is
    // running, so the list shows the process's folder at exactly those moments.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Shared().Child > 0) seen << QDir::currentPath();
    });
    watch.start(1);
    QDir().mkpath(Q(dir / "out"));
    ASSERT_TRUE(Compress("?list.txt", "-6"));
    // A relative line runs where the line before it left off.
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{"a.txt", "c.txt"}));
    // Moves the process on purpose, so that the relative "out/t.zip" below means the archive in
    // the scratch folder.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.Path())));
    // A relative archive is the one the host named, not one below the destination.
    Events.clear();
    EXPECT_TRUE(control->ZipUncompress("out/t.zip", "", Q(dir / "x"), ""));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(Q(dir / "x/c.txt")));
    ASSERT_TRUE(QDir::setCurrent(startFolder));
    EXPECT_FALSE(seen.isEmpty()) << "the host's timer ran while the children ran";
    // These are the two folders the test itself was in. Whatever remains would be a folder that an
    // operation had moved the process to.
    seen.removeAll(startFolder);
    seen.removeAll(QString::fromStdString(dir.Path()));
    EXPECT_EQ(seen, QStringList{});
}

TEST_F(Operations, DeleteAMember) {
    ASSERT_TRUE(Compress("*.txt", "-6"));
    Events.clear();
    // Delete needs no source folder: the archive is found from the destination and the archive
    // name, and the file pattern names the member.
    ASSERT_TRUE(control->ZipCompress("", "a.txt", Q(dir / "out"), "t.zip", "-d"));
    EXPECT_TRUE(Events.contains("Errorcode 0"));
    EXPECT_EQ(Listed(dir / "out/t.zip"), QStringList{"b.TXT"});
}

namespace {

// The files below a folder, as relative paths, dot files included.
QStringList FilesBelow(const std::string& folder) {
    QStringList files;
    // The System flag makes the iterator report broken links and special files too, so an
    // unexpected entry of that kind would show up in the comparison.
    QDirIterator it(Q(folder), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(Q(folder)).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Raw names of an archive as `unzip -Z1` prints them (a line break shows as "^J").
QList<QByteArray> RawMembers(const std::string& archive, const std::string& folder) {
    // The shell is needed for the redirection. The archive path stands in single quotes and so
    // must not contain one, and names.out stays behind in the given folder.
    EXPECT_EQ(testing_support::RunProgram({"sh", "-c", "unzip -Z1 '" + archive + "' > names.out"}, folder), 0);
    QList<QByteArray> names = QByteArray::fromStdString(testing_support::ReadFile(folder + "/names.out")).split('\n');
    // Splitting leaves an empty piece after the last line break, which is not a member.
    names.removeAll(QByteArray());
    std::sort(names.begin(), names.end());
    return names;
}

// Entries zip cannot read as files: a FIFO, a socket, a broken link, a link loop, and
// a character device where the system lets us make one. Their names, sorted.
QStringList MakeSpecialEntries(const std::string& folder) {
    QStringList names{"broken.txt", "fifo.txt", "loop.txt", "socket.txt"};
    EXPECT_EQ(::mkfifo((folder + "/fifo.txt").c_str(), 0644), 0);
    EXPECT_EQ(::symlink("nowhere.txt", (folder + "/broken.txt").c_str()), 0);
    // The link points at itself, so opening it fails instead of reaching a file.
    EXPECT_EQ(::symlink("loop.txt", (folder + "/loop.txt").c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/socket.txt";
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Binding creates the socket's entry in the folder, and closing the descriptor does not remove
    // it, so the entry stays for the test.
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(listener);
    // Making a device usually needs extra rights, so its name joins the list only if the call
    // succeeded and the expectations fit either case.
    if (::mknod((folder + "/device.txt").c_str(), S_IFCHR | 0644, ::makedev(1, 3)) == 0) names << "device.txt";
    names.sort();
    return names;
}

}  // namespace

TEST_F(Operations, SpecialEntriesAreLeftOutAndNamed) {
    QStringList leftOut;
    // Stores the names and also adds a marker, so the full event comparison fixes where the signal
    // comes: after CreatingDir and before the result code.
    QObject::connect(control.get(), &CorvZip::FilesLeftOut, [&](QStringList& names) {
        leftOut << names;
        Add("LeftOut");
    });
    QDir().mkpath(Q(dir / "src/sub"));
    const QStringList special = MakeSpecialEntries(dir / "src");
    // The counterpart to the broken link: it leads to a real file and must be zipped under its own
    // name.
    ASSERT_EQ(::symlink("a.txt", (dir / "src/link.txt").c_str()), 0);
    ASSERT_TRUE(Compress("*.txt", "-6 -S"));
    EXPECT_EQ(Events, (QStringList{"Progress 0", "CreatingDir", "LeftOut", "Errorcode 0", "Progress 100", "Finished",
                                   kNormal}));
    QStringList specialPaths;
    // The control reports full paths, while the helper returned bare names. The sorted order is
    // kept, because the lists are compared element by element.
    for (const QString& name : special) specialPaths << Q(dir / "src/") + name;
    EXPECT_EQ(leftOut, specialPaths);
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{".hidden.txt", "a.txt", "b.TXT", "link.txt"}))
        << "a link to a file is taken as the file";

    // Below the folder too, with their paths; without "-S" a hidden one stays unnamed.
    leftOut.clear();
    QDir().mkpath(Q(dir / "src/sub/deeper"));
    // This pipe must be reported, the one in the hidden folder must not, since this run has no
    // "-S". The expected list ends with the deeper path, so entries of the top folder are named
    // first.
    ASSERT_EQ(::mkfifo((dir / "src/sub/deeper/pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "src/.dot/pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("..", (dir / "src/sub/up").c_str()), 0);   // a loop the walk must not follow
    QFile::remove(Q(dir / "out/t.zip"));
    ASSERT_TRUE(Compress("*.txt", "-6 -R"));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join(", ").toStdString();
    EXPECT_EQ(leftOut, specialPaths + QStringList{Q(dir / "src/sub/deeper/pipe.txt")});
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{"a.txt", "b.TXT", "link.txt", "sub/c.txt"}));
}

TEST_F(Operations, NamesWithLineBreaksOrForeignBytesAreZipped) {
    QDir().mkpath(Q(dir / "odd/deep\nfolder"));
    // Covers names that break line-based or text-based passing: line breaks, bytes that are not
    // valid UTF-8, a leading dash, a wildcard, blanks and quotes. The last one is 251 + 4 = 255
    // bytes, the usual limit for one name on Linux.
    const std::vector<std::string> names{"plain.txt", "two\nlines.txt", "latin\xe9.txt", "both\xff\nnames.txt",
                                         "-x.txt", "*.txt", "deep\nfolder/in\xfe.txt", " it's \"quoted\" .txt",
                                         std::string(251, 'n') + ".txt"};
    for (const std::string& name : names) testing_support::WriteFile(dir / ("odd/" + name), "content of " + name);
    Events.clear();
    ASSERT_TRUE(control->ZipCompress(Q(dir / "odd"), "*.*", Q(dir / "out"), "t.zip", "-6 -R"));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join(", ").toStdString();
    QList<QByteArray> expected;
    // Brings the names into the form unzip prints: "two\nlines.txt" is expected as
    // "two^Jlines.txt". They stay byte arrays because a conversion to text would lose the foreign
    // bytes.
    for (const std::string& name : names) expected << QByteArray::fromStdString(name).replace("\n", "^J");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RawMembers(dir / "out/t.zip", dir.Path()), expected);
    // Stored as the bytes they have on disk: the content comes back under the name.
    ASSERT_EQ(testing_support::RunProgram({"sh", "-c", "unzip -p out/t.zip 'latin\xe9.txt' > back.out"}, dir.Path()), 0);
    EXPECT_EQ(testing_support::ReadFile(dir / "back.out"), "content of latin\xe9.txt");
}

// The folders the children run in may have a leading "-", a line break, wildcards and
// quotes in their names, also the folder a list file's line moves to. (The control's
// calls name folders as text: bytes that are not UTF-8 cannot reach it.)
TEST_F(Operations, OddFolderNamesAreTheChildsWorkingFolder) {
    const std::string odd = "-odd\n[*]? 'q' dir", below = "-sub \"x\"";
    QDir().mkpath(Q(dir / (odd + "/" + below)));
    testing_support::WriteFile(dir / (odd + "/a.txt"), "a");
    testing_support::WriteFile(dir / (odd + "/" + below + "/b.txt"), "b");
    // The second line makes the child's folder change from one odd name to another below it; both
    // members are then stored without a folder.
    testing_support::WriteFile(dir / (odd + "/list.txt"), "a.txt\n" + below + "/b.txt\n");
    QDir().mkpath(Q(dir / "out"));
    Events.clear();
    ASSERT_TRUE(control->ZipCompress(Q(dir / odd), "?list.txt", Q(dir / "out"), "t.zip", "-6"));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join(", ").toStdString();
    EXPECT_EQ(RawMembers(dir / "out/t.zip", dir.Path()), (QList<QByteArray>{"a.txt", "b.txt"}));
    EXPECT_EQ(QDir::currentPath(), startFolder);
}

TEST_F(Operations, MemberNamesAreLiteralForDeleteAndUnzip) {
    // Names zip and unzip would read as options or patterns, beside the ordinary
    // names a pattern would take instead.
    testing_support::WriteFile(dir / "victim.zip", "precious");
    // Several names have a partner in the plain list: read as patterns, "[n]otes.txt" would hit
    // notes.txt, "a[1].txt" would hit a1.txt and "x?y.txt" would hit xay.txt.
    const QStringList odd{"-dplace/inner", "-O" + Q(dir / "victim.zip"), "--help", "-x", "*", "[n]otes.txt",
                          "x?y.txt", "Report [final].txt", "a[1].txt", "back\\slash", " it's \"q\" [!a].txt"};
    const QStringList plain{"notes.txt", "a1.txt", "xay.txt", "plain.txt"};
    // This archive is built without the control, so a fault in its name handling cannot hide in
    // the test data. The "--" keeps names with a leading dash from being read as options.
    std::vector<std::string> zip{"zip", "-q", "-nw", dir / "odd.zip", "--"};
    for (const QString& name : odd + plain) {
        // Some names contain slashes and need their folders first. For a name without one the path
        // is ".", which already exists.
        QDir(Q(dir / "odd")).mkpath(QFileInfo(name).path());
        testing_support::WriteFile(dir / ("odd/" + name.toStdString()), "content of " + name.toStdString());
        zip.push_back(name.toStdString());
    }
    ASSERT_EQ(testing_support::RunProgram(zip, dir / "odd"), 0);
    QDir().mkpath(Q(dir / "out"));
    int round = 0;
    for (const QString& name : odd) {
        // Each round extracts into a new folder and starts from a new copy of the archive, since
        // the delete at the end of the round before removed a member.
        const std::string into = dir / ("into" + std::to_string(++round));
        QFile::remove(Q(dir / "out/t.zip"));
        ASSERT_TRUE(QFile::copy(Q(dir / "odd.zip"), Q(dir / "out/t.zip")));
        Events.clear();
        ASSERT_TRUE(control->ZipUncompress(Q(dir / "out/t.zip"), name, Q(into), "-o -nw"));
        EXPECT_TRUE(Events.contains("Errorcode 0")) << name.toStdString() << ": " << Events.join(", ").toStdString();
        EXPECT_EQ(FilesBelow(into), QStringList{name}) << "unzip of " << name.toStdString();
        EXPECT_EQ(testing_support::ReadFile(into + "/" + name.toStdString()), "content of " + name.toStdString());

        Events.clear();
        ASSERT_TRUE(control->ZipCompress("", name, Q(dir / "out"), "t.zip", "-d"));
        EXPECT_TRUE(Events.contains("Errorcode 0")) << name.toStdString() << ": " << Events.join(", ").toStdString();
        QStringList left = odd + plain;
        // Takes out exactly one name, so the comparison fails both when the member stays and when
        // a plain partner goes with it.
        left.removeOne(name);
        left.sort();
        EXPECT_EQ(Listed(dir / "out/t.zip"), left) << "delete of " << name.toStdString();
        // Shows that the "-O" name was not taken as zip's output option, which would have written
        // over this file.
        EXPECT_EQ(testing_support::ReadFile(dir / "victim.zip"), "precious") << name.toStdString();
    }
}

TEST_F(Operations, FixAndForceFixOfATruncatedArchive) {
    // Random bytes hardly compress, so the two members take about 120000 bytes together. The cut
    // at 90000 falls inside the second one and also removes the central directory, which a zip
    // file keeps at its end.
    testing_support::WriteFile(dir / "src/big1.bin", testing_support::RandomBytes(60000, 1));
    testing_support::WriteFile(dir / "src/big2.bin", testing_support::RandomBytes(60000, 2));
    ASSERT_TRUE(Compress("big*.bin", "-6"));
    const std::string whole = testing_support::ReadFile(dir / "out/t.zip");
    testing_support::WriteFile(dir / "out/t.zip", whole.substr(0, 90000));
    // A mode that a newly created file would not normally get, so the later check can tell kept
    // permissions from default ones.
    ASSERT_EQ(::chmod((dir / "out/t.zip").c_str(), 0640), 0);

    Events.clear();
    // The plain fix cannot work without the directory at the end. The call still returns true, and
    // the failure shows as Errorcode 3.
    ASSERT_TRUE(control->ZipCompress("", "*.*", Q(dir / "out"), "t.zip", "-F"));
    EXPECT_TRUE(Events.contains("Errorcode 3")) << Events.join(", ").toStdString();
    EXPECT_EQ(testing_support::ReadFile(dir / "out/t.zip").size(), 90000u) << "a failed fix leaves the archive";

    Events.clear();
    QElapsedTimer run;
    run.start();
    ASSERT_TRUE(control->ZipCompress("", "*.*", Q(dir / "out"), "t.zip", "-FF"));
    EXPECT_LT(run.elapsed(), 60000);
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join(", ").toStdString();
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out/t.zip").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the mended archive keeps the old permissions";
    EXPECT_EQ(QDir(Q(dir / "out")).entryList(QDir::Files), QStringList{"t.zip"}) << "no mended copy left";
    // The salvaged archive is whole again: the complete member comes out intact.
    Events.clear();
    ASSERT_TRUE(control->ZipUncompress(Q(dir / "out/t.zip"), "big1.bin", Q(dir / "back"), "-o"));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join(", ").toStdString();
    // Relies on the same size and seed giving the same bytes again.
    EXPECT_EQ(testing_support::ReadFile(dir / "back/big1.bin"), testing_support::RandomBytes(60000, 1));
}

TEST_F(Operations, CancelOfAPausedZipEndsIt) {
    // A large file of zeros keeps zip busy for a few seconds without using the disk.
    QFile big(Q(dir / "src/zeros.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(3LL << 30));
    big.close();
    // Set up before the call because Compress blocks; the timer fires inside it, while the control
    // waits for zip. Pausing first checks that a stopped child can still be ended.
    QTimer::singleShot(400, [&] {
        EXPECT_EQ(control->Status(), "The ocx is working");
        EXPECT_EQ(control->PauseExecution(), 1);
        EXPECT_EQ(control->Status(), "The execution is paused");
        control->CancelOperation();
    });
    QElapsedTimer run;
    run.start();
    EXPECT_TRUE(Compress("zeros.bin", "-9"));
    // A cancel that left the child paused would keep the call waiting, so the time limit is part
    // of the check.
    EXPECT_LT(run.elapsed(), 5000);
    EXPECT_TRUE(Events.contains("Errorcode 259")) << Events.join(", ").toStdString();
    EXPECT_EQ(control->Status(), "The ocx is ready");
    EXPECT_EQ(QDir(Q(dir / "out")).entryList(QDir::Files | QDir::Hidden), QStringList{})
        << "no archive and no temporary file in the user's folder";
}

// Zip is run once per line of a list file: a Cancel, or the host quitting, stops the
// lines after it too, instead of running each of them to its end.
TEST_F(Operations, ACancelOrAQuitStopsEveryLineOfAListFile) {
    // Large files of zeros keep zip busy for a while each without using the disk.
    for (const char* name : {"z1.bin", "z2.bin", "z3.bin"}) {
        QFile big(Q(dir / (std::string("src/") + name)));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        if (!big.resize(4LL << 30)) GTEST_SKIP() << "no room for large sparse files here";
    }
    testing_support::WriteFile(dir / "src/list.txt", "z1.bin\nz2.bin\nz3.bin\n");
    QDir().mkpath(Q(dir / "out"));
    // Both ways of stopping go through the same list file, and the folder must be empty after
    // each, so the second round also starts without an archive.
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "cancel");
        qint64 ms = -1;
        bool compressed = false;
        // Compress is started from inside the event loop because exit has an effect only on a loop
        // that is running. In the cancel round the call ends the loop itself; in the quit round
        // the second timer does.
        QTimer::singleShot(0, [&] {
            QElapsedTimer run;
            run.start();
            compressed = Compress("?list.txt", "-9");
            ms = run.elapsed();
            if (!quit) QCoreApplication::exit(0);
        });
        QTimer::singleShot(400, [&] {
            if (quit) QCoreApplication::exit(0);
            else control->CancelOperation();
        });
        QCoreApplication::exec();
        // Starts as false, so this also proves that the call had returned before exec did, and
        // that the time below was really measured.
        EXPECT_TRUE(compressed);
        EXPECT_LT(ms, 5000) << "the lines after the cancelled one were not run";
        EXPECT_EQ(QDir(Q(dir / "out")).entryList(QDir::Files | QDir::Hidden), QStringList{});
        EXPECT_FALSE(Shared().CancelRequested) << "the request ended with the call";
    }
}

// A Cancel that comes when no child runs (here as the call tells its end) ends with
// that call: the next call runs.
TEST_F(Operations, ACancelAfterTheChildEndedDoesNotCancelTheNextCall) {
    // Limits the cancel to the first Finished event; the second call must run without one of its
    // own.
    bool once = true;
    QObject::connect(control.get(), &CorvZip::Finished, [&] {
        if (once) control->CancelOperation();
        once = false;
    });
    ASSERT_TRUE(Compress("a.txt", "-6"));
    EXPECT_TRUE(Events.contains("Errorcode 0"));
    ASSERT_TRUE(Compress("b.TXT", "-6"));
    EXPECT_TRUE(Events.contains("Errorcode 0")) << Events.join(", ").toStdString();
    // The second call adds to the existing archive, so both members prove that both calls did
    // their work.
    EXPECT_EQ(Listed(dir / "out/t.zip"), (QStringList{"a.txt", "b.TXT"}));
}

TEST_F(Operations, UncompressIntoANewFolderAndAPatternWithABlank) {
    ASSERT_TRUE(Compress("*.*", "-6 -R"));
    Events.clear();
    ASSERT_TRUE(control->ZipUncompress(Q(dir / "out/t.zip"), "*", Q(dir / "x/y"), "-o"));
    EXPECT_EQ(Events, (QStringList{"Progress 0", "CreatingDir", "Errorcode 0", "Progress 100", "Finished", kNormal}));
    EXPECT_EQ(testing_support::ReadFile(dir / "x/y/sub/c.txt"), "content of src/sub/c.txt");
    EXPECT_EQ(QDir::currentPath(), startFolder);

    Events.clear();
    // The blank does not separate two names: the whole text is taken as one member, which the
    // archive does not have, so nothing is extracted even though both files are in it.
    ASSERT_TRUE(control->ZipUncompress(Q(dir / "out/t.zip"), "a.txt b.TXT", Q(dir / "z"), "-o"));
    EXPECT_TRUE(Events.contains("Errorcode 11"));
    EXPECT_EQ(ErrorcodeText(11), "  Read or Seek error ( verify the file that you want to compress or decompress ) ");
    EXPECT_FALSE(QFile::exists(Q(dir / "z/a.txt")));
}

TEST_F(Operations, DebugLinesOfBothOperationsAndOneHeader) {
    // Lives in the shared run state, so it is switched off again at the end of the test.
    Shared().DebugMode = true;
    ASSERT_TRUE(Compress("*.txt", "-6"));
    ASSERT_TRUE(Compress("a.txt", "-6"));
    // An empty entry list is logged as an empty value, which the expected lines below include.
    ASSERT_TRUE(control->ZipUncompress(Q(dir / "out/t.zip"), "", Q(dir / "x"), "-o"));
    const QString log = Q(testing_support::ReadFile(dir / "Corvlnfdebug.log"));
    EXPECT_EQ(log.count("Begin of the debug information : "), 1) << "one header for the instance";
    // Folders are logged with a trailing slash although the calls pass them without one. The list
    // covers the first compression and then the decompression; the second compression matters for
    // the header count.
    const QStringList expected{
        "\r\nStarting Compression ",
        "\r\nPath of the files to compress : " + Q(dir / "src/") + "\r\n",
        "\r\nFilesToCompress : *.txt\r\n",
        "\r\nDestination dir : " + Q(dir / "out/") + "\r\n",
        "\r\nDestination file : t.zip\r\n",
        "\r\nOptions used in the compression : -6\r\n",
        "\r\nYou are trying to compress files from a ",
        "\r\nThe source drive have ",
        "\r\nThe arguments passed to the compression are valid : ",
        "\r\nDirectory used in the compression : " + Q(dir / "src/") + "\r\n",
        "\r\nProcessor usage selected : Normal\r\n",
        "\r\nCalling the infozip files ",
        "\r\nThe work was finished and the Infozip files returned 0\r\n",
        "\r\nOCX errorcode description :  Normal; no errors or warnings detected.\r\n",
        "\r\nInitial Dir restored : " + startFolder + "\r\n",
        "\r\nFinish of the compression routine ",
        "\r\nStarting Decompression ",
        "\r\nFile to uncompress : " + Q(dir / "out/t.zip") + "\r\n",
        "\r\nZip entries to uncompress : \r\n",
        "\r\nCreating the directory to insert the files ",
        "\r\nThe decompression routine is finished ",
    };
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = log.indexOf(line, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << line.toStdString();
        // The next search starts at this match, so the lines must come in the given order, with
        // others allowed between them. After a missing line the position stays, and the rest are
        // still checked.
        if (found >= 0) at = found;
    }
    Shared().DebugMode = false;
}
