/*
 * Tests where the debug log goes, what gets into it, and how the messages of zip and unzip reach
 * the log and the failure text. AddDebugLine fills the shared buffer while debug mode is on, and
 * WriteDebugLog empties it into the file, so tests of the file call them in that order. Loading
 * the properties looks for the marker file and shows a box when it finds one; ending a control in
 * debug mode shows another. Tests therefore prepare an answer first or switch the mode off before
 * a control ends.
 */
#include "control_fixture.h"
#include "corvzip_internals.h"
#include "debug_log.h"
#include "error_codes.h"
#include "modal.h"
#include "qt_print.h"
#include "small_disk.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <tuple>
#include <vector>

#include <unistd.h>

using namespace corvzip;
using testing_support::ControlTest;

namespace {

class DebugLog : public ControlTest {
protected:
    std::string Log() { return testing_support::ReadFile(dir / "Corvlnfdebug.log"); }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

void AnswerBox(QString& text) {
    testing_support::OnNextModal([&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
}

}  // namespace

TEST_F(DebugLog, MarkerSwitchesTheModeOnWhenPropertiesAreLoaded) {
    control->ReadProperties({});
    EXPECT_FALSE(Shared().DebugMode) << "no marker, no box";
    // The marker counts by its presence, so an empty file is enough. The answer must be ready
    // before ReadProperties, which waits for the box.
    testing_support::WriteFile(dir / "Corvlnfdebug.txt", "");
    QString text;
    AnswerBox(text);
    control->ReadProperties({});
    EXPECT_TRUE(Shared().DebugMode);
    EXPECT_EQ(text, "Debug mode detected , take a look in the Corvlnfdebug.log file in the OCX directory after the tests");
}

TEST_F(DebugLog, HeaderOncePerInstanceAndErrorcodesLogged) {
    Shared().DebugMode = true;
    CorvZipInternals::AddDebugHeaderOnce(*control);
    CorvZipInternals::AddDebugHeaderOnce(*control);
    // Adds its own line after the header, so the header must still stand at offset 0 of the log.
    CorvZipInternals::RaiseErrorcode(*control, 16);
    std::string log = Log();
    EXPECT_EQ(Count(log, "Begin of the debug information : "), 1u);
    EXPECT_EQ(log.find("Begin of the debug information : "), 0u);
    for (const char* line : {"\r\nWindows Directory : ", "\r\nSystem directory : ", "\r\nTemp directory : " ,
                             "\r\nWindows version : Linux  ", "\r\nSpace in the OCX container disk ",
                             "\r\nInstalled memory : ", "\r\nProcessor type : "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("\r\nOCX errorcode description :  Bad parameters arguments\r\n"), std::string::npos);

    CorvZip second;
    CorvZipInternals::AddDebugHeaderOnce(second);
    EXPECT_EQ(Count(Log(), "Begin of the debug information : "), 2u) << "each instance writes its own";
    // The second control is destroyed when the test body ends, before TearDown switches the mode
    // off, so it has to happen here.
    Shared().DebugMode = false;   // no closing box for `second`
}

TEST_F(DebugLog, OversizedLogIsRestartedAndOversizedBufferDropped) {
    Shared().DebugMode = true;
    // 65,001 bytes is one over the limit, so the old content goes and only the new line with its
    // line end is left.
    testing_support::WriteFile(dir / "Corvlnfdebug.log", std::string(65001, 'o'));
    AddDebugLine("fresh");
    WriteDebugLog();
    EXPECT_EQ(Log(), "fresh\r\n");
    testing_support::WriteFile(dir / "Corvlnfdebug.log", std::string(65000, 'o'));
    AddDebugLine("kept");
    WriteDebugLog();
    // The 6 added bytes are the four letters of "kept" and the line end. The old size alone is
    // held against the limit, so the file may end up longer than 65,000 bytes.
    EXPECT_EQ(Log().size(), 65000u + 6) << "65,000 bytes is not over the limit";
    testing_support::WriteFile(dir / "Corvlnfdebug.log", "");
    // The text is over the limit even before its line end. The log stays empty and the buffer is
    // cleared, so nothing is carried into a later write.
    AddDebugLine(QString(65001, 'b'));
    WriteDebugLog();
    EXPECT_EQ(Log(), "") << "a buffer over the limit is dropped";
    EXPECT_TRUE(Shared().DebugBuffer.isEmpty());
    Shared().DebugMode = false;
}

TEST_F(DebugLog, NoLinesOutsideDebugModeAndTheClosingLines) {
    AddDebugLine("not kept");
    EXPECT_TRUE(Shared().DebugBuffer.isEmpty());
    Shared().DebugMode = true;
    QString text;
    AnswerBox(text);
    // Ends the control while the mode is still on, which writes the closing lines and opens the
    // box. TearDown then finds no control to end.
    control.reset();
    const std::string log = Log();
    EXPECT_NE(log.find(" Terminating the OCX "), std::string::npos);
    EXPECT_NE(log.find("\r\n" + std::string(41, '*') + "\r\n\r\n"), std::string::npos);
    EXPECT_EQ(text, "End of the Debug mode , the log file was created in the OCX directory");
}

namespace {

// The user's state folder in a temporary home, with XDG_STATE_HOME as each case sets it.
class DebugLogInStateFolder : public DebugLog {
protected:
    void SetUp() override {
        DebugLog::SetUp();
        // Keeps whether each variable was set as well as its value, because qgetenv gives an empty
        // array for an unset variable and for an empty one.
        for (const char* name : {"HOME", "XDG_STATE_HOME"})
            saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv("HOME", QByteArray::fromStdString(home.Path()));
    }
    void TearDown() override {
        for (const auto& [name, set, value] : saved_) {
            if (set) qputenv(name, value);
            else qunsetenv(name);
        }
        DebugLog::TearDown();
    }
    // Separate from `dir`, which serves as the library's folder, so that a log written in the
    // wrong place is noticed.
    testing_support::TempDir home;
    std::vector<std::tuple<const char*, bool, QByteArray>> saved_;
};

}  // namespace

TEST_F(DebugLogInStateFolder, MarkerAndLogInTheUsersStateFolder) {
    struct Case {
        const char* StateHome;   // null: not set
        std::string Folder;
    };
    // The first three cases end in the same folder under HOME: a relative, an unset and an empty
    // XDG_STATE_HOME are passed over alike. "ABS" is a word of this loop alone, replaced below by
    // an absolute path inside `home`.
    for (const Case& c : {Case{"state", home / ".local/state/vantrel"},   // relative: ignored
                          Case{nullptr, home / ".local/state/vantrel"},
                          Case{"", home / ".local/state/vantrel"},
                          Case{"ABS", home / "elsewhere/vantrel"}}) {
        SCOPED_TRACE(c.StateHome ? c.StateHome : "(unset)");
        // The case before left debug mode on. ResetShared also clears the debug folder, so the
        // next line sets it again.
        ResetShared();
        corvzip::Shared().DebugFolder = QString::fromStdString(dir.Path());   // the library's folder
        if (!c.StateHome) qunsetenv("XDG_STATE_HOME");
        else qputenv("XDG_STATE_HOME", std::string(c.StateHome) == "ABS" ? QByteArray::fromStdString(home / "elsewhere")
                                                                          : QByteArray(c.StateHome));
        QDir().mkpath(QString::fromStdString(c.Folder));
        testing_support::WriteFile(c.Folder + "/Corvlnfdebug.txt", "");
        QString text;
        AnswerBox(text);
        control->ReadProperties({});
        ASSERT_TRUE(Shared().DebugMode);
        AddDebugLine("from the state folder");
        WriteDebugLog();
        EXPECT_EQ(testing_support::ReadFile(c.Folder + "/Corvlnfdebug.log"), "from the state folder\r\n");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir / "Corvlnfdebug.log"))) << "not beside the library";
        // Three cases share one folder, and a log left there would be appended to, which would
        // break the exact comparison in the next case.
        QDir(QString::fromStdString(c.Folder)).removeRecursively();
    }
    Shared().DebugMode = false;
}

TEST_F(DebugLogInStateFolder, MarkerBesideTheLibraryComesFirst) {
    qunsetenv("XDG_STATE_HOME");
    QDir().mkpath(QString::fromStdString(home / ".local/state/vantrel"));
    testing_support::WriteFile(home / ".local/state/vantrel/Corvlnfdebug.txt", "");
    testing_support::WriteFile(dir / "Corvlnfdebug.txt", "");
    QString text;
    AnswerBox(text);
    control->ReadProperties({});
    // With a marker in both places, the one beside the library decides and the log goes next to
    // it.
    AddDebugLine("beside the library");
    WriteDebugLog();
    EXPECT_EQ(Log(), "beside the library\r\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(home / ".local/state/vantrel/Corvlnfdebug.log")));
    Shared().DebugMode = false;
}

TEST_F(DebugLog, TheLogIsNeverWrittenThroughALink) {
    testing_support::WriteFile(dir / "precious.txt", "keep me");
    // The link sits exactly where the log would be written, so an append that followed it would
    // change precious.txt.
    ASSERT_EQ(::symlink((dir / "precious.txt").c_str(), (dir / "Corvlnfdebug.log").c_str()), 0);
    Shared().DebugMode = true;
    AddDebugLine("debug text");
    WriteDebugLog();
    EXPECT_EQ(testing_support::ReadFile(dir / "precious.txt"), "keep me");
    Shared().DebugMode = false;
}

TEST_F(DebugLog, WhatUnzipSaysOfAFailureIsLoggedAndEndsTheFailureText) {
    const auto path = [this](const char* name) { return QString::fromStdString(dir / name); };
    testing_support::WriteFile(dir / "bad.zip", "this is no archive at all");
    testing_support::WriteFile(dir / "a.txt", "some text");
    ASSERT_EQ(testing_support::RunProgram({"/usr/bin/zip", "-q", "good.zip", "a.txt"}, dir.Path()), 0);

    Shared().DebugMode = true;
    // The call itself returns true although unzip fails: the result arrives in the last Errorcode
    // event, here with code 9.
    ASSERT_TRUE(control->ZipUncompress(path("bad.zip"), "", path("x"), "-o"));
    ASSERT_FALSE(Codes.empty());
    EXPECT_EQ(Codes.back().first, 9);
    const QString text = Codes.back().second;
    // The failure text is the table's text, then " : ", then the first lines of what unzip wrote.
    // The log gets more of the output, which is why the sentence about the zipfile directory is
    // found there and not in the text.
    EXPECT_TRUE(text.startsWith(ErrorcodeText(9) + " : End-of-central-directory signature not found.")) << text.toStdString();
    EXPECT_FALSE(text.contains("cannot find zipfile directory")) << "only the first lines: " << text.toStdString();
    const std::string log = Log();
    EXPECT_NE(log.find("\r\nThe infozip files said : unzip:  cannot find zipfile directory in one of "),
              std::string::npos);
    EXPECT_NE(log.find("\r\nOCX errorcode description : " + text.toStdString() + "\r\n"), std::string::npos);

    // A clean run keeps the plain text.
    ASSERT_TRUE(control->ZipUncompress(path("good.zip"), "", path("x"), "-o"));
    EXPECT_EQ(Codes.back(), std::make_pair(0, ErrorcodeText(0)));
    EXPECT_EQ(testing_support::ReadFile(dir / "x/a.txt"), "some text");

    // Outside debug mode nothing is logged, and the failure still says why.
    const std::string before = Log();
    Shared().DebugMode = false;
    // Repeats the failure of bad.zip with the mode off: the event text must equal the earlier one
    // word for word, while the log must not grow.
    ASSERT_TRUE(control->ZipUncompress(path("bad.zip"), "", path("y"), "-o"));
    EXPECT_EQ(Codes.back().second, text);
    EXPECT_EQ(Log(), before);
}

// zip explains on its standard output, after a line per file it added.
TEST_F(DebugLog, WhatZipSaysOfAFailureEndsTheFailureText) {
    const QString folder = QString::fromStdString(dir.Path());
    testing_support::WriteFile(dir / "bad.zip", "this is no archive at all");
    testing_support::WriteFile(dir / "a.txt", "some text");

    Shared().DebugMode = true;
    ASSERT_TRUE(control->ZipCompress(folder, "a.txt", folder, "bad.zip", ""));
    ASSERT_FALSE(Codes.empty());
    EXPECT_EQ(Codes.back().first, 3);
    const QString text = Codes.back().second;
    // The failure text puts the "zip error" line ahead of the warning and joins the two with a
    // space, while the log passage checked below begins with the warning.
    EXPECT_TRUE(text.startsWith(ErrorcodeText(3) + " : zip error: Zip file structure invalid (" + folder +
                                "/bad.zip) zip warning: missing end signature"))
        << text.toStdString();
    EXPECT_NE(Log().find("\r\nThe infozip files said : zip warning: missing end signature"), std::string::npos);
    EXPECT_EQ(testing_support::ReadFile(dir / "bad.zip"), "this is no archive at all");
    Shared().DebugMode = false;

    // A clean run's "adding:" lines explain nothing.
    ASSERT_TRUE(control->ZipCompress(folder, "a.txt", folder, "good.zip", ""));
    EXPECT_EQ(Codes.back(), std::make_pair(0, ErrorcodeText(0)));
}

TEST_F(DebugLog, AFullDiskIsNamedInTheFailureText) {
    testing_support::SmallDisk disk(256 * 1024);
    // Without a small file system of its own the disk would not fill up, so the test is skipped,
    // not failed.
    if (!disk.Mounted()) GTEST_SKIP() << "needs a tmpfs of its own";
    std::string noise(1 << 20, '\0');
    // Computes each byte from its index, so the file is the same in every run. With -0 zip only
    // stores it, so 1 MiB meets a disk of 256 KiB.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    testing_support::WriteFile(dir / "big.bin", noise);

    const QString folder = QString::fromStdString(dir.Path());
    ASSERT_TRUE(control->ZipCompress(folder, "big.bin", QString::fromStdString(disk.Path()), "full.zip", "-0"));
    ASSERT_FALSE(Codes.empty());
    const QString text = Codes.back().second;
    EXPECT_NE(Codes.back().first, 0);
    EXPECT_TRUE(text.contains("zip I/O error: No space left on device")) << text.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(disk / "full.zip")));
}
