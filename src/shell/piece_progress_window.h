// The piece progress window, which shows no caption: where a piece comes from and
// goes to, a bar, Cancel.
// Its Progress method is the callback the piece writer and joiner report to.
#pragma once

#include "app_context.h"
#include "stamina.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace shell {

// The black window style both progress windows share, with the animated picture
// Vantrel.gif (from the start folder, else the one the program ships).
QLabel* MakeAnimation(QWidget& window, const QString& startupFolder);

class frmAVI : public QWidget {
    Q_OBJECT
public:
    // Loading clears AbortRequested.
    frmAVI(AppContext& context, QWidget* owner);

    void SetLines(const QString& from, const QString& to, const QString& date);
    // Shows the percentage, lets pending events run (a Cancel click is handled here)
    // and returns -1 once Cancel was pressed.
    int Progress(int percent);
    stamina::ProgressCallback Callback() {
        return [this](int percent) { return Progress(percent); };
    }
    // The same for a job that reports bytes after every block: events run only when
    // the percentage moves or some milliseconds have passed, not for every block.
    int Progress(int64_t done, int64_t total);

private:
    AppContext& context_;
    QLabel* lblFrom;
    QLabel* lblTo;
    QLabel* lblDate;
    QLabel* picAnimation;
    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    QElapsedTimer sinceEvents_;
};

}  // namespace shell
