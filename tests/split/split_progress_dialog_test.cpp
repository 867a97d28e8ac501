// The piece progress window of a real split: a dialog of the main window, centred on
// it, moving with it, with a line for the whole run.
#include "main_window.h"
#include "own_config.h"
#include "qt_print.h"
#include "run_watch.h"
#include "run_line.h"
#include "split_tab.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace testing_support;

namespace {

// Returns the visible frmAVI window once its run line has text, or null. Waiting for the text lets
// callers read the line straight away.
QWidget* ShownPieceProgress() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const auto* run = w->findChild<QLabel*>("lblRun");
        if (w->objectName() == "frmAVI" && w->isVisible() && run && !run->text().isEmpty()) return w;
    }
    return nullptr;
}

}  // namespace

TEST(SplitProgressDialog, OwnedCentredFollowsTheWindowAndCountsThePieces) {
    TempDir dir;
    QDir().mkpath(Q(dir / "start/Zip"));
    // A piece carries 4000000 - 512 = 3999488 bytes of data. Six carry 23996928, which leaves 3072
    // bytes for a seventh.
    constexpr int64_t kFileBytes = 24000000, kPieceBytes = 4000000;
    WriteFile(dir / "start/Zip/film.mkv", RandomBytes(kFileBytes, 5));
    OwnConfigAndFolder own(Q(dir / "config"), Q(dir / "start"), Q(dir / "start/Zip/"));
    MainWindow main = OpenMainWindow(true);
    shell::frmVantrel& window = *main.Window;
    window.move(60, 40);
    QApplication::processEvents();
    window.ShowTab(shell::frmVantrel::Split);
    auto* tab = static_cast<split::SplitTab*>(window.Page(shell::frmVantrel::Split));
    ASSERT_TRUE(tab->SelectFileInList("film.mkv"));
    tab->findChild<QLineEdit*>("txtSegSize")->setText(QString::number(kPieceBytes));
    tab->findChild<QPushButton*>("cmdRefresh")->click();
    // Each piece carries its 512-byte header, so six pieces fall just short.
    ASSERT_EQ(tab->findChild<QLabel*>("Lab0")->text(), "7");

    // The defaults are the opposite of what the checks expect, so a field that was never filled in
    // cannot pass.
    struct Sight {
        QString Title;
        QWidget* Parent = nullptr;
        bool TransientOfMain = false, Modal = true, Frameless = true, IsDialog = false;
        QPoint CentreOffset, PosBeforeMove, PosAfterMove;
    };
    std::optional<Sight> first;
    QStringList lines;
    QTimer watch;
    // Runs whenever the split lets events in. It notes each new run line and, on the first
    // sighting alone, records the dialog's properties and moves the main window.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = ShownPieceProgress();
        if (!dialog) return;
        const QString line = dialog->findChild<QLabel*>("lblRun")->text();
        // The timer fires far more often than the text changes, so a line equal to the last one is
        // dropped.
        if (lines.isEmpty() || lines.back() != line) lines << line;
        if (first) return;
        first.emplace();
        first->Title = dialog->windowTitle();
        first->Parent = dialog->parentWidget();
        // windowHandle() is null until a native window exists, so it is tested before its
        // transient parent is asked for.
        first->TransientOfMain = dialog->windowHandle() && dialog->windowHandle()->transientParent() == window.windowHandle();
        first->Modal = dialog->isModal() || dialog->windowModality() != Qt::NonModal;
        first->Frameless = dialog->windowFlags().testFlag(Qt::FramelessWindowHint) ||
                           dialog->windowFlags().testFlag(Qt::CustomizeWindowHint);
        first->IsDialog = dialog->windowType() == Qt::Dialog && qobject_cast<QDialog*>(dialog);
        first->CentreOffset = dialog->frameGeometry().center() - window.frameGeometry().center();
        first->PosBeforeMove = dialog->pos();
        // The dialog's position is read before and after this move, with events processed in
        // between so that the dialog can follow.
        window.move(window.pos() + QPoint(70, 30));
        QApplication::processEvents();
        first->PosAfterMove = dialog->pos();
    });
    // An interval of 0 fires on each pass of event processing, including those made inside the
    // click below, which returns when the split has ended.
    watch.start(0);
    tab->findChild<QPushButton*>("cmdSplit")->click();
    watch.stop();
    EXPECT_EQ(window.findChild<QLabel*>("Lab11")->text(), "Split completed.");

    ASSERT_TRUE(first) << "no progress dialog with a run line showed";
    EXPECT_EQ(first->Title, "Vantrel - Split");
    EXPECT_EQ(first->Parent, &window);
    EXPECT_TRUE(first->TransientOfMain);
    EXPECT_FALSE(first->Modal);
    EXPECT_FALSE(first->Frameless);
    EXPECT_TRUE(first->IsDialog);
    // Two pixels of slack in total allow for centres rounded to whole pixels.
    EXPECT_LE(first->CentreOffset.manhattanLength(), 2) << first->CentreOffset.x() << "," << first->CentreOffset.y();
    EXPECT_NE(first->PosBeforeMove, QPoint(0, 0));
    EXPECT_EQ(first->PosAfterMove - first->PosBeforeMove, QPoint(70, 30));

    // Every piece in turn, each line reading "piece N of 7 · done of 24.0 MB".
    const QRegularExpression form(QString::fromUtf8(
        "^piece (\\d) of 7 · ([0-9.]+) (B|kB|MB) of 24\\.0 MB( · [0-9.]+ (B|kB|MB|GB)/s · \\d+:\\d\\d left)?$"));
    int piece = 0;
    double done = 0;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = form.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const int n = m.captured(1).toInt();
        // Starting from 0, a line may stay on its piece or go on to the next, so none is skipped
        // and the count never goes back. The check after the loop makes sure that it reached 7.
        EXPECT_TRUE(n == piece || n == piece + 1) << line.toStdString();
        piece = n;
        // The units are decimal, matching the 24.0 MB shown for 24000000 bytes.
        const double scale = m.captured(3) == "MB" ? 1e6 : m.captured(3) == "kB" ? 1e3 : 1;
        const double bytes = m.captured(2).toDouble() * scale;
        EXPECT_GE(bytes, done) << line.toStdString();
        // Within the piece: past the pieces before it, short of its end.
        const double share = kPieceBytes - 512;
        // The line shows one decimal of a MB, so the value read back can be off by 50000 bytes.
        // Piece 1 ends at 3999488 but shows as 4.0 MB, which reads back as 4000000 and would fail
        // without the allowance.
        EXPECT_GE(bytes + 0.05e6, (n - 1) * share) << line.toStdString();
        // Seven full shares come to 27996416 bytes, more than the file has, so the last piece is
        // bounded by the file size.
        EXPECT_LE(bytes - 0.05e6, std::min<double>(n * share, kFileBytes)) << line.toStdString();
        done = bytes;
    }
    EXPECT_EQ(piece, 7);
    EXPECT_FALSE(lines.filter(QRegularExpression("^piece 1 of 7")).isEmpty());
}

