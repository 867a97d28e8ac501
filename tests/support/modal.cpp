/*
 * Drives modal windows from a timer, because the code that opens one does not return until it
 * closes. A test arranges the answer first and then starts the action; the poll runs inside the
 * window's own event loop.
 */
#include "modal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace testing_support {

// Returns at once; the timer and the clock live on the heap until the poll that finds a window or
// gives up frees them.
void OnNextModal(std::function<void(QWidget*)> act) {
    // Polls from the event loop, so that the work before the window (which lets
    // events run too) goes on until the window shows.
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && waited->elapsed() < 20000) return;
        // The poll ends before `act` runs: `act` may spin another event loop, where a further tick
        // would use the deleted clock and answer twice.
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!modal) {
            ADD_FAILURE() << "no modal window showed";
            return;
        }
        act(modal);
    });
    poll->start(10);
}

void AnswerNextModal(const QString& text) {
    OnNextModal([text](QWidget* modal) { Press(modal, text); });
}

void Press(QWidget* window, const QString& text) {
    // Returns right after the click, since that may close the window and delete the remaining
    // buttons of the list.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text().remove('&').trimmed() == text.trimmed()) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << window->windowTitle().toStdString();
}

void ChooseInFileWindow(QWidget* window, const QString& path) {
    auto* chooser = qobject_cast<QFileDialog*>(window);
    if (!chooser) {
        ADD_FAILURE() << "not a file window: " << window->windowTitle().toStdString();
        return;
    }
    auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // The slot is protected in QFileDialog, so it is called by name.
    QMetaObject::invokeMethod(chooser, "accept");   // as the Open button does
}

}  // namespace testing_support
