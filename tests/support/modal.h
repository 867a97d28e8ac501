// Answers the modal windows a test opens, so that a missed answer fails instead of
// hanging.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace testing_support {

// Runs `act` on the next modal window once it shows (fails after 20 s without one).
void OnNextModal(std::function<void(QWidget*)> act);
// Clicks the button of the next modal window whose text, without "&", is `text`.
void AnswerNextModal(const QString& text);

}  // namespace testing_support