// The dialog's close button and Escape stop the split as Cancel does; the pieces
// written so far are whole and the piece under way never takes its name.
TEST(SplitProgressDialog, ClosingTheDialogCancelsTheSplit) {
    const struct {
        const char* How;
        std::function<void(QWidget&)> Close;
    } cases[] = {
        {"close button", [](QWidget& dialog) { dialog.close(); }},
        {"Escape", [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
    };
    // Each way of closing gets its own folder, configuration and window, so film.001 from one case
    // cannot satisfy the check in the next.
    for (const auto& c : cases) {
        TempDir dir;
        QDir().mkpath(Q(dir / "start/Zip"));
        WriteFile(dir / "start/Zip/film.mkv", RandomBytes(24000000, 6));
        OwnConfigAndFolder own(Q(dir / "config"), Q(dir / "start"), Q(dir / "start/Zip/"));
        MainWindow main = OpenMainWindow(true);
        shell::frmVantrel& window = *main.Window;
        window.ShowTab(shell::frmVantrel::Split);
        auto* tab = static_cast<split::SplitTab*>(window.Page(shell::frmVantrel::Split));
        ASSERT_TRUE(tab->SelectFileInList("film.mkv"));
        tab->findChild<QLineEdit*>("txtSegSize")->setText("4000000");
        tab->findChild<QPushButton*>("cmdRefresh")->click();
        // The second piece under way.
        bool stillShown = false;
        // The last argument is the condition for acting: the run line must have reached piece 2.
        // By then piece 1 is finished and piece 2 is not, which is what the two file checks at the
        // end rely on.
        DuringRun during(
            "frmAVI",
            [&] {
                QWidget* dialog = ShownPieceProgress();
                c.Close(*dialog);
                // Read straight after closing, while the split is still on the stack. A plain
                // dialog would already be hidden here.
                stillShown = dialog->isVisible();
            },
            [] { return ShownPieceProgress() && ShownPieceProgress()->findChild<QLabel*>("lblRun")->text().startsWith("piece 2 "); });
        tab->findChild<QPushButton*>("cmdSplit")->click();
        ASSERT_TRUE(during.Acted()) << c.How;
        EXPECT_TRUE(stillShown) << c.How << ": it stays until the split has stopped";
        EXPECT_EQ(window.findChild<QLabel*>("Lab11")->text(), "Split cancelled.") << c.How;
        // By now the click has returned, so the window that had to stay during the cancel must be
        // gone.
        EXPECT_FALSE(PieceProgressShowing()) << c.How;
        EXPECT_TRUE(QFileInfo::exists(Q(dir / "start/Zip/film.001"))) << c.How;
        // The cancelled piece must not be found under its final name, where it could pass for a
        // whole one.
        EXPECT_FALSE(QFileInfo::exists(Q(dir / "start/Zip/film.002"))) << c.How;
    }
}
