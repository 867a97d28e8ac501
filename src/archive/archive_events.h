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

// "0. Normal end", "12. Nothing to do", ...; past that table a failure shows the
// control's own text for its code ("28. This version will not write ..."), and only a
// cancel, UnZip's warnings and codes the control has no text for show
// "99. Operation cancelled".
QString ArchiveResultText(int code, const QString& controlText);
// The control's code for a call that was cancelled.
inline constexpr int kCancelledCall = 259;
// Zip's leftover temporary files ("zi*") of the run in progress, in the control's
// private folder of that run: never a file in the user's folders, nor another run's.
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
    void Result(int code, const QString& controlText);

    shell::AppContext& context_;
    std::function<void(QChar, const QString&)> showResult_;
    std::function<void()> beep_;
};

}  // namespace archive
