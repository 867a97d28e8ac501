// Every report stays inside the printable width of A4 and Letter paper: the PDFs are
// read back word by word with their positions.
#include "flex_grid.h"
#include "formats.h"
#include "main_window.h"
#include "own_config.h"
#include "qt_print.h"
#include "report_printer.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace testing_support;

namespace {

struct Word {
    double Left, Right;
    QString Text;
};

struct PrintedPdf {
    double PageWidth = 0;
    QList<Word> Words;
    // The words run together: a text broken over lines is still found whole.
    QString Joined() const {
        QString all;
        for (const Word& w : Words) all += w.Text;
        return all;
    }
};

PrintedPdf ReadWords(const QString& pdf, const TempDir& dir) {
    PrintedPdf out;
    EXPECT_TRUE(pdf.endsWith(".pdf")) << pdf.toStdString();
    EXPECT_EQ(RunProgram({"pdftotext", "-bbox", pdf.toStdString(), dir / "words.html"}), 0);
    const QString html = Q(ReadFile(dir / "words.html"));
    const auto page = QRegularExpression("<page width=\"([0-9.]+)\"").match(html);
    out.PageWidth = page.captured(1).toDouble();
    const QRegularExpression word("<word xMin=\"([0-9.-]+)\" yMin=\"[0-9.-]+\" xMax=\"([0-9.-]+)\" yMax=\"[0-9.-]+\">([^<]*)</word>");
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.Words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    }
    return out;
}

// Nothing further right than the page less the left margin the text starts at.
void ExpectInsideThePage(const PrintedPdf& pdf, const char* what) {
    ASSERT_FALSE(pdf.Words.isEmpty()) << what;
    double left = pdf.PageWidth;
    for (const Word& w : pdf.Words) left = std::min(left, w.Left);
    EXPECT_GE(left, 0) << what;
    for (const Word& w : pdf.Words)
        EXPECT_LE(w.Right, pdf.PageWidth - left + 0.5) << what << ": \"" << w.Text.toStdString() << "\" ends at "
                                                       << w.Right << " of " << pdf.PageWidth;
}

// A path as deep and long as a real one may be.
QString LongPath() {
    QString path = "/home/somebody";
    for (int i = 0; path.size() < 240; ++i) path += QString("/folder number %1 with a long name").arg(i);
    return path + "/the file with the longest name of them all.tar.gz";
}

struct Paper {
    const char* Locale;
    double Width;   // points
};

class ReportsOnPaper : public ::testing::TestWithParam<Paper> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(GetParam().Locale)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    // The widest date the locale writes.
    static QString Date() { return platform::GeneralDate(QDateTime(QDate(2026, 12, 28), QTime(23, 58, 59))); }

    TempDir dir;
};

}  // namespace

TEST_P(ReportsOnPaper, EveryGridReportFitsTheWidth) {
    const QString date = Date();
    struct Member {
        reports::GridMember Member;
        const char* Name;
        int Columns;
        QStringList Row;
    };
    const QList<Member> members{
        {reports::GridMember::Search, "search", 8,
         {LongPath(), "1,234", "1,099,511,627,775", date, date, date, "rw-r--r--", "1099511627775"}},
        // A name of 255 characters and no blank or "/" to break it at.
        {reports::GridMember::Verify, "verify", 5,
         {QString(251, 'W') + ".001", "1,457,664", date, "No Error(s)", "File is on diskette"}},
        {reports::GridMember::Logs, "logs", 3, {"Split-20261228-235859.txt", LongPath(), "notes " + LongPath()}},
        {reports::GridMember::Unzip, "unzip", 9,
         {LongPath(), "1,099,511,627,775", "1,099,511,627,775", "100%", date, "23:58:59", "DEADBEEF", "Deflated", "rw-r--r--"}},
        {reports::GridMember::Update, "update", 9,
         {LongPath(), "1,099,511,627,775", "1,099,511,627,775", "100%", date, "23:58:59", "DEADBEEF", "Deflated", "rw-r--r--"}},
    };
    for (const Member& m : members) {
        shell::FlexGrid grid(nullptr);
        QStringList headers;
        for (int c = 0; c < m.Columns; ++c) headers << QString("^Column %1").arg(c);
        grid.SetFormatString(headers.join('|'));
        for (int r = 0; r < 3; ++r) grid.AddItem(m.Row.join('\t'));
        const QString file = reports::PrintGridReport(Q(dir.Path()), grid, m.Member, {"  File name to unzip     " + LongPath()});
        const PrintedPdf pdf = ReadWords(file, dir);
        EXPECT_NEAR(pdf.PageWidth, GetParam().Width, 1) << m.Name;
        ExpectInsideThePage(pdf, m.Name);
        const QString joined = pdf.Joined();
        for (const QString& cell : m.Row.mid(0, m.Member == reports::GridMember::Search ? 7 : m.Columns)) {
            if (m.Member == reports::GridMember::Logs || cell.isEmpty()) continue;
            EXPECT_TRUE(joined.contains(QString(cell).remove(' '))) << m.Name << ": " << cell.toStdString();
        }
        if (m.Member == reports::GridMember::Logs) {
            EXPECT_TRUE(joined.contains(QString(LongPath()).remove(' '))) << "the logs' file name, whole";
        }
    }
}

