// Answers the modal windows a test opens, so that a missed answer fails instead of
// hanging.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <functional>

namespace testing_support {

// A child widget by its object name; a missing one fails the test.
template <typename T>
T* FindChild(QObject* root, const char* name) {
    T* widget = root->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Runs `act` on the next modal window once it shows (fails after 20 s without one).
void OnNextModal(std::function<void(QWidget*)> act);
// Clicks the button of the next modal window whose text, without "&", is `text`.
void AnswerNextModal(const QString& text);
// Clicks the button of `window` whose text, without "&" and outer blanks, is `text`.
void Press(QWidget* window, const QString& text);
// Answers a file or folder window with `path`, as typing it and pressing Enter would.
void ChooseInFileWindow(QWidget* window, const QString& path);

}  // namespace testing_support
