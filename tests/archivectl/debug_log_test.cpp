#include "control_fixture.h"
#include "corvzip_internals.h"
#include "debug_log.h"
#include "modal.h"

#include <QMessageBox>
#include <QPushButton>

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
    Shared().DebugMode = false;   // no closing box for `second`
}

TEST_F(DebugLog, OversizedLogIsRestartedAndOversizedBufferDropped) {
    Shared().DebugMode = true;
    testing_support::WriteFile(dir / "Corvlnfdebug.log", std::string(65001, 'o'));
    AddDebugLine("fresh");
    WriteDebugLog();
    EXPECT_EQ(Log(), "fresh\r\n");
    testing_support::WriteFile(dir / "Corvlnfdebug.log", std::string(65000, 'o'));
    AddDebugLine("kept");
    WriteDebugLog();
    EXPECT_EQ(Log().size(), 65000u + 6) << "65,000 bytes is not over the limit";
    testing_support::WriteFile(dir / "Corvlnfdebug.log", "");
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
    control.reset();
    const std::string log = Log();
    EXPECT_NE(log.find(" Terminating the OCX "), std::string::npos);
    EXPECT_NE(log.find("\r\n" + std::string(41, '*') + "\r\n\r\n"), std::string::npos);
    EXPECT_EQ(text, "End of the Debug mode , the log file was created in the OCX directory");
}
