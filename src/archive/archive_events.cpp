#include "archive_events.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <map>

namespace archive {

QString ArchiveResultText(int code, const QString& controlText) {
    static const std::map<int, const char*> texts = {
        {0, "0. Normal end"},
        {2, "2. Unexpected end of zip file"},
        {3, "3. Error in zip file format"},
        {4, "4. Unable to allocate memory"},
        {5, "5. Severe error in zip file format"},
        {7, "7. Invalid comment format"},
        {8, "8. Out of memory"},
        {9, "9. User aborted"},
        {10, "10. Error while using temp file"},
        {11, "11. Read or seek error"},
        {12, "12. Nothing to do"},
        {13, "13. Missing or empty zip file"},
        {14, "14. Error writing to a file"},
        {15, "15. Unable to create a file"},
        {16, "16. Bad parameter argument(Check options)"},
        {18, "18. Could not open file"},
        {19, "19. Invalid path for the files to compress"},
        {20, "20. Invalid input files to compress"},
        {21, "21. Cannot create the directory"},
        {22, "22. Unable to find Czip32.dll"},
        {23, "23. Invalid input to unzip"},
        {24, "24. Unable to create the output directory"},
        {25, "25. Unable to find Czip32.dll"},
        {26, "26. Invalid target directory"},
        {27, "27. Invalid zip file to be created"},
    };
    const auto found = texts.find(code);
    if (found != texts.end()) return found->second;
    // The control's text for a cancel, and for any code it has no text of its own for.
    const QString text = controlText.trimmed();
    constexpr int kUnzipWarnings = 1;
    if (code == kCancelledCall || code == kUnzipWarnings || text.isEmpty() || text == "Operation canceled by the user")
        return "99. Operation cancelled";
    return QString::number(code) + ". " + text;
}

void DeleteZipTemporaryFiles() {
    const QString run = CorvZip::RunFolder();
    if (run.isEmpty()) return;
    QDir folder(run);
    for (const QString& name : folder.entryList({"zi*"}, QDir::Files | QDir::Hidden)) folder.remove(name);
}

void RunArchiveCall(shell::AppContext& context, QChar kind, const std::function<void()>& call) {
    context.OperationKind = kind;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    call();
    QApplication::restoreOverrideCursor();
}

ArchiveEvents::ArchiveEvents(CorvZip& control, shell::AppContext& context,
                             std::function<void(QChar, const QString&)> showResult, std::function<void()> beep,
                             QObject* parent)
    : QObject(parent), context_(context), showResult_(std::move(showResult)), beep_(std::move(beep)) {
    // The control's wait for its program serves the window's events; a step only repaints.
    connect(&control, &CorvZip::Progress, this, [](int&) {
        for (QWidget* window : QApplication::topLevelWidgets()) window->update();
    });
    connect(&control, &CorvZip::Errorcode, this, [this](int& code, QString& text) { Result(code, text); });
    // A failure that stopped the call before any program ran comes only as a system error.
    connect(&control, &CorvZip::SystemErrorCode, this, [this](int& code, QString& text) {
        if (code != 0) Result(code, text);
    });
}

void ArchiveEvents::Result(int code, const QString& controlText) {
    const QString text = ArchiveResultText(code, controlText);
    context_.ErrorMessage = text;
    context_.ArchiveCode = code;
    if (showResult_) showResult_(context_.OperationKind, text);
    if (code != 0) {
        DeleteZipTemporaryFiles();
        context_.OperationKind = 'c';
        if (beep_) beep_();
    }
}

}  // namespace archive
