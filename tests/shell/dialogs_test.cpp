/*
 * Drives the shared windows through WindowDialogs as a user would: error, replace, summary,
 * progress and file windows. A modal call returns only once its window is closed, so each test
 * first registers a hook with OnNextModal or AnswerNextModal, and the hook reads the window and
 * presses a button while the call is still running. Widgets are found by object name, so renaming
 * one breaks its test. The cancel test also writes a piece off the GUI thread, with the AppContext
 * carrying the stop request between the two threads.
 */
#include "dialogs.h"
#include "modal.h"
#include "off_thread.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

using namespace shell;
using testing_support::AnswerNextModal;
using testing_support::OnNextModal;

namespace {

// The real windows, with the error window counted instead of shown.
class CountingDialogs : public WindowDialogs {
public:
    using WindowDialogs::WindowDialogs;
    // Opens no window, so a test can let failures be reported without a hook that closes one.
    void ShowError(const QString& message) override {
        ++Errors;
        LastError = message;
    }
    int Errors = 0;
    QString LastError;
};

}  // namespace

TEST(SharedWindows, ErrorWindowShowsTheMessage) {
    AppContext context;
    WindowDialogs dialogs(context, nullptr);
    QString shown, caption;
    // The hook captures locals by reference, which holds because ShowError does not return before
    // the window has closed.
    OnNextModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        shown = modal->findChild<QLabel*>("lblMessage")->text();
        modal->findChild<QPushButton*>("cmdExit")->click();
    });
    dialogs.ShowError("File not found");
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(shown, "File not found");
    // The message also stays in the context after the window is gone.
    EXPECT_EQ(context.ErrorMessage, "File not found");
}

TEST(SharedWindows, ReplaceAnswersYesOnlyThroughDelete) {
    AppContext context;
    WindowDialogs dialogs(context, nullptr);
    QStringList lines;
    OnNextModal([&](QWidget* modal) {
        for (const char* name : {"lblLine1", "lblLine2", "lblLine3"}) lines << modal->findChild<QLabel*>(name)->text();
        EXPECT_EQ(modal->windowTitle(), "File replace");
        EXPECT_EQ(modal->findChild<QPushButton*>("cmdDelete")->toolTip(), "Replace the file");
        modal->findChild<QPushButton*>("cmdDelete")->click();
    });
    EXPECT_EQ(dialogs.AskReplace("/tmp/a.001", "1,457,664 Bytes", "Friday, August 2, 2002 11:48:47 PM"), "y");
    EXPECT_EQ(lines, (QStringList{"/tmp/a.001", "1,457,664 Bytes", "Friday, August 2, 2002 11:48:47 PM"}));
    EXPECT_EQ(context.ReplaceAnswer, "y");
    AnswerNextModal(" No");
    EXPECT_EQ(dialogs.AskReplace("a", "b", "c"), "n");
    // Closed by other means than its buttons: "n".
    OnNextModal([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(dialogs.AskReplace("a", "b", "c"), "n");
    // The context held "y" from the first question, so this shows that a later refusal overwrites
    // it.
    EXPECT_EQ(context.ReplaceAnswer, "n");
}

TEST(SharedWindows, SummaryListsTheLinesAndAnswers) {
    AppContext context;
    WindowDialogs dialogs(context, nullptr);
    SummaryRequest request{"Zip update summary information", {"Update zip archive:", "/tmp/a.zip"},
                           "Continue the zip update operation", "Cancel the zip update operation"};
    OnNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Zip update summary information");
        auto* list = modal->findChild<QListWidget*>("lstSummary");
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), "/tmp/a.zip");
        EXPECT_EQ(modal->findChild<QPushButton*>("cmdContinue")->toolTip(), "Continue the zip update operation");
        modal->findChild<QPushButton*>("cmdContinue")->click();
    });
    EXPECT_EQ(dialogs.AskSummary(request), "y");
    AnswerNextModal("Cancel");
    // The same request is asked a second time, so the answer comes from the button pressed and not
    // from the request.
    EXPECT_EQ(dialogs.AskSummary(request), "n");
}

