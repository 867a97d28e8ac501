#include "modal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace testing_support {

void OnNextModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] {
        QElapsedTimer waited;
        waited.start();
        while (!QApplication::activeModalWidget() && waited.elapsed() < 5000) QApplication::processEvents();
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "no modal window showed";
        act(modal);
    });
}

void AnswerNextModal(const QString& text) {
    OnNextModal([text](QWidget* modal) {
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
            if (b->text().remove('&') == text) return b->click();
        ADD_FAILURE() << "no button " << text.toStdString();
    });
}

}  // namespace testing_support
