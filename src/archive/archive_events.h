// The main window's handling of its archive control's events: the numbered result
// texts, the status panel of the tab that started the run, and the clean-up and
// beep after a failure.
#pragma once

#include "app_context.h"
#include "corvzip.h"

#include <QObject>
#include <QString>

#include <functional>

namespace archive {

// "0. Normal end", "12. Nothing to do", ...; "99. Operation cancelled" for the rest.
QString ArchiveResultText(int code);
inline const QString kNormalEnd = "0. Normal end";
// Zip's leftover temporary files ("zi*"), kept in the control's private work folder:
// only those are removed, never a file in the user's folders.
void DeleteZipTemporaryFiles();
// One call of the archive control for a tab: the operation kind set, the busy pointer
// shown while it runs.
void RunArchiveCall(shell::AppContext& context, QChar kind, const std::function<void()>& call);

class ArchiveEvents : public QObject {
    Q_OBJECT
public:
    // `showResult` puts a text into the status panel of the tab of an operation kind.
    ArchiveEvents(CorvZip& control, shell::AppContext& context,
                  std::function<void(QChar kind, const QString& text)> showResult, std::function<void()> beep,
                  QObject* parent);

private:
    void Result(int code);

    shell::AppContext& context_;
    std::function<void(QChar, const QString&)> showResult_;
    std::function<void()> beep_;
};

}  // namespace archive