// A piece written on a worker thread under the progress window: two hasty clicks on
// Cancel give one cancel, told apart from a failure by its code, and no error window.
TEST(SharedWindows, CancelPressedTwiceGivesOneCancelAndNoErrorWindow) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "big.bin", testing_support::RandomBytes(4 << 20, 1));
    AppContext context;
    CountingDialogs dialogs(context, nullptr);
    auto progress = dialogs.ShowPieceProgress("  /tmp/big.bin", "  /tmp/big.001", "  today");
    auto* cancel = progress->findChild<QPushButton*>("cmdCancel");
    int aborts = 0;
    // Runs on the worker thread, inside the writing of the piece. From 30 percent on it posts the
    // two clicks once and holds the writer back until the stop request is seen.
    auto callback = [&](int percent) {
        if (percent >= 30 && !context.RunStop.stop_requested()) {
            // Two clicks waiting for the window's next event pass, as a hasty user makes them.
            QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
            QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
            // Gives the GUI thread up to 5000 sleeps of at least 1 ms, about 5 seconds, so a click
            // that never lands ends in a failed check instead of a hang.
            for (int waited = 0; waited < 5000 && !context.RunStop.stop_requested(); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int result = progress->Progress(percent);
        // Counts how often the writer is told to stop. A total of 1 means that it does not call
        // back again after the first -1.
        aborts += result == -1;
        return result;
    };
    const stamina::Failure failure =
        OffThread([&] { return stamina::WriteSplitPiece(callback, 8 << 20, 1, dir / "big.bin", dir / "big"); });
    EXPECT_TRUE(failure.Cancelled());
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(context.AbortRequested);
    // The bar is updated through events posted to the GUI thread, which are handled only while the
    // event loop runs.
    QTest::qWait(120);   // the updates posted last
    EXPECT_GE(progress->findChild<QProgressBar*>("ProgressBar1")->value(), 30) << "the bar followed the worker";
    // ReportFailure returns true for a cancel and opens nothing; for another failure it shows the
    // error and returns false.
    EXPECT_TRUE(ReportFailure(dialogs, failure)) << "a cancel";
    EXPECT_EQ(dialogs.Errors, 0);
    EXPECT_EQ(testing_support::FolderNames(dir.Path()), std::vector<std::string>{"big.bin"}) << "no piece, no partial";

    // Any other failure reaches the error window.
    const stamina::Failure missing =
        OffThread([&] { return stamina::WriteSplitPiece(progress->Callback(), 8 << 20, 1, dir / "none", dir / "x"); });
    // The progress window is used again although its Cancel was pressed, yet a source that does
    // not exist still comes back as kFileNotFound and not as a cancel.
    EXPECT_FALSE(ReportFailure(dialogs, missing));
    EXPECT_EQ(dialogs.Errors, 1);
    EXPECT_EQ(dialogs.LastError, QString::fromStdString(stamina::ErrorText(stamina::kFileNotFound)));
}

TEST(SharedWindows, ArchiveProgressCancelAsksTheControl) {
    AppContext context;
    WindowDialogs dialogs(context, nullptr);
    int cancels = 0;
    auto progress = dialogs.ShowArchiveProgress([&] { ++cancels; });
    progress->SetLines("Compressing: /tmp/data/*.*", "", "");
    EXPECT_EQ(progress->findChild<QLabel*>("lblLine1")->text(), "Compressing: /tmp/data/*.*");
    // click() runs the connected handler before it returns, so the count can be checked at once,
    // without an event pass.
    progress->findChild<QPushButton*>("cmdCancel")->click();
    EXPECT_EQ(cancels, 1);
}

// The input alternates labels and patterns, split by "|". In the last case "*.zip;*.ZIP" becomes
// "(*.zip *.ZIP)" behind its label, and ";;" joins the two filters. Patterns already in a label
// are not repeated: "All Files (*.*)" turns into "All Files (*)". The pattern "*.*" becomes "*"
// because Qt takes the dot literally and would hide a file such as README.
TEST(SharedWindows, FileDialogFilters) {
    struct Case {
        const char* Pairs;
        const char* Filter;
    } cases[] = {
        {"All Files (*.*)|*.*", "All Files (*)"},
        {"Vantrel files (*.001)|*.001", "Vantrel files (*.001)"},
        {"Zip files|*.zip;*.ZIP|All Files (*.*)|*.*", "Zip files (*.zip *.ZIP);;All Files (*)"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::FileDialogFilter(c.Pairs), c.Filter) << c.Pairs;
}

TEST(SharedWindows, SaveWindowAsksBeforeReplacingTheFileItWillWrite) {
    testing_support::TempDir dir;
    // Only weekly.txt exists, not "weekly". A check of the name as typed would find nothing and
    // let the old set be overwritten without a question.
    testing_support::WriteFile(dir / "weekly.txt", "the old set");
    AppContext context;
    WindowDialogs dialogs(context, nullptr);
    // "weekly" is written as weekly.txt: the window asks about that file.
    for (const QString answer : {"No", "Yes"}) {
        QString question;
        // The windows are nested, and so are the hooks: the outer one gets the file window, the
        // inner one the question that opens on top of it. The inner hook is set before the name is
        // entered, since entering it brings up the question.
        OnNextModal([&](QWidget* chooser) {
            OnNextModal([&, chooser](QWidget* box) {
                question = box->findChild<QLabel*>("qt_msgbox_label")->text();
                testing_support::Press(box, answer);
                // After "No" the file window stays open for another name, and SaveFile would wait
                // on. A third hook therefore rejects it, by slot name because a QWidget pointer
                // has no reject().
                if (answer == "No") OnNextModal([chooser](QWidget*) { QMetaObject::invokeMethod(chooser, "reject"); });
            });
            testing_support::ChooseInFileWindow(chooser, "weekly");
        });
        const QString chosen = dialogs.SaveFile("Vantrel - Save backup set", "Text Files (*.txt)|*.txt", Q(dir.Path()));
        EXPECT_TRUE(question.contains("weekly.txt already exists")) << question.toStdString();
        // "Yes" gives the path with the suffix added; a refused and then cancelled window gives an
        // empty string.
        EXPECT_EQ(chosen, answer == "Yes" ? Q(dir / "weekly.txt") : QString());
    }
    // A new name gets the suffix without a question.
    OnNextModal([](QWidget* chooser) { testing_support::ChooseInFileWindow(chooser, "monthly"); });
    EXPECT_EQ(dialogs.SaveFile("Vantrel - Save backup set", "Text Files (*.txt)|*.txt", Q(dir.Path())),
              Q(dir / "monthly.txt"));
}
