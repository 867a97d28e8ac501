#include "disk_windows.h"

#include "modal.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace testing_support {
namespace {

// Polls for the first modal window other than `current` (a window closed meanwhile
// counts as none) and calls `act` with it once.
std::unique_ptr<QTimer> OnNextWindow(QWidget* current, std::function<void(QWidget*)> act) {
    auto poll = std::make_unique<QTimer>();
    QObject::connect(poll.get(), &QTimer::timeout,
                     [timer = poll.get(), current = QPointer<QWidget>(current), act = std::move(act)] {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (!modal || modal == current) return;
                         timer->stop();
                         act(modal);
                     });
    poll->start(10);
    return poll;
}

}  // namespace

QStringList StartInEachDiskWindow(const std::function<void()>& run, const std::function<QString(QWidget*)>& look) {
    QStringList seen;
    QString previous;
    // Every poll lives until the run is over: the next window opens only after the
    // one answered has closed. The poll that finds no window ends with the run.
    std::vector<std::unique_ptr<QTimer>> polls;
    std::function<void(QWidget*)> answer = [&](QWidget* window) {
        if (window->objectName() == "frmError1") {
            seen << "error: " + window->findChild<QLabel*>("lblMessage")->text();
            // After a failed piece, its disk is asked for again.
            polls.push_back(OnNextWindow(window, answer));
            return Press(window, "Exit");
        }
        seen << look(window);
        const QString prompt = window->findChild<QLabel*>("lblPrompt")->text();
        if (prompt == previous) return Press(window, "Cancel");
        previous = prompt;
        // The next disk's window, or the error window of a refused Start.
        polls.push_back(OnNextWindow(window, answer));
        Press(window, "Start");
        if (window->isVisible()) Press(window, "Cancel");
    };
    polls.push_back(OnNextWindow(nullptr, answer));
    run();
    return seen;
}

}  // namespace testing_support