TEST_P(ReportsOnPaper, SummaryLinesFitTheWidth) {
    const QString path = LongPath();
    const QString file = reports::PrintSummary(
        Q(dir.Path()), {"Vantrel - File Split Summary Information - ",
                        {" Filename            " + path, " Modified            " + Date(), QString(21, ' '),
                         " Output file name(s) " + path + ".001  -"}});
    const PrintedPdf pdf = ReadWords(file, dir);
    EXPECT_NEAR(pdf.PageWidth, GetParam().Width, 1);
    ExpectInsideThePage(pdf, "summary");
    // Read back in columns, the labels come before the values they stand beside.
    EXPECT_TRUE(pdf.Joined().contains("Filename") && pdf.Joined().contains("Outputfilename(s)"));
    EXPECT_EQ(pdf.Joined().count(QString(path).remove(' ')), 2) << "both paths whole: " << pdf.Joined().toStdString();
    EXPECT_TRUE(pdf.Joined().contains(QString(path + ".001  -").remove(' ')));
}

// The Search tab's own Print after a real search: the last two columns are on the page.
TEST_P(ReportsOnPaper, SearchTabPrintsItsLastColumns) {
    const std::string disk = dir / "disk";
    QDir().mkpath(Q(disk));
    WriteFile(disk + "/found.bin", std::string(5000, 'x'));
    testing_support::OwnConfigAndFolder own(Q(dir / "config"), Q(dir / "start"));
    std::unique_ptr<shell::frmVantrel> window = testing_support::OpenMainWindow().Window;
    window->Context().DriveTable = {{Q(disk + "/"), '3'}};
    window->Page(shell::frmVantrel::Search)->DrivesKnown();
    window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Search);
    for (const char* box : {"SSOption6", "SSOption7", "SSOption8", "SSOption9", "SSOption66"})
        window->findChild<QCheckBox*>(box)->setChecked(false);
    window->findChild<QCheckBox*>("SSOption5")->setChecked(true);
    window->findChild<QLineEdit*>("txtFindSize")->setText("1000");
    window->findChild<QPushButton*>("cmdFindFiles")->click();
    auto* count = window->findChild<QLabel*>("Lab4");
    for (QElapsedTimer waited; !waited.isValid() || (count->text().isEmpty() && waited.elapsed() < 20000);) {
        if (!waited.isValid()) waited.start();
        QApplication::processEvents();
    }
    ASSERT_EQ(count->text(), "Files found: 1");
    window->findChild<QPushButton*>("cmdPrint")->click();
    const QString status = window->findChild<QLabel*>("Lab11")->text();
    const PrintedPdf pdf = ReadWords(status.section(' ', 3), dir);
    ExpectInsideThePage(pdf, "search tab");
    EXPECT_NEAR(pdf.PageWidth, GetParam().Width, 1);
    EXPECT_TRUE(pdf.Joined().contains("rw-r--r--")) << "the attribute column";
    // Created, modified and last accessed: the day of the file three times.
    const QString day = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).remove(' ');
    EXPECT_GE(pdf.Joined().count(day), 4) << "three dates and the title's: " << pdf.Joined().toStdString();
    window.reset();
}

INSTANTIATE_TEST_SUITE_P(Papers, ReportsOnPaper,
                         ::testing::Values(Paper{"en_US", 612}, Paper{"de_DE", 595.276}),
                         [](const auto& info) { return std::string(info.param.Width > 600 ? "Letter" : "A4"); });

// A disk that fills up while the PDF is written keeps no report that looks whole.
TEST(ReportOnAFullDisk, LeavesNoPdfBehind) {
    SmallDisk disk(96 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk here";
    shell::FlexGrid grid(nullptr);
    grid.SetFormatString("<File Name|^#Splits|>Size|^Created|^Modified|^Accessed|^Attribute|");
    for (int i = 0; i < 3000; ++i)
        grid.AddItem(QString("/data/file number %1 of many.bin\t1\t1,000\ta\tb\tc\trw-r--r--\t1000").arg(i));
    EXPECT_EQ(reports::PrintGridReport(Q(disk.Path()), grid, reports::GridMember::Search), "");
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(Q(disk / "Reports")).entryList(everything), QStringList{}) << "nothing left";
    // With room again the same report is written whole.
    TempDir dir;
    const QString pdf = reports::PrintGridReport(Q(dir.Path()), grid, reports::GridMember::Search);
    EXPECT_TRUE(pdf.endsWith(".pdf"));
    EXPECT_GT(QFileInfo(pdf).size(), 96 * 1024) << "larger than the small disk";
    EXPECT_EQ(QDir(Q(dir / "Reports")).entryList(everything), QStringList{QFileInfo(pdf).fileName()});
}

// The unfinished PDF is written in a folder of its own, so links planted in the
// Reports folder under any name the job might pick are never written through.
TEST(ReportFile, NeverWritesThroughALinkInTheReportsFolder) {
    TempDir dir;
    std::filesystem::create_directories(dir / "Reports");
    WriteFile(dir / "victim", "keep me");
    // Every name the next few seconds could give the job, with a part ending.
    const QDateTime now = QDateTime::currentDateTime();
    for (int ms = 0; ms < 4000; ++ms) {
        const QString name = "grid-" + now.addMSecs(ms).toString("yyyyMMdd-HHmmss-zzz") + ".pdf.part";
        std::filesystem::create_symlink(dir / "victim", dir / ("Reports/" + name.toStdString()));
    }
    shell::FlexGrid grid(nullptr);
    grid.SetFormatString("<File Name|^#Splits|>Size|^Created|^Modified|^Accessed|^Attribute|");
    grid.AddItem("/data/a.bin\t1\t1\ta\tb\tc\trw-r--r--\t1000");
    const QString pdf = reports::PrintGridReport(Q(dir.Path()), grid, reports::GridMember::Search);
    EXPECT_TRUE(pdf.endsWith(".pdf")) << pdf.toStdString();
    EXPECT_TRUE(ReadFile(dir / "victim") == "keep me") << "the file a link points at was written";
}
