/*
 * Tests the control through its public methods and CorvZipInternals, along with the plain
 * functions for error texts, simulated progress and destinations. Each fixture test begins with a
 * fresh control and then compares the events, the files under the temporary folder and the state
 * behind Shared(). Errorcode events pile up in Codes during a test, so a count there includes
 * earlier steps. A message box blocks the call that shows it, so ExpectBox has to come before that
 * call.
 */
#include "control_fixture.h"
#include "corvzip_internals.h"
#include "destinations.h"
#include "error_codes.h"
#include "modal.h"
#include "progress.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include <sys/stat.h>

using namespace corvzip;
using testing_support::ControlTest;

namespace {

using Control = ControlTest;

// Answers the next message box with OK and keeps its text.
void ExpectBox(QString& text) {
    // The lambda runs later, while the box is open, so the caller's string must still exist then.
    // The cast relies on the next modal widget being a QMessageBox with an OK button.
    testing_support::OnNextModal([&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
}

// Records the URLs the desktop would open instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // QDesktopServices finds this slot by the name given to setUrlHandler, so renaming it means
    // changing the string "Open" there as well.
    void Open(const QUrl& url) { Opened << url; }
};

}  // namespace

// Compares the texts character for character, odd spaces and spelling included. The last six
// codes, from -1 to 259, share the cancel text.
TEST(ErrorCodes, TextsOfTheTable) {
    struct Case {
        int Code;
        const char* Text;
    } cases[] = {
        {0, " Normal; no errors or warnings detected."},
        {4, " CorvZip  was unable to allocate memory for one or  more buffers during program  initialization."},
        {7, "  Invalid comment format"},
        {11, "  Read or Seek error ( verify the file that you want to compress or decompress ) "},
        {12, " CorvZip has nothing to do ( The file that you want to compress / decompress dont appear to be valid"},
        {19, "Invalid path of the files to compress"},
        {28, " This version will not write directly to removable or remote disks to avoid problems "},
        {30, "The OCX was damaged , please reinstall or contact the developer"},
        {34, "Error when trying to resume the execution , the return value isnot valid"},
        {35, "The list file passed isnot valid"},
        {6, " Operation canceled by the user "},
        {17, " Operation canceled by the user "},
        {29, " Operation canceled by the user "},
        {36, " Operation canceled by the user "},
        {259, " Operation canceled by the user "},
        {-1, " Operation canceled by the user "},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorcodeText(c.Code), c.Text) << c.Code;
}

// Calls Tick directly, so no real time passes. The counter rises by 2 up to 30 and by 1 from
// there, then stays at 98: 16 values from 0 to 30, 68 from 31 to 98, and six repeats fill the 90
// ticks.
TEST(SimulatedProgressTimer, PositionsAndIntervals) {
    SimulatedProgress progress;
    QList<int> positions, intervals;
    for (int tick = 0; tick < 90; ++tick) {
        progress.Tick(false, [&](int& position) { positions << position; });
        intervals << progress.Interval();
    }
    QList<int> expected;
    for (int p = 0; p <= 30; p += 2) expected << p;
    for (int p = 31; p <= 98; ++p) expected << p;
    while (expected.size() < 90) expected << 98;
    EXPECT_EQ(positions, expected);
    // 520 * 1.04 is 540.8, kept as 541, and 541 * 1.04 is 562.64, kept as 563: each step starts
    // from the rounded value.
    EXPECT_EQ(intervals.mid(0, 3), (QList<int>{520, 541, 563})) << "4% a tick, rounded";
    EXPECT_EQ(intervals.last(), SimulatedProgress::kMaxInterval) << "capped";
    // Past position 50 the interval grows by an eighth; halves go to the even side:
    // 3,156 + 394.5 -> 3,550 and 18,468 + 2,308.5 -> 20,776.
    EXPECT_EQ(intervals[38], 3156);
    EXPECT_EQ(intervals[39], 3550);
    EXPECT_EQ(intervals[54], 20776);
    EXPECT_EQ(intervals[64], SimulatedProgress::kMaxInterval);

    SimulatedProgress paused;
    paused.Tick(true, [](int&) { ADD_FAILURE() << "no event while paused"; });
    EXPECT_EQ(paused.Interval(), SimulatedProgress::kStartInterval);
    SimulatedProgress moved;
    // The position is passed by reference: the handler writes 90 and the tick then adds its step
    // of 1, which gives 91.
    moved.Tick(false, [](int& position) { position = 90; });
    EXPECT_EQ(moved.Counter(), 91) << "a handler moves the counter";
}

TEST_F(Control, ProgressEventsFromTheTimer) {
    QList<int> raised;
    QObject::connect(control.get(), &CorvZip::Progress, [&](int& position) { raised << position; });
    CorvZipInternals::StartProgress(*control);
    EXPECT_TRUE(CorvZipInternals::ProgressRunning(*control));
    for (int i = 0; i < 3; ++i) CorvZipInternals::ProgressTick(*control);
    // This is the timer's interval after three ticks (520, 541, 563), not a position.
    EXPECT_EQ(control->DebugProgress(), 563);
    Shared().Paused = true;
    CorvZipInternals::ProgressTick(*control);
    Shared().Paused = false;
    CorvZipInternals::StopProgress(*control, 100);
    EXPECT_FALSE(CorvZipInternals::ProgressRunning(*control));
    CorvZipInternals::StartProgress(*control);
    CorvZipInternals::ProgressTick(*control);
    EXPECT_EQ(raised, (QList<int>{0, 2, 4, 100, 0})) << "nothing while paused; a new run starts at 0";
}

TEST_F(Control, InstallChecksTheProgramsAndTheWorkFolder) {
    EXPECT_TRUE(CorvZipInternals::InstallInfoZip(*control, CORVZIP_ZIP_PROGRAM, CORVZIP_UNZIP_PROGRAM));
    struct stat st {};
    ASSERT_EQ(::stat(WorkFolder().toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(WorkFolder().startsWith(Temp() + "/corvzip32-"));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(Codes.size(), 0);

    testing_support::WriteFile(dir / "unzip", "not a program");
    Shared().DebugMode = true;
    EXPECT_FALSE(CorvZipInternals::InstallInfoZip(*control, CORVZIP_ZIP_PROGRAM, QString::fromStdString(dir / "unzip")));
    EXPECT_FALSE(CorvZipInternals::InstallInfoZip(*control, CORVZIP_ZIP_PROGRAM, QString::fromStdString(dir / "none")));
    ASSERT_EQ(Codes.size(), 2);
    EXPECT_EQ(Codes[0].first, 30);
    const std::string log = testing_support::ReadFile(dir / "Corvlnfdebug.log");
    EXPECT_NE(log.find("The OCX was damaged , please reinstall or contact the developer \r\n"), std::string::npos);

    // Someone else's folder (here: a link) in its place is never used.
    QDir(WorkFolder()).removeRecursively();
    // The real folder had to go first, as QFile::link does not replace an existing entry. The link
    // leads to a folder that does exist, so merely asking whether a folder is there would accept
    // it.
    ASSERT_TRUE(QFile::link(QString::fromStdString(dir.Path()), WorkFolder()));
    EXPECT_FALSE(CorvZipInternals::InstallInfoZip(*control, CORVZIP_ZIP_PROGRAM, CORVZIP_UNZIP_PROGRAM));
}

TEST_F(Control, DestinationsAndFolderChains) {
    EXPECT_FALSE(IsAcceptedDestination("/a"));
    EXPECT_FALSE(IsAcceptedDestination(""));
    EXPECT_TRUE(IsAcceptedDestination(QString::fromStdString(dir.Path())));
    EXPECT_TRUE(IsAcceptedDestination(QString::fromStdString(dir / "not/yet/made/"))) << "judged by its drive";
    EXPECT_EQ(DriveTypeName("/a"), "<unavailable>");
    EXPECT_TRUE(DriveTypeName(QString::fromStdString(dir.Path())) == "fixed Hard Disk" ||
                DriveTypeName(QString::fromStdString(dir.Path())) == "Ramdisk drive");

    EXPECT_TRUE(MakeFolderChain(QString::fromStdString(dir / "a/b/c/")));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(dir / "a/b/c")).isDir());
    EXPECT_TRUE(MakeFolderChain(QString::fromStdString(dir / "a/b/c/"))) << "already there";
    testing_support::WriteFile(dir / "file", "x");
    EXPECT_FALSE(MakeFolderChain(QString::fromStdString(dir / "file/sub/")));
    EXPECT_FALSE(MakeFolderChain("/"));
}

TEST_F(Control, PersistedPropertiesAndSize) {
    EXPECT_TRUE(control->WriteProperties().isEmpty()) << "defaults are not stored";
    control->ReadProperties({{"CPUUsage", 4}, {"Auto", true}});
    EXPECT_EQ(control->CPUBoost(), CvMaximum);
    EXPECT_TRUE(control->AutoUninstall());
    EXPECT_EQ(Shared().ProcessorUsage, 4);
    EXPECT_EQ(control->WriteProperties(), (QVariantMap{{"CPUUsage", 4}, {"Auto", true}}));
    // The constructor writes its 2 into the state shared by both controls, while the first control
    // keeps CvMaximum for itself. WriteProperties on the first one puts 4 back.
    CorvZip second;
    EXPECT_EQ(Shared().ProcessorUsage, 2) << "a new instance sets the shared usage";
    control->WriteProperties();
    EXPECT_EQ(Shared().ProcessorUsage, 4) << "saving follows CPUBoost";
    // Otherwise the end of the control in TearDown would also empty the work folder.
    control->setAutoUninstall(false);

    const QSize size = control->size();
    // The request has no effect. The width is 600 units of 1/1440 inch, so 40 pixels at 96 dpi.
    control->resize(300, 20);
    EXPECT_EQ(control->size(), size);
    EXPECT_EQ(size.width(), qRound(600.0 * control->logicalDpiX() / 1440.0));
}

TEST_F(Control, HelpIsInstalledOpenedAndDeleted) {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    control->Help();
    control->SearchHelp();
    // Removed before the first ASSERT, which may leave the test early and destroy the recorder
    // while it is still the handler.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(recorder.Opened.size(), 2);
    EXPECT_EQ(recorder.Opened[0].toLocalFile(), HelpFilePath());
    EXPECT_EQ(recorder.Opened[1].fragment(), "index");
    EXPECT_TRUE(HelpFilePath().startsWith(Temp() + "/"));
    EXPECT_NE(testing_support::ReadFile(HelpFilePath().toStdString()).find("id=\"index\""), std::string::npos);

    QString text;
    ExpectBox(text);
    control->DeleteHelpFile();
    EXPECT_EQ(text, "Help file deleted");
    EXPECT_FALSE(QFile::exists(HelpFilePath()));
    ExpectBox(text);
    control->DeleteHelpFile();
    EXPECT_TRUE(text.startsWith("The help file isnot present"));

    // A link planted at the help file's place is not written through.
    ASSERT_TRUE(QFile::link(QString::fromStdString(dir / "elsewhere"), HelpFilePath()));
    // Deleting the help file above freed its place for the link. The target does not exist, so a
    // write that followed the link would create it, and the next check would show that.
    EXPECT_THROW(control->Help(), CorvZipError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir / "elsewhere")));
}

TEST_F(Control, AutoUninstallEmptiesTheWorkFolderAtTheEnd) {
    ASSERT_TRUE(EnsureWorkFolder(WorkFolder()));
    testing_support::WriteFile((WorkFolder() + "/names.lst").toStdString(), "x");
    control->setAutoUninstall(true);
    // Ending the control is what runs the clean-up. The folder holds a file, so removing only an
    // empty directory would not do. TearDown resets the pointer again, which does nothing on null.
    control.reset();
    EXPECT_FALSE(QFileInfo::exists(WorkFolder()));
}

#include "control_test.moc"
