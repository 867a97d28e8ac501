/*
 * Prints reports as a user would and checks the text of the resulting PDFs. PrintedReports opens
 * the main window over a configuration and start folder of its own, and Print switches to a tab,
 * presses its print button and takes the PDF's path from the status line. PdfText then turns that
 * file into plain text with pdftotext. One test goes round the window and hands a grid straight to
 * the report printer, to check empty and multi-page output.
 */
#include "flex_grid.h"
#include "main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "report_printer.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace testing_support;

namespace {

// The text of a PDF, page by page (form feeds between pages).
QString PdfText(const QString& pdf, const TempDir& dir) {
    EXPECT_TRUE(pdf.endsWith(".pdf")) << pdf.toStdString();
    // The -layout option keeps text that stands side by side on one line, which the checks on a
    // label and its value rely on. Each call writes over the same report.txt, so the text is
    // returned as a string.
    EXPECT_EQ(RunProgram({"pdftotext", "-layout", pdf.toStdString(), dir / "report.txt"}), 0);
    return Q(ReadFile(dir / "report.txt"));
}

class PrintedReports : public ::testing::Test {
protected:
    // The configuration and start folder are put in place before the window opens, so that it
    // starts up with them and not with the user's own.
    void SetUp() override {
        QDir().mkpath(Q(dir / "start/Zip"));
        // 12 * 488 - 10 is 5846 bytes: eleven runs of 488 and a last one of 478, twelve in all.
        WriteFile(dir / "start/Zip/movie.mkv", RandomBytes(12 * 488 - 10, 1));
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow();
        window = std::move(main.Window);
    }
    // Undone in reverse order: the window goes while the configuration and folder it was opened
    // with still stand.
    void TearDown() override {
        window.reset();
        own.reset();
    }
    // Prints the tab's report; the PDF named in the status line.
    QString Print(shell::frmVantrel::Tab tab) {
        window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(tab);
        // click() runs the button's handler before it returns, so the status can be read at once
        // without waiting for events.
        window->findChild<QPushButton*>("cmdPrint")->click();
        const QString status = window->findChild<QLabel*>("Lab11")->text();
        EXPECT_TRUE(status.startsWith("Print request completed. ")) << status.toStdString();
        // Cutting off the fixed prefix by its length keeps a path with blanks whole.
        return status.mid(QString("Print request completed. ").size());
    }

    // Declared first and so destroyed last: the folder outlives the window and the configuration
    // that use it.
    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
};

}  // namespace

TEST_F(PrintedReports, SplitSummaryOfTwelvePieces) {
    auto* split = window->Page(shell::frmVantrel::Split);
    ASSERT_TRUE(split->TakeFile(Q(dir / "start/Zip/movie.mkv")));
    window->findChild<QLineEdit*>("txtSegSize")->setText("1000");
    // The pieces are worked out from the file and the size, so both are set before the refresh.
    window->findChild<QPushButton*>("cmdRefresh")->click();
    const QString pdf = Print(shell::frmVantrel::Split);
    EXPECT_TRUE(pdf.startsWith(Q(dir / "start/Reports/")));
    const QStringList lines = PdfText(pdf, dir).split('\n');
    // pdftotext lays the blanks out again: ".001", blanks, "-".
    const QRegularExpression first("\\.001\\s+-$");
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return first.match(l.trimmed()).hasMatch(); });
    // The test has to stop here if no line matched, because the checks below read through the
    // iterator.
    ASSERT_NE(at, lines.end()) << lines.join("\n").toStdString();
    EXPECT_TRUE(at->contains("Output file name(s)"));
    // The range of names takes two lines: the label, the first name and the dash, then the last
    // name on its own.
    EXPECT_TRUE((at + 1)->trimmed().endsWith("movie.012")) << (at + 1)->toStdString();
    EXPECT_TRUE(lines.join('\n').contains("Vantrel - File Split Summary Information - "));
}

TEST_F(PrintedReports, EncryptSummaryNamesTheFileNeverThePassword) {
    // Nothing is encrypted here. The summary is printed from the fields as they are filled in,
    // which is when the password is there to be leaked.
    window->findChild<QLineEdit*>("txtEncryptFile")->setText(Q(dir / "start/Zip/movie.mkv"));
    window->findChild<QLineEdit*>("txtPassword")->setText("hunter2secret");
    const QString text = PdfText(Print(shell::frmVantrel::Encrypt), dir);
    EXPECT_TRUE(text.contains("Filename") && text.contains("movie.mkv"));
    EXPECT_FALSE(text.contains("hunter2secret"));
}

TEST_F(PrintedReports, UnzipReportNeedsTheArchive) {
    window->findChild<QLineEdit*>("txtUnzipFile")->setText(Q(dir / "none.zip"));
    QString message;
    // Registered before the click, since the error window is modal and the click doesn't return
    // until it closes. The handler copies the message first and then presses the exit button, or
    // the test would hang.
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    // Print isn't used here because it expects the completed status, while a refused job leaves
    // the starting one.
    window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Unzip);
    window->findChild<QPushButton*>("cmdPrint")->click();
    EXPECT_EQ(message, "Can not find zip file to print");
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "Print request starting.");
}

TEST(GridReports, NoRowsNoPagesAndOverflowToPageTwo) {
    TempDir dir;
    shell::FlexGrid grid(nullptr);
    // Seven titles and the trailing bar make eight columns, one for each tab-separated field of
    // the rows added below.
    grid.SetFormatString("<File Name" + QString(85, ' ') + "|^#Splits|>  Size(Bytes)|^Created|^Modified|^Accessed|^Attribute|");
    const QString empty = reports::PrintGridReport(Q(dir.Path()), grid, reports::GridMember::Search);
    // A grid without rows still yields a PDF, which PdfText checks by its ending; it just lacks
    // the title.
    EXPECT_FALSE(PdfText(empty, dir).contains("Search Results")) << "a grid with only its header prints no rows";

    // Numbers are padded to three digits, from file000 to file199, so one name can't be found
    // inside another.
    for (int i = 0; i < 200; ++i) grid.AddItem(QString("/data/file%1.bin\t1\t1,000\ta\tb\tc\trw-r--r--\t1000").arg(i, 3, 10, QChar('0')));
    const QString text = PdfText(reports::PrintGridReport(Q(dir.Path()), grid, reports::GridMember::Search), dir);
    const QStringList pages = text.split('\f');
    // Without a second part, reading pages[1] below would be out of range, so the test stops here.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Search Results") && pages[0].contains("Page 1"));
    EXPECT_TRUE(pages[1].contains("Search Results") && pages[1].contains("Page 2")) << "the title on every page";
    // The first and last rows both appear, so the page breaks lose neither end of the grid.
    EXPECT_TRUE(text.contains("/data/file000.bin") && text.contains("/data/file199.bin"));
}

TEST_F(PrintedReports, ZipSummaryAndTheLogsGrid) {
    // Nothing has been picked on the Zip tab, and the summary says so instead of refusing to
    // print.
    const QString zip = PdfText(Print(shell::frmVantrel::Zip), dir);
    EXPECT_TRUE(zip.contains("Vantrel - Zip files and directories information - "));
    EXPECT_TRUE(zip.contains("No files or directories selected"));
    EXPECT_TRUE(zip.contains("Target file name"));
    // An empty history index: the job has no rows and so no title.
    EXPECT_FALSE(PdfText(Print(shell::frmVantrel::Logs), dir).contains("Vantrel history index"));
}
